// Ogre XML meshes through the import dispatch (the skeleton link finds no file beside the
// input); outputs that fail the importers' shared check are findings.
#include "fuzz/support/import_target.h"

FUZZ_TARGET(data, size) { OEFuzz::ImportAndCheck(data, size, "xml"); }
