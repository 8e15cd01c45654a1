#include "engine/math/cell_walker.h"

#include "engine/math/scalar.h"

namespace OE {

namespace {

Int Abs(Int i) { return i < 0 ? -i : i; }
Int SignInt(Int i) { return i > 0 ? 1 : i < 0 ? -1 : 0; }

}  // namespace

void CellWalker::start(const Vec2& from, const Vec2& to) {
  active = true;
  extra = false;
  Int cx = Floor(to.x) - Floor(from.x), cy = Floor(to.y) - Floor(from.y);
  y_major = Abs(cy) > Abs(cx);
  steps = Max(Abs(cx), Abs(cy));
  step_major = SignInt(y_major ? cy : cx);
  step_minor = SignInt(y_major ? cx : cy);
  pos = from;
  cell = VecI2(Floor(from.x), Floor(from.y));
  delta = to - from;
  if (steps) delta /= float(steps);
  float m = y_major ? from.y : from.x;
  double f = step_major == 1 ? m : 1 - m;
  minor_offset = float((1 - Frac(f)) * (y_major ? delta.x : delta.y));
  out = cell;
}

void CellWalker::step() {
  if (!active) return;
  if (extra) {
    out = cell;
    extra = false;
    return;
  }
  if (steps <= 0) {
    active = false;
    return;
  }
  steps--;
  Vec2 next = pos + delta;
  Int& major = y_major ? cell.y : cell.x;
  Int& minor = y_major ? cell.x : cell.y;
  Int newMajor = major + step_major;
  Int newMinor = Floor(y_major ? next.x : next.y);
  if (newMinor != minor) {
    float m = (y_major ? pos.x : pos.y) + minor_offset;
    // The corner cell passed on the way: beside the old cell in its major line, or in
    // the new major line at the old minor index; none through the exact corner.
    Int side = 0;  // 1 old major line, 2 new major line
    Int sideMinor = minor;
    if (step_minor == 1) {
      float B = float(minor + 1);
      if (m > B)
        side = 1, sideMinor = minor + 1;
      else if (m < B)
        side = 2;
    } else {
      float B = float(minor);
      if (m < B)
        side = 1, sideMinor = minor - 1;
      else if (m > B)
        side = 2;
    }
    if (side) {
      Int reportMajor = side == 1 ? major : newMajor;
      out = y_major ? VecI2(sideMinor, reportMajor) : VecI2(reportMajor, sideMinor);
      extra = true;
    }
  }
  pos = next;
  major = newMajor;
  minor = newMinor;
  if (!extra) out = cell;
}

}  // namespace OE
