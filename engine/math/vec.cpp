/*
 * Carries out the arithmetic of the float, double and integer vectors: lengths, transforms,
 * products, comparisons and work on arrays. Vectors are rows, so a matrix product adds up the
 * matrix axes weighted by the components and then adds the position, and div undoes those steps in
 * reverse. Member functions change the vector in place, while the free operators work on a copy.
 * Normalising leaves a zero vector at zero, and the functions built on it inherit that. Array
 * functions accept a null pointer and then do nothing.
 */
#include "engine/math/vec.h"

#include <cmath>
#include <cstring>

#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// Works on the sign bit itself, so zeros change sign too: 0 becomes -0. The copies through memcpy
// avoid reading a float through an integer pointer, which the language does not allow.
inline float FlipSign(float f) {
  UInt b;
  std::memcpy(&b, &f, 4);
  b ^= 0x80000000u;
  std::memcpy(&f, &b, 4);
  return f;
}

inline double FlipSign(double d) {
  ULong b;
  std::memcpy(&b, &d, 8);
  b ^= 0x8000000000000000ull;
  std::memcpy(&d, &b, 8);
  return d;
}

// Tests the sign bit and not f < 0, so that -0 also becomes 0.
inline float ClearSign(float f) { return std::signbit(f) ? FlipSign(f) : f; }
inline double ClearSign(double d) { return std::signbit(d) ? FlipSign(d) : d; }

// A NaN fails both comparisons and comes back unchanged.
inline double SatD(double x) {
  if (x >= 1) return 1;
  if (x <= 0) return 0;
  return x;
}

// The first differing component decides: (1, 5) against (1, 3) gives 1. The components must lie
// next to each other in memory, as callers pass the address of the first. A NaN compares as equal.
template <typename V>
Int CompareComponents(const V* a, const V* b, Int n) {
  for (Int i = 0; i < n; i++) {
    if (b[i] > a[i]) return -1;
    if (a[i] > b[i]) return 1;
  }
  return 0;
}

}  // namespace

// Vec2

float Vec2::length() const { return float(std::sqrt(double(x) * x + double(y) * y)); }

// Returns the length from before: (3, 4) becomes (0.6, 0.8) and returns 5. A zero vector is left
// unchanged and returns 0, which avoids dividing by zero.
float Vec2::normalize() {
  float s = x * x + y * y;
  if (s == 0) return 0;
  float l = std::sqrt(s), inv = 1 / l;
  x *= inv;
  y *= inv;
  return l;
}

// Turns from +x towards +y: (1, 0) with sin 1 and cos 0 becomes (0, 1). The new x is held back
// because y still needs the old one.
Vec2& Vec2::rotate(float sin, float cos) {
  float nx = x * cos - y * sin;
  y = x * sin + y * cos;
  x = nx;
  return *this;
}

Vec2& Vec2::negate() {
  x = FlipSign(x);
  y = FlipSign(y);
  return *this;
}

Vec2& Vec2::sat() {
  x = Sat(x);
  y = Sat(y);
  return *this;
}

// Vec

Vec& Vec::operator*=(const Matrix3& m) {
  // The copy is needed because each result uses all three old components.
  Vec v = *this;
  x = v.x * m.x.x + v.y * m.y.x + v.z * m.z.x;
  y = v.x * m.x.y + v.y * m.y.y + v.z * m.z.y;
  z = v.x * m.x.z + v.y * m.y.z + v.z * m.z.z;
  return *this;
}

// The cast selects the Matrix3 overload; without it this operator would call itself. The position
// is added after the turn, so it is not turned itself.
Vec& Vec::operator*=(const Matrix& m) {
  *this *= static_cast<const Matrix3&>(m);
  return *this += m.pos;
}

// Undoes the product with m as long as its axes are perpendicular to each other. normalized
// promises axes of length 1 and skips the division.
Vec& Vec::div(const Matrix3& m, Bool normalized) {
  Vec v = *this;
  x = Dot(v, m.x);
  y = Dot(v, m.y);
  z = Dot(v, m.z);
  if (!normalized) {
    // Divides by the squared length, once for the dot product and once for the scale. With an axis
    // (2, 0, 0), x = 6 gives 12 / 4 = 3, and 3 * 2 is 6 again. A zero axis would divide by zero.
    x /= Dot(m.x, m.x);
    y /= Dot(m.y, m.y);
    z /= Dot(m.z, m.z);
  }
  return *this;
}

// The position goes first, the reverse of the order in the product.
Vec& Vec::div(const Matrix& m, Bool normalized) {
  *this -= m.pos;
  return div(static_cast<const Matrix3&>(m), normalized);
}

