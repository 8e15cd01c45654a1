/*
 * Scalar helpers without state: conversion to integers, clamps, modulo, roots, trigonometry,
 * interpolation curves and half-float packing. The integer conversions go through TruncToInt,
 * which has a defined answer for any input, and the float modulo and angle wrapping build on them.
 * Several functions catch edge inputs before calling the standard library, so that rounding noise
 * does not turn into NaN. The spline functions take tangents that the GetTangent helpers can
 * supply.
 */
#include "engine/math/scalar.h"

#include <cmath>
#include <cstring>

#include "engine/math/vec.h"

namespace OE {

Int TruncToInt(double x) {
  // Written as a negated range so that NaN, which fails both comparisons, is caught too; casting
  // such values would be undefined. The limits lie one past the Int range because the fraction is
  // dropped: 2147483647.5 still converts to 2147483647.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return Int(0x80000000u);
  return Int(x);
}

Int TruncToInt(float x) { return TruncToInt(double(x)); }

// The order of comparison decides what NaN does: a failed test returns b, so Min(NaN, 1) is 1 but
// Min(1, NaN) is NaN. Max behaves the same way.
float Min(float a, float b) { return b > a ? a : b; }
float Max(float a, float b) { return a > b ? a : b; }
Int Min(Int a, Int b) { return b > a ? a : b; }
Int Max(Int a, Int b) { return a > b ? a : b; }
Int Max(Int a, Int b, Int c) { return Max(Max(a, b), c); }
Int Max(Int a, Int b, Int c, Int d) { return Max(Max(a, b), Max(c, d)); }

// NaN fails both tests and is returned unchanged, as it is in Sat.
float Clamp(float x, float min, float max) {
  if (x >= max) return max;
  if (min >= x) return min;
  return x;
}

float Sat(float x) {
  if (x >= 1) return 1;
  if (0 >= x) return 0;
  return x;
}

void AdjustSat(float& value, Bool up, float step) {
  if (up)
    value += step;
  else
    value -= step;
  value = Sat(value);
}

Int Mod(Int a, Int b) {
  if (b == 0) return 0;
  if (b == -1) return 0;  // a % -1 is 0; the division itself overflows for the most negative a
  Int r = a % b;
  // The C++ remainder takes the sign of a: -7 % 3 is -1, and adding 3 gives 2.
  if (r < 0) r += b;
  return r;
}

namespace {

// Floor of a quotient as the modulo and the angle normalisation take it.
float FloorQuotient(float q) {
  return float(q >= 0 ? TruncToInt(q) : Floor(q));
}

}  // namespace

float Mod(float x, float y) {
  // For x = -1 and y = 4, q is -0.25, its floor -1, and the remaining 0.75 scales back to 3.
  float q = x / y;
  return (q - FloorQuotient(q)) * y;
}

Int Round(float x) { return x >= 0 ? TruncToInt(x + 0.5f) : TruncToInt(x - 0.5f); }

Int Sign(float x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
Int Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// Opposite inputs give reciprocal factors: 1 gives 2, -1 gives 0.5, and 0 leaves the scale at 1.
float ScaleFactor(float x) { return x >= 0 ? 1 + x : 1 / (1 - x); }

// Inverse of a linear blend: 15 between 10 and 20 gives 0.5. The ends must differ, since 0 / 0 is
// NaN and Sat lets it through.
float LerpRS(float from, float to, float value) { return Sat((value - from) / (to - from)); }

// Cramer's rule for a1*x + b1*y = c1 and a2*x + b2*y = c2. Returns 0 when there is no unique
// solution, -1 when the solution is x = y = 0, and 1 otherwise; x and y are written only for 1.
// For x + y = 3 and x - y = 1, det is -2, nx -4 and ny -2, giving (2, 1).
Int Solve2(float a1, float a2, float b1, float b2, float c1, float c2, float& x, float& y) {
  float det = a1 * b2 - a2 * b1;
  if (det == 0) return 0;
  float nx = b2 * c1 - b1 * c2;
  float ny = a1 * c2 - a2 * c1;
  if (nx == 0 && ny == 0) return -1;
  float k = 1 / det;
  x = nx * k;
  y = ny * k;
  return 1;
}

// An all-ones exponent means NaN with fraction bits set and infinity without. Testing bits keeps
// this working under compiler options that assume NaN never occurs.
Bool NaN(const double& x) {
  ULong bits;
  std::memcpy(&bits, &x, 8);
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull);
}

Bool Inf(const double& x) {
  ULong bits;
  std::memcpy(&bits, &x, 8);
  return (bits & 0x7FFFFFFFFFFFFFFFull) == 0x7FF0000000000000ull;
}

// Rounding trick: (x + s) - s with s = 2^23 (2^52) carrying x's sign rounds to a
// whole number; a result above x is then lowered by one. Exact for |x| < s.
Int Floor(float x) {
  float s = std::signbit(x) ? -8388608.0f : 8388608.0f;
  float v = (x + s) - s;
  // 2.7 rounds to 3 and drops to 2; -2.3 rounds to -2 and drops to -3. The sum above must not be
  // reassociated to plain x, or negative fractions would truncate toward zero.
  if (v - x > 0) v -= 1;
  return TruncToInt(v);
}

Int Floor(double x) {
  double s = std::signbit(x) ? -4503599627370496.0 : 4503599627370496.0;
  double v = (x + s) - s;
  if (v - x > 0) v -= 1;
  return TruncToInt(v);
}

Int Ceil(float x) { return TruncToInt(std::ceil(double(x))); }
Int Ceil(double x) { return TruncToInt(std::ceil(x)); }
double Frac(double x) { return x - std::floor(x); }

double Trunc(double x) {
  double i;
  std::modf(x, &i);
  return i;
}

float Sqrt(float x) { return 0 >= x ? 0 : std::sqrt(x); }
float Sqrt(Int x) { return x <= 0 ? 0 : float(std::sqrt(double(x))); }
double Sqrt(double x) { return 0 >= x ? 0 : std::sqrt(x); }
float Pow(float x, float y) { return float(std::pow(double(x), double(y))); }
double Pow(double x, double y) { return std::pow(x, y); }
float PowOneMinus(float x, float y) { return Pow(1 - x, y); }

float Cbrt(float x) {
  const double third = double(1.0f / 3.0f);
  // pow gives NaN for a negative base with a fractional exponent, so the sign is taken off and put
  // back.
  return float(x >= 0 ? std::pow(double(x), third) : -std::pow(-double(x), third));
}

double Cbrt(double x) {
  const double third = 1.0 / 3.0;
  return x >= 0 ? std::pow(x, third) : -std::pow(-x, third);
}

double Ln(double x) { return std::log(x); }
// The factor is 1 / ln 2.
double Log2(double x) { return std::log(x) * 1.4426950408889634; }
double Log(double x, double base) { return std::log(x) / std::log(base); }

float Sin(float a) { return std::sin(a); }
float Cos(float a) { return std::cos(a); }
float Tan(float a) { return std::tan(a); }
double Sin(double a) { return std::sin(a); }
double Cos(double a) { return std::cos(a); }
double Tan(double a) { return std::tan(a); }

void SinCos(float& sin, float& cos, float angle) {
  sin = std::sin(angle);
  cos = std::cos(angle);
}

float Ctg(double angle) {
  float t = float(std::tan(angle));
  return t == 0 ? 0 : 1 / t;
}

// Rounding can push a computed cosine slightly past 1 or -1, where acos would return NaN.
float ACos(float x) {
  if (x >= 1) return 0;
  if (x <= -1) return PI;
  return std::acos(x);
}

double ACos(double x) {
  if (x >= 1) return 0;
  if (x <= -1) return PI_D;
  return std::acos(x);
}

float ATan(float x) { return std::atan2(x, 1.0f); }
double ATan(double x) { return std::atan2(x, 1.0); }
float Atan2(float y, float x) { return std::atan2(y, x); }

float Angle(const Vec2& v, Bool fast) {
  if (!fast) return std::atan2(v.y, v.x);
  // The fast form replaces atan2 by a linear measure along the diamond |x| + |y| = 1. It is exact
  // at multiples of 45 degrees and approximate between: (1, 1) gives r = 0.5 and pi / 4.
  float s = std::fabs(v.x) + std::fabs(v.y);
  if (s == 0) return 0;
  float r = v.x / s;
  if (v.y >= 0) return float((1 - r) * (PI_D / 2));
  return float((r + 1) * (PI_D / 2) - PI_D);
}

float Angle(const Vec& v, const Vec& x, const Vec& y, Bool fast) {
  return Angle(Vec2(Dot(v, x), Dot(v, y)), fast);
}

double Angle(const DoubleVec2& v) { return std::atan2(v.y, v.x); }

float CosBetween(const Vec& a, const Vec& b) {
  Vec na = a, nb = b;
  na.normalize();
  nb.normalize();
  return Dot(na, nb);
}

float AngleBetween(const Vec& a, const Vec& b) {
  float c = CosBetween(a, b);
  if (c >= 1) return 0;
  if (c <= -1) return PI;
  return std::acos(c);
}

// Signed turn from a to b. The raw difference can approach a full turn, so it is wrapped: from 170
// to -170 degrees, -340 becomes 20.
float AngleBetween(const Vec2& a, const Vec2& b) {
  return float(AngleNormalize(std::atan2(b.y, b.x) - std::atan2(a.y, a.x)));
}

double AngleNormalize(float angle) {
  // Converts to turns, drops the whole ones, and goes back to radians; the upper half then moves
  // down by a turn. 3 pi / 2 is 0.75 turns and ends as -pi / 2.
  float q = angle * 0.15915494f;
  float f = q - FloorQuotient(q);
  float a = f * 6.2831855f;
  if (double(a) > PI_D) return double(a) - 6.283185307179586;
  return a;
}

float SmoothStep(float t) {
  if (0 > t) return 0;
  if (t > 1) return 1;
  return t * t * (3 - 2 * t);
}

float LerpCube(float from, float to, float t) {
  if (0 > t) return from;
  if (t > 1) return to;
  return from + (to - from) * t * t * (3 - 2 * t);
}

float LerpSmoothSin(float from, float to, float t) {
  if (0 > t) return from;
  if (t > 1) return to;
  return from + (to - from) * (0.5f - 0.5f * std::cos(t * PI));
}

float LerpSmoothPow(float from, float to, float t, float p) {
  if (0 > t) return from;
  if (t > 1) return to;
  // The second half mirrors the first about the midpoint, so they meet at 0.5. With p = 2, t =
  // 0.25 gives 0.125 and t = 0.75 gives 0.875.
  float s = 0.5f >= t ? 0.5f * Pow(2 * t, p) : 1 - 0.5f * Pow(2 - 2 * t, p);
  return from + (to - from) * s;
}

float LerpSmoothPinch(float from, float to, float t, float p) {
  if (0 > t) return from;
  if (t > 1) return to;
  float s = 0.5f >= t ? 0.5f * Pinch(2 * t, p) : 1 - 0.5f * Pinch(2 - 2 * t, p);
  return from + (to - from) * s;
}

// Keeps 0 and 1 fixed and bends the line between them: x = 0.5 with p = 3 gives 0.75, and p = 1
// changes nothing. A positive p keeps the denominator above zero for x in 0..1.
float Pinch(float x, float p) { return x * p / (x * (p - 1) + 1); }

float FalloffSqr(float x) {
  float s = x * x;
  return s < 1 ? 1 - s : 0;
}

float SmoothFalloff(float x) {
  float s = x * x;
  // The negated test sends NaN to 0 as well as inputs at or beyond distance 1.
  if (!(s < 1)) return 0;
  return ((1.8888888f - 0.44444445f * s) * s * s - 2.4444444f * s) + 1;
}

// Catmull-Rom spline: runs from p1 at t = 0 to p2 at t = 1, while p0 and p3 only shape the slopes.
float Lerp4(float p0, float p1, float p2, float p3, float t) {
  return p1 + t * (0.5f * (p2 - p0) +
                   t * ((p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2))));
}

