# The world build benchmark opens the editor's fixture world from the build folder.
target_include_directories(bench_world_build PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_world_build PRIVATE OE_EDITOR_FIXTURES="${CMAKE_BINARY_DIR}/data/editorfixtures")
add_dependencies(bench_world_build editor_fixture_files)
