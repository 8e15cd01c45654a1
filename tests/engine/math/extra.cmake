# The shape drawing tests create the display, which loads the main shader from the engine pak.
add_dependencies(${name} data_paks)
