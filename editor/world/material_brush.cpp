// The material brush: window and slots, painting and thinning out the samples' materials, the
// slope limiter, picking and the texture-scale drag.

#include "editor/world/material_brush.h"
#include "editor/world/tool_bar.h"

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "editor/frame/editor_calls.h"
#include "editor/world/brush.h"
#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "engine/app/cpu.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// A pick steps on to another of the sample's materials only if its weight is above this; fainter
// traces are passed over.
constexpr float PICK_MIN_WEIGHT = 0.0002f;
// Bounds of the texture scale, applied after every frame of a scale drag.
constexpr float SCALE_MIN = 0.01f, SCALE_MAX = 16;

Bool Held(Int b) { return (TheMouse.buttons[b] & KEY_ON) != 0; }
Bool Pushed(Int b) { return (TheMouse.buttons[b] & KEY_PUSHED) != 0; }

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The height one sample beyond the edge, from the neighbour one in from the shared edge; false
// without that neighbour.
Bool NeighbourHeight(const Area& area, Int slot, Int res, Int x, Int y, float& out) {
  // Adjoining heightmaps repeat the samples of their shared edge, so callers ask for index 1 or n
  // - 1, not 0 or n. On false, out is left unset and must not be read.
  const Heightmap* h = NeighbourHeightmap(area, slot, res);
  if (!h) return false;
  out = h->height(x, y);
  return true;
}

// The slope factor of the limiter at sample (i, j).
float SlopeFactor(const Area& area, const Heightmap& h, Int i, Int j) {
  const MaterialBrushClass& b = MaterialBrush;
  const Int r = h.res(), n = r - 1;
  float dx, dz;
  {
    float l, rr;
    // The comma expression stores the height and yields true, so l is set exactly when hasL is
    // true. At i = 0 the sample beyond the edge is column n - 1 of the left neighbour.
    const Bool hasL = i > 0 ? (l = h.height(i - 1, j), true) : NeighbourHeight(area, AREA_LEFT, r, n - 1, j, l);
    const Bool hasR = i < n ? (rr = h.height(i + 1, j), true) : NeighbourHeight(area, AREA_RIGHT, r, 1, j, rr);
    // With both sides present the difference spans two samples. At an edge without a neighbour a
    // single step inwards is doubled, so that both cases have the same scale: heights 5 and 4 at
    // columns 0 and 1 give 2 * (5 - 4) = 2.
    if (hasL && hasR)
      dx = l - rr;
    else if (!hasL)
      dx = 2 * (h.height(0, j) - h.height(1, j));
    else
      dx = 2 * (h.height(n - 1, j) - h.height(n, j));
  }
  {
    float d, u;
    const Bool hasD = j > 0 ? (d = h.height(i, j - 1), true) : NeighbourHeight(area, AREA_BELOW, r, i, n - 1, d);
    const Bool hasU = j < n ? (u = h.height(i, j + 1), true) : NeighbourHeight(area, AREA_ABOVE, r, i, 1, u);
    if (hasD && hasU)
      dz = d - u;
    else if (!hasD)
      dz = 2 * (h.height(i, 0) - h.height(i, 1));
    else
      dz = 2 * (h.height(i, n - 1) - h.height(i, n));
  }
  // The fixed 2 matches differences taken over two samples, and the factor r stands for a sample
  // spacing of 1 / r. Flat ground gives (0, 2, 0), hence a normalised y of 1 and a slope of 0.
  Vec nrm(float(r) * dx, 2, float(r) * dz);
  nrm.normalize();
  // The control's position is squared, which gives finer control over gentle slopes. The factor
  // then fades over a band 0.2 wide centred on L: a slopeLimit of 0.5 gives L = 0.25, so with side
  // 1 the factor is 1 up to a slope of 0.15, 0.5 at 0.25 and 0 from 0.35 on. The other side is the
  // mirror image.
  const float slope = 1 - nrm.y, L = b.slopeLimit * b.slopeLimit;
  return b.slopeSide == 1 ? Clamp01(0.5f - 5 * (slope - L)) : Clamp01(0.5f - 5 * (L - slope));
}

// The skips and the undo copy every per-area pass starts with.
Bool Begin(Area& area) {
  // Both passes call this before they touch the area, so a rejected area is neither marked as
  // changed nor rebuilt. Holding Alt suspends the brush.
  if (!area.heightmap || !area.heightmap->valid() || !Brush.affects(area.xy()) || TheKeyboard.alt) return false;
  return true;
}

