# The world editor's display tests load the "World Editor" shader and the GUI skin from the
# engine pak; the object-type look-up reads the compiled enum files.
add_dependencies(${name} data_paks)
