# `cmake --install build/<preset> --prefix DIR` (or scripts/package.sh) makes DIR a folder that runs from
# anywhere: the game, its content beside it (content/ made by the build, assets/ from the sources; the
# game looks there first), and in lib/ the shared libraries it loads, found through the program's own run
# path. The C library, the loader and the display's GL drivers stay the system's own.
set_target_properties(netfold PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
# The old kind of run path, which also serves the libraries those libraries load.
target_link_options(netfold PRIVATE -Wl,--disable-new-dtags)
install(TARGETS netfold RUNTIME_DEPENDENCY_SET netfold_libraries RUNTIME DESTINATION .)
install(RUNTIME_DEPENDENCY_SET netfold_libraries
  PRE_EXCLUDE_REGEXES
    "^ld-linux" "^linux-vdso" "^libc\\.so" "^libm\\.so" "^libdl\\.so" "^libpthread\\.so" "^librt\\.so"
    "^libresolv\\.so" "^libGL" "^libEGL" "^libGLES" "^libGLX" "^libGLdispatch" "^libOpenGL" "^libdrm"
    "^libgbm" "^libX" "^libxcb" "^libwayland"
  POST_EXCLUDE_REGEXES "^/lib(64)?/ld-linux"
  LIBRARY DESTINATION lib)
install(DIRECTORY ${NETFOLD_CONTENT_DIR}/ DESTINATION content)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION assets)
