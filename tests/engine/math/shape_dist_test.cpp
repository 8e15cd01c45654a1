/*
 * Exercises distances, intersections, bounds, transforms and surface areas for points, edges,
 * planes, boxes, balls, capsules and related solids. The cases sit on axes or simple diagonals, so
 * the expected values follow from small right triangles. Two conventions run through the tests:
 * distances between solids stop at zero once they touch, while distances to a plane keep their
 * sign and go negative behind it. Output arguments are filled with marker values beforehand where
 * a test must show whether they were written. Segment against box is also compared with dense
 * sampling, because its many regions are hard to cover by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/ball.h"
#include "engine/math/box.h"
#include "engine/math/cone.h"
#include "engine/math/edge.h"
#include "engine/mesh/mesh_base.h"
#include "engine/math/plane.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "tests/engine/math/shape_test_helpers.h"

using namespace OE;

namespace {

// Diagonals of a unit square and a unit cube, which appear wherever a nearest point is offset
// equally on two or three axes.
const float R2 = std::sqrt(2.0f), R3 = std::sqrt(3.0f);
const Vec ZERO(0, 0, 0), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// One tolerance for the vector checks here, wide enough for the float rounding that rotations and
// normalizing bring in.
#define EXPECT_VEC(a, b) EXPECT_VEC_NEAR(a, b, 1e-5f)

// The axes are the images of x, y and z, and pos is added last: (2, 1, 0) goes to 2 x Y + 1 x (-1,
// 0, 0) + pos, which is (-1, 2, 0) + pos.
Matrix Rot90Z(const Vec& pos) {  // x -> y, y -> -x
  Matrix m;
  m.x = Y;
  m.y = Vec(-1, 0, 0);
  m.z = Z;
  m.pos = pos;
  return m;
}

const Box UNIT(Vec(-1, -1, -1), Vec(1, 1, 1));

}  // namespace

TEST(ShapeDist, PlanesLinesAndCuts) {
  // The distance is the offset from the plane point projected on the normal, 3 - 1 = 2 here. It is
  // negative on the side the normal points away from.
  EXPECT_DOUBLE_EQ(DistPointPlane(Vec(1, 2, 3), Vec(0, 0, 1), Z), 2.0);
  EXPECT_DOUBLE_EQ(DistPointPlane(Vec(1, 2, -3), ZERO, Z), -3.0);
  EXPECT_DOUBLE_EQ(DistPointPlane2(Vec2(4, 1), Vec2(1, 0), Vec2(1, 0)), 3.0);
  EXPECT_DOUBLE_EQ(Dist(Vec(0, 7, 0), Plane(Vec(0, 2, 0), Y)), 5.0);
  EXPECT_VEC(PointOnPlane(Vec(1, 2, 3), Z), Vec(1, 2, 0));
  EXPECT_VEC(PointOnPlane(Vec(1, 2, 3), Vec(5, 5, 1), Z), Vec(1, 2, 1));
  // The point slides along the given direction instead of the normal: falling 5 in z along (1, 0,
  // -1) also moves it 5 in x.
  EXPECT_VEC(PointOnPlaneAlong(Vec(0, 0, 5), ZERO, Z, Vec(1, 0, -1)), Vec(5, 0, 0));
  EXPECT_FLOAT_EQ(DistPointLine(Vec(4, 3, 0), ZERO, X), 3);
  EXPECT_FLOAT_EQ(DistPointLine2(Vec2(2, -3), Vec2(0, 0), Vec2(1, 0)), 3);
  // The numbers 1 and -3 are signed distances at the two ends, so the cut lies at 1 / (1 + 3) =
  // 0.25 of the way, z = 1.
  EXPECT_VEC(CutPoint(ZERO, Vec(0, 0, 4), 1, -3), Vec(0, 0, 1));
  EXPECT_FLOAT_EQ(CutLerp(0, 4, 1, -3), 1);
  EXPECT_EQ(Sign(1e-300), 1);  // below the float range, still positive
  EXPECT_EQ(Sign(-1e-300), -1);
  EXPECT_EQ(Sign(-0.0), 0);

  // Mirrors and matrix mirrors go through the plane distance.
  EXPECT_VEC(Mirror(Vec(1, 5, 0), Vec(0, 2, 0), Y), Vec(1, -1, 0));
  Matrix m;
  m.setPos(Vec(1, 5, 0));
  // The position is reflected through the plane, from 3 above y = 2 to 3 below it. The axes are
  // directions, so they flip without the plane's offset.
  m.mirror(Plane(Vec(0, 2, 0), Y));
  EXPECT_VEC(m.pos, Vec(1, -1, 0));
  EXPECT_VEC(m.y, Vec(0, -1, 0));
  EXPECT_VEC(m.x, X);

  Box b(ZERO, Vec(2, 1, 1));
  // One scale serves all axes, taken from the longest side: 1 / 2 = 0.5. The box centre (1, 0.5,
  // 0.5) is then scaled and negated to bring it to the origin.
  m.setNormalize(b);
  EXPECT_VEC(m.x, Vec(0.5f, 0, 0));
  EXPECT_VEC(m.z, Vec(0, 0, 0.5f));
  EXPECT_VEC(m.pos, Vec(-0.5f, -0.25f, -0.25f));
  m.setNormalize(Box(Vec(1, 1, 1), Vec(1, 1, 1)));  // flat: scale 1
  EXPECT_VEC(m.y, Y);
  EXPECT_VEC(m.pos, Vec(-1, -1, -1));
}

TEST(ShapeDist, NearestPointsOnLines) {
  Edge out(Vec(9, 9, 9), Vec(9, 9, 9));
  ASSERT_TRUE(NearestPointsOnLines(ZERO, X, Vec(2, 3, 7), Z, out));
  EXPECT_VEC(out.p[0], Vec(2, 0, 0));
  EXPECT_VEC(out.p[1], Vec(2, 3, 0));
  Edge kept = out;
  // Parallel lines have no single nearest pair, so the call reports false and must leave the
  // earlier result in place.
  EXPECT_FALSE(NearestPointsOnLines(ZERO, X, Vec(0, 1, 0), X, out));  // parallel
  EXPECT_VEC(out.p[0], kept.p[0]);
}

TEST(ShapeDist, PointToSegmentCodes) {
  struct Case {
    Vec point, a, b;
    float dist;
    Int code;
  } cases[] = {
      {Vec(-1, 1, 0), ZERO, Vec(2, 0, 0), R2, 1},          // beyond a
      {Vec(2, 3, 0), ZERO, Vec(2, 0, 0), 3, 2},            // at the foot through b
      {Vec(3, 0, 0), ZERO, Vec(2, 0, 0), 1, 2},            // beyond b
      {Vec(1, 2, 0), ZERO, Vec(2, 0, 0), 2, 5},            // between
      {Vec(1, 3, 0), Vec(1, 1, 0), Vec(1, 1, 0), 2, 1},    // ends coincide
  };
  for (const Case& c : cases) {
    // Starting at -1, which is not an expected code, makes a call that forgets to write the code
    // fail.
    Int code = -1;
    EXPECT_NEAR(DistPointEdge(c.point, c.a, c.b, &code), c.dist, 1e-6f);
    EXPECT_EQ(code, c.code);
    EXPECT_NEAR(Dist(c.point, Edge(c.a, c.b), &code), c.dist, 1e-6f);
    Int code2 = -1;
    // The rows lie in the plane z = 0, so dropping z must give the same distance and code in 2D.
    EXPECT_NEAR(DistPointEdge2(Vec2(c.point.x, c.point.y), Vec2(c.a.x, c.a.y), Vec2(c.b.x, c.b.y), &code2),
                c.dist, 1e-6f);
    EXPECT_EQ(code2, c.code);
  }
  EXPECT_FLOAT_EQ(DistPointEdge(ZERO, X, Y, nullptr), R2 / 2);  // no code pointer

  Vec2 n;
  NearestPointOnEdge2(n, Vec2(1, 5), Vec2(0, 0), Vec2(4, 0));
  EXPECT_EQ(n.x, 1);
  EXPECT_EQ(n.y, 0);
  NearestPointOnEdge2(n, Vec2(-3, 5), Vec2(0, 0), Vec2(4, 0));
  EXPECT_EQ(n.x, 0);
  NearestPointOnEdge2(n, Vec2(7, -1), Vec2(0, 0), Vec2(4, 0));
  EXPECT_EQ(n.x, 4);
}

TEST(ShapeDist, SegmentToSegment) {
  struct Case {
    Edge a, b;
    float dist;
  } cases[] = {
      {{Vec(-1, 0, 0), X}, {Vec(0, -1, 0), Y}, 0},                   // crossing
      {{Vec(-1, 0, 0), X}, {Vec(0, -1, 2), Vec(0, 1, 2)}, 2},        // skew, feet inside
      {{ZERO, X}, {Vec(2, 1, 0), Vec(3, 1, 0)}, R2},                 // parallel
      {{ZERO, X}, {Vec(3, -1, 1), Vec(3, 1, 1)}, std::sqrt(5.0f)},   // feet outside the first
      {{Vec(1, 1, 1), Vec(1, 1, 1)}, {ZERO, Vec(0, 0, 4)}, R2},      // a point
  };
  // Both orders are tried because swapping the segments must not change the distance. In the
  // fourth row the nearest pair is (1, 0, 0) and (3, 0, 1), giving sqrt(4 + 1).
  for (const Case& c : cases) {
    EXPECT_NEAR(Dist(c.a, c.b), c.dist, 1e-5f);
    EXPECT_NEAR(Dist(c.b, c.a), c.dist, 1e-5f);
  }
}

TEST(ShapeDist, SegmentAndPlane) {
  Plane ground(ZERO, Z);
  // An edge takes the smallest signed distance of its ends, so one that crosses the plane gives a
  // negative value, here the -1 of its lower end.
  EXPECT_FLOAT_EQ(Dist(Edge(Vec(0, 0, 2), Vec(0, 0, -1)), ground), -1);

  struct Case {
    Edge e;
    Bool hits;
    Vec hit;
  } cases[] = {
      {{Vec(0, 0, 2), Vec(0, 0, -2)}, true, ZERO},                  // crosses
      {{Vec(1, 0, 0), Vec(3, 0, 0)}, true, Vec(1, 0, 0)},           // lies in it: first end
      {{Vec(1, 0, 1e-5f), Vec(3, 0, -1e-5f)}, true, Vec(2, 0, 0)},  // within the tolerance, crossing
      {{Vec(1, 0, 1e-5f), Vec(3, 0, 2e-5f)}, true, Vec(1, 0, 1e-5f)},
      {{Vec(2, 0, 1), Vec(1, 0, 1e-5f)}, true, Vec(1, 0, 1e-5f)},  // second end within it
      {{Vec(1, 2, 0), Vec(0, 0, 3)}, true, Vec(1, 2, 0)},           // touches with the first end
      {{Vec(0, 0, 3), Vec(1, 2, 0)}, true, Vec(1, 2, 0)},           // touches with the second end
      {{Vec(0, 0, 1), Vec(0, 0, 2)}, false, ZERO},
  };
  for (const Case& c : cases) {
    // The marker shows that a miss leaves the output untouched. For hits, a crossing inside the
    // tolerance still gives the true cut, while an edge near the plane on one side gives an end
    // point.
    Vec hit(7, 7, 7);
    EXPECT_EQ(Intersect(c.e, ground, &hit), c.hits);
    EXPECT_VEC(hit, c.hits ? c.hit : Vec(7, 7, 7));
    EXPECT_EQ(Intersect(c.e, ground, nullptr), c.hits);
  }
}

TEST(ShapeDist, EdgeHelpers) {
  Edge e(Vec(1, 0, 0), Vec(1, 0, 3));
  EXPECT_VEC(e.dir(), Z);
  Edge moved = e - Vec(1, 0, 0);
  EXPECT_VEC(moved.p[1], Vec(0, 0, 3));
  Matrix m = Rot90Z(Vec(0, 0, 1));
  Edge t = e;
  t *= m;
  EXPECT_VEC(t.p[0], Vec(0, 1, 1));
  // With unit axes the inverse needs no division: (0, 1, 1) less pos is (0, 1, 0), and its dot
  // products with the three axes give (1, 0, 0) again.
  t.div(m, true);
  EXPECT_VEC(t.p[0], e.p[0]);
  EXPECT_VEC(t.p[1], e.p[1]);
  Matrix s;
  s.setScale(Vec(2, 2, 2));
  Edge u = e;
  // Scaling by 2 takes z from 3 to 6. Dividing then takes the dot product with (0, 0, 2), 12, and
  // divides it by the squared length 4, giving 3.
  u *= s;
  u.div(s, false);  // divided by the squared axis lengths: back to the start
  EXPECT_VEC(u.p[1], e.p[1]);
}

TEST(ShapeDist, BoxGrowingAndBounds) {
  Box inverted(Vec(2, 0, 0), Vec(1, 1, 1));
  // The x range starts reversed as 2..1. Both sides are compared separately, so x = 0 lowers min
  // to 0 and leaves max at 1.
  inverted.include(Vec(0, 0.5f, 0.5f));
  EXPECT_VEC(inverted.min, Vec(0, 0, 0));
  EXPECT_VEC(inverted.max, Vec(1, 1, 1));
  inverted.include(Vec(3, 2, -1)).includeY(-4);
  EXPECT_VEC(inverted.min, Vec(0, -4, -1));
  EXPECT_VEC(inverted.max, Vec(3, 2, 1));
  Box b(ZERO, ZERO);
  b.include(Box(Vec(-1, 2, 0), Vec(0, 3, 1)));
  EXPECT_VEC(b.min, Vec(-1, 0, 0));
  EXPECT_VEC(b.max, Vec(0, 3, 1));

  Box kept = UNIT;
  // No points means no bounds: the call returns false and the box keeps its earlier contents.
  EXPECT_FALSE(kept.from(nullptr, 0));
  EXPECT_VEC(kept.max, UNIT.max);
  Vec pts[] = {Vec(1, 5, -2), Vec(-3, 0, 4), Vec(2, 1, 0)};
  ASSERT_TRUE(kept.from(pts, 3));
  EXPECT_VEC(kept.min, Vec(-3, 0, -2));
  EXPECT_VEC(kept.max, Vec(2, 5, 4));

  EXPECT_TRUE(Overlap(UNIT, Box(Vec(1, 1, 1), Vec(2, 2, 2))));  // touching corners
  EXPECT_FALSE(Overlap(UNIT, Box(Vec(1, 1, 1.01f), Vec(2, 2, 2))));

  struct Case {
    Box got, want;
  } cases[] = {
      {Box(Ball(2, Vec(1, 0, 0))), Box(Vec(-1, -2, -2), Vec(3, 2, 2))},
      {Box(Capsule(1, 4, ZERO, Y)), Box(Vec(-1, -2, -1), Vec(1, 2, 1))},
      {Box(Tube(1, 4, ZERO, Y)), Box(Vec(-1, -2, -1), Vec(1, 2, 1))},
      {Box(Tube(1, 10, ZERO, Vec(0.6f, 0.8f, 0))), Box(Vec(-3.8f, -4.6f, -1), Vec(3.8f, 4.6f, 1))},
      {Box(OrientedBox(Box(ZERO, Vec(2, 1, 1)), Rot90Z(Vec(10, 0, 0)))), Box(Vec(9, 0, 0), Vec(10, 2, 1))},
      {Box(Pyramid(Z, Y, ZERO, 0.5f, 2)), Box(Vec(-1, -1, 0), Vec(1, 1, 2))},
      {Box(ZERO, Vec(1, 1, 1)) * Rot90Z(ZERO), Box(Vec(-1, 0, 0), Vec(0, 1, 1))},
  };
  // For the slanted tube each half extent adds the axis part and the disc part: x is 5 x 0.6 + 1 x
  // 0.8 = 3.8 and y is 5 x 0.8 + 1 x 0.6 = 4.6. A capsule's height includes its caps, so height 4
  // reaches from -2 to 2.
  for (const Case& c : cases) {
    EXPECT_VEC(c.got.min, c.want.min);
    EXPECT_VEC(c.got.max, c.want.max);
  }

  // The oriented box's bounds agree with its corners.
  OrientedBox o(Box(Vec(-1, 0, 2), Vec(1, 3, 4)), Matrix().setRotate(CrossN(Vec(1, 2, 3), Y), 0.7f));
  o.matrix.pos = Vec(4, -2, 1);
  Vec corner[8];
  o.toCorners(corner);
  Box fromCorners;
  fromCorners.from(corner, 8);
  Box direct(o);
  // A box bounds its corners exactly, so bounds taken straight from the matrix must match those
  // gathered from the eight transformed corners.
  EXPECT_VEC(direct.min, fromCorners.min);
  EXPECT_VEC(direct.max, fromCorners.max);
  EXPECT_VEC(corner[0], o.box.min * o.matrix);
  EXPECT_VEC(corner[7], o.box.max * o.matrix);
  // Corner order matters to users of the array: index 5, binary 101, takes the largest x and z but
  // the smallest y, between all smallest at 0 and all largest at 7.
  EXPECT_VEC(corner[5], Vec(1, 0, 4) * o.matrix);
  EXPECT_VEC(o.center(), Vec(0, 1.5f, 3) * o.matrix);

  MeshBase mesh;
  // A mesh without vertices gives a box of zeros at the origin; the vertices created next replace
  // that with real bounds.
  EXPECT_VEC(Box(mesh).max, ZERO);
  mesh.create(3, 0, 0, 0);
  for (Int i = 0; i < 3; i++) mesh.vtxPos[i] = pts[i];
  EXPECT_VEC(Box(mesh).min, Vec(-3, 0, -2));
}

TEST(ShapeDist, OrientedBoxMultiply) {
  OrientedBox o(UNIT, Matrix().identity());
  Matrix m;
  m.setScale(Vec(2, 2, 2));
  m.pos = Vec(0, 0, 5);
  OrientedBox scaled = o;
  // With false the scale moves into the box extents and the matrix axes stay at unit length. With
  // true, below, the box is kept and the axes carry the scale.
  scaled.mul(m, false);
  EXPECT_VEC(scaled.box.min, Vec(-2, -2, -2));
  EXPECT_VEC(scaled.box.max, Vec(2, 2, 2));
  EXPECT_VEC(scaled.matrix.x, X);
  EXPECT_VEC(scaled.matrix.pos, Vec(0, 0, 5));
  OrientedBox kept = o;
  kept.mul(m, true);
  EXPECT_VEC(kept.box.max, UNIT.max);
  EXPECT_VEC(kept.matrix.y, Vec(0, 2, 0));
}

TEST(ShapeDist, PointsAndBoxes) {
  struct Case {
    Vec point;
    float dist;
  } cases[] = {
      {ZERO, 0}, {Vec(1, 1, 1), 0},    {Vec(3, 0.5f, 0.5f), 2},
      {Vec(0, -4, 0), 3}, {Vec(2, 2, 0.5f), R2}, {Vec(-2, -2, 2), R3},
  };
  // Each axis adds its own overshoot, and the three combine as a diagonal: (-2, -2, 2) is 1
  // outside on all of them, giving the square root of 3. Points inside or on the surface give 0.
  for (const Case& c : cases) EXPECT_NEAR(Dist(c.point, UNIT), c.dist, 1e-6f);

  EXPECT_EQ(Dist(UNIT, Box(Vec(1, -1, -1), Vec(3, 1, 1))), 0);  // shared face
  EXPECT_NEAR(Dist(Box(ZERO, Vec(1, 1, 1)), Box(Vec(2, 2, 0), Vec(3, 3, 1))), R2, 1e-6f);
  EXPECT_EQ(Dist(UNIT, Box(Vec(0, 0, 0), Vec(5, 5, 5))), 0);  // overlapping

  // The corner furthest against the normal decides: the bottom at z = 0 lies 2 behind the plane z
  // = 2.
  EXPECT_FLOAT_EQ(Dist(Box(ZERO, Vec(1, 1, 1)), Plane(Vec(0, 0, 2), Z)), -2);
  EXPECT_FLOAT_EQ(Dist(Box(ZERO, Vec(1, 1, 1)), Plane(Vec(0, 0, -1), Vec(0, 0, -1))), -2);
  Vec n = CrossN(Vec(1, 1, 0), Z) * -1.0f;  // (-1, 1, 0) / sqrt 2
  EXPECT_NEAR(Dist(UNIT, Plane(Vec(-3, 0, 0), n)), -5 / R2, 1e-5f);  // corner (1, -1, 1)

  // Oriented: 90 degrees about x, lifted by 5.
  Matrix m;
  m.x = X;
  m.y = Z;
  m.z = Vec(0, -1, 0);
  m.pos = Vec(0, 0, 5);
  // In world space the box covers x 0..1, y -1..0 and z 5..6, because local y points up and local
  // z points along -y. The distances below follow from these ranges.
  OrientedBox o(Box(ZERO, Vec(1, 1, 1)), m);
  EXPECT_FLOAT_EQ(Dist(o, Plane(ZERO, Z)), 5);
  EXPECT_FLOAT_EQ(Dist(o, Plane(Vec(0, 0, 10), Vec(0, 0, -1))), 4);
  EXPECT_FLOAT_EQ(Dist(Vec(0.5f, -0.5f, 9), o), 3);  // above the top face z = 6
  EXPECT_FLOAT_EQ(Dist(Vec(0.5f, -0.5f, 5.5f), o), 0);
  EXPECT_NEAR(Dist(Edge(Vec(-5, 2, 5.5f), Vec(5, 2, 5.5f)), o), 2, 1e-5f);  // y = 2, box y in [-1, 0]
}

TEST(ShapeDist, SegmentToBox) {
  struct Case {
    Edge e;
    float dist;
  } cases[] = {
      {{Vec(-5, 0.2f, 0.1f), Vec(5, -0.3f, 0)}, 0},            // passes through
      {{Vec(-5, 2, 0), Vec(5, 2, 0)}, 1},                      // parallel to a face at height 2
      {{Vec(3, 0, 0), Vec(5, 0, 0)}, 2},                       // beyond a face
      {{Vec(2, 2, -5), Vec(2, 2, 5)}, R2},                     // beside an edge of the box
      {{Vec(3, 3, -3), Vec(3, 3, 3)}, 2 * R2},
      {{Vec(-1, 4, 0), Vec(4, -1, 0)}, 1 / R2},                // passes a corner region
      {{Vec(-3, 4, 0), Vec(4, -3, 0)}, 0},                     // cuts a corner off
      {{Vec(2, 2, 2), Vec(2, 2, 2)}, R3},                      // a point
      {{Vec(5, 5, 5), Vec(-5, 5, 5)}, 4 * R2},                 // across three regions
  };
  for (const Case& c : cases) {
    // The same segment is also run backwards, since the order of its ends must not matter. The row
    // from (-1, 4) to (4, -1) follows x + y = 3, which passes the box edge at (1, 1) by 1 / sqrt
    // 2.
    EXPECT_NEAR(Dist(c.e, UNIT), c.dist, 1e-5f);
    Edge back(c.e.p[1], c.e.p[0]);
    EXPECT_NEAR(Dist(back, UNIT), c.dist, 1e-5f);
  }

  // Against dense sampling of the segment, for boxes off the origin.
  Random r{11, 22, 33};
  // The generator starts from a fixed state, so a failure repeats on the next run.
  for (Int i = 0; i < 200; i++) {
    Vec lo(r(-3.0f, 1.0f), r(-3.0f, 1.0f), r(-3.0f, 1.0f));
    // Sizes are drawn from 0.1 upwards and added to the low corner, which keeps min below max on
    // each axis.
    Box box(lo, lo + Vec(r(0.1f, 2.0f), r(0.1f, 2.0f), r(0.1f, 2.0f)));
    Edge e(Vec(r(-5.0f, 5.0f), r(-5.0f, 5.0f), r(-5.0f, 5.0f)),
           Vec(r(-5.0f, 5.0f), r(-5.0f, 5.0f), r(-5.0f, 5.0f)));
    float sampled = 1e9f;
    const Int n = 4000;
    for (Int k = 0; k <= n; k++)
      sampled = Min(sampled, Dist(e.p[0] + (e.p[1] - e.p[0]) * (float(k) / n), box));
    float step = Dist(e.p[0], e.p[1]) / n;
    float got = Dist(e, box);
    // A sample lies on the segment, so its distance cannot be below the true one; the small extra
    // covers rounding.
    EXPECT_LE(got, sampled + 1e-4f);
    // Distance changes no faster than the point moves, and the true nearest point lies within one
    // step of a sample, so the result may undercut the best sample by at most that step.
    EXPECT_GE(got, sampled - step - 1e-4f);
  }
}

TEST(ShapeDist, BallsAndCapsules) {
  // The centres are 3 apart and the radii add up to 4; the difference of -1 is reported as 0.
  EXPECT_EQ(Dist(Ball(2, ZERO), Ball(2, Vec(3, 0, 0))), 0);  // overlapping
  EXPECT_EQ(Dist(Ball(1, ZERO), Ball(1, Vec(2, 0, 0))), 0);  // touching
  EXPECT_FLOAT_EQ(Dist(Ball(1, ZERO), Ball(1, Vec(0, 3, 0))), 1);
  EXPECT_FLOAT_EQ(Dist(Vec(0, 0, 5), Ball(2, ZERO)), 3);
  EXPECT_EQ(Dist(Vec(0, 0, 1), Ball(2, ZERO)), 0);
  EXPECT_FLOAT_EQ(Dist(Edge(Vec(-5, 4, 0), Vec(5, 4, 0)), Ball(1, ZERO)), 3);
  // The nearest point of the box to the centre is (1, 1, 0.5), offset by 2 on two axes; the radius
  // then comes off.
  EXPECT_NEAR(Dist(Box(ZERO, Vec(1, 1, 1)), Ball(1, Vec(3, 3, 0.5f))), 2 * R2 - 1, 1e-5f);
  EXPECT_EQ(Dist(Box(ZERO, Vec(1, 1, 1)), Ball(1, Vec(1.5f, 0.5f, 0.5f))), 0);
  OrientedBox o(Box(ZERO, Vec(2, 1, 1)), Rot90Z(Vec(10, 0, 0)));  // world x 9..10, y 0..2
  EXPECT_FLOAT_EQ(Dist(o, Ball(1, Vec(9.5f, 6, 0.5f))), 3);

  // Signed plane distances are not clamped.
  EXPECT_FLOAT_EQ(DistBallPlane(Ball(1, Vec(0, 0, -3)), ZERO, Z), -4);
  EXPECT_FLOAT_EQ(Dist(Ball(1, Vec(0, 0, 3)), Plane(ZERO, Z)), 2);
  Capsule upright(1, 4, Vec(0, 5, 0), Y);
  // The lowest point is the centre less half the full height, 5 - 2 = 3. Reversing the axis in the
  // next check must not change it, while a capsule lying flat loses just its radius.
  EXPECT_FLOAT_EQ(DistCapsulePlane(upright, ZERO, Y), 3);
  EXPECT_FLOAT_EQ(Dist(Capsule(1, 4, Vec(0, 5, 0), Vec(0, -1, 0)), Plane(ZERO, Y)), 3);
  EXPECT_FLOAT_EQ(DistCapsulePlane(Capsule(1, 4, Vec(0, 5, 0), X), ZERO, Y), 4);
  EXPECT_FLOAT_EQ(DistCapsulePlane(Capsule(1, 4, Vec(0, 1, 0), Y), ZERO, Y), -1);

  Capsule c(1, 4, ZERO, Y);  // inner segment y in [-1, 1]
  EXPECT_FLOAT_EQ(Dist(Vec(3, 0, 0), c), 2);
  EXPECT_FLOAT_EQ(Dist(Vec(0, 5, 0), c), 3);
  EXPECT_FLOAT_EQ(Dist(Edge(Vec(4, -9, 0), Vec(4, 9, 0)), c), 3);
  EXPECT_FLOAT_EQ(Dist(Box(Vec(-1, 4, -1), Vec(1, 6, 1)), c), 2);
  // The capsule ends at y = -2 and the ball's top is at -3.5, leaving 1.5.
  EXPECT_FLOAT_EQ(Dist(Ball(0.5f, Vec(0, -4, 0)), c), 1.5f);
  EXPECT_FLOAT_EQ(Dist(c, Capsule(1, 4, Vec(5, 0, 0), Z)), 3);
  EXPECT_EQ(Dist(c, Capsule(1, 4, Vec(1, 0, 0), Z)), 0);
  // The oriented box of o seen from a capsule lying along world x above it.
  EXPECT_NEAR(Dist(o, Capsule(0.5f, 3, Vec(9.5f, 1, 4), X)), 2.5f, 1e-5f);
}

TEST(ShapeDist, Transforms) {
  Matrix m;
  m.setScale(Vec(2, 2, 2));
  m.pos = Vec(1, 0, 0);
  Ball b = Ball(1, Vec(0, 1, 0)) * m;
  EXPECT_VEC(b.pos, Vec(1, 2, 0));
  EXPECT_FLOAT_EQ(b.r, 2);

  Matrix turn = Rot90Z(Vec(0, 0, 3));
  // The qualified call scales the three axes and leaves pos alone, so the offset stays at z = 3,
  // as the cone check below relies on.
  turn.Matrix3::scale(Vec(2, 2, 2));
  Capsule c(1, 4, Vec(1, 0, 0), Y);
  // The centre takes rotation, scale and offset: (1, 0, 0) goes to (0, 2, 0) + (0, 0, 3). The axis
  // direction comes back at unit length, with the factor 2 moved into height and radius.
  c *= turn;
  EXPECT_VEC(c.pos, Vec(0, 2, 3));
  EXPECT_VEC(c.up, Vec(-1, 0, 0));
  EXPECT_FLOAT_EQ(c.h, 8);
  EXPECT_FLOAT_EQ(c.r, 2);
  Tube t(1, 4, Vec(1, 0, 0), Y);
  t *= turn;
  EXPECT_VEC(t.up, Vec(-1, 0, 0));
  EXPECT_FLOAT_EQ(t.h, 8);

  Torus torus(3, 1, ZERO, Y);
  torus *= m;
  EXPECT_FLOAT_EQ(torus.R, 6);
  EXPECT_FLOAT_EQ(torus.r, 2);
  EXPECT_VEC(torus.up, Y);

  Cone cone(2, 1, 3, ZERO, Z);
  cone *= turn;
  EXPECT_FLOAT_EQ(cone.r_low, 4);
  EXPECT_FLOAT_EQ(cone.r_high, 2);
  EXPECT_FLOAT_EQ(cone.h, 6);
  EXPECT_VEC(cone.pos, Vec(0, 0, 3));

  Pyramid p(Z, Y, Vec(1, 0, 0), 0.5f, 2);
  // Height and position follow the matrix, but scale is a ratio of width to height, so uniform
  // scaling leaves it at 0.5.
  p *= turn;
  EXPECT_VEC(p.pos, Vec(0, 2, 3));
  EXPECT_VEC(p.dir, Z);
  EXPECT_VEC(p.perp, Vec(-1, 0, 0));
  EXPECT_FLOAT_EQ(p.h, 4);
  EXPECT_FLOAT_EQ(p.scale, 0.5f);
}

TEST(ShapeDist, Areas) {
  const float pi = 3.14159265f;
  struct Case {
    Cone cone;
    float area;
  } cases[] = {
      {Cone(3, 0, 4, ZERO, Y), 24 * pi},                         // pointed
      {Cone(0, 3, 4, ZERO, Y), 24 * pi},                         // pointed upwards
      {Cone(1, 1, 2, ZERO, Y), 6 * pi},                          // cylinder
      {Cone(2, 1, 3, ZERO, Y), (3 * std::sqrt(10.0f) + 5) * pi},  // frustum: side + discs
      {Cone(1, 2, 3, ZERO, Y), (3 * std::sqrt(10.0f) + 5) * pi},
  };
  // The area includes the end discs. Radius 3 and height 4 give a slant of 5, so 15 pi for the
  // side plus 9 pi for the base is 24 pi; swapping the two radii must not change it.
  for (const Case& c : cases) EXPECT_NEAR(c.cone.area(), c.area, 1e-4f);
  // The base has side 2 and area 4. Each of the four triangles has slant height sqrt(2^2 + 1^2),
  // hence area sqrt 5.
  EXPECT_NEAR(Pyramid(Z, Y, ZERO, 0.5f, 2).area(), 4 + 4 * std::sqrt(5.0f), 1e-5f);
}
