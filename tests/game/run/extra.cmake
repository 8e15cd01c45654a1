# The game runs in children of the test program in sandboxes holding the built data packs;
# some tests change a sandbox's packs with the pak tool and draw splash images with the art
# tool.
add_dependencies(${name} data_paks pak art)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>" OE_ART_TOOL="$<TARGET_FILE:art>")

# make references writes the intro's pictures.
oe_reference_writer(${name} "Intro.CrossFadeMatchesItsReference")

# make references writes the menu's pictures.
oe_reference_writer(${name} "MenuShots.*")

# make references writes the cut-scene's pictures.
oe_reference_writer(${name} "CutSceneShots.*")

# make references writes the map screen's pictures.
oe_reference_writer(${name} "MapShots.*")
