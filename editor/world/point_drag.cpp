// The shared steps of the water and waypoint modes' point drags.

#include "editor/world/point_drag.h"

#include "editor/world/object_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/mouse.h"
#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "engine/render/view.h"

namespace OE {
namespace Edit {

namespace {

constexpr float VERTICAL_EPS = 1e-5f;

}  // namespace

Viewport4::View* MouseView() {
  Viewport4& views = WorldEdit.views;
  for (Viewport4::View& v : views.views)
    if (TheGui.underMouse == &v.viewport) return &v;
  return views.current;
}

void PointDrag::compute(float scale, Bool cameraYWhenVertical) {
  const Matrix& cam = ActiveCamera.matrix;
  right = Vec(cam.x.x, 0, cam.x.z);
  if (right.length() > 0) right.normalize();
  forward = Vec(cam.z.x, 0, cam.z.z);
  // Straight up or down the float axes keep a rounding-sized horizontal part: none.
  if (forward.length() > VERTICAL_EPS) {
    forward.normalize();
    if (Dot(forward, cam.y) < 0) forward = -forward;
  } else {
    forward = cameraYWhenVertical ? cam.y : Vec(0, 0, 0);
  }
  raw = TheMouse.delta;
  dx = raw.x * DisplayView.screenScale.x * scale;
  dy = raw.y * DisplayView.screenScale.y * scale;
  move = right * dx + forward * dy;
}

void UpdateDragScale(float& scale, const Vec& point, Bool pushed) {
  float s = scale;
  if (DragScale(s)) {
    if (pushed) scale = 0.75f * Dist(ActiveCamera.matrix.pos, point);
  } else {
    scale = s;
  }
}

}  // namespace Edit
}  // namespace OE
