/*
 * Runs a movable panel with a style background, a title bar with three built-in buttons and a
 * client area of children. setRect derives the client area and button places from the outer rect,
 * while move shifts them all alike. findMouseOver marks in TheGui what lies under the pointer, and
 * update reads the marks there to drag, resize, scale, activate and fade. save and load keep the
 * window's own fields and buttons but not its children.
 */
#include "engine/gui/window.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

enum { MINIMIZE = 0, MAXIMIZE = 1, CLOSE = 2 };

void HideWindow(void* window) { static_cast<Window*>(window)->hide(); }

}  // namespace

Window::~Window() { Window::del(); }

void Window::resetFields() {
  flags = 0;
  level = 0;
  title.clear();
  client = Rect(0, 0, 0, 0);
  style = nullptr;
  barVisible = mouseOver = fade = 0;
  active = nullptr;
  barHeight = alpha = activeLit = hoverLit = flash = 0;
}

Window& Window::create(Str t) {
  del();
  type = GO_WINDOW;
  static const Int skins[3] = {GUI_IMAGE_WIN_MINIMIZE, GUI_IMAGE_WIN_MAXIMIZE, GUI_IMAGE_WIN_CLOSE};
  for (Int i = 0; i < 3; i++) {
    Button& b = buttons[i];
    b.create(Str());
    b.parent = this;
    b.kbFocus = 0;
    b.imageMode = 1;
    b.image = TheGui.images[skins[i]];
  }
  buttons[CLOSE].setFunc(HideWindow, this);
  flags = WIN_MOVABLE;
  alpha = 1;
  barVisible = 1;
  barHeight = 0.055f;
  style = &TheGui.windowStyle;
  // New windows show no buttons. Clearing hidden on one does not place it, since layoutButtons
  // passed over it while hidden; the next setRect does.
  for (Button& b : buttons) b.hidden = 1;
  title = t;
  return *this;
}

Window& Window::create(const Rect& r, Str t) {
  // The bar's visibility and height must be set before setRect subtracts them: with the height
  // 0.055 a rect reaching up to 1 gives a client area reaching up to 0.945.
  create(t);
  setRect(r);
  return *this;
}

Window& Window::setTitle(Str t) {
  title = t;
  return *this;
}

Window& Window::setLevel(Int l) {
  if (l != level) {
    level = l;
    resortInParent();
  }
  return *this;
}

Window& Window::setBarVisible(Bool on) {
  if (on != Bool(barVisible)) {
    barVisible = on;
    setRect(rect);
  }
  return *this;
}

Window& Window::setBarHeight(float h) {
  if (h != barHeight) {
    barHeight = h;
    setRect(rect);
  }
  return *this;
}

Window& Window::fadeIn() {
  fade = FADE_IN;
  // Only a hidden window starts from zero, so a fade out stopped half way turns back from the
  // alpha it had reached.
  if (hidden) alpha = 0;
  activate();
  return *this;
}

// Only marks the fade: update lowers alpha and hides the window at the end. Meanwhile
// findMouseOver and test pass the window over, so the pointer no longer finds it.
Window& Window::fadeOut() {
  fade = FADE_OUT;
  if (TheGui.openMenu && hasAncestor(TheGui.openMenu)) TheGui.openMenu->hide();
  return *this;
}

void Window::addChild(GuiObj* child) {
  children.add(child, this);
  if (!active && child->canKbFocus()) active = child;
}

Bool Window::removeChild(GuiObj* child) {
  const Bool removed = children.remove(child);
  if (active == child) active = nullptr;
  return removed;
}

GuiCtx Window::ctx(const GuiCtx& parent) const {
  GuiCtx c(parent, hidden, disabled);
  c.client = client + parent.offset;
  c.clip = parent.clip & c.client;
  // Children count from the client's top-left corner with y upwards, so lower ones have negative
  // y. For a corner at (0.1, 0.7) a child point (0.05, -0.1) lands at (0.15, 0.6), before the snap
  // to pixels.
  c.offset = Vec2(c.client.min.x, c.client.max.y);
  D.alignToPixel(c.offset);
  return c;
}

