/*
 * Gives the GUI tree a root whose passes need no context from above, and keeps the children and
 * the active one among them.
 */
#pragma once

// The root container of the GUI tree: screen-sized, its children in screen coordinates.

#include "engine/gui/gui_obj.h"

namespace OE {

struct Desktop : GuiObj {
  GuiObj* active = nullptr;
  GuiObjChildren children;

  Desktop();
  ~Desktop() override;

  void del() override;

  GuiCtx ctx() const;
  void addChild(GuiObj* child);
  Bool removeChild(GuiObj* child);
  // Declaring these names would hide the base versions that take a context, so the using lines
  // below bring them back.
  void findMouseOver();
  GuiObj* test(const Vec2& pos);
  void update();
  void draw();

  using GuiObj::draw;
  using GuiObj::findMouseOver;
  using GuiObj::test;
  using GuiObj::update;

  GuiObjChildren* childList() override { return &children; }
  Bool hasActiveSlot() const override { return true; }
  GuiObj* activeChild() const override { return active; }
  void setActiveChild(GuiObj* obj) override { active = obj; }
  Bool addToContainer(GuiObj* child) override {
    addChild(child);
    return true;
  }
  Bool removeFromContainer(GuiObj* child) override { return removeChild(child); }
  // Matches the zero offset in ctx, so positions and drawing agree.
  Vec2 childOrigin() const override { return Vec2(0, 0); }
};

}  // namespace OE
