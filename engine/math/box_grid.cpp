/*
 * Divides a box into cells and finds the cell of a point. The count-based set picks cell counts
 * from the proportions of the box, then hands them to the other set, which fixes the cell size
 * that cellAt divides by.
 */
#include "engine/math/box_grid.h"

#include "engine/core/sort.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// A point on the far face would land one past the end: min 0, size 2 and count 5 turn v = 10 into
// 5, clamped to 4.
Int Cell(float v, float min, float size, Int count) {
  Int c = TruncToInt((v - min) / size);
  return c < 0 ? 0 : c > count - 1 ? count - 1 : c;
}

}  // namespace

void BoxGrid::set(const Box& b, const VecI& c) {
  box = b;
  cells = VecI(Max(c.x, 1), Max(c.y, 1), Max(c.z, 1));
  Vec s = b.size();
  cell_size = Vec(s.x / cells.x, s.y / cells.y, s.z / cells.z);
}

void BoxGrid::set(const Box& b, Int n) {
  Vec s = b.size();
  float sorted[3] = {s.x, s.y, s.z};
  Sort(sorted, 3);
  float small = sorted[0], middle = sorted[1], large = sorted[2];
  VecI c(1, 1, 1);
  if (large < small * 25) {  // all three comparable
    // Aims at cubic cells: size 2 x 4 x 8 with n = 512 gives f = 2 and 4 x 8 x 16 cells.
    float f = Cbrt(n / (s.x * s.y * s.z));
    c = VecI(Round(f * s.x), Round(f * s.y), Round(f * s.z));
  } else if (large < middle * 25) {  // one axis is thin
    float f = Sqrt(n / (large * middle));
    if (s.x < s.y && s.x < s.z)
      c.y = Round(f * s.y), c.z = Round(f * s.z);
    else if (s.y < s.x && s.y < s.z)
      c.x = Round(f * s.x), c.z = Round(f * s.z);
    else if (s.z < s.x && s.z < s.y)
      c.x = Round(f * s.x), c.y = Round(f * s.y);
  } else {  // one axis dominates
    if (s.x > s.y && s.x > s.z)
      c.x = n;
    else if (s.y > s.x && s.y > s.z)
      c.y = n;
    else if (s.z > s.x && s.z > s.y)
      c.z = n;
  }
  // Counts that rounded to 0 are raised to 1 by the other set.
  c = VecI(Min(c.x, 255), Min(c.y, 255), Min(c.z, 255));
  set(b, c);
}

VecI BoxGrid::cellAt(const Vec& v) const {
  return VecI(Cell(v.x, box.min.x, cell_size.x, cells.x), Cell(v.y, box.min.y, cell_size.y, cells.y),
              Cell(v.z, box.min.z, cell_size.z, cells.z));
}

}  // namespace OE
