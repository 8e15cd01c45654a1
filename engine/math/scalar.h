#pragma once

#include "engine/core/types.h"

namespace OE {

struct Vec2;
struct Vec;
struct Vec4;
struct DoubleVec2;

constexpr double PI_D = 3.141592653589793;
constexpr float PI = 3.14159265f;
constexpr float PI2 = PI * 2;

// Truncation toward zero with the processor's answer for what has no Int:
// NaN and values outside the Int range give -2147483648.
Int TruncToInt(double x);
Int TruncToInt(float x);

// Comparisons and clamps.
float Min(float a, float b);  // a when b > a, else b
float Max(float a, float b);  // a when a > b, else b
Int Min(Int a, Int b);
Int Max(Int a, Int b);
Int Max(Int a, Int b, Int c);
Int Max(Int a, Int b, Int c, Int d);
float Clamp(float x, float min, float max);  // upper bound tested first
float Sat(float x);
void AdjustSat(float& value, Bool up, float step);
Int Mod(Int a, Int b);        // 0 for b = 0; in 0..b-1 for b > 0
float Mod(float x, float y);  // in [0, y) for y > 0
Int Round(float x);           // halves away from zero
Int Sign(float x);            // 1, -1, or 0 (also for -0 and NaN)
Int Sign(double x);
float ScaleFactor(float x);
float LerpRS(float from, float to, float value);
Int Solve2(float a1, float a2, float b1, float b2, float c1, float c2, float& x, float& y);

// Classification and rounding.
Bool NaN(const double& x);
Bool Inf(const double& x);
Int Floor(float x);
Int Floor(double x);
Int Ceil(float x);
Int Ceil(double x);
double Frac(double x);
double Trunc(double x);

// Powers, roots, logarithms.
float Sqrt(float x);
float Sqrt(Int x);
double Sqrt(double x);
float Pow(float x, float y);
double Pow(double x, double y);
float PowOneMinus(float x, float y);
float Cbrt(float x);
double Cbrt(double x);
double Ln(double x);
double Log2(double x);
double Log(double x, double base);

// Trigonometry and angles (radians).
float Sin(float a);
float Cos(float a);
float Tan(float a);
double Sin(double a);
double Cos(double a);
double Tan(double a);
void SinCos(float& sin, float& cos, float angle);
float Ctg(double angle);
float ACos(float x);
double ACos(double x);
float ATan(float x);
double ATan(double x);
float Atan2(float y, float x);
float Angle(const Vec2& v, Bool fast = false);
float Angle(const Vec& v, const Vec& x, const Vec& y, Bool fast = false);
double Angle(const DoubleVec2& v);
float CosBetween(const Vec& a, const Vec& b);
float AngleBetween(const Vec& a, const Vec& b);
float AngleBetween(const Vec2& a, const Vec2& b);
double AngleNormalize(float angle);  // into (-pi, pi]

// Interpolation curves.
float SmoothStep(float t);
float LerpCube(float from, float to, float t);
float LerpSmoothSin(float from, float to, float t);
float LerpSmoothPow(float from, float to, float t, float p);
float LerpSmoothPinch(float from, float to, float t, float p);
float Pinch(float x, float p);
float FalloffSqr(float x);
float SmoothFalloff(float x);
float Lerp4(float p0, float p1, float p2, float p3, float t);
Vec4 Lerp4(const Vec4& p0, const Vec4& p1, const Vec4& p2, const Vec4& p3, float t);
Vec LerpTan(const Vec& p0, const Vec& p1, float t, const Vec& tan0, const Vec& tan1);
Vec4 LerpTan(const Vec4& p0, const Vec4& p1, float t, const Vec4& tan0, const Vec4& tan1);
Vec GetTangent(const Vec& prev, const Vec& next);
Vec4 GetTangent(const Vec4& prev, const Vec4& next);
Vec GetTangentAngle(const Vec& prev, const Vec& next);
void DampTowards(float& value, float target, float base, float time);
void DampTowards(Vec& value, const Vec& target, float base, float time);

// Half floats (in the low 16 bits): plain bit mappings, no special values.
float F16To32(UInt half);
UInt F32To16(float x);

}  // namespace OE
