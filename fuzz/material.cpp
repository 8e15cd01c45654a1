// MTRL material files (textures named there are required through the image cache).
#include "engine/core/file.h"
#include "engine/graphics/material.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Material m;
  m.load(f, u"");
}
