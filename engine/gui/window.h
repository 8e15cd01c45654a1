/*
 * Holds the state of a panel whose outer rect lies in the parent's space and whose children are
 * placed from the client area's top-left corner. Children enter through the container hooks, while
 * the three buttons are members apart from that list. After create the buttons point back to the
 * window, so it has to stay at its address.
 */
#pragma once

// The movable panel: style, title bar with its buttons, client area with children, drag,
// resize, wheel scale, fades and lit values, window levels.

#include "engine/gui/button.h"
#include "engine/gui/gui_obj.h"

namespace OE {

struct GuiStyle;

// Window flags.
enum : Byte {
  WIN_MOVABLE = 1,
  WIN_RESIZABLE = 2,
  WIN_ACTIVATE_ON_HOVER = 4,
  WIN_DEACTIVATE_ON_LEAVE = 8,
};

// Written to saved records as a byte, so the numbers have to stay as they are.
enum : Byte {
  FADE_NONE = 0,
  FADE_IN = 1,
  FADE_OUT = 2,
};

struct Window : GuiObj {
  Byte flags = 0;
  Str title;
  // In the parent's space like rect, less the title bar when that is visible.
  Rect client{0, 0, 0, 0};
  Button buttons[3];  // minimize, maximize, close
  GuiStyle* style = nullptr;
  Byte barVisible = 0;
  Byte mouseOver = 0;
  Byte fade = 0;
  Int level = 0;
  float barHeight = 0;
  float alpha = 0;
  float activeLit = 0;
  float hoverLit = 0;
  float flash = 0;
  // The child in the focus slot or null; not owned, and cleared by removeChild.
  GuiObj* active = nullptr;
  GuiObjChildren children;

  Window() = default;
  ~Window() override;

  Window& create(Str title);
  Window& create(const Rect& r, Str title);
  Window& setTitle(Str t);
  Window& setLevel(Int l);
  Window& setBarVisible(Bool on);
  Window& setBarHeight(float h);
  Window& fadeIn();
  Window& fadeOut();
  void addChild(GuiObj* child);
  Bool removeChild(GuiObj* child);
  GuiCtx ctx(const GuiCtx& parent) const;
  GuiCtx buttonCtx(const GuiCtx& parent) const;

  void del() override;
  void hide() override;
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
  Vec2 innerSize() const override;
  // The same corner that ctx takes as offset, without the snap to pixels.
  Vec2 childOrigin() const override { return Vec2(client.min.x, client.max.y); }

 private:
  void resetFields();
  void layoutButtons();
  void drawContent(const GuiCtx& ctx);
};

}  // namespace OE
