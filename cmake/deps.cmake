# Libraries from Debian that the engine, the tools and the tests link.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(ZLIB REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(VORBISENC IMPORTED_TARGET vorbisenc)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(meshoptimizer QUIET)

# What the engine's core needs (files, compression, threads): all the server links.
add_library(oe_core_deps INTERFACE)
target_link_libraries(oe_core_deps INTERFACE Threads::Threads ZLIB::ZLIB ${CMAKE_DL_LIBS})

add_library(oe_deps INTERFACE)
target_link_libraries(oe_deps INTERFACE
  oe_core_deps PkgConfig::SDL2 PkgConfig::OPENAL PkgConfig::VORBIS
  PkgConfig::BULLET OpenGL::GL)
if(TARGET meshoptimizer::meshoptimizer)
  target_link_libraries(oe_deps INTERFACE meshoptimizer::meshoptimizer)
endif()
if(EXISTS /usr/lib/x86_64-linux-gnu/libsquish.a OR EXISTS /usr/lib/libsquish.a)
  target_link_libraries(oe_deps INTERFACE squish)
endif()
target_include_directories(oe_deps INTERFACE /usr/include/stb)
