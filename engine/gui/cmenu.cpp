/*
 * Builds popup menus from a tree of nodes and runs them. Each level is a menu owned by an item of
 * the level above, and its embedded list shows rows straight from the item array, so the list must
 * let go of that memory before the items are freed. During update the open menu turns clicks,
 * touches and keys into a choice; the item's callbacks are handed to the Gui, and the full path
 * goes to the nearest menu with a callback, searching upward. A menu can instead show outside data
 * through its own columns, and then the row's text is reported.
 */
#include "engine/gui/cmenu.h"

#include <new>

#include "engine/app/display.h"
#include "engine/app/draw_immediate.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/path_part.h"
#include "engine/graphics/image.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/gui.h"
#include "engine/gui/menu.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {

// ---------------------------------------------------------------- items and nodes

CMenuItem::~CMenuItem() { del(); }

// The name is the key used in paths; the shown text starts equal to it and can be changed
// afterwards with setDisplayName.
CMenuItem& CMenuItem::create(Str n, void (*f)()) {
  del();
  name = n;
  displayName = n;
  func = f;
  return *this;
}

CMenuItem& CMenuItem::create(Str n, void (*f)(void*), void* u) {
  del();
  name = n;
  displayName = n;
  userFunc = f;
  user = u;
  return *this;
}

// An empty text keeps the current one, so callers can pass an optional name unchecked.
CMenuItem& CMenuItem::setDisplayName(Str d) {
  if (d.length) displayName = d;
  return *this;
}

void CMenuItem::push() {
  // The state flips before the callbacks are handed over, so they find the new value.
  if (flags & MENU_TOGGLE) on = !on;
  if (func) TheGui.addUpdateCall(func);
  if (userFunc) TheGui.addFuncCall(userFunc, user);
}

void CMenuItem::del() {
  // The item owns its submenu, whose destructor frees its own items in turn, so this releases the
  // whole branch.
  delete subMenu;
  subMenu = nullptr;
  on = disabled = flags = 0;
  user = nullptr;
  func = nullptr;
  userFunc = nullptr;
}

// Returns the new child, not this node, so chaining add on the result goes one level deeper.
MenuNode& MenuNode::add(Str name) {
  MenuNode* n = static_cast<MenuNode*>(children.addNew());
  n->item.create(name);
  return *n;
}

// ---------------------------------------------------------------- the shared columns

namespace {

// Indexes into the table built by MenuColumns; the two orders must agree.
enum : Int { COL_ON, COL_NAME, COL_KBSC, COL_CMENU };

// "on", "name", "kbsc" and "cmenu" over the item record: built at first use, released by the
// manager's del.
ListColumn* MenuTable = nullptr;

// One table serves every menu built from nodes. Its columns read the item record by member offset,
// so the list needs no copy of the rows; the last one treats a non-null submenu pointer as a check
// mark.
ListColumn* MenuColumns() {
  if (!MenuTable)
    MenuTable = new ListColumn[4]{
        ListColumn(DATA_CHECK, MemberOffset(&CMenuItem::on), 1, 0.05f, u"on"),
        ListColumn(DATA_STR, MemberOffset(&CMenuItem::displayName), sizeof(Str), 0, u"name"),
        ListColumn(DATA_SHORTCUT, MemberOffset(&CMenuItem::shortcut), sizeof(KeyShortcut), 0, u"kbsc"),
        ListColumn(DATA_CHECK_UINT, MemberOffset(&CMenuItem::subMenu), sizeof(CMenu*), 0.05f, u"cmenu"),
    };
  return MenuTable;
}

// The characters of the first part of path and where the rest starts (null at the end).
const Char* SplitPath(const Char* path, Str& first) {
  const Char* p = path;
  while (*p && !IsSeparator(*p)) p++;
  first.clear();
  for (const Char* c = path; c < p; c++) first += *c;
  // Null means the path ended here, while a trailing separator gives an empty rest, which is then
  // looked up as an empty name.
  return *p ? p + 1 : nullptr;
}

}  // namespace

