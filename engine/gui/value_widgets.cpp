/*
 * Implements the check box, progress bar and slider, three objects that each hold a small value,
 * draw it with images from the manager and save themselves as versioned records. Input arrives in
 * update(), where the manager's focus pointers and the touch list tell whether it is meant for
 * this object. A changed check box or slider queues its callback through the manager; the progress
 * bar is set from code and has none. Each load() checks the version and the size of the fixed
 * fields before reading, and resets the object on failure. Images are stored by name, and some
 * missing ones are replaced by defaults.
 */
#include "engine/gui/value_widgets.h"

#include <cstdio>

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {

namespace {

const Char* ImageName(const Image* image) { return image ? Images.name(image) : nullptr; }

// The cached image of a stored name; null for an empty or missing one.
Image* ImageOfName(const Str& name) { return name.length ? GetImageByName(name) : nullptr; }

}  // namespace

// ---------------------------------------------------------------- check box

CheckBox::~CheckBox() { CheckBox::del(); }

void CheckBox::del() {
  kbFocus = on = mixed = 0;
  lit = 0;
  func = nullptr;
  GuiObj::del();
}

CheckBox& CheckBox::create(Bool o) {
  del();
  type = GO_CHECKBOX;
  on = o;
  kbFocus = 0;
  rect = Rect(0, -0.04f, 0.04f, 0);
  return *this;
}

CheckBox& CheckBox::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

CheckBox& CheckBox::set(Bool o, Bool quiet) {
  // Leaving the mixed state counts as a change, even when the on flag already has the wanted
  // value.
  if (o != Bool(on) || mixed) {
    on = o;
    mixed = 0;
    if (!quiet && func) TheGui.addFuncCall(func, user);
  }
  return *this;
}

void CheckBox::toggle() {
  on = !on;
  mixed = 0;
  if (func) TheGui.addFuncCall(func, user);
}

void CheckBox::update(const GuiCtx& ctx) {
  Gui& g = TheGui;
  if (!disabled && !ctx.disabled) {
    // Space, the mouse button and each touch are handled on their own, so two of them in the same
    // frame toggle twice.
    if (g.kbFocus == this && TheKeyboard.character == u' ') toggle();
    if (g.mouseFocus == this && (TheMouse.buttons[0] & KEY_PUSHED)) toggle();
    for (Int i = 0; i < Touches.count; i++)
      if (Touches[i].guiObj == this && (Touches[i].state & KEY_PUSHED)) toggle();
  }
  // Runs for a disabled box too, so the outline's fade still finishes. draw() uses lit to blend
  // from the dark outline to white.
  AdjustSat(lit, g.mouseFocus == this, 10 * Clock.delta);
}

void CheckBox::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  Rect r = rect + ctx.offset;
  if (!Overlap(r, ctx.clip)) return;
  Gui& g = TheGui;
  D.clip(&ctx.clip);
  D.alignToPixel(r);
  // The mixed image takes precedence over the on flag.
  const Image* image = g.images[mixed ? GUI_IMAGE_CHECKBOX2 : on ? GUI_IMAGE_CHECKBOX1 : GUI_IMAGE_CHECKBOX0];
  if (image) image->draw(r);
  if (g.kbFocus == this)
    g.drawKbHighlight(r);
  else
    r.draw(Lerp(Color(0, 0, 0, 112), Color(255, 255, 255, 255), lit), false);
}

void CheckBox::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(0);
  // The mixed state is not part of the record.
  f << kbFocus << on;
}

Bool CheckBox::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  if (ver != 0 || f.left() < 2) {
    del();
    return false;
  }
  type = GO_CHECKBOX;
  f >> kbFocus >> on;
  return true;
}

// ---------------------------------------------------------------- progress bar

Progress::~Progress() { Progress::del(); }

void Progress::del() {
  textMode = drawStyle = 0;
  backColor = barColor = outlineColor = Color(0, 0, 0, 0);
  backImage = barImage = nullptr;
  value = 0;
  GuiObj::del();
}

Progress& Progress::create(Int mode) {
  del();
  type = GO_PROGRESS;
  textMode = mode;
  backColor = barColor = Color(255, 255, 255, 255);
  outlineColor = Color(0, 0, 0, 112);
  backImage = TheGui.images[GUI_IMAGE_PROGRESS0];
  barImage = TheGui.images[GUI_IMAGE_PROGRESS1];
  rect = Rect(0, -0.04f, 0.4f, 0);
  return *this;
}

Progress& Progress::set(float v) {
  value = Clamp(v, 0.0f, 1.0f);
  return *this;
}

// 3 of 4 gives 0.75. The conversion to float comes before the division, which would otherwise drop
// the fraction, and a total of zero or less gives an empty bar.
Progress& Progress::set(Int done, Int total) { return set(total > 0 ? float(done) / float(total) : 0.0f); }