float Vec::length() const {
  return float(std::sqrt(double(x) * x + double(y) * y + double(z) * z));
}

float Vec::normalize() {
  float s = x * x + y * y + z * z;
  if (s == 0) return 0;
  float l = std::sqrt(s), inv = 1 / l;
  x *= inv;
  y *= inv;
  z *= inv;
  return l;
}

// Returns the old length, not the new one. A zero vector has no direction to stretch, so it stays
// zero.
float Vec::setLength(float length) {
  float s = x * x + y * y + z * z;
  if (s == 0) return 0;
  float l = std::sqrt(s);
  *this *= length / l;
  return l;
}

// A zero vector stays zero even when min is positive. max is tested first, so it wins for a long
// vector if the limits are crossed.
void Vec::clampLength(float min, float max) {
  float s = x * x + y * y + z * z;
  if (s == 0) return;
  float l = std::sqrt(s);
  if (l > max)
    *this *= max / l;
  else if (min > l)
    *this *= min / l;
}

Vec& Vec::negate() {
  x = FlipSign(x);
  y = FlipSign(y);
  z = FlipSign(z);
  return *this;
}

Vec& Vec::abs() {
  x = ClearSign(x);
  y = ClearSign(y);
  z = ClearSign(z);
  return *this;
}

// Swaps the outer pair and the inner pair, so x, y, z, w becomes w, z, y, x.
ByteVec4& ByteVec4::reverse() {
  Byte t = x;
  x = w;
  w = t;
  t = y;
  y = z;
  z = t;
  return *this;
}

// Double vectors

double DoubleVec2::length() const { return std::sqrt(x * x + y * y); }
double DoubleVec::length() const { return std::sqrt(x * x + y * y + z * z); }
double DoubleVec4::length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

// The double versions follow the float rule: the old length is returned, and zero is left alone.
double DoubleVec2::normalize() {
  double s = x * x + y * y;
  if (s == 0) return 0;
  double l = std::sqrt(s);
  *this *= 1 / l;
  return l;
}

double DoubleVec::normalize() {
  double s = x * x + y * y + z * z;
  if (s == 0) return 0;
  double l = std::sqrt(s);
  *this *= 1 / l;
  return l;
}

double DoubleVec4::normalize() {
  double s = x * x + y * y + z * z + w * w;
  if (s == 0) return 0;
  double l = std::sqrt(s);
  *this *= 1 / l;
  return l;
}

DoubleVec2& DoubleVec2::negate() { x = FlipSign(x); y = FlipSign(y); return *this; }
DoubleVec& DoubleVec::negate() { x = FlipSign(x); y = FlipSign(y); z = FlipSign(z); return *this; }
DoubleVec4& DoubleVec4::negate() {
  x = FlipSign(x); y = FlipSign(y); z = FlipSign(z); w = FlipSign(w);
  return *this;
}
DoubleVec2& DoubleVec2::abs() { x = ClearSign(x); y = ClearSign(y); return *this; }
DoubleVec& DoubleVec::abs() { x = ClearSign(x); y = ClearSign(y); z = ClearSign(z); return *this; }
DoubleVec4& DoubleVec4::abs() {
  x = ClearSign(x); y = ClearSign(y); z = ClearSign(z); w = ClearSign(w);
  return *this;
}
DoubleVec2& DoubleVec2::sat() { x = SatD(x); y = SatD(y); return *this; }
DoubleVec& DoubleVec::sat() { x = SatD(x); y = SatD(y); z = SatD(z); return *this; }
DoubleVec4& DoubleVec4::sat() { x = SatD(x); y = SatD(y); z = SatD(z); w = SatD(w); return *this; }

// Transforms

Vec operator*(const Vec& v, const Matrix3& m) {
  Vec r = v;
  return r *= m;
}

Vec operator*(const Vec& v, const Matrix& m) {
  Vec r = v;
  return r *= m;
}

// The points are changed in place; a count of 0 or less does nothing.
void Transform(Vec* points, const Matrix3& m, Int n) {
  if (points)
    for (Int i = 0; i < n; i++) points[i] *= m;
}

void Transform(Vec* points, const Matrix& m, Int n) {
  if (points)
    for (Int i = 0; i < n; i++) points[i] *= m;
}

// Products

float Dot(const Vec2& a, const Vec2& b) { return a.y * b.y + a.x * b.x; }
// Adds from z to x. Float sums depend on their order in the last bits, and DistToLine in
// triangle.cpp adds in this same order to get equal results.
float Dot(const Vec& a, const Vec& b) { return a.z * b.z + a.y * b.y + a.x * b.x; }

