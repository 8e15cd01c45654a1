#pragma once

#include "engine/math/matrix.h"

namespace OE {

// A rotation as a unit direction and a unit perpendicular; as a matrix
// x = Cross(perp, dir), y = perp, z = dir.
struct Orientation {
  Vec dir, perp;

  Orientation() = default;
  explicit Orientation(const Matrix3& m) : dir(m.z), perp(m.y) {}

  Orientation& identity();  // dir (0, 0, 1), perp (0, 1, 0)
  Orientation& zero();
  Matrix3& asMatrix3(Matrix3& m) const;

  // Repair after arithmetic: false (and nothing else changed) when dir has
  // exactly zero length.
  Bool fix();
  // perp made perpendicular to dir and unit; PerpN(dir) when nothing is left.
  Orientation& fixPerp();

  Orientation& operator+=(const Orientation& o);  // no repair
  Orientation& operator*=(float s);               // no repair
  Orientation& operator*=(const Vec& s);          // component-wise, then repaired
  Orientation& mirrorX();
  Orientation& mul(const Matrix3& m, Bool normalized);
  Orientation& div(const Matrix3& m);
};

// An orientation with a position.
struct PosOrientation : Orientation {
  Vec pos;

  PosOrientation& mul(const Matrix& m, Bool normalized);
};

// The turn between two orientations: the rotation axis scaled by the angle that
// takes the first dir onto the second, and the roll about the new dir in (-pi, pi].
struct AxisRoll {
  Vec axis_angle;
  float roll;
};

Orientation operator*(float s, const Orientation& o);
// Transformed copies with dir and perp normalised.
Orientation operator*(const Orientation& o, const Matrix3& m);
PosOrientation operator*(const PosOrientation& o, const Matrix& m);

// out = o by m1, then, when both are given, by the orientation o2 transformed by m2.
Orientation& TransformOrientation(Orientation& out, const Orientation& o, const Matrix3& m1,
                                  const Orientation* o2, const Matrix3* m2);
void GetDelta(AxisRoll& result, const Orientation& from, const Orientation& to);

}  // namespace OE