// Button rects share the parent's space with the window's rect, so the parent's clip is passed on;
// the client clip of ctx would cut the title bar away.
GuiCtx Window::buttonCtx(const GuiCtx& parent) const { return GuiCtx(parent, false, disabled); }

Vec2 Window::innerSize() const { return Vec2(client.max.x - client.min.x, client.max.y - client.min.y); }

// Lays the visible buttons out from the right, leaving no hole for hidden ones. With barHeight
// 0.055 and the right edge at 1, close spans 0.95 to 0.995 and the next one ends at 0.945: squares
// of 0.045 with gaps of 0.005.
void Window::layoutButtons() {
  float x = rect.max.x - 0.005f;
  for (Int i = CLOSE; i >= MINIMIZE; i--) {
    Button& b = buttons[i];
    if (b.hidden) continue;
    b.rect = Rect(x - barHeight + 0.01f, rect.max.y - barHeight + 0.005f, x, rect.max.y - 0.005f);
    x -= barHeight - 0.005f;
  }
}

void Window::setRect(const Rect& r) {
  GuiObj::setRect(r);
  client = rect;
  if (barVisible) client.max.y -= barHeight;
  layoutButtons();
}

void Window::move(const Vec2& d) {
  rect.min += d;
  rect.max += d;
  client.min += d;
  client.max += d;
  for (Button& b : buttons) b.move(d);
}

void Window::findMouseOver(const GuiCtx& c) {
  if (hidden || c.hidden || fade == FADE_OUT) return;
  if (!Inside(TheMouse.pos, (rect + c.offset) & c.clip)) return;
  Gui& g = TheGui;
  g.underMouse = this;
  if (flags & WIN_RESIZABLE) g.wheelTarget = this;
  const GuiCtx bc = buttonCtx(c);
  for (Button& b : buttons) b.findMouseOver(bc);
  children.findMouseOver(ctx(c));
}

GuiObj* Window::test(const GuiCtx& c, const Vec2& p) {
  if (hidden || c.hidden || fade == FADE_OUT) return nullptr;
  if (!Inside(p, (rect + c.offset) & c.clip)) return nullptr;
  // Children come before buttons and the window itself comes last, so a hit on bare panel still
  // returns this window instead of nothing.
  if (GuiObj* hit = children.test(ctx(c), p)) return hit;
  const GuiCtx bc = buttonCtx(c);
  for (Int i = CLOSE; i >= MINIMIZE; i--)
    if (GuiObj* hit = buttons[i].test(bc, p)) return hit;
  return this;
}

void Window::hide() {
  if (hidden) return;
  Gui& g = TheGui;
  const Bool wasActive = g.activeWindow == this;
  GuiObj::hide();
  if (!wasActive || !parent) return;
  GuiObjChildren* list = parent->childList();
  if (!list) return;
  for (Int i = list->count() - 1; i >= 0; i--) {
    GuiObj* o = (*list)[i];
    if (o == this || !IsType(o, GO_WINDOW) || o->hidden) continue;
    // Such a window would drop its activity again in its next update unless the pointer were over
    // it.
    if (static_cast<Window*>(o)->flags & WIN_DEACTIVATE_ON_LEAVE) continue;
    o->activate();
    break;
  }
}

