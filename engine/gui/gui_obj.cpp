/*
 * Keeps the tree of GUI objects and the shared pointers in TheGui in step while objects are added,
 * shown, raised, hidden and destroyed. A child list is sorted by layer: update and draw run from
 * back to front, hit tests from front to back. Activation closes unrelated context menus, records
 * the path to the object in its parents' active slots, then follows those slots down from the
 * current desktop to find the keyboard focus. Deactivation, run by hiding and deletion, takes the
 * shared pointers off an object while its parent link still exists. Saved base records are read
 * with length checks.
 */
#include "engine/gui/gui_obj.h"

#include <vector>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/file.h"
#include "engine/gui/gui.h"

namespace OE {

// ---------------------------------------------------------------- context

GuiCtx::GuiCtx(const GuiCtx& p, Bool h, Bool d) : GuiCtx(p) {
  // A flag set on a container reaches its whole subtree: the OR can switch it on for the children
  // but not off again.
  hidden = Byte(hidden | h);
  disabled = Byte(disabled | d);
}

// ---------------------------------------------------------------- child list

namespace {

// 2 context menu, 1 window, 0 everything else.
Int Layer(const GuiObj* o) { return o->type == GO_CMENU ? 2 : o->type == GO_WINDOW ? 1 : 0; }

}  // namespace

GuiObjChildren::~GuiObjChildren() { del(); }

Int GuiObjChildren::find(const GuiObj* child) const {
  for (Int i = children.count - 1; i >= 0; i--)
    if (children[i] == child) return i;
  return -1;
}

// Level counts only between two windows. Against any other type a window has its plain layer, so
// no level lifts it over a context menu.
Int GuiObjChildren::compare(const GuiObj* a, const GuiObj* b) {
  if (a->type == GO_WINDOW && b->type == GO_WINDOW) {
    const Int la = static_cast<const Window*>(a)->level, lb = static_cast<const Window*>(b)->level;
    return la < lb ? -1 : la > lb ? 1 : 0;
  }
  const Int la = Layer(a), lb = Layer(b);
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// Inserts after the last child that does not sort above the new one. With layers 0, 0, 1, 2 a new
// plain object goes to index 2: in front of its equals, behind the window.
void GuiObjChildren::add(GuiObj* child, GuiObj* container) {
  // This comes before the search, because when the old parent is this same container the removal
  // shifts the indices.
  if (child->parent) child->parent->removeChild(child);
  Int lo = 0, hi = children.count;
  while (lo < hi) {
    const Int mid = (lo + hi) / 2;
    if (compare(child, children[mid]) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  *children.insertNew(lo) = child;
  child->parent = container;
  child->parentChanged();
  changed = 1;
}

Bool GuiObjChildren::remove(GuiObj* child) {
  const Int i = find(child);
  if (i < 0) return false;
  children.remove(i, true);
  child->parent = nullptr;
  changed = 1;
  return true;
}

Int GuiObjChildren::remove(GuiObj* const* objects, Int n) {
  if (n <= 0 || !children.count) return 0;
  // The listed objects are marked through their parent links (kept aside meanwhile): one pass
  // over the list then tells them apart without a search or a sort.
  static Byte listed_mark, removed_mark;
  GuiObj* const listed = reinterpret_cast<GuiObj*>(&listed_mark);
  GuiObj* const removed = reinterpret_cast<GuiObj*>(&removed_mark);
  // Filled in order, so for an object listed twice the first slot holds the real parent and the
  // second holds the mark. Walking back from the end therefore finishes with the real one.
  std::vector<GuiObj*> parents(size_t(n), nullptr);
  for (Int i = 0; i < n; i++)
    if (GuiObj* o = objects[i]) {
      parents[size_t(i)] = o->parent;
      o->parent = listed;
    }
  Int kept = 0;
  for (Int i = 0; i < children.count; i++) {
    GuiObj* c = children[i];
    // The second mark is tested as well, so that an object standing twice in the child list loses
    // both places.
    if (c && (c->parent == listed || c->parent == removed))
      c->parent = removed;
    else
      children[kept++] = c;
  }
  // Objects that were not in the list get their links back (the first entry of one listed
  // twice last).
  for (Int i = n - 1; i >= 0; i--)
    if (GuiObj* o = objects[i]) {
      if (o->parent == removed)
        o->parent = nullptr;
      else if (o->parent == listed)
        o->parent = parents[size_t(i)];
    }
  const Int gone = children.count - kept;
  if (gone) {
    children.setCount(kept);
    changed = 1;
  }
  return gone;
}

void GuiObjChildren::del() {
  for (Int i = children.count - 1; i >= 0; i--) {
    // A child's del can take further entries out with it, so the index may already lie past the
    // end of the shrunken list.
    if (i >= children.count) continue;
    GuiObj* c = children[i];
    if (c) c->del();
    // A child whose del does not leave the list is taken out here.
    const Int left = find(c);
    if (left >= 0) {
      children.remove(left, true);
      if (c) c->parent = nullptr;
    }
  }
  children.del();
  changed = 1;
}

// Moves the child forward past its equals and stops below the first one that sorts higher. Windows
// A and B of equal level under a menu, A raised: A, B, menu becomes B, A, menu.
void GuiObjChildren::toFront(GuiObj* child) {
  if (children.count < 2) return;
  const Int i = find(child);
  if (i < 0) return;
  Int j = i;
  while (j + 1 < children.count && compare(child, children[j + 1]) >= 0) {
    children[j] = children[j + 1];
    j++;
  }
  children[j] = child;
  if (j != i) changed = 1;
}

// Restores the order after one child's level has changed. Only strictly misplaced neighbours are
// passed, so among equals the child moves no further than it must.
void GuiObjChildren::resort(GuiObj* child) {
  if (children.count < 2) return;
  Int i = find(child);
  if (i < 0) return;
  while (i > 0 && compare(child, children[i - 1]) < 0) {
    children[i] = children[i - 1];
    children[--i] = child;
    changed = 1;
  }
  while (i + 1 < children.count && compare(child, children[i + 1]) > 0) {
    children[i] = children[i + 1];
    children[++i] = child;
    changed = 1;
  }
}

Bool GuiObjChildren::switchFocus(GuiObj* from, Bool forward) {
  const Int n = children.count;
  if (n < 2) return false;
  const Int start = find(from);
  if (start < 0) return false;
  // Adding n - 1 modulo n steps back by one without a negative index: with 4 children, from 0 the
  // walk goes to (0 + 3) % 4 = 3.
  const Int step = forward ? 1 : n - 1;
  for (Int i = (start + step) % n; i != start; i = (i + step) % n) {
    GuiObj* c = children[i];
    if (c && c->takesKbFocus()) {
      c->activate();
      if (c->type == GO_TEXTLINE && !c->disabled) c->tabSelect();
      return true;
    }
  }
  return false;
}

// Updates the children although an update may add, remove or reorder them. If B in A, B, C removes
// A, C slides into B's index and would be skipped, so the scan starts again from 0; the updated
// flags keep A's and B's code from running twice. A child is not touched after its own update,
// which may have destroyed it.
void GuiObjChildren::update(const GuiCtx& ctx) {
  for (Int i = 0; i < children.count; i++)
    if (children[i]) children[i]->updated = 0;
  for (;;) {
    changed = 0;
    Bool restart = false;
    for (Int i = 0; i < children.count; i++) {
      GuiObj* c = children[i];
      if (!c || c->updated) continue;
      c->updated = 1;
      c->update(ctx);
      if (changed) {
        restart = true;
        break;
      }
    }
    if (!restart) break;
  }
}

void GuiObjChildren::draw(const GuiCtx& ctx) {
  for (Int i = 0; i < children.count; i++)
    if (children[i]) children[i]->draw(ctx);
}

// The topmost child is asked first and the first hit wins, so an object in front hides the ones
// behind it from the test.
GuiObj* GuiObjChildren::test(const GuiCtx& ctx, const Vec2& pos) {
  for (Int i = children.count - 1; i >= 0; i--)
    if (children[i])
      if (GuiObj* hit = children[i]->test(ctx, pos)) return hit;
  return nullptr;
}

// Runs from the back: each object under the pointer overwrites underMouse, which leaves the
// frontmost one in it.
void GuiObjChildren::findMouseOver(const GuiCtx& ctx) {
  for (Int i = 0; i < children.count; i++)
    if (children[i]) children[i]->findMouseOver(ctx);
}

// ---------------------------------------------------------------- object base

GuiObj::~GuiObj() { delBase(); }

void GuiObj::delBase() {
  // Qualified, because the destructor runs this when the derived part is already gone. It must
  // come before the parent link is cleared, since the focus falls back to that parent.
  GuiObj::deactivate();
  if (parent) parent->removeChild(this);
  rect = Rect(0, 0, 0, 0);
  user = nullptr;
  type = GO_NONE;
  hidden = disabled = 0;
  desc.del();
  parent = nullptr;
}

void GuiObj::del() {
  deactivate();
  if (parent) parent->removeChild(this);
  rect = Rect(0, 0, 0, 0);
  user = nullptr;
  type = GO_NONE;
  hidden = disabled = 0;
  desc.clear();
  parent = nullptr;
}

void GuiObj::hide() {
  if (hidden) return;
  // Set before deactivate, which may call hide on this same object when it is an open context
  // menu; the test above then ends the recursion.
  hidden = 1;
  deactivate();
}

void GuiObj::show() { hidden = 0; }

void GuiObj::setDesc(Str text) { desc = text; }

// Children are told of the new rectangle from the last to the first, with the index checked again
// each time because parentChanged may alter the list.
void GuiObj::setRect(const Rect& r) {
  rect = r;
  if (GuiObjChildren* list = childList())
    for (Int i = list->count() - 1; i >= 0; i--)
      if (i < list->count() && (*list)[i]) (*list)[i]->parentChanged();
}

void GuiObj::move(const Vec2& d) {
  rect.min += d;
  rect.max += d;
}

// The top-left corner stays put. Y grows upward, so a positive d.y lowers the bottom edge: a
// bottom of -0.3 with d.y 0.1 becomes -0.4. Shrinking stops at zero width or height.
void GuiObj::resize(const Vec2& d) {
  Rect r = rect;
  r.max.x += d.x;
  if (r.max.x < r.min.x) r.max.x = r.min.x;
  r.min.y -= d.y;
  if (r.min.y > r.max.y) r.min.y = r.max.y;
  setRect(r);
}

// Places the top-left corner, (min.x, max.y), at p.
void GuiObj::pos(const Vec2& p) { move(Vec2(p.x - rect.min.x, p.y - rect.max.y)); }

void GuiObj::size(const Vec2& s) {
  const float w = s.x > 0 ? s.x : 0, h = s.y > 0 ? s.y : 0;
  setRect(Rect(rect.min.x, rect.max.y - h, rect.min.x + w, rect.max.y));
}

void GuiObj::update(const GuiCtx&) {}
void GuiObj::draw(const GuiCtx&) {}

GuiObj* GuiObj::test(const GuiCtx& ctx, const Vec2& p) {
  if (hidden || ctx.hidden) return nullptr;
  return Inside(p, (rect + ctx.offset) & ctx.clip) ? this : nullptr;
}

void GuiObj::findMouseOver(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  if (Inside(TheMouse.pos, (rect + ctx.offset) & ctx.clip)) TheGui.underMouse = this;
}

void GuiObj::parentChanged() {}

void GuiObj::clearActiveChild(GuiObj* c) {
  if (hasActiveSlot() && activeChild() == c) setActiveChild(nullptr);
}

Vec2 GuiObj::innerSize() const { return Vec2(rect.max.x - rect.min.x, rect.max.y - rect.min.y); }

Vec2 GuiObj::childOrigin() const {
  if (type == GO_TABS) return Vec2(0, 0);
  return Vec2(rect.min.x, rect.max.y);
}

// ---------------------------------------------------------------- saved record

namespace {

// The string's stored length, then back to its start; false when the stream cannot hold it.
Bool StringFits(File& f, Int charBytes, Int terminator) {
  // Checks the four length bytes first, then the whole text. A current length of 0x80000003 means
  // 3 UTF-16 units, so 4 + 6 = 10 bytes must be left; the older UTF-16 form with length 3 needs 4
  // + (3 + 1) * 2 = 12.
  if (f.left() < 4) return false;
  UInt len = 0;
  f >> len;
  f.skip(-4);
  ULong need = 0;
  if (charBytes == 0)  // the current form: bit 31 marks UTF-16
    need = (len & 0x80000000u) ? ULong(len & 0x7FFFFFFFu) * 2 : len;
  else
    need = (ULong(len) + ULong(terminator)) * ULong(charBytes);
  return f.left() >= 4 + need;
}

}  // namespace

Bool LoadStr(File& f, Str& s) {
  if (!StringFits(f, 0, 0)) return false;
  f.getString(s);
  return true;
}

Bool LoadStrOld16(File& f, Str& s) {
  if (!StringFits(f, 2, 1)) return false;
  s = f.getStringOld();
  return true;
}

Bool LoadStrOld8(File& f, Str& s) {
  if (!StringFits(f, 1, 1)) return false;
  s = f.getStringOldNarrow();
  return true;
}

void GuiObj::save(File& f) {
  // The version is followed by two flag bytes and four floats, the 18 bytes that load asks for,
  // and then the description. Type and user pointer are not stored.
  f.putVarUInt(2);
  f << hidden << disabled << rect.min.x << rect.min.y << rect.max.x << rect.max.y;
  f.putString(desc);
}

Bool GuiObj::load(File& f) {
  UInt ver = 0;
  f.getVarUInt(ver);
  if (ver > 2) return false;
  // A record cut short fails instead of keeping zeros from past the end.
  if (f.left() < 18) return false;
  f >> hidden >> disabled >> rect.min.x >> rect.min.y >> rect.max.x >> rect.max.y;
  // Version 1 holds the description in the older UTF-16 form; version 0 has none and leaves desc
  // as it was.
  if (ver == 1) return LoadStrOld16(f, desc);
  if (ver == 2) return LoadStr(f, desc);
  return true;
}

// On success the type is still GO_NONE, so the caller sets it once its own record has been
// accepted.
Bool LoadRecordStart(GuiObj& obj, File& f, UInt& version) {
  obj.del();
  // The qualified call reads just the base record. A virtual call would enter the class's own
  // load, which calls this function again.
  if (!obj.GuiObj::load(f)) {
    obj.del();
    return false;
  }
  version = 0;
  f.getVarUInt(version);
  return true;
}

void SwapRedBlue(Color& c) {
  const Byte t = c.r;
  c.r = c.b;
  c.b = t;
}

Bool PointerOn(const GuiObj* obj, Vec2& pos, Byte& state) {
  // Pushed counts as down for its frame: a press released in the same frame still points.
  if (TheGui.mouseFocus == obj && (TheMouse.buttons[0] & (KEY_ON | KEY_PUSHED))) {
    pos = TheMouse.pos;
    state = TheMouse.buttons[0];
    return true;
  }
  // Reached when the mouse does not hold obj. If nothing is found, pos and state are left
  // unwritten.
  for (Int i = Touches.count - 1; i >= 0; i--)
    if (Touches[i].guiObj == obj && (Touches[i].state & KEY_ON)) {
      pos = Touches[i].pos;
      state = Touches[i].state;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- tree

void GuiObj::setHidden(Bool h) {
  if (h)
    hide();
  else
    show();
}

void GuiObj::toggleActivate() {
  if (hidden)
    activate();
  else
    hide();
}

Int GuiObj::childNum() {
  GuiObjChildren* list = childList();
  return list ? list->count() : 0;
}

GuiObj* GuiObj::child(Int i) {
  GuiObjChildren* list = childList();
  return list && i >= 0 && i < list->count() ? (*list)[i] : nullptr;
}

void GuiObj::addChild(GuiObj* c) {
  // GO_NONE marks an object not yet created or already deleted; such an object is not put into a
  // container.
  if (!c || c->type == GO_NONE) return;
  addToContainer(c);
}

void GuiObj::removeChild(GuiObj* c) { removeFromContainer(c); }

Bool GuiObj::isType(Int t) const { return IsType(this, t); }

GuiObj* GuiObj::up() const {
  if (type == GO_CMENU)
    if (GuiObj* owner = menuOwner()) return owner;
  return parent;
}

// The walk starts at obj, so this is true when the receiver is obj itself or stands above it,
// context menu owners included.
Bool GuiObj::hasAncestor(const GuiObj* obj) const {
  for (const GuiObj* o = obj; o; o = o->up())
    if (o == this) return true;
  return false;
}

// The search includes this object itself; callers that want one strictly above start from up().
GuiObj* GuiObj::findParent(Int t) {
  for (GuiObj* o = this; o; o = o->up())
    if (o->type == t) return o;
  return nullptr;
}

GuiObj* GuiObj::firstNonMenu() {
  GuiObj* o = this;
  while (o && (o->type == GO_CMENU || o->type == GO_MENU)) o = o->type == GO_CMENU ? o->up() : o->parent;
  return o;
}

// Sums along parent links, not menu owners. A corner at (0.1, -0.2) in a parent whose origin is
// (1, 0.5) gives (1.1, 0.3).
Vec2 GuiObj::absPos() const {
  Vec2 p(rect.min.x, rect.max.y);
  for (const GuiObj* a = parent; a; a = a->parent) p += a->childOrigin();
  return p;
}

Vec2 GuiObj::clientSize() const { return innerSize(); }

// Gives the right and bottom edges as distances from the parent's content origin. Children hang
// below it at negative y, so a rectangle with min.y -0.3 reaches 0.3 down. A list reports its
// inner size without its position. For other types the outputs stay unwritten.
Bool GuiObj::extent(float& right, float& down) const {
  switch (type) {
    case GO_LIST: {
      const Vec2 s = innerSize();
      right = s.x;
      down = s.y;
      return true;
    }
    case GO_BUTTON: case GO_CHECKBOX: case GO_COMBOBOX: case GO_CUSTOM: case GO_IMAGE: case GO_MENU:
    case GO_PROGRESS: case GO_REGION: case GO_SLIDEBAR: case GO_SLIDER: case GO_TABS: case GO_TEXT:
    case GO_TEXTLINE: case GO_VIEWPORT: case GO_WINDOW:
      right = rect.max.x;
      down = -rect.min.y;
      return true;
    default:
      return false;
  }
}

Bool GuiObj::canKbFocus() const {
  switch (type) {
    case GO_BUTTON: case GO_CHECKBOX: case GO_COMBOBOX: case GO_CUSTOM: case GO_SLIDEBAR: case GO_SLIDER:
      return kbFocusFlag() && !hidden && !disabled;
    case GO_CMENU: case GO_MENU: case GO_REGION: case GO_TABS: case GO_UNUSED: case GO_TEXTLINE:
    case GO_VIEWPORT: case GO_WINDOW:
      return !hidden && !disabled;
    // A list qualifies even while hidden or disabled, unlike the types above.
    case GO_LIST:
      return true;
    default:
      return false;
  }
}

// Stricter than canKbFocus, for the walk of switchFocus: buttons are skipped when the highlight is
// fully transparent, and a text line must also have its own flag set. Without that flag it can
// still be focused through setKeyboardFocus.
Bool GuiObj::takesKbFocus() const {
  if (!canKbFocus()) return false;
  switch (type) {
    case GO_BUTTON: return TheGui.kbHighlight.a != 0;
    case GO_TABS: case GO_VIEWPORT: case GO_WINDOW: return false;
    case GO_TEXTLINE: return kbFocusFlag();
    default: return true;
  }
}

void GuiObj::hideFunc(void* user) {
  if (user) static_cast<GuiObj*>(user)->hide();
}

// The focus need not end on obj. If obj has an active child of its own, the chain goes on to it,
// so activating a window returns the focus to the child it last held. Null clears the focus but
// keeps the slots.
void GuiObj::setKeyboardFocus(GuiObj* obj) {
  Gui& g = TheGui;
  if (!obj) {
    g.kbFocus = nullptr;
    return;
  }
  if (obj->type == GO_DESKTOP) obj->setActiveChild(nullptr);
  // An object that cannot take the focus empties its parent's slot, which makes the chain end at
  // that parent.
  for (GuiObj* o = obj; o->parent; o = o->parent)
    if (o->parent->hasActiveSlot()) o->parent->setActiveChild(o->canKbFocus() ? o : nullptr);
  if (!g.desktop) return;
  GuiObj* cur = g.desktop;
  for (;;) {
    g.kbFocus = cur;
    // A container that names itself as the next object would otherwise loop forever.
    GuiObj* next = cur->kbChainNext();
    if (!next || next == cur) break;
    cur = next;
  }
}

void GuiObj::toFront() {
  if (parent)
    if (GuiObjChildren* list = parent->childList()) list->toFront(this);
}

void GuiObj::windowsToFront() {
  for (GuiObj* o = this; o; o = o->parent)
    if (o->type == GO_WINDOW) o->toFront();
}

void GuiObj::resortInParent() {
  if (parent)
    if (GuiObjChildren* list = parent->childList()) list->resort(this);
}

// ---------------------------------------------------------------- activation

void GuiObj::activate() {
  Gui& g = TheGui;
  // Closes open menus from the innermost outward and stops at one that contains this object, so
  // activating an entry of a submenu keeps its menus open.
  for (GuiObj* m = g.openMenu; IsType(m, GO_CMENU);) {
    if (m->hasAncestor(this)) break;
    GuiObj* next = m->parent;
    m->hide();
    m = next;
  }
  // The desktop must be set before the focus is, because the focus chain starts from it.
  if (type == GO_DESKTOP) g.desktop = static_cast<Desktop*>(this);
  // Showing comes first: a hidden object fails canKbFocus for most types and would clear its
  // parent's slot.
  show();
  setKeyboardFocus(this);
  windowsToFront();

  g.openMenu = nullptr;
  for (GuiObj* o = this; o; o = o->parent)
    if (o->type == GO_CMENU) {
      g.openMenu = o;
      break;
    }
  // findParent follows menu owners, so a context menu opened from a window keeps that window
  // active.
  g.activeWindow = static_cast<Window*>(findParent(GO_WINDOW));
  g.menuBarWindow = nullptr;
  // Picks the nearest window on the parent path that has a menu among its children; windows
  // without one are passed over.
  for (GuiObj* o = this; o && !g.menuBarWindow; o = o->parent) {
    if (o->type != GO_WINDOW) continue;
    GuiObjChildren& list = static_cast<Window*>(o)->children;
    for (Int i = list.count() - 1; i >= 0; i--)
      if (IsType(list[i], GO_MENU)) {
        g.menuBarWindow = static_cast<Window*>(o);
        break;
      }
  }
}

void GuiObj::deactivate() {
  Gui& g = TheGui;
  // Hides the open context menus at or below this object, climbing until a parent is no context
  // menu or lies outside it.
  for (GuiObj* m = g.openMenu; IsType(m, GO_CMENU) && hasAncestor(m);) {
    GuiObj* next = m->parent;
    m->hide();
    m = next;
  }
  if (parent && parent->hasActiveSlot() && parent->activeChild() == this) parent->clearActiveChild(this);
  if (g.desktop == this) g.desktop = nullptr;

  auto within = [this](const GuiObj* p) { return p && hasAncestor(p); };
  // The nearest object of a type above this one, through menu owners and parents.
  auto above = [this](Int t) -> GuiObj* { return up() ? up()->findParent(t) : nullptr; };
  // The nearest context menu that encloses this object, if there is one, becomes the open menu
  // again.
  if (within(g.openMenu)) {
    g.openMenu = nullptr;
    for (GuiObj* o = parent; o; o = o->parent)
      if (o->type == GO_CMENU) {
        g.openMenu = o;
        break;
      }
  }
  if (within(g.mouseFocusViewport)) g.mouseFocusViewport = above(GO_VIEWPORT);
  if (within(g.activeWindow)) g.activeWindow = static_cast<Window*>(above(GO_WINDOW));
  if (within(g.mouseFocusWindow)) g.mouseFocusWindow = static_cast<Window*>(above(GO_WINDOW));
  if (within(g.menuBarWindow)) g.menuBarWindow = nullptr;
  // Keyboard focus and underMouse fall back to the direct parent, which is null for a root; mouse
  // focus and wheel target are simply dropped.
  if (within(g.kbFocus)) g.kbFocus = parent;
  if (within(g.mouseFocus)) g.mouseFocus = nullptr;
  if (within(g.underMouse)) g.underMouse = parent;
  if (within(g.wheelTarget)) g.wheelTarget = nullptr;
  // The description's object is read by the draw: it must not outlive the object either.
  if (within(g.descObject)) g.descObject = nullptr;
  // Touches are compared with this object alone; those on its descendants keep their object.
  for (Int i = Touches.count - 1; i >= 0; i--)
    if (Touches[i].guiObj == this) Touches[i].guiObj = nullptr;
}

}  // namespace OE
