// The brush settings window, the brush weight and the areas a stroke reaches.

#include "editor/world/brush.h"
#include "editor/world/tool_bar.h"

#include <cmath>

#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/number_text.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/shader_param.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

// Turns the brush window's controls and the cursor's motion into a weight at each world point.
// readControls copies the controls into plain fields, and updateStroke moves the stroke segment
// kept in WorldEdit, then derives the area range and the overlay constants from it. weight and
// affects read those fields and the segment without refreshing them, so both steps have to come
// first. The pattern window is a separate window that follows both the brush window's visibility
// and the Pattern toggle.
constexpr float SQRT2 = 1.41421356f;
constexpr float TWO_PI = 6.28318531f;
// Metres per pattern tile of the world-aligned pattern.
const Char* const TileSizes[5] = {u"4", u"8", u"16", u"32", u"64"};

Image ShapeImages[2];  // the circle and the square of the shape tabs

// Images that already exist are skipped, so a repeated call rebuilds only what is absent.
void MakeShapeImages() {
  for (Int s = 0; s < 2; s++) {
    Image& img = ShapeImages[s];
    if (img.type != IMAGE_NONE) continue;
    Image soft;
    soft.createSoft(32, 32, IMAGE_B8G8R8A8);
    for (Int y = 0; y < 32; y++)
      for (Int x = 0; x < 32; x++) {
        // Pixel centres mapped to -1..1: column 0 gives 0.5 / 16 - 1 = -0.96875 and column 31
        // gives 0.96875, so the shape is symmetric.
        const float dx = (float(x) + 0.5f) / 16 - 1, dy = (float(y) + 0.5f) / 16 - 1;
        // The circle has radius 0.8 (0.64 is its square) and the square a half side of 0.75, which
        // leaves a transparent margin round both.
        const Bool in = s == 0 ? dx * dx + dy * dy <= 0.64f : Max(std::fabs(dx), std::fabs(dy)) <= 0.75f;
        soft.setColor(UInt(x), UInt(y), in ? Color(255, 255, 255, 255) : Color(0, 0, 0, 0));
      }
    if (!soft.copy(img, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1)) img.del();
  }
}

void ChoosePattern(void*) {
  WindowIO& io = WorldEdit.dialogs[1];
  // The dialog is set up on first use; an empty loadFunc marks that this has not happened yet.
  if (!io.loadFunc)
    io.create(Str(), Str(), Str(), [](Str path, void*) { Brush.loadPattern(path); }, nullptr);
  io.load();
}

void PatternToggled(void*) {
  // The hidden test keeps the pattern window from appearing without its brush window; show opens
  // it later if the toggle is still on.
  if (Brush.patternOn.on && !Brush.hidden)
    Brush.patternWindow.show();
  else
    Brush.patternWindow.hide();
}

void ShapeChosen(void*) {
  // The controls are read first so that reach and the other fields already fit the new shape when
  // the shaders are set.
  Brush.readControls();
  WorldEdit.setShaders();
}

}  // namespace

// Projects p onto the line and clamps the parameter to the segment. With a (0, 0), b (10, 0) and p
// (3, 4), t is 30 / 100 = 0.3 and the result (3, 0).
Vec2 NearestOnSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
  const Vec2 ab = b - a;
  const float l2 = ab.x * ab.x + ab.y * ab.y;
  // A stroke of one point, as at a button push, has no direction; returning a avoids dividing by
  // zero.
  if (!(l2 > 0)) return a;
  float t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return a + ab * t;
}

