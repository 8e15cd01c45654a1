/*
 * Starts each pass over the GUI tree by giving the child list a context made by ctx. A desktop
 * that is not the current one marks that context hidden and disabled.
 */
#include "engine/gui/desktop.h"

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/gui/gui.h"

namespace OE {

namespace {

// The desktop's rectangle grown so that the mouse on the screen edge still counts.
constexpr float EDGE = 3.5e-5f;

}  // namespace

Desktop::Desktop() {
  type = GO_DESKTOP;
  // Centred on the origin and read once, so a later change of display size is not picked up here.
  rect = Rect(-D.w, -D.h, D.w, D.h);
}

Desktop::~Desktop() { Desktop::del(); }

void Desktop::del() {
  children.del();
  active = nullptr;
  GuiObj::del();
}

GuiCtx Desktop::ctx() const {
  GuiCtx c;
  const Bool current = TheGui.desktop == this;
  c.hidden = !current;
  c.disabled = !current || disabled;
  c.offset = Vec2(0, 0);
  c.clip = c.client = rect;
  return c;
}

void Desktop::addChild(GuiObj* child) { children.add(child, this); }

Bool Desktop::removeChild(GuiObj* child) {
  const Bool removed = children.remove(child);
  // Cleared so that active does not point to a child that has left.
  if (active == child) active = nullptr;
  return removed;
}

void Desktop::findMouseOver() {
  const GuiCtx c = ctx();
  Rect grown = rect;
  grown.extend(EDGE);
  // Set first so that a child under the mouse can replace it.
  if (Inside(TheMouse.pos, grown)) TheGui.underMouse = this;
  children.findMouseOver(c);
}

GuiObj* Desktop::test(const Vec2& pos) {
  if (GuiObj* hit = children.test(ctx(), pos)) return hit;
  Rect grown = rect;
  grown.extend(EDGE);
  return Inside(pos, grown) ? this : nullptr;
}

void Desktop::update() { children.update(ctx()); }

void Desktop::draw() { children.draw(ctx()); }

}  // namespace OE
