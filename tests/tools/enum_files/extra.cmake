# The enum test reads what the build wrote into Data/Enum and runs the tool.
add_dependencies(${name} data_paks enum_files)
target_compile_definitions(${name} PRIVATE OE_ENUM_TOOL="$<TARGET_FILE:enum_files>")
