// GFX image files, loaded onto the device (or converted when it cannot hold the type).
#include "engine/core/file.h"
#include "engine/graphics/image.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Image img;
  img.load(f);
}
