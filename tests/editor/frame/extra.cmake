# The frame's tests run the whole suite on the offscreen display: the main shader and the GUI
# skin come from the engine pak, and the editors' fixture files are at hand.
add_dependencies(${name} data_paks editor_fixture_files)
target_compile_definitions(${name} PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")
