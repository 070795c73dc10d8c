# Voices: every line of assets/voice/lines.txt is spoken by festival in its host's voice, shaped by sox and
# encoded as ${NETFOLD_CONTENT_DIR}/voice/<Name>.ogg, the clip "voice/<Name>". The phoneme timings of the
# lines that move a host's mouth become the lip-sync table the game compiles in. Each line has its own
# small input file, rewritten only when that line (or its host's voice) changes, so editing one line
# speaks only that line again.
#
# Targets:
#   netfold_voices   every clip and the lip-sync table (part of ALL; netfold and netfold_tests depend on it)
#   voice            the tool that writes the lip-sync table

find_program(NETFOLD_FESTIVAL festival)
if(NOT NETFOLD_FESTIVAL)
  message(FATAL_ERROR "festival is missing (packages festival, festvox-us-slt-hts, festvox-kallpc16k): "
                      "run scripts/install-deps.sh")
endif()
find_program(NETFOLD_SOX sox)
if(NOT NETFOLD_SOX)
  message(FATAL_ERROR "sox is missing (packages sox and libsox-fmt-all): run scripts/install-deps.sh")
endif()

set(NETFOLD_VOICE_TABLE ${NETFOLD_ASSET_DIR}/voice/lines.txt)
set(NETFOLD_VOICE_WORK ${CMAKE_BINARY_DIR}/voice-work)
set(NETFOLD_VOICE_SCRIPT ${CMAKE_SOURCE_DIR}/tools/voice/speak.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NETFOLD_VOICE_TABLE})

# The lip-sync tool needs only the line names and pair counts, not the voice subsystem (which compiles its
# output); its row making is a library of its own that the tests link too.
add_library(netfold_tool_voice OBJECT ${CMAKE_SOURCE_DIR}/tools/voice/LipSync.cpp)
target_include_directories(netfold_tool_voice PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(netfold_tool_voice PUBLIC netfold_warnings)
add_executable(voice ${CMAKE_SOURCE_DIR}/tools/voice/main.cpp ${CMAKE_SOURCE_DIR}/src/voice/VoiceoverLine.cpp)
target_include_directories(voice PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(voice PRIVATE netfold_tool_voice netfold_warnings)

file(STRINGS ${NETFOLD_VOICE_TABLE} voice_table_lines ENCODING UTF-8)
set(voice_speakers)
set(voice_names)
set(voice_speaker_lines "")
set(NETFOLD_VOICE_OUTPUTS)
set(NETFOLD_VOICE_TIMINGS)
set(line_number 0)
foreach(entry IN LISTS voice_table_lines)
  math(EXPR line_number "${line_number} + 1")
  string(STRIP "${entry}" entry)
  if(entry STREQUAL "" OR entry MATCHES "^#")
    continue()
  endif()
  if(entry MATCHES "^voice[ \t]+([A-Za-z]+)[ \t]+([A-Za-z0-9_]+)[ \t]*(.*)$")
    list(APPEND voice_speakers ${CMAKE_MATCH_1})
    set(voice_festival_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    set(voice_effects_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
    continue()
  endif()
  if(NOT entry MATCHES "^([A-Za-z][A-Za-z0-9_]*)[ \t]+([A-Za-z]+)[ \t]+(.+)$")
    message(FATAL_ERROR "${NETFOLD_VOICE_TABLE}:${line_number}: expected \"<Name> <Speaker> <words>\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(speaker ${CMAKE_MATCH_2})
  set(words "${CMAKE_MATCH_3}")
  if(NOT speaker IN_LIST voice_speakers)
    message(FATAL_ERROR "${NETFOLD_VOICE_TABLE}:${line_number}: ${name}: no \"voice ${speaker} ...\" line above it")
  endif()
  if(name IN_LIST voice_names)
    message(FATAL_ERROR "${NETFOLD_VOICE_TABLE}:${line_number}: ${name} is there twice")
  endif()
  list(APPEND voice_names ${name})
  string(APPEND voice_speaker_lines "${name} ${speaker}\n")

  set(line_file ${NETFOLD_VOICE_WORK}/lines/${name}.line)
  file(CONFIGURE OUTPUT ${line_file}
       CONTENT "${voice_festival_${speaker}}\n${voice_effects_${speaker}}\n${words}\n" @ONLY)
  set(ogg ${NETFOLD_CONTENT_DIR}/voice/${name}.ogg)
  set(timing ${NETFOLD_VOICE_WORK}/timing/${name}.timing)
  add_custom_command(
    OUTPUT ${ogg} ${timing}
    COMMAND ${NETFOLD_VOICE_SCRIPT} ${NETFOLD_FESTIVAL} ${NETFOLD_SOX} ${line_file} ${NETFOLD_VOICE_WORK}/work
            ${ogg} ${timing}
    DEPENDS ${line_file} ${NETFOLD_VOICE_SCRIPT}
    COMMENT "Speaking voice/${name}"
    VERBATIM)
  list(APPEND NETFOLD_VOICE_OUTPUTS ${ogg})
  list(APPEND NETFOLD_VOICE_TIMINGS ${timing})
endforeach()

# The lip-sync tables, from the timings of every line: the VoiceoverLine rows, and the coaching lines' rows
# with the host who says each (from this list, rewritten only when a line or its speaker changes).
set(NETFOLD_VOICE_SPEAKERS ${NETFOLD_VOICE_WORK}/speakers.txt)
file(CONFIGURE OUTPUT ${NETFOLD_VOICE_SPEAKERS} CONTENT "${voice_speaker_lines}" @ONLY)
set(NETFOLD_VOICE_ROWS ${CMAKE_BINARY_DIR}/generated/voice/VoiceoverTimedRows.cpp)
add_custom_command(
  OUTPUT ${NETFOLD_VOICE_ROWS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/voice
  COMMAND $<TARGET_FILE:voice> rows ${NETFOLD_VOICE_ROWS} ${NETFOLD_VOICE_WORK}/timing ${NETFOLD_VOICE_SPEAKERS}
  DEPENDS voice ${NETFOLD_VOICE_TIMINGS} ${NETFOLD_VOICE_SPEAKERS}
  COMMENT "Timing the hosts' mouths"
  VERBATIM)
target_sources(netfold_lib_voice PRIVATE ${NETFOLD_VOICE_ROWS})

add_custom_target(netfold_voices ALL DEPENDS ${NETFOLD_VOICE_OUTPUTS} ${NETFOLD_VOICE_ROWS})
add_dependencies(netfold netfold_voices)
cmake_language(DEFER CALL add_dependencies netfold_tests netfold_voices)
# The tests check the tool's row making directly.
cmake_language(DEFER CALL target_link_libraries netfold_tests PRIVATE netfold_tool_voice)
