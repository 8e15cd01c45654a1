# The test runs the built tool.
add_dependencies(${name} model_gen)
target_compile_definitions(${name} PRIVATE OE_MODEL_GEN="$<TARGET_FILE:model_gen>")
