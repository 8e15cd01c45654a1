#pragma once

// One world view made the display's view with its camera active for the scope (screen
// positions of world points, the view's screen-to-world factors), both put back at its end.

#include "editor/frame/viewport4.h"
#include "engine/app/display.h"
#include "engine/render/camera.h"

namespace OE {
namespace Edit {

struct ViewScope {
  explicit ViewScope(const Viewport4::View& v)
      : camera(ActiveCamera), rect(D.viewRectI), mode(D.viewMode), fov(D.viewFov), nearZ(D.viewNear), farZ(D.viewFar) {
    D.view(v.viewport.rect, v.viewport.nearZ, v.viewport.farZ, Vec2(v.viewport.fov, v.viewport.fov), v.viewport.fovMode);
    v.camera.set();
  }
  ~ViewScope() {
    D.view(rect, nearZ, farZ, fov, mode);
    camera.set();
  }
  ViewScope(const ViewScope&) = delete;
  ViewScope& operator=(const ViewScope&) = delete;

 private:
  const Camera camera;
  const RectI rect;
  const Int mode;
  const Vec2 fov;
  const float nearZ, farZ;
};

}  // namespace Edit
}  // namespace OE
