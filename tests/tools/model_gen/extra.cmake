# The test runs the built tool.
add_dependencies(${name} model_gen)
target_compile_definitions(${name} PRIVATE OE_MODEL_GEN="$<TARGET_FILE:model_gen>")
# The smooth body's own test builds the tool's sources in.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/model_gen/smooth_body.cpp
  ${CMAKE_SOURCE_DIR}/tools/model_gen/geometry.cpp ${CMAKE_SOURCE_DIR}/tools/model_gen/model_kit.cpp)
