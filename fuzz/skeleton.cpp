// Skeleton files.
#include "engine/core/file.h"
#include "engine/mesh/skeleton.h"
#include "fuzz/support/target.h"

// An empty input still reaches the loader, as a zero-length memory file.
FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Skeleton skel;
  skel.load(f);
}
