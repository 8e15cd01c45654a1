/*
 * A scrolling panel whose scroll state lives in its two slide bars: their length is the content
 * size and their offset the scroll. layout() turns rect and those lengths into the content area
 * and the bars' ranges and rectangles. ctx() turns content and the offsets into the clip and
 * origin with which the children are updated, hit-tested and drawn. Adding or removing children
 * does not lay out, so virtualSize(), layout() or setRect() has to follow before the bars match
 * the new content.
 */
#include "engine/gui/region.h"

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/file.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"
#include "engine/math/scalar.h"

namespace OE {

Region::~Region() { Region::del(); }

void Region::resetFields() {
  kbFocus = 0;
  barSize = 0;
  content = Rect(0, 0, 0, 0);
  style = nullptr;
  active = nullptr;
}

void Region::del() {
  children.del();
  hBar.del();
  vBar.del();
  corner.del();
  resetFields();
  GuiObj::del();
}

Region& Region::create() {
  del();
  type = GO_REGION;
  kbFocus = 1;
  barSize = 0.05f;
  style = &TheGui.regionStyle;
  corner.create(Str());
  // SlideBar::create() leaves a bar scrollable, with page 1 and length 11. The range 0, 0 hides it
  // until layout() finds content that overflows.
  for (SlideBar* b : {&hBar, &vBar}) {
    b->create();
    b->setRange(0, 0);
  }
  for (GuiObj* o : {static_cast<GuiObj*>(&corner), static_cast<GuiObj*>(&hBar), static_cast<GuiObj*>(&vBar)})
    o->parent = this;
  corner.kbFocus = 0;
  hBar.kbFocus = vBar.kbFocus = 0;
  corner.image = TheGui.images[GUI_IMAGE_BUTTON];
  return *this;
}

Region& Region::create(const Rect& r) {
  create();
  setRect(r);
  return *this;
}

GuiCtx Region::ctx(const GuiCtx& parent) const {
  GuiCtx c(parent, hidden, disabled);
  c.client = content + parent.offset;
  c.clip = parent.clip & c.client;
  // Child coordinates start at the top left of content and y grows upward, so scrolling right
  // lowers the origin's x and scrolling down raises its y. With content.min.x 0.2 and a horizontal
  // offset of 0.5 the origin is at -0.3, and a child at x 0.5 shows at 0.2, the left edge.
  c.offset = Vec2(c.client.min.x - hBar.offset, c.client.max.y + vBar.offset);
  D.alignToPixel(c.offset);
  return c;
}

void Region::addChild(GuiObj* child) {
  float right = 0, down = 0;
  // The lengths can only grow here; a hidden child or one without an extent leaves them as they
  // are.
  if (!child->hidden && child->extent(right, down)) {
    if (right > hBar.length) hBar.length = right;
    if (down > vBar.length) vBar.length = down;
  }
  children.add(child, this);
  if (!active && child->canKbFocus()) active = child;
}

Bool Region::removeChild(GuiObj* child) {
  const Bool removed = children.remove(child);
  if (active == child) active = nullptr;
  return removed;
}

Int Region::removeChildren(GuiObj* const* objects, Int n) {
  const Int removed = children.remove(objects, n);
  // Tests the parent left after the removal instead of searching objects for active, so the
  // objects must still be alive here.
  if (active && active->parent != this) active = nullptr;
  return removed;
}

Region& Region::virtualSize(const Vec2* size) {
  if (size) {
    hBar.length = size->x;
    vBar.length = size->y;
  } else {
    // Starting from zero lets the content shrink again after children were removed or hidden.
    hBar.length = vBar.length = 0;
    for (Int i = children.count() - 1; i >= 0; i--) {
      const GuiObj* c = children[i];
      float right = 0, down = 0;
      if (!c || c->hidden || !c->extent(right, down)) continue;
      if (right > hBar.length) hBar.length = right;
      if (down > vBar.length) vBar.length = down;
    }
  }
  layout();
  return *this;
}

// A bar takes room from the other axis, so the height is tested again once the horizontal bar has
// taken its strip. In a 1 by 1 rect with barSize 0.05, content 1.2 wide and 0.97 high fits
// vertically at first, but not in the 0.95 left above the horizontal bar, so both bars show. The
// 0.0002 tolerance equals the one in SlideBar::setRange(), which keeps the room reserved here in
// step with the bars' own hidden flags.
void Region::layout() {
  const float W = hBar.length, H = vBar.length, s = barSize;
  content = rect;
  Bool needV = false;
  if (H > content.max.y - content.min.y + 0.0002f) {
    needV = true;
    content.max.x -= s;
  }
  if (W > content.max.x - content.min.x + 0.0002f) {
    content.min.y += s;
    if (!needV && H > content.max.y - content.min.y + 0.0002f) content.max.x -= s;
  }
  hBar.setRange(content.max.x - content.min.x, W);
  hBar.setRect(Rect(rect.min.x, rect.min.y, content.max.x, rect.min.y + s));
  vBar.setRange(content.max.y - content.min.y, H);
  vBar.setRect(Rect(rect.max.x - s, content.min.y, rect.max.x, rect.max.y));
  corner.setRect(Rect(rect.max.x - s, rect.min.y, rect.max.x, rect.min.y + s));
  corner.hidden = hBar.hidden || vBar.hidden;
}

void Region::setRect(const Rect& r) {
  GuiObj::setRect(r);
  layout();
}

// The size is unchanged, so no layout is needed. The children are not touched: their origin
// follows content through ctx().
void Region::move(const Vec2& d) {
  GuiObj::move(d);
  content.min += d;
  content.max += d;
  corner.move(d);
  hBar.move(d);
  vBar.move(d);
}

// ---------------------------------------------------------------- per frame

void Region::pan(const Vec2& m) {
  // y grows upward while the vertical offset grows downward, hence the minus: a movement of (0.1,
  // -0.05) adds 0.2 to the horizontal offset and 0.1 to the vertical one.
  hBar.moveTo(hBar.offset + 2 * m.x, true, false);
  vBar.moveTo(vBar.offset - 2 * m.y, true, false);
}

void Region::update(const GuiCtx& pc) {
  const GuiCtx c(pc, hidden, disabled);
  corner.update(c);
  if (corner.on) {
    if (TheGui.mouseFocus == &corner) {
      TheMouse.freeze();
      // The cursor stays frozen, so the pan follows the device's movement.
      pan(TheMouse.smoothed);
    }
    for (Int i = 0; i < Touches.count; i++)
      if (Touches[i].guiObj == &corner) pan(Touches[i].delta);
  }
  hBar.update(c);
  vBar.update(c);
  // Built last, so the children already see the offsets that the pan and the bars set in this
  // frame.
  children.update(ctx(pc));
}

void Region::findMouseOver(const GuiCtx& pc) {
  if (!hidden && !pc.hidden && Inside(TheMouse.pos, (rect + pc.offset) & pc.clip)) {
    Gui& g = TheGui;
    g.underMouse = this;
    // The vertical bar is preferred for the wheel. This comes before the calls below, so a bar or
    // a nested region under the mouse can still claim the wheel for itself.
    if (vBar.scrollable)
      g.wheelTarget = &vBar;
    else if (hBar.scrollable)
      g.wheelTarget = &hBar;
    const GuiCtx c(pc, hidden, disabled);
    corner.findMouseOver(c);
    hBar.findMouseOver(c);
    vBar.findMouseOver(c);
  }
  children.findMouseOver(ctx(pc));
}

GuiObj* Region::test(const GuiCtx& pc, const Vec2& p) {
  if (hidden || pc.hidden) return nullptr;
  if (!Inside(p, (rect + pc.offset) & pc.clip)) return nullptr;
  // The reverse of the drawing order, so what is drawn last is hit first; the region itself
  // answers for its bare background.
  if (GuiObj* hit = children.test(ctx(pc), p)) return hit;
  const GuiCtx c(pc, hidden, disabled);
  if (GuiObj* hit = vBar.test(c, p)) return hit;
  if (GuiObj* hit = hBar.test(c, p)) return hit;
  if (GuiObj* hit = corner.test(c, p)) return hit;
  return this;
}

void Region::draw(const GuiCtx& pc) {
  if (hidden || pc.hidden) return;
  D.clip(&pc.clip);
  if (style) style->draw(rect + pc.offset);
  corner.draw(pc);
  hBar.draw(pc);
  vBar.draw(pc);
  children.draw(ctx(pc));
  Gui& g = TheGui;
  if (kbFocus && g.kbFocus && hasAncestor(g.kbFocus)) {
    // Drawing the children can leave a narrower clip set, which would cut the highlight around the
    // whole rect.
    D.clip(&pc.clip);
    g.drawKbHighlight(rect + pc.offset);
  }
}

// ---------------------------------------------------------------- saved record

void Region::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(1);
  f << kbFocus << barSize << content.min.x << content.min.y << content.max.x << content.max.y;
  corner.save(f);
  hBar.save(f);
  vBar.save(f);
  const Char* name = style ? GuiStyles.name(style) : nullptr;
  f.putString(name);
}

Bool Region::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  // kbFocus .. content: 21 bytes.
  if (ver > 1 || f.left() < 21) {
    del();
    return false;
  }
  type = GO_REGION;
  f >> kbFocus >> barSize >> content.min.x >> content.min.y >> content.max.x >> content.max.y;
  // The parts are read in the order save() wrote them. After one fails the rest are skipped, as
  // the file position no longer matches a record start, and del() then clears what was read.
  Bool ok = corner.load(f);
  corner.parent = this;
  ok = ok && hBar.load(f);
  hBar.parent = this;
  ok = ok && vBar.load(f);
  vBar.parent = this;
  Str name;
  ok = ok && (ver == 1 ? LoadStr(f, name) : LoadStrOld8(f, name));
  if (!ok) {
    del();
    return false;
  }
  style = name.length ? GuiStyles.require(name) : &TheGui.regionStyle;
  return true;
}

}  // namespace OE
