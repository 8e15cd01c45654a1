# Creating the display loads the main shader and the GUI skin from the engine pak of the build.
add_dependencies(${name} data_paks)

# The GUI pictures are compared with references that only `make references` writes.
oe_reference_writer(${name} "GuiShot.*")
