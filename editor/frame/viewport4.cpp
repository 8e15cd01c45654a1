/*
 * Shows, lays out and steers four camera views that share one mouse. `selected` decides both which
 * viewports show and how the rectangle is divided, so changing it calls for visible and setRect
 * again. input takes its view from the GUI's mouse focus, makes it current, and runs the engine's
 * mouse transform on the global active camera and display projection, which it then puts back.
 * moveTo and input both read `locked` to decide whether the other cameras follow.
 */
#include "editor/frame/viewport4.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

void Viewport4::visible(Bool on) {
  for (Int i = 3; i >= 0; i--)
    if (on && (selected == -1 || selected == i))
      views[i].viewport.show();
    else
      views[i].viewport.hide();
}

void Viewport4::setRect(const Rect& r) {
  rect = r;
  if (selected != -1) {
    if (selected >= 0 && selected < 4) views[selected].viewport.setRect(r);
    return;
  }
  // The quarters meet at the centre: a rectangle from (-1, -1) to (1, 1) gives view 0 the part
  // from (-1, 0) to (0, 1).
  const float cx = (r.min.x + r.max.x) / 2, cy = (r.min.y + r.max.y) / 2;
  views[0].viewport.setRect(Rect(r.min.x, cy, cx, r.max.y));
  views[1].viewport.setRect(Rect(cx, cy, r.max.x, r.max.y));
  views[2].viewport.setRect(Rect(r.min.x, r.min.y, cx, cy));
  views[3].viewport.setRect(Rect(cx, r.min.y, r.max.x, cy));
}

void Viewport4::moveTo(const Vec& p) {
  if (locked) {
    // One shift, measured from view 2's target, goes to all four cameras, so their offsets from
    // one another stay as they were.
    const Vec d = p - views[2].camera.at;
    for (Int i = 3; i >= 0; i--) views[i].camera += d;
  } else if (current) {
    current->camera.at = p;
    current->camera.setSpherical();
  }
}

Viewport4::View* Viewport4::viewOf(const GuiObj* obj) {
  if (obj)
    for (View& v : views)
      if (&v.viewport == obj) return &v;
  return nullptr;
}

Int Viewport4::currentIndex() const {
  for (Int i = 0; i < 4; i++)
    if (current == &views[i]) return i;
  return 0;
}

Bool Viewport4::input(float minDist, float maxDist, UInt panFlags) {
  const Mouse& m = TheMouse;
  // The GUI keeps the mouse focus on the object a held button was pushed over.
  View* v = viewOf(TheGui.mouseFocus);
  Bool held = false;
  for (Int b = 0; b < 3; b++) held |= (m.buttons[b] & KEY_ON) != 0;
  // Set before the hidden test and the early returns below, so a held button counts even in a
  // frame that moves no camera.
  active = v && held ? 1 : 0;
  if (!v || v->viewport.hidden) return false;
  current = v;
  UInt flags = 0;
  // Mouse focus can stay on a view after the pointer has left it, so the wheel also asks what is
  // under the pointer.
  if (m.wheel && TheGui.underMouse == &v->viewport) flags |= CAMERA_ZOOM;
  if (m.buttons[2] & KEY_PUSHED) TheMouse.restartMotion();
  if (m.buttons[2] & KEY_ON) {
    const Keyboard& k = TheKeyboard;
    // Ctrl wins when Shift is held too.
    flags |= k.ctrl ? CAMERA_PAN : k.shift ? panFlags : CAMERA_ROTATE;
  }
  if (!flags) return false;

  // The camera moved with the view's own projection, as it is drawn, then put back.
  const Camera saved = ActiveCamera;
  const RectI viewRect = D.viewRectI;
  const Int viewMode = D.viewMode;
  const Vec2 viewFov = D.viewFov;
  const float viewNear = D.viewNear, viewFar = D.viewFar;
  const Viewport& port = v->viewport;
  D.view(port.rect, port.nearZ, port.farZ, Vec2(port.fov, port.fov), port.fovMode);
  const Camera before = v->camera;
  v->camera.set();
  Camera::transformByMouse(minDist, maxDist, flags);
  v->camera = ActiveCamera;
  // The eye lies `dist` behind the target, so a target placed `dist` ahead of the old eye along
  // the new direction leaves the eye where it was.
  if (fpp && (flags & CAMERA_ROTATE)) {
    // About the eye: the target moves in front of where the eye was.
    v->camera.at = before.matrix.pos + v->camera.matrix.z * v->camera.dist;
    v->camera.setSpherical();
  }
  if (locked) {
    const Vec move = v->camera.at - before.at;
    // The others take the zoom as a ratio: a distance going from 4 to 5 gives 1.25, and a camera
    // at 8 goes to 10. A distance of 0 has no ratio and counts as 1.
    const float zoom = before.dist > 0 ? v->camera.dist / before.dist : 1;
    for (View& other : views) {
      if (&other == v) continue;
      other.camera.at += move;
      other.camera.dist *= zoom;
      other.camera.setSpherical();
    }
  }
  D.view(viewRect, viewNear, viewFar, viewFov, viewMode);
  saved.set();
  return true;
}

}  // namespace Edit
}  // namespace OE
