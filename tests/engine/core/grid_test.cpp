/*
 * Tests a sparse grid of integer points kept as a tree in which a node splits into 3 by 3 children
 * and a leaf covers one point. get adds a leaf and enlarges the root when the point lies outside
 * it, create fills a rectangle, and func and mtFunc visit leaves on one or several threads. The
 * fixture's creation callback logs coordinates in a shared vector, so tests can check both which
 * leaves were made and in what order. Leaf data is heap memory that del has to release.
 */
#include "engine/core/memory.h"
#include "engine/core/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "engine/app/app.h"

using namespace OE;
using Cell = Grid::Cell;
using XY = std::pair<Int, Int>;

namespace {

// Outlives the single test, so SetUp empties it.
std::vector<XY> Created;

// Each new leaf gets a block holding its coordinates.
void CreateXY(Cell& cell, const VecI2& xy) {
  Created.push_back({xy.x, xy.y});
  // The block must come from Alloc, because del without a callback releases leaf data with Free.
  VecI2* data = static_cast<VecI2*>(Alloc(UInt(sizeof(VecI2))));
  *data = xy;
  cell.data = data;
}

void Collect(Cell& cell, void* user) {
  static_cast<std::vector<XY>*>(user)->push_back({cell.x[0], cell.y[0]});
}

std::vector<XY> Visit(const Grid& g) {
  std::vector<XY> v;
  g.func(Collect, &v);
  return v;
}

// x[0] is the first coordinate of the node, and x[1] to x[3] are the last ones of its thirds, all
// inclusive. Bounds -4, -2, 1, 4 mean the thirds -4..-2, -1..1 and 2..4, and a width of 4 + 4 + 1
// = 9.
Int Width(const Cell* c) { return c->x[3] - c->x[0] + 1; }

struct GridTest : testing::Test {
  Grid g;
  void SetUp() override { Created.clear(); }
  void TearDown() override { g.del(nullptr); }
};

}  // namespace

TEST_F(GridTest, FirstLeafAndFind) {
  EXPECT_EQ(g.find(VecI2(0, 0)), nullptr);
  Cell* c = g.get(VecI2(5, -7), CreateXY);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(g.root, c);
  EXPECT_TRUE(c->leaf());
  EXPECT_EQ(c->parent, nullptr);
  for (Int i = 0; i < 4; i++) {
    EXPECT_EQ(c->x[i], 5);
    EXPECT_EQ(c->y[i], -7);
  }
  EXPECT_EQ(static_cast<VecI2*>(c->data)->y, -7);
  EXPECT_EQ(g.find(VecI2(5, -7)), c);
  EXPECT_EQ(g.find(VecI2(5, -6)), nullptr);
  // An existing leaf is returned as it is, without another call of the callback.
  EXPECT_EQ(g.get(VecI2(5, -7), CreateXY), c);
  EXPECT_EQ(Created.size(), 1u);
}

TEST_F(GridTest, RootGrowsAroundTheOldRoot) {
  Cell* a = g.get(VecI2(0, 0), CreateXY);
  Cell* b = g.get(VecI2(1, 0), CreateXY);
  ASSERT_NE(b, nullptr);
  Cell* r = g.root;
  EXPECT_EQ(Width(r), 3);
  EXPECT_EQ(r->x[0], -1);
  EXPECT_EQ(r->x[1], -1);
  EXPECT_EQ(r->x[2], 0);
  EXPECT_EQ(r->x[3], 1);
  EXPECT_EQ(r->y[0], -1);
  EXPECT_EQ(r->y[3], 1);
  // Children are numbered row by row, 3 * row + column: 4 is the middle and 5 its neighbour at
  // larger x.
  EXPECT_EQ(r->child[4], a);
  EXPECT_EQ(r->child[5], b);
  EXPECT_EQ(a->parent, r);
  EXPECT_EQ(Created, (std::vector<XY>{{0, 0}, {1, 0}}));

  // Two growths reach x = 2: a node of width 9 over -4 .. 4 with thirds of width 3.
  Cell* c = g.get(VecI2(2, 0), CreateXY);
  ASSERT_NE(c, nullptr);
  r = g.root;
  EXPECT_EQ(Width(r), 9);
  EXPECT_EQ(r->x[0], -4);
  EXPECT_EQ(r->x[1], -2);
  EXPECT_EQ(r->x[2], 1);
  EXPECT_EQ(r->x[3], 4);
  // The old root became the middle child of the new one, so the first leaf now lies two levels
  // down.
  EXPECT_EQ(r->child[4]->child[4], a);
  EXPECT_EQ(r->child[5]->child[3], c);  // the third 2..4 holds x = 2 at its left
  EXPECT_EQ(c->parent->parent, r);
}