void CMenu::freeColumns() {
  delete[] MenuTable;
  MenuTable = nullptr;
}

// ---------------------------------------------------------------- life

CMenu::~CMenu() {
  CMenu::del();
  items.del();
}

void CMenu::freeItems() {
  // The items are built with placement new, so their destructors must be run by hand before the
  // memory goes.
  for (Int i = 0; i < items.count; i++) items[i].~CMenuItem();
  items.del();
}

void CMenu::del() {
  // The list comes first because it points into the items.
  list.del();
  freeItems();
  margin = 0;
  itemRect = Rect(0, 0, 0, 0);
  kbNav = 0;
  active = nullptr;
  owner = nullptr;
  func = nullptr;
  GuiObj::del();
}

// Sets up an empty, hidden menu. It must run before the create that takes a node, which relies on
// the row height and style given to the list here.
CMenu& CMenu::create() {
  del();
  type = GO_CMENU;
  hidden = 1;
  active = &list;
  margin = 0.01f;
  list.create();
  list.parent = this;
  const TextStyle& s = TheGui.textStyles[GUI_TS_CMENU];
  list.textStyle = &s;
  list.cursorMode = LIST_CURSOR_HOVER;
  list.flags = Byte((list.flags | LIST_WRAP) & ~LIST_TYPE_FIND);
  list.setElmHeight(s.size.y);
  list.elmPadding(s.size.y, 0);
  return *this;
}

// Replaces the items with copies of the node's children and builds a submenu for each child that
// has children of its own. Widths are measured at row height, the size the text is given here.
CMenu& CMenu::create(const MenuNode& node, Bool hideCheck) {
  const float h = list.rowHeight;
  TextStyle measure = list.style();
  measure.size = Vec2(h, h);
  freeItems();
  const Int n = node.count();
  items.setCount(n);
  Mems<Bool> shown;
  shown.setCount(n);
  Bool anyShortcut = false, anySub = false;
  float widestName = 0, widestShortcut = 0;
  for (Int i = 0; i < n; i++) {
    const MenuNode& child = node[i];
    const CMenuItem& src = child.item;
    CMenuItem* it = new (&items[i]) CMenuItem();
    it->name = src.name;
    it->displayName = src.displayName;
    it->on = src.on;
    // An item without a name, such as a dividing row, is disabled so that it cannot be chosen.
    it->disabled = Byte(src.disabled || !src.name.length);
    it->user = src.user;
    it->flags = src.flags;
    it->description = src.description;
    it->shortcut = src.shortcut;
    it->func = src.func;
    it->userFunc = src.userFunc;
    if (child.count()) {
      it->subMenu = new CMenu;
      // The plain create must come first, since the one with a node measures with the list it sets
      // up. The parent link is what later leads from a choice back to the top.
      it->subMenu->create();
      it->subMenu->create(child, hideCheck);
      it->subMenu->parent = this;
    }
    // A hidden row adds nothing to the column widths, but its item stays in the array, so paths
    // and shortcuts still reach it.
    shown[i] = !(it->flags & MENU_HIDDEN_ROW);
    if (!shown[i]) continue;
    if (it->shortcut.key) {
      anyShortcut = true;
      widestShortcut = Max(widestShortcut, measure.textWidth(it->shortcut.asText()));
    }
    widestName = Max(widestName, measure.textWidth(it->displayName));
    if (it->subMenu) anySub = true;
  }
  // The submenus built in the loop wrote their widths into this same table, so it may be filled
  // for this menu only now.
  ListColumn* cols = MenuColumns();
  // A following shortcut column gets a full row height of spacing, else half: a widest name of 0.2
  // with h = 0.05 gives 0.25 or 0.225.
  cols[COL_NAME].width = widestName + h * (anyShortcut ? 1.0f : 0.5f);
  cols[COL_KBSC].width = widestShortcut + h * 0.5f;
  cols[COL_ON].header.hidden = hideCheck;
  cols[COL_KBSC].header.hidden = !anyShortcut;
  cols[COL_CMENU].header.hidden = !anySub;
  list.setColumns(cols, 4, true);
  list.setData(items.data, items.count, Int(sizeof(CMenuItem)), shown.data);
  list.setMember(LIST_MEMBER_DESC, Int(MemberOffset(&CMenuItem::description)));
  return *this;
}

