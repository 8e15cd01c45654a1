// Wavefront OBJ files (with the material library the input may name beside it); parts that
// fail the importers' shared check are findings.
#include "fuzz/support/import_target.h"

FUZZ_TARGET(data, size) { OEFuzz::ImportAndCheck(data, size, "obj"); }
