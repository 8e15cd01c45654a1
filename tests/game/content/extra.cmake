# The park's content is checked in children of the test program, in sandboxes holding the
# built data packs; the pak tool adds what other steps have not shipped yet.
add_dependencies(${name} data_paks pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")
# The frames test reads the shader sources' placeholder marks with the packer's own reader.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/shader_pack/parse.cpp ${CMAKE_SOURCE_DIR}/tools/shader_pack/build.cpp)
# make references writes the park's pictures.
oe_reference_writer(${name} "ParkFrames.OverviewAndAreasAtEachLevelMatchTheReferences:ParkFrames.ModelGroupsMatchTheirContactSheets:ParkFrames.HarbourAtTheFirstTaskMatchesItsReference")
