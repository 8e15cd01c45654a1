/*
 * Keeps a bar of top-level elements, each owning a context menu that is added to the desktop
 * rather than to the bar. Each update settles which element is lit, opens its menu when called
 * for, then works out again from TheGui.openMenu which element is open; draw only shows the
 * result. Neighbour requests and Alt taps go through requested, which outranks the mouse. Calls by
 * path find an element by the first part and hand the rest to its menu.
 */
#include "engine/gui/menu.h"

#include <new>

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/path_part.h"
#include "engine/graphics/image.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {

Menu::~Menu() { Menu::del(); }

void Menu::freeElms() {
  // create builds the elements with placement new, so their destructors are run by hand before the
  // storage is released.
  for (Int i = 0; i < elms.count; i++) elms[i].~Elm();
  elms.del();
}

void Menu::del() {
  freeElms();
  flags = 0;
  highlight = Color(0, 0, 0, 0);
  altFlag = 0;
  lit = requested = open = -1;
  GuiObj::del();
}

Menu& Menu::create(const MenuNode& node) {
  del();
  type = GO_MENU;
  const Int n = node.count();
  elms.setCount(n);
  for (Int i = 0; i < n; i++) {
    Elm* e = new (&elms[i]) Elm();
    const MenuNode& child = node[i];
    e->name = child.item.name;
    e->displayName = child.item.displayName;
    e->menu.create();
    e->menu.create(child, false);
    if (TheGui.desktop) TheGui.desktop->addChild(&e->menu);
    e->menu.owner = this;
  }
  lit = requested = open = -1;
  highlight = Color(128, 176, 255, 112);
  layout();
  return *this;
}

void Menu::layout() {
  TextStyle s = TheGui.textStyles[GUI_TS_MENU];
  float x = 0;
  for (Int i = 0; i < elms.count; i++) {
    Elm& e = elms[i];
    e.x = x;
    // The extra 0.8 of the text height is the gap around the centred name. A hidden element gets a
    // position too but takes no room, so the next one starts at the same x.
    e.width = s.textWidth(e.displayName) + 0.8f * s.size.y;
    if (!e.hidden) x += e.width;
  }
}

void Menu::parentChanged() {
  if (!parent) return;
  const float h = TheGui.textStyles[GUI_TS_MENU].size.y;
  if (parent->type == GO_DESKTOP)
    setRect(Rect(-D.w, D.h - h, D.w, D.h));
  else
    setRect(Rect(0, -h, parent->rect.max.x - parent->rect.min.x, 0));
}

GuiObj* Menu::kbChainNext() const {
  return open >= 0 && open < elms.count ? const_cast<CMenu*>(&elms[open].menu) : nullptr;
}

// ---------------------------------------------------------------- paths

Int Menu::element(const Char* name) const {
  for (Int i = elms.count - 1; i >= 0; i--)
    if (Equal(elms[i].name.data ? elms[i].name.data : u"", name ? name : u"")) return i;
  return -1;
}

Int Menu::split(const Str& path, const Char*& rest) const {
  const Char* p = path.data ? path.data : u"";
  const Char* end = p;
  while (*end && !IsSeparator(*end)) end++;
  Str first;
  // The first part is copied, but rest points into path's own text and is valid only while path
  // lives. A path of one part gives a null rest; one that ends in a separator gives an empty rest
  // that is not null.
  for (const Char* c = p; c < end; c++) first += *c;
  rest = *end ? end + 1 : nullptr;
  return element(first.data);
}

Menu& Menu::set(Str path, Bool on, Bool quiet) {
  const Char* rest = nullptr;
  const Int e = split(path, rest);
  // A path that names only the element is ignored here, since there is no entry of its menu to
  // switch.
  if (e >= 0 && rest) elms[e].menu.set(Str(rest), on, quiet);
  return *this;
}

Bool Menu::get(Str path) const {
  const Char* rest = nullptr;
  const Int e = split(path, rest);
  return e >= 0 && rest && elms[e].menu.get(Str(rest));
}

Bool Menu::exists(Str path) const {
  const Char* rest = nullptr;
  const Int e = split(path, rest);
  return e >= 0 && (!rest || elms[e].menu.exists(Str(rest)));
}

Menu& Menu::setState(Str path, Bool visible, Bool enabledNow) {
  const Char* rest = nullptr;
  const Int i = split(path, rest);
  // Only the element itself can be changed here; an unknown name or a longer path does nothing.
  if (i < 0 || rest) return *this;
  Elm& e = elms[i];
  e.menu.disabled = !enabledNow;
  if (Bool(e.hidden) != !visible) {
    e.hidden = !visible;
    if (TheGui.openMenu && e.menu.hasAncestor(TheGui.openMenu)) activate();
    layout();
  }
  return *this;
}

