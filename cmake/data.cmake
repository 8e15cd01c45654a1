# The data packs: Data/Engine.pak and Data/Desc.pak in the build folder, made by the pak tool.
#
# Each pack is made from two trees, merged by the tool (for a path in both, the build folder's
# file wins):
#   data/<tree>                  in the source folder: files kept in the repository
#   ${OE_DATA_BUILD_DIR}/<tree>  in the build folder: files that data-building steps generate
# A data-building step writes its outputs into the build folder's tree and declares them as
# inputs of the pack, so that the pack is made again whenever they change:
#
#   add_custom_command(OUTPUT ${OE_DATA_BUILD_DIR}/engine/Shader/Main.shdr
#     COMMAND shader_pack ... DEPENDS shader_pack ...)
#   oe_pak_input(engine ${OE_DATA_BUILD_DIR}/engine/Shader/Main.shdr)
#
# Steps go into the section "Data-building steps" below, before the packs are defined.

set(OE_DATA_BUILD_DIR ${CMAKE_BINARY_DIR}/data)

# Declares generated files (absolute paths under ${OE_DATA_BUILD_DIR}/<tree>) as inputs of the
# pack made from <tree>.
function(oe_pak_input tree)
  set_property(GLOBAL APPEND PROPERTY OE_PAK_INPUTS_${tree} ${ARGN})
endfunction()

# ---- Data-building steps ----------------------------------------------------------------------

# The default font, baked from DejaVu Sans (the page textures are made on a hidden device).
set(OE_DEFAULT_FONT ${OE_DATA_BUILD_DIR}/engine/font/Arial.font)
set(OE_DEFAULT_FONT_TTF /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
add_custom_command(OUTPUT ${OE_DEFAULT_FONT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_DATA_BUILD_DIR}/engine/font
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
          $<TARGET_FILE:font_bake> ${OE_DEFAULT_FONT} --ttf ${OE_DEFAULT_FONT_TTF} --height 32
  DEPENDS font_bake ${OE_DEFAULT_FONT_TTF}
  COMMENT "Baking the default font"
  VERBATIM)
oe_pak_input(engine ${OE_DEFAULT_FONT})

# Shader files: the packer compiles data/shaders into SHDR files for shader model 3 (the folder
# the device's shader model selects, "Shader\3\" in the pak). The common declarations go first.
# The device runs the same code when an adapter is held to shader model 2, so "Shader\2\" gets
# copies.
set(OE_SHADER_DIR ${OE_DATA_BUILD_DIR}/engine/Shader/3)
set(OE_SHADER_DIR_SM2 ${OE_DATA_BUILD_DIR}/engine/Shader/2)
file(GLOB OE_SHADER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/shaders/*.glsl)
list(REMOVE_ITEM OE_SHADER_SOURCES ${CMAKE_SOURCE_DIR}/data/shaders/common.glsl)
set(OE_SHADER_FILES Main "Ambient Occlusion" "Layered Clouds" "Volumetric Clouds" "Volumetric Lights" Hdr
  "Motion Blur" "Depth of Field" Water)
list(TRANSFORM OE_SHADER_FILES PREPEND ${OE_SHADER_DIR}/ OUTPUT_VARIABLE OE_SHADER_OUTPUTS)
list(TRANSFORM OE_SHADER_FILES PREPEND ${OE_SHADER_DIR_SM2}/ OUTPUT_VARIABLE OE_SHADER_OUTPUTS_SM2)
add_custom_command(OUTPUT ${OE_SHADER_OUTPUTS} ${OE_SHADER_OUTPUTS_SM2}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_SHADER_DIR}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1
    $<TARGET_FILE:shader_pack> ${OE_SHADER_DIR} ${CMAKE_SOURCE_DIR}/data/shaders/common.glsl ${OE_SHADER_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${OE_SHADER_DIR} ${OE_SHADER_DIR_SM2}
  DEPENDS shader_pack ${CMAKE_SOURCE_DIR}/data/shaders/common.glsl ${OE_SHADER_SOURCES}
  COMMENT "Packing the shader files"
  VERBATIM)
oe_pak_input(engine ${OE_SHADER_OUTPUTS} ${OE_SHADER_OUTPUTS_SM2})


# ---- Packs ------------------------------------------------------------------------------------

# Makes ${CMAKE_BINARY_DIR}/Data/<pak> from the two trees of <tree>.
function(oe_pak tree pak)
  set(source ${CMAKE_SOURCE_DIR}/data/${tree})
  set(generated_dir ${OE_DATA_BUILD_DIR}/${tree})
  set(output ${CMAKE_BINARY_DIR}/Data/${pak})
  file(MAKE_DIRECTORY ${generated_dir})
  # The folders are inputs too: a file added or removed changes its folder.
  file(GLOB_RECURSE sources LIST_DIRECTORIES true CONFIGURE_DEPENDS ${source}/*)
  get_property(generated GLOBAL PROPERTY OE_PAK_INPUTS_${tree})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Data ${generated_dir}
    COMMAND pak create ${output} ${source} ${generated_dir}
    DEPENDS pak ${source} ${sources} ${generated}
    COMMENT "Packing Data/${pak}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY OE_PAKS ${output})
endfunction()

oe_pak(engine Engine.pak)
oe_pak(desc Desc.pak)

get_property(OE_PAK_FILES GLOBAL PROPERTY OE_PAKS)
add_custom_target(data_paks ALL DEPENDS ${OE_PAK_FILES})