// Calls f(i, j, weight) for every sample of the area's heightmap (n + 1 a side), from the last
// to the first, that the brush weighs above 0.
template <class F>
void ForBrushedSamples(const Area& area, Int n, F f) {
  // Sample 0 lies on the area's corner and sample n a full areaSize further, so both borders are
  // visited and adjoining areas weigh their shared edge at the same place.
  const float a = WorldEdit.settings.areaSize;
  const Vec2 corner = area.position();
  for (Int j = n; j >= 0; j--)
    for (Int i = n; i >= 0; i--) {
      const float w = Brush.weight(Vec2(corner.x + a * float(i) / float(n), corner.y + a * float(j) / float(n)), true);
      if (w != 0) f(i, j, w);
    }
}

void Normalise(float* w) {
  // Weights that are all 0 stay as they are, since dividing by their sum would fill them with
  // invalid numbers.
  const float s = w[0] + w[1] + w[2];
  if (s != 0)
    for (Int k = 0; k < 3; k++) w[k] /= s;
}

// Null for an empty pointer, so callers must test the result before using it as text.
const Char* MaterialFileName(const MaterialPtr& m) { return m.material ? MaterialCache.name(m.material) : nullptr; }

void SlotPushed(void*) {}

}  // namespace

// ---------------------------------------------------------------- the passes

void MaterialPaintArea(Area& area, Int, void* scratch, void* user) {
  // The user pointer refers to the caller's MaterialPtr, which has to stay alive until the pass
  // has finished in every area.
  if (!Begin(area)) return;
  const MaterialPtr& mat = *static_cast<const MaterialPtr*>(user);
  Heightmap& h = *area.heightmap;
  // The samples hold indexes into the area's own material list, so the material is looked up once
  // per area, and before changed() so that an area that cannot take it stays unmarked.
  const Int m = h.materialIndex(mat);
  if (m < 0) return;  // the area's list is full and lacks it
  area.changed(true, nullptr);
  const Bool limiter = MaterialBrush.slopeOn.on;
  ForBrushedSamples(area, h.res() - 1, [&](Int i, Int j, float w) {
    Byte* idx = h.index(i, j);
    float* wt = h.weight(i, j);
    // Painting with an empty slot erases: all three entries take the index of the empty material
    // with weight 0. This ignores the strength and the limiter, and returns early because nothing
    // is left to normalise.
    if (!mat) {
      idx[0] = idx[1] = idx[2] = Byte(m);
      idx[3] = 0;
      wt[0] = wt[1] = wt[2] = 0;
      return;
    }
    float q = Brush.strength * w;
    if (limiter) q *= SlopeFactor(area, h, i, j);
    Int k = -1;
    // The material may hold an entry already, even at weight 0; reusing it keeps the same index
    // from appearing twice in a sample.
    for (Int b = 0; b < 3 && k < 0; b++)
      if (idx[b] == m) k = b;
    if (k >= 0) {
      wt[k] += q;
    } else {
      // A newcomer evicts the weakest entry, whose weight is dropped, not added to. Weights 0.6,
      // 0.3, 0.1 with q = 0.5 become 0.6, 0.3, 0.5 and, normalised, about 0.43, 0.21, 0.36.
      k = MinIndex(wt[0], wt[1], wt[2]);
      idx[k] = Byte(m);
      wt[k] = q;
    }
    Normalise(wt);
  });
  h.build(area, scratch, WorldEdit.fullRebuild, false);
}

void MaterialLimitArea(Area& area, Int, void* scratch, void*) {
  if (!Begin(area)) return;
  Heightmap& h = *area.heightmap;
  area.changed(true, nullptr);
  // If this is off the pass works as "Max 2", because frame() runs it only while one of the two
  // buttons is on.
  const Bool maxOne = MaterialBrush.maxOneButton.on;
  ForBrushedSamples(area, h.res() - 1, [&](Int i, Int j, float w) {
    float* wt = h.weight(i, j);
    const float q = Brush.strength * w;
    // The strongest material is never reduced, so a sample that had any weight keeps some and can
    // be normalised.
    const Int k = MaxIndex(wt[0], wt[1], wt[2]);
    const Int o1 = (k + 1) % 3, o2 = (k + 2) % 3;
    const Int weakest = wt[o1] < wt[o2] ? o1 : o2, middle = weakest == o1 ? o2 : o1;
    // The weakest pays first, and with "Max 1" the middle one pays what is left of q; each loss is
    // capped at the weight there. From 0.5, 0.3, 0.2 with q = 0.25, "Max 1" leaves 0.5, 0.25, 0,
    // normalised to about 0.67, 0.33, 0, while "Max 2" leaves 0.5, 0.3, 0, normalised to 0.625,
    // 0.375, 0.
    const float loss = Min(q, wt[weakest]);
    wt[weakest] -= loss;
    if (maxOne) wt[middle] -= Min(q - loss, wt[middle]);
    Normalise(wt);
  });
  h.build(area, scratch, WorldEdit.fullRebuild, true);
}

