# The park's content is checked in children of the test program, in sandboxes holding the
# built data packs; the pak tool adds what other steps have not shipped yet.
add_dependencies(${name} data_paks pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")
