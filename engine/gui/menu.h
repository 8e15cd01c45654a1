#pragma once

// The menu bar: a strip along its parent's top edge with one element per top-level menu, each
// owning a context menu that drops down under it; Alt taps, hover switching and paths whose
// first part names the element.

#include "engine/gui/cmenu.h"

namespace OE {

struct Menu : GuiObj {
  struct Elm {
    Str name;
    Str displayName;
    Byte hidden = 0;
    float x = 0;
    float width = 0;
    CMenu menu;
  };

  Byte flags = 0;  // 1: the shortcuts of the bars and combo boxes above are tested too
  Color highlight{0, 0, 0, 0};
  Byte altFlag = 0;
  Int lit = -1;
  Int requested = -1;
  Int open = -1;
  Mems<Elm> elms;

  Menu() = default;
  ~Menu() override;

  Menu& create(const MenuNode& node);
  Menu& set(Str path, Bool on, Bool quiet = false);
  Bool get(Str path) const;
  Bool exists(Str path) const;
  Menu& setState(Str path, Bool visible, Bool enabled);
  Menu& show(Str path, Bool on) { return setState(path, on, on); }
  // A menu of the bar asks for the previous (-1) or next (+1) enabled element, wrapping.
  void requestNeighbour(const CMenu* from, Int direction);
  // The element a path's first part names (searched from the last); -1.
  Int element(const Char* name) const;
  void layout();

  using GuiObj::show;
  void del() override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  void parentChanged() override;
  GuiObj* kbChainNext() const override;

 private:
  void freeElms();
  Bool enabled(Int i) const { return !elms[i].hidden && !elms[i].menu.disabled; }
  // The element and the rest of the path (null when the path names the element only).
  Int split(const Str& path, const Char*& rest) const;
};

}  // namespace OE
