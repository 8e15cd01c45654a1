/*
 * Edits one colour that is held both as RGBA and as hue, saturation and brightness. The drawn
 * parts and the value rows turn a record or user pointer back into the picker and write through
 * set, setRgb, setHsb or setAlpha. Those store the value, derive the other form where needed and
 * end in changed, which reloads the rows and queues the callback. The parts poll the pointer in
 * update instead of receiving events. create must run before the picker is used, since it makes
 * the parts, binds the rows and sets their ranges.
 */
#include "engine/gui/color_picker.h"

#include <cmath>
#include <cstring>

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/app/mouse.h"
#include "engine/core/number_text.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/math/circle.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// The const is cast away so that getters, which receive a const record, and setters can share this
// helper. The address must be that of the ColorPicker itself.
ColorPicker* Picker(const void* p) { return static_cast<ColorPicker*>(const_cast<void*>(p)); }

// Red, green, blue, alpha, hue, saturation, brightness.
float Channel(const ColorPicker& p, Int c) {
  switch (c) {
    case 0: return p.color.x;
    case 1: return p.color.y;
    case 2: return p.color.z;
    case 3: return p.color.w;
    case 4: return p.hsb.x;
    case 5: return p.hsb.y;
    // Index 6 lands here.
    default: return p.hsb.z;
  }
}

template <Int C>
Str ChannelText(const void* record) {
  const ColorPicker& p = *Picker(record);
  const float v = Channel(p, C);
  Char temp[NUMBER_TEXT_SIZE];
  if (p.unitModeReal) return Str(FormatReal(v, temp, 3));
  // Whole-number mode shows the hue on the 0..255 scale too. Halves round away from zero: 0.5
  // gives 127.5 and is shown as 128.
  const double r = double(v) * 255;
  return Str(FormatInt(Int(r < 0 ? -std::floor(-r + 0.5) : std::floor(r + 0.5)), temp));
}

template <Int C>
void SetChannel(void* record, const Char* text) {
  ColorPicker& p = *Picker(record);
  float v = TextToReal(text ? text : u"");
  // The factor is 1/255, so a typed 128 is stored as about 0.502.
  if (!p.unitModeReal) v *= 0.003921569f;
  // One component of a copy is changed and the whole is handed to a setter, so the other colour
  // form is derived again and the callback is queued.
  if (C < 3) {
    Vec rgb(p.color.x, p.color.y, p.color.z);
    (&rgb.x)[C] = v;
    p.setRgb(rgb, false);
  } else if (C == 3) {
    p.setAlpha(v);
  } else {
    // Channels 4, 5 and 6 map to components 0, 1 and 2.
    Vec hsb = p.hsb;
    (&hsb.x)[C - 4] = v;
    p.setHsb(hsb, false);
  }
}

// A null get marks a spacer row, which create leaves without data.
struct ChannelRow {
  const char16_t* name;
  Str (*get)(const void*);
  void (*set)(void*, const Char*);
};

const ChannelRow Rows[8] = {
    {u"Red", ChannelText<0>, SetChannel<0>}, {u"Green", ChannelText<1>, SetChannel<1>},
    {u"Blue", ChannelText<2>, SetChannel<2>}, {u"Alpha", ChannelText<3>, SetChannel<3>},
    {u"", nullptr, nullptr},                  {u"Hue", ChannelText<4>, SetChannel<4>},
    {u"Sat", ChannelText<5>, SetChannel<5>}, {u"Lum", ChannelText<6>, SetChannel<6>},
};

// Compares bits, not values: 0 and -0 differ, while a NaN equals an identical NaN and so does not
// count as a change.
Bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Alpha is fixed at 255, so a swatch still shows its colour when the picked alpha is 0.
Color Opaque(const Vec4& c) {
  auto b = [](float v) { return Byte(Sat(v) * 255 + 0.5f); };
  return Color(b(c.x), b(c.y), b(c.z), 255);
}

