// Saved GUI records: the first byte modulo 5 picks the object (0 base, 1 button, 2 text, 3 window,
// 4 combo box), the rest is its record. A record that loads is saved again. Panel and text styles
// named in a record are required through their caches.
#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/gui.h"
#include "engine/gui/text.h"
#include "engine/gui/window.h"
#include "fuzz/support/target.h"

namespace {

template <class T>
void LoadSave(const uint8_t* data, size_t size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  T obj;
  if (!obj.load(f)) return;
  OE::File out;
  out.openGrowingMemory(256);
  obj.save(out);
}

}  // namespace

FUZZ_TARGET(data, size) {
  static bool gui = [] {
    OE::D.w = 800.0f / 600.0f;
    OE::D.h = 1;
    OE::D.resW = 800;
    OE::D.resH = 600;
    OE::TheGui.create();
    return true;
  }();
  (void)gui;
  if (!size) return;
  switch (data[0] % 5) {
    case 0: LoadSave<OE::GuiObj>(data + 1, size - 1); break;
    case 1: LoadSave<OE::Button>(data + 1, size - 1); break;
    case 2: LoadSave<OE::Text>(data + 1, size - 1); break;
    case 3: LoadSave<OE::Window>(data + 1, size - 1); break;
    default: LoadSave<OE::ComboBox>(data + 1, size - 1); break;
  }
}
