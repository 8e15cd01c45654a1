# The editor frame benchmark runs the editor and the game headless in children of itself
# (tests/support/game_harness.h), the editor over a copy of the editors' fixture world.
target_link_libraries(bench_editor_frame PRIVATE GTest::gtest)
target_include_directories(bench_editor_frame PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_editor_frame PRIVATE OE_BINARY_DIR="${CMAKE_BINARY_DIR}" OE_PAK_TOOL="$<TARGET_FILE:pak>")
add_dependencies(bench_editor_frame data_paks pak editor_fixture_files)