// ---------------------------------------------------------------- the window

MaterialBrushClass::~MaterialBrushClass() { scaling.clear(); }

void MaterialBrushClass::create() {
  // The slots, the slope limiter and the three buttons side by side, centred at the bottom.
  const float width = 0.01f + 0.095f * float(SLOTS) + 0.01f + 0.24f + 0.39f + 0.01f;
  Window::create(Rect(-width / 2, -D.h + ToolFrame(), width / 2, -D.h + ToolFrame() + 0.155f + ToolBarExtra()),
                 u"Material Brush");
  setBarHeight(ToolBarHeight());
  hide();
  flags |= WIN_DEACTIVATE_ON_LEAVE;
  if (Desktop* desktop = TheGui.desktop) desktop->addChild(this);
  for (Int i = 0; i < SLOTS; i++) {
    const float x = 0.01f + 0.095f * float(i);
    slotViews[i].create(ImagePtr(), Rect(x, -0.1f, x + 0.09f, -0.01f));
    addChild(&slotViews[i]);
    // Emptying the slot through setMaterial also gives its view the tint and description that go
    // with no material.
    setMaterial(i, MaterialPtr());
  }
  const float sx = 0.01f + 0.095f * float(SLOTS) + 0.01f;
  slope.create(this);
  slope.setRect(Rect(sx, -0.1f, sx + 0.18f, -0.01f));
  slope.setDesc(u"Slope limiter\nEdit with LMB and RMB");
  addChild(&slope);
  slopeOn.create(false);
  slopeOn.setRect(Rect(sx + 0.19f, -0.05f, sx + 0.23f, -0.01f));
  slopeOn.setDesc(u"Enable Slope Limiter");
  addChild(&slopeOn);
  Button* buttons[3] = {&scaleButton, &maxOneButton, &maxTwoButton};
  const Char* const texts[3] = {u"Scale", u"Max 1", u"Max 2"};
  const Char* const descs[3] = {
      u"Stretch Material's texture.\nTo change material's scale please push the \"Scale\" button and then press RMB on "
      u"the terrain.\n\nWARNING:\nThis setting is per material.\nChanging the scale results in auto re-saving the Material "
      u"file!",
      u"Limit the number of materials to a maximum of 1.\nDecreasing the number of materials increases rendering "
      u"performance.",
      u"Limit the number of materials to a maximum of 2.\nDecreasing the number of materials increases rendering "
      u"performance."};
  for (Int i = 0; i < 3; i++) {
    const float x = sx + 0.24f + 0.13f * float(i);
    buttons[i]->create(Rect(x, -0.1f, x + 0.12f, -0.05f), texts[i]);
    buttons[i]->mode = BUTTON_TOGGLE;
    buttons[i]->setDesc(descs[i]);
    // The callback captures nothing; the tool number travels in the user pointer. Numbers 3 to 5
    // are the three buttons, while 2 is used by select() for the slots, so both must agree with
    // ExclusiveBrushTool.
    buttons[i]->setFunc(
        [](void* user) {
          const Int tool = Int(reinterpret_cast<intptr_t>(user));
          const Button* b[3] = {&MaterialBrush.scaleButton, &MaterialBrush.maxOneButton, &MaterialBrush.maxTwoButton};
          // Only switching a tool on affects the others; the shaders are refreshed in either case.
          if (b[tool - 3]->on) ExclusiveBrushTool(tool);
          WorldEdit.setShaders();
        },
        reinterpret_cast<void*>(intptr_t(3 + i)));
    addChild(buttons[i]);
  }
  (void)SlotPushed;
  // The field starts at 0, so this is a real change: it clears the selection and sets every
  // outline. Had it started at -1, select() would return at once.
  select(-1);
}

Int MaterialBrushClass::threadCount() const { return threads > 0 ? threads : (CpuCores() > 1 ? CpuCores() : 1); }

MaterialPtr MaterialBrushClass::material(Bool firstSlot) {
  // A selected but empty slot counts as no material, so with firstSlot set the search still goes
  // on to the other slots.
  if (selected >= 0 && selected < SLOTS && slots[selected]) return slots[selected];
  if (firstSlot)
    for (Int i = 0; i < SLOTS; i++)
      if (slots[i]) return slots[i];
  return MaterialPtr();
}

