// The colour brush: window and swatches, painting the colour maps, packing them after a stroke,
// and picking the terrain colour.

#include "editor/world/color_brush.h"
#include "editor/world/tool_bar.h"

#include "editor/world/brush.h"
#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "engine/app/cpu.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

constexpr Int WHITE_ABOVE = 250;  // a map whose every pixel's smallest channel exceeds this is dropped

Bool Held(Int b) { return (TheMouse.buttons[b] & KEY_ON) != 0; }
Bool Pushed(Int b) { return (TheMouse.buttons[b] & KEY_PUSHED) != 0; }

// The image converted in place to another type, keeping its size, mode and mip maps.
void ConvertTo(Image& img, ImageType type) {
  Image tmp;
  // A failed conversion returns before the original is deleted, so the image stays as it was.
  if (!img.copy(tmp, -1, -1, type)) return;
  img.del();
  tmp.copy(img);
}

}  // namespace

const Vec ColorBrushClass::DefaultColours[SWATCHES] = {
    {1, 1, 1},          {1, 0.8f, 0.8f},    {0.8f, 1, 0.8f},    {0.8f, 0.8f, 1},
    {0.8f, 0.8f, 0.8f}, {0.8f, 0.6f, 0.6f}, {0.6f, 0.8f, 0.6f}, {0.6f, 0.6f, 0.8f},
    {0.6f, 0.6f, 0.6f}, {0.6f, 0.4f, 0.4f}, {0.4f, 0.6f, 0.4f}, {0.4f, 0.4f, 0.6f},
};

// ---------------------------------------------------------------- the pass

void ColorPaintArea(Area& area, Int, void* scratch, void* user) {
  if (!area.heightmap || !area.heightmap->valid() || !Brush.affects(area.xy()) || TheKeyboard.alt) return;
  const Vec& colour = *static_cast<const Vec*>(user);
  area.changed(true, nullptr);
  Heightmap& h = *area.heightmap;
  Image& map = h.colours;
  // A missing map stands for white everywhere. It is created, filled with white, on the first
  // stroke of another colour; near-white paint returns without creating one.
  if (!map.type) {
    if (Min(colour.x, Min(colour.y, colour.z)) >= 0.99f) return;  // white onto white
    const Int r = h.res();
    map.createSoft(r, r, IMAGE_F32_3);
    for (Int y = 0; y < r; y++)
      for (Int x = 0; x < r; x++) map.setColorF(UInt(x), UInt(y), Vec4(1, 1, 1, 1));
  }
  {
    // Workers share the list, hence the lock. The pass runs every frame of a stroke, so the search
    // keeps a map from being listed twice. The list stores addresses, which must stay valid until
    // packPainted has run.
    SectionHold hold(ColorBrush.lock);
    Bool listed = false;
    for (Int i = 0; i < ColorBrush.paintedMaps.count && !listed; i++) listed = ColorBrush.paintedMaps[i] == &map;
    if (!listed) ColorBrush.paintedMaps.add(&map);
  }
  // A map packed after an earlier stroke goes back to floats, because a step of 0.001 is smaller
  // than 1/255 and could be lost in 8 bits.
  if (map.type != IMAGE_F32_3) ConvertTo(map, IMAGE_F32_3);
  const float a = WorldEdit.settings.areaSize;
  const Vec2 corner = area.position();
  const Int W = map.w, H = map.h;
  for (Int y = H - 1; y >= 0; y--)
    for (Int x = W - 1; x >= 0; x--) {
      // Pixels 0 to W - 1 span the whole side, both edges included, so the edge pixels of
      // neighbouring areas lie on the same world positions and get the same weight. W and H must
      // be above 1.
      const float w = Brush.weight(Vec2(corner.x + a * float(x) / float(W - 1), corner.y + a * float(y) / float(H - 1)), true);
      if (w == 0) continue;
      float f = Brush.strength * w;
      // Clamping keeps the blend from overshooting the swatch colour: a channel of 1 painted
      // towards 0.6 with f = 0.25 becomes 0.9.
      f = f < 0 ? 0 : f > 1 ? 1 : f;
      Vec4 c = map.colorF(UInt(x), UInt(y));
      c.x += (colour.x - c.x) * f;
      c.y += (colour.y - c.y) * f;
      c.z += (colour.z - c.z) * f;
      map.setColorF(UInt(x), UInt(y), c);
    }
  h.build(area, scratch, WorldEdit.fullRebuild, true);
}