TEST_F(GridTest, GrowthKeepsTheLattice) {
  // Roots around leaves on both sides of 0: every node of width 3^k is centred on a
  // multiple of 3^k.
  struct {
    VecI2 first, second;
  } cases[] = {{{5, -7}, {40, -60}}, {{-13, 14}, {-200, 3}}, {{1, 1}, {-1, -1}}};
  for (auto c : cases) {
    Grid grid;
    ASSERT_NE(grid.get(c.first, nullptr), nullptr);
    ASSERT_NE(grid.get(c.second, nullptr), nullptr);
    std::vector<Cell*> stack = {grid.root};
    while (!stack.empty()) {
      Cell* n = stack.back();
      stack.pop_back();
      Int w = Width(n);
      // Widths are odd, so the two bounds add up to twice the centre and the halving is exact, for
      // negative centres too.
      Int cx = (n->x[0] + n->x[3]) / 2, cy = (n->y[0] + n->y[3]) / 2;
      EXPECT_EQ(cx % w, 0);
      EXPECT_EQ(cy % w, 0);
      EXPECT_EQ(n->y[3] - n->y[0] + 1, w);
      for (Int i = 0; i < 9; i++) {
        if (!n->child[i]) continue;
        EXPECT_EQ(n->child[i]->parent, n);
        EXPECT_EQ(Width(n->child[i]) * 3, w);
        stack.push_back(n->child[i]);
      }
    }
    EXPECT_NE(grid.find(c.first), nullptr);
    EXPECT_NE(grid.find(c.second), nullptr);
    grid.del(nullptr);
  }
}

TEST_F(GridTest, FarPointNeedsTwoCalls) {
  g.get(VecI2(0, 0), CreateXY);
  EXPECT_EQ(g.get(VecI2(1000000, 0), CreateXY), nullptr);
  // One call grows the root at most 12 times. 3^12 = 531441 centred on 0 reaches only 265720,
  // short of 1000000; the second call continues from there, and two more growths reach 2391484.
  Int w = 1;
  for (Int i = 0; i < 12; i++) w *= 3;
  EXPECT_EQ(Width(g.root), w);  // the growths stay
  Cell* far = g.get(VecI2(1000000, 0), CreateXY);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->x[0], 1000000);
  EXPECT_EQ(g.find(VecI2(0, 0))->x[0], 0);
}

TEST_F(GridTest, CreateAndVisitOrders) {
  std::vector<XY> visited;
  g.create(RectI(0, 0, 2, 1), CreateXY, Collect, &visited);
  // The two corners first, then the others as the rectangle is filled.
  ASSERT_EQ(Created.size(), 6u);
  EXPECT_EQ(Created[0], XY(0, 0));
  EXPECT_EQ(Created[1], XY(2, 1));
  // create visits column by column, func row by row inside each node.
  EXPECT_EQ(visited, (std::vector<XY>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  // x = 0 and 1 share the node over -1..1, while x = 2 belongs to the next node over 2..4. That is
  // why (0, 1) comes before (2, 0) here.
  EXPECT_EQ(Visit(g), (std::vector<XY>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}}));

  // Creating again adds nothing and visits the same leaves.
  visited.clear();
  g.create(RectI(0, 0, 2, 1), CreateXY, Collect, &visited);
  EXPECT_EQ(Created.size(), 6u);
  EXPECT_EQ(visited.size(), 6u);

  // The rectangle form visits only the leaves inside.
  visited.clear();
  g.func(RectI(1, 1, 5, 5), Collect, &visited);
  EXPECT_EQ(visited, (std::vector<XY>{{1, 1}, {2, 1}}));
}