// The pointer on a part: the mouse while it is the mouse focus with the left button held,
// else the last touch on it that is down.
Bool PartPointer(const GuiObj* part, const GuiCtx& ctx, Vec2& at) {
  if (part->hidden || ctx.hidden || part->disabled || ctx.disabled) return false;
  // The position is not tested against the part, so a drag goes on past its edge for as long as
  // the part keeps the mouse focus.
  if (TheGui.mouseFocus == part && (TheMouse.buttons[0] & (KEY_ON | KEY_PUSHED))) {
    at = TheMouse.pos;
    return true;
  }
  // Going from the end lets the latest of several touches win.
  for (Int i = Touches.count - 1; i >= 0; i--)
    if (Touches[i].guiObj == part && (Touches[i].state & KEY_ON)) {
      at = Touches[i].pos;
      return true;
    }
  return false;
}

// Coloured triangles: three corners and three colours each.
void Triangles(const Vec2* p, const Color* c, Int n) {
  DrawBatch& b = TheDrawBatch;
  b.begin(VTX2D_COL, PRIM_TRIANGLES);
  // A vertex is 12 bytes, 8 of position and then 4 of colour. When no room is returned the copy is
  // skipped, but end still has to match begin.
  if (Byte* v = b.addVtx(n)) {
    for (Int i = 0; i < n; i++) {
      std::memcpy(v + i * 12, &p[i], 8);
      std::memcpy(v + i * 12 + 8, &c[i], 4);
    }
  }
  b.end();
}

// The cell (x0, y0) .. (x1, y1) as two triangles with the corner colours.
void Cell(float x0, float y0, float x1, float y1, Color bl, Color br, Color tl, Color tr) {
  // Both triangles share the diagonal from bottom right to top left. The colours below must keep
  // the same corner order.
  const Vec2 p[6] = {Vec2(x0, y0), Vec2(x1, y0), Vec2(x0, y1), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)};
  const Color c[6] = {bl, br, tl, br, tr, tl};
  Triangles(p, c, 6);
}

}  // namespace

ColorPicker::~ColorPicker() {
  modeButton.del();
  newLabel.del();
  oldLabel.del();
  square.del();
  bar.del();
  swatches.del();
  rows.del();
}

ColorPicker& ColorPicker::create(Str name) {
  // Copied from the GUI style once, at the first create, so the GUI styles must be ready by then
  // and later changes to them do not reach these labels.
  static TextStyle labelStyle = [] {
    TextStyle s = TheGui.textStyles[GUI_TS_TEXT];
    s.align = Vec2(1, 0);
    s.size = Vec2(0.04f, 0.04f);
    return s;
  }();
  Str title = u"Color Picker";
  // A name of Sky gives the title Color Picker - "Sky".
  if (name.length) {
    title += u" - \"";
    title += name;
    title += u"\"";
  }
  Window::create(Rect(-0.505f, -0.35f, 0.505f, 0.35f), title);
  if (TheGui.desktop) TheGui.desktop->addChild(this);
  buttons[2].show();

  // The picker is passed as the user pointer that the parts' update and draw convert back.
  square.create(this);
  square.setRect(Rect(0.05f, -0.59f, 0.59f, -0.05f));
  bar.create(this);
  bar.setRect(Rect(0.63f, -0.59f, 0.68f, -0.05f));
  swatches.create(this);
  const Rect sw(0.72f, -0.2f, 0.87f, -0.05f);
  swatches.setRect(sw);
  addChild(&square);
  addChild(&bar);
  addChild(&swatches);
  const float h = sw.max.y - sw.min.y;
  // Both labels are anchored at a point, at 3/4 and 1/4 of the swatch height. These are the
  // middles of the two halves that Colors::draw fills.
  newLabel.create(Rect(sw.max.x + 0.02f, sw.min.y + 0.75f * h, sw.max.x + 0.02f, sw.min.y + 0.75f * h), u"new",
                  &labelStyle);
  oldLabel.create(Rect(sw.max.x + 0.02f, sw.min.y + 0.25f * h, sw.max.x + 0.02f, sw.min.y + 0.25f * h), u"old",
                  &labelStyle);
  addChild(&newLabel);
  addChild(&oldLabel);

  // Emptied first so that a second create does not add another eight rows.
  rows.del();
  for (const ChannelRow& r : Rows) {
    Property& p = *rows.addNew();
    DataMember m;
    if (r.get) {
      // No single field is addressed: the functions take the whole picker as their record and
      // choose the channel by template argument.
      m.set(DATA_INT, 0, 0);
      m.textFunc = r.get;
      m.setFunc = r.set;
    }
    p.create(m, r.name);
    p.autoData(this);
  }
  const Rect form = AddProperties(rows, *this, Vec2(sw.min.x, sw.min.y - 0.03f), &labelStyle, 0.15f);

  // Eight evenly spaced rows are seven steps apart, and the empty one is three steps above the
  // last, so 3/7 of the height puts the button in that gap.
  const float cy = form.min.y + 3.0f / 7.0f * (form.max.y - form.min.y) + 0.004f;
  modeButton.create(Rect(form.min.x, cy - 0.019f, form.min.x + 0.1f, cy + 0.019f), u"mode");
  modeButton.kbFocus = 0;
  modeButton.setFunc([](void* u) { static_cast<ColorPicker*>(u)->toggleUnitMode(); }, this);
  addChild(&modeButton);
  // The rows get their whole-number ranges even though the mode starts as whole numbers.
  unitModeReal = 1;
  // unitMode returns early when the mode is unchanged, so without the 1 stored just before, the
  // ranges and drag speeds would not be set.
  unitMode(false);
  return *this;
}

