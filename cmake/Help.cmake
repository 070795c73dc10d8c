# Help pictures drawn from the game's own nets: every slide description assets/help/<collection>/<name>.json
# is drawn by the helpart tool into ${CMAKE_BINARY_DIR}/help-art/<collection>/<name>.svg, and each folder is
# packed like the art in assets/art into the sprite collection <collection> (both art sets), so a help
# scene shows it as { "type": "Sprite", "collection": "help2", "sprite": "help2-1" }.
#
# Target:
#   netfold_help_art   every help collection (part of netfold_content)

file(GLOB NETFOLD_HELP_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/help/*)
file(GLOB_RECURSE NETFOLD_HELP_NETS CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/nets/*.json)
set(NETFOLD_HELP_OUTPUTS)
foreach(dir ${NETFOLD_HELP_DIRS})
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(collection ${dir} NAME)
  file(GLOB slides CONFIGURE_DEPENDS ${dir}/*.json)
  if(NOT slides)
    continue()
  endif()
  set(svgs)
  foreach(slide ${slides})
    get_filename_component(name ${slide} NAME_WE)
    set(svg ${CMAKE_BINARY_DIR}/help-art/${collection}/${name}.svg)
    add_custom_command(
      OUTPUT ${svg}
      COMMAND $<TARGET_FILE:helpart> --nets ${NETFOLD_ASSET_DIR}/nets ${slide} ${svg}
      DEPENDS ${slide} ${NETFOLD_HELP_NETS} helpart
      COMMENT "Drawing help picture ${collection}/${name}"
      VERBATIM)
    list(APPEND svgs ${svg})
  endforeach()
  netfold_pack_collection(${collection} NETFOLD_HELP_OUTPUTS ${svgs})
endforeach()
add_custom_target(netfold_help_art DEPENDS ${NETFOLD_HELP_OUTPUTS})
add_dependencies(netfold_content netfold_help_art)
