#pragma once

// The two resize dialogs: the world's heightmap resolution (32, 64 or 128 cells a side) and
// path resolution (16, 32 or 64 cells). "Resize" stores the new value and converts every area
// of the world, each read again at the new resolution and saved into the session folder.

#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/text.h"

namespace OE {
namespace Edit {

struct ResolutionResize : ClosableWindow {
  OE::Text from, current, to;
  ComboBox choices;
  Button resizeButton;

  void show() override;
  void apply();

  // The chosen text as a resolution: clamped to [lo, hi], then the next power of two.
  static Int Chosen(const Str& text, Int lo, Int hi);

 protected:
  void createWindow(Str title, const Char* const* names);
  virtual Int currentValue() const = 0;  // as shown: cells a side
  virtual Int lo() const = 0;
  virtual Int hi() const = 0;
  virtual void store(Int value) = 0;
  virtual Bool heightmaps() const = 0;  // converted areas are unloaded after
};

struct HeightmapResizeClass : ResolutionResize {
  void create();

 protected:
  Int currentValue() const override;
  Int lo() const override { return 32; }
  Int hi() const override { return 128; }
  void store(Int value) override;
  Bool heightmaps() const override { return true; }
};

struct PathResizeClass : ResolutionResize {
  void create();

 protected:
  Int currentValue() const override;
  Int lo() const override { return 16; }
  Int hi() const override { return 64; }
  void store(Int value) override;
  Bool heightmaps() const override { return false; }
};

extern HeightmapResizeClass HeightmapResize;
extern PathResizeClass PathResize;

}  // namespace Edit
}  // namespace OE