ColorPicker& ColorPicker::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

// Reloads all rows because one edit can alter several: a new red value can also change hue,
// saturation and brightness.
void ColorPicker::refresh() {
  for (Int i = rows.count - 1; i >= 0; i--) rows[i].toGui(this);
}

void ColorPicker::changed(Bool quiet) {
  refresh();
  // A quiet change still refreshes the rows and leaves out just the callback, which is queued and
  // not called from here.
  if (!quiet && func) TheGui.addFuncCall(func, user);
}

ColorPicker& ColorPicker::set(const Vec4& rgba, Bool quiet) {
  if (SameBits(&rgba, &color, sizeof(Vec4))) return *this;
  color = rgba;
  // Derived from the new colour alone, so an earlier hue is not carried over.
  hsb = RgbToHsb(Vec(color.x, color.y, color.z));
  changed(quiet);
  return *this;
}

ColorPicker& ColorPicker::setRgb(const Vec& rgb, Bool quiet) {
  return set(Vec4(rgb.x, rgb.y, rgb.z, color.w), quiet);
}

ColorPicker& ColorPicker::setHsb(const Vec& v, Bool quiet) {
  if (SameBits(&v, &hsb, sizeof(Vec))) return *this;
  // Stored as given and not recomputed from RGB, so the hue survives where the colour cannot hold
  // it: (0.6, 0, 1) is white, yet the hue marker stays at 0.6.
  hsb = v;
  const Vec rgb = HsbToRgb(hsb);
  color = Vec4(rgb.x, rgb.y, rgb.z, color.w);
  changed(quiet);
  return *this;
}

void ColorPicker::setAlpha(float a) {
  if (a == color.w) return;
  color.w = a;
  changed(false);
}

// Changes how the rows show and read values; the stored channels keep their 0..1 scale.
ColorPicker& ColorPicker::unitMode(Bool real) {
  if (Bool(unitModeReal) == real) return *this;
  unitModeReal = real;
  for (Int i = 0; i < rows.count; i++) {
    Property& p = rows[i];
    p.range(0, real ? 1 : 255);
    p.dragSpeed = real ? 0.4f : 40;
    // The spacer row has nothing to show and must keep DATA_NONE.
    if (p.member.type != DATA_NONE) p.member.type = real ? DATA_REAL : DATA_INT;
  }
  refresh();
  return *this;
}

void ColorPicker::show() {
  // Taken just on the step from hidden to shown, so calling show on an open picker keeps the
  // colour to return to.
  if (hidden) oldColor = color;
  Window::show();
}

// ---------------------------------------------------------------- parts

