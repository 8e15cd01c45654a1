/*
 * Checks the geometry used around triangles and 2D cells with small shapes whose results can be
 * worked out by hand. Tables of cases run through one loop each, while the validity test compares
 * the fast check with a slower distance formula on random points. The 2D tests share two constant
 * triangles that differ in winding, because several functions answer differently for the two.
 * Rectangles, box grids and the cell walker are tested at their borders as well, where rounding
 * and clamping decide the result.
 */
#include "engine/math/triangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/math/box_grid.h"
#include "engine/math/cell_walker.h"
#include "engine/mesh/mesh_base.h"
#include "engine/math/plane.h"
#include "engine/math/rect.h"
#include "tests/engine/math/shape_test_helpers.h"

using namespace OE;

namespace {

const Vec ZERO(0, 0, 0);

#define EXPECT_VEC(a, b) EXPECT_VEC_NEAR(a, b, 1e-6f)

// Clockwise with x right and y up.
const Tri2 CW(Vec2(0, 0), Vec2(0, 1), Vec2(1, 0));
// The same corners with the last two swapped. Inside rejects this winding, and Dist never reports
// a point as within it.
const Tri2 CCW(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1));

// Collects the cell in out before each step, so the start cell is part of the result. The cap ends
// a walk that never turns inactive after 101 cells, and the test then fails on the size instead of
// hanging.
std::vector<VecI2> Walk(Vec2 from, Vec2 to) {
  std::vector<VecI2> cells;
  CellWalker w;
  for (w.start(from, to); w.active; w.step()) {
    cells.push_back(w.out);
    if (cells.size() > 100) break;
  }
  return cells;
}

}  // namespace

TEST(Triangle, NormalsAreasValidity) {
  Vec a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
  EXPECT_VEC(GetNormal(a, b, c), Vec(0, 0, 1));
  // GetNormalU leaves the cross product at its own length, which is twice the area: 2 * 3 = 6 for
  // legs of 2 and 3.
  EXPECT_VEC(GetNormalU(a, Vec(2, 0, 0), Vec(0, 3, 0)), Vec(0, 0, 6));
  EXPECT_VEC(GetNormal(a, b, Vec(2, 0, 0)), ZERO);  // degenerate
  Tri t(a, b, c);
  EXPECT_VEC(t.n, Vec(0, 0, 1));
  Vec given(0, 1, 0);
  EXPECT_VEC(Tri(a, b, c, &given).n, given);
  EXPECT_FLOAT_EQ(t.area(), 0.5f);
  // The corners must go round the outline, so d comes before c here.
  Quad q(a, b, d, c);
  EXPECT_VEC(q.n, Vec(0, 0, 1));  // from p[0], p[1], p[3]
  // p[2] lies far off the plane of the others and must not tilt the normal.
  EXPECT_VEC(Quad(a, b, Vec(5, 5, 5), c).n, Vec(0, 0, 1));
  EXPECT_FLOAT_EQ(q.area(), 1);
  EXPECT_FLOAT_EQ(Quad(a, Vec(2, 0, 0), Vec(2, 1, 0), c).area(), 2);

  // The two near-flat triangles stand on a base of length 1, so the y of the third point is their
  // smallest height. 3e-5 and 1e-4 lie on either side of the tolerance.
  struct Case {
    Tri t;
    Bool valid;
  } tris[] = {
      {Tri(a, b, c), true},
      {Tri(a, b, Vec(2, 0, 0)), false},             // on one line
      {Tri(a, b, Vec(0.5f, 3e-5f, 0)), false},      // height below the tolerance
      {Tri(a, b, Vec(0.5f, 1e-4f, 0)), true},
      {Tri(a, a, c), false},
  };
  for (const Case& c2 : tris) {
    EXPECT_EQ(c2.t.valid(), c2.valid);
    // The points have z = 0, so dropping it keeps the shape and the 2D check must agree with the
    // 3D one.
    Tri2 flat(Vec2(c2.t.p[0].x, c2.t.p[0].y), Vec2(c2.t.p[1].x, c2.t.p[1].y), Vec2(c2.t.p[2].x, c2.t.p[2].y));
    EXPECT_EQ(flat.valid(), c2.valid);
  }
  EXPECT_TRUE(q.valid());
  EXPECT_FALSE(Quad(a, Vec(0.5f, 0.5f, 0), d, c).valid());  // p[1] on the line p[0]-p[2]
  EXPECT_FALSE(Quad(a, b, d, Vec(0.5f, 0.5f, 0)).valid());  // p[3] on that line
}

