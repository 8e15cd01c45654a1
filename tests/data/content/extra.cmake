# The content check reads the packs the build made; its test packs a damaged copy with the pak
# tool.
add_dependencies(${name} data_paks pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")