// ---------------------------------------------------------------- the window

void ColorBrushClass::create() {
  // As wide as the swatches, or as its title when that is wider.
  const float bar = ToolBarHeight();
  const float width = Max(0.2025f, ToolTitleWidth(u"Color Brush"));
  Window::create(Rect(D.w - ToolFrame() - width, -0.0506f, D.w - ToolFrame(), 0.1506f + ToolBarExtra()), u"Color Brush");
  setBarHeight(bar);
  hide();
  flags |= WIN_DEACTIVATE_ON_LEAVE;
  Desktop* desktop = TheGui.desktop;
  if (desktop) desktop->addChild(this);
  for (Int i = 0; i < SWATCHES; i++) {
    // Four to a row, with y running downwards from 0: swatch 6 is column 2 of row 1, at x = 0.105
    // and y = -0.0575.
    const Int c = i % 4, r = i / 4;
    const float x = 0.01f + 0.0475f * float(c), y = -0.01f - 0.0475f * float(r);
    Col& s = swatches[i];
    // The swatch's index travels in the user pointer; Col::update and Col::draw cast it back.
    s.create(reinterpret_cast<void*>(intptr_t(i)));
    s.setRect(Rect(x, y - 0.0425f, x + 0.0425f, y));
    s.setDesc(u"Press LMB to select\nPress LMBx2 to edit");
    s.colour = DefaultColours[i];
    addChild(&s);
  }
  picker.create(Str());
  picker.setFunc(
      [](void*) {
        ColorBrushClass& b = ColorBrush;
        // The picker can still be open after deselect, so the index is checked before the colour
        // is written.
        if (b.selected >= 0 && b.selected < SWATCHES) b.swatches[b.selected].colour = Vec(b.picker.color.x, b.picker.color.y, b.picker.color.z);
      },
      this);
  if (desktop) desktop->addChild(&picker);
  picker.hide();
  if (selected != -1) {
    selected = -1;
    WorldEdit.setShaders();
  }
}

Int ColorBrushClass::threadCount() const { return threads > 0 ? threads : (CpuCores() > 1 ? CpuCores() : 1); }

void ColorBrushClass::hide() {
  Window::hide();
  picker.hide();
}

// Selecting the current swatch again does nothing, and -1 clears the selection while leaving the
// picker's colour alone. The new index is stored first, so that the calls below already see it.
void ColorBrushClass::select(Int swatch) {
  if (swatch == selected) return;
  selected = swatch;
  if (swatch >= 0) {
    const Vec& c = swatches[swatch].colour;
    picker.set(Vec4(c.x, c.y, c.z, 1), true);
    picker.keepOriginal();
    ExclusiveBrushTool(1);
  }
  WorldEdit.setShaders();
}

void ColorBrushClass::deselect() { selected = -1; }

