# The tutorial runs in children of the test program in sandboxes holding the built data packs,
# each started from the first-start replay of the check folder.
add_dependencies(${name} data_paks pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")