// The written-out validity test decides as the distance of each point to the line through
// the others does, also for heights right at the tolerance.
TEST(Triangle, ValidityEqualsTheDistancesToTheLines) {
  // The slow reference: a triangle is valid if the three heights exceed EPS. With c equal to b the
  // second distance is 0, so such a triangle is invalid without a special case.
  auto byDistances = [](const Vec& a, const Vec& b, const Vec& c) {
    auto dir = [](Vec v) {
      v.normalize();
      return v;
    };
    return DistPointLine(a, b, dir(c - b)) > EPS && DistPointLine(b, c, dir(a - c)) > EPS &&
           DistPointLine(c, a, dir(b - a)) > EPS;
  };
  // A fixed seed makes the run repeatable, and the k printed on failure tells which triple to look
  // at.
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> unit(-1, 1), scale(0.5f, 2.0f);
  Int valid = 0;
  for (Int k = 0; k < 20000; k++) {
    Vec a(unit(gen), unit(gen), unit(gen)), b = a + Vec(unit(gen), unit(gen), unit(gen)) * 100.0f;
    // c near the line a-b: its height spread around the tolerance.
    Vec side(unit(gen), unit(gen), unit(gen));
    // For k % 3 == 0 the offset is zero and c lies on the line up to rounding. Otherwise the
    // offset is scaled by 0.5 to 4 times EPS, so heights fall on both sides of the limit.
    Vec c = a + (b - a) * unit(gen) + side * (EPS * scale(gen) * float(k % 3));
    // Repeats a corner now and then, giving an edge of length zero.
    if (k % 7 == 0) c = b;
    EXPECT_EQ(TriValid(a, b, c), byDistances(a, b, c)) << k;
    EXPECT_EQ(Tri(a, b, c).valid(), byDistances(a, b, c)) << k;
    valid += TriValid(a, b, c);
  }
  // If one answer came out for nearly all triples, the comparisons above would prove little.
  EXPECT_GT(valid, 1000);  // both outcomes occur
  EXPECT_LT(valid, 19000);
}

TEST(Triangle, InsideTests) {
  EXPECT_TRUE(Inside(Vec2(0.25f, 0.25f), CW));
  EXPECT_FALSE(Inside(Vec2(0.25f, 0.25f), CCW));  // other winding: all outside
  // Edge midpoints and corners count as inside: the test includes the border.
  for (Vec2 edge : {Vec2(0, 0.5f), Vec2(0.5f, 0), Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(1, 0)})
    EXPECT_TRUE(Inside(edge, CW));
  EXPECT_FALSE(Inside(Vec2(0.6f, 0.6f), CW));
  EXPECT_FALSE(Inside(Vec2(-0.01f, 0.5f), CW));

  // The normals point along +z and -z. Unlike the 2D test, the 3D one must accept both windings.
  Tri up(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)), down(Vec(0, 0, 0), Vec(0, 1, 0), Vec(1, 0, 0));
  for (const Tri* t : {&up, &down}) {
    EXPECT_TRUE(Inside(Vec(0.25f, 0.25f, 7), *t));  // in the prism over it
    // x + y = 1.25 lies beyond the slanted edge, where the sum is 1.
    EXPECT_FALSE(Inside(Vec(0.75f, 0.5f, 0), *t));
  }

  // -3e-5 passes across one edge but not across two at the corner, where the offset is 3e-5 *
  // sqrt(2), about 4.2e-5. At -2e-5 the diagonal offset is about 2.8e-5 and still passes.
  struct Case {
    Vec2 p;
    Bool inside;
  } eps[] = {
      {Vec2(0.25f, 0.25f), true},   {Vec2(-2e-5f, 0.5f), true},   {Vec2(-1e-4f, 0.5f), false},
      {Vec2(0.5f, -3e-5f), true},   {Vec2(-2e-5f, -2e-5f), true}, {Vec2(-3e-5f, -3e-5f), false},  // corner cut
      {Vec2(0.5f + 2e-5f, 0.5f + 2e-5f), true}, {Vec2(0.5f + 5e-5f, 0.5f + 5e-5f), false},
  };
  for (const Case& c : eps) EXPECT_EQ(InsideEps(c.p, CW), c.inside) << c.p.x << " " << c.p.y;
}

