#pragma once

// The material brush window: 14 material slots, one of which the right mouse button paints into
// the three materials of every heightmap sample under the brush, a slope limiter, and three
// tools: "Scale" drags the texture scale of the material under the cursor, "Max 1" and "Max 2"
// thin the samples' materials out. One global instance, MaterialBrush.

#include "engine/graphics/material.h"
#include "engine/gui/button.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/value_widgets.h"
#include "engine/gui/window.h"

namespace OE {
namespace Edit {

struct Area;

struct MaterialBrushClass : Window {
  // The slope limiter's control: LMB paints flat ground, RMB steep ground, up to the limit.
  struct Slope : GuiCustom {
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
  };

  static constexpr Int SLOTS = 14;
  Int selected = 0;
  Byte slopeSide = 0;
  float slopeLimit = 0;
  CheckBox slopeOn;
  Slope slope;
  GuiImage slotViews[SLOTS];
  MaterialPtr slots[SLOTS];
  Button scaleButton;
  Button maxOneButton;
  Button maxTwoButton;
  MaterialPtr scaling;
  Bool painted = false;  // painted in the previous frame
  Int threads = 0;       // workers of the passes; 0: one per processor core

  MaterialBrushClass() { hidden = 1; }
  ~MaterialBrushClass() override;

  void create();
  void update(const GuiCtx& ctx) override;
  // The per-frame work after the window's own update.
  void frame();
  // The selected slot's material; with the fallback, the first slot's that holds one.
  MaterialPtr material(Bool firstSlot);
  void setMaterial(Int slot, MaterialPtr material);
  void refreshSlots();
  void select(Int slot);
  // Drops the selection without the tool exclusivity (ExclusiveBrushTool's side).
  void deselect();
  // The material of the sample under the cursor, stepping through its materials when the
  // brush's own is one of them.
  MaterialPtr materialAtCursor();
  Int threadCount() const;
};

extern MaterialBrushClass MaterialBrush;

// The per-area passes of the material brush (worker threads).
void MaterialPaintArea(Area& area, Int thread, void* scratch, void* material);
void MaterialLimitArea(Area& area, Int thread, void* scratch, void* user);

}  // namespace Edit
}  // namespace OE
