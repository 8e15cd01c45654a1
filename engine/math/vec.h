/*
 * Defines the engine's small vector types in float, integer, byte and double form, with the
 * operators and free functions that work on them. Each struct is a plain run of components whose
 * compound assignments calculate in place. The binary + and - are generated by macro as a copy
 * followed by the matching compound assignment, so a change to += also changes +. Points are row
 * vectors, so a matrix stands on the right of a product. Methods that return a reference to their
 * own type can be chained.
 */
#pragma once

#include "engine/core/types.h"

namespace OE {

// Forward declarations are enough here, because the matrices are taken by reference and Color
// appears by value only in function declarations. Code that calls draw still needs the full
// definition of Color.
struct Matrix3;
struct Matrix;
struct Color;

// The engine's float tolerance and the tolerance of the double vectors.
constexpr float EPS = 3.5e-5f;
// The literal is rounded to float first and then widened, so the value differs slightly from the
// double 5e-7. Dropping the f suffix would change the tolerance.
constexpr double EPSD = double(5e-7f);

struct Vec2 {
  float x, y;

  // Defaulted so that arrays of vectors cost nothing to create: a plain "Vec2 v;" leaves the
  // components unset, while "Vec2()" gives zeros. The other vector types follow the same rule.
  Vec2() = default;
  constexpr Vec2(float x, float y) : x(x), y(y) {}

  Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
  Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
  // Multiplies component by component, which is neither a dot nor a cross product: (2, 3) times
  // (4, 5) gives (8, 15).
  Vec2& operator*=(const Vec2& v) { x *= v.x; y *= v.y; return *this; }
  // Divisors are not tested: with IEEE floats a zero component gives an infinity, or NaN for 0 /
  // 0.
  Vec2& operator/=(const Vec2& v) { x /= v.x; y /= v.y; return *this; }
  // The factor is passed by value, so v *= v.x works: (2, 3) becomes (4, 6), although x is
  // overwritten before y is calculated.
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  Vec2& operator/=(float s) { x /= s; y /= s; return *this; }

  float length() const;
  float normalize();
  Vec2& rotate(float sin, float cos);
  Vec2& negate();
  Vec2& sat();
  // A filled square of half-size r centred on the point, in screen units.
  void draw(Color color, float r) const;
};

struct Vec {
  float x, y, z;

  Vec() = default;
  constexpr Vec(float x, float y, float z) : x(x), y(y), z(z) {}

