/*
 * Checks an orientation held as a direction dir and a perpendicular perp: the repairs that restore
 * unit length and right angles, the transforms by a matrix, and the split of a change into a turn
 * and a roll. Inputs are often built unrepaired through Orn, so the tests can tell the operations
 * that normalise from the ones that leave their raw result.
 */
#include "engine/math/orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/scalar.h"

using namespace OE;

namespace {

// Stores both vectors as given, so skewed or zero input reaches the code under test.
Orientation Orn(Vec dir, Vec perp) {
  Orientation o;
  o.dir = dir;
  o.perp = perp;
  return o;
}

Bool Near(const Orientation& a, const Orientation& b, float eps = 1e-5f) {
  return Equal(a.dir, b.dir, eps) && Equal(a.perp, b.perp, eps);
}

Bool SameBits(const Vec& a, const Vec& b) { return std::memcmp(&a, &b, sizeof(Vec)) == 0; }

// Perpendicular axes of different lengths.
Matrix3 Skewed() {
  // The axes end with lengths 2, 1 and 0.5 but stay at right angles, which the mul and div round
  // trip below relies on.
  Matrix3 m;
  m.setRotateXY(0.4f, -1.1f);
  m.x *= 2;
  m.z *= 0.5f;
  return m;
}

}  // namespace

TEST(Orientation, Repairs) {
  // fixPerp removes the part of perp along dir and normalises the rest: (1, 1, 1) against z leaves
  // (1, 1, 0), scaled to 0.7071. When nothing is left, (0, 1, 0) is expected here.
  struct Case {
    Orientation in;
    Vec perp;
  } perps[] = {
      {Orn(Vec(0, 0, 1), Vec(0, 0, 5)), Vec(0, 1, 0)},
      {Orn(Vec(0, 0, 1), Vec(1, 1, 1)), Vec(0.70710677f, 0.70710677f, 0)},
      {Orn(Vec(0, 0, 1), Vec(0, 0, 0)), Vec(0, 1, 0)},
      {Orn(Vec(1, 0, 0), Vec(3, 0, -2)), Vec(0, 0, -1)},
  };
  for (Case c : perps) {
    c.in.fixPerp();
    EXPECT_TRUE(Equal(c.in.perp, c.perp)) << c.perp.x << " " << c.perp.y << " " << c.perp.z;
  }

  Orientation o = Orn(Vec(0, 3, 4), Vec(1, 1, 0));
  EXPECT_TRUE(o.fix());
  EXPECT_TRUE(Equal(o.dir, Vec(0, 0.6f, 0.8f)));
  EXPECT_NEAR(Dot(o.dir, o.perp), 0, 1e-6f);
  EXPECT_NEAR(o.perp.length(), 1, 1e-6f);
  // Without a direction fix reports failure and leaves perp at its length of 2.
  Orientation flat = Orn(Vec(0, 0, 0), Vec(2, 0, 0));
  EXPECT_FALSE(flat.fix());
  EXPECT_TRUE(SameBits(flat.perp, Vec(2, 0, 0)));

  // Arithmetic does not repair; scaling by a vector does, unless dir vanished.
  Orientation sum = Orientation().identity();
  sum += Orn(Vec(1, 0, 0), Vec(0, 1, 0));
  EXPECT_TRUE(SameBits(sum.dir, Vec(1, 0, 1)));
  EXPECT_TRUE(SameBits((0.5f * sum).perp, Vec(0, 1, 0)));
  Orientation squashed = Orientation().identity();
  // Flattening z turns dir (0, 0, 1) into zero, so no repair is possible and perp keeps its value.
  squashed *= Vec(1, 1, 0);
  EXPECT_TRUE(SameBits(squashed.dir, Vec(0, 0, 0)));
  EXPECT_TRUE(SameBits(squashed.perp, Vec(0, 1, 0)));
  Orientation stretched = Orn(Vec(0.6f, 0, 0.8f), Vec(0.8f, 0, -0.6f));
  stretched *= Vec(1, 1, 3);
  EXPECT_NEAR(stretched.dir.length(), 1, 1e-6f);
  EXPECT_NEAR(Dot(stretched.dir, stretched.perp), 0, 1e-6f);
  Orientation m = Orn(Vec(1, 2, 3), Vec(-4, 5, 6));
  m.mirrorX();
  EXPECT_TRUE(SameBits(m.dir, Vec(-1, 2, 3)) && SameBits(m.perp, Vec(4, 5, 6)));
  EXPECT_TRUE(SameBits(Orientation().zero().dir, Vec(0, 0, 0)));
}

