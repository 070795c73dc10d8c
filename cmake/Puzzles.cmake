# Puzzles: every file in assets/puzzles/ ("3-1.json") is checked and turned by the puzzles tool into the
# scene "Level 3-1" under ${NETFOLD_CONTENT_DIR}/scenes/, which the game searches before assets/scenes.
# The tool also writes ${NETFOLD_CONTENT_DIR}/puzzles/catalogue.json (every puzzle's nets, colours and
# building poses) for the menus. A puzzle with a mistake stops the build with the file and the field.
#
# Target:
#   netfold_puzzles   every puzzle scene (part of ALL; netfold and netfold_tests depend on it)

file(GLOB NETFOLD_PUZZLE_FILES CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/puzzles/*.json)
file(GLOB NETFOLD_PUZZLE_FRAMES CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/puzzles/frames/*.json)
file(GLOB_RECURSE NETFOLD_PUZZLE_NETS CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/nets/*.json)

set(NETFOLD_PUZZLE_SCENES)
foreach(file ${NETFOLD_PUZZLE_FILES})
  get_filename_component(stem ${file} NAME_WE)
  list(APPEND NETFOLD_PUZZLE_SCENES "${NETFOLD_CONTENT_DIR}/scenes/Level ${stem}.json")
endforeach()
set(NETFOLD_PUZZLE_CATALOGUE ${NETFOLD_CONTENT_DIR}/puzzles/catalogue.json)

add_custom_command(
  OUTPUT ${NETFOLD_PUZZLE_SCENES} ${NETFOLD_PUZZLE_CATALOGUE}
  COMMAND $<TARGET_FILE:puzzles> build --nets ${NETFOLD_ASSET_DIR}/nets --frames ${NETFOLD_ASSET_DIR}/puzzles/frames
          --out ${NETFOLD_CONTENT_DIR}/scenes --catalogue ${NETFOLD_PUZZLE_CATALOGUE} ${NETFOLD_ASSET_DIR}/puzzles
  DEPENDS ${NETFOLD_PUZZLE_FILES} ${NETFOLD_PUZZLE_FRAMES} ${NETFOLD_PUZZLE_NETS} puzzles
  COMMENT "Building the puzzle scenes"
  VERBATIM)

add_custom_target(netfold_puzzles ALL DEPENDS ${NETFOLD_PUZZLE_SCENES} ${NETFOLD_PUZZLE_CATALOGUE})
add_dependencies(netfold netfold_puzzles)
cmake_language(DEFER CALL add_dependencies netfold_tests netfold_puzzles)

# The contact sheet: every puzzle's building in one picture (build/<preset>/contact-sheet.png), drawn
# off-screen from the catalogue. Run as a test so the picture is made on every test run.
add_test(NAME PuzzleContactSheet
         COMMAND contactsheet ${NETFOLD_PUZZLE_CATALOGUE} ${CMAKE_BINARY_DIR}/contact-sheet.png)
set_tests_properties(PuzzleContactSheet PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
