/*
 * Builds small meshes, convex hulls and polygons whose counts and positions can be worked out by
 * hand, and compares the results with those numbers. Winding is tested through geometry: a normal
 * is computed from a face's vertex order, then its sign is checked against a direction known to
 * point outwards. Within a test one mesh is often reused, so each build must fully replace the
 * previous one. The tests share no state; ExpectOutward serves the hull tests and MakePoly the
 * polygon tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/ball.h"
#include "engine/mesh/convex_hull.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/polygon.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

TEST(MeshShapes, GridAndBox) {
  MeshBase m;
  // A grid of 1 by 1 points has no face, so the sizes are raised to 2 by 2, giving 4 vertices and
  // one quad.
  m.createGrid(1, 1, MESH_VTX_UV0 | MESH_VTX_NORMAL | MESH_VTX_COLOR);
  ASSERT_EQ(m.vtxs, 4);
  EXPECT_VEC_NEAR(m.vtxPos[1], Vec(1, 0, 0), 0);
  EXPECT_VEC_NEAR(m.vtxPos[2], Vec(0, 1, 0), 0);
  EXPECT_VEC_NEAR(m.vtxPos[3], Vec(1, 1, 0), 0);
  EXPECT_EQ(Quads(m), (std::vector<VecI4>{VecI4(2, 3, 1, 0)}));
  // V runs against y: vertex 1 lies at (1, 0, 0) and has the texture coordinate (1, 1).
  EXPECT_EQ(m.vtxTex0[1].x, 1);
  EXPECT_EQ(m.vtxTex0[1].y, 1);
  EXPECT_VEC_NEAR(m.vtxNrm[0], Vec(0, 0, -1), 0);
  // The colour flag was passed above, yet the grid makes no colour array.
  EXPECT_EQ(m.vtxColor, nullptr);
  MeshBase faces(m);
  faces.setFaceNormals();
  EXPECT_VEC_NEAR(faces.quadNrm[0], Vec(0, 0, -1), 0);

  // The sizes count points, not cells: 4 * 3 vertices and 3 * 2 quads. Vertex 5 is column 1 of row
  // 1, so x = 1/3 and y = 1/2.
  m.createGrid(4, 3);
  EXPECT_EQ(m.vtxs, 12);
  EXPECT_EQ(m.quads, 6);
  EXPECT_VEC_NEAR(m.vtxPos[5], Vec(1 / 3.f, 0.5f, 0), 1e-7f);

  m.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3)));
  EXPECT_EQ(m.vtxs, 8);
  // The index bits choose the corner: 6 is binary 110, so minimum x, maximum y and maximum z. Quad
  // 0 has the odd corners 3, 7, 5 and 1, which form the +x side.
  EXPECT_VEC_NEAR(m.vtxPos[6], Vec(0, 2, 3), 0);
  EXPECT_EQ(m.quadInd[0], VecI4(3, 7, 5, 1));
  m.setFaceNormals();  // every side faces out
  const Vec out[6] = {Vec(1, 0, 0), Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, -1, 0), Vec(0, 0, 1), Vec(0, 0, -1)};
  for (Int i = 0; i < 6; i++) EXPECT_VEC_NEAR(m.quadNrm[i], out[i], 1e-6f);
}

TEST(MeshShapes, RingSphere) {
  MeshBase m;
  // The -1 selects 12 segments, and 2 rings are raised to 3. Each ring repeats its first vertex to
  // close the seam, so 13 * 3 = 39 vertices. Both bands touch a pole and hold triangles, 2 * 12 =
  // 24, leaving no quads.
  m.createBall(Ball(1, Vec(0, 0, 0)), MESH_VTX_NORMAL, -1, 2);
  EXPECT_EQ(m.vtxs, 39);
  EXPECT_EQ(m.tris, 24);
  EXPECT_EQ(m.quads, 0);
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(0, -1, 0), 1e-6f);
  EXPECT_VEC_NEAR(m.vtxPos[38], Vec(0, 1, 0), 1e-6f);
  EXPECT_EQ(m.triInd[0], VecI(13, 14, 0));

  m.createBall(Ball(2, Vec(0, 5, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_TANGENT, 8, 6);
  // Six rings of 8 + 1 vertices make 5 bands: the two at the poles have 8 triangles each, the 3
  // between them 8 quads each.
  EXPECT_EQ(m.vtxs, 9 * 6);
  EXPECT_EQ(m.tris, 16);
  EXPECT_EQ(m.quads, 3 * 8);
  ASSERT_NE(m.vtxTan, nullptr);
  EXPECT_EQ(m.vtxBin, nullptr);
  for (Int i = 0; i < m.vtxs; i++) {
    EXPECT_NEAR(Dist(m.vtxPos[i], Vec(0, 5, 0)), 2, 1e-5f);
    EXPECT_NEAR(m.vtxNrm[i].length(), 1, 1e-5f);
  }
  // Faces point outwards.
  m.setFaceNormals();
  for (Int i = 0; i < m.quads; i++) {
    const VecI4& q = m.quadInd[i];
    // The ball is centred at (0, 5, 0), so the centre must be subtracted before the vertex serves
    // as an outward direction.
    EXPECT_GT(Dot(m.quadNrm[i], m.vtxPos[q.x] - Vec(0, 5, 0)), 0) << i;
  }
}

TEST(MeshShapes, CubeAndHalfSpheres) {
  MeshBase m;
  m.createBoxBall(Ball(1, Vec(0, 0, 0)), MESH_VTX_NORMAL, 8);
  // With 8 points per side, a face has 6 * 6 inner points, an edge 6 and a corner 1: 216 + 72 + 8
  // = 296 vertices. Each face has 7 * 7 quads.
  EXPECT_EQ(m.vtxs, 6 * 36 + 12 * 6 + 8);  // welded: no duplicated corners or edges
  EXPECT_EQ(m.quads, 6 * 49);
  for (Int i = 0; i < m.vtxs; i++) EXPECT_NEAR(m.vtxPos[i].length(), 1, 1e-5f);
  MeshBase dups(m);
  dups.findVtxDups(0, 1e-4f);
  // A vertex that is its own first duplicate has no earlier vertex within the tolerance.
  for (Int i = 0; i < dups.vtxs; i++) EXPECT_EQ(dups.vtxDup[i], i);
  m.setFaceNormals();
  for (Int i = 0; i < m.quads; i++) EXPECT_GT(Dot(m.quadNrm[i], m.vtxPos[m.quadInd[i].x]), 0) << i;

  m.createBoxBall(Ball(1, Vec(0, 0, 0)), MESH_VTX_UV0, 8);
  EXPECT_EQ(m.vtxs, 6 * 64);  // seams stay open with texture coordinates

  m.createHalfBall(Ball(1, Vec(0, 0, 0)), 0, 8);
  // One whole face of 7 * 7 quads, and 7 * 3 on each of the four sides: 133.
  EXPECT_EQ(m.quads, 49 + 4 * 7 * 3);
  for (Int i = 0; i < m.vtxs; i++) {
    EXPECT_GE(m.vtxPos[i].y, -1e-6f);
    EXPECT_NEAR(m.vtxPos[i].length(), 1, 1e-5f);
  }
  m.setFaceNormals();
  for (Int i = 0; i < m.quads; i++) EXPECT_GT(Dot(m.quadNrm[i], m.vtxPos[m.quadInd[i].x]), 0) << i;
}

// The point must lie strictly inside the hull: on a face's plane the dot product is 0 and the
// check fails, as it does for a triangle without area. Only the sign matters, so the normal's
// length does not.
void ExpectOutward(const MeshBase& m, const Vec& inside) {
  for (Int i = 0; i < m.tris; i++) {
    const VecI& t = m.triInd[i];
    Vec n = GetNormalU(m.vtxPos[t.x], m.vtxPos[t.y], m.vtxPos[t.z]);
    EXPECT_GT(Dot(n, m.vtxPos[t.x] - inside), 0) << i;
  }
}

TEST(ConvexHull, CornersAndInteriorPoints) {
  MeshBase m;
  Vec tet[4] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)};
  // Three points enclose no volume, so the result is an empty mesh.
  m.createConvex(tet, 3);
  EXPECT_EQ(m.vtxs, 0);
  m.createConvex(tet, 4);
  EXPECT_EQ(m.vtxs, 4);
  EXPECT_EQ(m.tris, 4);
  ExpectOutward(m, Vec(0.2f, 0.2f, 0.2f));

  std::vector<Vec> cube;
  for (Int i = 0; i < 8; i++) cube.push_back(Vec(float(i & 1), float((i >> 1) & 1), float(i >> 2)));
  cube.push_back(Vec(0.5f, 0.5f, 0.5f));  // inside: never a vertex
  cube.push_back(Vec(0.5f, 0.5f, 1));     // on a face: not outside either
  m.createConvex(cube.data(), Int(cube.size()));
  EXPECT_EQ(m.vtxs, 8);
  // A closed triangle mesh of this kind has 2 * V - 4 faces: 12 for 8 corners, 4 for the
  // tetrahedron above.
  EXPECT_EQ(m.tris, 12);
  ExpectOutward(m, Vec(0.5f, 0.5f, 0.5f));

}

TEST(ConvexHull, PropertyPointsInsideAndLimit) {
  Random r = Seeded(9);
  for (Int round = 0; round < 4; round++) {
    std::vector<Vec> pts;
    for (Int i = 0; i < 300; i++) pts.push_back(Vec(r(-1.f, 1.f), r(-2.f, 2.f), r(-0.5f, 0.5f)));
    MeshBase m;
    m.createConvex(pts.data(), Int(pts.size()));
    ASSERT_GE(m.tris, 4);
    ConvexHull hull;
    for (Int i = 0; i < m.vtxs; i++) *hull.points.addNew() = m.vtxPos[i];
    // Faces refer to points by index, so the points are added first, in the mesh's order. The
    // rebuilt hull then measures how far each source point lies outside; 1e-4 allows for rounding.
    for (Int i = 0; i < m.tris; i++) hull.addFace(m.triInd[i].x, m.triInd[i].y, m.triInd[i].z);
    for (const Vec& p : pts) EXPECT_LE(hull.maxDist(p), 1e-4) << round;
    ExpectOutward(m, Vec(0, 0, 0));
  }
  // A dense sphere limited to 6 vertices still gets its seed and extreme points: 8.
  std::vector<Vec> sphere;
  for (Int i = 0; i < 500; i++) {
    Vec v(r(-1.f, 1.f), r(-1.f, 1.f), r(-1.f, 1.f));
    // On a sphere no point lies inside the hull of the others, so the vertex limit decides the
    // count.
    v.normalize();
    sphere.push_back(v);
  }
  MeshBase m;
  m.createConvex(sphere.data(), Int(sphere.size()), 6);
  EXPECT_EQ(m.vtxs, 8);
  m.createConvex(sphere.data(), Int(sphere.size()), 20);
  EXPECT_EQ(m.vtxs, 20);
  ExpectOutward(m, Vec(0, 0, 0));
}

// Keeps the order of the points, which sets the winding and the indices the tests expect.
Poly MakePoly(std::initializer_list<Vec> pts) {
  Poly p;
  for (const Vec& v : pts) p.add(v);
  return p;
}

TEST(Polygons, Triangulate) {
  Memb<Poly> polys(4);
  *polys.addNew() = MakePoly({Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)});
  MeshBase m;
  Triangulate(polys, m, 0, true);
  // The last argument true gives this exact division of a convex polygon; with false only the
  // count and the area are checked.
  EXPECT_EQ(Tris(m), (std::vector<VecI>{VecI(1, 2, 3), VecI(0, 1, 3)}));
  Triangulate(polys, m, 0, false);
  EXPECT_EQ(m.tris, 2);
  EXPECT_NEAR(TotalArea(m), 1, 1e-6f);

  // An L-shaped hexagon: 4 triangles, all inside the shape.
  polys.clear();
  *polys.addNew() = MakePoly({Vec(0, 0, 0), Vec(2, 0, 0), Vec(2, 1, 0), Vec(1, 1, 0), Vec(1, 2, 0), Vec(0, 2, 0)});
  *polys.addNew() = MakePoly({Vec(5, 5, 5), Vec(6, 6, 6)});  // 2 points: skipped
  Triangulate(polys, m, 0, false);
  EXPECT_EQ(m.vtxs, 6);
  ASSERT_EQ(m.tris, 4);
  // Six corners give 6 - 2 = 4 triangles, with area 2 * 1 + 1 * 1 = 3. A triangle across the notch
  // would have its centre where x and y both exceed 1.
  EXPECT_NEAR(TotalArea(m), 3, 1e-6f);
  for (Int i = 0; i < 4; i++) {
    const VecI& t = m.triInd[i];
    Vec c = (m.vtxPos[t.x] + m.vtxPos[t.y] + m.vtxPos[t.z]) / 3;
    EXPECT_FALSE(c.x > 1 && c.y > 1) << i;
    EXPECT_GT(GetNormalU(m.vtxPos[t.x], m.vtxPos[t.y], m.vtxPos[t.z]).z, 0);
  }

  // Two squares sharing an edge: welded to 6 vertices.
  polys.clear();
  *polys.addNew() = MakePoly({Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)});
  *polys.addNew() = MakePoly({Vec(1, 0, 0), Vec(2, 0, 0), Vec(2, 1, 0), Vec(1, 1, 0.00001f)});
  // The corners at (1, 1) differ by 0.00001 in z, below the weld distance 0.001, so 8 corners
  // become 6.
  Triangulate(polys, m, 0.001f, false);
  EXPECT_EQ(m.vtxs, 6);
  EXPECT_EQ(m.tris, 4);

  // Vertex polygons carry their components.
  Memb<VtxPoly> vpolys(4);
  VtxPoly& vp = *vpolys.addNew();
  for (Int i = 0; i < 3; i++) {
    MeshVertex v = {};
    v.pos = Vec(float(i == 1), float(i == 2), 0);
    // The coordinate holds the vertex's index, so a value of 2 at vertex 2 shows that the order
    // was kept.
    v.tex0 = Vec2(float(i), 0);
    vp.add(v);
  }
  Triangulate(vpolys, m, MESH_VTX_UV0, 0, false);
  ASSERT_NE(m.vtxTex0, nullptr);
  EXPECT_EQ(m.vtxTex0[2].x, 2);
  EXPECT_EQ(m.vtxDup, nullptr);
}

TEST(Polygons, ClipAndSplit) {
  Plane plane(Vec(0.5f, 0, 0), Vec(1, 0, 0));  // behind: x < 0.5
  Poly square = MakePoly({Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)}), out;
  ClipPoly(square, plane, out);
  // The walk starts with the edge from point 3 to point 0 and emits an edge's start when it is
  // behind, then any crossing: point 3, point 0, the crossing at (0.5, 0), and later the one at
  // (0.5, 1).
  ASSERT_EQ(out.count, 4);  // from the edge that ends at the first point
  EXPECT_VEC_NEAR(out[0], Vec(0, 1, 0), 0);
  EXPECT_VEC_NEAR(out[1], Vec(0, 0, 0), 0);
  EXPECT_VEC_NEAR(out[2], Vec(0.5f, 0, 0), 1e-6f);
  EXPECT_VEC_NEAR(out[3], Vec(0.5f, 1, 0), 1e-6f);
  // The whole square is in front of x = -1, so nothing remains; behind x = 2 it is kept whole.
  ClipPoly(square, Plane(Vec(-1, 0, 0), Vec(1, 0, 0)), out);
  EXPECT_EQ(out.count, 0);
  ClipPoly(square, Plane(Vec(2, 0, 0), Vec(1, 0, 0)), out);
  EXPECT_EQ(out.count, 4);
  Poly one = MakePoly({Vec(0, 0, 0)});
  ClipPoly(one, plane, out);
  EXPECT_EQ(out.count, 1);

  // Vertex records are interpolated.
  VtxPoly vsq;
  for (Int i = 0; i < 4; i++) {
    MeshVertex v = {};
    v.pos = square[i];
    v.color = Color(Byte(i * 50), 0, 0, 255);
    vsq.add(v);
  }
  VtxPoly vout;
  ClipPoly(vsq, plane, vout);
  ASSERT_EQ(vout.count, 4);
  // The corners' reds are 0, 50, 100 and 150. Both cuts fall halfway along their edges: between 0
  // and 50 gives 25, between 100 and 150 gives 125.
  EXPECT_EQ(vout[2].color.r, 25);
  EXPECT_EQ(vout[3].color.r, 125);

  // A triangle with one corner on the plane: a triangle to each side, both with that corner.
  VtxPoly tri, front, back;
  const Vec corners[3] = {Vec(0.5f, 1, 0), Vec(1, 0, 0), Vec(0, 0, 0)};
  for (const Vec& c : corners) {
    MeshVertex v = {};
    v.pos = c;
    tri.add(v);
  }
  SplitPoly(tri, plane, front, back);
  ASSERT_EQ(front.count, 3);
  ASSERT_EQ(back.count, 3);
  // Copied corners must match exactly, while the computed crossing at (0.5, 0) has a tolerance.
  // Both pieces keep the triangle's winding.
  EXPECT_VEC_NEAR(front[0].pos, Vec(0.5f, 1, 0), 0);
  EXPECT_VEC_NEAR(front[1].pos, Vec(1, 0, 0), 0);
  EXPECT_VEC_NEAR(front[2].pos, Vec(0.5f, 0, 0), 1e-6f);
  EXPECT_VEC_NEAR(back[0].pos, Vec(0, 0, 0), 0);
  EXPECT_VEC_NEAR(back[1].pos, Vec(0.5f, 1, 0), 0);
  EXPECT_VEC_NEAR(back[2].pos, Vec(0.5f, 0, 0), 1e-6f);
}

}  // namespace
}  // namespace OE
