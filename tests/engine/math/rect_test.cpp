/*
 * Checks float and integer rectangles, the distances between them, and the grid that divides a
 * rectangle into cells. The tests compare small cases worked out by hand, either inline or from
 * local tables walked in a loop, where the streamed text helps to identify the failing row. Where
 * a source rectangle is reused, the modifying methods run on a copy of it. NaN rows pin down what
 * containment, overlap and cell lookup give for unordered input.
 */
#include "engine/math/rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/scalar.h"

using namespace OE;

namespace {

const float NaNf = std::numeric_limits<float>::quiet_NaN();

// Exact comparison works because expected coordinates such as 0.5 and 1.5 have exact binary forms.
// A NaN in either rectangle makes the result false.
Bool Same(const Rect& a, const Rect& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

}  // namespace

TEST(Rect, GrowIntersectInclude) {
  Rect r(0, 0, 2, 2);
  EXPECT_TRUE(Same(Rect(r).extend(1), Rect(-1, -1, 3, 3)));
  // A negative amount shrinks its axis: x goes from 0..2 to 0.5..1.5, while y grows to -1..3.
  EXPECT_TRUE(Same(Rect(r).extend(-0.5f, 1), Rect(0.5f, -1, 1.5f, 3)));
  EXPECT_TRUE(Same(r & Rect(1, -1, 5, 1), Rect(1, 0, 2, 1)));
  Rect apart = r & Rect(3, 0, 4, 2);  // no overlap: inverted in x
  EXPECT_GT(apart.min.x, apart.max.x);
  EXPECT_FALSE(Overlap(r, Rect(3, 0, 4, 2)));
  EXPECT_TRUE(Same(Rect(r).include(Rect(-1, 1, 1, 5)), Rect(-1, 0, 2, 5)));
  EXPECT_TRUE(Same(Rect(r).include(Vec2(-3, 4)), Rect(-3, 0, 2, 4)));
  EXPECT_TRUE(Same(Rect(r).includeX(1, 7), Rect(0, 0, 7, 2)));
  EXPECT_TRUE(Same(r + Vec2(1, -1), Rect(1, -1, 3, 1)));
  // A point outside only on one side moves that side.
  Rect p(5, 5, 5, 5);
  p.include(Vec2(6, 4));
  EXPECT_TRUE(Same(p, Rect(5, 4, 6, 5)));

  RectI i(0, 0, 3, 3);
  EXPECT_TRUE(RectI(i).extend(1, 2).min == VecI2(-1, -2));
  EXPECT_TRUE(RectI(i).extend(2).max == VecI2(5, 5));
  RectI cut = i;
  cut &= RectI(2, -4, 9, 1);
  EXPECT_TRUE(cut.min == VecI2(2, 0) && cut.max == VecI2(3, 1));
  RectI grown = i;
  // The calls chain on the same object: the point gives (-2, 0)..(3, 8), then includeX raises
  // max.x to 4 and includeY lowers min.y to -5.
  grown.include(VecI2(-2, 8)).includeX(1, 4).includeY(-5, 0);
  EXPECT_TRUE(grown.min == VecI2(-2, -5) && grown.max == VecI2(4, 8));
}

TEST(Rect, InsideOverlapAndSign) {
  Rect r(0, 0, 2, 2);
  struct In {
    Vec2 p;
    Bool in;
  } points[] = {{Vec2(0, 0), true},  {Vec2(2, 2), true},   {Vec2(1, 1), true},
                {Vec2(2.01f, 1), false}, {Vec2(1, -0.01f), false}, {Vec2(NaNf, 1), false}};
  for (const In& c : points) EXPECT_EQ(Inside(c.p, r), c.in) << c.p.x << " " << c.p.y;
  struct Ov {
    Rect b;
    Bool over;
  } rects[] = {{Rect(2, 0, 3, 2), true},  {Rect(2, 2, 3, 3), true}, {Rect(2.1f, 0, 3, 2), false},
               {Rect(-5, -5, 5, 5), true}, {Rect(0, 3, 2, 4), false}, {Rect(NaNf, 0, 1, 1), false}};
  // Overlap must not depend on argument order, so each row is tried both ways. Shared edges and
  // corners count as overlap.
  for (const Ov& c : rects) {
    EXPECT_EQ(Overlap(r, c.b), c.over) << c.b.min.x;
    EXPECT_EQ(Overlap(c.b, r), c.over) << c.b.min.x;
  }
  RectI cell(1, 1, 1, 1);  // one cell: both edges belong to it
  EXPECT_TRUE(Inside(VecI2(1, 1), cell));
  EXPECT_FALSE(Inside(VecI2(2, 1), cell));
  EXPECT_TRUE(Overlap(cell, RectI(1, 0, 4, 1)));
  EXPECT_FALSE(Overlap(cell, RectI(2, 0, 4, 1)));

  struct S {
    float x;
    Int s;
  } signs[] = {{2.5f, 1}, {-1e-30f, -1}, {0.0f, 0}, {-0.0f, 0}, {NaNf, 0}};
  // There is no tolerance around zero: -1e-30 still gives -1. NaN is neither above nor below zero
  // and gives 0.
  for (const S& c : signs) EXPECT_EQ(Sign(c.x), c.s) << c.x;
}

TEST(Rect, Distances) {
  Rect r(0, 0, 2, 2);
  struct Case {
    Vec2 p;
    float d;
  } cases[] = {
      {Vec2(5, 5), std::sqrt(18.0f)}, {Vec2(1, 5), 3},   {Vec2(5, -4), 5},   {Vec2(3, 1), 1},
      {Vec2(-3, 6), 5},               {Vec2(-3, -4), 5}, {Vec2(-0.5f, 1), 0.5f}, {Vec2(1, -2), 2},
      {Vec2(1, 1), 0},                {Vec2(2, 0), 0},
  };
  // Gaps on the two axes combine as a right triangle: (5, -4) is 3 past the right side and 4 below
  // the bottom, giving 5.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Dist(c.p, r), c.d) << c.p.x << " " << c.p.y;
  EXPECT_EQ(Dist(Rect(0, 0, 1, 1), Rect(3, 0, 4, 1)), 2);
  EXPECT_FLOAT_EQ(Dist(Rect(0, 0, 1, 1), Rect(4, 5, 6, 7)), 5);
  EXPECT_EQ(Dist(Rect(0, 0, 1, 1), Rect(1, 1, 2, 2)), 0);
  EXPECT_EQ(Dist(Rect(0, 0, 4, 4), Rect(1, 1, 2, 2)), 0);
}

TEST(Rect, CellGrid) {
  struct Case {
    Rect r;
    Int n;
    Int cx, cy;
  } cases[] = {
      {Rect(0, 0, 100, 100), 64, 8, 8},  {Rect(0, 0, 1000, 10), 64, 64, 1}, {Rect(0, 0, 1000, 10), 1000, 255, 1},
      {Rect(0, 0, 10, 1000), 64, 1, 64}, {Rect(0, 0, 200, 50), 100, 20, 5}, {Rect(0, 0, 3, 3), 0, 1, 1},
      {Rect(0, 0, 5, 5), 1000000, 255, 255}, {Rect(0, 0, 0, 0), 10, 1, 10},
  };
  // The wanted count is shared out by aspect ratio: 200 x 50 with 100 cells becomes 20 by 5, each
  // cell 10 x 10. An axis keeps between 1 and 255 cells, even for a count of 0 or a flat
  // rectangle.
  for (const Case& c : cases) {
    RectGrid g;
    g.set(c.r, c.n);
    EXPECT_EQ(g.cellsX, c.cx) << c.r.max.x << " " << c.n;
    EXPECT_EQ(g.cellsY, c.cy) << c.r.max.x << " " << c.n;
  }
  RectGrid g;
  g.set(Rect(0, 0, 100, 100), 64);
  EXPECT_EQ(g.cellW, 12.5f);
  EXPECT_EQ(g.cellH, 12.5f);
  struct At {
    Vec2 p;
    VecI2 cell;
  } at[] = {{Vec2(-5, -5), VecI2(0, 0)}, {Vec2(500, 500), VecI2(7, 7)}, {Vec2(12.4f, 12.5f), VecI2(0, 1)},
            {Vec2(99.9f, 0), VecI2(7, 0)}, {Vec2(NaNf, 50), VecI2(0, 4)}};
  // Points outside land in the nearest border cell. With cells 12.5 wide, 12.4 falls in cell 0 and
  // 12.5 starts cell 1; a NaN coordinate gives index 0.
  for (const At& c : at) EXPECT_TRUE(g.cellAt(c.p) == c.cell) << c.p.x << " " << c.p.y;
  // Explicit cell counts below 1 are raised to 1, so the grid still has a cell to return.
  g.set(Rect(0, 0, 4, 4), VecI2(-3, 0));
  EXPECT_EQ(g.cellsX, 1);
  EXPECT_EQ(g.cellsY, 1);
  EXPECT_TRUE(g.cellAt(Vec2(3, 3)) == VecI2(0, 0));
}
