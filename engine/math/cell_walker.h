#pragma once

#include "engine/math/vec.h"

namespace OE {

// Lists the unit grid cells that a 2D line crosses:
//   for (w.start(from, to); w.active; w.step()) use(w.out);
struct CellWalker {
  Bool active;
  Bool y_major;  // the line crosses more rows than columns
  Bool extra;    // a further cell is pending
  Int steps;     // steps left
  Int step_major, step_minor;  // each -1, 0 or 1
  float minor_offset;
  VecI2 cell;  // the cell reached by the walk
  VecI2 out;   // the cell to report now
  Vec2 pos;    // the position reached
  Vec2 delta;  // the move per step

  void start(const Vec2& from, const Vec2& to);
  void step();
};

}  // namespace OE
