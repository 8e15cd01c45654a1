// TXDS text-style files (a font named there is required through the font cache).
#include "engine/graphics/text_style.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  OE::TextStyle style;
  style.load(OEFuzz::TempFile(data, size, "txds"));
}