void MaterialBrushClass::setMaterial(Int slot, MaterialPtr m) {
  if (slot < 0 || slot >= SLOTS) return;
  slots[slot] = m;
  GuiImage& v = slotViews[slot];
  if (m) {
    // Each channel is clamped before scaling, since a value outside 0 to 1 would not fit the byte,
    // and 0.5 rounds it to nearest: 0.5 becomes 128.
    v.color = Color(Byte(Clamp01(m->color.x) * 255 + 0.5f), Byte(Clamp01(m->color.y) * 255 + 0.5f),
                    Byte(Clamp01(m->color.z) * 255 + 0.5f), 255);
    v.set(m->base0);
  } else {
    v.color = Color(255, 255, 255, 255);
    v.set(ImagePtr());
  }
  const Char* name = MaterialFileName(m);
  v.setDesc(Str(u"Material \"") + (name ? name : u"") +
            u"\"\nPress LMB to select\nPress LMBx2 to edit\nPress RMB to change\nPress Del to remove");
}

void MaterialBrushClass::refreshSlots() {
  // Setting a slot to what it already holds redoes its tint, picture and description from the
  // material's present state.
  for (Int i = SLOTS - 1; i >= 0; i--) setMaterial(i, slots[i]);
}

// Unlike select(-1) this does not refresh the shaders either, which is left to the caller.
void MaterialBrushClass::deselect() {
  selected = -1;
  for (Int i = 0; i < SLOTS; i++) slotViews[i].outline = Color(0, 0, 0, 112);
}

void MaterialBrushClass::select(Int slot) {
  if (slot == selected) return;
  selected = slot;
  for (Int i = 0; i < SLOTS; i++) slotViews[i].outline = i == slot ? Color(255, 0, 0, 255) : Color(0, 0, 0, 112);
  if (slot >= 0) ExclusiveBrushTool(2);
  WorldEdit.setShaders();
}

MaterialPtr MaterialBrushClass::materialAtCursor() {
  WorldEditor& w = WorldEdit;
  const Area* area = w.areaGet(w.cursorArea);
  if (!area || !area->heightmap || !area->heightmap->valid()) return MaterialPtr();
  const Heightmap& h = *area->heightmap;
  const Int r = h.res();
  const float a = w.settings.areaSize;
  // The world position becomes a fraction of the area, then a sample index: with areas of 100 and
  // r = 65, x = 250 in area 2 gives 0.5 * 65 = 32.5, so 32. The clamps below catch a cursor on the
  // far border.
  Int i = Floor((w.cursorPos.x / a - float(area->x)) * float(r)), j = Floor((w.cursorPos.z / a - float(area->y)) * float(r));
  i = i < 0 ? 0 : i > r - 1 ? r - 1 : i;
  j = j < 0 ? 0 : j > r - 1 ? r - 1 : j;
  const Byte* idx = h.index(i, j);
  const float* wt = h.weight(i, j);
  MaterialPtr mats[3];
  for (Int k = 0; k < 3; k++) mats[k] = h.material(idx[k]);
  const MaterialPtr own = material(false);
  if (own)
    for (Int k = 0; k < 3; k++)
      if (mats[k] == own) {
        // Starting after the brush's own material makes repeated picks cycle through the sample,
        // as frame() stores each pick in the selected slot. If neither other entry weighs enough,
        // the strongest one is returned.
        for (Int s = 1; s < 3; s++) {
          const Int b = (k + s) % 3;
          if (wt[b] > PICK_MIN_WEIGHT) return mats[b];
        }
        break;
      }
  return mats[MaxIndex(wt[0], wt[1], wt[2])];
}

void MaterialBrushClass::update(const GuiCtx& ctx) {
  Window::update(ctx);
  frame();
}