TEST_F(GridTest, ParallelVisitsGetEveryLeafOnce) {
  g.create(RectI(-20, -15, 24, 17), CreateXY, nullptr, nullptr);
  std::vector<XY> order = Visit(g);
  ASSERT_EQ(order.size(), size_t(45 * 33));

  // Every leaf once, on several threads; the gathered order is func's.
  static std::atomic<Int> calls;
  // Static, so that the lambda needs no capture and can be passed as a plain function.
  static std::vector<std::atomic<Int>> hits(45 * 33);
  for (auto& h : hits) h = 0;
  calls = 0;
  auto count = [](Cell& cell, void*) {
    calls++;
    // Shifts the rectangle to start at 0: (-20, -15) maps to 0 and (24, 17) to 32 * 45 + 44 =
    // 1484, the last slot.
    hits[(cell.y[0] + 15) * 45 + cell.x[0] + 20]++;
  };
  g.mtFunc(count, nullptr, 4);
  EXPECT_EQ(calls.load(), 45 * 33);
  // The total alone would miss one leaf skipped and another visited twice.
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](auto& h) { return h == 1; }));

  Memb<Cell*> gathered(32);
  g.func(Grid::addCell, &gathered);
  ASSERT_EQ(gathered.count, Int(order.size()));
  for (Int i = 0; i < gathered.count; i++)
    EXPECT_EQ(XY(gathered[i]->x[0], gathered[i]->y[0]), order[size_t(i)]);

  // The rectangle forms, the per-thread one with its thread data.
  calls = 0;
  g.mtFunc(RectI(0, 0, 9, 9), count, nullptr, 3);
  // Both corners are inclusive, so 0..9 gives 10 * 10 leaves.
  EXPECT_EQ(calls.load(), 100);
  struct Tally {
    Int n = 0;
  };
  _Memc<Tally> perThread;
  // Threads count in their own Tally, so the increment needs no atomic; the sum is taken after
  // mtFunc returns.
  auto tally = [](Cell&, Int, void* data, void*) { static_cast<Tally*>(data)->n++; };
  g.mtFunc(RectI(-20, -15, -11, -6), tally, nullptr, 3, perThread);
  Int total = 0;
  for (Int i = 0; i < perThread.count; i++) total += perThread[i].n;
  EXPECT_EQ(total, 100);
}

TEST_F(GridTest, CellRect) {
  RectI r(1, 2, 3, 4);
  // An empty grid returns false and also resets the rectangle passed in.
  EXPECT_FALSE(g.cellRect(r));
  EXPECT_EQ(r.min, VecI2(0, 0));
  EXPECT_EQ(r.max, VecI2(0, 0));
  g.get(VecI2(3, 4), CreateXY);
  EXPECT_TRUE(g.cellRect(r));
  EXPECT_EQ(r.min, VecI2(3, 4));
  EXPECT_EQ(r.max, VecI2(3, 4));
  // Each of these points sets a different side of the expected rectangle, which must fit the
  // leaves and not the wider root.
  for (VecI2 p : {VecI2(-7, 10), VecI2(12, -3), VecI2(0, 30), VecI2(5, -41)}) g.get(p, CreateXY);
  EXPECT_TRUE(g.cellRect(r));
  EXPECT_EQ(r.min, VecI2(-7, -41));
  EXPECT_EQ(r.max, VecI2(12, 30));
}

TEST_F(GridTest, DeleteFreesEveryLeaf) {
  Int before = LiveAllocations();
  g.create(RectI(-3, -3, 3, 3), CreateXY, nullptr, nullptr);
  g.get(VecI2(100, 100), nullptr);  // a leaf without data
  EXPECT_GT(LiveAllocations(), before);
  static Int deleted;
  deleted = 0;
  g.del([](Cell& c) {
    deleted++;
    Free(c.data);
  });
  // -3..3 on both axes gives 7 * 7 = 49 leaves with data.
  EXPECT_EQ(deleted, 49);  // the leaf without data is not passed
  EXPECT_EQ(g.root, nullptr);
  EXPECT_EQ(LiveAllocations(), before);

  // With no callback the data is freed with Free.
  g.create(RectI(0, 0, 4, 4), CreateXY, nullptr, nullptr);
  g.del(nullptr);
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(GridOf, TypedElements) {
  static Int alive = 0;
  struct Area {
    Int id = 7;
    Area() { alive++; }
    ~Area() { alive--; }
  };
  {
    GridOf<Area> areas;
    Area* a = areas.get(VecI2(4, 4));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(areas.find(VecI2(4, 4)), a);
    EXPECT_EQ(areas.find(VecI2(4, 5)), nullptr);
    areas.create(RectI(0, 0, 1, 1), nullptr, nullptr);
    // One element at (4, 4) and four from the 2 by 2 rectangle.
    EXPECT_EQ(alive, 5);
  }
  // Leaving the scope must run the destructor of each element, not just free its memory.
  EXPECT_EQ(alive, 0);
}
