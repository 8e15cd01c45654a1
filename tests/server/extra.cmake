# The server's tests start the real program and its library in-process.
target_link_libraries(${name} PRIVATE oe_server_core)
add_dependencies(${name} oe_server)
target_compile_definitions(${name} PRIVATE OE_SERVER_PROGRAM="$<TARGET_FILE:oe_server>")
