/*
 * Checks random points on and inside shapes by replaying the generator. Draws works on a copy of
 * the same state, the test rebuilds the expected point from those draws by the formula for the
 * shape, and SameState then shows that both sides drew equally often. The order of draws is
 * therefore part of what is tested. Counters over many starting states make sure that the branches
 * of a shape were taken. The mesh test does the same with SharedRandom, which it puts back at the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/mesh/mesh.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "engine/math/shape.h"
#include "engine/math/triangle.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/engine/math/shape_test_helpers.h"

using namespace OE;

namespace {

const Vec ZERO(0, 0, 0), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const float TAU = 6.2831855f;
const double PI_DOUBLE = 3.141592653589793;

#define EXPECT_VEC(a, b) EXPECT_VEC_NEAR(a, b, 2e-5f)

// A copy of the generator that hands out the draws one by one, for the expected values.
struct Draws {
  Random r;
  explicit Draws(const Random& g) : r(g) {}
  // Scales by 1 / (2^32 - 1), so a draw of 0 gives 0 and the largest 32-bit draw gives 1.
  double ud() { return double(r.next()) * 2.3283064370807974e-10; }
  float u() { return float(ud()); }
};

Bool SameState(const Random& a, const Random& b) { return a.s0 == b.s0 && a.s1 == b.s1 && a.s2 == b.s2; }

// Several generator states, so that every branch of a shape gets taken.
Random State(UInt i) { return Random{0x9E3779B9u * (i + 1), 0x85EBCA6Bu ^ (i * 7919), 0xC2B2AE35u + i}; }

// Two fractions along the edges from p0 span a parallelogram; a pair whose sum is over 1 lies in
// the far half and is folded back, so (0.8, 0.7) becomes (0.2, 0.3). The points stay evenly
// spread.
Vec TriInside(Draws& d, const Vec& p0, const Vec& p1, const Vec& p2) {
  float a = d.u(), b = d.u();
  if (a + b > 1) a = 1 - a, b = 1 - b;
  return p0 + (p1 - p0) * a + (p2 - p0) * b;
}

// The square root spreads points evenly by area: a draw of 0.25 gives half the radius, which
// encloses a quarter of the disc. On the outline there is no second draw.
Vec2 Disc(Draws& d, float r, Bool inside) {
  float angle = d.u() * TAU;
  float rho = inside ? std::sqrt(d.u()) * r : r;
  return Vec2(std::cos(angle) * rho, std::sin(angle) * rho);
}

// A height drawn evenly from -1 to 1 gives an even spread over the sphere, and the cube root does
// the same for the volume. Inside takes three draws, the surface two.
Vec BallPoint(Draws& d, float r, Bool inside) {
  float angle = d.u() * TAU;
  double y = 2 * d.ud() - 1;
  float k = float(std::sqrt(1 - y * y));
  Vec dir(std::cos(angle) * k, float(y), std::sin(angle) * k);
  return dir * (inside ? std::cbrt(d.u()) * r : r);
}

// Distance of a point from the axis through pos along the unit up, and its height on it.
void AxisCoords(const Vec& p, const Vec& pos, const Vec& up, float& radial, float& height) {
  height = Dot(p - pos, up);
  radial = Dist(p, pos + up * height);
}

}  // namespace

TEST(RandomPoints, VecEdgeAndUntouchedKinds) {
  Random g = State(0);
  Draws d(g);
  float z = d.u(), y = d.u(), x = d.u();
  EXPECT_VEC(g.vec(), Vec(x, y, z));  // the first draw goes to z
  Edge e(Vec(1, 2, 3), Vec(5, -2, 7));
  float u = d.u();
  EXPECT_VEC(g(e), e.p[0] + (e.p[1] - e.p[0]) * u);
  EXPECT_TRUE(SameState(g, d.r));

  // The kinds below have no random choice, or no point to give, so they must leave the generator
  // as it was.
  Random before = g;
  Shape odd;
  odd.type = 40;
  EXPECT_VEC(g(MakeShape(SHAPE_POINT, Vec(4, 5, 6)), true), Vec(4, 5, 6));
  EXPECT_VEC(g(MakeShape(SHAPE_PLANE, Plane(ZERO, Y)), false), ZERO);
  EXPECT_VEC(g(Shape(), true), ZERO);
  EXPECT_VEC(g(odd, true), ZERO);
  EXPECT_TRUE(SameState(g, before));
}

TEST(RandomPoints, TrianglesAndQuads) {
  Vec p0(0, 0, 0), p1(4, 0, 0), p2(0, 3, 0), p3(-1, 2, 1);
  Tri t(p0, p1, p2);
  Quad q(p0, p1, p2, p3);
  Int folded = 0;
  for (UInt s = 0; s < 16; s++) {
    Random g = State(s);
    Draws d(g);
    Draws two(g);
    float a = two.u(), b = two.u();
    folded += a + b > 1;
    Vec in = g(t, true);
    EXPECT_VEC(in, TriInside(d, p0, p1, p2));
    EXPECT_TRUE(Inside(in, t));

    // Perimeter, lengths 4, 5, 3 in order.
    float l = d.u() * 12;
    Vec want = l < 4 ? p0 + (p1 - p0) * (l / 4)
               : l < 9 ? p1 + (p2 - p1) * ((l - 4) / 5)
                       : p2 + (p0 - p2) * ((l - 9) / 3);
    EXPECT_VEC(g(t, false), want);

    // The quad splits along p1 to p3, and the areas of the two halves weight the choice; the
    // triangle is then sampled with two further draws.
    float a0 = Tri(p0, p1, p3).area(), a1 = Tri(p1, p2, p3).area();
    float r = d.u() * (a1 + a0);
    EXPECT_VEC(g(q, true), r <= a0 ? TriInside(d, p0, p1, p3) : TriInside(d, p1, p2, p3));

    float l0 = Dist(p0, p1), l1 = Dist(p1, p2), l2 = Dist(p2, p3), l3 = Dist(p3, p0);
    float dd = d.u() * (l3 + l2 + l1 + l0);
    // The conditions subtract each passed side as they go, so dd is the distance along the current
    // one. The last failed test does not subtract, which is why the final branch takes l2 away
    // itself.
    if (dd < l0)
      want = p0 + (p1 - p0) * (dd / l0);
    else if ((dd -= l0) < l1)
      want = p1 + (p2 - p1) * (dd / l1);
    else if ((dd -= l1) < l2)
      want = p2 + (p3 - p2) * (dd / l2);
    else
      want = p3 + (p0 - p3) * ((dd - l2) / l3);
    EXPECT_VEC(g(q, false), want);
    EXPECT_TRUE(SameState(g, d.r));
  }
  EXPECT_GT(folded, 0);  // the fold of a + b > 1 was exercised
  EXPECT_LT(folded, 16);
}

TEST(RandomPoints, RectanglesBoxesCircles) {
  Rect rect(1, 2, 5, 4);  // w 4, h 2
  Box box(Vec(-1, 0, 2), Vec(3, 1, 4));  // faces across x: 2, across y: 8, across z: 4
  Box flat(Vec(0, 0, 5), Vec(2, 3, 5));
  Matrix m;
  m.setRotate(CrossN(Vec(1, 2, 3), Y), 0.9f);
  m.pos = Vec(7, 8, 9);
  OrientedBox obox(box, m);
  Circle circle(2, Vec2(1, -1));
  Int faces[6] = {}, flatFaces[2] = {};
  for (UInt s = 0; s < 60; s++) {
    Random g = State(s);
    Draws d(g);

    float y = d.u(), x = d.u();  // the first draw sets y
    Vec2 p = g(rect, true);
    EXPECT_NEAR(p.x, 1 + x * 4, 1e-5f);
    EXPECT_NEAR(p.y, 2 + y * 2, 1e-5f);

    // The outline has length 12 and is walked as y = 2, y = 4, x = 1, x = 5: a draw at 9 leaves 9
    // - 8 = 1, which is the point (1, 3).
    float dd = 2 * d.u() * (2 + 4);
    Vec2 w = dd <= 4       ? Vec2(1 + dd, 2)
             : dd - 4 <= 4 ? Vec2(1 + (dd - 4), 4)
             : dd - 8 <= 2 ? Vec2(1, 2 + (dd - 8))
                           : Vec2(5, 2 + (dd - 8) - 2);
    p = g(rect, false);
    EXPECT_NEAR(p.x, w.x, 1e-5f);
    EXPECT_NEAR(p.y, w.y, 1e-5f);

    float vz = d.u(), vy = d.u(), vx = d.u();
    EXPECT_VEC(g(box, true), box.min + Vec(vx, vy, vz) * box.size());

    Vec got = g(box, false), want;
    // The faces cover 2 * (4 + 8 + 2) = 28 in pairs across x, y and z, so the pairs end at 4, 20
    // and 28. A value of 10 passes the x pair, and 10 - 4 = 6 falls on the lower y face.
    float f = 2 * d.u() * (4 + 8 + 2);
    Int face;
    if (f <= 2 || f - 2 <= 2) {
      face = f <= 2 ? 0 : 1;
      float uz = d.u(), uy = d.u();
      want = Vec(face ? 3.0f : -1.0f, uy, 2 + uz * 2);
    } else if (f - 4 <= 8 || f - 12 <= 8) {
      face = f - 4 <= 8 ? 2 : 3;
      float ux = d.u(), uz = d.u();
      want = Vec(-1 + ux * 4, face == 2 ? 0.0f : 1.0f, 2 + uz * 2);
    } else {
      face = f - 20 <= 4 ? 4 : 5;
      float ux = d.u(), uy = d.u();
      want = Vec(-1 + ux * 4, uy, face == 4 ? 2.0f : 4.0f);
    }
    faces[face]++;
    EXPECT_VEC(got, want);

    // A flat box keeps its two faces across z, each of area 6.
    got = g(flat, false);
    // Both faces lie at z = 5, so the point cannot tell them apart; the counters repeat the choice
    // from the draw, 0 to 12 with the split at 6.
    f = 2 * d.u() * 6;
    float ux = d.u(), uy = d.u();
    EXPECT_VEC(got, Vec(ux * 2, uy * 3, 5));
    flatFaces[f <= 6 ? 0 : 1]++;

    Random copy = g;
    EXPECT_VEC(g(obox, true), copy(box, true) * m);
    EXPECT_VEC(g(obox, false), copy(box, false) * m);
    // The draws for the oriented box were not replayed through d, so it takes over the current
    // state.
    d.r = g;

    Vec2 c = g(circle, true), wc = circle.pos + Disc(d, 2, true);
    EXPECT_NEAR(c.x, wc.x, 1e-5f);
    EXPECT_NEAR(c.y, wc.y, 1e-5f);
    c = g(circle, false);
    wc = circle.pos + Disc(d, 2, false);
    EXPECT_NEAR(c.x, wc.x, 1e-5f);
    EXPECT_NEAR(c.y, wc.y, 1e-5f);
    EXPECT_TRUE(SameState(g, d.r));

    // Through the union, the 2D kinds get z = 0.
    Random a = g, b = g;
    Vec2 direct = b(circle, true);
    EXPECT_VEC(a(MakeShape(SHAPE_CIRCLE, circle), true), Vec(direct.x, direct.y, 0));
    direct = b(rect, false);
    EXPECT_VEC(a(MakeShape(SHAPE_RECT, rect), false), Vec(direct.x, direct.y, 0));
    EXPECT_VEC(a(MakeShape(SHAPE_BOX, box), false), b(box, false));
    EXPECT_VEC(a(MakeShape(SHAPE_EDGE, Edge(X, Y)), true), b(Edge(X, Y)));
  }
  for (Int face = 0; face < 6; face++) EXPECT_GT(faces[face], 0) << face;
  EXPECT_GT(flatFaces[0], 0);
  EXPECT_GT(flatFaces[1], 0);
}

TEST(RandomPoints, BallsTubesCapsulesTori) {
  Ball ball(2, Vec(1, 2, 3));
  Vec up = Vec(1, 2, 2) / 3.0f;
  Tube tube(1.5f, 4, Vec(-1, 0, 2), up);
  Capsule capsule(1, 5, Vec(0, 1, 0), up);
  Capsule round(1, 2, Vec(3, 3, 3), Y);  // h = 2r: only the ball
  Torus torus(3, 0.5f, Vec(1, 1, 1), up);
  Int ends = 0, walls = 0;
  for (UInt s = 0; s < 40; s++) {
    Random g = State(s);
    Draws d(g);
    for (Bool inside : {true, false}) {
      Vec p = g(ball, inside);
      EXPECT_VEC(p, ball.pos + BallPoint(d, 2, inside));
      if (!inside) {
        EXPECT_NEAR(Dist(p, ball.pos), 2, 1e-5f);
      }

      Vec2 c = Disc(d, 1.5f, inside);
      float t = (d.u() - 0.5f) * 4;
      Vec pp = PerpN(up), q = Cross(up, pp);
      p = g(tube, inside);
      EXPECT_VEC(p, tube.pos + up * t + q * c.x + pp * c.y);
      float radial, height;
      AxisCoords(p, tube.pos, up, radial, height);
      EXPECT_LE(std::fabs(height), 2.00001f);
      if (!inside) {
        EXPECT_NEAR(radial, 1.5f, 1e-5f);  // the side wall only
      }

      // The volume is pi * r^2 * (h - 2r/3), the cylinder plus the ball, and the surface 2 * pi *
      // r * h. For r 1 and h 5 the surface is 10 pi, of which the ends hold 4 pi, so about four
      // picks in ten go to them.
      float total = inside ? float(double(5 - 0.6666667f) * 1 * 1 * PI_DOUBLE) : float(5 * 2 * PI_DOUBLE);
      float endsSize = inside ? float(4.1887902047863905) : float(4 * PI_DOUBLE);
      p = g(capsule, inside);
      Vec want;
      if (d.u() * total < endsSize) {
        // The ends together form one ball: a point of it moves 1.5 along the axis toward the half
        // it lies in, which parts the ball into two caps.
        Vec b = BallPoint(d, 1, inside);
        float sg = float(Sign(Dot(b, up)));
        want = capsule.pos + b + up * ((2.5f - 1) * sg);
        ends++;
      } else {
        Vec2 cc = Disc(d, 1, inside);
        float tt = (d.u() - 0.5f) * 3;
        want = capsule.pos + up * tt + q * cc.x + pp * cc.y;
        walls++;
      }
      EXPECT_VEC(p, want);
      if (!inside) {
        // On the surface: r from the inner segment.
        EXPECT_NEAR(DistPointEdge(p, capsule.pos - up * 1.5f, capsule.pos + up * 1.5f), 1, 1e-5f);
      }

      p = g(round, inside);
      d.r = g;
      EXPECT_LE(Dist(p, round.pos), 1.00001f);

      Vec2 tc = Disc(d, 0.5f, inside);
      float angle = d.u() * TAU;
      Matrix mm;
      mm.setPosUp(torus.pos, up);
      Vec axis = mm.y;
      axis.normalize();
      // The qualified call turns the axes only; rotate on the whole Matrix would also swing the
      // position around the origin.
      mm.Matrix3::rotate(axis, angle);
      p = g(torus, inside);
      EXPECT_VEC(p, Vec(3 + tc.x, tc.y, 0) * mm);
      // Distance from the central ring.
      AxisCoords(p, torus.pos, up, radial, height);
      float ring = std::sqrt((radial - 3) * (radial - 3) + height * height);
      if (inside) {
        EXPECT_LE(ring, 0.50001f);
      } else {
        EXPECT_NEAR(ring, 0.5f, 1e-5f);
      }
      EXPECT_TRUE(SameState(g, d.r));
    }
  }
  EXPECT_GT(ends, 0);
  EXPECT_GT(walls, 0);
}

TEST(RandomPoints, Cones) {
  Vec up = Vec(2, 1, 2) / 3.0f;
  Matrix3 m;
  m.setUp(up);
  struct Case {
    Cone cone;
  } cases[] = {
      {Cone(2, 0.5f, 3, Vec(1, 0, 0), up)},  // truncated, narrowing
      {Cone(0.5f, 2, 3, Vec(1, 0, 0), up)},  // truncated, widening: flipped fraction
      {Cone(2, 0, 3, Vec(0, 1, 0), up)},     // pointed
      {Cone(0, 2, 3, Vec(0, 1, 0), up)},
      {Cone(1, 1, 2, ZERO, up)},             // equal radii: no flip
      {Cone(1.5f, 1, 0, ZERO, up)},          // no height: the base disc
  };
  for (const Case& cc : cases) {
    const Cone& c = cc.cone;
    float rmin = Min(c.r_low, c.r_high), rmax = Max(c.r_low, c.r_high);
    Int discs = 0, sides = 0;
    for (UInt s = 0; s < 40; s++) {
      Random g = State(s);
      Draws d(g);
      // Returns how far up the cone a point lies. The cross section grows from the narrow end, so
      // a truncated cone is extended to its tip: radii 0.5 and 2 over height 3 give k = 0.5, a
      // missing tip of 1 and a full height of 4. The tip holds (1/4)^3 = 1/64 of the volume, so v
      // starts there: its cube root times 4, less 1, is 0, and v = 1 gives 3 / 3 = 1. Surfaces use
      // squares and square roots.
      auto fraction = [&](Bool volume) {
        // No height means no draw, so this must return before d.u() or the two generators fall out
        // of step.
        if (c.h <= 0) return 0.0f;
        if (std::fabs(c.r_low - c.r_high) <= EPS) return d.u();
        float t;
        if (rmin <= EPS) {
          float u = d.u();
          t = volume ? std::cbrt(u) : std::sqrt(u);
        } else {
          float k = (rmax - rmin) / c.h, d0 = rmin / k, H = c.h + d0, f = d0 / H;
          float lo = volume ? f * f * f : f * f;
          float v = float(lo + (1.0 - lo) * d.ud());
          t = volume ? Clamp((std::cbrt(v) * H - d0) / (H - d0), 0, 1) : Sat((std::sqrt(v) * H - d0) / (H - d0));
        }
        // t runs from the narrow end to the wide one, so it is flipped when the wide end is at the
        // bottom.
        return c.r_low > c.r_high ? 1 - t : t;
      };
      float t = fraction(true);
      Vec2 disc = Disc(d, c.r_low + (c.r_high - c.r_low) * t, true);
      Vec p = g(c, true);
      EXPECT_VEC(p, c.pos + m.x * disc.x + m.z * disc.y + up * (c.h * t));
      float radial, height;
      AxisCoords(p, c.pos, up, radial, height);
      float at = c.h > 0 ? height / c.h : 0;
      EXPECT_LE(radial, c.r_low + (c.r_high - c.r_low) * at + 1e-4f);

      float area = c.area(), dd = d.u() * area;
      float bottom = float(PI_DOUBLE * c.r_low * c.r_low), top = float(PI_DOUBLE * c.r_high * c.r_high);
      Vec want;
      // The area is laid out as bottom disc, top disc, then side. On the flat cone side picks use
      // fraction 0 and land on the rim of radius 1.5.
      if (dd <= bottom) {
        Vec2 b = Disc(d, c.r_low, true);
        want = c.pos + m.x * b.x + m.z * b.y;
        discs++;
      } else if (dd - bottom <= top) {
        Vec2 b = Disc(d, c.r_high, true);
        want = c.pos + m.x * b.x + m.z * b.y + up * c.h;
        discs++;
      } else {
        float ts = fraction(false);
        float angle = d.u() * TAU, rho = c.r_low + (c.r_high - c.r_low) * ts;
        want = c.pos + up * (c.h * ts) + m.x * (rho * std::cos(angle)) + m.z * (rho * std::sin(angle));
        sides++;
      }
      EXPECT_VEC(g(c, false), want);
      EXPECT_TRUE(SameState(g, d.r));
    }
    EXPECT_GT(sides, 0);
    if (c.h > 0) {
      EXPECT_GT(discs, 0);
    }
  }
}

TEST(RandomPoints, Pyramids) {
  Pyramid pyr(Vec(0, 0.6f, 0.8f), X, Vec(1, 2, 3), 0.5f, 2);
  Vec x = Cross(pyr.perp, pyr.dir), c = pyr.pos + pyr.dir * 2;
  // pos is the tip and c the centre of the base. Half the base width is 0.5 * 2 = 1, so the base
  // area is 2 * 2 = 4.
  float s = 1, base = 4;
  Int sides[4] = {}, bases = 0;
  for (UInt i = 0; i < 80; i++) {
    Random g = State(i);
    Draws d(g);
    // The section grows with the square of the distance from the tip, so the cube root spreads
    // points evenly; the offsets below scale with t because the width does.
    float t = std::cbrt(d.u()) * 2;
    float a = 0.5f * (2 * d.u() - 1) * t, b = 0.5f * (2 * d.u() - 1) * t;
    Vec p = g(pyr, true);
    EXPECT_VEC(p, pyr.pos + pyr.dir * t + pyr.perp * a + x * b);

    float dd = d.u() * pyr.area();
    Vec want;
    if (dd < base) {
      // The draw that chose the base is used again for one coordinate: dd runs from 0 to 4, so 1
      // gives 2 / 4 - 1 = -0.5. One more draw gives the other.
      float v = 2 * d.u() - 1, w = 2 * dd / base - 1;
      want = c + pyr.perp * (s * v) + x * (s * w);
      bases++;
    } else {
      Vec corner[4] = {c + x * s + pyr.perp * s, c - x * s + pyr.perp * s, c - x * s - pyr.perp * s,
                       c + x * s - pyr.perp * s};
      // The slanted sides are equal in area, so two bits of a raw draw choose one; the next corner
      // wraps from 3 to 0.
      UInt side = d.r.next() & 3;
      sides[side]++;
      want = TriInside(d, pyr.pos, corner[side], corner[(side + 1) & 3]);
    }
    p = g(pyr, false);
    EXPECT_VEC(p, want);
    // On the surface: inside the pyramid's bounds and at its base or on a slanted side.
    float h = Dot(p - pyr.pos, pyr.dir);
    EXPECT_LE(h, 2.00001f);
    float off = Max(std::fabs(Dot(p - pyr.pos, pyr.perp)), std::fabs(Dot(p - pyr.pos, x)));
    EXPECT_TRUE(std::fabs(h - 2) < 1e-5f || std::fabs(off - 0.5f * h) < 1e-5f);
    EXPECT_TRUE(SameState(g, d.r));
  }
  EXPECT_GT(bases, 0);
  for (Int k = 0; k < 4; k++) EXPECT_GT(sides[k], 0);
}

namespace {

// Puts SharedRandom back when the test ends, also when a fatal assertion leaves it early, so later
// tests do not depend on this one.
struct SharedState {
  Random saved = SharedRandom;
  ~SharedState() { SharedRandom = saved; }
};

}  // namespace

TEST(RandomPoints, MeshSurfaces) {
  SharedState keep;
  Random other = State(3);
  Random otherBefore = other;

  // Part 0: editable geometry with one triangle and one quad, skinned to two bones.
  Vec pos[5] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(1, 1, 0), Vec(0, 0, 1)};
  ByteVec4 bones[5] = {ByteVec4(1, 2, 0, 0), ByteVec4(2, 1, 0, 0), ByteVec4(0, 9, 0, 0), ByteVec4(1, 1, 0, 0),
                       ByteVec4(2, 2, 0, 0)};
  float weights[5] = {1, 0.25f, 0.5f, 0.75f, 0.6f};
  VecI tris[1] = {VecI(0, 1, 2)};
  VecI4 quads[1] = {VecI4(0, 1, 3, 4)};
  Mesh mesh;
  mesh.create(3);
  MeshPart* parts = mesh.parts.data;
  MeshBase& base = parts[0].base;
  base.create(5, 0, 1, 1);
  std::memcpy(base.vtxPos, pos, sizeof pos);
  base.triInd[0] = tris[0];
  base.quadInd[0] = quads[0];

  // Part 1: GPU geometry only: position, bone bytes, weight; 16-bit indexes; two split parts.
  struct Vertex {
    Vec pos;
    Byte bone[4];
    float weight;
  };
  static_assert(sizeof(Vertex) == 20);
  Vertex verts[4] = {{Vec(0, 0, 0), {1, 0, 0, 0}, 1}, {Vec(2, 0, 0), {0, 2, 0, 0}, 0},
                     {Vec(0, 2, 0), {1, 2, 0, 0}, 0.5f}, {Vec(2, 2, 0), {2, 1, 0, 0}, 0.2f}};
  UShort ind[6] = {0, 1, 2, 1, 3, 2};
  MeshRender& ren = parts[1].render;
  ren.allocSplitParts(2);
  RenderSplit* split = ren.split;
  // Vertex bones pass through the table of their split part first: part 0 maps each number to
  // itself, while part 1 swaps 1 and 2 and keeps 0.
  for (Int i = 0; i < 256; i++) split[0].bones[i] = Byte(i), split[1].bones[i] = Byte(i == 0 ? 0 : 3 - i);
  split[0].tris = 1;
  split[1].tris = 1;
  ren.tris = 2;
  ren.flags = VTX_POSITION | VTX_BONE_INDEX | VTX_BONE_WEIGHT;
  ASSERT_TRUE(UseTestDevice());
  auto upload = [&] {
    ASSERT_TRUE(ren.vb.create(20, 4, false));
    std::memcpy(ren.vb.lock(BUF_LOCK_WRITE), verts, sizeof verts);
    ren.vb.unlock();
    ASSERT_TRUE(ren.ib.create(6, true, false));
    std::memcpy(ren.ib.lock(BUF_LOCK_WRITE), ind, sizeof ind);
    ren.ib.unlock();
  };
  upload();
  EXPECT_EQ(ren.vtxOfs(VTX_POSITION), 0);
  EXPECT_EQ(ren.vtxOfs(VTX_BONE_INDEX), 12);
  EXPECT_EQ(ren.vtxOfs(VTX_BONE_WEIGHT), 16);
  EXPECT_EQ(ren.vtxOfs(0x2), -1);

  // Part 2: nothing at all (GPU geometry without triangles).

  AnimatedSkeleton skel;
  // The root and the two bones move along different axes by different lengths, so a point's offset
  // shows which one carried it.
  skel.root.matrix.setPos(Vec(0, 0, 30));
  skel.bones.setCount(2);
  skel.bones[0].matrix.setPos(Vec(10, 0, 0));
  skel.bones[1].matrix.setPos(Vec(0, 20, 0));
  EXPECT_EQ(&skel.bone(1), &skel.bones[1]);
  EXPECT_EQ(&skel.bone(2), &skel.root);
  EXPECT_EQ(&skel.bone(255), &skel.root);

  Int seen[3][2] = {};
  for (UInt s = 0; s < 60; s++) {
    for (Bool skinned : {false, true}) {
      if (skinned) {
        base.include(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
        std::memcpy(base.vtxBone, bones, sizeof bones);
        std::memcpy(base.vtxBlend, weights, sizeof weights);
      } else {
        base.exclude(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
      }
      SharedRandom = State(s);
      Draws d(SharedRandom);
      // The first draw picks the part and the second its element. Part 2 has no triangles, so it
      // stops after one draw and the wanted point stays zero.
      UInt part = d.r.next() % 3;
      Vec want(0, 0, 0);
      if (part == 0) {
        UInt i = d.r.next() % 2;
        seen[0][i]++;
        Vec p[4];
        Int idx[4] = {0, 1, 2, 0};
        if (i == 1) idx[0] = 0, idx[1] = 1, idx[2] = 3, idx[3] = 4;
        for (Int k = 0; k < (i ? 4 : 3); k++) {
          p[k] = pos[idx[k]];
          if (skinned) {  // the larger weight's bone, minus one: 0 is the root
            // The weight belongs to the first bone, and a tie goes to it: vertex 2 has bones 0 and
            // 9 with 0.5, so it follows 0.
            Byte b = weights[idx[k]] >= 0.5f ? bones[idx[k]].x : bones[idx[k]].y;
            p[k] += b == 1 ? Vec(10, 0, 0) : b == 2 ? Vec(0, 20, 0) : Vec(0, 0, 30);
          }
        }
        if (i == 0) {
          want = TriInside(d, p[0], p[1], p[2]);
        } else {
          float a0 = Tri(p[0], p[1], p[3]).area(), a1 = Tri(p[1], p[2], p[3]).area();
          want = d.u() * (a1 + a0) <= a0 ? TriInside(d, p[0], p[1], p[3]) : TriInside(d, p[1], p[2], p[3]);
        }
      } else if (part == 1) {
        UInt i = d.r.next() % 2;
        seen[1][i]++;
        Vec p[3];
        for (Int k = 0; k < 3; k++) {
          const Vertex& v = verts[ind[i * 3 + k]];
          p[k] = v.pos;
          if (skinned) {
            Byte b = v.weight >= 0.5f ? v.bone[0] : v.bone[1];
            b = split[i].bones[b];
            p[k] += b == 1 ? Vec(10, 0, 0) : b == 2 ? Vec(0, 20, 0) : Vec(0, 0, 30);
          }
        }
        want = TriInside(d, p[0], p[1], p[2]);
      }
      Vec got = other(mesh, skinned ? &skel : nullptr);
      EXPECT_VEC(got, want);
      EXPECT_TRUE(SameState(SharedRandom, d.r));  // every draw came from the shared generator
      EXPECT_FALSE(ren.vb.locked || ren.ib.locked);
    }
  }
  EXPECT_TRUE(SameState(other, otherBefore));
  EXPECT_GT(seen[0][0] * seen[0][1] * seen[1][0] * seen[1][1], 0);

  // Empty meshes, locks that fail and damaged indexes give the zero vector.
  Mesh empty;
  EXPECT_VEC(other(empty, nullptr), ZERO);
  // A one-part view of the mesh's parts (given back before it is destroyed).
  Mesh one;
  // The mesh one does not own the part it points to. lend is declared after it and so destroyed
  // first, clearing the pointer before the destructor of one could release the part.
  struct Lend {
    Mesh& m;
    ~Lend() { m.parts.data = nullptr, m.parts.count = 0; }
  } lend{one};
  one.parts.data = &parts[1];
  one.parts.count = 1;
  ren.vb.del();
  SharedRandom = State(1);
  EXPECT_VEC(other(one, nullptr), ZERO);
  // Damaged indexes: the second triangle (GPU) or the quad (editable) reaches past the
  // vertices; picking it gives zero, the other element still gives a point.
  ind[4] = 4;
  // Both bad indexes are one past the end: 5 with five editable vertices here, 4 with four GPU
  // vertices above.
  base.quadInd[0].w = 5;
  upload();
  for (MeshPart* damaged : {&parts[1], &parts[0]}) {
    one.parts.data = damaged;
    Int zeros = 0;
    for (UInt s = 0; s < 20; s++) {
      SharedRandom = State(s);
      Draws d(SharedRandom);
      // Skips the draw that picks the part, which is taken even when there is one part; the next
      // picks the element, and element 1 is the damaged one.
      d.r.next();
      Bool bad = d.r.next() % 2 == 1;
      Vec p = other(one, nullptr);
      if (bad) {
        EXPECT_VEC(p, ZERO);
        zeros++;
      } else {
        EXPECT_GT(Dot(p, p), 0);
      }
    }
    EXPECT_GT(zeros, 0);
  }
}