void Window::update(const GuiCtx& pc) {
  Gui& g = TheGui;
  const GuiCtx c(pc, hidden, disabled);
  if (!c.hidden) {
    if (!pc.disabled) {
      if (g.mouseFocus == this) {
        // Not in the frame of the push: the pointer's move onto the title in that frame is no drag.
        const Byte left = TheMouse.buttons[0];
        if ((left & KEY_ON) && !(left & KEY_PUSHED) && (flags & WIN_MOVABLE)) move(TheMouse.delta);
        if ((TheMouse.buttons[1] & KEY_ON) && (flags & WIN_RESIZABLE)) {
          TheMouse.freeze();
          const Vec2 d = TheMouse.delta;
          if (d.x != 0 || d.y != 0) setRect(Rect(rect.min.x, rect.min.y + d.y, rect.max.x + d.x, rect.max.y));
        }
      }
      if (flags & WIN_MOVABLE)
        for (Int i = Touches.count - 1; i >= 0; i--)
          if (Touches[i].guiObj == this) move(Touches[i].delta);
    }
    if ((flags & (WIN_ACTIVATE_ON_HOVER | WIN_DEACTIVATE_ON_LEAVE)) && !IsType(g.openMenu, GO_CMENU)) {
      if ((flags & WIN_DEACTIVATE_ON_LEAVE) && g.activeWindow == this && g.mouseFocusWindow != this)
        deactivate();
      else if ((flags & WIN_ACTIVATE_ON_HOVER) && g.activeWindow != this && g.mouseFocusWindow == this &&
               !mouseOver)
        activate();
    }
    if (g.wheelTarget == this && TheMouse.wheel && (flags & WIN_RESIZABLE)) {
      const float s = ScaleFactor(float(TheMouse.wheel) * 0.3f);
      // Both sides scale by the same s about the top-left corner. With s = 2, x 0 to 0.4 and y 0.5
      // to 0.8 become 0 to 0.8 and 0.2 to 0.8.
      setRect(Rect(rect.min.x, rect.max.y - (rect.max.y - rect.min.y) * s,
                   rect.min.x + (rect.max.x - rect.min.x) * s, rect.max.y));
    }
    const Bool activeApp = g.activeWindow == this && TheApp.active();
    const float step = 10 * Clock.delta;
    AdjustSat(hoverLit, activeApp || g.mouseFocusWindow == this, step);
    AdjustSat(activeLit, activeApp, step);
    if (fade == FADE_IN) {
      alpha += 5 * Clock.delta;
      if (alpha > 1) {
        alpha = 1;
        fade = FADE_NONE;
      }
    } else if (fade == FADE_OUT) {
      alpha -= 5 * Clock.delta;
      if (alpha < 0) {
        // fade and alpha are put back before hiding, so a window shown again later is opaque and
        // can be found by the pointer.
        fade = FADE_NONE;
        alpha = 1;
        hide();
      }
    }
    flash -= 40 * Clock.delta;
    if (flash < 0) flash = 0;
  }
  // Stored after the hover rule above, which therefore sees last frame's value and activates only
  // as the pointer enters, not in each frame it stays.
  mouseOver = g.mouseFocusWindow == this;
  for (Button& b : buttons) b.update(c);
  children.update(ctx(pc));
}

void Window::drawContent(const GuiCtx& c) {
  const Rect r = rect + c.offset;
  if (style) style->draw(r);
  if (barVisible) {
    const float left = r.min.x, top = r.max.y, width = r.max.x - r.min.x;
    Gui& g = TheGui;
    // At rest the factor is 0.85 for an inactive bar and 1 for an active one; while flash runs
    // down to 0 its sine swings this by up to 0.15 either way.
    if (const Image* bar = g.images[GUI_IMAGE_WIN_BAR])
      bar->drawBorder(ColorMul(Color(255, 255, 255, 255), (std::sin(flash) + activeLit) * 0.15f + 0.85f),
                      Color(0, 0, 0, 0), Rect(left, top - barHeight, left + width, top), 0.007f, 0.25f);
    TextStyle ts = g.textStyles[GUI_TS_TITLE];
    ts.color = ColorMul(ts.color, hoverLit * 0.15f + 0.85f);
    ts.size = Vec2(0.87f * barHeight, 0.87f * barHeight);
    const Rect clip = c.clip & Rect(left, top - barHeight, left + width - 0.01f, top);
    D.clip(&clip);
    if (title.length) ts.draw(left + 0.2f * barHeight, top - 0.5f * barHeight, title.data);
  }
  for (Button& b : buttons) b.draw(c);
  children.draw(ctx(c));
}

