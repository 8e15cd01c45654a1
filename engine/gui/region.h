#pragma once

// The scrolling container: a panel whose children are shifted by a horizontal and a vertical
// slide bar shown only when the content is larger than the area, and a corner button that
// pans the content when dragged.

#include "engine/gui/button.h"
#include "engine/gui/gui_obj.h"
#include "engine/gui/slide_bar.h"

namespace OE {

struct GuiStyle;

struct Region : GuiObj {
  Byte kbFocus = 0;
  float barSize = 0;
  Rect content{0, 0, 0, 0};  // rect without the room of the visible bars
  Button corner;
  SlideBar hBar;  // length: the content width; offset: the horizontal scroll
  SlideBar vBar;  // length: the content height; offset: the vertical scroll
  GuiStyle* style = nullptr;  // not owned
  GuiObj* active = nullptr;
  GuiObjChildren children;

  Region() = default;
  ~Region() override;

  Region& create();
  Region& create(const Rect& r);
  GuiCtx ctx(const GuiCtx& parent) const;
  void addChild(GuiObj* child);
  Bool removeChild(GuiObj* child);
  // Takes many children out at once, in time linear in the number of children.
  Int removeChildren(GuiObj* const* objects, Int n);
  // The content size given, or (null) taken from the visible children's extents; the layout.
  Region& virtualSize(const Vec2* size);
  void layout();

  void del() override;
  void setRect(const Rect& r) override;
  void move(const Vec2& d) override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  GuiObj* test(const GuiCtx& ctx, const Vec2& pos) override;
  void findMouseOver(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;

  GuiObjChildren* childList() override { return &children; }
  Bool hasActiveSlot() const override { return true; }
  GuiObj* activeChild() const override { return active; }
  void setActiveChild(GuiObj* obj) override { active = obj; }
  Bool addToContainer(GuiObj* child) override {
    addChild(child);
    return true;
  }
  Bool removeFromContainer(GuiObj* child) override { return removeChild(child); }
  Vec2 childOrigin() const override { return Vec2(content.min.x - hBar.offset, content.max.y + vBar.offset); }

 private:
  void resetFields();
  // The corner drag: both bars moved by twice the movement.
  void pan(const Vec2& movement);
};

}  // namespace OE
