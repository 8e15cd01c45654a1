# The test runs the synthesiser and reads the sounds the build made with it.
add_dependencies(${name} sound data_paks)
target_compile_definitions(${name} PRIVATE OE_SOUND_TOOL="$<TARGET_FILE:sound>")
target_link_libraries(${name} PRIVATE PkgConfig::VORBISENC)
