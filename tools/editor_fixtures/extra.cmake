# The model writers' shared pieces.
target_sources(editor_fixtures PRIVATE ${CMAKE_SOURCE_DIR}/tools/model_gen/model_kit.cpp)