// The code names the nearest feature: 1 to 4 for corner p[code - 1], 5 to 8 for the edge starting
// at p[code - 5], and 9 for a point inside, where the distance is 0. A triangle uses 1 to 3 and 5
// to 7, so edge codes mean the same for both shapes.
TEST(Triangle, DistanceAndFeature) {
  struct Case {
    Vec2 p;
    float dist;
    Int code;
  } tri[] = {
      {Vec2(0.25f, 0.25f), 0, 9},
      {Vec2(-0.5f, 2), std::sqrt(1.25f), 2},  // beyond p[1], outside both edges there
      {Vec2(-1, 0.5f), 1, 5},                 // edge p[0]-p[1]
      {Vec2(1, 1), std::sqrt(0.5f), 6},       // edge p[1]-p[2]
      {Vec2(0.5f, -2), 2, 7},                 // edge p[2]-p[0]
      {Vec2(2, -1), std::sqrt(2.0f), 3},
      {Vec2(-1, -1), std::sqrt(2.0f), 1},
  };
  for (const Case& c : tri) {
    // No feature has the code -1, so a call that fails to write the code is noticed.
    Int code = -1;
    EXPECT_NEAR(Dist(c.p, CW, &code), c.dist, 1e-6f);
    EXPECT_EQ(code, c.code);
  }
  // The other winding: the nearest edge, the first one on a tie.
  Int code;
  // The point is 0.25 from both y = 0 (code 5) and x = 0 (code 7), and about 0.35 from the slanted
  // edge.
  EXPECT_FLOAT_EQ(Dist(Vec2(0.25f, 0.25f), CCW, &code), 0.25f);
  EXPECT_EQ(code, 5);

  Quad2 square(Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0));
  Case quad[] = {
      {Vec2(0.5f, 0.5f), 0, 9}, {Vec2(-1, 0.5f), 1, 5},  {Vec2(0.5f, 3), 2, 6},
      {Vec2(2, 0.5f), 1, 7},    {Vec2(0.5f, -1), 1, 8},  {Vec2(2, 2), std::sqrt(2.0f), 3},
      {Vec2(2, -1), std::sqrt(2.0f), 4}, {Vec2(-1, 2), std::sqrt(2.0f), 2},
  };
  for (const Case& c : quad) {
    Int k = -1;
    EXPECT_NEAR(Dist(c.p, square, &k), c.dist, 1e-6f);
    EXPECT_EQ(k, c.code);
  }
  EXPECT_FLOAT_EQ(Dist(Vec2(3, 0.5f), square), 2);  // no code pointer
}

// The weights in w belong to the three corners in order and add up to 1. For (0.25, 0.5) they are
// 1 - 0.25 - 0.5 = 0.25, then 0.25 and 0.5.
TEST(Triangle, BlendWeights) {
  Vec w;
  Vec flat[3] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)};
  TriBlend(w, Vec(0.25f, 0.5f, 0), flat);
  EXPECT_VEC(w, Vec(0.25f, 0.25f, 0.5f));
  TriBlend(w, flat[2], flat);
  EXPECT_VEC(w, Vec(0, 0, 1));
  Vec line[3] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0)};
  // Corners on one line have no area to divide by, so the whole weight goes to the last corner.
  TriBlend(w, Vec(0.5f, 0, 0), line);
  EXPECT_VEC(w, Vec(0, 0, 1));
  // Projections on x-z and on y-z.
  Vec xz[3] = {Vec(0, 0, 0), Vec(2, 0.1f, 0), Vec(0, 0, 2)};
  // This triangle is nearly flat in y, so x and z give the weights: 0.5 / 2 = 0.25 for the second
  // corner and 1 / 2 = 0.5 for the third.
  TriBlend(w, Vec(0.5f, 0, 1), xz);
  EXPECT_VEC(w, Vec(0.25f, 0.25f, 0.5f));
  Vec yz[3] = {Vec(0, 0, 0), Vec(0, 2, 0), Vec(0.1f, 0, 2)};
  // x = 5 is far off the triangle but is the dropped axis, so it has no influence.
  TriBlend(w, Vec(5, 1, 0.5f), yz);
  EXPECT_VEC(w, Vec(0.25f, 0.5f, 0.25f));
}