// Turns the menu into one over outside data. With no items left, update reports the text of
// nameColumn instead of pushing an item.
CMenu& CMenu::setColumns(const ListColumn* columns, Int count, Bool headerHidden) {
  list.clear();
  freeItems();
  list.setColumns(columns, count, headerHidden);
  return *this;
}

CMenu& CMenu::setFunc(void (*f)(Str, void*), void* u) {
  func = f;
  user = u;
  return *this;
}

// In a menu with items the check mark is column 0 and the name column 1; with outside columns the
// first one serves as the name.
const ListColumn* CMenu::nameColumn() const {
  if (items.count && list.columns.count > 1) return &list.columns[1];
  return list.columns.count ? &list.columns[0] : nullptr;
}

// ---------------------------------------------------------------- paths

CMenuItem* CMenu::item(Str name) const {
  // Searches from the end, so the last of several equal names wins. A null name compares as an
  // empty one.
  for (Int i = items.count - 1; i >= 0; i--)
    if (Equal(items[i].name.data ? items[i].name.data : u"", name.data ? name.data : u"")) return &items[i];
  return nullptr;
}

CMenuItem* CMenu::find(const Char* path) const {
  Str first;
  const Char* rest = SplitPath(path ? path : u"", first);
  CMenuItem* it = item(first);
  if (!it || !rest) return it;
  // A path that goes on below an item without a submenu finds nothing.
  return it->subMenu ? it->subMenu->find(rest) : nullptr;
}

CMenu& CMenu::set(Str path, Bool on, Bool quiet) {
  Str first;
  const Char* rest = SplitPath(path.data ? path.data : u"", first);
  CMenuItem* it = item(first);
  if (!it) return *this;
  if (!rest) {
    // Callbacks go out only on a real change, and quiet holds them back. The item need not be a
    // toggle.
    if (Bool(it->on) != on) {
      it->on = on;
      if (!quiet) {
        if (it->func) TheGui.addUpdateCall(it->func);
        if (it->userFunc) TheGui.addFuncCall(it->userFunc, it->user);
      }
    }
  } else if (it->subMenu) {
    it->subMenu->set(Str(rest), on, quiet);
  }
  return *this;
}

Bool CMenu::get(Str path) const {
  const CMenuItem* it = find(path.data);
  return it && it->on;
}

Bool CMenu::exists(Str path) const { return find(path.data) != nullptr; }

// A menu does not store which item opens it, so the parent's items are searched for this pointer.
// Null at the top level.
CMenuItem* CMenu::parentItem() const {
  if (!IsType(parent, GO_CMENU)) return nullptr;
  const CMenu* p = static_cast<const CMenu*>(parent);
  for (Int i = 0; i < p->items.count; i++)
    if (p->items[i].subMenu == this) return &p->items[i];
  return nullptr;
}

// Builds the path from the inside out: "Open" chosen in the submenu of "File" becomes "File\Open".
// The first menu with a callback, from this one upward, receives it and the search ends, so an
// inner callback hides the outer ones.
void CMenu::chosen(const Str& name) {
  Str path = name;
  for (const CMenu* m = this; m; m = IsType(m->parent, GO_CMENU) ? static_cast<const CMenu*>(m->parent) : nullptr) {
    const CMenuItem* it = m->parentItem();
    if (!it) break;
    Str longer = it->name;
    longer += u"\\";
    longer += path;
    path = longer;
  }
  for (CMenu* m = this; m; m = IsType(m->parent, GO_CMENU) ? static_cast<CMenu*>(m->parent) : nullptr)
    if (m->func) {
      m->func(path, m->user);
      return;
    }
}

// ---------------------------------------------------------------- geometry

