/*
 * Pins down the exact results of the vector, matrix and comparison helpers and of the conversions
 * of CalcValue. Where signed zeros or untouched inputs matter the bytes are compared, and
 * elsewhere a tolerance is enough. Many helpers change their argument in place, so checks within a
 * test build on the values left by the lines before and cannot be reordered freely.
 */
#include "engine/math/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/math/calc_value.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar.h"

using namespace OE;

namespace {

// Tells -0.0 from 0, which == does not. Comparing raw bytes works because Vec is three floats
// without padding, as the size check below confirms.
Bool SameBits(const Vec& a, const Vec& b) { return std::memcmp(&a, &b, sizeof(Vec)) == 0; }

// The unequal axis lengths make a transform that forgets the scale, or an inverse that assumes
// unit axes, give a wrong result.
Matrix TestMatrix() {
  // Perpendicular axes of lengths 2, 1 and 0.5, and a position.
  Matrix m;
  m.x = Vec(0, 2, 0);
  m.y = Vec(-1, 0, 0);
  m.z = Vec(0, 0, 0.5f);
  m.pos = Vec(10, 20, 30);
  return m;
}

}  // namespace

TEST(Vec, LayoutIsPlainComponents) {
  static_assert(sizeof(Vec2) == 8 && sizeof(Vec) == 12 && sizeof(Vec4) == 16);
  static_assert(sizeof(VecI) == 12 && sizeof(VecI4) == 16 && sizeof(ByteVec4) == 4);
  static_assert(sizeof(DoubleVec) == 24 && sizeof(Matrix3) == 36 && sizeof(Matrix) == 48 && sizeof(Matrix4) == 64);
  Vec a[2] = {Vec(1, 2, 3), Vec(4, 5, 6)};
  // Arrays of Vec can be read as one run of floats: index 4 is the y of the second element.
  const float* f = &a[0].x;
  EXPECT_EQ(f[4], 5);
}

TEST(Vec, Normalisation) {
  Vec z(0, 0, 0);
  // normalize returns the length from before the call. For a zero vector that is 0, and the
  // components stay as they were instead of becoming NaN.
  EXPECT_EQ(z.normalize(), 0);
  EXPECT_TRUE(SameBits(z, Vec(0, 0, 0)));
  Vec v(3, 0, 4);
  EXPECT_EQ(v.normalize(), 5);
  EXPECT_TRUE(Equal(v, Vec(0.6f, 0, 0.8f)));
  // The square of 1e-30 is 1e-60, far below the smallest float.
  Vec tiny(1e-30f, 0, 0);  // s underflows to exactly 0: left alone
  EXPECT_EQ(tiny.normalize(), 0);
  EXPECT_EQ(tiny.x, 1e-30f);

  Vec2 v2(0, -2);
  EXPECT_EQ(v2.normalize(), 2);
  EXPECT_EQ(v2.y, -1);
  DoubleVec d(0, 3, 4);
  EXPECT_EQ(d.normalize(), 5);
  EXPECT_TRUE(Equal(d, DoubleVec(0, 0.6, 0.8)));
  EXPECT_EQ(Normalize(DoubleVec2(0, 0)).x, 0);
  Vec many[3] = {Vec(2, 0, 0), Vec(0, 0, 0), Vec(0, 0, -3)};
  Normalize(many, 3);
  EXPECT_TRUE(Equal(many[0], Vec(1, 0, 0)));
  EXPECT_TRUE(SameBits(many[1], Vec(0, 0, 0)));
  EXPECT_TRUE(Equal(many[2], Vec(0, 0, -1)));
  // A null array is accepted even with a count above zero. The cast selects the overload.
  Normalize(static_cast<Vec*>(nullptr), 3);

  Vec s(0, 0, 3);
  // Like normalize, setLength returns the old length.
  EXPECT_EQ(s.setLength(6), 3);
  EXPECT_EQ(s.z, 6);
  // Lengths outside 1 to 2 move to the nearer limit. A zero vector has no direction to stretch
  // along and stays zero.
  struct Case {
    Vec in, out;
  } clamps[] = {{Vec(0, 0, 3), Vec(0, 0, 2)}, {Vec(0, 0, 0.5f), Vec(0, 0, 1)}, {Vec(0, 0, 1.5f), Vec(0, 0, 1.5f)},
                {Vec(0, 0, 0), Vec(0, 0, 0)}};
  // Takes a copy of the case, because clampLength changes the vector in place.
  for (Case c : clamps) {
    c.in.clampLength(1, 2);
    EXPECT_TRUE(Equal(c.in, c.out)) << c.out.z;
  }
  EXPECT_EQ(Vec(1, 2, 2).length(), 3);
  EXPECT_EQ(Vec2(3, 4).length(), 5);
  EXPECT_EQ(DoubleVec4(1, 1, 1, 1).length(), 2);
}

