/*
 * Runs a clickable button from input to drawing and storage. Each update folds mouse, Return key
 * and touches into three bits, which the mode turns into the on state and a callback handed to the
 * Gui; drawing then reads on and the fading highlight. A programmed push is just a request that
 * the next update consumes. Both create and load begin by clearing the object, so the mode,
 * callback and other settings must be applied after them.
 */
#include "engine/gui/button.h"

#include "engine/app/display.h"
#include "engine/app/draw_immediate.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {

Button::~Button() { Button::del(); }

Button& Button::create(Str t) {
  del();
  type = GO_BUTTON;
  text = t;
  kbFocus = 1;
  color = Color(255, 255, 255, 255);
  shadowSize = 0.03f;
  image = TheGui.images[GUI_IMAGE_BUTTON];
  rect = Rect(0, -0.06f, 0.3f, 0);
  return *this;
}

// The plain create must run first, since it sets a placeholder rectangle that setRect then
// replaces.
Button& Button::create(const Rect& r, Str t) {
  create(t);
  setRect(r);
  return *this;
}

Button& Button::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

// Acts in toggle mode alone and only on a real change, so setting the same state twice gives one
// callback at most.
Button& Button::set(Bool o, Bool quiet) {
  if (mode == BUTTON_TOGGLE && Bool(on) != o) {
    on = o;
    if (!quiet && func) TheGui.addFuncCall(func, user);
  }
  return *this;
}

Vec2 Button::textSize() const { return TheGui.textStyles[GUI_TS_BUTTON].size * (rect.max.y - rect.min.y); }

void Button::del() {
  text.clear();
  kbFocus = mode = imageMode = shadow = 0;
  color = Color(0, 0, 0, 0);
  textAlign = shadowSize = 0;
  image = nullptr;
  pushRequest = on = transposed = 0;
  lit = 0;
  func = nullptr;
  GuiObj::del();
}

void Button::relayoutWindow() {
  if (!IsType(parent, GO_WINDOW)) return;
  Window* w = static_cast<Window*>(parent);
  // The window keeps its own buttons in an array of three, so the address tells whether this is
  // one of them. Setting the window's unchanged rectangle again is what redoes its layout.
  if (this >= w->buttons && this < w->buttons + 3) w->setRect(w->rect);
}

void Button::hide() {
  // The old state is compared so that hiding a hidden button does not set the window's rectangle
  // again.
  const Byte was = hidden;
  GuiObj::hide();
  if (hidden != was) relayoutWindow();
}

void Button::show() {
  const Byte was = hidden;
  GuiObj::show();
  if (hidden != was) relayoutWindow();
}

void Button::update(const GuiCtx& ctx) {
  // The request is taken and cleared before the disabled test, so a push on a disabled button is
  // dropped, not kept for later.
  const Bool request = pushRequest != 0;
  pushRequest = 0;
  Gui& g = TheGui;
  Bool highlight = false;
  if (!disabled && !ctx.disabled) {
    Byte bits = 0;  // 1 held, 2 pushed, 4 released over the button
    if (g.mouseFocus == this) {
      const Byte b = TheMouse.buttons[0];
      if (b & KEY_ON) bits |= 1;
      if (b & KEY_PUSHED) bits |= 2;
      // A release counts only with the pointer still over the button, so dragging off it cancels
      // the click.
      if ((b & KEY_RELEASED) && g.underMouse == this) bits |= 4;
    }
    if (g.kbFocus == this) {
      Keyboard& k = TheKeyboard;
      if (mode == BUTTON_HELD && (k.states[OS::DIK_RETURN] & KEY_ON)) bits |= 1;
      if (k.states[OS::DIK_RETURN] & KEY_PUSHED) {
        k.eat(OS::DIK_RETURN);
        // Return acts on the press with all three bits: push mode gets its release, toggle mode
        // its press, and held mode both press and hold.
        bits |= 7;
      }
    }
    // Touches add to the same bits, so one finger on the button is enough to hold it down. Their
    // release is tested at the touch's own position, as underMouse follows the mouse.
    for (Int i = Touches.count - 1; i >= 0; i--) {
      const Touch& t = Touches[i];
      if (t.guiObj != this) continue;
      if (t.state & KEY_ON) bits |= 1;
      if (t.state & KEY_PUSHED) bits |= 2;
      if ((t.state & KEY_RELEASED) && g.desktopAt(t.pos) == this) bits |= 4;
    }
    Bool call = false;
    // Push mode calls on release, held mode on every update while down, toggle mode on the press.
    switch (mode) {
      case BUTTON_PUSH:
        on = (bits & 1) != 0;
        call = (bits & 4) || request;
        break;
      case BUTTON_HELD:
        on = (bits & 2) || request || (bits & 1);
        call = on;
        break;
      case BUTTON_TOGGLE:
        if ((bits & 2) || request) {
          on = !on;
          call = true;
        }
        break;
      default: break;
    }
    if (call && func) g.addFuncCall(func, user);
    highlight = g.mouseFocus == this;
  }
  // Runs for a disabled button too: highlight is then false, so a lit button fades out.
  AdjustSat(lit, highlight, 10 * Clock.delta);
}

