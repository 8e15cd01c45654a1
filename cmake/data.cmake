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
  "Motion Blur" "Depth of Field" Water "World Editor"
  # the mesh parts' techniques
  Simple "Early Z" Deferred Fur Ambient Tattoo "Set Color" Behind Blend Position Forward "Blend Light")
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

# The renderer's colour palette: the four colours of the palette passes in rows 0 to 3.
set(OE_PALETTE "${OE_DATA_BUILD_DIR}/engine/gfx/fx/color palette.gfx")
add_custom_command(OUTPUT ${OE_PALETTE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_DATA_BUILD_DIR}/engine/gfx/fx
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:palette> ${OE_PALETTE}
  DEPENDS palette
  COMMENT "Writing the colour palette"
  VERBATIM)
oe_pak_input(engine ${OE_PALETTE})

# The water's default images: colour, normals with the wave height in alpha, the fixed
# reflection cube.
if(OE_DATA_TOOLS AND NOT TARGET water_images)
  add_executable(water_images IMPORTED)
  set_target_properties(water_images PROPERTIES IMPORTED_LOCATION ${OE_DATA_TOOLS}/water_images)
endif()
set(OE_WATER_DIR ${OE_DATA_BUILD_DIR}/engine/water)
set(OE_WATER_IMAGES ${OE_WATER_DIR}/0.gfx ${OE_WATER_DIR}/0.n.gfx ${OE_WATER_DIR}/reflection.gfx)
add_custom_command(OUTPUT ${OE_WATER_IMAGES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_WATER_DIR}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:water_images> ${OE_WATER_DIR}
  DEPENDS water_images
  COMMENT "Writing the water images"
  VERBATIM)
oe_pak_input(engine ${OE_WATER_IMAGES})

# The game's fonts: the main one (menus, heads-up display, cut-scenes), baked tall enough
# that its 0.08-unit style on a 1920 x 1200 screen (48 pixels) is never drawn larger than
# baked, the brush font of the heads-up values and boards, and a bold plain one for the area
# buttons' small counts (the others' digits are sketched or thin at that size).
set(OE_GAME_FONT_DIR ${OE_DATA_BUILD_DIR}/desc/Fonts)
function(oe_game_font name ttf height)
  set(out ${OE_GAME_FONT_DIR}/${name}.font)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_GAME_FONT_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
            $<TARGET_FILE:font_bake> ${out} --ttf ${ttf} --height ${height} --page 1024
    DEPENDS font_bake ${ttf}
    COMMENT "Baking the font ${name}"
    VERBATIM)
  oe_pak_input(desc ${out})
endfunction()
oe_game_font(Aklatanic /usr/share/fonts/truetype/cabinsketch/CabinSketch-Regular.ttf 64)
oe_game_font(WetPaint /usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf 48)
oe_game_font(Counts /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf 48)

# Pictures: SVG drawings under data/art, rendered by rsvg-convert and stored as GFX textures by
# the art tool on the hidden device. Each entry: drawing (under data/art), image (in the pack),
# width, height, then the art tool's options.
set(OE_ART_DIR ${CMAKE_SOURCE_DIR}/data/art)
function(oe_art drawing image width height)
  oe_art_in(desc ${drawing} ${image} ${width} ${height} ${ARGN})
endfunction()
# The same into the pack made from <tree>.
function(oe_art_in tree drawing image width height)
  set(out ${OE_DATA_BUILD_DIR}/${tree}/${image})
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
            $<TARGET_FILE:art> ${out} ${OE_ART_DIR}/${drawing} ${width} ${height} ${ARGN}
    DEPENDS art ${OE_ART_DIR}/${drawing}
    COMMENT "Drawing ${image}"
    VERBATIM)
  oe_pak_input(${tree} ${out})
