/*
 * Keeps a rotation as two vectors, dir and perp, and derives the third axis by a cross product
 * when a matrix is needed. Adding orientations or scaling them by a float leaves the pair
 * unrepaired, so blended results need fix(), which normalises dir first and then lets fixPerp()
 * rebuild perp against it. Transforms by a matrix restore lengths at most, not the right angle
 * between the two vectors.
 */
#include "engine/math/orientation.h"

#include "engine/math/plane.h"
#include "engine/math/scalar.h"

namespace OE {

Orientation& Orientation::identity() {
  dir = Vec(0, 0, 1);
  perp = Vec(0, 1, 0);
  return *this;
}

Orientation& Orientation::zero() {
  dir = perp = Vec(0, 0, 0);
  return *this;
}

Matrix3& Orientation::asMatrix3(Matrix3& m) const {
  m.x = Cross(perp, dir);
  m.y = perp;
  m.z = dir;
  return m;
}

Bool Orientation::fix() {
  if (dir.normalize() == 0) return false;
  fixPerp();
  return true;
}

// Expects a unit dir: the projection subtracts dir * Dot(perp, dir), which is exactly the parallel
// part of perp only at length 1.
Orientation& Orientation::fixPerp() {
  perp = PointOnPlane(perp, dir);
  if (perp.normalize() == 0) perp = PerpN(dir);
  return *this;
}

Orientation& Orientation::operator+=(const Orientation& o) {
  dir += o.dir;
  perp += o.perp;
  return *this;
}

Orientation& Orientation::operator*=(float s) {
  dir *= s;
  perp *= s;
  return *this;
}

Orientation& Orientation::operator*=(const Vec& s) {
  dir *= s;
  perp *= s;
  if (dir.normalize() != 0) fixPerp();
  return *this;
}

// The x axis is rebuilt from the cross product, so the matrix of a mirrored orientation is still a
// rotation, not a reflection.
Orientation& Orientation::mirrorX() {
  dir.x = -dir.x;
  perp.x = -perp.x;
  return *this;
}

Orientation& Orientation::mul(const Matrix3& m, Bool normalized) {
  dir *= m;
  perp *= m;
  if (!normalized) {
    dir.normalize();
    perp.normalize();
  }
  return *this;
}

Orientation& Orientation::div(const Matrix3& m) {
  dir.div(m, false);
  dir.normalize();
  perp.div(m, false);
  perp.normalize();
  return *this;
}

PosOrientation& PosOrientation::mul(const Matrix& m, Bool normalized) {
  Orientation::mul(m, normalized);
  pos *= m;
  return *this;
}

Vec& Vec::mulKeepLength(const Matrix3& m) {
  float l = length();
  *this *= m;
  setLength(l);
  return *this;
}

Orientation operator*(float s, const Orientation& o) {
  Orientation r = o;
  return r *= s;
}

Orientation operator*(const Orientation& o, const Matrix3& m) {
  Orientation r = o;
  return r.mul(m, false);
}

PosOrientation operator*(const PosOrientation& o, const Matrix& m) {
  PosOrientation r = o;
  return r.mul(m, false);
}

Orientation& TransformOrientation(Orientation& out, const Orientation& o, const Matrix3& m1,
                                  const Orientation* o2, const Matrix3* m2) {
  Orientation t;
  if (o2 && m2) t = *o2;  // read before out is written: out may be *o2
  out = o;
  out.mul(m1, false);
  if (o2 && m2) {
    t.mul(*m2, false);
    out.mul(Matrix3(t), false);
  }
  return out;
}

void GetDelta(AxisRoll& result, const Orientation& from, const Orientation& to) {
  Vec axisAngle = Cross(from.dir, to.dir);
  axisAngle.setLength(AngleBetween(from.dir, to.dir));
  Vec u = axisAngle;
  u.normalize();
  float a = axisAngle.length();
  Matrix3 turn;
  turn.setRotate(u, a);
  Orientation r = from * turn;
  // The turn has already carried from.dir onto to.dir, so what is left is a roll. Both perps are
  // measured in the plane of m.x and m.y, and their difference is wrapped.
  Matrix3 m(r);
  float aTo = Angle(to.perp, m.x, m.y, false);
  float aFrom = Angle(r.perp, m.x, m.y, false);
  result.axis_angle = axisAngle;
  result.roll = float(AngleNormalize(aTo - aFrom));
}

}  // namespace OE
