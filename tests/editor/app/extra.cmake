# The program's tests open the editors' fixture world and files on the offscreen display.
add_dependencies(${name} data_paks editor_fixture_files)
target_compile_definitions(${name} PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")