Vec Cross(const Vec& a, const Vec& b) {
  return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

DoubleVec Cross(const DoubleVec& a, const DoubleVec& b) {
  return DoubleVec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Parallel or zero inputs give a zero vector, not a unit one.
Vec CrossN(const Vec& a, const Vec& b) {
  Vec c = Cross(a, b);
  c.normalize();
  return c;
}

Vec2 Perp(const Vec2& v) { return Vec2(v.y, -v.x); }
DoubleVec2 Perp(const DoubleVec2& v) { return DoubleVec2(v.y, -v.x); }
VecI2 Perp(const VecI2& v) { return VecI2(v.y, -v.x); }

// Picks whichever formula keeps the larger part of v, so a nonzero input does not collapse: (1, 0,
// 0) would give zero by the first and gives (0, 1, 0) by the second. The length is not 1 in
// general.
DoubleVec Perp(const DoubleVec& v) {
  if (v.y * v.y + v.z * v.z > v.x * v.x) return DoubleVec(0, v.z, -v.y);
  return DoubleVec(-v.y, v.x, 0);
}

Vec2 PerpN(const Vec2& v) {
  Vec2 p(v.y, -v.x);
  p.normalize();
  return p;
}

Vec PerpN(const Vec& v) {
  Vec p = v.y * v.y + v.z * v.z > v.x * v.x ? Vec(0, v.z, -v.y) : Vec(-v.y, v.x, 0);
  p.normalize();
  return p;
}

// Needs a unit n. For v = (1, -1, 0) and n = (0, 1, 0) the dot product is -1 and the result (1, 1,
// 0).
Vec Reflect(const Vec& v, const Vec& n) { return v - n * 2 * Dot(v, n); }

// Reflects a position, whereas Reflect takes a direction. The point moves by twice its distance
// from the plane, so planeNormal must have length 1.
Vec Mirror(const Vec& point, const Vec& planePos, const Vec& planeNormal) {
  float d = float(DistPointPlane(point, planePos, planeNormal));
  return point - planeNormal * 2 * d;
}

// Lengths and distances

float Dist(const Vec2& a, const Vec2& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  float s = dx * dx + dy * dy;
  return s > 0 ? std::sqrt(s) : 0;
}

float Dist(const Vec& a, const Vec& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  float s = dx * dx + dy * dy + dz * dz;
  return s > 0 ? std::sqrt(s) : 0;
}

// The squared distance, for comparing without a root. The differences and sums are made in double
// and rounded to float once at the end.
float Dist2(const Vec2& a, const Vec2& b) {
  double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return float(dx * dx + dy * dy);
}

float Dist2(const Vec& a, const Vec& b) {
  double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return float(dx * dx + dy * dy + dz * dz);
}

Vec2 Normalize(const Vec2& v) {
  Vec2 r = v;
  r.normalize();
  return r;
}

DoubleVec2 Normalize(const DoubleVec2& v) {
  DoubleVec2 r = v;
  r.normalize();
  return r;
}

DoubleVec Normalize(const DoubleVec& v) {
  DoubleVec r = v;
  r.normalize();
  return r;
}

void Normalize(Vec* v, Int n) {
  if (v)
    for (Int i = 0; i < n; i++) v[i].normalize();
}

// Comparisons

Bool Equal(float a, float b) { return std::fabs(b - a) <= EPS; }
Bool Equal(const Vec2& a, const Vec2& b) { return Equal(a.x, b.x) && Equal(a.y, b.y); }
Bool Equal(const Vec& a, const Vec& b) { return Equal(a.x, b.x) && Equal(a.y, b.y) && Equal(a.z, b.z); }
Bool Equal(float a, float b, float eps) { return std::fabs(b - a) <= eps; }
Bool Equal(const Vec2& a, const Vec2& b, float eps) { return Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps); }
Bool Equal(const Vec& a, const Vec& b, float eps) {
  return Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps) && Equal(a.z, b.z, eps);
}

namespace {
// The double overloads use their own tolerance, EPSD, in place of EPS.
inline Bool EqualD(double a, double b) { return std::fabs(b - a) <= EPSD; }
}  // namespace

Bool Equal(const DoubleVec2& a, const DoubleVec2& b) { return EqualD(a.x, b.x) && EqualD(a.y, b.y); }
Bool Equal(const DoubleVec& a, const DoubleVec& b) {
  return EqualD(a.x, b.x) && EqualD(a.y, b.y) && EqualD(a.z, b.z);
}
Bool Equal(const DoubleVec4& a, const DoubleVec4& b) {
  return EqualD(a.x, b.x) && EqualD(a.y, b.y) && EqualD(a.z, b.z) && EqualD(a.w, b.w);
}

