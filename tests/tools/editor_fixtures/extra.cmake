# The test loads what the build's editor_fixtures step wrote.
add_dependencies(${name} editor_fixture_files)
target_compile_definitions(${name} PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")
