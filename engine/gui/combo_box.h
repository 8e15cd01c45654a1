#pragma once

// The drop-down selector: a toggle button showing the chosen row's text with an arrow, and a
// context menu of the choices (plain data in one column, or items from a menu node tree).

#include "engine/gui/button.h"
#include "engine/gui/cmenu.h"
#include "engine/gui/gui_obj.h"

namespace OE {

struct ComboBox : GuiObj {
  Byte kbFocus = 0;
  Byte flags = 0;  // 1: takes the mouse wheel
  Button button;
  CMenu menu;
  Byte arrowShape = 5;
  Int selection = 0;
  float lit = 0;
  void (*func)(void* user) = nullptr;

  ComboBox() = default;
  ~ComboBox() override;

  ComboBox& create();
  ComboBox& create(const Rect& r);
  ComboBox& create(const MenuNode& node, Bool hideCheck);
  ComboBox& setFunc(void (*f)(void* user), void* user = nullptr);
  ComboBox& setData(const char* const* texts, Int count);
  ComboBox& setData(const Char* const* texts, Int count);
  // An array of 64-byte records shown with the columns set before.
  ComboBox& setData(const void* data, Int count, const Bool* visible = nullptr, Bool keepCursor = false);
  ComboBox& setColumns(const ListColumn* columns, Int count, Bool headerHidden = true);
  ComboBox& clear();
  ComboBox& set(Int index, Bool quiet = false);
  ComboBox& set(Str text, Bool showOther, Bool quiet = false);
  ComboBox& choose(Str rowName, Str shown);
  Int rows() const { return menu.list.visibleElms; }
  // The name column's text of a row; empty without one.
  Str rowText(Int row) const;

  void del() override;
  void setDesc(Str text) override;
  void setRect(const Rect& r) override;
  void move(const Vec2& d) override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  GuiObj* test(const GuiCtx& ctx, const Vec2& pos) override;
  void findMouseOver(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
  Bool kbFocusFlag() const override { return kbFocus != 0; }

 private:
  // The button's opening function and the menu's choice function wired, the menu on the
  // current desktop and owned by the combo box.
  void wireMenu();
  void wireButton();
  // The row whose text equals text (case-insensitive), searched from the last; -1.
  Int findRow(const Str& text) const;
};

}  // namespace OE