// An exact ordering by x first, then y and so on, without the tolerance of Equal. Two vectors can
// be Equal and still compare as different.
Int Compare(const Vec2& a, const Vec2& b) { return CompareComponents(&a.x, &b.x, 2); }
Int Compare(const Vec& a, const Vec& b) { return CompareComponents(&a.x, &b.x, 3); }
Int Compare(const Vec4& a, const Vec4& b) { return CompareComponents(&a.x, &b.x, 4); }
Int Compare(const VecI2& a, const VecI2& b) { return CompareComponents(&a.x, &b.x, 2); }
Int Compare(const Byte& a, const Byte& b) { return CompareComponents(&a, &b, 1); }

Int Compare(const Color& a, const Color& b) {
  // Copying into arrays fixes the order as r, g, b, a, whatever the layout of Color.
  const Byte ab[4] = {a.r, a.g, a.b, a.a}, bb[4] = {b.r, b.g, b.b, b.a};
  return CompareComponents(ab, bb, 4);
}

// The strict comparison gives ties to the earlier index: (2, 1, 1) yields 1. The same holds for
// the other MinIndex and MaxIndex forms.
Int MinIndex(float a, float b, float c) {
  Int i = 0;
  float m = a;
  if (b < m) { i = 1; m = b; }
  if (c < m) i = 2;
  return i;
}

Int MinIndex(float a, float b, float c, float d) {
  Int i = 0;
  float m = a;
  if (b < m) { i = 1; m = b; }
  if (c < m) { i = 2; m = c; }
  if (d < m) i = 3;
  return i;
}

Int MaxIndex(float a, float b, float c) {
  Int i = 0;
  float m = a;
  if (b > m) { i = 1; m = b; }
  if (c > m) i = 2;
  return i;
}

Int MaxIndex(Int a, Int b) { return b > a ? 1 : 0; }

// Whole numbers have nothing between the limits, so the result is 0 or 1.
void Sat(Int& i) { i = i >= 1 ? 1 : 0; }

// Arrays

void Negate(Vec* v, Int n) {
  if (v)
    for (Int i = 0; i < n; i++) v[i] = -v[i];
}

void NegateX(Vec2* v, Int n) {
  if (v)
    for (Int i = 0; i < n; i++) v[i].x = -v[i].x;
}

void NegateX(Vec* v, Int n) {
  if (v)
    for (Int i = 0; i < n; i++) v[i].x = -v[i].x;
}

void Reverse(VecI2* v, Int n) {
  // The new value is built completely from the old components before it is assigned, so nothing is
  // overwritten too early.
  if (v)
    for (Int i = 0; i < n; i++) v[i] = VecI2(v[i].y, v[i].x);
}

void Reverse(VecI* v, Int n) {
  if (v)
    for (Int i = 0; i < n; i++) v[i] = VecI(v[i].z, v[i].y, v[i].x);
}

void Reverse(VecI4* v, Int n) {
  if (v)
    for (Int i = 0; i < n; i++) v[i] = VecI4(v[i].w, v[i].z, v[i].y, v[i].x);
}

// Turns (1, 2, 3) into (-1, 3, -2). The mapping switches handedness and is not its own inverse: a
// second call gives (1, -2, -3).
void ChangeAxes(Vec& v) { v = Vec(-v.x, v.z, -v.y); }

void ChangeAxes(Vec* v, Int n) {
  if (v)
    for (Int i = 0; i < n; i++) ChangeAxes(v[i]);
}

namespace {

// N is the number of floats read from x onwards, so they must be stored in a row. Null or an empty
// array returns false and leaves min and max untouched.
template <typename V, Int N>
Bool MinMaxT(const V* p, Int n, V& min, V& max) {
  if (!p || n <= 0) return false;
  V lo = p[0], hi = p[0];
  for (Int i = 1; i < n; i++) {
    const float* c = &p[i].x;
    float* l = &lo.x;
    float* h = &hi.x;
    for (Int k = 0; k < N; k++) {
      // Both bounds start at the first point, so lo never exceeds hi and a value above hi cannot
      // also be below lo. This makes the else correct.
      if (c[k] > h[k])
        h[k] = c[k];
      else if (c[k] < l[k])
        l[k] = c[k];
    }
  }
  // Written only after the loop, so min and max may refer to elements of the array itself.
  min = lo;
  max = hi;
  return true;
}

}  // namespace

Bool MinMax(const Vec2* p, Int n, Vec2& min, Vec2& max) { return MinMaxT<Vec2, 2>(p, n, min, max); }
Bool MinMax(const Vec* p, Int n, Vec& min, Vec& max) { return MinMaxT<Vec, 3>(p, n, min, max); }

}  // namespace OE