TEST(Vec, ProductsAndPerpendiculars) {
  EXPECT_EQ(Dot(Vec(1, 2, 3), Vec(4, 5, 6)), 32);
  EXPECT_TRUE(Equal(Cross(Vec(1, 0, 0), Vec(0, 1, 0)), Vec(0, 0, 1)));
  DoubleVec dc = Cross(DoubleVec(0, 1, 0), DoubleVec(0, 0, 1));
  EXPECT_EQ(dc.x, 1);
  EXPECT_TRUE(Equal(CrossN(Vec(2, 0, 0), Vec(0, 3, 0)), Vec(0, 0, 1)));
  EXPECT_TRUE(SameBits(CrossN(Vec(1, 0, 0), Vec(2, 0, 0)), Vec(0, 0, 0)));
  // The signs of the zeros are part of the expected result. The zero vector must come back as
  // zeros, not as NaN from dividing by its length.
  EXPECT_TRUE(SameBits(PerpN(Vec(1, 0, 0)), Vec(-0.0f, 1, 0)));
  EXPECT_TRUE(SameBits(PerpN(Vec(0, 1, 0)), Vec(0, 0, -1)));
  EXPECT_TRUE(SameBits(PerpN(Vec(0, 0, 0)), Vec(-0.0f, 0, 0)));
  EXPECT_EQ(Perp(Vec2(1, 2)).y, -1);
  EXPECT_EQ(Perp(VecI2(1, 2)), VecI2(2, -1));
  DoubleVec dp = Perp(DoubleVec(1, 0, 0));
  EXPECT_EQ(dp.y, 1);
  Vec2 pn = PerpN(Vec2(0, 3));
  EXPECT_EQ(pn.x, 1);
  EXPECT_TRUE(Equal(Reflect(Vec(1, -1, 0), Vec(0, 1, 0)), Vec(1, 1, 0)));
  // The plane passes through y = 3, so a point 2 above it lands 2 below, at y = 1.
  EXPECT_TRUE(Equal(Mirror(Vec(1, 5, 2), Vec(0, 3, 0), Vec(0, 1, 0)), Vec(1, 1, 2)));
  EXPECT_TRUE(Equal(Vec2(1, 0).rotate(1, 0), Vec2(0, 1)));
}

TEST(Vec, MatrixTransformsAndTheirInverse) {
  Matrix m = TestMatrix();
  Vec v(1, 2, 3);
  Vec p = v * m;  // 1 * (0,2,0) + 2 * (-1,0,0) + 3 * (0,0,0.5) + pos
  EXPECT_TRUE(Equal(p, Vec(8, 22, 31.5f)));
  // The cast to the base leaves out the position, so the result is p less (10, 20, 30).
  Vec o = v * static_cast<const Matrix3&>(m);
  EXPECT_TRUE(Equal(o, Vec(-2, 2, 1.5f)));
  // The flag promises unit axes. With false the scale is divided out, which this matrix needs.
  EXPECT_TRUE(Equal(Vec(p).div(m, false), v));
  EXPECT_FALSE(Equal(Vec(p).div(m, true), v));  // axes are not unit
  Matrix unit;
  unit.x = Vec(0, 1, 0);
  unit.y = Vec(-1, 0, 0);
  unit.z = Vec(0, 0, 1);
  unit.pos = Vec(1, 1, 1);
  EXPECT_TRUE(Equal((v * unit).div(unit, true), v));
  Vec pts[2] = {v, Vec(0, 0, 0)};
  Transform(pts, m, 2);
  EXPECT_TRUE(Equal(pts[0], p));
  EXPECT_TRUE(Equal(pts[1], m.pos));
}

