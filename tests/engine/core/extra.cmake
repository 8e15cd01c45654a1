# A shared library whose allocations through the global operators are not the engine's.
add_library(oe_foreign_alloc SHARED EXCLUDE_FROM_ALL ${d}/foreign_alloc.cc)
target_link_libraries(${name} PRIVATE oe_foreign_alloc)

# A fresh process whose first use of the character tables comes from many threads at once.
add_executable(char_tables_first_use EXCLUDE_FROM_ALL ${d}/char_tables_first_use.cc)
target_link_libraries(char_tables_first_use PRIVATE orvane)
target_compile_options(char_tables_first_use PRIVATE ${OE_WARNINGS})
add_dependencies(${name} char_tables_first_use)
target_compile_definitions(${name} PRIVATE OE_CHAR_TABLES_PROGRAM="$<TARGET_FILE:char_tables_first_use>")