void CMenu::setRect(const Rect& r) {
  // The given rectangle is the item area; the menu's own one is larger by the margin on each side.
  itemRect = r;
  Rect outer = r;
  outer.extend(margin);
  GuiObj::setRect(outer);
}

void CMenu::size(const Vec2& s) {
  // The top-left corner stays put and the menu grows downward, since y points up.
  setRect(Rect(itemRect.min.x, itemRect.max.y - s.y, itemRect.min.x + s.x, itemRect.max.y));
}

void CMenu::move(const Vec2& d) {
  GuiObj::move(d);
  itemRect.min += d;
  itemRect.max += d;
}

void CMenu::pos(const Vec2& p) {
  Vec2 d(p.x - rect.min.x, p.y - rect.max.y);
  const float W = D.w, H = D.h;
  if (rect.max.x + d.x > W) d.x = W - rect.max.x;
  if (rect.min.y + d.y < -H) d.y = -H - rect.min.y;
  if (rect.min.x + d.x < -W) d.x = -W - rect.min.x;
  if (rect.max.y + d.y > H) d.y = H - rect.max.y;
  move(d);
}

GuiCtx CMenu::childCtx(const GuiCtx& pc) const {
  GuiCtx c(pc, hidden, disabled || (owner && owner->disabled));
  c.offset = Vec2(itemRect.min.x, itemRect.max.y);
  // The clip is replaced, not intersected with the caller's, so a submenu is not cut off at its
  // parent's edge.
  c.clip = c.client = itemRect;
  return c;
}

void CMenu::closeAll() {
  if (GuiObj* o = firstNonMenu()) o->activate();
}

// ---------------------------------------------------------------- per frame

Menu* MenuBarAbove(const GuiObj* obj) {
  return obj ? static_cast<Menu*>(const_cast<GuiObj*>(obj)->findParent(GO_MENU)) : nullptr;
}

