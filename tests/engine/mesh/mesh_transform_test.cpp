/*
 * Checks how moving, scaling, mirroring, reversing and bone animation change a mesh's positions,
 * normals and index order. The tests start from the one-triangle mesh of MakeTriangle, apply an
 * operation in place and compare components with values worked out by hand. Where operations
 * follow one another without a rebuild, later expectations include the earlier changes.
 */
#include <gtest/gtest.h>

#include "engine/math/matrix.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

// One triangle with a normal, a second position, an edge with a normal and a face normal.
void MakeTriangle(MeshBase& m, UInt extra = 0) {
  // Tests call this again on a used mesh to get the starting values back, so create has to replace
  // the earlier contents.
  m.create(3, 1, 1, 0, MESH_VTX_NORMAL | MESH_VTX_ALT_POSITION | MESH_EDGE_NORMAL | MESH_TRI_NORMAL | extra);
  m.vtxPos[0] = Vec(1, 2, 3), m.vtxPos[1] = Vec(2, 2, 3), m.vtxPos[2] = Vec(1, 3, 3);
  // The normal has unit length and differs in x and z, so a wrong axis or sign shows up in the
  // comparison.
  for (Int i = 0; i < 3; i++) m.vtxNrm[i] = Vec(0.6f, 0, 0.8f), m.vtxPos2[i] = m.vtxPos[i];
  m.edgeInd[0] = VecI2(0, 1);
  m.edgeNrm[0] = Vec(0, 1, 0);
  m.triInd[0] = VecI(0, 1, 2);
  m.triNrm[0] = Vec(0, 0, 1);
}

TEST(MeshTransform, ScaleMoveAndMatrix) {
  MeshBase m;
  MakeTriangle(m);
  m.scaleMove(Vec(1, 1, 1), Vec(0, 5, 0));
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(1, 7, 3), 0);
  EXPECT_VEC_NEAR(m.vtxPos2[1], Vec(2, 7, 3), 0);
  EXPECT_VEC_NEAR(m.vtxNrm[0], Vec(0.6f, 0, 0.8f), 0);
  // Works on the moved mesh: (2, 7, 3) becomes (4, 7, -3). The face normal keeps its sign although
  // z is negated.
  m.scale(Vec(2, 1, -1));
  EXPECT_VEC_NEAR(m.vtxPos[1], Vec(4, 7, -3), 0);
  EXPECT_VEC_NEAR(m.triNrm[0], Vec(0, 0, 1), 0);

  MakeTriangle(m);
  Matrix t;
  t.setScalePos(2, Vec(0, 0, 10));
  // The turn comes after the scale and offset: (1, 2, 3) becomes (2, 4, 16), then a quarter turn
  // about z gives (-4, 2, 16).
  t.rotateZ(PI / 2);
  m.transform(t);
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(-4, 2, 16), 1e-5f);  // doubled, turned, moved
  EXPECT_VEC_NEAR(m.vtxNrm[0], Vec(0, 0.6f, 0.8f), 1e-6f);  // still unit
  EXPECT_VEC_NEAR(m.edgeNrm[0], Vec(-1, 0, 0), 1e-6f);
}

