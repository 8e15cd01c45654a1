# A shared library whose allocations through the global operators are not the engine's.
add_library(oe_foreign_alloc SHARED EXCLUDE_FROM_ALL ${d}/foreign_alloc.cc)
target_link_libraries(${name} PRIVATE oe_foreign_alloc)
