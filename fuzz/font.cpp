// FONT files with their GFX pages.
#include "engine/core/file.h"
#include "engine/graphics/font.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Font font;
  font.load(f);
}