TEST(Orientation, MatrixConversionsAndTransforms) {
  Matrix3 id;
  Orientation().identity().asMatrix3(id);
  EXPECT_TRUE(SameBits(id.x, Vec(1, 0, 0)) && SameBits(id.y, Vec(0, 1, 0)) && SameBits(id.z, Vec(0, 0, 1)));
  Matrix3 r;
  r.setRotateXY(0.3f, 0.9f);
  Orientation o(r);
  EXPECT_TRUE(Equal(Matrix3(o).x, r.x));
  PosOrientation po;
  static_cast<Orientation&>(po) = o;
  po.pos = Vec(1, 2, 3);
  Matrix pm(po);
  EXPECT_TRUE(SameBits(pm.pos, po.pos) && SameBits(pm.z, o.dir));

  // mul then div by a matrix of perpendicular axes gives the orientation back.
  Matrix3 s = Skewed();
  Orientation t = o;
  // Passing false asks for normalised vectors, needed because s stretches them; true further down
  // keeps the raw product.
  t.mul(s, false);
  EXPECT_NEAR(t.dir.length(), 1, 1e-6f);
  t.div(s);
  EXPECT_TRUE(Near(t, o));
  Orientation raw = o;
  raw.mul(s, true);  // not normalised
  EXPECT_TRUE(SameBits(raw.dir, o.dir * s));
  EXPECT_TRUE(Near(o * s, t.mul(s, false)));

  Matrix pmat(Vec(5, 0, -1), s);
  PosOrientation moved = po * pmat;
  EXPECT_TRUE(Equal(moved.pos, po.pos * pmat));
  EXPECT_NEAR(moved.perp.length(), 1, 1e-6f);

  Vec v(1, 2, 2);
  v.mulKeepLength(s);
  EXPECT_NEAR(v.length(), 3, 1e-5f);
  Vec w = Vec(1, 2, 2) * s;
  EXPECT_TRUE(Equal(v, w * (3 / w.length())));

  // Transforming by m1 alone, and then by a second orientation's frame.
  Orientation out;
  TransformOrientation(out, o, s, nullptr, &r);
  EXPECT_TRUE(Near(out, o * s));
  Orientation second = Orientation().identity();
  second.dir = Vec(1, 0, 0);
  TransformOrientation(out, o, s, &second, &id);
  EXPECT_TRUE(Near(out, (o * s) * Matrix3(second)));
  Orientation alias = second;
  // Here the destination is also the second orientation, so its frame must be read before the
  // result is written.
  TransformOrientation(alias, o, s, &alias, &id);
  EXPECT_TRUE(Near(alias, out));
}

TEST(Orientation, Delta) {
  Orientation from = Orientation().identity();
  AxisRoll d;
  GetDelta(d, from, from);
  EXPECT_TRUE(SameBits(d.axis_angle, Vec(0, 0, 0)));
  EXPECT_EQ(d.roll, 0);

  // Turned about its own dir: no axis, only roll.
  Orientation rolled = from * Matrix3().setRotate(from.dir, PI / 2);
  GetDelta(d, from, rolled);
  EXPECT_TRUE(Equal(d.axis_angle, Vec(0, 0, 0)));
  EXPECT_NEAR(d.roll, PI / 2, 1e-5f);

  // General: turning by axis_angle, then rolling about the new dir, reaches to.
  Orientation a = Orn(Vec(0.6f, 0, 0.8f), Vec(0, 1, 0));
  Matrix3 m;
  m.setRotateXY(0.7f, -0.4f);
  Orientation b = a * m;
  GetDelta(d, a, b);
  EXPECT_NEAR(d.axis_angle.length(), AngleBetween(a.dir, b.dir), 1e-6f);
  // axis_angle packs the turn as axis times angle; normalize returns the old length, which is the
  // angle.
  Vec axis = d.axis_angle;
  float angle = axis.normalize();
  Orientation turned = a * Matrix3().setRotate(axis, angle);
  EXPECT_TRUE(Equal(turned.dir, b.dir, 1e-5f));
  Orientation reached = turned * Matrix3().setRotate(turned.dir, d.roll);
  EXPECT_TRUE(Near(reached, b, 1e-5f));
  // Rules out a pass with no roll at all, which would leave the second turn untested.
  EXPECT_GT(std::fabs(d.roll), 0.01f);
}