TEST(Vec, Comparisons) {
  // The default float tolerance lies between these two values, while the double versions further
  // down use one near 5e-7.
  EXPECT_TRUE(Equal(0.0f, 3.5e-5f));
  EXPECT_FALSE(Equal(0.0f, 3.6e-5f));
  // A difference equal to the given tolerance still counts as equal.
  EXPECT_TRUE(Equal(1.0f, 1.5f, 0.5f));
  EXPECT_TRUE(Equal(Vec2(1, 1), Vec2(1.00001f, 0.99999f)));
  EXPECT_FALSE(Equal(Vec(1, 1, 1), Vec(1, 1, 1.001f)));
  EXPECT_TRUE(Equal(DoubleVec2(0, 0), DoubleVec2(4.9e-7, -4.9e-7)));
  EXPECT_FALSE(Equal(DoubleVec(0, 0, 0), DoubleVec(0, 0, 5.1e-7)));
  EXPECT_TRUE(Equal(DoubleVec4(1, 2, 3, 4), DoubleVec4(1, 2, 3, 4)));

  // Compare goes component by component, and the first difference decides. NaN is neither less nor
  // greater, so it counts as a tie there.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vec2 a, b;
    Int result;
  } cases[] = {{Vec2(1, nan), Vec2(1, 2), 0}, {Vec2(1, 2), Vec2(1, 3), -1}, {Vec2(2, 0), Vec2(1, 9), 1},
               {Vec2(1, 1), Vec2(1, 1), 0}};
  for (const Case& c : cases) EXPECT_EQ(Compare(c.a, c.b), c.result);
  EXPECT_EQ(Compare(Vec(1, 2, 3), Vec(1, 2, 4)), -1);
  EXPECT_EQ(Compare(Vec4(1, 2, 3, 5), Vec4(1, 2, 3, 4)), 1);
  EXPECT_EQ(Compare(VecI2(-1, 5), VecI2(0, 0)), -1);
  Byte b1 = 200, b2 = 100;
  // Bytes must compare as unsigned: read as signed, 200 would be -56 and the result would flip.
  EXPECT_EQ(Compare(b1, b2), 1);
  EXPECT_EQ(Compare(Color{1, 2, 3, 4}, Color{1, 2, 200, 0}), -1);
  EXPECT_EQ(Compare(Color{1, 2, 3, 4}, Color{1, 2, 3, 4}), 0);

  // On a tie the lowest index wins, for the minimum as for the maximum.
  EXPECT_EQ(MinIndex(1, 0, 0), 1);
  EXPECT_EQ(MinIndex(3, 2, 1, 0), 3);
  EXPECT_EQ(MinIndex(0, 0, 0, 0), 0);
  EXPECT_EQ(MaxIndex(2, 2, 2), 0);
  EXPECT_EQ(MaxIndex(1.0f, 2.0f, 3.0f), 2);
  EXPECT_EQ(MaxIndex(3, 3), 0);
  EXPECT_EQ(MaxIndex(3, 4), 1);
  EXPECT_EQ(VecI(5, 6, 5).find(5), 0);
  EXPECT_EQ(VecI(5, 6, 7).find(7), 2);
  EXPECT_EQ(VecI(5, 6, 7).find(8), -1);
  EXPECT_TRUE(VecI(1, 2, 3) != VecI(1, 2, 4));
  EXPECT_FALSE(VecI4(1, 2, 3, 4) != VecI4(1, 2, 3, 4));
  EXPECT_EQ(Dist(Vec(1, 2, 3), Vec(1, 2, 3)), 0);
  EXPECT_EQ(Dist(Vec2(0, 0), Vec2(3, 4)), 5);
  EXPECT_EQ(Dist2(Vec(0, 0, 0), Vec(1, 2, 2)), 9);
  EXPECT_EQ(Dist2(Vec2(1, 1), Vec2(1, 1)), 0);
}

