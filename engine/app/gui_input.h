#pragma once

// Stand-in: what the input devices read of the GUI manager, until the GUI exists: its
// keyboard-focus object, the type test of a GUI object (OE::GuiObj::isType) and the desktop's
// object under a screen position (OE::Gui::desktopAt). Without hooks there is no focus object,
// no object has a type and there is no desktop, as with a GUI that shows nothing.

#include "engine/core/types.h"

namespace OE {

struct GuiObj;
struct Vec2;

// The GUI object type of a single-line text box.
constexpr Int GUI_TEXT_LINE = 17;

struct GuiInput {
  GuiObj* kbFocus = nullptr;
  Bool (*isType)(const GuiObj* obj, Int type) = nullptr;
  GuiObj* (*desktopAt)(const Vec2& pos) = nullptr;
};
extern constinit GuiInput GuiInputStandIn;

// True when obj is not null and its type equals type.
Bool GuiObjIsType(const GuiObj* obj, Int type);
// The object of the current desktop under pos; null without a desktop.
GuiObj* GuiDesktopAt(const Vec2& pos);

}  // namespace OE
