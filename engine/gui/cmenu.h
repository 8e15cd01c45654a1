#pragma once

// The pop-up menu: rows of items (tick, name, shortcut, sub-menu arrow) shown by an inner
// list, cascading sub-menus, mouse, key and touch driving, paths, shortcuts and the choice
// report. Menus are described by trees of menu nodes.

#include "engine/app/keyboard.h"
#include "engine/core/pool.h"
#include "engine/gui/list.h"

namespace OE {

struct CMenu;
struct Menu;

// Item flags.
enum : Byte {
  MENU_TOGGLE = 1,       // pushing flips the on state
  MENU_OPEN_SUB = 2,     // pushing opens the sub-menu instead of choosing
  MENU_HIDDEN_ROW = 4,   // the row is not shown
};

struct CMenuItem {
  Str name;
  Str displayName;
  Byte on = 0;
  Byte disabled = 0;
  void* user = nullptr;
  CMenu* subMenu = nullptr;  // owned
  Byte flags = 0;
  Str description;
  KeyShortcut shortcut;
  void (*func)() = nullptr;
  void (*userFunc)(void* user) = nullptr;

  CMenuItem() = default;
  ~CMenuItem();
  CMenuItem(const CMenuItem&) = delete;
  CMenuItem& operator=(const CMenuItem&) = delete;

  CMenuItem& create(Str name, void (*func)() = nullptr);
  CMenuItem& create(Str name, void (*func)(void* user), void* user);
  CMenuItem& flag(Byte f) {
    flags = f;
    return *this;
  }
  CMenuItem& kbsc(const KeyShortcut& s) {
    shortcut = s;
    return *this;
  }
  CMenuItem& desc(Str d) {
    description = d;
    return *this;
  }
  CMenuItem& setDisplayName(Str d);
  void push();
  void del();
};

// One node of a menu description: its own item and its children.
struct MenuNode {
  CMenuItem item;
  MemPool children{Int(sizeof(MenuNode)), 32, ElementConstructor<MenuNode>(), ElementDestructor<MenuNode>()};

  MenuNode& add(Str name);
  Int count() const { return children.count(); }
  MenuNode& operator[](Int i) const { return *static_cast<MenuNode*>(children[i]); }
};

struct CMenu : GuiObj {
  float margin = 0;
  Rect itemRect{0, 0, 0, 0};
  _List list;
  Byte kbNav = 0;
  GuiObj* active = nullptr;
  GuiObj* owner = nullptr;
  Mems<CMenuItem> items;
  void (*func)(Str path, void* user) = nullptr;

  CMenu() = default;
  ~CMenu() override;

  CMenu& create();
  CMenu& create(const MenuNode& node, Bool hideCheck);
  // Releases the columns shared by every menu (the manager's del).
  static void freeColumns();
  CMenu& setColumns(const ListColumn* columns, Int count, Bool headerHidden);
  CMenu& setFunc(void (*f)(Str path, void* user), void* user = nullptr);
  // By a path of item names separated by "/" or "\", compared without regard to case.
  CMenu& set(Str path, Bool on, Bool quiet = false);
  Bool get(Str path) const;
  Bool exists(Str path) const;
  const ListColumn* nameColumn() const;
  // The choice of an item of this menu reported to the nearest menu with a function.
  void chosen(const Str& name);
  // The shortcuts of the items and sub-menus tested; true when one fired.
  void testShortcuts();
  // The child context: flags or-ed in, the item rectangle as origin, clip and client.
  GuiCtx childCtx(const GuiCtx& parent) const;
  // The first object above that is neither a menu nor a menu bar activated: every menu closes.
  void closeAll();
  CMenuItem* item(Str name) const;

  void del() override;
  void setRect(const Rect& r) override;
  void move(const Vec2& d) override;
  void pos(const Vec2& p) override;
  void size(const Vec2& s) override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  GuiObj* test(const GuiCtx& ctx, const Vec2& pos) override;
  void findMouseOver(const GuiCtx& ctx) override;

  Bool hasActiveSlot() const override { return true; }
  GuiObj* activeChild() const override { return active; }
  void setActiveChild(GuiObj* obj) override { active = obj; }
  void clearActiveChild(GuiObj* child) override {
    if (active == child) active = &list;
  }
  GuiObj* menuOwner() const override { return owner; }
  Vec2 innerSize() const override {
    return Vec2(itemRect.max.x - itemRect.min.x, itemRect.max.y - itemRect.min.y);
  }

 private:
  void freeItems();
  // The item reached by a path; null when none.
  CMenuItem* find(const Char* path) const;
  // The parent menu's item whose sub-menu this menu is.
  CMenuItem* parentItem() const;
  void testItems();
};

// The menu bar above a menu (through owners and parents); null when none.
Menu* MenuBarAbove(const GuiObj* obj);

}  // namespace OE