void Window::draw(const GuiCtx& c) {
  if (hidden || c.hidden) return;
  Renderer& R = TheRenderer;
  Image& copy = R.copyImage();
  // A partly faded window is first painted whole and then blended once, so overlapping pieces do
  // not show through each other. Without the copy texture or the shader it is painted directly, at
  // full strength.
  const Bool offscreen = alpha != 1 && copy.texture && MainShader.DrawC;
  Byte before = 0;
  if (offscreen) {
    D.clip(nullptr);
    R.setRT(&copy, nullptr, nullptr, nullptr, &R.depthShared, false);
    copy.clearHw(Vec4(0, 0, 0, 0));
    before = D.alpha(ALPHA_BLEND_MAX);
  } else {
    D.clip(&c.clip);
  }
  drawContent(c);
  if (offscreen) {
    D.clip(&c.clip);
    D.alpha(ALPHA_BLEND);
    R.setRT(&R.backBuffer, nullptr, nullptr, nullptr, &R.depthShared, false);
    Rect r = rect + c.offset;
    // A style may reach beyond the window's rect, and the copied area has to include that margin.
    if (style) r = style->extendRect(r);
    MainShader.Color[0]->set(ColorAlpha(alpha));
    MainShader.Color[1]->set(Vec4(0, 0, 0, 0));
    MainShader.DrawC->draw(&copy, &r);
    D.alpha(before);
  }
}

void Window::del() {
  children.del();
  for (Int i = CLOSE; i >= MINIMIZE; i--) buttons[i].del();
  resetFields();
  GuiObj::del();
}

// ---------------------------------------------------------------- saved record

void Window::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(2);
  // load reads these back in the same order, and its minimum of 43 bytes counts them: 1 + 4 + 16 +
  // 1 + 1 + 12 = 35, plus 4 for each string length.
  f << flags << level << client.min.x << client.min.y << client.max.x << client.max.y << Byte(!barVisible)
    << fade << barHeight << alpha << flash;
  f.putString(title);
  const Char* styleName = style ? GuiStyles.name(style) : nullptr;
  f.putString(styleName);
  for (Button& b : buttons) b.save(f);
}

Bool Window::load(File& f) {
  del();
  if (!GuiObj::load(f)) {
    del();
    return false;
  }
  UInt ver = 0;
  f.getVarUInt(ver);
  // flags .. flash: 35 bytes, then two string lengths.
  if (ver > 2 || f.left() < 43) {
    del();
    return false;
  }
  type = GO_WINDOW;
  Byte barHidden = 0;
  f >> flags >> level >> client.min.x >> client.min.y >> client.max.x >> client.max.y >> barHidden >> fade >>
      barHeight >> alpha >> flash;
  barVisible = !barHidden;
  Str styleName;
  const Bool ok = ver == 2   ? LoadStr(f, title) && LoadStr(f, styleName)
                  : ver == 1 ? LoadStrOld16(f, title) && LoadStrOld16(f, styleName)
                             : LoadStrOld8(f, title) && LoadStrOld8(f, styleName);
  if (!ok) {
    del();
    return false;
  }
  style = styleName.length ? GuiStyles.require(styleName) : &TheGui.windowStyle;
  static const Int skins[3] = {GUI_IMAGE_WIN_MINIMIZE, GUI_IMAGE_WIN_MAXIMIZE, GUI_IMAGE_WIN_CLOSE};
  for (Int i = 0; i < 3; i++) {
    Button& b = buttons[i];
    if (!b.load(f)) {
      del();
      return false;
    }
    b.parent = this;
    if (!b.image || b.image == TheGui.images[GUI_IMAGE_BUTTON]) b.image = TheGui.images[skins[i]];
  }
  buttons[CLOSE].setFunc(HideWindow, this);
  return true;
}

}  // namespace OE
