# The world editor's display tests load the "World Editor" shader and the GUI skin from the
# engine pak; the object-type look-up reads the compiled enum files.
add_dependencies(${name} data_paks)
# The world picture and the scripted run open the fixture world; the picture is compared with
# the screenshot program's.
add_dependencies(${name} editor_shot editor_fixture_files)
target_compile_definitions(${name} PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")
oe_reference_writer(${name} "WorldShot.ObjectModeOverTheFixtureWorldMatchesTheReference:WorldShot.ALitCornerOfFourAreasMatchesTheReference")
# The synchronisation client's tests run the real server in-process.
target_link_libraries(${name} PRIVATE oe_server_core)
