# libsquish runs CompressImage on OpenMP threads; the benchmark sets their number.
target_link_libraries(bench_image PRIVATE gomp)
