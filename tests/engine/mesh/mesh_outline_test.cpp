#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/mesh/mesh_base.h"

using namespace OE;

namespace {

// Closed loops of points in the XY plane; every edge walks from a point to the next one of its
// loop and carries the flag.
MeshBase Loops(const std::vector<std::vector<Vec2>>& loops, Byte flag) {
  Int n = 0;
  for (const auto& l : loops) n += Int(l.size());
  MeshBase m(n, n, 0, 0, MESH_VTX_POSITION | MESH_EDGE_INDEXES | MESH_EDGE_FLAGS | MESH_EDGE_IDS);
  Int at = 0;
  for (const auto& l : loops) {
    Int first = at;
    for (size_t i = 0; i < l.size(); i++, at++) {
      m.vtxPos[at] = Vec(l[i].x, l[i].y, 0);
      m.edgeInd[at] = VecI2(at, i + 1 < l.size() ? at + 1 : first);
      m.edgeFlag[at] = flag;
      m.edgeId[at] = VecI2(7, 9);
    }
  }
  return m;
}

float Area(const MeshBase& m) {
  float sum = 0;
  for (Int i = 0; i < m.tris; i++) {
    const VecI& t = m.triInd[i];
    Vec2 a(m.vtxPos[t.x].x, m.vtxPos[t.x].y), b(m.vtxPos[t.y].x, m.vtxPos[t.y].y),
        c(m.vtxPos[t.z].x, m.vtxPos[t.z].y);
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  return sum;
}

const std::vector<Vec2> kSquareCw = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};

}  // namespace

TEST(Outline, SquaresAndWalkDirections) {
  // Walked clockwise by bit 1 (first to second vertex), or counter-clockwise by bit 0.
  for (Byte flag : {Byte(2), Byte(1)}) {
    std::vector<Vec2> loop = kSquareCw;
    if (flag == 1) loop = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    MeshBase m = Loops({loop}, flag);
    m.createFromOutline(true);
    ASSERT_EQ(m.tris, 2) << int(flag);
    EXPECT_FLOAT_EQ(Area(m), 4.0f);
    EXPECT_EQ(m.triId[0].x, flag == 2 ? 7 : 9);
    EXPECT_EQ(m.triId[0].y, -1);
    EXPECT_EQ(m.edges, 4);  // vertices and edges stay
  }
  // The other walk of a lone square is a hole: nothing is filled.
  MeshBase hole = Loops({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, 2);
  hole.createFromOutline(false);
  EXPECT_EQ(hole.tris, 0);
  // Without edge flags nothing changes.
  MeshBase plain = Loops({kSquareCw}, 2);
  plain.exclude(MESH_EDGE_FLAGS);
  plain.createFromOutline(false);
  EXPECT_EQ(plain.tris, 0);
  EXPECT_EQ(plain.edges, 4);
}

TEST(Outline, SquareWithAHoleMakesARing) {
  MeshBase m = Loops({{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}, 2);
  m.createFromOutline(false);
  EXPECT_EQ(m.tris, 8);
  EXPECT_NEAR(Area(m), 12.0f, 1e-4f);
  // No triangle covers the hole's centre.
  for (Int i = 0; i < m.tris; i++) {
    const VecI& t = m.triInd[i];
    Vec c = (m.vtxPos[t.x] + m.vtxPos[t.y] + m.vtxPos[t.z]) / 3;
    EXPECT_FALSE(c.x > 1.01f && c.x < 2.99f && c.y > 1.01f && c.y < 2.99f);
  }
}

TEST(Outline, CollinearCornersAreClippedInTheLaxPass) {
  // A triangle with an extra point on one side: the ear at the straight corner is refused in
  // the strict pass and the polygon is finished in the lax one.
  MeshBase m = Loops({{{0, 0}, {0, 2}, {2, 2}, {1, 1}}}, 2);
  m.createFromOutline(false);
  EXPECT_GE(m.tris, 1);
  EXPECT_NEAR(Area(m), 2.0f, 1e-4f);
  MeshBase line = Loops({{{0, 0}, {1, 0}, {2, 0}}}, 2);
  line.createFromOutline(false);
  EXPECT_NEAR(Area(line), 0.0f, 1e-6f);
}

TEST(River, StraightBentAndTextured) {
  // Three points along x, width 2 at the middle.
  MeshBase r(3, 2, 0, 0, MESH_VTX_POSITION | MESH_EDGE_INDEXES | MESH_VTX_POINT_SIZE);
  r.vtxPos[0] = Vec(0, 0, 0);
  r.vtxPos[1] = Vec(4, 0, 0);
  r.vtxPos[2] = Vec(8, 0, 0);
  r.vtxSize[0] = r.vtxSize[2] = 1;
  r.vtxSize[1] = 2;
  r.edgeInd[0] = VecI2(0, 1);
  r.edgeInd[1] = VecI2(1, 2);
  MeshBase s(r);
  s.createRiver(false, false);
  EXPECT_EQ(s.quads, 2);
  EXPECT_EQ(s.tris, 0);
  EXPECT_EQ(s.vtxs, 6);  // the middle corners are shared
  Int middle = 0;
  for (Int i = 0; i < s.vtxs; i++)
    if (std::fabs(s.vtxPos[i].x - 4) < 1e-4f) {
      EXPECT_NEAR(std::fabs(s.vtxPos[i].y), 2.0f, 1e-4f);
      middle++;
    }
  EXPECT_EQ(middle, 2);

  MeshBase o(r);
  o.createRiver(true, false);
  EXPECT_EQ(o.edges, 6);  // two sides per segment and the two ends
  ASSERT_NE(o.edgeFlag, nullptr);
  EXPECT_EQ(o.edgeFlag[0], 2);

  // A 90-degree bend widens its mitred corners by the factor 1.4142 at most.
  MeshBase b(3, 2, 0, 0, MESH_VTX_POSITION | MESH_EDGE_INDEXES);
  b.vtxPos[0] = Vec(0, 0, 0);
  b.vtxPos[1] = Vec(4, 0, 0);
  b.vtxPos[2] = Vec(4, 4, 0);
  b.edgeInd[0] = VecI2(0, 1);
  b.edgeInd[1] = VecI2(1, 2);
  b.createRiver(false, false);
  float widest = 0;
  for (Int i = 0; i < b.vtxs; i++) {
    float d = Dist(b.vtxPos[i], Vec(4, 0, 0));
    if (d < 3) widest = std::max(widest, d);
  }
  EXPECT_NEAR(widest, 1.4142f, 1e-3f);  // the outer corner at (5, -1)

  // Textured: a rise of 1 over a length of 2 advances the flow by 0.8.
  MeshBase t(2, 1, 0, 0, MESH_VTX_POSITION | MESH_EDGE_INDEXES);
  t.vtxPos[0] = Vec(0, 0, 0);
  t.vtxPos[1] = Vec(std::sqrt(3.0f), 0, 1);
  t.edgeInd[0] = VecI2(0, 1);
  t.createRiver(false, true);
  ASSERT_NE(t.vtxTex0, nullptr);
  float most = 0;
  for (Int i = 0; i < t.vtxs; i++) most = std::max(most, t.vtxTex0[i].y);
  EXPECT_NEAR(most, 0.8f, 1e-5f);
}
