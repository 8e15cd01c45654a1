# The parse benchmark writes its generated file into the build folder and reads the keyword table.
target_include_directories(bench_code_parse PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_code_parse PRIVATE OE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" OE_BINARY_DIR="${CMAKE_BINARY_DIR}")
