# The asset editors' display tests load the main shader and the GUI skin from the engine pak;
# the import command and the screenshot program run on a model; the editors' fixture files are
# at hand.
add_dependencies(${name} data_paks editor_shot model_import editor_fixture_files)
target_compile_definitions(${name} PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")
