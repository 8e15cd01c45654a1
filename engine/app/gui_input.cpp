/*
 * Each query tests its hook pointer before the call, so input code can ask before any GUI has set
 * one.
 */
#include "engine/app/gui_input.h"

namespace OE {

constinit GuiInput GuiInputStandIn;

Bool GuiObjIsType(const GuiObj* obj, Int type) {
  return obj && GuiInputStandIn.isType && GuiInputStandIn.isType(obj, type);
}

GuiObj* GuiDesktopAt(const Vec2& pos) {
  return GuiInputStandIn.desktopAt ? GuiInputStandIn.desktopAt(pos) : nullptr;
}

}  // namespace OE
