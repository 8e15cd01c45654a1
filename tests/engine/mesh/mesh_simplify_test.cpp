#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/matrix.h"
#include "engine/math/triangle.h"
#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

TEST(MeshSimplify, FlatGridKeepsOnlyLockedBorder) {
  MeshBase m;
  m.createGrid(5, 5);  // 4 by 4 quads over the unit square
  m.simplify(0.99f, 0, 0, nullptr);
  ASSERT_EQ(m.vtxs, 16);  // the 9 interior vertices are gone
  for (Int i = 0; i < m.vtxs; i++) {
    const Vec& p = m.vtxPos[i];
    EXPECT_TRUE(p.x == 0 || p.x == 1 || p.y == 0 || p.y == 1) << i;
    EXPECT_VEC_NEAR(m.vtxNrm[i], Vec(0, 0, -1), 1e-5f);
  }
  EXPECT_EQ(m.edges, 0);
  EXPECT_EQ(m.quads, 0);
  EXPECT_NEAR(TotalArea(m), 1, 1e-5f);
  for (Int i = 0; i < m.tris; i++) {
    const VecI& t = m.triInd[i];
    EXPECT_LE(GetNormalU(m.vtxPos[t.x], m.vtxPos[t.y], m.vtxPos[t.z]).z, 0) << "winding kept";
  }
}

// A roof of two slopes: its ridge vertices are not flat.
void MakeRoof(MeshBase& m) {
  m.createGrid(5, 3);
  for (Int i = 0; i < m.vtxs; i++) m.vtxPos[i].z = m.vtxPos[i].y == 0.5f ? 0.3f : 0;
}

TEST(MeshSimplify, SizeLimitDecidesWhetherFlatnessCounts) {
  MeshBase roof;
  MakeRoof(roof);
  MeshBase m(roof);
  m.simplify(0.999f, 100, 0, nullptr);  // every merge is small: flatness never asked
  EXPECT_EQ(m.vtxs, 12);
  m = roof;
  m.simplify(0.999f, 0.01f, 0, nullptr);  // every merge too large: flatness decides
  EXPECT_EQ(m.vtxs, 15);
  m = roof;
  m.simplify(0.5f, 0, 0, nullptr);  // a loose cosine lets the ridge go
  EXPECT_EQ(m.vtxs, 12);

  // A bump in the middle of a flat grid: the plane test measures its target's height.
  MeshBase bump;
  bump.createGrid(3, 3);
  bump.vtxPos[4].z = 0.05f;
  m = bump;
  m.simplify(0.5f, 0, 0, nullptr);
  EXPECT_EQ(m.vtxs, 8);
  m = bump;
  m.simplify(0.5f, 0, 0.01f, nullptr);
  EXPECT_EQ(m.vtxs, 9);
  m = bump;
  m.simplify(0.5f, 0, 0.06f, nullptr);
  EXPECT_EQ(m.vtxs, 8);
}

TEST(MeshSimplify, SeamsStayAndDestination) {
  MeshBase grid;
  grid.createGrid(3, 3, MESH_VTX_UV0);  // one interior vertex, 4
  MeshBase out;
  MeshBase& r = grid.simplify(0.99f, 0, 0, &out);
  EXPECT_EQ(&r, &out);
  EXPECT_EQ(out.vtxs, 8);
  EXPECT_EQ(grid.vtxs, 9);  // the source keeps its vertices, its quads are split
  EXPECT_EQ(grid.quads, 0);
  EXPECT_EQ(grid.tris, 8);
  ASSERT_NE(out.vtxTex0, nullptr);

  grid.createGrid(3, 3, MESH_VTX_UV0);
  grid.vtxTex0[4].x += 0.1f;  // a seam: the UV cannot be blended from the ring
  grid.simplify(0.99f, 0, 0, nullptr);
  EXPECT_EQ(grid.vtxs, 9);
}

