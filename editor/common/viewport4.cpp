/*
 * Shows, arranges and moves four views sharing one rectangle. With selected at -1 all four appear
 * as quadrants; a value from 0 to 3 gives that view the whole area.
 */
#include "editor/common/viewport4.h"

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
  // y grows upward, so views 0 and 1 form the top row and 2 and 3 the bottom one.
  const float cx = (r.min.x + r.max.x) / 2, cy = (r.min.y + r.max.y) / 2;
  views[0].viewport.setRect(Rect(r.min.x, cy, cx, r.max.y));
  views[1].viewport.setRect(Rect(cx, cy, r.max.x, r.max.y));
  views[2].viewport.setRect(Rect(r.min.x, r.min.y, cx, cy));
  views[3].viewport.setRect(Rect(cx, r.min.y, r.max.x, cy));
}

void Viewport4::moveTo(const Vec& p) {
  if (locked) {
    // Taken before the loop, which moves view 2 as well. Adding one offset to every camera keeps
    // their distances from each other, and view 2 lands on p.
    const Vec d = p - views[2].camera.at;
    for (Int i = 3; i >= 0; i--) views[i].camera += d;
  } else if (current) {
    current->camera.at = p;
    current->camera.setSpherical();
  }
}

}  // namespace Edit
}  // namespace OE
