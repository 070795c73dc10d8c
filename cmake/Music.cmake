# Music with real instruments: every score in assets/music is turned into General MIDI by the music tool
# (each score instrument played by the GM instrument assets/music/instruments.txt gives it), rendered by
# fluidsynth with a GM soundfont, cut into a seamless loop and brought to a shared loudness by sox, as
# ${NETFOLD_CONTENT_DIR}/music/<name>.ogg, the clip "music/<name>". Sound effects stay with the game's own
# synthesizer (cmake/Sound.cmake), which suits their short, bright sounds better.
#
# Target:
#   netfold_music   every music clip (part of ALL; netfold and netfold_tests depend on it)

find_program(NETFOLD_FLUIDSYNTH fluidsynth)
if(NOT NETFOLD_FLUIDSYNTH)
  message(FATAL_ERROR "fluidsynth is missing (package fluidsynth): run scripts/install-deps.sh")
endif()
set(NETFOLD_SOUNDFONT /usr/share/sounds/sf2/FluidR3_GM.sf2)
if(NOT EXISTS ${NETFOLD_SOUNDFONT})
  message(FATAL_ERROR "${NETFOLD_SOUNDFONT} is missing (package fluid-soundfont-gm): run scripts/install-deps.sh")
endif()

set(NETFOLD_MUSIC_INSTRUMENTS ${NETFOLD_ASSET_DIR}/music/instruments.txt)
set(NETFOLD_MUSIC_SCRIPT ${CMAKE_SOURCE_DIR}/tools/music/render.sh)
# The tool's own sources and the score reader are inputs; the rest of the game is not.
file(GLOB NETFOLD_MUSIC_TOOL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/music/*.cpp ${CMAKE_SOURCE_DIR}/tools/music/*.h
  ${CMAKE_SOURCE_DIR}/tools/synth/Synth.cpp ${CMAKE_SOURCE_DIR}/tools/synth/Synth.h)

set(NETFOLD_MUSIC_OUTPUTS)
file(GLOB scores CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/music/*.score)
foreach(score ${scores})
  get_filename_component(name ${score} NAME_WE)
  set(ogg ${NETFOLD_CONTENT_DIR}/music/${name}.ogg)
  add_custom_command(
    OUTPUT ${ogg}
    COMMAND ${NETFOLD_MUSIC_SCRIPT} $<TARGET_FILE:music> ${NETFOLD_FLUIDSYNTH} ${NETFOLD_SOUNDFONT} ${NETFOLD_SOX}
            ${score} ${NETFOLD_MUSIC_INSTRUMENTS} ${CMAKE_BINARY_DIR}/music-work ${ogg}
    DEPENDS ${score} ${NETFOLD_MUSIC_INSTRUMENTS} ${NETFOLD_MUSIC_SCRIPT} ${NETFOLD_MUSIC_TOOL_SOURCES}
    COMMENT "Playing music/${name}"
    VERBATIM)
  list(APPEND NETFOLD_MUSIC_OUTPUTS ${ogg})
endforeach()

add_custom_target(netfold_music ALL DEPENDS ${NETFOLD_MUSIC_OUTPUTS})
# The music tool is defined after this file is read; target dependencies resolve when the build is generated.
add_dependencies(netfold_music music)
add_dependencies(netfold netfold_music)
cmake_language(DEFER CALL add_dependencies netfold_tests netfold_music)
# The music tool reads scores with the synthesizer's own reader; both are defined after this file is read.
cmake_language(DEFER CALL target_link_libraries music PRIVATE netfold_tool_synth)
