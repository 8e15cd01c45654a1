#pragma once

// The colour brush window: twelve swatches, one of which the right mouse button paints into the
// colour maps under the brush; the left button picks the terrain colour into the selected
// swatch, a double click opens a colour picker on it. During a stroke the painted maps are
// kept in floats; after it each is packed to 8 bits per channel, or dropped when it has become
// white everywhere. One global instance, ColorBrush.

#include "engine/core/array.h"
#include "engine/core/lock.h"
#include "engine/gui/color_picker.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/window.h"

namespace OE {

struct Image;

namespace Edit {

struct Area;

struct ColorBrushClass : Window {
  struct Col : GuiCustom {
    Vec colour{1, 1, 1};
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
  };

  static constexpr Int SWATCHES = 12;
  Col swatches[SWATCHES];
  Int selected = -1;
  ColorPicker picker;
  CriticalSection lock;
  _Memc<Image*> paintedMaps;
  Bool painted = false;  // painted in the previous frame
  Int threads = 0;       // workers of the passes; 0: one per processor core

  ColorBrushClass() { hidden = 1; }

  void create();
  void hide() override;
  void update(const GuiCtx& ctx) override;
  // The per-frame work after the window's own update.
  void frame();
  void select(Int swatch);
  void deselect();  // without the tool exclusivity
  // The terrain colour under the cursor: white without a colour map; false without an area
  // or heightmap there.
  Bool colorAtCursor(Vec& out);
  // After a stroke: every painted map packed to 8 bits, or deleted when white everywhere.
  void packPainted();
  Int threadCount() const;

  static const Vec DefaultColours[SWATCHES];
};

extern ColorBrushClass ColorBrush;

// The colour brush's per-area pass (worker threads); user: the swatch colour (Vec).
void ColorPaintArea(Area& area, Int thread, void* scratch, void* colour);

}  // namespace Edit
}  // namespace OE
