/*
 * A scroll bar that maps an offset between 0 and length - page to the position of a thumb between
 * two arrow buttons. Clicks on the track, the wheel and the page keys set a target that update()
 * glides toward, while dragging the thumb or holding an arrow moves the offset directly and ends
 * the glide. Offset changes from both go through apply(), which clamps, queues the function and
 * lays the buttons out again. create() clears the function, so setFunc() has to come after it.
 */
#include "engine/gui/slide_bar.h"

#include <cmath>

#include "engine/app/display.h"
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

SlideBar::~SlideBar() { SlideBar::del(); }

void SlideBar::resetFields() {
  kbFocus = 0;
  color = Color(0, 0, 0, 0);
  trackImage = nullptr;
  immediate = smooth = vertical = scrollable = 0;
  target = offset = page = length = stepFactor = stepAdd = thickness = 0;
  func = nullptr;
}

void SlideBar::del() {
  forward.del();
  back.del();
  thumb.del();
  resetFields();
  GuiObj::del();
}

SlideBar& SlideBar::create() {
  del();
  type = GO_SLIDEBAR;
  for (Button* b : {&thumb, &back, &forward}) {
    b->create(Str());
    b->parent = this;
    b->mode = BUTTON_HELD;
    // The bar takes the keyboard focus as a whole; update() passes the arrow keys on to the
    // buttons.
    b->kbFocus = 0;
    b->image = TheGui.images[GUI_IMAGE_BUTTON];
  }
  kbFocus = 1;
  color = Color(255, 255, 255, 255);
  page = 1;
  length = 11;
  stepFactor = 1;
  scrollable = 1;
  trackImage = TheGui.images[GUI_IMAGE_SLIDEBAR];
  return *this;
}

SlideBar& SlideBar::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

// The upper limit is applied first so that 0 wins when the content is shorter than a page: with
// page 3 and length 2 the top is -1, and the result is 0.
float SlideBar::clampOffset(float v) const {
  const float top = length - page;
  if (v > top) v = top;
  if (v < 0) v = 0;
  return v;
}

// Lays out even when the offset stays the same. The function is queued with the manager, not
// called here, so it does not run in the middle of an update.
void SlideBar::apply(float v, Bool quiet) {
  v = clampOffset(v);
  if (v != offset) {
    offset = v;
    if (!quiet && func) TheGui.addFuncCall(func, user);
  }
  relayout();
}

void SlideBar::finishScroll() {
  smooth = 0;
  apply(target, false);
}

SlideBar& SlideBar::setRange(float p, float l) {
  page = p;
  length = l;
  scrollable = length > page + 0.0002f;
  hidden = !scrollable;
  // A shorter length or a longer page can leave the offset past the end: with page 4 and offset 6,
  // a length of 8 pulls it back to 4 and queues the function, as a scroll by the user would.
  const float v = clampOffset(offset);
  if (v != offset) {
    offset = v;
    if (func) TheGui.addFuncCall(func, user);
  }
  relayout();
  return *this;
}

SlideBar& SlideBar::setOffset(float v, Bool quiet) {
  smooth = 0;
  apply(v, quiet);
  return *this;
}

SlideBar& SlideBar::setOffsetNorm(float f, Bool quiet) { return setOffset((length - page) * Clamp(f, 0.0f, 1.0f), quiet); }

// Without stopSmooth a running glide goes on from the new offset toward its old target.
SlideBar& SlideBar::moveTo(float v, Bool stopSmooth, Bool quiet) {
  if (stopSmooth) smooth = 0;
  apply(v, quiet);
  return *this;
}

// With nothing to scroll the division would be by zero, so equal lengths give 0.
float SlideBar::offsetNorm() const { return length == page ? 0 : offset / (length - page); }

// Steps in the direction of a running glide add up on its target, while a step against it starts
// from where the bar is now. At offset 2 with target 5, a delta of 1 gives 6, but a delta of -1
// gives 1 rather than 4, so the bar turns round at once.
SlideBar& SlideBar::scroll(float delta, Bool imm) {
  if (smooth && Sign(delta) != Sign(target - offset))
    target = offset + delta;
  else if (smooth)
    target += delta;
  else
    target = offset + delta;
  target = clampOffset(target);
  smooth = 1;
  if (imm) finishScroll();
  return *this;
}

