#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

TEST(MeshQuads, JoinsConvexCoplanarPairs) {
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2), VecI(0, 2, 3)});
  m.include(MESH_TRI_IDS | MESH_TRI_FLAGS);
  m.triId[0] = m.triId[1] = VecI2(2, 2);
  m.triFlag[0] = m.triFlag[1] = 1;
  m.trisToQuads(0.999f);
  EXPECT_EQ(m.tris, 0);
  EXPECT_EQ(Quads(m), (std::vector<VecI4>{VecI4(3, 0, 1, 2)}));
  EXPECT_EQ(m.flag() & (MESH_TRI_ALL | MESH_QUAD_ALL), MESH_QUAD_INDEXES);  // indexes only

  // The far corner makes an arrow: not convex, so nothing joins; normals and adjacency stay.
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(2, 3, 0)}, {VecI(0, 1, 2), VecI(0, 2, 3)});
  m.trisToQuads(0.999f);
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(0, 1, 2), VecI(0, 2, 3)}));
  EXPECT_EQ(m.flag() & (MESH_TRI_NORMAL | MESH_TRI_ADJ_FACES), MESH_TRI_NORMAL | MESH_TRI_ADJ_FACES);

  // Too steep for the cosine.
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 1)}, {VecI(0, 1, 2), VecI(0, 2, 3)});
  m.trisToQuads(0.999f);
  EXPECT_EQ(m.quads, 0);
  m.trisToQuads(0.5f);
  EXPECT_EQ(m.quads, 1);

  // Equal positions but other vertex indexes: never joined, even through duplicates.
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)},
           {VecI(0, 1, 2), VecI(3, 4, 5)});
  m.findVtxDups(0, 0);
  m.trisToQuads(0.999f);
  EXPECT_EQ(m.quads, 0);
}

TEST(MeshQuads, LongerSharedEdgeWins) {
  // Triangle 0 can pair with 1 across an edge of length sqrt 5 or with 2 across one of 2.
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 1, 0), Vec(2, 1, 0), Vec(1, -1, 0)},
           {VecI(0, 1, 2), VecI(2, 1, 3), VecI(1, 0, 4)});
  m.trisToQuads(0.999f);
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(1, 0, 4)}));
  EXPECT_EQ(Quads(m), (std::vector<VecI4>{VecI4(3, 2, 0, 1)}));
}

TEST(MeshQuads, SplitsQuads) {
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), Vec(2, 0, 0), Vec(2, 1, 0.5f)},
           {}, {VecI4(0, 1, 2, 3), VecI4(1, 4, 5, 2)});
  MeshBase copy(m);
  copy.quadsToTris(2);
  EXPECT_EQ(Tris(copy), (std::vector<VecI>{VecI(0, 1, 3), VecI(3, 1, 2), VecI(1, 4, 2), VecI(2, 4, 5)}));
  EXPECT_EQ(copy.quads, 0);

  copy = m;
  copy.quadsToTris(1);  // the flat quad stays, the bent one splits
  EXPECT_EQ(Tris(copy), (std::vector<VecI>{VecI(1, 4, 2), VecI(2, 4, 5)}));
  EXPECT_EQ(Quads(copy), (std::vector<VecI4>{VecI4(0, 1, 2, 3)}));

  // Triangles with normals, quads without: refused.
  MeshBase mixed(6, 0, 1, 2, MESH_TRI_NORMAL);
  mixed.quadInd[0] = m.quadInd[0], mixed.quadInd[1] = m.quadInd[1];
  mixed.triInd[0] = VecI(0, 1, 2);
  MeshBase::copyVtxs(mixed, m);
  mixed.quadsToTris(2);
  EXPECT_EQ(mixed.tris, 1);
  EXPECT_EQ(mixed.quads, 2);

  // Quads with flags and ids, triangles without: the old triangles get zeros.
  MeshBase ids(6, 0, 1, 1, MESH_QUAD_FLAGS | MESH_QUAD_IDS);
  MeshBase::copyVtxs(ids, m);
  ids.triInd[0] = VecI(0, 1, 2);
  ids.quadInd[0] = VecI4(1, 4, 5, 2);
  ids.quadFlag[0] = 3;
  ids.quadId[0] = VecI2(6, 6);
  ids.quadsToTris(2);
  ASSERT_EQ(ids.tris, 3);
  EXPECT_EQ(ids.triFlag[0], 0);
  EXPECT_EQ(ids.triId[0], VecI2(0, 0));
  EXPECT_EQ(ids.triFlag[2], 3);
  EXPECT_EQ(ids.triId[1], VecI2(6, 6));
}

// Triangles of a jittered flat grid, diagonals either way: joining and splitting again gives
// the same triangles with their windings.
TEST(MeshQuads, PropertySplitUndoesJoin) {
  Random r = Seeded(3);
  for (Int round = 0; round < 4; round++) {
    const Int w = 8, h = 6;
    MeshBase m((w + 1) * (h + 1), 0, w * h * 2, 0);
    for (Int y = 0; y <= h; y++)
      for (Int x = 0; x <= w; x++)
        m.vtxPos[y * (w + 1) + x] = Vec(float(x) + r(-0.2f, 0.2f), float(y) + r(-0.2f, 0.2f), 0);
    Int t = 0;
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) {
        Int a = y * (w + 1) + x, b = a + 1, c = a + w + 2, d = a + w + 1;
        if (r.next() & 1)
          m.triInd[t++] = VecI(a, b, c), m.triInd[t++] = VecI(a, c, d);
        else
          m.triInd[t++] = VecI(a, b, d), m.triInd[t++] = VecI(b, c, d);
      }
    auto canonical = [](std::vector<VecI> v) {
      for (VecI& t : v) {
        while (t.x > t.y || t.x > t.z) t = VecI(t.y, t.z, t.x);  // rotate, keep the winding
      }
      std::sort(v.begin(), v.end(), [](const VecI& a, const VecI& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
      });
      return v;
    };
    std::vector<VecI> before = canonical(Tris(m));
    m.trisToQuads(0.999f);
    EXPECT_GT(m.quads, 0);
    m.quadsToTris(2);
    EXPECT_EQ(canonical(Tris(m)), before);
  }
}

}  // namespace
}  // namespace OE
