#include <gtest/gtest.h>

#include <cmath>

#include "engine/mesh/overlay_clip.h"
#include "tests/engine/mesh/mesh_test_helpers.h"

using namespace OE;

namespace {

Matrix Volume(float size, const Vec& pos) {
  Matrix m;
  m.identity();
  m.x *= size;
  m.y *= size;
  m.z *= size;
  m.pos = pos;
  return m;
}

}  // namespace

TEST(OverlayClip, VolumePlanesAndQuickRejection) {
  OverlayVolume v(Volume(2, Vec(10, 0, 0)));
  EXPECT_VEC_NEAR(v.planes[0].pos, Vec(12, 0, 0), 0);
  EXPECT_VEC_NEAR(v.planes[0].normal, Vec(1, 0, 0), 0);
  EXPECT_VEC_NEAR(v.planes[1].pos, Vec(8, 0, 0), 0);
  EXPECT_VEC_NEAR(v.planes[1].normal, Vec(-1, 0, 0), 0);
  EXPECT_VEC_NEAR(v.planes[5].normal, Vec(0, 0, -1), 0);
  EXPECT_VEC_NEAR(v.box.min, Vec(8, -2, -2), 1e-6f);
  EXPECT_VEC_NEAR(v.box.max, Vec(12, 2, 2), 1e-6f);

  Box beside(Vec(0, 0, 0), Vec(1, 1, 1));
  EXPECT_FALSE(v.mayTouch(beside, nullptr));
  Matrix moved = Volume(1, Vec(7.5f, 0, 0));  // the mesh matrix brings the box to the volume
  EXPECT_TRUE(v.mayTouch(beside, &moved));
}

TEST(OverlayClip, FacesAreCutKeptOrDropped) {
  OverlayVolume v(Volume(1, Vec(0, 0, 0)));
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 0.5f, 0), Vec(-0.5f, -0.5f, 0.2f), Vec(0.5f, -0.5f, 0.2f), Vec(0, 0.5f, 0.2f)},
           {VecI(0, 1, 2), VecI(3, 4, 5)});
  Memb<Poly> pieces(8);
  v.clip(m, nullptr, pieces);
  ASSERT_EQ(pieces.count, 2);
  // Faces go from the last: the inside triangle whole first, then the cut one.
  EXPECT_EQ(pieces[0].count, 3);
  EXPECT_VEC_NEAR(pieces[0][0], Vec(-0.5f, -0.5f, 0.2f), 0);
  ASSERT_EQ(pieces[1].count, 4);
  float maxX = -10;
  for (Int i = 0; i < 4; i++) maxX = std::max(maxX, pieces[1][i].x);
  EXPECT_NEAR(maxX, 1, 1e-6f);

  MeshBase out;
  TriangulateOverlay(pieces, out);
  EXPECT_EQ(out.tris, 3);  // 1 + 2 fan triangles
  EXPECT_EQ(out.vtxs, 7);

  // A volume turned 45 degrees about z: a triangle inside its axis box, but outside a slanted
  // face, is dropped.
  Matrix turned;
  turned.identity();
  float c = std::sqrt(0.5f);
  turned.x = Vec(c, c, 0);
  turned.y = Vec(-c, c, 0);
  OverlayVolume slanted(turned);
  MeshBase corner;
  MakeMesh(corner, {Vec(1.3f, 1.3f, 0), Vec(1.4f, 1.3f, 0), Vec(1.3f, 1.4f, 0)}, {VecI(0, 1, 2)});
  Memb<Poly> none(8);
  slanted.clip(corner, nullptr, none);
  EXPECT_EQ(none.count, 0);

  // Quads are clipped as four-point polygons, placed by the mesh matrix.
  MeshBase quad;
  MakeMesh(quad, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)}, {}, {VecI4(0, 1, 2, 3)});
  Matrix shift = Volume(1, Vec(-0.5f, -0.5f, 0));
  Memb<Poly> one(8);
  v.clip(quad, &shift, one);
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(one[0].count, 4);
  Box placed;
  placed.from(one[0].elements(), one[0].count);
  EXPECT_VEC_NEAR(placed.min, Vec(-0.5f, -0.5f, 0), 0);
  EXPECT_VEC_NEAR(placed.max, Vec(0.5f, 0.5f, 0), 0);
}

TEST(OverlayClip, ReadBackTrianglesSkipIndexesPastTheVertices) {
  OverlayVolume v(Volume(1, Vec(0, 0, 0)));
  Vec pos[3] = {Vec(0, 0, 0), Vec(0.5f, 0, 0), Vec(0, 0.5f, 0)};
  UInt ind[6] = {0, 1, 2, 0, 1, 7};
  Memb<Poly> pieces(8);
  v.clip(pos, 3, ind, 2, nullptr, pieces);
  EXPECT_EQ(pieces.count, 1);
}