endfunction()
oe_art(cursor/Normal.svg Image/Cursor/Normal.gfx 32 32 --mips 1)
oe_art(splash/Mark.svg Splash/Mark.gfx 1024 640 --mips 1)
oe_art(splash/Title.svg Splash/Title.gfx 1024 640 --mips 1)
oe_art(image/BackgroundW.svg Image/BackgroundW.gfx 1920 1200 --mips 1)
oe_art(image/Logo.svg Image/Logo.gfx 1024 384)
# The menu sprites, in the order of "Desc/MenuSprites.dat": 0 window panel, 1 button, 2 left or
# down arrow, 3 right or up arrow, 4 switch off, 5 switch on, 6 select, 7 select of the active
# profile, 8 delete, 9 create, 10 volume segment.
foreach(entry Panel:512:640 Button:256:64 ArrowLeft:64:64 ArrowRight:64:64 SwitchOff:64:64
        SwitchOn:64:64 Select:64:64 SelectActive:64:64 Delete:64:64 Create:64:64 VolumeSegment:32:64)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 name)
  list(GET entry 1 width)
  list(GET entry 2 height)
  oe_art(menu/${name}.svg Image/Menu/${name}.gfx ${width} ${height})
endforeach()

# Sounds: recipes under data/sound rendered by the synthesiser; effects as WAVE files,
# ambiences and music as Ogg Vorbis.
function(oe_sounds folder into extension)
  file(GLOB recipes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/sound/${folder}/*.txt)
  foreach(recipe ${recipes})
    get_filename_component(name ${recipe} NAME_WE)
    set(out ${OE_DATA_BUILD_DIR}/desc/${into}/${name}.${extension})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_DATA_BUILD_DIR}/desc/${into}
      COMMAND $<TARGET_FILE:sound> ${out} ${recipe}
      DEPENDS sound ${recipe}
      COMMENT "Synthesising ${into}/${name}.${extension}"
      VERBATIM)
    oe_pak_input(desc ${out})
  endforeach()
endfunction()
oe_sounds(effects Sound wav)
oe_sounds(ambience Sound/Ambience ogg)
oe_sounds(music Music ogg)

# The test scene (Data/TestScene.pak): materials with generated colour and normal textures,
# the skinned tube's skeleton and bending animation and the scene's meshes, written by the test_scene tool with the
# engine's own writers.
# Only the tests and the scene viewer mount it.
set(OE_TEST_SCENE_DIR ${OE_DATA_BUILD_DIR}/testscene)
set(OE_TEST_SCENE_FILES Skel/Tube.skel Anim/Bend.anim Material/Fur.mtrl Water/Lake.water)
foreach(name Ground Boxes RingSphere CubeSphere Lod Tube FurBall)
  list(APPEND OE_TEST_SCENE_FILES Mesh/${name}.mesh)
endforeach()
foreach(name Ground Box Sphere Tube)
  list(APPEND OE_TEST_SCENE_FILES Material/${name}.mtrl Material/${name}.gfx Material/${name}.n.gfx)
endforeach()
list(TRANSFORM OE_TEST_SCENE_FILES PREPEND ${OE_TEST_SCENE_DIR}/ OUTPUT_VARIABLE OE_TEST_SCENE_OUTPUTS)
add_custom_command(OUTPUT ${OE_TEST_SCENE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_TEST_SCENE_DIR}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:test_scene> ${OE_TEST_SCENE_DIR}
  DEPENDS test_scene
  COMMENT "Writing the test scene"
  VERBATIM)
oe_pak_input(testscene ${OE_TEST_SCENE_OUTPUTS})

# The editors' test files (materials, meshes, objects with a chain of bases, a physical body, a
# water material and images), written by the editor_fixtures tool with the engine's own writers
# into a folder of the build; the editors' test folders depend on the target.
set(OE_EDITOR_FIXTURE_DIR ${OE_DATA_BUILD_DIR}/editorfixtures)
set(OE_EDITOR_FIXTURE_FILES Material/Rock.mtrl Material/Grass.mtrl Mesh/Box.mesh Mesh/Dense.mesh Mesh/Huge.mesh
  Phys/Box.phys Enum/kind.enum Object/Base.obj Object/Middle.obj Object/Top.obj Object/Grass.obj Water/Pond.wmtl
  Image/Pattern.gfx Image/Ramp.gfx Image/Colour.gfx Material/Sand.mtrl Material/Soil.mtrl World/Savanna/Edit/Settings)
list(TRANSFORM OE_EDITOR_FIXTURE_FILES PREPEND ${OE_EDITOR_FIXTURE_DIR}/ OUTPUT_VARIABLE OE_EDITOR_FIXTURE_OUTPUTS)
add_custom_command(OUTPUT ${OE_EDITOR_FIXTURE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:editor_fixtures> ${OE_EDITOR_FIXTURE_DIR}
  DEPENDS editor_fixtures
  COMMENT "Writing the editor fixtures"
  VERBATIM)
add_custom_target(editor_fixture_files ALL DEPENDS ${OE_EDITOR_FIXTURE_OUTPUTS})

# The object-type enum of the editors, on disk in the data folder (the editors' enum step works on
# files): data/enum's headers compiled into Data/Enum/X.enum by that step, "_enums.h" beside them.
set(OE_ENUM_DIR ${CMAKE_BINARY_DIR}/Data/Enum)
set(OE_ENUM_HEADERS ${CMAKE_SOURCE_DIR}/data/enum/obj_type.enum.h)
set(OE_ENUM_OUTPUTS ${OE_ENUM_DIR}/obj_type.enum)
# "_enums.h" keeps its first modification time when written again: a by-product, not an output.
add_custom_command(OUTPUT ${OE_ENUM_OUTPUTS} BYPRODUCTS ${OE_ENUM_DIR}/_enums.h
  COMMAND $<TARGET_FILE:enum_files> ${OE_ENUM_DIR} ${OE_ENUM_HEADERS}
  DEPENDS enum_files ${OE_ENUM_HEADERS}
  COMMENT "Compiling the enum headers"
  VERBATIM)

# The sky's and the fur's images: the sun and the 48 fur images in the engine pack; a cloud
# layer, stars, a skybox pair and the volumetric clouds' volumes in the test scene.
set(OE_SKY_ENGINE_OUTPUTS ${OE_DATA_BUILD_DIR}/engine/gfx/sky/sun.gfx)
foreach(i RANGE 0 47)
  list(APPEND OE_SKY_ENGINE_OUTPUTS ${OE_DATA_BUILD_DIR}/engine/gfx/fx/fur/${i}.gfx)
endforeach()
add_custom_command(OUTPUT ${OE_SKY_ENGINE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:sky_images> engine ${OE_DATA_BUILD_DIR}/engine
  DEPENDS sky_images
  COMMENT "Making the sun and fur images"
  VERBATIM)
oe_pak_input(engine ${OE_SKY_ENGINE_OUTPUTS})
set(OE_SKY_SCENE_OUTPUTS)
foreach(name Clouds Stars Day Dusk CloudVolume CloudDetail)
  list(APPEND OE_SKY_SCENE_OUTPUTS ${OE_TEST_SCENE_DIR}/Sky/${name}.gfx)
endforeach()
add_custom_command(OUTPUT ${OE_SKY_SCENE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:sky_images> scene ${OE_TEST_SCENE_DIR}
  DEPENDS sky_images
  COMMENT "Making the test scene's sky images"
  VERBATIM)
oe_pak_input(testscene ${OE_SKY_SCENE_OUTPUTS})

# The test scene's particles: a plain dot image and a four-by-two atlas of shrinking dots with
# its ".imga" description (particle_image), and two emitters written by prtc_write: a plain
# one, and one with the atlas and a palette of two colour pairs.
set(OE_PARTICLE_DIR ${OE_TEST_SCENE_DIR}/Particle)
set(OE_PARTICLE_IMAGES ${OE_PARTICLE_DIR}/Dot.gfx ${OE_PARTICLE_DIR}/Spark.gfx ${OE_PARTICLE_DIR}/Spark.gfx.imga)
add_custom_command(OUTPUT ${OE_PARTICLE_IMAGES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_PARTICLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:particle_image> ${OE_PARTICLE_DIR}/Dot.gfx 64
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:particle_image> ${OE_PARTICLE_DIR}/Spark.gfx 32 4 2
  DEPENDS particle_image
  COMMENT "Drawing the particle images"
  VERBATIM)
set(OE_PARTICLE_EMITTERS ${OE_PARTICLE_DIR}/Plain.particle ${OE_PARTICLE_DIR}/Atlas.particle)
add_custom_command(OUTPUT ${OE_PARTICLE_EMITTERS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_PARTICLE_DIR}
  COMMAND $<TARGET_FILE:prtc_write> ${OE_PARTICLE_DIR}/Plain.particle image=Dot.gfx count=80 life=2
    radius=0.22 color=255,214,128,220 shape=ball:0.45 inside=1 vel=0,0.35,0 velRandom=0.15 pos=-2.4,0.8,-3.6
  COMMAND $<TARGET_FILE:prtc_write> ${OE_PARTICLE_DIR}/Atlas.particle image=Spark.gfx count=120 life=1.6
    radius=0.3 frameRate=5 fadeType=1 shape=ball:0.35 inside=1 vel=0,0.6,0 velRandom=0.25 accel=0,-0.2,0
    palette=255,240,120,255,255,70,20,200 palette=200,230,255,255,60,120,255,160 pos=0.6,0.8,-4.6
  DEPENDS prtc_write
  COMMENT "Writing the test scene's emitters"
  VERBATIM)
oe_pak_input(testscene ${OE_PARTICLE_IMAGES} ${OE_PARTICLE_EMITTERS})

# The park's 3D content (model_gen): every recipe under data/models/Anim becomes a skinned
# mesh with its skeleton and animation, every one under data/models/Obj/Plant the growth,
# wilting and withered stages of a plant, every other one under data/models/Obj a mesh; the
# layout data/models/Park.txt makes the ground, the enclosures, the main harbour, the world
# description, the camera and the routes. Materials and textures go beside, under Material/.
set(OE_MODELS_DIR ${CMAKE_SOURCE_DIR}/data/models)
set(OE_DESC_DIR ${OE_DATA_BUILD_DIR}/desc)
file(GLOB_RECURSE OE_MODEL_RECIPES CONFIGURE_DEPENDS ${OE_MODELS_DIR}/Anim/*.txt ${OE_MODELS_DIR}/Obj/*.txt)
set(OE_MODEL_OUTPUTS)
foreach(recipe ${OE_MODEL_RECIPES})
  file(RELATIVE_PATH rel ${OE_MODELS_DIR} ${recipe})
  string(REGEX REPLACE "\\.txt$" "" base ${rel})
  # A recipe's material folders hold its own files only: emptied first, so that materials it
  # no longer makes do not stay behind in the pack.
  set(materials ${OE_DESC_DIR}/Material/${base})
  if(base MATCHES "^Obj/Plant/")
    set(kind plant)
    list(APPEND materials ${OE_DESC_DIR}/Material/${base}Wilt)
    set(outs)
    foreach(stage 1 2 3 4 Wilt1 Wilt2 Wilt3 Wilt4 Dry)
      list(APPEND outs ${OE_DESC_DIR}/${base}${stage}.mesh)
    endforeach()
  elseif(base MATCHES "^Anim/")
    set(kind model)
    set(outs ${OE_DESC_DIR}/${base}.mesh ${OE_DESC_DIR}/${base}.skel ${OE_DESC_DIR}/${base}.anim)
  else()
    set(kind model)
    set(outs ${OE_DESC_DIR}/${base}.mesh)
  endif()
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${materials}
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
            $<TARGET_FILE:model_gen> ${OE_DESC_DIR} ${kind} ${recipe} ${base}
    DEPENDS model_gen ${recipe}
    COMMENT "Making ${base}"
    VERBATIM)
  list(APPEND OE_MODEL_OUTPUTS ${outs})
endforeach()
set(OE_PARK_OUTPUTS ${OE_DESC_DIR}/Desc/World.dat ${OE_DESC_DIR}/Desc/Camera.dat ${OE_DESC_DIR}/Obj/HarbourMain.mesh)
foreach(name Monkey Giraffe Zebra Bird Hippo Boat)
  list(APPEND OE_PARK_OUTPUTS ${OE_DESC_DIR}/Desc/Path/Path${name}.dat)
endforeach()
# The scatter's tiles are many more than these four, as many as hold something; the same step
# writes them all.
foreach(i 0 1 2 3)
  list(APPEND OE_PARK_OUTPUTS ${OE_DESC_DIR}/Obj/Ground/Ground${i}.mesh ${OE_DESC_DIR}/Obj/Ground/Scatter${i}.mesh)
endforeach()
foreach(species Monkey Giraffe Zebra Bird Hippo)
  foreach(level 1 2 3)
    list(APPEND OE_PARK_OUTPUTS ${OE_DESC_DIR}/Obj/Area/${species}${level}.mesh)
  endforeach()
endforeach()
# The ground's and the buildings' folders hold this step's files only: emptied first, so that
# tiles and materials a new layout no longer makes do not stay behind in the pack. The yards
# are laid out for the animals' sizes: this step reads their meshes.
add_custom_command(OUTPUT ${OE_PARK_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${OE_DESC_DIR}/Obj/Ground ${OE_DESC_DIR}/Material/Obj/Ground
          ${OE_DESC_DIR}/Material/Obj/Area ${OE_DESC_DIR}/Material/Obj/HarbourMain
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
          $<TARGET_FILE:model_gen> ${OE_DESC_DIR} park ${OE_MODELS_DIR}/Park.txt ${OE_MODELS_DIR}
  DEPENDS model_gen ${OE_MODELS_DIR}/Park.txt ${OE_MODEL_RECIPES} ${OE_MODEL_OUTPUTS}
  COMMENT "Laying out the park"
  VERBATIM)
oe_pak_input(desc ${OE_MODEL_OUTPUTS} ${OE_PARK_OUTPUTS})

# The boat's wake: a soft foam dot and a white-to-clear emitter trailing behind the boat.
set(OE_WAKE_OUTPUTS ${OE_DESC_DIR}/Particle/Foam.gfx ${OE_DESC_DIR}/Particle/Boat.particle)
add_custom_command(OUTPUT ${OE_WAKE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_DESC_DIR}/Particle
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen $<TARGET_FILE:particle_image> ${OE_DESC_DIR}/Particle/Foam.gfx 64
  COMMAND $<TARGET_FILE:prtc_write> ${OE_DESC_DIR}/Particle/Boat.particle image=Foam.gfx count=90 life=2.2
    radius=0.6 radiusGrowth=1.8 color=255,255,255,200 fadeType=1 shape=box:-1.5,0,-1,1.5,0.2,1 inside=1
    vel=0,0.15,0 velRandom=0.3 damping=0.4
  DEPENDS particle_image prtc_write
  COMMENT "Writing the boat's wake"
  VERBATIM)
oe_pak_input(desc ${OE_WAKE_OUTPUTS})

# "Language.dat" lies beside the program, outside the packs.
set(OE_LANGUAGE_FILE ${CMAKE_BINARY_DIR}/Language.dat)
add_custom_command(OUTPUT ${OE_LANGUAGE_FILE}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/Language.dat ${OE_LANGUAGE_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/Language.dat
  VERBATIM)


# The GUI skin: the 24 images the GUI manager loads (Gui/<name>.gfx in the engine pack) and the
# data browser's kind icons, drawn under data/art/gui. Each entry: name, width, height.
set(OE_GUI_SKIN
  button 64 64  checkbox0 32 32  checkbox1 32 32  checkbox2 32 32  progress0 64 32  progress1 64 32
  list_group 64 32  menu 64 64  cmenu 64 64  desc 64 64  slidebar 32 64  slider0 64 32  slider1 32 32
  shadow 48 48  win_bar 64 32  win_back 128 128  win_minimize 32 32  win_maximize 32 32  win_close 32 32
  shape_check 32 32  shape_arrow_down 32 32  shape_arrow_left 32 32  shape_arrow_right 32 32
  shape_arrow_up 32 32  drive 32 32  folder 32 32  file 32 32  project 32 32)
list(LENGTH OE_GUI_SKIN n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR iw "${i} + 1")
  math(EXPR ih "${i} + 2")
  list(GET OE_GUI_SKIN ${i} name)
  list(GET OE_GUI_SKIN ${iw} width)
  list(GET OE_GUI_SKIN ${ih} height)
  oe_art_in(engine gui/${name}.svg Gui/${name}.gfx ${width} ${height} --mips 1)
endforeach()
# The world editor's tab images, drawn under data/art/gui as well: the brush shapes (circle,
# square), the object mode's tools (position, grid size, object list) and the views' two switches
# (lock, first person).
foreach(name brush_circle brush_square object_position object_grid object_list view_lock view_fpp)
  oe_art_in(engine gui/${name}.svg Gui/${name}.gfx 32 32 --mips 1)
endforeach()

# The code editor's built-in knowledge, "Code Editor.dat": the keyword table, the predefined
# macros and the script interface headers of data/code, parsed by the code editor's own
# tokenizer, preprocessor and parsers (the namespace OE is used by default).
file(GLOB OE_CODE_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/code/Engine/*.h)
set(OE_CODE_DATA "${OE_DATA_BUILD_DIR}/engine/Code Editor.dat")
add_custom_command(OUTPUT ${OE_CODE_DATA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_DATA_BUILD_DIR}/engine
  COMMAND $<TARGET_FILE:code_data> ${OE_CODE_DATA} ${CMAKE_SOURCE_DIR}/data/code/keywords.txt
          ${CMAKE_SOURCE_DIR}/data/code/macros.h OE ${OE_CODE_HEADERS}
  DEPENDS code_data ${OE_CODE_HEADERS} ${CMAKE_SOURCE_DIR}/data/code/keywords.txt
          ${CMAKE_SOURCE_DIR}/data/code/macros.h
  COMMENT "Writing the code editor's data file"
  VERBATIM)
oe_pak_input(engine ${OE_CODE_DATA})

# The park's pictures and their sprite lists (the game's "Desc/*.dat" lists). An atlas step
# draws its drawings (under data/art) into one texture "Image/Park/<name>.gfx" and writes the
# list "Desc/<list>.dat" with one sprite per drawing, in order; each drawing is given as
# drawing:width:height.
function(oe_park_atlas list name)
  set(image Image/Park/${name}.gfx)
  set(out ${OE_DATA_BUILD_DIR}/desc/${image})
  set(out_list ${OE_DATA_BUILD_DIR}/desc/Desc/${list}.dat)
  set(pieces)
  set(drawings)
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 drawing)
    list(APPEND drawings ${OE_ART_DIR}/${drawing})
    list(APPEND pieces ${OE_ART_DIR}/${entry})
  endforeach()
  get_filename_component(dir ${out_list} DIRECTORY)
  add_custom_command(OUTPUT ${out} ${out_list}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OE_DATA_BUILD_DIR}/desc/Image/Park ${dir}
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
            $<TARGET_FILE:art> --atlas ${out} ${out_list} ${image} ${pieces}
    DEPENDS art ${drawings}
    COMMENT "Drawing the atlas ${image} and Desc/${list}.dat"
    VERBATIM)
  oe_pak_input(desc ${out} ${out_list})
endfunction()
# A list of whole pictures, each its own image "Image/Park/<folder>/<drawing name>.gfx".
function(oe_park_pictures list folder)
  set(text)
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 drawing)
    list(GET parts 1 width)
    list(GET parts 2 height)
    get_filename_component(stem ${drawing} NAME_WE)
    oe_art(${drawing} Image/Park/${folder}/${stem}.gfx ${width} ${height} --mips 1)
    string(APPEND text "Sprite\n{\n   Image = Image/Park/${folder}/${stem}.gfx\n   Tx = 0\n   Ty = 0\n   Tw = 1\n   Th = 1\n   Sx = 1\n   Sy = 1\n}\n")
  endforeach()
  set(out_list ${OE_DATA_BUILD_DIR}/desc/Desc/${list}.dat)
  file(CONFIGURE OUTPUT ${out_list} CONTENT "${text}" @ONLY)
  oe_pak_input(desc ${out_list})
endfunction()

# Heads-up display: 0 to 4 the areas' buttons (also the tourists' wishes), 5 a waiting
# tourist, 6 spare, 7 busy, 8 the cash-change note, 9 the menu button, 10 the money and clock
# panel, 11 the time warning, 12 its close button, 13 food wanted, 14 plant care, 15 vet needed.
oe_park_atlas(HudGfx Hud hud/Area0.svg:128:128 hud/Area1.svg:128:128 hud/Area2.svg:128:128
  hud/Area3.svg:128:128 hud/Area4.svg:128:128 hud/Tourist.svg:48:64 hud/Spare.svg:64:64 hud/Busy.svg:64:64
  hud/CashNote.svg:256:128 hud/Menu.svg:128:128 hud/MoneyPanel.svg:700:280 hud/TimeWarning.svg:384:192
  hud/Close.svg:64:64 hud/Food.svg:64:64 hud/Care.svg:64:64 hud/Vet.svg:64:64)
# Mood button for ratings 0 to 2; 3 time up (and a task done with rating 0), 4 and 5 done
# with ratings 1 and 2.
oe_park_atlas(MoodIcons Mood hud/Mood0.svg:128:128 hud/Mood1.svg:128:128 hud/Mood2.svg:128:128
  hud/Stars1.svg:256:256 hud/Stars2.svg:256:256 hud/Stars3.svg:256:256)
# GPS: the route panel, the boat, the stop pointer.
oe_park_atlas(GpsSprites Gps hud/GpsRoute.svg:1200:64 hud/GpsBoat.svg:64:48 hud/GpsStop.svg:48:48)
# Boards: the task, task done, time up, park finished.
oe_park_atlas(BoardSprites Boards board/Task.svg:1000:720 board/Done.svg:1000:720 board/TimeUp.svg:1000:720
  board/Finished.svg:1000:720)
# The park's icons: the areas' plants, the animals' bubbles (hungry, vet, happy), the fruits
# of areas 0 to 4, the action bubbles (1 care, 2 feeding, 3 drink, 4 vet, 6 pests; 0 and 5
# spare) and the tourists' faces for moods 0 to 2 with their bubble.
oe_park_atlas(PlantIcons Plants icons/Plant0.svg:64:64 icons/Plant1.svg:64:64 icons/Plant2.svg:64:64
  icons/Plant3.svg:64:64 icons/Plant4.svg:64:64)
oe_park_atlas(AnimalIcons Animals icons/AnimalHungry.svg:96:96 icons/AnimalVet.svg:96:96 icons/AnimalHappy.svg:96:96)
oe_park_atlas(GfxFruits Fruits icons/Fruit0.svg:64:64 icons/Fruit1.svg:64:64 icons/Fruit2.svg:64:64
  icons/Fruit3.svg:64:64 icons/Fruit4.svg:64:64)
oe_park_atlas(ActionIcons Actions icons/ActionSpare0.svg:96:96 icons/ActionCare.svg:96:96 icons/ActionFeed.svg:96:96
  icons/ActionDrink.svg:96:96 icons/ActionVet.svg:96:96 icons/ActionSpare5.svg:96:96 icons/ActionPests.svg:96:96)
oe_park_atlas(TouristIcons Tourists icons/Tourist0.svg:64:64 icons/Tourist1.svg:64:64 icons/Tourist2.svg:64:64
  icons/TouristBubble.svg:64:64)
# Tutorial: the ranger's panel and the two arrows; one picture per step of pages 0 to 3
# (page 4 is never shown: "Desc/Tutorial5.dat" is kept empty under data/desc).
oe_park_atlas(Tutorial0 TutorialFrame tutorial/Ranger.svg:360:400 tutorial/ArrowDown.svg:64:96 tutorial/ArrowHud.svg:64:96)
set(steps)
foreach(k RANGE 0 17)
  list(APPEND steps tutorial/Page0Step${k}.svg:760:200)
endforeach()
oe_park_atlas(Tutorial1 TutorialPage0 ${steps})
oe_park_atlas(Tutorial2 TutorialPage1 tutorial/Page1Step0.svg:760:200)
oe_park_atlas(Tutorial3 TutorialPage2 tutorial/Page2Step0.svg:760:200 tutorial/Page2Step1.svg:760:200)
oe_park_atlas(Tutorial4 TutorialPage3 tutorial/Page3Step0.svg:760:200 tutorial/Page3Step1.svg:760:200
  tutorial/Page3Step2.svg:760:200)
# Map screen: the strip tile, the page arrows and the task bar's ends; the 31 upgrade icons
# by their index; the areas' photos.
oe_park_atlas(MapSprites Map map/Strip.svg:64:128 map/PageLeft.svg:96:128 map/PageRight.svg:96:128
  map/BarLeft.svg:64:64 map/BarRight.svg:64:64)
file(GLOB OE_MAP_ICONS RELATIVE ${OE_ART_DIR} CONFIGURE_DEPENDS ${OE_ART_DIR}/map/Icon*.svg)
list(SORT OE_MAP_ICONS)
set(pieces)
foreach(icon ${OE_MAP_ICONS})
  if(icon MATCHES "Bar(Back|Fill|Frame)")
    list(APPEND pieces ${icon}:800:48)
  elseif(icon MATCHES "Cash")
    list(APPEND pieces ${icon}:96:96)
  elseif(icon MATCHES "Action")
    list(APPEND pieces ${icon}:256:80)
  elseif(icon MATCHES "MessagePanel")
    list(APPEND pieces ${icon}:900:420)
  elseif(icon MATCHES "InfoPanel")
    list(APPEND pieces ${icon}:700:820)
  elseif(icon MATCHES "Dot")
    list(APPEND pieces ${icon}:48:48)
  elseif(icon MATCHES "PanelClose|Owned")
    list(APPEND pieces ${icon}:64:64)
  else()
    list(APPEND pieces ${icon}:128:128)
  endif()
endforeach()
oe_park_atlas(MapUpgradesIcons MapIcons ${pieces})
oe_park_atlas(MapPhotos MapPhotos map/Photo0.svg:256:192 map/Photo1.svg:256:192 map/Photo2.svg:256:192
  map/Photo3.svg:256:192 map/Photo4.svg:256:192)
# Cut-scenes: the opening story A0 to A18 and the closing story B0 to B6, whole pictures.
file(GLOB OE_SCENE_DRAWINGS RELATIVE ${OE_ART_DIR} CONFIGURE_DEPENDS ${OE_ART_DIR}/cutscene/*.svg)
list(SORT OE_SCENE_DRAWINGS)
foreach(scene A:Scene01 B:Scene02)
  string(REPLACE ":" ";" scene ${scene})
  list(GET scene 0 letter)
  list(GET scene 1 list)
  set(pieces)
  foreach(drawing ${OE_SCENE_DRAWINGS})
    if(NOT drawing MATCHES "^cutscene/${letter}[0-9]")
      continue()
    endif()
    file(READ ${OE_ART_DIR}/${drawing} head LIMIT 200)
    string(REGEX MATCH "width=\"([0-9]+)\" height=\"([0-9]+)\"" size "${head}")
    list(APPEND pieces ${drawing}:${CMAKE_MATCH_1}:${CMAKE_MATCH_2})
  endforeach()
  oe_park_pictures(Cut-scene/${list} Scene ${pieces})
endforeach()

# ---- Packs ------------------------------------------------------------------------------------

# Every entry of a pack gets this one time (2027-01-01 00:00 UTC) instead of its file's, so that
# two builds make the same bytes.
set(OE_PAK_STAMP 1798761600)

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
    COMMAND pak create --stamp ${OE_PAK_STAMP} ${output} ${source} ${generated_dir}
    DEPENDS pak ${source} ${sources} ${generated}
    COMMENT "Packing Data/${pak}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY OE_PAKS ${output})
endfunction()

oe_pak(engine Engine.pak)
oe_pak(desc Desc.pak)
oe_pak(testscene TestScene.pak)

get_property(OE_PAK_FILES GLOBAL PROPERTY OE_PAKS)
add_custom_target(data_paks ALL DEPENDS ${OE_PAK_FILES} ${OE_LANGUAGE_FILE} ${OE_ENUM_OUTPUTS})
# What the game reads (make run): its two packs, the language file and the enum files.
add_custom_target(game_data DEPENDS ${CMAKE_BINARY_DIR}/Data/Engine.pak ${CMAKE_BINARY_DIR}/Data/Desc.pak
  ${OE_LANGUAGE_FILE} ${OE_ENUM_OUTPUTS})
