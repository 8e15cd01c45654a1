#pragma once

// The tab bar: toggle buttons laid out in a row or a column, at most one selected, each with
// a page of objects shown, updated and hit only while its tab is selected.

#include "engine/gui/button.h"
#include "engine/gui/gui_obj.h"

namespace OE {

struct GuiStyle;

struct Tabs : GuiObj {
  struct Tab : Button {
    GuiObjChildren children;  // the page; its objects' parent is the tab bar

    Tab() = default;
    ~Tab() override;
    Bool addToContainer(GuiObj* child) override;
  };

  GuiStyle* panel = nullptr;  // not owned
  Byte disableSelectedFlag = 0;
  Byte layoutMode = 0;  // 0 by proportions, 1 a row, else a column
  float spacing = 0;
  Int selected = -1;
  Mems<Tab> tabs;
  GuiObj* active = nullptr;
  void (*func)(void* user) = nullptr;

  Tabs() = default;
  ~Tabs() override;

  Tabs& create(const Char* const* names, Int count);
  Tabs& create(const char* const* names, Int count);
  Tabs& layout(const Rect& r, float spacing = 0, Bool fitText = false);
  Tabs& set(Int index, Bool quiet = false);
  Tabs& toggle(Int index, Bool quiet = false);
  Tabs& disableSelected(Bool on);
  Tabs& setFunc(void (*f)(void* user), void* user = nullptr);
  Tab& tab(Int i) const { return tabs[i]; }
  Bool removeChild(GuiObj* child);

  void del() override;
  void setDesc(Str text) override;
  void move(const Vec2& d) override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  GuiObj* test(const GuiCtx& ctx, const Vec2& pos) override;
  void findMouseOver(const GuiCtx& ctx) override;

  Bool hasActiveSlot() const override { return true; }
  GuiObj* activeChild() const override { return active; }
  void setActiveChild(GuiObj* obj) override { active = obj; }
  Bool removeFromContainer(GuiObj* child) override { return removeChild(child); }
  GuiObjChildren* focusList() override { return selected >= 0 && selected < tabs.count ? &tabs[selected].children : nullptr; }

 private:
  void freeTabs();
};

}  // namespace OE
