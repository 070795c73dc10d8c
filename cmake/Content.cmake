# Content the build generates from the sources in assets/ into ${NETFOLD_CONTENT_DIR}, which the game
# searches before assets/. Every rule names its inputs and outputs, so only what changed is made again.
#
# Targets:
#   netfold_content   everything below (part of ALL; netfold and netfold_tests depend on it)
#   netfold_sprites   sprite atlases: sprites/<1x|2x>/<collection>.png and .json per folder assets/art/<collection>
#   netfold_fonts     fonts/Comfortaa-Bold.ttf, copied from the system's fonts-comfortaa package

find_program(NETFOLD_RSVG_CONVERT rsvg-convert)
if(NOT NETFOLD_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (package librsvg2-bin): run scripts/install-deps.sh")
endif()

set(NETFOLD_FONT_SOURCE /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
if(NOT EXISTS ${NETFOLD_FONT_SOURCE})
  message(FATAL_ERROR "${NETFOLD_FONT_SOURCE} is missing (package fonts-comfortaa): run scripts/install-deps.sh")
endif()

add_custom_target(netfold_content ALL)

# --- sprite atlases
# The packer's own sources are inputs too: changing the packer remakes the atlases, changing the game does not.
file(GLOB NETFOLD_ATLAS_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/atlas/*.cpp)
file(GLOB NETFOLD_ART_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${NETFOLD_ASSET_DIR}/art/*)
# Packs the pictures of one collection into its atlas in both art sets; appends the outputs to `outputs_var`.
# Pages shown only when a child asks for them, a level's help (collections help1, help2, ...) and the
# title's how to play (howto): the game reads those atlases when they are first shown.
function(netfold_pack_collection collection outputs_var)
  set(inputs ${ARGN})
  set(outputs)
  set(options)
  if(collection MATCHES "^(help[0-9]+|howto)$")
    set(options --when-shown)
  endif()
  foreach(set 1x 2x)
    list(APPEND outputs ${NETFOLD_CONTENT_DIR}/sprites/${set}/${collection}.png
                        ${NETFOLD_CONTENT_DIR}/sprites/${set}/${collection}.json)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    # The files are named on the command line, so removing one changes the command and repacks.
    COMMAND $<TARGET_FILE:atlas> --collection ${collection}
            --out ${NETFOLD_CONTENT_DIR}/sprites --work ${CMAKE_BINARY_DIR}/atlas-work/${collection}
            --rsvg ${NETFOLD_RSVG_CONVERT} ${options} ${inputs}
    DEPENDS ${inputs} ${NETFOLD_ATLAS_TOOL_SOURCES} atlas
    COMMENT "Packing sprite collection ${collection}"
    VERBATIM)
  set(${outputs_var} ${${outputs_var}} ${outputs} PARENT_SCOPE)
endfunction()

set(NETFOLD_SPRITE_OUTPUTS)
foreach(dir ${NETFOLD_ART_DIRS})
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(collection ${dir} NAME)
  file(GLOB svgs CONFIGURE_DEPENDS ${dir}/*.svg)
  file(GLOB sidecars CONFIGURE_DEPENDS ${dir}/*.json)
  if(NOT svgs)
    continue()
  endif()
  netfold_pack_collection(${collection} NETFOLD_SPRITE_OUTPUTS ${svgs} ${sidecars})
endforeach()
add_custom_target(netfold_sprites DEPENDS ${NETFOLD_SPRITE_OUTPUTS})
# The packer is defined after this file is read; target dependencies resolve when the build is generated.
add_dependencies(netfold_sprites atlas)
add_dependencies(netfold_content netfold_sprites)

# --- fonts
set(NETFOLD_FONT_OUTPUT ${NETFOLD_CONTENT_DIR}/fonts/Comfortaa-Bold.ttf)
add_custom_command(
  OUTPUT ${NETFOLD_FONT_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${NETFOLD_FONT_SOURCE} ${NETFOLD_FONT_OUTPUT}
  DEPENDS ${NETFOLD_FONT_SOURCE}
  COMMENT "Copying the game's font"
  VERBATIM)
add_custom_target(netfold_fonts DEPENDS ${NETFOLD_FONT_OUTPUT})
add_dependencies(netfold_content netfold_fonts)

# The game and its tests read the content; the tests target is defined after this file is read.
add_dependencies(netfold netfold_content)
cmake_language(DEFER CALL add_dependencies netfold_tests netfold_content)