Vec4 Lerp4(const Vec4& p0, const Vec4& p1, const Vec4& p2, const Vec4& p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return p0 * (-0.5f * t3 + t2 - 0.5f * t) + p1 * (1.5f * t3 - 2.5f * t2 + 1) +
         p2 * (-1.5f * t3 + 2 * t2 + 0.5f * t) + p3 * (0.5f * t3 - 0.5f * t2);
}

// Hermite curve. The weight of (p0 - p1) goes from 0 to -1, moving the result from p0 to p1. With
// tangents from GetTangent it follows the same curve as Lerp4.
Vec LerpTan(const Vec& p0, const Vec& p1, float t, const Vec& tan0, const Vec& tan1) {
  float t2 = t * t, t3 = t2 * t;
  return p0 + (p0 - p1) * (2 * t3 - 3 * t2) + tan0 * (t3 - 2 * t2 + t) + tan1 * (t3 - t2);
}

Vec4 LerpTan(const Vec4& p0, const Vec4& p1, float t, const Vec4& tan0, const Vec4& tan1) {
  float t2 = t * t, t3 = t2 * t;
  return p0 + (p0 - p1) * (2 * t3 - 3 * t2) + tan0 * (t3 - 2 * t2 + t) + tan1 * (t3 - t2);
}