  Vec& operator+=(const Vec& v) { x += v.x; y += v.y; z += v.z; return *this; }
  Vec& operator-=(const Vec& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  Vec& operator*=(const Vec& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
  Vec& operator/=(const Vec& v) { x /= v.x; y /= v.y; z /= v.z; return *this; }
  Vec& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vec& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  Vec& operator*=(const Matrix3& m);
  Vec& operator*=(const Matrix& m);

  Vec& div(const Matrix3& m, Bool normalized);
  Vec& div(const Matrix& m, Bool normalized);
  Vec& mulKeepLength(const Matrix3& m);  // transformed, then given back its length
  float length() const;
  // Returns the length from before the call. The rotation code depends on this to split an axis
  // scaled by its angle into a unit axis and the angle: (0, 0, 2) returns 2 and becomes (0, 0, 1).
  float normalize();
  float setLength(float length);
  void clampLength(float min, float max);
  Vec& negate();
  // Changes the vector in place and returns it, so d.abs().max() gives the largest magnitude: (-3,
  // 1, 2) becomes (3, 1, 2) and yields 3. Copy the vector first if its signs are still needed.
  Vec& abs();
  // The largest component (the luminance of a colour).
  float max() const { return x > y ? (x > z ? x : z) : (y > z ? y : z); }
  // The square of Vec2::draw at the projected point, when the point is in front of the camera.
  void draw(Color color, float r) const;
};

// The operators treat w as an ordinary fourth number, with no division by it. Rotation keys use
// this type with an angle-scaled axis in x, y, z and a separate twist angle in w, so both parts
// blend in one step.
struct Vec4 {
  float x, y, z, w;

  Vec4() = default;
  constexpr Vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  Vec4& operator+=(const Vec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  Vec4& operator-=(const Vec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  Vec4& operator*=(const Vec4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
  Vec4& operator/=(const Vec4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
  Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
};

struct VecI2 {
  Int x, y;

  VecI2() = default;
  constexpr VecI2(Int x, Int y) : x(x), y(y) {}

  VecI2& operator+=(const VecI2& v) { x += v.x; y += v.y; return *this; }
  VecI2& operator-=(const VecI2& v) { x -= v.x; y -= v.y; return *this; }
  VecI2& operator*=(Int s) { x *= s; y *= s; return *this; }
  // Integer vectors compare exactly, with no tolerance.
  Bool operator==(const VecI2& v) const { return x == v.x && y == v.y; }
  Bool any() const { return x || y; }  // a component is not 0
};

struct VecI {
  Int x, y, z;

  VecI() = default;
  constexpr VecI(Int x, Int y, Int z) : x(x), y(y), z(z) {}

  VecI& operator+=(const VecI& v) { x += v.x; y += v.y; z += v.z; return *this; }
  VecI& operator-=(const VecI& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  VecI& operator*=(Int s) { x *= s; y *= s; z *= s; return *this; }
  Bool operator==(const VecI& v) const { return x == v.x && y == v.y && z == v.z; }
  Bool operator!=(const VecI& v) const { return x != v.x || y != v.y || z != v.z; }
  // Gives the index of the first match, or -1 when no component matches: (4, 7, 7).find(7) is 1.
  Int find(Int value) const { return x == value ? 0 : y == value ? 1 : z == value ? 2 : -1; }
  Bool any() const { return x || y || z; }
};

struct VecI4 {
  Int x, y, z, w;

  VecI4() = default;
  constexpr VecI4(Int x, Int y, Int z, Int w) : x(x), y(y), z(z), w(w) {}

  VecI4& operator+=(const VecI4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  VecI4& operator-=(const VecI4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  Bool operator==(const VecI4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  Bool operator!=(const VecI4& v) const { return x != v.x || y != v.y || z != v.z || w != v.w; }
  Bool any() const { return x || y || z || w; }
};

// Four bytes, for packed bone indexes and byte colours in data members.
struct ByteVec4 {
  Byte x, y, z, w;

  ByteVec4() = default;
  // A parenthesised call narrows wider arguments without an error, so 256 arrives as 0. Callers
  // must bring values into byte range first.
  constexpr ByteVec4(Byte x, Byte y, Byte z, Byte w) : x(x), y(y), z(z), w(w) {}
  Bool operator==(const ByteVec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  ByteVec4& reverse();  // exchanges bytes 0 and 3, 1 and 2
};

// There is no converting constructor between the float and double vectors, so a change of
// precision has to be written out by component.
struct DoubleVec2 {
  double x, y;

  DoubleVec2() = default;
  constexpr DoubleVec2(double x, double y) : x(x), y(y) {}

  DoubleVec2& operator+=(const DoubleVec2& v) { x += v.x; y += v.y; return *this; }
  DoubleVec2& operator-=(const DoubleVec2& v) { x -= v.x; y -= v.y; return *this; }
  DoubleVec2& operator*=(const DoubleVec2& v) { x *= v.x; y *= v.y; return *this; }
  DoubleVec2& operator/=(const DoubleVec2& v) { x /= v.x; y /= v.y; return *this; }
  DoubleVec2& operator*=(double s) { x *= s; y *= s; return *this; }
  DoubleVec2& operator/=(double s) { x /= s; y /= s; return *this; }

  // An exact test without EPSD: 1e-300 counts as not 0, while -0.0 counts as 0.
  Bool any() const { return x != 0 || y != 0; }  // NaN counts as not 0
  double length() const;
  double normalize();
  DoubleVec2& negate();
  DoubleVec2& abs();
  DoubleVec2& sat();
};

struct DoubleVec {
  double x, y, z;

  DoubleVec() = default;
  constexpr DoubleVec(double x, double y, double z) : x(x), y(y), z(z) {}

  DoubleVec& operator+=(const DoubleVec& v) { x += v.x; y += v.y; z += v.z; return *this; }
  DoubleVec& operator-=(const DoubleVec& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  DoubleVec& operator*=(const DoubleVec& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
  DoubleVec& operator/=(const DoubleVec& v) { x /= v.x; y /= v.y; z /= v.z; return *this; }
  DoubleVec& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  DoubleVec& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }

  Bool any() const { return x != 0 || y != 0 || z != 0; }  // NaN counts as not 0
  double length() const;
  double normalize();
  DoubleVec& negate();
  DoubleVec& abs();
  DoubleVec& sat();
};

struct DoubleVec4 {
  double x, y, z, w;

  DoubleVec4() = default;
  constexpr DoubleVec4(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}

  DoubleVec4& operator+=(const DoubleVec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  DoubleVec4& operator-=(const DoubleVec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  DoubleVec4& operator*=(const DoubleVec4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
  DoubleVec4& operator/=(const DoubleVec4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
  DoubleVec4& operator*=(double s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  DoubleVec4& operator/=(double s) { x /= s; y /= s; z /= s; w /= s; return *this; }

  Bool any() const { return x != 0 || y != 0 || z != 0 || w != 0; }  // NaN counts as not 0
  double length() const;
  double normalize();
  DoubleVec4& negate();
  DoubleVec4& abs();
  DoubleVec4& sat();
};

// Component-wise operators.
#define OE_VEC_OPERATORS(V, S)                                                   \
  inline V operator+(V a, const V& b) { return a += b; }                         \
  inline V operator-(V a, const V& b) { return a -= b; }                         \
  inline V operator*(V a, const V& b) { return a *= b; }                         \
  inline V operator/(V a, const V& b) { return a /= b; }                         \
  inline V operator*(V a, S s) { return a *= s; }                                \
  inline V operator*(S s, V a) { return a *= s; }                                \
  inline V operator/(V a, S s) { return a /= s; }                                \
  inline V operator-(const V& a) { return a * S(-1); }
// The left operand is taken by value and serves as the result, so the caller's vector stays
// unchanged. Unary minus multiplies by -1, which turns 0 into -0.0; the two still compare equal. A
// number divided by a vector is not defined.
OE_VEC_OPERATORS(Vec2, float)
OE_VEC_OPERATORS(Vec, float)
OE_VEC_OPERATORS(Vec4, float)
OE_VEC_OPERATORS(DoubleVec2, double)
OE_VEC_OPERATORS(DoubleVec, double)
OE_VEC_OPERATORS(DoubleVec4, double)
#undef OE_VEC_OPERATORS

#define OE_VECI_OPERATORS(V)                                 \
  inline V operator+(V a, const V& b) { return a += b; }     \
  inline V operator-(V a, const V& b) { return a -= b; }
OE_VECI_OPERATORS(VecI2)
OE_VECI_OPERATORS(VecI)
OE_VECI_OPERATORS(VecI4)
#undef OE_VECI_OPERATORS
inline VecI2 operator*(VecI2 a, Int s) { return a *= s; }
inline VecI operator*(VecI a, Int s) { return a *= s; }
// Negated directly, because the integer macro generates no product with a number. The smallest Int
// has no positive counterpart, so negating it overflows.
inline VecI2 operator-(const VecI2& a) { return VecI2(-a.x, -a.y); }
inline VecI operator-(const VecI& a) { return VecI(-a.x, -a.y, -a.z); }

// Transforms (points as row vectors).
Vec operator*(const Vec& v, const Matrix3& m);
// With row vectors, v * a * b applies a first and then b. Swapping the matrices changes the
// result.
Vec operator*(const Vec& v, const Matrix& m);
void Transform(Vec* points, const Matrix3& m, Int n);
// Overwrites the n points in place; keep a copy if the untransformed points are needed again.
void Transform(Vec* points, const Matrix& m, Int n);

// Products.
float Dot(const Vec2& a, const Vec2& b);
float Dot(const Vec& a, const Vec& b);
Vec Cross(const Vec& a, const Vec& b);
DoubleVec Cross(const DoubleVec& a, const DoubleVec& b);
Vec CrossN(const Vec& a, const Vec& b);
Vec2 Perp(const Vec2& v);
DoubleVec2 Perp(const DoubleVec2& v);
VecI2 Perp(const VecI2& v);
DoubleVec Perp(const DoubleVec& v);
Vec2 PerpN(const Vec2& v);
Vec PerpN(const Vec& v);
Vec Reflect(const Vec& v, const Vec& n);
Vec Mirror(const Vec& point, const Vec& planePos, const Vec& planeNormal);

// Lengths and distances.
float Dist(const Vec2& a, const Vec2& b);
float Dist(const Vec& a, const Vec& b);
float Dist2(const Vec2& a, const Vec2& b);
// The result is a squared distance, so a limit has to be squared as well: for a tolerance of 0.1,
// compare with 0.01.
float Dist2(const Vec& a, const Vec& b);
Vec2 Normalize(const Vec2& v);
DoubleVec2 Normalize(const DoubleVec2& v);
DoubleVec Normalize(const DoubleVec& v);
void Normalize(Vec* v, Int n);

// Comparisons.
Bool Equal(float a, float b);
Bool Equal(const Vec2& a, const Vec2& b);
Bool Equal(const Vec& a, const Vec& b);
Bool Equal(float a, float b, float eps);
Bool Equal(const Vec2& a, const Vec2& b, float eps);
Bool Equal(const Vec& a, const Vec& b, float eps);
Bool Equal(const DoubleVec2& a, const DoubleVec2& b);
Bool Equal(const DoubleVec& a, const DoubleVec& b);
Bool Equal(const DoubleVec4& a, const DoubleVec4& b);
Int Compare(const Vec2& a, const Vec2& b);
Int Compare(const Vec& a, const Vec& b);
Int Compare(const Vec4& a, const Vec4& b);
Int Compare(const VecI2& a, const VecI2& b);
Int Compare(const Byte& a, const Byte& b);
Int Compare(const Color& a, const Color& b);
Int MinIndex(float a, float b, float c);
Int MinIndex(float a, float b, float c, float d);
Int MaxIndex(float a, float b, float c);
Int MaxIndex(Int a, Int b);

void Sat(Int& i);

// Arrays (null or zero count: nothing).
void Negate(Vec* v, Int n);
void NegateX(Vec2* v, Int n);
void NegateX(Vec* v, Int n);
void Reverse(VecI2* v, Int n);
void Reverse(VecI* v, Int n);
void Reverse(VecI4* v, Int n);
void ChangeAxes(Vec& v);
void ChangeAxes(Vec* v, Int n);
Bool MinMax(const Vec2* p, Int n, Vec2& min, Vec2& max);
Bool MinMax(const Vec* p, Int n, Vec& min, Vec& max);

}  // namespace OE
