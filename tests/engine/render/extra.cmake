# Creating the display loads the main shader from the engine pak of the build.
add_dependencies(${name} data_paks)
