# Source folders become libraries, tool folders programs, test folders test programs.
# Adding a .cpp file to an existing folder needs no change here.

# What a test program may use before it is stopped. A process of it that spins (it and each
# child it starts) is stopped once it used OE_TEST_CPU_SECONDS of processor time: the same work
# on any machine, however busy (the heaviest process, the save checks' game, uses about 150 s).
# The wall clock only catches a program that waits for something that never comes: a busy
# machine stretches every program's wall time (the game checks took 34 minutes with the
# machine's load about 70), so that bound is wide.
set(OE_TEST_CPU_SECONDS 1200 CACHE STRING "Processor seconds each process of a test program may use")
set(OE_TEST_WALL_SECONDS 3600 CACHE STRING "Seconds a test program may run")
# Parallel jobs of the build of the test programs that ctest starts first.
set(OE_TEST_BUILD_JOBS 4 CACHE STRING "Jobs of the test programs' build run by ctest")

function(oe_glob out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Third-party C sources compiled into the engine (filled by cmake/thirdparty.cmake).
set(OE_THIRDPARTY_SOURCES)
include(${CMAKE_SOURCE_DIR}/cmake/thirdparty.cmake OPTIONAL)

# The engine: subsystems 1-7 and 10 with the platform layers under them.
oe_glob(OE_ENGINE_SOURCES engine platform)
add_library(orvane STATIC ${OE_ENGINE_SOURCES} ${OE_THIRDPARTY_SOURCES})
target_include_directories(orvane PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orvane PUBLIC oe_deps)
target_compile_options(orvane PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${OE_WARNINGS}>)
set(OE_LIBS orvane)

# The synchronisation messages: shared by the world editor and the server, engine core only.
# They take the engine's archive without its window, GPU and sound libraries: a program
# links only the archive members it calls, and the server calls none of those.
oe_glob(OE_SYNC_SOURCES editor/sync)
add_library(orvane_sync STATIC ${OE_SYNC_SOURCES})
target_include_directories(orvane_sync PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orvane_sync PUBLIC $<TARGET_FILE:orvane> oe_core_deps)
add_dependencies(orvane_sync orvane)
target_compile_options(orvane_sync PRIVATE ${OE_WARNINGS})

# The editor suite and the game, when they have sources.
oe_glob(OE_EDITOR_SOURCES editor)
list(FILTER OE_EDITOR_SOURCES EXCLUDE REGEX "/editor/sync/")
list(FILTER OE_EDITOR_SOURCES EXCLUDE REGEX "/editor/app/main\\.cpp$")
if(OE_EDITOR_SOURCES)
  add_library(orvane_editor STATIC ${OE_EDITOR_SOURCES})
  target_link_libraries(orvane_editor PUBLIC orvane orvane_sync)
  target_compile_options(orvane_editor PRIVATE ${OE_WARNINGS})
  list(PREPEND OE_LIBS orvane_editor)
endif()

oe_glob(OE_GAME_SOURCES game)
list(FILTER OE_GAME_SOURCES EXCLUDE REGEX "/game/main\\.cpp$")
if(OE_GAME_SOURCES)
  add_library(savanora_game STATIC ${OE_GAME_SOURCES})
  target_link_libraries(savanora_game PUBLIC orvane)
  if(TARGET orvane_editor)
    target_link_libraries(savanora_game PUBLIC orvane_editor)
  endif()
  target_compile_options(savanora_game PRIVATE ${OE_WARNINGS})
  list(PREPEND OE_LIBS savanora_game)
endif()
set(OE_LIBS ${OE_LIBS} CACHE INTERNAL "")

# The program.
if(EXISTS ${CMAKE_SOURCE_DIR}/game/main.cpp)
  add_executable(Savanora ${CMAKE_SOURCE_DIR}/game/main.cpp)
  target_link_libraries(Savanora PRIVATE ${OE_LIBS})
  target_compile_options(Savanora PRIVATE ${OE_WARNINGS})
endif()

# The editor suite as a program of its own.
if(EXISTS ${CMAKE_SOURCE_DIR}/editor/app/main.cpp)
  add_executable(oe_editor ${CMAKE_SOURCE_DIR}/editor/app/main.cpp)
  target_link_libraries(oe_editor PRIVATE ${OE_LIBS})
  target_compile_options(oe_editor PRIVATE ${OE_WARNINGS})
endif()

# The synchronisation server: its logic in a library the tests start in-process, a thin main.
# It calls the engine's core and the sync messages only, and never starts a window, GPU or
# sound device.
oe_glob(OE_SERVER_SOURCES server)
list(FILTER OE_SERVER_SOURCES EXCLUDE REGEX "/server/main\\.cpp$")
if(OE_SERVER_SOURCES)
  add_library(oe_server_core STATIC ${OE_SERVER_SOURCES})
  target_link_libraries(oe_server_core PUBLIC orvane_sync)
  target_compile_options(oe_server_core PRIVATE ${OE_WARNINGS})
  add_executable(oe_server ${CMAKE_SOURCE_DIR}/server/main.cpp)
  target_link_libraries(oe_server PRIVATE oe_server_core)
  target_compile_options(oe_server PRIVATE ${OE_WARNINGS})
endif()

# Tools: every folder under tools/ is one program named after the folder.
file(GLOB OE_TOOL_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*)
foreach(dir ${OE_TOOL_DIRS})
  if(IS_DIRECTORY ${dir})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(srcs)
      get_filename_component(name ${dir} NAME)
      add_executable(${name} ${srcs})
      target_link_libraries(${name} PRIVATE ${OE_LIBS})
      target_compile_options(${name} PRIVATE ${OE_WARNINGS})
      if(EXISTS ${dir}/extra.cmake)
        include(${dir}/extra.cmake)
      endif()
    endif()
  endif()
endforeach()

# Tests: every folder under tests/ that holds .cpp files is one test program,
# named after its path (tests/engine/core -> test_engine_core). A folder with its
# own main.cpp links gtest without gtest_main. The test programs (and the helper programs
# their folders add) are outside the default build: the target `tests` builds them, and so
# does the test "build_test_programs", which ctest runs before any test program it runs.
set(OE_TEST_ENV
  OE_NO_MESSAGE_BOX=1
  SDL_VIDEODRIVER=offscreen
  SDL_AUDIODRIVER=dummy
  ALSOFT_DRIVERS=null
  LIBGL_ALWAYS_SOFTWARE=1
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:allocator_may_return_null=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

function(oe_add_test_folders root)
  add_custom_target(tests)
  add_test(NAME build_test_programs
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tests -j ${OE_TEST_BUILD_JOBS})
  set_tests_properties(build_test_programs PROPERTIES FIXTURES_SETUP test_programs TIMEOUT 7200)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${root}/*.cpp)
  set(dirs)
  foreach(f ${all})
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d ${dirs})
    file(RELATIVE_PATH rel ${root} ${d})
    string(REPLACE "/" "_" name "test_${rel}")
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    add_executable(${name} EXCLUDE_FROM_ALL ${srcs})
    add_dependencies(tests ${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${d})
    target_compile_definitions(${name} PRIVATE
      OE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" OE_BINARY_DIR="${CMAKE_BINARY_DIR}"
      OE_TEST_DIR="${d}")
    # Test code is compiled for build speed: no optimisation, no debug info, and one
    # precompiled header per test program (the engine under test keeps its own flags).
    target_compile_options(${name} PRIVATE ${OE_WARNINGS} -O0 -g0)
    target_precompile_headers(${name} PRIVATE
      <gtest/gtest.h> <string> <vector> <cstring> <cstdio> <cstdint>)
    if(EXISTS ${d}/main.cpp)
      target_link_libraries(${name} PRIVATE ${OE_LIBS} GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${name} PRIVATE ${OE_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
    if(EXISTS ${d}/extra.cmake)
      include(${d}/extra.cmake)
    endif()
    # The processor limit: SIGXCPU at the soft one, SIGKILL half a minute later.
    math(EXPR hard "${OE_TEST_CPU_SECONDS} + 30")
    add_test(NAME ${name} COMMAND prlimit --cpu=${OE_TEST_CPU_SECONDS}:${hard} -- $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${OE_TEST_ENV}" TIMEOUT ${OE_TEST_WALL_SECONDS}
      FIXTURES_REQUIRED test_programs)
  endforeach()
endfunction()

# Reference pictures: tests that compare what they draw with a reference picture committed
# beside them (tests/support/offscreen_shot.h, window_shot.h) register themselves from their
# folder's extra.cmake with
#   oe_reference_writer(${name} "Suite.Test:Suite.Other*")
# (a GoogleTest filter). `make references` runs every registered filter with
# OE_WRITE_REFERENCES=1, which writes the references instead of comparing; nothing else does.
function(oe_reference_writer target filter)
  set_property(GLOBAL APPEND PROPERTY OE_REFERENCE_WRITERS "${target}|${filter}")
endfunction()

# A target running every filter registered in a global property with one variable set:
# `references` and `traces` (made last, once every test program is known).
function(oe_add_writers_target name property variable comment)
  get_property(writers GLOBAL PROPERTY ${property})
  set(commands)
  set(programs)
  foreach(w ${writers})
    string(REPLACE "|" ";" parts "${w}")
    list(GET parts 0 target)
    list(GET parts 1 filter)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E env ${OE_TEST_ENV} ${variable}=1
      $<TARGET_FILE:${target}> --gtest_filter=${filter})
    list(APPEND programs ${target})
  endforeach()
  if(NOT commands)
    set(commands COMMAND ${CMAKE_COMMAND} -E echo "nothing registered for ${name}")
  endif()
  add_custom_target(${name} ${commands}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "${comment}"
    VERBATIM)
  list(REMOVE_DUPLICATES programs)
  if(programs)
    add_dependencies(${name} ${programs} data_paks)
  endif()
endfunction()

function(oe_add_references_target)
  oe_add_writers_target(references OE_REFERENCE_WRITERS OE_WRITE_REFERENCES "Writing the reference pictures")
endfunction()

# Committed traces of game runs (replays and their traces beside the tests): a test that writes
# one registers itself from its folder's extra.cmake with
#   oe_trace_writer(${name} "Suite.Test:Suite.Other*")
# `make traces` runs every registered filter with OE_WRITE_TRACES=1, which records and writes
# the replays and traces instead of comparing; nothing else does, and no test rewrites them.
function(oe_trace_writer target filter)
  set_property(GLOBAL APPEND PROPERTY OE_TRACE_WRITERS "${target}|${filter}")
endfunction()

function(oe_add_traces_target)
  oe_add_writers_target(traces OE_TRACE_WRITERS OE_WRITE_TRACES "Recording the replays and writing their traces")
endfunction()

# Benchmarks: every bench/*.cpp is one program (built by `make bench`, not run by the tests).
function(oe_add_benchmarks root)
  file(GLOB srcs CONFIGURE_DEPENDS ${root}/*.cpp)
  add_custom_target(benchmarks)
  # The drawing benchmarks mount the engine and test-scene packs of the build folder.
  add_dependencies(benchmarks data_paks)
  foreach(f ${srcs})
    get_filename_component(n ${f} NAME_WE)
    add_executable(bench_${n} EXCLUDE_FROM_ALL ${f})
    target_link_libraries(bench_${n} PRIVATE ${OE_LIBS})
    target_compile_options(bench_${n} PRIVATE ${OE_WARNINGS})
    if(TARGET benchmark::benchmark)
      target_link_libraries(bench_${n} PRIVATE benchmark::benchmark)
    endif()
    if(EXISTS ${root}/${n}.cmake)
      include(${root}/${n}.cmake)
    endif()
    add_dependencies(benchmarks bench_${n})
  endforeach()
endfunction()