TEST(Triangle, RectangleBoundsAndEdgeOverlap) {
  Rect r(Tri2(Vec2(1, -2), Vec2(-3, 4), Vec2(0, 5)));
  EXPECT_EQ(r.min.x, -3);
  EXPECT_EQ(r.min.y, -2);
  EXPECT_EQ(r.max.x, 1);
  EXPECT_EQ(r.max.y, 5);

  MeshBase mesh;
  Rect none(mesh);  // no vertices: a zero rectangle
  EXPECT_EQ(none.min.x, 0);
  EXPECT_EQ(none.max.y, 0);
  // The large z values must not reach the rectangle, which is built from x and y.
  Vec pts[] = {Vec(1, -2, 9), Vec(-3, 4, -9)};
  mesh.create(2, 0, 0, 0);
  for (Int i = 0; i < 2; i++) mesh.vtxPos[i] = pts[i];
  Rect fromMesh(mesh);
  EXPECT_EQ(fromMesh.min.x, -3);
  EXPECT_EQ(fromMesh.min.y, -2);
  EXPECT_EQ(fromMesh.max.x, 1);
  EXPECT_EQ(fromMesh.max.y, 4);

  // The border belongs to the box. The edge past the corner keeps x + y = 5 while the box reaches
  // 4 at (2, 2), so comparing bounding rectangles alone would wrongly report an overlap.
  Rect box(0, 0, 2, 2);
  struct Case {
    Edge2 e;
    Bool overlap;
  } cases[] = {
      {{Vec2(1, 1), Vec2(5, 5)}, true},     // an end inside
      {{Vec2(-1, 1), Vec2(3, 1)}, true},    // through, no end inside
      {{Vec2(0, -1), Vec2(0, 3)}, true},    // along x = min.x beyond both corners
      {{Vec2(-1, 3), Vec2(3, -1)}, true},   // through one corner region
      {{Vec2(-1, 6), Vec2(6, -1)}, false},  // past the corner
      {{Vec2(3, 0), Vec2(3, 2)}, false},
      {{Vec2(2, 2), Vec2(2, 2)}, true},     // a point on the corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlap(c.e, box), c.overlap);
    EXPECT_EQ(Overlap(Edge2(c.e.p[1], c.e.p[0]), box), c.overlap);
  }
}

// The wanted number of cells is spread over the long axes, and a thin axis gets a single cell: 100
// x 1 x 100 with n = 100 gives 10 x 1 x 10. Counts stay between 1 and 255 per axis, also for n of
// zero or less and for a box without size.
TEST(BoxGrid, CellCountsAndLookups) {
  struct Case {
    Vec size;
    Int n;
    VecI cells;
  } cases[] = {
      {Vec(100, 100, 100), 1000, VecI(10, 10, 10)},
      {Vec(100, 1, 100), 100, VecI(10, 1, 10)},
      {Vec(1, 100, 100), 100, VecI(1, 10, 10)},
      {Vec(100, 100, 1), 100, VecI(10, 10, 1)},
      {Vec(1000, 1, 1), 50, VecI(50, 1, 1)},
      {Vec(1, 1, 1000), 50, VecI(1, 1, 50)},
      {Vec(100, 100, 100), 100000000, VecI(255, 255, 255)},
      {Vec(1000, 1, 1), 1000, VecI(255, 1, 1)},
      {Vec(100, 100, 1), 0, VecI(1, 1, 1)},
      {Vec(1, 100, 100), -5, VecI(1, 1, 1)},
      {Vec(1000, 1000, 1), 100, VecI(10, 10, 1)},  // a thin slab
      {Vec(100, 1, 1), 64, VecI(64, 1, 1)},
      {Vec(0, 0, 0), 10, VecI(1, 1, 1)},
  };
  for (const Case& c : cases) {
    BoxGrid g;
    // The box starts away from the origin, so the counts have to come from its size and not from
    // its max corner.
    g.set(Box(Vec(-1, -2, -3), Vec(-1, -2, -3) + c.size), c.n);
    EXPECT_TRUE(g.cells == c.cells) << c.size.x << " " << c.size.y << " " << c.size.z << ": " << g.cells.x
                                    << " " << g.cells.y << " " << g.cells.z;
  }

  BoxGrid g;
  // Given counts below 1 are raised to 1, so the cell size is 10 / 5, 20 / 1 and 30 / 1.
  g.set(Box(Vec(0, 0, 0), Vec(10, 20, 30)), VecI(5, 0, -3));
  EXPECT_TRUE(g.cells == VecI(5, 1, 1));
  EXPECT_VEC(g.cell_size, Vec(2, 20, 30));
  EXPECT_TRUE(g.cellAt(Vec(3.9f, 5, 5)) == VecI(1, 0, 0));
  EXPECT_TRUE(g.cellAt(Vec(-7, -1, 99)) == VecI(0, 0, 0));  // outside: the border cells
  EXPECT_TRUE(g.cellAt(Vec(99, 99, 99)) == VecI(4, 0, 0));
  // A point on the max face would compute to index 10 / 2 = 5 and is held in the last cell, 4.
  EXPECT_TRUE(g.cellAt(Vec(10, 0, 0)) == VecI(4, 0, 0));
  g.set(Box(Vec(0, 0, 0), Vec(10, 0, 0)), VecI(5, 1, 1));  // flat: no crash
  EXPECT_TRUE(g.cellAt(Vec(3, 1, 0)) == VecI(1, 0, 0));
}

