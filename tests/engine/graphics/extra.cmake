# The shader tests load the packed shader files from the engine pak.
add_dependencies(${name} data_paks)
