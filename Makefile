# Orvane engine, Savanora game and the editor suite.
#   make test    install what is missing, build everything with the test programs, run every test
#   make run     install, build the game and the data packs it reads (no test program), start it
#   make editor  install, build the editor program, the data packs and the editors' sample world,
#                start the editor suite over a copy of that world (build/data/editor)
#   make asan    the same tests built with AddressSanitizer + UBSan
#   make tsan    the world editor's, the engine core's and the server's tests built with
#                ThreadSanitizer (the brushes' parallel passes, the character tables' first use
#                from many threads, the server's sessions)
#   make bench   build and run the benchmark programs (bench/), then print their result rows
#   make references  write the reference pictures the picture tests compare with
#   make traces  record the game's replays and write the traces the replay tests compare with
#   make import-corpus  the importers' damaged-input corpus with twenty times the cases and
#                other mutants (OE_CORPUS_SEED, default 2)
#   make fuzz    build the fuzz targets with clang and run each for FUZZ_S seconds (not part of test;
#                FUZZ_TARGETS="d3dx_image gfx" picks targets)

BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_S ?= 60
FUZZ_JOBS ?= 4
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test asan tsan run editor bench references traces fuzz import-corpus clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cmake --build $(BUILD) -j $(JOBS) --target tests
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Under the sanitizers a process of a test program may use two hours of processor time and the
# program may run four: the save attack of test_game_check alone took 67 minutes on a loaded
# machine.
asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DOE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DOE_TEST_CPU_SECONDS=7200 -DOE_TEST_WALL_SECONDS=14400 $(CMAKE_FLAGS) > $(ASAN_BUILD).configure.log 2>&1 || (cat $(ASAN_BUILD).configure.log; exit 1)
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target all tests
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# -FS test_programs: ctest runs these programs alone, without the fixture that builds every test
# program.
tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DOE_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOE_TEST_CPU_SECONDS=3600 -DOE_TEST_WALL_SECONDS=7200 $(CMAKE_FLAGS) > $(TSAN_BUILD).configure.log 2>&1 || (cat $(TSAN_BUILD).configure.log; exit 1)
	@TSAN_OPTIONS="suppressions=$(CURDIR)/tests/support/tsan.supp" cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_editor_world test_engine_core test_server
	@cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1 suppressions=$(CURDIR)/tests/support/tsan.supp" ctest --output-on-failure -j $(JOBS) -FS test_programs -R "^(test_editor_world|test_engine_core|test_server)$$"

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BUILD)

references: build
	@cmake --build $(BUILD) -j $(JOBS) --target references

traces: build
	@cmake --build $(BUILD) -j $(JOBS) --target traces

fuzz: deps
	@FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_TARGETS="$(FUZZ_TARGETS)" FUZZ_S=$(FUZZ_S) FUZZ_JOBS=$(FUZZ_JOBS) JOBS=$(JOBS) scripts/fuzz

import-corpus: configure
	@cmake --build $(BUILD) -j $(JOBS) --target test_engine_import
	@cd $(BUILD) && OE_CORPUS_SCALE=20 OE_CORPUS_SEED=$${OE_CORPUS_SEED:-2} ./test_engine_import --gtest_filter='Corpus.*'

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target Savanora game_data
	@cd $(BUILD) && ./Savanora

# The sample world is copied once to $(BUILD)/data/editor, the user's to change: the tests read
# the fixture folder it comes from.
editor: configure
	@cmake --build $(BUILD) -j $(JOBS) --target oe_editor data_paks editor_fixture_files
	@test -d $(BUILD)/data/editor || cp -r $(BUILD)/data/editorfixtures $(BUILD)/data/editor
	@cd $(BUILD) && ./oe_editor --data data/editor data/editor/World/Savanna

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BUILD).configure.log $(ASAN_BUILD).configure.log $(TSAN_BUILD).configure.log $(FUZZ_BUILD).configure.log
