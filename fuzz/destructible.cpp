// Destructible files ("DSTR"): pieces of a mesh and a physical body each, then link records.
#include "editor/assets/destructible.h"
#include "engine/core/file.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Destructible d;
  d.load(f, nullptr);
}
