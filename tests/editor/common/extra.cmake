# The editor's display tests load the main shader and the GUI skin from the engine pak, and the
# editor picture draws the test scene's tube through the editor screenshot program's code.
add_dependencies(${name} data_paks)
