#include <gtest/gtest.h>

#include "engine/core/array.h"
#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

TEST(MeshWeld, TolerancesAndNoDuplicates) {
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(1, 0, 0.001f)}, {VecI(0, 1, 2), VecI(3, 2, 1)});
  m.weldVtx(0, -1, false);  // negative: nothing at all
  EXPECT_EQ(m.flag(), 0x00008001u);
  EXPECT_EQ(m.vtxs, 4);

  m.setAdjacencies();
  m.weldVtx(0, 0, false);  // 0.001 apart: no duplicates, only the topology data goes
  EXPECT_EQ(m.vtxs, 4);
  EXPECT_EQ(m.flag(), 0x00008401u);  // the edge list stays, its faces go

  m.weldVtx(0, 0.01f, false);  // 3 merges into 1: the second triangle and edge 1-3 collapse
  EXPECT_EQ(m.vtxs, 3);
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(0, 1, 2)}));
  EXPECT_EQ(m.edges, 4);
}

// Corner merges of a quad, by the table of first valid triangles.
TEST(MeshWeld, QuadCollapses) {
  struct Case {
    std::vector<Int> mergeInto;  // per corner of the quad (0..3): the corner it becomes
    std::vector<VecI> tris;
    Int quads;
  } cases[] = {
      {{0, 1, 2, 3}, {VecI(0, 0, 1)}, 1},  // nothing merges: nothing changes
      {{0, 1, 2, 2}, {VecI(0, 1, 2)}, 0},  // c and d merge: (a, b, d)
      {{0, 1, 2, 1}, {VecI(0, 1, 2)}, 0},  // b and d merge: (a, b, c)
      {{0, 0, 2, 3}, {VecI(0, 1, 2)}, 0},  // a and b merge: (b, c, d)
      {{0, 1, 0, 1}, {}, 0},               // a = c and b = d: dropped
  };
  const Vec corners[4] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)};
  for (const Case& c : cases) {
    MeshBase m(4, 0, 1, 1, MESH_QUAD_FLAGS | MESH_QUAD_IDS);
    for (Int i = 0; i < 4; i++) m.vtxPos[i] = corners[c.mergeInto[i]];
    m.triInd[0] = VecI(0, 0, 1);  // collapsed already: dropped
    m.quadInd[0] = VecI4(0, 1, 2, 3);
    m.quadFlag[0] = 7;
    m.quadId[0] = VecI2(4, 4);
    m.weldVtx(0, 0, false);
    EXPECT_EQ(Tris(m), c.tris) << c.mergeInto[1] << c.mergeInto[2] << c.mergeInto[3];
    EXPECT_EQ(m.quads, c.quads);
    if (c.quads == 0 && !c.tris.empty()) {
      ASSERT_NE(m.triFlag, nullptr);  // the quad's components come along
      EXPECT_EQ(m.triFlag[0], 7);
      EXPECT_EQ(m.triId[0], VecI2(4, 4));
    }
  }
}

TEST(MeshWeld, ComponentFillsOfNewTriangles) {
  // Kept triangle with ids, quads without: the made triangle gets (-1, -1); the quads'
  // normals reach the triangle set, where the kept triangle gets a zero normal.
  MeshBase m(5, 1, 1, 1, MESH_TRI_IDS | MESH_QUAD_NORMAL);
  m.vtxPos[0] = Vec(0, 0, 0), m.vtxPos[1] = Vec(1, 0, 0), m.vtxPos[2] = Vec(1, 1, 0);
  m.vtxPos[3] = Vec(1, 1, 0), m.vtxPos[4] = Vec(0, 1, 1);
  m.triInd[0] = VecI(0, 1, 4);
  m.triId[0] = VecI2(3, 3);
  m.quadInd[0] = VecI4(0, 1, 2, 3);
  m.quadNrm[0] = Vec(0, 0, 1);
  m.edgeInd[0] = VecI2(2, 3);  // its ends merge: dropped
  m.weldVtx(0, 0, false);
  EXPECT_EQ(m.vtxs, 4);
  EXPECT_EQ(m.edges, 0);
  ASSERT_EQ(Tris(m), (std::vector<VecI>{VecI(0, 1, 3), VecI(0, 1, 2)}));
  EXPECT_EQ(m.triId[0], VecI2(3, 3));
  EXPECT_EQ(m.triId[1], VecI2(-1, -1));
  EXPECT_VEC_NEAR(m.triNrm[0], Vec(0, 0, 0), 0);
  EXPECT_VEC_NEAR(m.triNrm[1], Vec(0, 0, 1), 0);
}

