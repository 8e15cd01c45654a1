# The test runs the baker and reads the default font that the build baked into the engine pack.
add_dependencies(${name} font_bake data_paks)
target_compile_definitions(${name} PRIVATE OE_FONT_BAKE="$<TARGET_FILE:font_bake>")