Bool SegmentTouchesRect(const Vec2& a, const Vec2& b, const Rect& r) {
  auto inside = [&](const Vec2& p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; };
  if (inside(a) || inside(b)) return true;
  // Clip the segment's parameter range against the slabs (Liang-Barsky).
  float lo = 0, hi = 1;
  // For a (-1, 1), b (3, 1) and a rectangle from 0 to 2 on both axes, x leaves the range
  // 0.25..0.75 and the constant y lies inside, so the segment touches.
  const float d[2] = {b.x - a.x, b.y - a.y};
  const float o[2] = {a.x, a.y};
  const float mn[2] = {r.min.x, r.min.y}, mx[2] = {r.max.x, r.max.y};
  for (Int i = 0; i < 2; i++) {
    // A segment parallel to this slab would divide by zero; it either lies within the slab for its
    // whole length or misses the rectangle.
    if (d[i] == 0) {
      if (o[i] < mn[i] || o[i] > mx[i]) return false;
      continue;
    }
    float t0 = (mn[i] - o[i]) / d[i], t1 = (mx[i] - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > lo) lo = t0;
    if (t1 < hi) hi = t1;
    // No part of the segment is inside both slabs at once. Equality passes, so touching a corner
    // counts.
    if (lo > hi) return false;
  }
  return true;
}

BrushClass::~BrushClass() {
  pattern.del();
  patternPreview.del();
}

void BrushClass::create() {
  const float right = D.w - ToolFrame();
  Window::create(Rect(right - 0.5f, -0.42f - ToolBarExtra(), right, -0.06f), u"Brush");
  hide();
  setBarHeight(ToolBarHeight());
  flags |= WIN_DEACTIVATE_ON_LEAVE;
  const Char* const names[3] = {u"Radius", u"Strength", u"Softness"};
  // Slider positions, not settings: 0.3 becomes a radius of 0.5 + 63.5 * 0.09 = 6.215 and a
  // strength of 0.09.
  const float start[4] = {0.3f, 0.3f, 0.5f, 0};
  for (Int i = 0; i < 4; i++) {
    const float y = -0.01f - 0.055f * float(i);
    if (i < 3) {
      labels[i].create(Rect(0.01f, y - 0.045f, 0.21f, y), names[i]);  // room for "Strength"
      addChild(&labels[i]);
    }
    sliders[i].create();
    sliders[i].setRect(Rect(0.22f, y - 0.045f, 0.47f, y));
    sliders[i].value = start[i];
    addChild(&sliders[i]);
  }
  sliders[3].setDesc(u"Rotation");
  const Char* const shapes[2] = {u"", u""};
  shapeTabs.create(shapes, 2);
  shapeTabs.layout(Rect(0.01f, -0.3f, 0.13f, -0.24f), 0.01f);
  shapeTabs.tab(0).setDesc(u"Circle");
  shapeTabs.tab(1).setDesc(u"Square");
  shapeTabs.set(0, true);
  shapeTabs.disableSelected(true);
  shapeTabs.setFunc(ShapeChosen);
  if (D.created()) MakeShapeImages();
  shapeTabs.images.clear();
  for (Image& img : ShapeImages) shapeTabs.images.add(ImagePtr(img.type != IMAGE_NONE ? &img : nullptr));
  addChild(&shapeTabs);
  patternOn.create(Rect(0.22f, -0.3f, 0.47f, -0.24f), u"Pattern");
  patternOn.mode = BUTTON_TOGGLE;
  patternOn.setFunc(PatternToggled);
  addChild(&patternOn);

  // The pattern window below the settings.
  patternWindow.create(Rect(rect.min.x, rect.min.y - 0.3f - ToolBarExtra(), rect.max.x, rect.min.y), u"Pattern");
  patternWindow.setBarHeight(ToolBarHeight());
  patternButton.create(Rect(0.01f, -0.065f, 0.2f, -0.01f), u"Load");
  patternButton.setFunc(ChoosePattern);
  patternWorld.create(Rect(0.01f, -0.13f, 0.2f, -0.075f), u"World");
  patternWorld.mode = BUTTON_TOGGLE;
  patternWorld.setDesc(u"On: the pattern tiles the world\nOff: the pattern turns with the brush");
  scaleBox.create(Rect(0.01f, -0.195f, 0.2f, -0.14f));
  scaleBox.setData(TileSizes, 5).set(2, true);
  scaleBox.setDesc(u"Pattern tile size (meters)");
  patternView.create(ImagePtr(), Rect(0.22f, -0.22f, 0.47f, -0.01f));
  for (GuiObj* o : {static_cast<GuiObj*>(&patternButton), static_cast<GuiObj*>(&patternWorld),
                    static_cast<GuiObj*>(&scaleBox), static_cast<GuiObj*>(&patternView)})
    patternWindow.addChild(o);
  patternWindow.hide();
  // Both windows are children of the desktop, not of each other, which is why hide and show have
  // to handle the pattern window explicitly.
  if (Desktop* desktop = TheGui.desktop) {
    desktop->addChild(this);
    desktop->addChild(&patternWindow);
  }
  // Fills the derived fields from the starting values, so they are usable before the first update.
  readControls();
}