TEST(Vec, ComponentAndArrayHelpers) {
  Vec n(0, -1, 2);
  n.negate();
  // Negating 0 gives -0.0, and abs below must clear that sign again.
  EXPECT_TRUE(SameBits(n, Vec(-0.0f, 1, -2)));
  n.abs();
  EXPECT_TRUE(SameBits(n, Vec(0, 1, 2)));
  EXPECT_TRUE(Equal(Vec2(-1, 2).sat(), Vec2(0, 1)));
  DoubleVec4 d(-1, 0.5, 2, -0.0);
  d.sat();
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0.5);
  EXPECT_EQ(d.z, 1);
  DoubleVec dn(1, -2, 0);
  dn.negate().abs();
  EXPECT_EQ(dn.y, 2);
  Int i = 5;
  Sat(i);
  EXPECT_EQ(i, 1);
  i = -3;
  Sat(i);
  EXPECT_EQ(i, 0);

  Vec v(1, 2, 3);
  // Maps (x, y, z) to (-x, z, -y).
  ChangeAxes(v);
  EXPECT_TRUE(SameBits(v, Vec(-1, 3, -2)));
  Vec arr[2] = {Vec(1, 2, 3), Vec(-1, 0, 1)};
  ChangeAxes(arr, 2);
  EXPECT_TRUE(SameBits(arr[1], Vec(1, 1, -0.0f)));
  Negate(arr, 2);
  EXPECT_TRUE(SameBits(arr[0], Vec(1, -3, 2)));
  // arr[0] is (1, -3, 2) after the two changes above, so its x becomes -1. The count of 1 leaves
  // arr[1] alone.
  NegateX(arr, 1);
  EXPECT_EQ(arr[0].x, -1);
  Vec2 a2[1] = {Vec2(3, 4)};
  NegateX(a2, 1);
  EXPECT_EQ(a2[0].x, -3);
  Negate(static_cast<Vec*>(nullptr), 4);

  VecI2 e[1] = {VecI2(1, 2)};
  // Reverses the components inside an element, not the order of the elements.
  Reverse(e, 1);
  EXPECT_EQ(e[0], VecI2(2, 1));
  VecI t[1] = {VecI(1, 2, 3)};
  Reverse(t, 1);
  EXPECT_EQ(t[0], VecI(3, 2, 1));
  VecI4 q[1] = {VecI4(1, 2, 3, 4)};
  Reverse(q, 1);
  EXPECT_EQ(q[0], VecI4(4, 3, 2, 1));
  EXPECT_EQ(ByteVec4(1, 2, 3, 4).reverse(), ByteVec4(4, 3, 2, 1));

  Vec lo(7, 7, 7), hi(8, 8, 8);
  // With no points the call returns false and leaves both outputs untouched, so callers must check
  // the result before using them.
  EXPECT_FALSE(MinMax(arr, 0, lo, hi));
  EXPECT_EQ(lo.x, 7);
  const Vec pts[3] = {Vec(1, 5, 0), Vec(-2, 6, 1), Vec(3, -1, -1)};
  ASSERT_TRUE(MinMax(pts, 3, lo, hi));
  // The corners are found per axis: the smallest x comes from the second point, the smallest y and
  // z from the third.
  EXPECT_TRUE(SameBits(lo, Vec(-2, -1, -1)));
  EXPECT_TRUE(SameBits(hi, Vec(3, 6, 1)));
  Vec2 l2, h2;
  const Vec2 p2[2] = {Vec2(1, 1), Vec2(0, 2)};
  ASSERT_TRUE(MinMax(p2, 2, l2, h2));
  EXPECT_EQ(l2.x, 0);
  EXPECT_EQ(h2.y, 2);
}

TEST(CalcValue, ConversionsAndNames) {
  CalcValue v;
  EXPECT_EQ(v.type, CalcValue::NONE);
  EXPECT_EQ(v.typeName(), nullptr);
  EXPECT_EQ(v.asInt(), 0);
  v.type = CalcValue::REAL;
  // Halves round away from zero. NaN and values beyond the range of Int give the smallest Int,
  // written as a subtraction because the literal 2147483648 does not fit an int.
  struct Case {
    double r;
    Int i;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.4, 0}, {1e20, -2147483647 - 1}, {std::nan(""), -2147483647 - 1}};
  for (const Case& c : cases) {
    v.r = c.r;
    EXPECT_EQ(v.asInt(), c.i) << c.r;
  }
  v.type = CalcValue::VEC;
  v.v = DoubleVec(-1.5, 9, 9);
  // A vector converts through its x, here -1.5, which then rounds to -2.
  EXPECT_EQ(v.asReal(), -1.5);
  EXPECT_EQ(v.asInt(), -2);
  // Wrapped in a string so that the text is compared and not the pointers.
  EXPECT_EQ(std::u16string(v.typeName()), u"Vec");
  v.type = CalcValue::MATRIX;
  // A matrix has no single number to stand for it and converts to 0.
  EXPECT_EQ(v.asReal(), 0);
  EXPECT_EQ(v.asInt(), 0);
  EXPECT_EQ(std::u16string(v.typeName()), u"Matrix");
  v.type = CalcValue::INT;
  v.i = -7;
  EXPECT_EQ(v.asReal(), -7);
  EXPECT_EQ(std::u16string(v.typeName()), u"Int");
}
