# The corpus test walks every character of a few hundred real headers: its own loops are
# optimised so that it stays within a few seconds.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/editor/code/corpus_test.cpp TARGET_DIRECTORY ${name}
  PROPERTIES COMPILE_OPTIONS "-O2;-g0" SKIP_PRECOMPILE_HEADERS ON)

# The data file and the code editor's picture: the packs and the screenshot program are built
# first; make references writes the picture.
add_dependencies(${name} data_paks editor_shot)
oe_reference_writer(${name} "CodeShot.*MatchTheReference")
