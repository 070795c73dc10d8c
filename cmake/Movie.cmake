# The intro movie, filmed by the game itself from the scene "Intro Story" and encoded by the ffmpeg CLI:
# ${NETFOLD_CONTENT_DIR}/intro_large.mp4.
#
# Target: netfold_movie (part of ALL). It films again when the story's scene or the filming script
# changes, not on every change to the game's code (filming takes a while); delete the movie to film it
# afresh.
set(NETFOLD_INTRO_MOVIE ${NETFOLD_CONTENT_DIR}/intro_large.mp4)
add_custom_command(
  OUTPUT ${NETFOLD_INTRO_MOVIE}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/film-intro.sh $<TARGET_FILE:netfold> ${NETFOLD_INTRO_MOVIE}
          ${CMAKE_BINARY_DIR}/intro-film
  DEPENDS "${NETFOLD_ASSET_DIR}/scenes/Intro Story.json" ${CMAKE_SOURCE_DIR}/scripts/film-intro.sh
  COMMENT "Filming the intro movie"
  VERBATIM)
add_custom_target(netfold_movie ALL DEPENDS ${NETFOLD_INTRO_MOVIE})
# The game and everything it shows in the story must be built first.
add_dependencies(netfold_movie netfold netfold_content)
