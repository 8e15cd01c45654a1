// DirectX .X models (text, binary and compressed) through the import dispatch; outputs that
// fail the importers' shared check are findings.
#include "fuzz/support/import_target.h"

FUZZ_TARGET(data, size) { OEFuzz::ImportAndCheck(data, size, "x"); }
