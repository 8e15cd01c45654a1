# The program's tests open the editors' fixture world and files on the offscreen display; the
# live window test starts the built editor on a private X server and looks at it through Xlib.
add_dependencies(${name} data_paks editor_fixture_files oe_editor)
target_compile_definitions(${name} PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")
target_link_libraries(${name} PRIVATE X11 Xfixes Xtst)