void CMenu::update(const GuiCtx& pc) {
  Gui& g = TheGui;
  Mouse& m = TheMouse;
  Keyboard& k = TheKeyboard;
  if (g.wheelTarget == this && m.wheel) {
    const Vec2 d(0, -float(m.wheel) * list.rowHeight);
    // The wheel moves the whole menu by rows, but only if the pointer is still over the item area
    // afterwards, so it cannot slide out from under the pointer.
    if (Inside(m.pos, itemRect + d)) move(d);
  }
  const GuiCtx c = childCtx(pc);
  list.update(c);
  const Bool moved = m.delta.x != 0 || m.delta.y != 0;
  if (!c.disabled && !c.hidden) {
    if (items.count) {
      // kbNav marks keyboard use: while it is set, the cursor resting on a row does not open that
      // row's submenu. Mouse movement or the wheel clears it.
      if (moved || m.wheel) kbNav = 0;
      if (g.openMenu == this) {
        if (k.key) kbNav = 1;
      } else if (moved && g.mouseFocus && list.hasAncestor(g.mouseFocus)) {
        activate();
      } else if (k.key == OS::VK_LEFT && g.openMenu && g.openMenu == active) {
        activate();
        k.eat(OS::DIK_LEFT);
        kbNav = 1;
      }
    }
    if (g.openMenu == this) {
      Bool pointer = false;
      Vec2 at(0, 0);
      if ((m.buttons[0] & KEY_RELEASED) && g.underMouse && hasAncestor(g.underMouse)) {
        pointer = true;
        at = m.pos;
      }
      // Touches are looked at only when the mouse gave no release, and the first match ends the
      // search.
      for (Int i = Touches.count - 1; i >= 0 && !pointer; i--)
        if (Touches[i].state & KEY_RELEASED) {
          GuiObj* o = g.desktopAt(Touches[i].pos);
          if (o && hasAncestor(o)) {
            pointer = true;
            at = Touches[i].pos;
          }
        }
      const Bool enter = (k.states[OS::DIK_RETURN] & KEY_PUSHED) != 0;
      const Bool right = k.key == OS::VK_RIGHT;
      if (!pointer && !enter && !right) {
        if (k.key == OS::VK_LEFT) {
          if (Menu* bar = MenuBarAbove(this)) bar->requestNeighbour(this, -1);
          k.eat(OS::DIK_LEFT);
        }
        if ((m.buttons[1] & KEY_PUSHED) || k.key == OS::VK_ESCAPE) {
          closeAll();
          m.eat(1);
          k.eat(OS::DIK_ESCAPE);
        }
      } else {
        Bool rightOpened = false;
        const Int row = list.cursor;
        if (row >= 0 && row < list.visibleElms) {
          if (items.count) {
            CMenuItem* it = static_cast<CMenuItem*>(list.visToData(row));
            if (it && !it->disabled) {
              // A plain item is pushed even if it has a submenu; the flag or the Right key opens
              // the submenu instead. Right on an item without one falls through to the menu bar
              // step below.
              if (!(it->flags & MENU_OPEN_SUB) && !right) {
                // Name and toggle flag are taken beforehand because chosen calls back directly,
                // and that callback may rebuild the menu and free the item.
                const Str name = it->name;
                const Bool toggles = (it->flags & MENU_TOGGLE) != 0;
                it->push();
                chosen(name);
                if (!toggles) closeAll();
              } else if (CMenu* s = it->subMenu) {
                const float w = s->rect.max.x - s->rect.min.x;
                // A click or touch centres the submenu on the pointer; a key puts it at the right
                // edge of the items.
                s->pos(Vec2(pointer ? at.x - w / 2 : itemRect.max.x, rect.max.y - list.rowY(row)));
                s->activate();
                s->list.cursor = s->list.visibleElms ? 0 : -1;
                if (right) {
                  s->kbNav = 1;
                  rightOpened = true;
                }
                // Must be cleared, or the loop below would hide the submenu just opened, as it
                // keeps one visible only while kbNav is 0.
                kbNav = 0;
              }
            }
          } else if (const ListColumn* col = nameColumn()) {
            const Str text = col->member.asText(list.visToData(row), col->precision);
            chosen(text);
            closeAll();
          }
        }
        if (right && !rightOpened) {
          if (Menu* bar = MenuBarAbove(this)) bar->requestNeighbour(this, 1);
          k.eat(OS::DIK_RIGHT);
        }
        // Eaten even when no row was hit. The submenus update later in this same call, and one
        // just opened must not take the same press as its own choice.
        m.eat(0);
        k.eat(OS::DIK_RETURN);
        k.eat(OS::DIK_RIGHT);
      }
      // A closed menu forgets its row, so it next opens with none selected.
      if (hidden) list.cursor = -1;
    }
    for (Int i = items.count - 1; i >= 0; i--) {
      CMenuItem& it = items[i];
      CMenu* s = it.subMenu;
      if (!s || it.disabled) continue;
      // Hidden rows make item index and row number differ, so the index is converted before it is
      // compared with the cursor.
      const Int row = list.absToVis(i);
      if (g.openMenu == this && moved && !s->hidden && g.mouseFocus && s->hasAncestor(g.mouseFocus)) s->activate();
      // While something deeper is open, the cursor is held on the item that leads there, which
      // keeps that submenu wanted.
      if (g.openMenu && s->hasAncestor(g.openMenu)) list.cursor = row;
      const Bool want = row >= 0 && list.cursor == row && !kbNav;
      if (want == !s->hidden) continue;
      if (want) {
        const float top = itemRect.max.y - list.rowY(row);
        s->pos(Vec2(itemRect.max.x, top));
        // pos may have pushed the submenu back over this menu; then the left side is tried, and if
        // that is cut short too, the right side is used despite the overlap. With items from 0.4
        // to 0.8, W = 1 and a submenu 0.5 wide, the right side gives 0.5, so it goes to -0.1. The
        // small tolerance absorbs rounding.
        if (s->rect.min.x < itemRect.max.x - 3.5e-5f) {
          const float w = s->rect.max.x - s->rect.min.x;
          s->pos(Vec2(itemRect.min.x - w, top));
          if (s->rect.min.x > itemRect.min.x - w + 3.5e-5f) s->pos(Vec2(itemRect.max.x, top));
        }
        s->show();
      } else {
        s->hide();
      }
    }
  }
  if (!c.disabled) {
    // Restricted to top-level menus, because testItems goes down into the submenus itself; testing
    // there again would repeat the work.
    if (!IsType(parent, GO_CMENU) && g.menuBarWindow && findParent(GO_WINDOW) == g.menuBarWindow) testShortcuts();
  }
  for (Int i = 0; i < items.count; i++)
    if (CMenu* s = items[i].subMenu) s->update(c);
}