Str Progress::valueText() const {
  Str s;
  if (textMode == PROGRESS_NO_TEXT) return s;
  if (textMode == PROGRESS_PERCENT) {
    // A value of 0.256 reads "26%" here, and "0.256" in the modes that reach the snprintf below.
    s = Round(value * 100);
    s += u"%";
    return s;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", double(value));
  s = buf;
  return s;
}

void Progress::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  const Rect r = rect + ctx.offset;
  if (!Overlap(r, ctx.clip)) return;
  D.clip(&ctx.clip);
  const Color none(0, 0, 0, 0);
  if (backColor.a) {
    if (!backImage)
      r.draw(backColor, true);
    else if (drawStyle == 0)
      backImage->drawBorder(backColor, none, r, 0.01f, 0.25f);
    else if (drawStyle == 1)
      backImage->drawTinted(backColor, none, r);
  }
  if (barColor.a) {
    // The bar grows from the left edge: from 0.1 to 0.5 with value 0.25 it ends at 0.2.
    const Rect bar(r.min.x, r.min.y, r.min.x + (r.max.x - r.min.x) * value, r.max.y);
    if (!barImage)
      bar.draw(barColor, true);
    else if (drawStyle == 0)
      barImage->drawBorder(barColor, none, bar, 0.01f, 0.25f);
    else if (drawStyle == 1)
      // Cut at the value, not squeezed.
      barImage->drawPart(barColor, none, bar.min.x, bar.max.y, bar.max.x - bar.min.x, bar.max.y - bar.min.y, 0, 0,
                         value, 1);
  }
  if (textMode != PROGRESS_NO_TEXT) {
    TextStyle ts;
    // The inverse of the background keeps the text readable: white gives black. Alpha is copied as
    // it is, so a fully transparent background makes the text transparent as well.
    ts.color = Color(Byte(255 - backColor.r), Byte(255 - backColor.g), Byte(255 - backColor.b), backColor.a);
    const float h = r.max.y - r.min.y;
    ts.size = Vec2(h, h);
    const Str text = valueText();
    ts.draw((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f, text.data);
  }
  if (outlineColor.a) r.draw(outlineColor, false);
}

void Progress::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(3);
  f << Byte(textMode) << Byte(drawStyle) << backColor << barColor << outlineColor << value;
  f.putString(ImageName(backImage));
  f.putString(ImageName(barImage));
}

Bool Progress::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  // text mode .. value: 18 bytes from version 2, 17 in version 1, 13 in version 0.
  const ULong fixed = ver >= 2 ? 18 : ver == 1 ? 17 : 13;
  // Version 1 lacks the draw style byte, and version 0 also lacks the 4-byte bar colour.
  if (ver > 3 || f.left() < fixed) {
    del();
    return false;
  }
  type = GO_PROGRESS;
  Byte mode = 0, style = 0;
  Str back, bar;
  Bool ok = true;
  if (ver == 0) {
    f >> mode >> backColor >> outlineColor >> value;
    SwapRedBlue(backColor);
    SwapRedBlue(outlineColor);
    barColor = Color(255, 255, 255, 255);
    ok = LoadStrOld8(f, bar);
    backImage = TheGui.images[GUI_IMAGE_PROGRESS0];
    // Version 0 names just the bar image, so the background gets the default and an unknown bar
    // image does too. In later versions an unknown image stays null and draw() fills a plain
    // rectangle instead.
    barImage = ImageOfName(bar);
    if (!barImage) barImage = TheGui.images[GUI_IMAGE_PROGRESS1];
  } else {
    f >> mode;
    if (ver >= 2) f >> style;
    f >> backColor >> barColor >> outlineColor >> value;
    if (ver < 3) {
      SwapRedBlue(backColor);
      SwapRedBlue(barColor);
      SwapRedBlue(outlineColor);
    }
    ok = ver >= 2 ? LoadStr(f, back) && LoadStr(f, bar) : LoadStrOld8(f, back) && LoadStrOld8(f, bar);
    backImage = ImageOfName(back);
    barImage = ImageOfName(bar);
  }
  if (!ok) {
    del();
    return false;
  }
  // These two are held in locals as bytes and stored once the strings have been read.
  textMode = mode;
  drawStyle = style;
  return true;
}

// ---------------------------------------------------------------- slider

Slider::~Slider() { Slider::del(); }

void Slider::del() {
  kbFocus = 0;
  trackImage = knobImage = nullptr;
  value = lit = 0;
  func = nullptr;
  GuiObj::del();
}

Slider& Slider::create() {
  del();
  type = GO_SLIDER;
  kbFocus = 0;
  trackImage = TheGui.images[GUI_IMAGE_SLIDER0];
  knobImage = TheGui.images[GUI_IMAGE_SLIDER1];
  rect = Rect(0, -0.05f, 0.3f, 0);
  return *this;
}