// Scrolls just far enough to show min to max. With page 4 and offset 3 the view is 3 to 7: a range
// of 5 to 9 sets the target to 5, and one of 1 to 2 sets it to 1. A range already in view ends any
// running glide where it stands.
SlideBar& SlideBar::scrollFit(float min, float max, Bool imm) {
  const float lo = clampOffset(min);
  const float hi = Clamp(max, 0.0f, length);
  if (offset > lo) {
    target = lo;
    smooth = 1;
  } else if (hi > offset + page) {
    target = hi - page;
    smooth = 1;
  } else {
    smooth = 0;
    target = offset;
  }
  if (imm) finishScroll();
  return *this;
}

SlideBar& SlideBar::scrollOptions(float factor, float add, Bool imm) {
  stepFactor = factor < 0 ? 0 : factor;
  stepAdd = add < 0 ? 0 : add;
  immediate = imm;
  return *this;
}

float SlideBar::travel() const {
  const float along = vertical ? rect.max.y - rect.min.y : rect.max.x - rect.min.x;
  return along - 2 * thickness;
}

// One scale s turns content units into bar units for both the thumb's place and its size. A bar 1
// long with arrows of 0.05 and length 9 has s 0.1, so page 3 at offset 3 gives a thumb 0.3 long,
// starting 0.3 past the back arrow. The vertical bar counts down from its top because y grows
// upward. On a bar shorter than two arrows, each arrow is cut to half the bar.
void SlideBar::relayout() {
  const Rect& r = rect;
  if (vertical) {
    const float h = r.max.y - r.min.y, b = Min(thickness, h / 2);
    const float s = length != 0 ? (h - 2 * b) / length : 0;
    const float top = r.max.y - b - offset * s;
    thumb.setRect(Rect(r.min.x, top - page * s, r.max.x, top));
    back.setRect(Rect(r.min.x, r.max.y - b, r.min.x + thickness, r.max.y));
    forward.setRect(Rect(r.max.x - thickness, r.min.y, r.max.x, r.min.y + b));
  } else {
    const float w = r.max.x - r.min.x, b = Min(thickness, w / 2);
    const float s = length != 0 ? (w - 2 * b) / length : 0;
    const float left = r.min.x + b + offset * s;
    thumb.setRect(Rect(left, r.min.y, left + page * s, r.max.y));
    back.setRect(Rect(r.min.x, r.max.y - thickness, r.min.x + b, r.max.y));
    forward.setRect(Rect(r.max.x - b, r.min.y, r.max.x, r.min.y + thickness));
  }
  thumb.transposed = back.transposed = forward.transposed = vertical;
}

void SlideBar::setDesc(Str text) {
  GuiObj::setDesc(text);
  thumb.setDesc(text);
  back.setDesc(text);
  forward.setDesc(text);
}

void SlideBar::setRect(const Rect& r) {
  GuiObj::setRect(r);
  // The longer side gives the direction, and a square counts as horizontal. Both fields must be
  // set before relayout(), which reads them.
  vertical = rect.max.y - rect.min.y > rect.max.x - rect.min.x;
  thickness = vertical ? rect.max.x - rect.min.x : rect.max.y - rect.min.y;
  relayout();
}

void SlideBar::move(const Vec2& d) {
  GuiObj::move(d);
  thumb.move(d);
  back.move(d);
  forward.move(d);
}

// ---------------------------------------------------------------- per frame

