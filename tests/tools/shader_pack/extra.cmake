# The tests run the packer program.
add_dependencies(${name} shader_pack)