void MaterialBrushClass::frame() {
  WorldEditor& w = WorldEdit;
  if (w.curEditMode != 0) return;
  const Bool painting = w.cursorOverView && (selected >= 0 || maxOneButton.on || maxTwoButton.on) && Held(1);
  // Runs once per stroke, on its first frame. The stroke is tracked apart from cursorValid, so
  // dragging across a spot without a valid cursor does not begin a new one.
  if (painting && !painted) w.clearUndo();
  painted = painting;
  if (painting && w.cursorValid) {
    // A selected slot takes precedence over the thinning buttons.
    if (selected < 0) {
      w.areasMtFunc(Brush.areaRange, MaterialLimitArea, nullptr, threadCount());
    } else {
      // The workers receive a pointer to this local copy, so areasMtFunc must not return before
      // they are done with it.
      MaterialPtr m = slots[selected];
      w.areasMtFunc(Brush.areaRange, MaterialPaintArea, &m, threadCount());
    }
  }
  if (w.cursorValid) {
    if (selected >= 0 && Pushed(0)) setMaterial(selected, materialAtCursor());
    if (scaleButton.on && Pushed(1)) scaling = materialAtCursor();
  }
  // Once begun, the drag depends on the right button alone and goes on when the cursor leaves the
  // terrain.
  if (scaling) {
    if (!Held(1)) {
      // The file is written once, on release, not during the drag; a material without a name is
      // let go unsaved.
      if (const Char* name = MaterialFileName(scaling))
        if (name[0]) scaling->save(Str(name));
      scaling.clear();
    } else {
      TheMouse.freeze();
      Material& m = *scaling;
      // Pressing the left button during the drag resets the scale to 1 before this frame's
      // movement is applied.
      if (Held(0)) m.param2 = 1;
      const float d = TheMouse.delta.x + TheMouse.delta.y;
      // The two forms are inverses, so moving back undoes a move: d = 0.25 multiplies by 1.25 and
      // d = -0.25 by 1 / 1.25 = 0.8. The factor stays positive for any d.
      m.param2 *= d >= 0 ? 1 + d : 1 / (1 - d);
      m.param2 = m.param2 < SCALE_MIN ? SCALE_MIN : m.param2 > SCALE_MAX ? SCALE_MAX : m.param2;
      m.validate();
    }
  }
  // The slots under the mouse.
  if (TheGui.mouseFocusWindow != this || !TheGui.mouseFocus) return;
  Int slot = -1;
  for (Int i = SLOTS - 1; i >= 0 && slot < 0; i--)
    if (TheGui.mouseFocus == &slotViews[i]) slot = i;
  if (slot < 0) return;
  if (TheKeyboard.states[OS::DIK_DELETE] & KEY_PUSHED) {
    setMaterial(slot, MaterialPtr());
    // Consumed here so that the same key press does not also delete something elsewhere.
    TheKeyboard.eat(OS::DIK_DELETE);
  } else if (TheMouse.buttons[0] & KEY_DOUBLE) {
    // Tested before the plain push, which would toggle the selection; the slot being edited ends
    // up selected whatever the first click did.
    select(slot);
    EditMaterial(slots[slot]);
  } else if (Pushed(0)) {
    select(selected == slot ? -1 : slot);
  } else if (Pushed(1)) {
    select(slot);
    ToggleMaterialList();
  }
}

// ---------------------------------------------------------------- the slope control

void MaterialBrushClass::Slope::update(const GuiCtx& ctx) {
  GuiCustom::update(ctx);
  if (TheGui.mouseFocus != this || !(Held(0) || Held(1))) return;
  const float wdt = rect.max.x - rect.min.x;
  // Rejects an empty control, whose width would be the divisor below.
  if (!(wdt > 0)) return;
  MaterialBrush.slopeLimit = Clamp01((TheMouse.pos.x - ctx.offset.x - rect.min.x) / wdt);
  // With both buttons held the left one decides.
  MaterialBrush.slopeSide = Held(0) ? 1 : 0;
}

void MaterialBrushClass::Slope::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  D.clip(&ctx.clip);
  const Rect r = rect + ctx.offset;
  const Color c(128, 128, 128, 255);
  r.draw(c, false);
  const MaterialBrushClass& b = MaterialBrush;
  // The bars cover the slopes being painted: from 0 to the limit for side 1, from the limit to 1
  // otherwise.
  const float t0 = b.slopeSide == 1 ? 0 : b.slopeLimit, t1 = b.slopeSide == 1 ? b.slopeLimit : 1;
  const float wdt = r.max.x - r.min.x, hgt = r.max.y - r.min.y;
  for (Int s = 0; s < 8; s++) {
    const float ta = t0 + (t1 - t0) * float(s) / 8, tb = t0 + (t1 - t0) * float(s + 1) / 8;
    // The height follows the square of the position, as the limit does in SlopeFactor, on top of a
    // base of 0.2 that keeps the lowest bars visible.
    const float tm = (ta + tb) / 2;
    Rect(r.min.x + wdt * ta, r.min.y, r.min.x + wdt * tb, r.min.y + hgt * (0.2f + 0.8f * tm * tm)).draw(c, true);
  }
}

}  // namespace Edit
}  // namespace OE
