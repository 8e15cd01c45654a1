#pragma once

#include "engine/math/box.h"

namespace OE {

// A regular grid of cells over a box, for bucketing points.
struct BoxGrid {
  VecI cells;  // each count at least 1
  Vec cell_size;
  Box box;

  void set(const Box& box, const VecI& cells);
  void set(const Box& box, Int n);  // about n cells, at most 255 along an axis
  VecI cellAt(const Vec& v) const;  // clamped to the grid
};

}  // namespace OE