void SlideBar::update(const GuiCtx& ctx) {
  Gui& g = TheGui;
  Int n = 0;
  if (!disabled && !ctx.disabled) {
    Bool clicked = false;
    Vec2 p(0, 0);
    if (g.mouseFocus == this && (TheMouse.buttons[0] & KEY_PUSHED)) {
      clicked = true;
      p = TheMouse.pos;
    } else {
      for (Int i = 0; i < Touches.count; i++)
        if (Touches[i].guiObj == this && (Touches[i].state & KEY_PUSHED)) {
          clicked = true;
          p = Touches[i].pos;
          break;
        }
    }
    if (clicked) {
      // Only the gaps between the thumb and the arrows page the bar: -1 toward the start, 1 toward
      // the end.
      const Rect r = rect;
      Rect before, after;
      if (vertical) {
        before = Rect(r.min.x, thumb.rect.max.y, r.max.x, back.rect.min.y);
        after = Rect(r.min.x, forward.rect.max.y, r.max.x, thumb.rect.min.y);
      } else {
        before = Rect(back.rect.max.x, r.min.y, thumb.rect.min.x, r.max.y);
        after = Rect(thumb.rect.max.x, r.min.y, forward.rect.min.x, r.max.y);
      }
      if (Inside(p, (before + ctx.offset) & ctx.clip))
        n = -1;
      else if (Inside(p, (after + ctx.offset) & ctx.clip))
        n = 1;
    }
    // A positive wheel count scrolls toward the start.
    if (g.wheelTarget == this) n -= TheMouse.wheel;
    if (g.kbFocus == this) {
      Keyboard& k = TheKeyboard;
      // Pushed before the buttons' own update below, so that the keys go through the same path as
      // a held arrow.
      if (k.states[vertical ? OS::DIK_UP : OS::DIK_LEFT] & KEY_ON) back.push();
      if (k.states[vertical ? OS::DIK_DOWN : OS::DIK_RIGHT] & KEY_ON) forward.push();
      switch (k.key) {
        case OS::VK_PRIOR: n -= 1; break;
        case OS::VK_NEXT: n += 1; break;
        case OS::VK_HOME:
          scrollFit(0, false);
          // Dropping the count keeps a wheel or track step of the same frame from replacing the
          // target just set.
          n = 0;
          break;
        case OS::VK_END:
          // Passing length puts the target at length - page, the last full page.
          scrollFit(length, false);
          n = 0;
          break;
        default: break;
      }
    }
  }

  const GuiCtx c(ctx, hidden, disabled);
  thumb.update(c);
  back.update(c);
  forward.update(c);

  if ((thumb.on || back.on || forward.on) && scrollable) {
    float d = 0;
    const float run = travel();
    // A bar no longer than its two arrows leaves the thumb no room to move.
    if (thumb.on && run > 0) {
      auto along = [this](const Vec2& m) { return vertical ? -m.y : m.x; };
      // The inverse of the scale in relayout(), so the thumb keeps up with the pointer: with
      // length 9 and a run of 0.9, a drag of 0.1 scrolls by 1.
      if (g.mouseFocus == &thumb) d += length * along(TheMouse.delta) / run;
      for (Int i = 0; i < Touches.count; i++)
        if (Touches[i].guiObj == &thumb) d += length * along(Touches[i].delta) / run;
    }
    if (back.on) d -= 2 * Clock.delta;
    if (forward.on) d += 2 * Clock.delta;
    // A held button overrides the glide, which would otherwise pull the offset back toward its
    // target.
    smooth = 0;
    apply(offset + d, false);
  }

  // Each count moves by stepFactor pages plus stepAdd; the values from create() make that exactly
  // one page.
  if (n) scroll(float(n) * (stepFactor * page + stepAdd), immediate);

  if (smooth) {
    // Damping only approaches the target, so the last 0.001 is closed in one step, which also ends
    // the glide.
    if (!immediate && std::fabs(target - offset) >= 0.001f) {
      // Damped in a copy, because apply() compares the new value with offset to decide whether to
      // queue the function.
      float v = offset;
      DampTowards(v, target, 0.0001f, Clock.gameDelta);
      apply(v, false);
    } else {
      finishScroll();
    }
  }
}

void SlideBar::findMouseOver(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  if (!Inside(TheMouse.pos, (rect + ctx.offset) & ctx.clip)) return;
  Gui& g = TheGui;
  g.underMouse = this;
  // Overrides the choice of an enclosing region, so the wheel over a horizontal bar scrolls that
  // bar even when a vertical one is present.
  if (scrollable) g.wheelTarget = this;
  thumb.findMouseOver(ctx);
  back.findMouseOver(ctx);
  forward.findMouseOver(ctx);
}