Slider& Slider::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

// Scales the knob image to the slider's height with its proportions kept: a 32 by 64 image on a
// slider 0.05 high is 0.025 wide. Without a usable image the width is 0, which also avoids
// dividing by a zero height.
float Slider::knobWidth() const {
  if (!knobImage || knobImage->h <= 0) return 0;
  return (rect.max.y - rect.min.y) * float(knobImage->w) / float(knobImage->h);
}

void Slider::update(const GuiCtx& ctx) {
  Gui& g = TheGui;
  if (!disabled && !ctx.disabled) {
    auto store = [this](float v) {
      v = Clamp(v, 0.0f, 1.0f);
      // Compared after clamping, so pushing on against either end queues no further calls.
      if (v == value) return;
      value = v;
      if (func) TheGui.addFuncCall(func, user);
    };
    // One wheel unit moves a tenth of the range.
    if (g.wheelTarget == this && TheMouse.wheel) store(value + 0.1f * float(TheMouse.wheel));
    if (g.kbFocus == this) {
      const Keyboard& k = TheKeyboard;
      // The arrow keys act for as long as they are held, scaled by the frame's time step, so the
      // speed does not depend on the frame rate.
      if (k.states[OS::DIK_LEFT] & KEY_ON) store(value - 0.2f * Clock.gameDelta);
      if (k.states[OS::DIK_RIGHT] & KEY_ON) store(value + 0.2f * Clock.gameDelta);
    }
    Vec2 p(0, 0);
    Byte state = 0;
    const float w = rect.max.x - rect.min.x;
    // A slider of no width has no position to take.
    if (w > 0 && PointerOn(this, p, state)) store((p.x - (ctx.offset.x + rect.min.x)) / w);
  }
  AdjustSat(lit, g.mouseFocus == this, 10 * Clock.delta);
}

void Slider::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  const Rect r = rect + ctx.offset;
  if (!Overlap(r, ctx.clip)) return;
  D.clip(&ctx.clip);
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  const float cx = (r.min.x + r.max.x) * 0.5f, cy = (r.min.y + r.max.y) * 0.5f;
  if (trackImage) {
    // The track is a band a fifth of the slider's height, centred vertically.
    Rect t(cx - w / 2, cy - 0.1f * h, cx + w / 2, cy + 0.1f * h);
    D.alignToPixel(t);
    trackImage->draw(t);
  }
  if (knobImage) {
    // The knob is centred on the value, so at 0 and 1 half of it sticks out beyond the rectangle.
    const float kw = knobWidth(), kx = r.min.x + w * value;
    Rect k(kx - kw / 2, cy - h / 2, kx + kw / 2, cy + h / 2);
    D.alignToPixel(k);
    knobImage->draw(k);
  }
}

void Slider::findMouseOver(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  Rect r = rect;
  const float kw = knobWidth();
  // Widened by half a knob on both sides, so that the part sticking out at the ends can still be
  // grabbed.
  r.min.x -= kw / 2;
  r.max.x += kw / 2;
  if (!Inside(TheMouse.pos, (r + ctx.offset) & ctx.clip)) return;
  TheGui.underMouse = this;
  // Being under the pointer is enough to receive the wheel; update() does not ask for the keyboard
  // focus there.
  TheGui.wheelTarget = this;
}

void Slider::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(1);
  f << kbFocus << value << lit;
  f.putString(ImageName(trackImage));
  f.putString(ImageName(knobImage));
}

Bool Slider::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  // kbFocus, value, lit: 9 bytes; version 0 has 4 more between.
  if (ver > 1 || f.left() < (ver == 1 ? 9u : 13u)) {
    del();
    return false;
  }
  type = GO_SLIDER;
  f >> kbFocus;
  // The 4 bytes between kbFocus and value have no counterpart in the current fields, but must be
  // passed over to keep the following reads aligned.
  if (ver == 0) f.skip(4);
  f >> value >> lit;
  Str track, knob;
  // Version 0 stores just the knob's name, so its track comes from the default below.
  const Bool ok = ver == 1 ? LoadStr(f, track) && LoadStr(f, knob) : LoadStrOld8(f, knob);
  if (!ok) {
    del();
    return false;
  }
  trackImage = ver == 1 ? ImageOfName(track) : nullptr;
  knobImage = ImageOfName(knob);
  // Unlike the progress bar, the slider draws nothing for a null image, so both images fall back
  // to the defaults in either version.
  if (!trackImage) trackImage = TheGui.images[GUI_IMAGE_SLIDER0];
  if (!knobImage) knobImage = TheGui.images[GUI_IMAGE_SLIDER1];
  return true;
}

}  // namespace OE
