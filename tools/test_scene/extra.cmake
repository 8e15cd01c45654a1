# The model writers' shared pieces.
target_sources(test_scene PRIVATE ${CMAKE_SOURCE_DIR}/tools/model_gen/model_kit.cpp)
