# The test runs the pak tool and reads the packs the build made.
add_dependencies(${name} pak data_paks)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")
