# The game runs in children of the test program in sandboxes holding the built data packs.
add_dependencies(${name} data_paks pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")

# make references writes the pictures of the game's screens.
oe_reference_writer(${name} "StateShots.*")

# make references writes the screens' pictures at 5:4 and 16:9.
oe_reference_writer(${name} "ScreenLayout.*")
