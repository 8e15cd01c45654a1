# The server benchmark starts the real oe_server program.
add_dependencies(bench_sync_server oe_server)
target_compile_definitions(bench_sync_server PRIVATE OE_SERVER_PROGRAM="$<TARGET_FILE:oe_server>")