// Cells are unit squares indexed by rounding down, so -0.5 lies in cell -1. From (0.5, 0.95) to
// (2.5, 1.35) the line climbs 0.2 per column and reaches y = 1 at x = 0.75, before x = 1, so (0,
// 1) is visited ahead of (1, 1).
TEST(CellWalker, VisitSequences) {
  struct Case {
    Vec2 from, to;
    std::vector<VecI2> cells;
  } cases[] = {
      {Vec2(0.5f, 0.5f), Vec2(0.7f, 0.9f), {VecI2(0, 0)}},
      {Vec2(0.5f, 0.5f), Vec2(3.5f, 0.5f), {VecI2(0, 0), VecI2(1, 0), VecI2(2, 0), VecI2(3, 0)}},
      {Vec2(3.5f, 0.5f), Vec2(0.5f, 0.5f), {VecI2(3, 0), VecI2(2, 0), VecI2(1, 0), VecI2(0, 0)}},
      {Vec2(0.5f, 0.2f), Vec2(2.5f, 1.9f), {VecI2(0, 0), VecI2(1, 0), VecI2(1, 1), VecI2(2, 1)}},
      // The minor crossing comes first: the cell beside, in the old column.
      {Vec2(0.5f, 0.95f), Vec2(2.5f, 1.35f), {VecI2(0, 0), VecI2(0, 1), VecI2(1, 1), VecI2(2, 1)}},
      {Vec2(0.5f, 1.05f), Vec2(2.5f, 0.65f), {VecI2(0, 1), VecI2(0, 0), VecI2(1, 0), VecI2(2, 0)}},
      // Through the exact corners: no corner cell.
      {Vec2(0.5f, 0.5f), Vec2(2.5f, 2.5f), {VecI2(0, 0), VecI2(1, 1), VecI2(2, 2)}},
      // More rows than columns, walking down.
      {Vec2(0.5f, 3.5f), Vec2(1.9f, 0.5f), {VecI2(0, 3), VecI2(0, 2), VecI2(1, 2), VecI2(1, 1), VecI2(1, 0)}},
      // Negative cells.
      {Vec2(-0.5f, -0.5f), Vec2(-2.5f, -0.5f), {VecI2(-1, -1), VecI2(-2, -1), VecI2(-3, -1)}},
  };
  for (const Case& c : cases) {
    std::vector<VecI2> got = Walk(c.from, c.to);
    // Stops the test on a different length, because the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(got.size(), c.cells.size()) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    for (size_t i = 0; i < got.size(); i++)
      EXPECT_TRUE(got[i] == c.cells[i]) << i << ": " << got[i].x << "," << got[i].y;
  }

  CellWalker w;
  w.start(Vec2(0.5f, 0.5f), Vec2(0.7f, 0.9f));
  w.step();
  EXPECT_FALSE(w.active);
  w.step();  // nothing more after the end
  EXPECT_FALSE(w.active);
  // After the end, out still holds the last cell visited.
  EXPECT_TRUE(w.out == VecI2(0, 0));
}