void Menu::requestNeighbour(const CMenu* from, Int direction) {
  Int at = -1;
  for (Int i = elms.count - 1; i >= 0 && at < 0; i--)
    if (elms[i].menu.hasAncestor(from)) at = i;
  if (at < 0) return;
  const Int n = elms.count;
  for (Int step = 1; step <= n; step++) {
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with 3 elements, at 0 and direction -1, it goes from -1 to 2. The last step comes back to
    // the starting element.
    const Int i = ((at + direction * step) % n + n) % n;
    if (enabled(i)) {
      requested = i;
      return;
    }
  }
}

// ---------------------------------------------------------------- per frame

void Menu::update(const GuiCtx& pc) {
  if (disabled || pc.disabled) return;
  Gui& g = TheGui;
  Keyboard& k = TheKeyboard;
  Mouse& m = TheMouse;
  Int firstShown = -1;
  for (Int i = 0; i < elms.count && firstShown < 0; i++)
    if (!elms[i].hidden) firstShown = i;

  // Alt taps.
  if ((k.states[OS::DIK_LMENU] & KEY_PUSHED) && g.menuBarWindow && findParent(GO_WINDOW) == g.menuBarWindow &&
      !hidden && !pc.hidden) {
    altFlag = 1;
  } else if (altFlag) {
    const Bool altKey = k.key == OS::VK_MENU || k.key == OS::VK_LMENU || k.key == OS::VK_RMENU;
    Bool other = k.character || (k.key && !altKey) || k.ctrl || k.shift || k.win;
    for (Int b = 0; b < 3; b++) other = other || m.buttons[b];
    if (other) {
      // Any other key, modifier or mouse button during the hold cancels the tap, so Alt used in a
      // shortcut does not open the bar.
      altFlag = 0;
    } else if ((k.states[OS::DIK_LMENU] & KEY_RELEASED) && firstShown >= 0) {
      if (lit == -1)
        requested = firstShown;
      else
        activate();
    }
  }

  // The lit element.
  const Bool moved = m.delta.x != 0 || m.delta.y != 0;
  // A request beats the mouse. While a menu is open the mouse counts only when it moves, so a
  // pointer at rest over another element does not undo a switch made by keyboard.
  if (requested != -1) {
    lit = requested;
  } else if (g.mouseFocus == this && (moved || open == -1)) {
    lit = -1;
    const Rect r = rect + pc.offset;
    for (Int i = elms.count - 1; i >= 0; i--) {
      const Elm& e = elms[i];
      if (!enabled(i)) continue;
      if (Inside(m.pos, Rect(r.min.x + e.x, r.min.y, r.min.x + e.x + e.width, r.max.y))) {
        lit = i;
        break;
      }
    }
    if (lit == -1) lit = open;
  } else {
    lit = open;
  }

  // Opening.
  if (lit != -1 && lit != open && ((m.buttons[0] & KEY_PUSHED) || open != -1 || requested != -1)) {
    // The first menu needs a push or a request; once one is open, lighting another element is
    // enough to switch.
    Elm& e = elms[lit];
    CMenu& menu = e.menu;
    if (m.buttons[0] & KEY_PUSHED) {
      menu.list.cursor = -1;
      m.eat(0);
    } else {
      menu.list.cursor = menu.list.visibleElms ? 0 : -1;
    }
    const Rect r = rect + pc.offset;
    menu.pos(Vec2(r.min.x + e.x - menu.margin, r.min.y));
    menu.activate();
  }

  // A request lasts for one update. The open element is looked up afresh each time, so a menu
  // closed elsewhere is noticed here.
  requested = open = -1;
  if (g.openMenu)
    for (Int i = elms.count - 1; i >= 0; i--)
      if (elms[i].menu.hasAncestor(g.openMenu)) {
        open = i;
        break;
      }
}

void Menu::draw(const GuiCtx& pc) {
  if (hidden || pc.hidden) return;
  Gui& g = TheGui;
  D.clip(&pc.clip);
  const Rect r = rect + pc.offset;
  if (const Image* image = g.images[GUI_IMAGE_MENU]) image->draw(r);
  TextStyle s = g.textStyles[GUI_TS_MENU];
  s.align = Vec2(0, -1);
  const float h = 0.9f * (r.max.y - r.min.y);
  s.size = Vec2(h, h);
  for (Int i = 0; i < elms.count; i++) {
    const Elm& e = elms[i];
    if (e.hidden) continue;
    const Rect strip(r.min.x + e.x, r.min.y, r.min.x + e.x + e.width, r.max.y);
    if (i == lit) strip.draw(highlight, true);
    s.draw((strip.min.x + strip.max.x) * 0.5f, r.max.y, e.displayName.data);
  }
}

}  // namespace OE
