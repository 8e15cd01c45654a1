/*
 * Computes the surface area of cones, cut cones and square pyramids, and applies matrices to both
 * shapes.
 */
#include "engine/math/cone.h"

#include "engine/math/scalar.h"

namespace OE {

float Cone::area() const {
  float R = Max(r_low, r_high), r = Min(r_low, r_high);
  if (r == 0) return PI * R * (Sqrt(h * h + R * R) + R);
  if (r == R) return 2 * PI * R * (h + R);
  // By similar triangles: radii 2 and 1 with h = 3 give e = 3, a whole cone 6 high.
  float e = h * r / (R - r);  // the height of the missing tip
  float L = Sqrt((h + e) * (h + e) + R * R), l = Sqrt(e * e + r * r);
  return PI * (R * (L + R) + r * (r - l));
}

Cone& Cone::operator*=(const Matrix& m) {
  pos *= m;
  up *= static_cast<const Matrix3&>(m);
  // normalize returns the old length, so h follows the stretch along the axis.
  h *= up.normalize();
  float s = m.maxScale();
  r_low *= s;
  r_high *= s;
  return *this;
}

float Pyramid::area() const {
  float b = 2 * scale * h;
  float s = Sqrt((b / 2) * (b / 2) + h * h);
  return (2 * s + b) * b;
}

Pyramid& Pyramid::operator*=(const Matrix& m) {
  PosOrientation::mul(m, false);
  fix();
  h *= m.maxScale();
  return *this;
}

}  // namespace OE
