#pragma once

// Dragging points in the world views with the right mouse button: the view under the mouse,
// the frame's ground-plane directions and displacement from the camera's axes, and the drag
// scale kept from the push while the camera is the first-person one.

#include "editor/frame/viewport4.h"
#include "engine/math/vec.h"

namespace OE {
namespace Edit {

// The world view under the mouse, else the current one (null without views).
Viewport4::View* MouseView();

struct PointDrag {
  Vec right{0, 0, 0}, forward{0, 0, 0};  // R and F, in the ground plane
  Vec2 raw{0, 0};                        // the mouse movement of the frame
  float dx = 0, dy = 0;                  // the movement in world units
  Vec move{0, 0, 0};                     // R * dx + F * dy

  // From the active camera and the display's view. With cameraYWhenVertical, a camera looking
  // straight up or down moves along its own y axis instead of not at all.
  void compute(float scale, Bool cameraYWhenVertical);
};

// The drag scale rule: 1 in an orthographic view, the camera's orbit distance, or with the
// first-person camera 0.75 times the distance from the camera to the point, measured in the
// frame the button was pushed and kept while it is held.
void UpdateDragScale(float& scale, const Vec& point, Bool pushed);

}  // namespace Edit
}  // namespace OE