void CMenu::testItems() {
  if (disabled) return;
  for (Int i = items.count - 1; i >= 0; i--) {
    CMenuItem& it = items[i];
    if (it.disabled || !it.shortcut.pushed()) continue;
    // Eaten at once so that a later item with the same shortcut does not fire as well.
    it.shortcut.eat();
    const Str name = it.name;
    it.push();
    chosen(name);
  }
  for (Int i = 0; i < items.count; i++)
    if (CMenu* s = items[i].subMenu) s->testItems();
}

void CMenu::testShortcuts() {
  // This menu's own items go first and so win a shared shortcut. If the bar's flag allows it, the
  // search then climbs from the bar's grandparent, trying enabled menu bars and combo boxes among
  // each level's children.
  testItems();
  Menu* bar = MenuBarAbove(this);
  if (!bar || !(bar->flags & 1) || !bar->parent) return;
  for (GuiObj* box = bar->parent->parent; box; box = box->parent) {
    GuiObjChildren* list = box->childList();
    if (!list) continue;
    for (Int i = 0; i < list->count(); i++) {
      GuiObj* o = (*list)[i];
      if (!o || o->disabled) continue;
      if (o->type == GO_MENU) {
        Menu* other = static_cast<Menu*>(o);
        for (Int e = 0; e < other->elms.count; e++) other->elms[e].menu.testItems();
      } else if (o->type == GO_COMBOBOX) {
        static_cast<ComboBox*>(o)->menu.testItems();
      }
    }
  }
}

void CMenu::draw(const GuiCtx& pc) {
  if (hidden) return;
  // The parent's clip is lifted so that the menu can extend beyond the object it belongs to.
  D.clip(nullptr);
  DrawDropShadow(102, rect, 0.025f, 0.2f);
  if (const Image* image = TheGui.images[GUI_IMAGE_CMENU])
    image->drawBorder(TheGui.menuColor, Color(0, 0, 0, 0), rect, 0.007f, 0.25f);
  const GuiCtx c = childCtx(pc);
  list.draw(c);
  for (Int i = 0; i < items.count; i++)
    if (CMenu* s = items[i].subMenu) s->draw(c);
}

GuiObj* CMenu::test(const GuiCtx& pc, const Vec2& p) {
  if (hidden) return nullptr;
  const GuiCtx c = childCtx(pc);
  // Submenus are drawn last and lie on top, so they are asked first. A point on the margin belongs
  // to the menu itself.
  for (Int i = 0; i < items.count; i++)
    if (CMenu* s = items[i].subMenu)
      if (GuiObj* hit = s->test(c, p)) return hit;
  if (GuiObj* hit = list.test(c, p)) return hit;
  return Inside(p, rect) ? this : nullptr;
}

void CMenu::findMouseOver(const GuiCtx& pc) {
  if (hidden) return;
  if (Inside(TheMouse.pos, rect)) {
    // Later finds overwrite earlier ones, so the order runs from the back to the front: this menu,
    // its list, then the submenus.
    TheGui.underMouse = this;
    TheGui.wheelTarget = this;
  }
  const GuiCtx c = childCtx(pc);
  list.findMouseOver(c);
  for (Int i = 0; i < items.count; i++)
    if (CMenu* s = items[i].subMenu) s->findMouseOver(c);
}

}  // namespace OE