TEST(MeshWeld, RemoveDegenerateFaces) {
  // A quad whose corner d lies on the segment c-a is invalid; its triangle (a, b, d) is valid.
  MeshBase m(6, 0, 2, 2, MESH_TRI_FLAGS);
  m.vtxPos[0] = Vec(0, 0, 0), m.vtxPos[1] = Vec(2, 0, 0), m.vtxPos[2] = Vec(2, 2, 0);
  m.vtxPos[3] = Vec(1, 1, 0), m.vtxPos[4] = Vec(0, 2, 0), m.vtxPos[5] = Vec(4, 0, 0);
  m.triInd[0] = VecI(0, 1, 5);  // collinear: dropped
  m.triInd[1] = VecI(0, 1, 4);
  m.triFlag[0] = 1, m.triFlag[1] = 2;
  m.quadInd[0] = VecI4(0, 1, 2, 4);  // valid
  m.quadInd[1] = VecI4(0, 1, 2, 3);  // 3 lies on 2-0
  m.removeDegenerateFaces();
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(0, 1, 4), VecI(0, 1, 3)}));
  EXPECT_EQ(Quads(m), (std::vector<VecI4>{VecI4(0, 1, 2, 4)}));
  EXPECT_EQ(m.triFlag[0], 2);
  EXPECT_EQ(m.triFlag[1], 0);  // quads without flags give 0

  // Made triangles come in descending order of their quads, with the quads' normals.
  MeshBase d(5, 0, 0, 2, MESH_QUAD_NORMAL);
  d.vtxPos[0] = Vec(0, 0, 0), d.vtxPos[1] = Vec(2, 0, 0), d.vtxPos[2] = Vec(2, 2, 0);
  d.vtxPos[3] = Vec(1, 1, 0), d.vtxPos[4] = Vec(3, 0, 0);
  d.quadInd[0] = VecI4(0, 1, 2, 3);
  d.quadInd[1] = VecI4(0, 4, 1, 2);  // corner 4 lies on the line 0-1: (a, b, d) is kept
  d.quadNrm[0] = Vec(0, 0, 1), d.quadNrm[1] = Vec(0, 0, -1);
  d.removeDegenerateFaces();
  EXPECT_EQ(Tris(d), (std::vector<VecI>{VecI(0, 4, 2), VecI(0, 1, 3)}));
  EXPECT_EQ(d.quads, 0);
  EXPECT_VEC_NEAR(d.triNrm[0], Vec(0, 0, -1), 0);
  EXPECT_VEC_NEAR(d.triNrm[1], Vec(0, 0, 1), 0);
}

TEST(MeshWeld, TextureAndBoneOperations) {
  MeshBase m(2, 0, 0, 0);
  m.vtxPos[0] = Vec(1, 0, 0), m.vtxPos[1] = Vec(2, 4, 0);
  m.texMap(0.5f, 1);
  ASSERT_NE(m.vtxTex1, nullptr);
  EXPECT_EQ(m.vtxTex1[1].x, 1);
  EXPECT_EQ(m.vtxTex1[1].y, -1);
  m.texMap(1, 3);  // no such channel
  m.texScale(Vec2(2, 3), 1);
  EXPECT_EQ(m.vtxTex1[0].x, 1);
  EXPECT_EQ(m.vtxTex1[0].y, 3);
  m.texScale(Vec2(2, 3), 0);  // missing set: nothing
  EXPECT_EQ(m.vtxTex0, nullptr);

  m.include(MESH_VTX_BONE_INDEXES);
  m.vtxBone[0] = ByteVec4(0, 1, 2, 4);
  m.vtxBone[1] = ByteVec4(3, 3, 0, 0);
  _Memc<Byte> table;
  table.add(5), table.add(255), table.add(0);
  m.boneRemap(table);
  EXPECT_EQ(m.vtxBone[0], ByteVec4(0, 6, 0, 0));  // 2 -> 255 -> none, 4 out of range
  EXPECT_EQ(m.vtxBone[1], ByteVec4(1, 1, 0, 0));
}

}  // namespace
}  // namespace OE
