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
# FFmpeg is opened by name when a movie plays, so the linker does not see it: its libraries (under their
# versioned names) and what they load go into lib/ as well.
set(NETFOLD_FFMPEG_SONAMES)
foreach(library ${FFMPEG_LINK_LIBRARIES})
  file(GLOB versions "${library}.[0-9]*")
  list(SORT versions)
  list(GET versions 0 soname)  # libavcodec.so.59 sorts before libavcodec.so.59.37.100
  list(APPEND NETFOLD_FFMPEG_SONAMES "${soname}")
endforeach()
install(CODE "
  file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${NETFOLD_FFMPEG_SONAMES}
    RESOLVED_DEPENDENCIES_VAR netfold_ffmpeg_needs
    PRE_EXCLUDE_REGEXES
      \"^ld-linux\" \"^linux-vdso\" \"^libc\\\\.so\" \"^libm\\\\.so\" \"^libdl\\\\.so\" \"^libpthread\\\\.so\"
      \"^librt\\\\.so\" \"^libresolv\\\\.so\" \"^libGL\" \"^libEGL\" \"^libGLES\" \"^libGLX\" \"^libGLdispatch\"
      \"^libOpenGL\" \"^libdrm\" \"^libgbm\" \"^libX\" \"^libxcb\" \"^libwayland\"
    POST_EXCLUDE_REGEXES \"^/lib(64)?/ld-linux\")
  file(INSTALL ${NETFOLD_FFMPEG_SONAMES} \${netfold_ffmpeg_needs}
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib\" FOLLOW_SYMLINK_CHAIN)
")
