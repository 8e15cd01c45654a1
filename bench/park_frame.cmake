# The park frame benchmark runs the game headless in children of itself (tests/support/game_harness.h).
target_link_libraries(bench_park_frame PRIVATE GTest::gtest)
target_include_directories(bench_park_frame PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_park_frame PRIVATE OE_BINARY_DIR="${CMAKE_BINARY_DIR}" OE_PAK_TOOL="$<TARGET_FILE:pak>")
add_dependencies(bench_park_frame data_paks pak)
