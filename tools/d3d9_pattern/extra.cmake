# The program reads its shader sources from this folder.
target_compile_definitions(d3d9_pattern PRIVATE PATTERN_DIR="${dir}")