Bool ColorBrushClass::colorAtCursor(Vec& out) {
  WorldEditor& w = WorldEdit;
  const Area* area = w.areaGet(w.cursorArea);
  if (!area || !area->heightmap) return false;
  const Image& map = area->heightmap->colours;
  if (!map.type) {
    out = Vec(1, 1, 1);
    return true;
  }
  const float a = w.settings.areaSize;
  // Maps the cursor's place in the area to a pixel: with a side of 64, area.x = 2 and a map 129
  // wide, x = 144 gives (2.25 - 2) * 128 = 32. The clamp below covers a cursor lying just outside.
  Int x = Floor((w.cursorPos.x / a - float(area->x)) * float(map.w - 1));
  Int y = Floor((w.cursorPos.z / a - float(area->y)) * float(map.h - 1));
  x = x < 0 ? 0 : x > map.w - 1 ? map.w - 1 : x;
  y = y < 0 ? 0 : y > map.h - 1 ? map.h - 1 : y;
  const Vec4 c = map.colorF(UInt(x), UInt(y));
  out = Vec(c.x, c.y, c.z);
  return true;
}

void ColorBrushClass::packPainted() {
  for (Int i = paintedMaps.count - 1; i >= 0; i--) {
    Image& map = *paintedMaps[i];
    if (!map.type) continue;
    Bool white = true;
    for (Int y = 0; y < map.h && white; y++)
      for (Int x = 0; x < map.w && white; x++) {
        // The first pixel that is not white ends both loops. A smallest channel of 251 still
        // passes, 250 does not.
        const Color c = map.color(UInt(x), UInt(y));
        white = Min(c.r, Min(c.g, c.b)) > WHITE_ABOVE;
      }
    // Dropping a white map loses nothing visible, since colorAtCursor and ColorPaintArea both read
    // a missing map as white.
    if (white)
      map.del();
    else
      ConvertTo(map, IMAGE_R8G8B8);
  }
  paintedMaps.clear();
}

void ColorBrushClass::update(const GuiCtx& ctx) {
  Window::update(ctx);
  if (hidden || ctx.hidden) return;
  frame();
}

void ColorBrushClass::frame() {
  WorldEditor& w = WorldEdit;
  const Bool painting = w.cursorOverView && selected >= 0 && Held(1);
  // Only the first frame of a stroke clears the undo, which the previous frame's flag tells apart.
  if (painting && !painted) w.clearUndo();
  painted = painting;
  if (painting && w.cursorValid) {
    Vec colour = swatches[selected].colour;
    w.areasMtFunc(Brush.areaRange, ColorPaintArea, &colour, threadCount());
  }
  // Runs in every frame without painting; after the first one the list is empty and the call costs
  // nothing.
  if (!painting) packPainted();
  if (w.cursorValid && selected >= 0 && Pushed(0)) {
    Vec c;
    if (colorAtCursor(c)) {
      swatches[selected].colour = c;
      picker.set(Vec4(c.x, c.y, c.z, 1));
    }
  }
}

// ---------------------------------------------------------------- the swatches

void ColorBrushClass::Col::update(const GuiCtx& ctx) {
  GuiCustom::update(ctx);
  if (TheGui.mouseFocus != this) return;
  ColorBrushClass& b = ColorBrush;
  const Int i = Int(reinterpret_cast<intptr_t>(user));
  // The first press of a double click has already toggled the swatch and may have deselected it,
  // so it is selected again before the picker opens.
  if (TheMouse.buttons[0] & KEY_DOUBLE) {
    b.select(i);
    if (b.selected >= 0) b.picker.activate();
  } else if (Pushed(0)) {
    b.select(b.selected == i ? -1 : i);
  }
}

void ColorBrushClass::Col::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  D.clip(&ctx.clip);
  const Rect r = rect + ctx.offset;
  // Adding 0.5 rounds to the nearest step: 0.5 becomes 128. Values outside 0 to 1 are clamped
  // first, so the conversion to a byte cannot wrap.
  auto byte = [](float v) { return Byte(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5f); };
  r.draw(Color(byte(colour.x), byte(colour.y), byte(colour.z), 255), true);
  const Bool sel = ColorBrush.selected == Int(reinterpret_cast<intptr_t>(user));
  r.draw(sel ? Color(255, 0, 0, 255) : Color(0, 0, 0, 112), false);
}

}  // namespace Edit
}  // namespace OE
