# Sound effects: every score in assets/sfx is rendered by the synth tool to a WAV file and encoded by sox
# to Ogg Vorbis, as ${NETFOLD_CONTENT_DIR}/sfx/<name>.ogg, which the game loads as the clip "sfx/<name>".
# Only the scores that changed are made again. The music scores are played by real instruments instead
# (cmake/Music.cmake).
#
# Target:
#   netfold_sounds   every sound (part of ALL; netfold and netfold_tests depend on it)

find_program(NETFOLD_SOX sox)
if(NOT NETFOLD_SOX)
  message(FATAL_ERROR "sox is missing (packages sox and libsox-fmt-all): run scripts/install-deps.sh")
endif()
# Plain sox writes WAV only; Ogg Vorbis comes with the format plugins.
execute_process(COMMAND ${NETFOLD_SOX} --help OUTPUT_VARIABLE NETFOLD_SOX_HELP ERROR_QUIET)
if(NOT NETFOLD_SOX_HELP MATCHES "AUDIO FILE FORMATS:[^\n]* ogg")
  message(FATAL_ERROR "${NETFOLD_SOX} cannot write Ogg Vorbis (package libsox-fmt-all): run scripts/install-deps.sh")
endif()

# The synth's own sources are inputs: changing the synth renders every sound again, changing the game
# does not (the tool does not link it).
file(GLOB NETFOLD_SYNTH_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/synth/*.cpp
  ${CMAKE_SOURCE_DIR}/tools/synth/*.h)

set(NETFOLD_SOUND_OUTPUTS)
foreach(kind sfx)
  file(GLOB scores CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/${kind}/*.score)
  foreach(score ${scores})
    get_filename_component(name ${score} NAME_WE)
    set(wav ${CMAKE_BINARY_DIR}/sound-work/${kind}/${name}.wav)
    set(ogg ${NETFOLD_CONTENT_DIR}/${kind}/${name}.ogg)
    add_custom_command(
      OUTPUT ${ogg}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/sound-work/${kind} ${NETFOLD_CONTENT_DIR}/${kind}
      COMMAND $<TARGET_FILE:synth> ${score} ${wav}
      # Quality 5 (about 160 kb/s) keeps soft tails free of artefacts; the files stay small.
      COMMAND ${NETFOLD_SOX} -q ${wav} -C 5 ${ogg}
      DEPENDS ${score} ${NETFOLD_SYNTH_SOURCES}
      COMMENT "Rendering ${kind}/${name}"
      VERBATIM)
    list(APPEND NETFOLD_SOUND_OUTPUTS ${ogg})
  endforeach()
endforeach()

add_custom_target(netfold_sounds ALL DEPENDS ${NETFOLD_SOUND_OUTPUTS})
# The synth is defined after this file is read; target dependencies resolve when the build is generated.
add_dependencies(netfold_sounds synth)
add_dependencies(netfold netfold_sounds)
cmake_language(DEFER CALL add_dependencies netfold_tests netfold_sounds)