Vec GetTangent(const Vec& prev, const Vec& next) { return (next - prev) * 0.5f; }
Vec4 GetTangent(const Vec4& prev, const Vec4& next) { return (next - prev) * 0.5f; }

Vec GetTangentAngle(const Vec& prev, const Vec& next) {
  float a = AngleBetween(prev, next) / PI;
  return (next - prev) * (0.5f + 0.31753802f * a * a);
}

// The remaining gap is multiplied by base to the power time, so splitting a time step does not
// change the result: base 0.25 over 0.5 halves the gap, and doing it twice leaves a quarter. Base
// must be below 1 to approach the target.
void DampTowards(float& value, float target, float base, float time) {
  float p = float(std::pow(double(base), double(time)));
  value = (value - target) * p + target;
}

void DampTowards(Vec& value, const Vec& target, float base, float time) {
  float p = float(std::pow(double(base), double(time)));
  value.x = (value.x - target.x) * p + target.x;
  value.y = (value.y - target.y) * p + target.y;
  value.z = (value.z - target.z) * p + target.z;
}

float F16To32(UInt half) {
  if (!(half & 0x7FFF)) return 0.0f;
  // Adding 112 moves the exponent bias from 15 to 127: 0x3C00 has exponent 15, becomes 127 and
  // reads as 1.0. Exponent 31 is treated as an ordinary number, not as infinity.
  UInt bits = (half & 0x8000) << 16 | (((half >> 10 & 0x1F) + 112) << 23) | (half & 0x3FF) << 13;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

UInt F32To16(float x) {
  UInt bits;
  std::memcpy(&bits, &x, 4);
  if (!(bits & 0x7FFFFFFF)) return 0;
  // The exponent is masked, not clamped, so magnitudes must lie from 2^-15 up to just under 2^17;
  // others wrap around to an unrelated value. Extra fraction bits are cut off, not rounded.
  return (bits >> 16 & 0x8000) | ((((bits >> 23 & 0xFF) - 112) & 31) << 10) | (bits >> 13 & 0x3FF);
}

}  // namespace OE