void BrushClass::hide() {
  Window::hide();
  patternWindow.hide();
}

void BrushClass::show() {
  GuiObj::show();
  if (patternOn.on) patternWindow.show();
}

void BrushClass::update(const GuiCtx& ctx) {
  Window::update(ctx);
  readControls();
}

void BrushClass::readControls() {
  size = SizeOf(sliders[0].value);
  strength = StrengthOf(sliders[1].value);
  soft = sliders[2].value;
  const float angle = sliders[3].value * TWO_PI;
  angleSin = std::sin(angle);
  angleCos = std::cos(angle);
  // A square's corner lies sqrt(2) radii from its centre, so this factor covers the square at
  // every rotation.
  reach = shapeTabs.selected == 1 ? SQRT2 : 1;
  const Int tile = TextToInt(scaleBox.rowText(scaleBox.selection).data);
  // The scale is tiles per metre: the row "16" gives 0.0625. A number that is not positive falls
  // back to 1 instead of being divided by.
  patternScale = tile > 0 ? 1.0f / float(tile) : 1;
}

void BrushClass::setRange() {
  const WorldEditor& w = WorldEdit;
  const float r = size * reach;
  const Vec2 a = w.strokeStart, b = w.strokeEnd;
  areaRange = w.areaRect(Rect(Min(a.x, b.x) - r, Min(a.y, b.y) - r, Max(a.x, b.x) + r, Max(a.y, b.y) + r));
}

void BrushClass::updateStroke() {
  WorldEditor& w = WorldEdit;
  if (w.cursorValid) {
    const Vec2 c(w.cursorPos.x, w.cursorPos.z);
    const Bool push = ((TheMouse.buttons[0] | TheMouse.buttons[1]) & KEY_PUSHED) != 0;
    // Starting at the previous end joins the frames into an unbroken stroke. A push, or a cursor
    // that was invalid last frame, starts a single point instead, or the stroke would bridge the
    // gap from the old position.
    w.strokeStart = (push || !strokeHad) ? c : w.strokeEnd;
    w.strokeEnd = c;
  }
  strokeHad = w.cursorValid;
  setRange();
  setOverlay();
}

void BrushClass::setOverlay() const {
  const WorldEditor& w = WorldEdit;
  if (ShaderParam* p = FindShaderParam("EditorBrushPos")) p->set(Vec2(w.cursorPos.x, w.cursorPos.z));
  if (ShaderParam* p = FindShaderParam("EditorBrushRadius")) p->set(size);
  if (ShaderParam* p = FindShaderParam("EditorBrushSoft")) p->set(soft);
  if (ShaderParam* p = FindShaderParam("EditorBrushRot")) p->set(Vec2(angleSin, angleCos));
}

