// Water material files and water surface records (the first byte picks the reader; images
// named there are loaded through the image cache).
#include "engine/core/file.h"
#include "engine/render/water.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device() || size < 1) return;
  OE::File f;
  f.openMemory(data + 1, OE::Int(size - 1));
  if (data[0] & 1) {
    OE::WaterMesh m;
    m.load(f);
  } else {
    OE::WaterMaterial m;
    m.load(f);
  }
}
