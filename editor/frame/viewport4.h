#pragma once

// Four 3-D views in the quarters of a rectangle, or one of them over the whole of it, each a
// GUI viewport with its own camera; the cameras move to a point together or one at a time.

#include "engine/core/types.h"
#include "engine/gui/gui_objects.h"
#include "engine/math/rect.h"
#include "engine/render/camera.h"

namespace OE {
namespace Edit {

struct Viewport4 {
  struct View {
    Viewport viewport;
    Camera camera;
  };

  // View i's quarter (y up): 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  View views[4];
  Byte fpp = 0;     // first-person flag
  Byte locked = 0;  // the four cameras move together
  Int selected = 0;  // -1 all four views, else the one view shown
  Rect rect{0, 0, 0, 0};
  Int active = 0;    // a view is being used with the mouse
  View* current = nullptr;  // the view moved while unlocked

  void visible(Bool on);
  void setRect(const Rect& r);
  void moveTo(const Vec& position);

  // The view whose viewport is obj, or null.
  View* viewOf(const GuiObj* obj);
  // The index of the current view, 0 without one.
  Int currentIndex() const;
  // The mouse's use of the views in one frame. The view under the mouse, or the one a held
  // button was pushed over, becomes current, and `active` is set while a button is held over
  // it. Its camera moves: the wheel zooms (within minDist .. maxDist), the middle button
  // turns it, and with Shift moves it by panFlags (CAMERA_PAN or CAMERA_MOVE), with Ctrl in
  // the view plane. Locked, a move and a zoom reach all four cameras; in first person the
  // camera turns about its eye. True when a camera moved.
  Bool input(float minDist, float maxDist, UInt panFlags);
};

}  // namespace Edit
}  // namespace OE
