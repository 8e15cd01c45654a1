#pragma once

#include "engine/core/array.h"
#include "engine/math/vec.h"

namespace OE {

// One hull face: corners counter-clockwise seen from outside, its plane and outward normal.
struct HullFace {
  Int a, b, c;
  Vec pos, nrm;
};

// A convex hull grown one point at a time.
struct ConvexHull {
  Memb<Vec> points{32};  // in order of addition; never removed
  Memb<HullFace> faces{32};

  void addFace(Int a, Int b, Int c);
  Bool inside(const Vec& point) const;   // sees no face; false without faces
  double maxDist(const Vec& point) const;  // largest distance from the face planes, at least 0
  // Replaces the faces the point sees by a fan around their horizon.
  void addPoint(const Vec& point);
};

}  // namespace OE