void Button::drawBody(const Rect& r) const {
  if (shadow) DrawDropShadow(shadow, r, shadowSize, 0);
  if (!image) return;
  // The highlight adds up to 20 to each colour channel when lit is 1 (10 at 0.5) and nothing while
  // on. The clamp keeps the Byte cast from wrapping.
  const Int gv = on ? 0 : Round(lit * 20);
  const Byte g = Byte(gv < 0 ? 0 : gv > 255 ? 255 : gv);
  const Color add(g, g, g, 0);
  Color c = color;
  if (on) c = ColorMul(c, 0.75f);
  if (imageMode == 0) {
    // Swapped corners turn the border image around for the pressed look.
    const Rect body = on ? Rect(r.max, r.min) : r;
    if (transposed)
      image->drawBorderTransposed(c, add, body, 0.008f, 0.25f);
    else
      image->drawBorder(c, add, body, 0.008f, 0.25f);
  } else if (imageMode == 1) {
    image->drawTinted(c, add, r);
  }
}

void Button::drawText(const Rect& r) const {
  TextStyle style = TheGui.textStyles[GUI_TS_BUTTON];
  const float h = r.max.y - r.min.y, w = r.max.x - r.min.x, a = textAlign;
  style.align.x = a;
  style.size *= h;
  // With w = 0.3 and h = 0.06, the text point lies 0.009 from the left edge for a = 1, at the
  // centre 0.15 for a = 0, and at 0.291 for a = -1. The same a as alignment makes the text run
  // inward from that point.
  const float x = r.min.x + w * (1 - a) * 0.5f + a * h * 0.15f;
  style.draw(x, (r.min.y + r.max.y) * 0.5f, text.data);
}

void Button::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  Rect r = rect + ctx.offset;
  Rect culled = r;
  // The shadow reaches beyond the body, so the cull test includes it; otherwise it would vanish
  // while still partly in view.
  culled.extend(shadow ? shadowSize : 0);
  if (!Overlap(culled, ctx.clip)) return;
  D.clip(&ctx.clip);
  D.alignToPixel(r);
  drawBody(r);
  if (text.length) drawText(r);
  if (TheGui.kbFocus == this) TheGui.drawKbHighlight(r);
}

// ---------------------------------------------------------------- saved record

void Button::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(2);
  f << mode << imageMode << kbFocus << shadow << color << textAlign << shadowSize << on;
  f.putString(text);
  const Char* name = image ? Images.name(image) : nullptr;
  f.putString(name);
}

// Reads versions 0 to 2 and clears the button on failure. The callback is not stored, so it must
// be set again after loading.
Bool Button::load(File& f) {
  del();
  if (!GuiObj::load(f)) {
    del();
    return false;
  }
  UInt ver = 0;
  f.getVarUInt(ver);
  if (ver > 2) {
    del();
    return false;
  }
  type = GO_BUTTON;
  Str imageName;
  Bool ok = true;
  if (ver == 0) {
    // Version 0 keeps the caption as 32 fixed bytes ahead of the fields; the 33rd byte stays zero
    // to end a full-length one.
    Char8 old[33] = {};
    ok = f.get(old, 32);
    text = old;
  }
  // mode .. on: 16 bytes.
  ok = ok && f.left() >= 16;
  if (ok) {
    f >> mode >> imageMode >> kbFocus >> shadow >> color >> textAlign >> shadowSize >> on;
    // Versions 0 and 1 store red and blue the other way round.
    if (ver < 2) {
      const Byte t = color.r;
      color.r = color.b;
      color.b = t;
    }
    if (ver == 2)
      ok = LoadStr(f, text) && LoadStr(f, imageName);
    else if (ver == 1)
      ok = LoadStrOld16(f, text) && LoadStrOld16(f, imageName);
    else
      ok = LoadStrOld8(f, imageName);
  }
  if (!ok) {
    del();
    return false;
  }
  image = imageName.length ? GetImageByName(imageName) : nullptr;
  if (!image) image = TheGui.images[GUI_IMAGE_BUTTON];
  return true;
}

}  // namespace OE
