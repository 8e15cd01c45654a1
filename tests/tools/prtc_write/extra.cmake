# The test runs the built tool.
add_dependencies(${name} prtc_write)
target_compile_definitions(${name} PRIVATE OE_PRTC_WRITE="$<TARGET_FILE:prtc_write>")