void ColorPicker::SatLum::update(const GuiCtx& ctx) {
  Vec2 at;
  if (!PartPointer(this, ctx, at)) return;
  ColorPicker& p = *Picker(user);
  const Rect r = rect + ctx.offset;
  // Saturation runs left to right and brightness bottom to top: a quarter of the way across gives
  // 0.25. The hue is passed back unchanged.
  p.setHsb(Vec(p.hsb.x, LerpRS(r.min.x, r.max.x, at.x), LerpRS(r.min.y, r.max.y, at.y)), false);
}

void ColorPicker::SatLum::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  D.clip(&ctx.clip);
  const ColorPicker& p = *Picker(user);
  const Rect r = rect + ctx.offset;
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  // The colour depends on the product of saturation and brightness, which the linear blend in a
  // triangle cannot follow over the whole square. Splitting it into 64 cells keeps the error
  // small.
  for (Int j = 0; j < 8; j++)
    for (Int i = 0; i < 8; i++) {
      const float s0 = float(i) / 8, s1 = float(i + 1) / 8, b0 = float(j) / 8, b1 = float(j + 1) / 8;
      Cell(r.min.x + w * s0, r.min.y + h * b0, r.min.x + w * s1, r.min.y + h * b1, ColorHSB(p.hsb.x, s0, b0),
           ColorHSB(p.hsb.x, s1, b0), ColorHSB(p.hsb.x, s0, b1), ColorHSB(p.hsb.x, s1, b1));
    }
  r.draw(Color(0, 0, 0, 112), false);
  // The previous mode is kept and put back after the marker, so later drawing is not affected.
  const Byte prev = D.alpha(10);
  Circle(0.01f, Vec2(r.min.x + w * p.hsb.y, r.min.y + h * p.hsb.z)).draw(Color(255, 255, 255, 255), false);
  D.alpha(prev);
}

void ColorPicker::Hue::update(const GuiCtx& ctx) {
  Vec2 at;
  if (!PartPointer(this, ctx, at)) return;
  ColorPicker& p = *Picker(user);
  const Rect r = rect + ctx.offset;
  p.setHsb(Vec(LerpRS(r.min.y, r.max.y, at.y), p.hsb.y, p.hsb.z), false);
}

void ColorPicker::Hue::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  D.clip(&ctx.clip);
  const ColorPicker& p = *Picker(user);
  const Rect r = rect + ctx.offset;
  const float h = r.max.y - r.min.y;
  // Between neighbouring sixths of the hue circle the RGB values change linearly, so six plain
  // gradients are enough for the whole bar.
  for (Int k = 0; k < 6; k++) {
    const Color lo = ColorHue(float(k) / 6), hi = ColorHue(float(k + 1) / 6);
    Cell(r.min.x, r.min.y + h * float(k) / 6, r.max.x, r.min.y + h * float(k + 1) / 6, lo, lo, hi, hi);
  }
  r.draw(Color(0, 0, 0, 112), false);
  const Byte prev = D.alpha(10);
  const float y = r.min.y + h * p.hsb.x;
  Rect(r.min.x - 0.01f, y - 0.008f, r.max.x + 0.01f, y + 0.008f).draw(Color(255, 255, 255, 255), false);
  D.alpha(prev);
}

void ColorPicker::Colors::update(const GuiCtx& ctx) {
  Vec2 at;
  if (!PartPointer(this, ctx, at)) return;
  ColorPicker& p = *Picker(user);
  const Rect r = rect + ctx.offset;
  // The lower half restores the opening colour, alpha included. While the press is held, set finds
  // equal bits and returns, so the callback is not queued again every frame.
  if (at.y < (r.min.y + r.max.y) * 0.5f) p.set(p.oldColor, false);
}

void ColorPicker::Colors::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  D.clip(&ctx.clip);
  const ColorPicker& p = *Picker(user);
  const Rect r = rect + ctx.offset;
  // Must stay the same split as in update, or a press would act on the wrong half.
  const float mid = (r.min.y + r.max.y) * 0.5f;
  Rect(r.min.x, mid, r.max.x, r.max.y).draw(Opaque(p.color), true);
  Rect(r.min.x, r.min.y, r.max.x, mid).draw(Opaque(p.oldColor), true);
  r.draw(Color(0, 0, 0, 112), false);
}

}  // namespace OE
