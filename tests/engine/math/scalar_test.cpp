/*
 * Pins the results of the scalar helpers, from clamping and rounding to angles, interpolation
 * curves, a two-equation solver and half-float conversion. Much of the weight lies on input at the
 * edge of a domain: NaN, signed zero, zero divisors, values too large for an integer, and
 * arguments just outside what a root or arc cosine accepts. Exact comparison is used where the
 * result must be reproduced precisely, and a tolerance where rounding may enter. Bit comparison
 * covers the cases that ordinary equality cannot tell apart.
 */
#include "engine/math/scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/math/vec.h"

using namespace OE;

namespace {

const float NaNf = std::numeric_limits<float>::quiet_NaN();
const double InfD = std::numeric_limits<double>::infinity();

// Exposes the sign of zero, since 0.0f == -0.0f is true while their bit patterns differ. Copying
// with memcpy avoids the aliasing rules that a pointer cast would break.
UInt Bits(float f) {
  UInt b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Inverse of Bits, used to build a float that lies a chosen number of representable steps from
// another.
float FromBits(UInt b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

}  // namespace

TEST(Scalar, MinMaxClamp) {
  // Ties and NaN give the second argument.
  EXPECT_EQ(Bits(Min(0.0f, -0.0f)), Bits(-0.0f));
  EXPECT_EQ(Bits(Max(0.0f, -0.0f)), Bits(-0.0f));
  EXPECT_EQ(Min(NaNf, 1.0f), 1.0f);
  EXPECT_TRUE(std::isnan(Max(1.0f, NaNf)));
  EXPECT_EQ(Max(1, 7, 3), 7);
  EXPECT_EQ(Max(1, 2, 9, 3), 9);
  // With the limits reversed the upper one wins: 4 is below the lower limit 5, yet gives 3. Values
  // under 3 give 5.
  for (float x : {3.0f, 4.0f, 100.0f}) EXPECT_EQ(Clamp(x, 5, 3), 3);
  for (float x : {2.9f, -100.0f}) EXPECT_EQ(Clamp(x, 5, 3), 5);
  EXPECT_TRUE(std::isnan(Clamp(NaNf, 0, 1)));
  EXPECT_EQ(Sat(1.5f), 1);
  EXPECT_EQ(Sat(-0.5f), 0);
  EXPECT_EQ(Sat(0.25f), 0.25f);
  float v = 0.9f;
  // The flag chooses the direction and the result is held in 0..1: 0.9 + 0.5 stops at 1, then 1 -
  // 0.25 gives 0.75.
  AdjustSat(v, true, 0.5f);
  EXPECT_EQ(v, 1);
  AdjustSat(v, false, 0.25f);
  EXPECT_EQ(v, 0.75f);
  EXPECT_EQ(ScaleFactor(1), 2);
  EXPECT_EQ(ScaleFactor(-1), 0.5f);
  // Returns the position within the range: 15 is halfway from 10 to 20, and 25 would be 1.5 but is
  // capped at 1.
  EXPECT_EQ(LerpRS(10, 20, 15), 0.5f);
  EXPECT_EQ(LerpRS(10, 20, 25), 1);
}

TEST(Scalar, ModAndRounding) {
  EXPECT_EQ(Mod(-1, 3), 2);
  EXPECT_EQ(Mod(7, 3), 1);
  EXPECT_EQ(Mod(7, 0), 0);
  // The most negative integer divided by -1 overflows, and the built-in % is undefined for that
  // pair, so it needs its own answer, as does a zero divisor.
  EXPECT_EQ(Mod(-2147483647 - 1, -1), 0);
  EXPECT_EQ(Mod(-7, -3), -4);  // r = -1 is negative, so b is added
  EXPECT_EQ(Mod(-1.0f, 4.0f), 3);
  EXPECT_EQ(Mod(5.0f, 4.0f), 1);

  struct Case {
    float x;
    Int floor, ceil, round;
  } cases[] = {{-0.5f, -1, 0, -1}, {-1.5f, -2, -1, -2}, {2.0f, 2, 2, 2},  {2.5f, 2, 3, 3},
               {-2.5f, -3, -2, -3}, {0.49f, 0, 1, 0},    {-0.0f, 0, 0, 0}, {8388607.5f, 8388607, 8388608, 8388608}};
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The last row, 2^23 - 0.5, is the
  // largest float that still has a fraction, so it catches rounding that loses precision when a
  // half is added.
  for (const Case& c : cases) {
    EXPECT_EQ(Floor(c.x), c.floor) << c.x;
    EXPECT_EQ(Floor(double(c.x)), c.floor) << c.x;
    EXPECT_EQ(Ceil(c.x), c.ceil) << c.x;
    EXPECT_EQ(Round(c.x), c.round) << c.x;
  }
  // What has no Int answer gives the most negative Int, never undefined behaviour.
  const Int none = -2147483647 - 1;
  EXPECT_EQ(Floor(NaNf), none);
  EXPECT_EQ(Round(3e9f), none);
  EXPECT_EQ(Ceil(-1e10), none);
  // The fraction is dropped before the range matters: 2147483647.9 still fits after truncation
  // although it exceeds the largest Int.
  EXPECT_EQ(TruncToInt(2147483647.9), 2147483647);
  EXPECT_EQ(TruncToInt(-2147483648.9), none);
  EXPECT_EQ(TruncToInt(InfD), none);

  // The fraction is measured up from the floor, so -1.25 - (-2) gives 0.75, whereas Trunc moves
  // towards zero.
  EXPECT_DOUBLE_EQ(Frac(-1.25), 0.75);
  EXPECT_EQ(Trunc(-1.75), -1);
  EXPECT_TRUE(NaN(std::nan("")));
  EXPECT_FALSE(NaN(InfD));
  EXPECT_TRUE(Inf(-InfD));
  EXPECT_FALSE(Inf(1e308));
}

TEST(Scalar, PowersRootsAndLogs) {
  EXPECT_EQ(Sqrt(-4.0f), 0);
  EXPECT_EQ(Sqrt(0.0), 0);
  EXPECT_EQ(Sqrt(16), 4);
  EXPECT_EQ(Sqrt(-16), 0);
  EXPECT_EQ(Pow(2.0f, 10.0f), 1024);
  EXPECT_EQ(PowOneMinus(0.5f, 2.0f), 0.25f);
  // The real cube root exists for negative input, while a plain pow with a fractional exponent
  // would give NaN.
  EXPECT_NEAR(Cbrt(-27.0f), -3, 1e-5);
  EXPECT_NEAR(Cbrt(8.0), 2, 1e-12);
  EXPECT_NEAR(Log2(8.0), 3, 1e-12);
  EXPECT_NEAR(Log(1000.0, 10.0), 3, 1e-12);
  EXPECT_NEAR(Ln(std::exp(2.0)), 2, 1e-12);
}

TEST(Scalar, AnglesAndTrigonometry) {
  // Whole turns are removed: 3 PI / 2 less 2 PI is -PI / 2.
  EXPECT_NEAR(AngleNormalize(3 * PI / 2), -PI_D / 2, 1e-6);
  EXPECT_NEAR(AngleNormalize(-3 * PI / 2), PI_D / 2, 1e-6);
  EXPECT_NEAR(AngleNormalize(0.5f), 0.5, 1e-6);
  // The 2D angle is signed, with clockwise turns negative.
  EXPECT_NEAR(AngleBetween(Vec2(1, 0), Vec2(0, -1)), -PI / 2, 1e-6);
  EXPECT_NEAR(AngleBetween(Vec(1, 0, 0), Vec(0, 0, 5)), PI / 2, 1e-6);
  EXPECT_EQ(AngleBetween(Vec(1, 0, 0), Vec(2, 0, 0)), 0);
  EXPECT_EQ(AngleBetween(Vec(1, 0, 0), Vec(-2, 0, 0)), PI);
  // A zero vector has no direction; the expected cosine is 0 instead of the NaN a division by its
  // length would give.
  EXPECT_EQ(CosBetween(Vec(0, 0, 0), Vec(1, 0, 0)), 0);

  EXPECT_EQ(Angle(Vec2(0, 0), true), 0);
  const Vec2 axes[] = {Vec2(1, 0), Vec2(0, 1), Vec2(-1, 0), Vec2(0, -1)};
  // The flag must not change the answer beyond the tolerance, including on the axes where
  // quadrants meet.
  for (const Vec2& a : axes) EXPECT_NEAR(Angle(a, true), Angle(a, false), 1e-6) << a.x << "," << a.y;
  EXPECT_NEAR(Angle(Vec2(1, 1), true), PI / 4, 1e-6);
  EXPECT_NEAR(Angle(Vec2(-1, -0.0f), true), PI, 1e-6);  // -0 counts as y >= 0
  EXPECT_NEAR(Angle(Vec(0, 3, 0), Vec(1, 0, 0), Vec(0, 1, 0)), PI / 2, 1e-6);
  EXPECT_NEAR(Angle(DoubleVec2(-1, 0)), PI_D, 1e-12);

  // Rounding can push a cosine slightly past 1 or -1, where the standard acos returns NaN; such
  // input gives the angle of the nearer limit.
  EXPECT_EQ(ACos(1.5f), 0);
  EXPECT_EQ(ACos(-1.5f), PI);
  EXPECT_EQ(ACos(-2.0), PI_D);
  EXPECT_NEAR(ATan(1.0f), PI / 4, 1e-6);
  EXPECT_EQ(Ctg(0.0), 0);
  EXPECT_NEAR(Ctg(PI_D / 4), 1, 1e-6);
  float s, c;
  SinCos(s, c, PI / 2);
  EXPECT_NEAR(s, 1, 1e-6);
  EXPECT_NEAR(c, 0, 1e-6);
}

TEST(Scalar, Curves) {
  EXPECT_EQ(SmoothStep(-1), 0);
  EXPECT_EQ(SmoothStep(2), 1);
  EXPECT_EQ(SmoothStep(0.5f), 0.5f);
  EXPECT_EQ(LerpCube(0, 10, 2), 10);
  EXPECT_EQ(LerpCube(0, 10, -1), 0);
  EXPECT_EQ(LerpCube(0, 10, 0.5f), 5);
  for (float p : {0.5f, 1.0f, 2.0f, 7.0f}) {
    // Halfway is a fixed point of these symmetric curves, so the exponent must have no effect
    // there.
    EXPECT_EQ(LerpSmoothPow(0, 10, 0.5f, p), 5) << p;
    EXPECT_EQ(LerpSmoothPinch(0, 10, 0.5f, p), 5) << p;
  }
  EXPECT_NEAR(LerpSmoothSin(0, 10, 0.5f), 5, 1e-5);
  EXPECT_EQ(LerpSmoothSin(0, 10, 3), 10);
  EXPECT_EQ(Pinch(1, 3), 1);
  EXPECT_EQ(SmoothFalloff(0), 1);
  EXPECT_EQ(SmoothFalloff(1), 0);
  EXPECT_EQ(SmoothFalloff(-2), 0);
  EXPECT_EQ(FalloffSqr(-0.5f), 0.75f);
  EXPECT_EQ(FalloffSqr(1), 0);

  // Catmull-Rom passes p1 at 0 and p2 at 1; both forms agree.
  EXPECT_EQ(Lerp4(0, 1, 3, 4, 0), 1);
  EXPECT_EQ(Lerp4(0, 1, 3, 4, 1), 3);
  Vec4 q = Lerp4(Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1), Vec4(3, 3, 3, 3), Vec4(4, 4, 4, 4), 0.3f);
  EXPECT_NEAR(q.x, Lerp4(0, 1, 3, 4, 0.3f), 1e-5);

  Vec p0(0, 0, 0), p1(1, 2, 3), t0(1, 0, 0), t1(0, 1, 0);
  // At parameters 0 and 1 the curve must meet its end points whatever the tangents are.
  EXPECT_TRUE(Equal(LerpTan(p0, p1, 0, t0, t1), p0));
  EXPECT_TRUE(Equal(LerpTan(p0, p1, 1, t0, t1), p1));
  EXPECT_TRUE(Equal(GetTangent(Vec(0, 0, 0), Vec(2, 4, 6)), Vec(1, 2, 3)));
  EXPECT_TRUE(Equal(GetTangentAngle(Vec(1, 0, 0), Vec(1, 0, 0)), Vec(0, 0, 0)));
  EXPECT_TRUE(Equal(GetTangentAngle(Vec(1, 0, 0), Vec(-1, 0, 0)), Vec(-1 - 0.63507604f, 0, 0)));

  float value = 10;
  DampTowards(value, 0, 0.5f, 1);
  EXPECT_EQ(value, 5);
  Vec dv(10, 10, 10);
  // The last two arguments act as base and exponent on the remaining gap: 0.5^2 = 0.25, so y goes
  // from 10 to 2 + 8 x 0.25 = 4.
  DampTowards(dv, Vec(0, 2, 4), 0.5f, 2);
  EXPECT_TRUE(Equal(dv, Vec(2.5f, 4, 5.5f)));
}

TEST(Scalar, Solve2) {
  float x = 7, y = 8;
  // Zero right-hand sides return -1 and leave x and y as they were, as does the parallel system
  // below, whose determinant is 1 x 4 - 2 x 2 = 0.
  EXPECT_EQ(Solve2(1, 0, 0, 1, 0, 0, x, y), -1);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(Solve2(1, 2, 2, 4, 1, 1, x, y), 0);  // parallel
  EXPECT_EQ(y, 8);
  ASSERT_EQ(Solve2(1, 0, 0, 2, 3, 4, x, y), 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);
}

TEST(Scalar, HalfFloats) {
  struct Case {
    UInt half;
    float value;
  } decode[] = {{0x3C00, 1.0f}, {0xC000, -2.0f}, {0x8000, 0.0f}, {0x0000, 0.0f}, {0x7C00, 65536.0f},
                {0x3555, 0.333251953125f}, {0x0001, 3.0547380447387695e-05f}, {0x7BFF, 65504.0f}};
  // Exponent fields 0 and 31 are decoded like the others: 0x0001 becomes 2^-15 x (1 + 1/1024), and
  // 0x7C00 becomes 65536 rather than infinity. Bits are compared because 0x8000 must give positive
  // zero.
  for (const Case& c : decode) EXPECT_EQ(Bits(F16To32(c.half)), Bits(c.value)) << std::hex << c.half;

  EXPECT_EQ(F32To16(1.0f), 0x3C00u);
  EXPECT_EQ(F32To16(-0.0f), 0u);
  EXPECT_EQ(F32To16(FromBits(Bits(1.0f) + (1u << 13) - 1)), 0x3C00u);  // 1 + 2^-10 - 2^-23: truncated
  EXPECT_EQ(F32To16(65536.0f), 0x7C00u);
  EXPECT_EQ(F32To16(-2.0f), 0xC000u);
  // Every half whose exponent field is 1..30 survives the round trip.
  for (UInt h = 0; h < 0x10000; h++) {
    UInt e = h >> 10 & 0x1F;
    // The end exponents are left out since they need not survive: 0x8000 decodes to positive zero,
    // which encodes as 0x0000.
    if (e == 0 || e == 31) continue;
    ASSERT_EQ(F32To16(F16To32(h)), h) << std::hex << h;
  }
}
