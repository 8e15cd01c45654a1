# The game runs in children of the test program in sandboxes holding the built data packs.
add_dependencies(${name} data_paks pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")

# make traces records the replays beside these tests and writes their traces.
oe_trace_writer(${name} "ReplayRecord.*")

# make references writes the playthrough's pictures.
oe_reference_writer(${name} "Playthrough.*")
