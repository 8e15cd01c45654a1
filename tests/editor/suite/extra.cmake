# The editor's display tests load the main shader and the GUI skin from the engine pak; the
# editor picture draws the test scene's tube as the editor screenshot program does; the import
# command is run on a model; the editors' fixture files are at hand.
add_dependencies(${name} data_paks editor_shot model_import editor_fixture_files)
target_compile_definitions(${name} PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")

# make references writes the editor's picture.
oe_reference_writer(${name} "EditorShot.ModelEditorInAnimationModeMatchesTheReference:MaterialShot.MaterialEditorMatchesTheReference")
oe_reference_writer(${name} "SuiteShot.*MatchesTheReference")
oe_reference_writer(${name} "EditorImportShot.ModelEditorInMeshModeMatchesTheReference")