TEST(MeshTransform, MirrorAxesAndReverse) {
  MeshBase m;
  MakeTriangle(m);
  m.mirrorX();
  // Mirroring flips the winding, so the index order is reversed to keep the face on the same side.
  EXPECT_EQ(m.triInd[0], VecI(2, 1, 0));
  EXPECT_EQ(m.edgeInd[0], VecI2(1, 0));
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(-1, 2, 3), 0);
  EXPECT_VEC_NEAR(m.vtxNrm[0], Vec(-0.6f, 0, 0.8f), 0);

  MakeTriangle(m);
  m.changeAxes();
  // The mapping is (x, y, z) to (-x, z, -y). It is a reflection, which is why the triangle's
  // indexes are reversed here too.
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(-1, 3, -2), 0);
  EXPECT_VEC_NEAR(m.triNrm[0], Vec(0, 1, 0), 0);
  EXPECT_EQ(m.triInd[0], VecI(2, 1, 0));

  // Inside out: with tangents but no binormals the u of every set turns too.
  MakeTriangle(m, MESH_VTX_TANGENT | MESH_VTX_UV0 | MESH_VTX_UV2);
  for (Int i = 0; i < 3; i++) {
    m.vtxTan[i] = Vec(1, 0, 0);
    m.vtxTex0[i] = m.vtxTex2[i] = Vec2(0.25f, 0.5f);
  }
  m.reverse();
  EXPECT_EQ(m.triInd[0], VecI(2, 1, 0));
  EXPECT_VEC_NEAR(m.vtxNrm[1], Vec(-0.6f, 0, -0.8f), 0);
  EXPECT_VEC_NEAR(m.triNrm[0], Vec(0, 0, -1), 0);
  EXPECT_VEC_NEAR(m.edgeNrm[0], Vec(0, -1, 0), 0);
  EXPECT_VEC_NEAR(m.vtxTan[0], Vec(-1, 0, 0), 0);
  EXPECT_EQ(m.vtxTex0[0].x, -0.25f);
  EXPECT_EQ(m.vtxTex2[2].x, -0.25f);
  EXPECT_EQ(m.vtxTex0[0].y, 0.5f);

  // With binormals the UVs stay; with edge flags the edge normals stay.
  MakeTriangle(m, MESH_VTX_TANGENT | MESH_VTX_BINORMAL | MESH_VTX_UV0 | MESH_EDGE_FLAGS);
  for (Int i = 0; i < 3; i++) m.vtxTan[i] = Vec(1, 0, 0), m.vtxTex0[i] = Vec2(0.25f, 0.5f);
  m.reverse();
  EXPECT_EQ(m.vtxTex0[0].x, 0.25f);
  EXPECT_VEC_NEAR(m.vtxTan[0], Vec(1, 0, 0), 0);
  EXPECT_VEC_NEAR(m.edgeNrm[0], Vec(0, 1, 0), 0);
}

TEST(MeshTransform, TwoBoneBlending) {
  MeshBase m;
  MakeTriangle(m);
  Matrix mats[10];
  for (Matrix& x : mats) x.identity();
  mats[0].setPos(Vec(0, 0, 100));
  mats[1].setPos(Vec(10, 0, 0));
  mats[2].setRotateZ(PI / 2);
  m.animate(mats, 10);  // no bone arrays: nothing
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(1, 2, 3), 0);

  m.include(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  m.vtxBone[0] = ByteVec4(1, 2, 0, 0), m.vtxBlend[0] = 1;       // bone 1 only
  m.vtxBone[1] = ByteVec4(1, 2, 0, 0), m.vtxBlend[1] = 0.25f;    // a blend of 1 and 2
  m.vtxBone[2] = ByteVec4(200, 1, 0, 0), m.vtxBlend[2] = 0.5f;  // 200 is past the matrices
  // Null matrices must leave the mesh as it is, even with bone arrays present.
  m.animate(nullptr, 10);
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(1, 2, 3), 0);
  m.animate(mats, 10);
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(11, 2, 3), 1e-6f);
  // The blend value is the share of the first bone and the rest goes to the second: x is 12 * 0.25
  // - 2 * 0.75 = 1.5.
  EXPECT_VEC_NEAR(m.vtxPos[1], Vec(12, 2, 3) * 0.25f + Vec(-2, 2, 3) * 0.75f, 1e-5f);
  // An index past the matrices falls back to matrix 0, which adds 100 to z; the result is (6, 3,
  // 53).
  EXPECT_VEC_NEAR(m.vtxPos[2], Vec(1, 3, 103) * 0.5f + Vec(11, 3, 3) * 0.5f, 1e-5f);
  EXPECT_VEC_NEAR(m.vtxPos2[2], m.vtxPos[2], 0);
  Vec n = Vec(0.6f, 0, 0.8f) * 0.25f + Vec(0, 0.6f, 0.8f) * 0.75f;
  // The weighted sum of two unit normals is shorter than 1, here about 0.93, so the expected value
  // is normalized as well.
  n.normalize();
  EXPECT_VEC_NEAR(m.vtxNrm[1], n, 1e-6f);
  EXPECT_VEC_NEAR(m.triNrm[0], Vec(0, 0, 1), 0);  // face normals are left
}

}  // namespace
}  // namespace OE
