# The set-up test mounts the build's data packs.
add_dependencies(${name} data_paks)