GuiObj* SlideBar::test(const GuiCtx& ctx, const Vec2& p) {
  if (hidden || ctx.hidden) return nullptr;
  if (!Inside(p, (rect + ctx.offset) & ctx.clip)) return nullptr;
  // The reverse of the drawing order, so a thumb overlapping an arrow does not take its clicks.
  for (Button* b : {&forward, &back, &thumb})
    if (GuiObj* hit = b->test(ctx, p)) return hit;
  return this;
}

void SlideBar::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  const Rect r = rect + ctx.offset;
  if (!Overlap(r, ctx.clip)) return;
  Gui& g = TheGui;
  D.clip(&ctx.clip);
  if (color.a) {
    if (trackImage) {
      if (vertical)
        trackImage->drawTransposed(color, Color(0, 0, 0, 0), r);
      else
        trackImage->drawTinted(color, Color(0, 0, 0, 0), r);
    } else if (vertical) {
      r.drawGradientH(color, ColorMul(color, 0.9f));
    } else {
      r.drawGradientV(color, ColorMul(color, 0.9f));
    }
  }
  const float run = travel();
  if (smooth && scrollable && run > 0 && length != 0) {
    // The ghost: the thumb where the smooth scroll is heading, faded.
    const float shift = (target - offset) / length * run;
    // The thumb itself is borrowed for the ghost, so its rect and colour must be put back before
    // the real one is drawn on top.
    const Rect keep = thumb.rect;
    const Color keepColor = thumb.color;
    thumb.rect = keep + (vertical ? Vec2(0, -shift) : Vec2(shift, 0));
    thumb.color = ColorAlpha(keepColor, 0.375f);
    thumb.draw(ctx);
    thumb.rect = keep;
    thumb.color = keepColor;
  }
  auto centre = [&ctx](const Button& b) {
    const Rect br = b.rect + ctx.offset;
    return Vec2((br.min.x + br.max.x) * 0.5f, (br.min.y + br.max.y) * 0.5f);
  };
  thumb.draw(ctx);
  back.draw(ctx);
  g.drawShape(vertical ? GUI_SHAPE_ARROW_UP : GUI_SHAPE_ARROW_LEFT, centre(back), thickness);
  forward.draw(ctx);
  g.drawShape(vertical ? GUI_SHAPE_ARROW_DOWN : GUI_SHAPE_ARROW_RIGHT, centre(forward), thickness);
  if (g.kbFocus == this) g.drawKbHighlight(r);
}

// ---------------------------------------------------------------- saved record

void SlideBar::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(2);
  // A running glide is not stored, neither smooth nor target, and the function is left out too.
  // load() reads the fields in this same order.
  f << kbFocus << color << immediate << vertical << scrollable << offset << page << length << stepFactor << stepAdd
    << thickness;
  const Char* name = trackImage ? Images.name(trackImage) : nullptr;
  f.putString(name);
  thumb.save(f);
  back.save(f);
  forward.save(f);
}

Bool SlideBar::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  // kbFocus .. thickness: 32 bytes.
  if (ver > 2 || f.left() < 32) {
    del();
    return false;
  }
  type = GO_SLIDEBAR;
  f >> kbFocus >> color >> immediate >> vertical >> scrollable >> offset >> page >> length >> stepFactor >> stepAdd >>
      thickness;
  // Colours in records before version 2 have red and blue the other way round.
  if (ver < 2) {
    SwapRedBlue(color);
  }
  // Version 0 records hold no image name and get the manager's track image; later ones with an
  // empty name get the gradient.
  if (ver >= 1) {
    Str name;
    if (!LoadStr(f, name)) {
      del();
      return false;
    }
    trackImage = name.length ? GetImageByName(name) : nullptr;
  } else {
    trackImage = TheGui.images[GUI_IMAGE_SLIDEBAR];
  }
  for (Button* b : {&thumb, &back, &forward}) {
    if (!b->load(f)) {
      del();
      return false;
    }
    // Set here from the bar, since the parent is a pointer and the buttons' orientation has to
    // agree with vertical.
    b->parent = this;
    b->transposed = vertical;
  }
  return true;
}

}  // namespace OE
