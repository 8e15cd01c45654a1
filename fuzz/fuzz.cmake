# The fuzz targets (make fuzz): every fuzz/*.cpp is one libFuzzer program fuzz_<name>;
# fuzz_seeds writes their seed files. Only configured with -DOE_FUZZ=ON and clang.
add_library(oe_fuzz_support STATIC ${CMAKE_SOURCE_DIR}/fuzz/support/fuzz_support.cpp)
target_link_libraries(oe_fuzz_support PUBLIC ${OE_LIBS})
target_compile_options(oe_fuzz_support PRIVATE ${OE_WARNINGS})

file(GLOB OE_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
set(OE_FUZZ_PROGRAMS)
foreach(f ${OE_FUZZ_SOURCES})
  get_filename_component(n ${f} NAME_WE)
  add_executable(fuzz_${n} ${f})
  target_link_libraries(fuzz_${n} PRIVATE oe_fuzz_support)
  target_compile_options(fuzz_${n} PRIVATE ${OE_WARNINGS})
  target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer)
  list(APPEND OE_FUZZ_PROGRAMS fuzz_${n})
endforeach()

add_executable(fuzz_seeds ${CMAKE_SOURCE_DIR}/fuzz/seeds/make_seeds.cpp)
# It builds seeds with the unit tests' fixture helpers (which include GoogleTest).
target_link_libraries(fuzz_seeds PRIVATE oe_fuzz_support GTest::gtest)
target_compile_options(fuzz_seeds PRIVATE ${OE_WARNINGS})
if(TARGET PkgConfig::VORBISENC)
  target_link_libraries(fuzz_seeds PRIVATE PkgConfig::VORBISENC)
endif()
target_compile_definitions(fuzz_seeds PRIVATE OE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" OE_BINARY_DIR="${CMAKE_BINARY_DIR}")

# The server's request handler and list index live in the server's library.
if(TARGET fuzz_sync_server AND TARGET oe_server_core)
  target_link_libraries(fuzz_sync_server PRIVATE oe_server_core)
  target_link_libraries(fuzz_sync_list_index PRIVATE oe_server_core)
  target_link_libraries(fuzz_seeds PRIVATE oe_server_core)
endif()

# The data pack gives real fonts, shaders and images as seeds.
add_custom_target(fuzz_all DEPENDS ${OE_FUZZ_PROGRAMS} fuzz_seeds)
add_dependencies(fuzz_all data_paks)
