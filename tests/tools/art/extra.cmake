# The test runs the art tool and reads the pictures the build drew with it.
add_dependencies(${name} art data_paks)
target_compile_definitions(${name} PRIVATE OE_ART_TOOL="$<TARGET_FILE:art>")
