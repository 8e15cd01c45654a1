// GSTL panel-style files (images named there are required through the image cache).
#include "engine/gui/gui_style.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  OE::GuiStyle style;
  style.load(OEFuzz::TempFile(data, size, "gstl"));
}
