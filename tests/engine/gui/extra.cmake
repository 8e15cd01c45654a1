# Creating the display loads the main shader and the GUI skin from the engine pak of the build.
add_dependencies(${name} data_paks)

# The menus screenshot: a small program draws into a window on a private X server.
add_executable(oe_menus_shot_child EXCLUDE_FROM_ALL ${d}/menus_shot_child.cc)
target_link_libraries(oe_menus_shot_child PRIVATE ${OE_LIBS})
target_compile_options(oe_menus_shot_child PRIVATE ${OE_WARNINGS})
add_dependencies(${name} oe_menus_shot_child)
target_compile_definitions(${name} PRIVATE OE_MENUS_SHOT_CHILD="$<TARGET_FILE:oe_menus_shot_child>")


# The forms screenshot: the file dialog and a property window with its colour picker.
add_executable(oe_forms_shot_child EXCLUDE_FROM_ALL ${d}/forms_shot_child.cc)
target_link_libraries(oe_forms_shot_child PRIVATE ${OE_LIBS})
target_compile_options(oe_forms_shot_child PRIVATE ${OE_WARNINGS})
add_dependencies(${name} oe_forms_shot_child)
target_compile_definitions(${name} PRIVATE OE_FORMS_SHOT_CHILD="$<TARGET_FILE:oe_forms_shot_child>")

# The viewport screenshot: a window whose viewport draws the test scene through the renderer.
add_executable(oe_viewport_shot_child EXCLUDE_FROM_ALL ${d}/viewport_shot_child.cc)
target_link_libraries(oe_viewport_shot_child PRIVATE ${OE_LIBS})
target_compile_options(oe_viewport_shot_child PRIVATE ${OE_WARNINGS})
target_compile_definitions(oe_viewport_shot_child PRIVATE OE_TEST_SCENE_PAK="${CMAKE_BINARY_DIR}/Data/TestScene.pak")
add_dependencies(${name} oe_viewport_shot_child)
target_compile_definitions(${name} PRIVATE OE_VIEWPORT_SHOT_CHILD="$<TARGET_FILE:oe_viewport_shot_child>")

# The GUI pictures are compared with references that only `make references` writes.
oe_reference_writer(${name} "GuiShot.*:MenusShot.*:FormsShot.*:ViewportShot.*")