TEST(MeshSimplifyEdges, MergesAcrossStraightLines) {
  // Two quads side by side with a collinear middle side: one quad.
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0), Vec(0, 1, 0), Vec(1, 1, 0), Vec(2, 1, 0)}, {},
           {VecI4(0, 1, 4, 3), VecI4(1, 2, 5, 4)});
  m.simplifyEdges(0.999f, -1, false);
  EXPECT_EQ(m.vtxs, 4);
  EXPECT_EQ(Quads(m), (std::vector<VecI4>{VecI4(0, 1, 3, 2)}));
  EXPECT_EQ(m.flag() & (MESH_EDGE_ALL | MESH_ADJACENCY), 0u);

  // (A, B, C) and (B, A, O) with B on C-O: (A, O, C).
  Vec A(1, 1, 0), B(1, 0, 0), C(0, 0, 0), O(2, 0, 0), D(1, -1, 0);
  MakeMesh(m, {A, B, C, O}, {VecI(0, 1, 2), VecI(1, 0, 3)});
  m.simplifyEdges(0.999f, -1, false);
  EXPECT_EQ(m.vtxs, 3);
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(0, 2, 1)}));

  // With two more triangles below C-O, B has no border sides: only the free form merges.
  MakeMesh(m, {A, B, C, O, D}, {VecI(0, 1, 2), VecI(1, 0, 3), VecI(2, 1, 4), VecI(1, 3, 4)});
  MeshBase copy(m);
  copy.simplifyEdges(0.999f, -1, true);
  EXPECT_EQ(copy.tris, 4);
  m.simplifyEdges(0.999f, -1, false);
  EXPECT_EQ(m.tris, 2);
  EXPECT_EQ(m.vtxs, 4);

  // A UV seam at B keeps it.
  MakeMesh(m, {A, B, C, O}, {VecI(0, 1, 2), VecI(1, 0, 3)});
  m.include(MESH_VTX_UV0);
  for (Int i = 0; i < 4; i++) m.vtxTex0[i] = Vec2(m.vtxPos[i].x, m.vtxPos[i].y);
  copy = m;
  copy.simplifyEdges(0.999f, -1, false);
  EXPECT_EQ(copy.tris, 1);
  m.vtxTex0[1].y = 0.5f;
  m.simplifyEdges(0.999f, -1, false);
  EXPECT_EQ(m.tris, 2);
}

TEST(MeshSimplifyEdges, KeepFacesAndUnusedVertices) {
  MeshBase m(5, 1, 2, 1, MESH_TRI_IDS | MESH_VTX_FIRST_DUP);
  for (Int i = 0; i < 5; i++) m.vtxPos[i] = Vec(float(i), 0, 0), m.vtxDup[i] = i;
  m.triInd[0] = VecI(0, 1, 2), m.triInd[1] = VecI(1, 2, 3);
  m.triId[0] = VecI2(1, 1), m.triId[1] = VecI2(2, 2);
  m.quadInd[0] = VecI4(0, 1, 2, 3);
  m.edgeInd[0] = VecI2(3, 4);
  Bool keep[2] = {false, true};
  m.keepTris(keep);
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(1, 2, 3)}));
  EXPECT_EQ(m.triId[0], VecI2(2, 2));
  m.removeUnusedVtx(true);  // vertex 4 is used by the edge
  EXPECT_EQ(m.vtxs, 5);
  EXPECT_NE(m.vtxDup, nullptr);  // nothing changed
  m.removeUnusedVtx(false);
  EXPECT_EQ(m.vtxs, 4);
  EXPECT_EQ(m.edges, 0);
  EXPECT_EQ(m.vtxDup, nullptr);
  Bool none[1] = {false};
  m.keepQuads(none);
  EXPECT_EQ(m.quads, 0);
  m.removeUnusedVtx(false);
  EXPECT_EQ(m.vtxs, 3);
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(0, 1, 2)}));
  EXPECT_EQ(m.vtxPos[0].x, 1);
}

}  // namespace
}  // namespace OE