Bool BrushClass::loadPattern(Str path) {
  Image loaded;
  // Everything that can return false comes before pattern.del, so a failed load keeps the old
  // pattern, preview and name.
  if (!loaded.importFile(path, -1, IMAGE_MODE_SOFT, 1) || loaded.w < 1 || loaded.h < 1) return false;
  Image soft;
  soft.createSoft(loaded.w, loaded.h, IMAGE_F32);
  if (!loaded.copySoft(soft, 1)) return false;
  pattern.del();
  soft.copy(pattern, -1, -1, IMAGE_F32, IMAGE_MODE_SOFT, 1);
  patternPreview.del();
  // The preview is a texture and is made only with a display; without one the view gets a null
  // image while the software pattern still works.
  if (D.created()) loaded.copy(patternPreview, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1);
  patternView.set(ImagePtr(patternPreview.type != IMAGE_NONE ? &patternPreview : nullptr));
  patternName = path;
  return true;
}

float BrushClass::weight(const Vec2& pos, Bool usePattern) const {
  const WorldEditor& w = WorldEdit;
  const Vec2 n = NearestOnSegment(pos, w.strokeStart, w.strokeEnd);
  float d;
  if (shapeTabs.selected == 1) {
    const Vec2 v = n - pos;
    // Turns the offset into the brush's own axes, where the larger of the two absolute coordinates
    // is the distance measure of a square.
    const float x = v.x * angleCos - v.y * angleSin, y = v.x * angleSin + v.y * angleCos;
    d = Max(std::fabs(x), std::fabs(y));
  } else {
    d = Dist(pos, n);
  }
  const float R = size, S = soft;
  // Written as a negation so that a NaN distance also gives weight 0.
  if (!(R >= d)) return 0;
  // The soft ramp; 0/0 leaves t undefined (weight 0), -inf gives 0 (weight 1).
  const float q = (d / R - (1 - S)) / S;
  if (std::isnan(q)) return 0;
  const float t = q >= 1 ? 1 : q <= 0 ? 0 : q;
  float f = SmoothFalloff(t);
  // Fade over the outermost area unit inside the world limits.
  const float a = w.settings.areaSize;
  const float px = pos.x / a, pz = pos.y / a;
  const RectI& l = w.worldLimits;
  // The limits' max is the last area itself, hence the + 1. With limits 0..3, a point at 3.75
  // areas is 0.25 from the edge; points outside come out negative and are set to 0 below.
  float m = Min(1.0f, Min(Min(px - float(l.min.x), float(l.max.x) + 1 - px), Min(pz - float(l.min.y), float(l.max.y) + 1 - pz)));
  if (m < 0) m = 0;
  f *= SmoothStep(m);
  if (usePattern && patternOn.on && pattern.type != IMAGE_NONE && f != 0) {
    const float W = float(pattern.w - 1), H = float(pattern.h - 1);
    float u, v;
    Bool clamp;
    if (patternWorld.on) {
      u = pos.x * patternScale;
      v = pos.y * patternScale;
      clamp = false;
    } else {
      // The pattern is centred on the cursor, not on the nearest stroke point; offsets of -1..1
      // radii map to 0..1 across the image.
      const float rx = (pos.x - w.cursorPos.x) / R, ry = (pos.y - w.cursorPos.z) / R;
      u = (rx * angleCos - ry * angleSin) * 0.5f + 0.5f;
      v = (rx * angleSin + ry * angleCos) * 0.5f + 0.5f;
      clamp = true;
    }
    // v is flipped: 1 reads row 0 and 0 the last row. Clamping is off only for the world pattern,
    // whose coordinates run far past 0..1.
    f *= pattern.getPixelF(W * u, H * (1 - v), clamp);
  }
  return f;
}

// Finer than areaRange: a diagonal stroke's bounding box can hold areas the stroke itself stays
// clear of. With areaSize 64, radius 16 and a circle, area (1, 0) is tested as x 48..144 and z
// -16..80.
Bool BrushClass::affects(const VecI2& area) const {
  const WorldEditor& w = WorldEdit;
  const float a = w.settings.areaSize, e = size * reach;
  const Rect r(float(area.x) * a - e, float(area.y) * a - e, float(area.x + 1) * a + e, float(area.y + 1) * a + e);
  return SegmentTouchesRect(w.strokeStart, w.strokeEnd, r);
}

}  // namespace Edit
}  // namespace OE
