// Shape files.
#include "engine/core/file.h"
#include "engine/math/shape.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  // The cap of 64 ends the loop even if loads succeed without consuming any bytes.
  for (int i = 0; i < 64 && f.left(); i++) {
    OE::Shape s;
    if (!s.load(f)) break;
    s.matrix();
  }
}
