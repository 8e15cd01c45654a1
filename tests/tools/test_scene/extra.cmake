# The test reads the built scene pack.
add_dependencies(${name} data_paks)
