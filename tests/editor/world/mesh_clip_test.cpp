// Clipping and splitting mesh geometry by planes: the box test's three outcomes, polygon
// clipping with vertices on a plane, interpolated components, meshes with several LODs and
// parts, and splits that cover the source exactly once.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/world/mesh_clip.h"
#include "engine/math/matrix.h"

using namespace OE;
using namespace OE::Edit;

namespace {

double TriArea(const Vec& a, const Vec& b, const Vec& c) {
  Vec u = b - a, v = c - a;
  double x = double(u.y) * v.z - double(u.z) * v.y, y = double(u.z) * v.x - double(u.x) * v.z,
         z = double(u.x) * v.y - double(u.y) * v.x;
  return 0.5 * std::sqrt(x * x + y * y + z * z);
}

double Area(const MeshBase& b) {
  double a = 0;
  for (Int i = 0; i < b.tris; i++) a += TriArea(b.vtxPos[b.triInd[i].x], b.vtxPos[b.triInd[i].y], b.vtxPos[b.triInd[i].z]);
  for (Int i = 0; i < b.quads; i++) {
    const VecI4& q = b.quadInd[i];
    a += TriArea(b.vtxPos[q.x], b.vtxPos[q.y], b.vtxPos[q.z]) + TriArea(b.vtxPos[q.x], b.vtxPos[q.z], b.vtxPos[q.w]);
  }
  return a;
}

double Area(const Mesh& m) {
  double a = 0;
  for (Int i = 0; i < m.parts.count; i++) a += Area(m.parts[i].base);
  return a;
}

// Unit square grids in the XY plane with normals, tangents and texture coordinates.
void Grid(MeshBase& b, Int n) { b.createGrid(n, n, MESH_VTX_NORMAL | MESH_VTX_TANGENT | MESH_VTX_UV0); }

void OnePartMesh(Mesh& mesh, Int n, const char* name) {
  mesh.create(1);
  Grid(mesh.parts[0].base, n);
  std::snprintf(mesh.parts[0].name, sizeof(mesh.parts[0].name), "%s", name);
  mesh.parts[0].flags = MESH_PART_HIDDEN;
  mesh.setBox();
}

const Plane kRight(Vec(1, 0, 0), Vec(1, 0, 0));  // keeps x <= 1

}  // namespace

TEST(MeshClip, WhollyInsideIsACopyKeepingQuadsAndTheMaskedComponents) {
  MeshBase src, out;
  Grid(src, 3);
  Plane planes[] = {kRight, Plane(Vec(0, 1, 0), Vec(0, 1, 0))};  // both touch the grid's edges
  ClipMeshBase(src, nullptr, out, planes, 2, MESH_ALL & ~MESH_VTX_TANGENT, 1e-5f);
  EXPECT_EQ(out.quads, 4);
  EXPECT_EQ(out.tris, 0);
  EXPECT_EQ(out.vtxs, 9);
  EXPECT_NE(out.vtxNrm, nullptr);
  EXPECT_NE(out.vtxTex0, nullptr);
  EXPECT_EQ(out.vtxTan, nullptr);

  // Positions only: the mask of positions and faces, and the matrix applied.
  Matrix m;
  m.setPos(Vec(-5, 0, 0));
  ClipPositions(src, &m, out, planes, 2, 1e-5f);
  EXPECT_EQ(out.flag() & MESH_VTX_ALL, UInt(MESH_VTX_POSITION));
  EXPECT_EQ(out.quads, 4);
  Box box(out);
  EXPECT_FLOAT_EQ(box.min.x, -5);
  EXPECT_FLOAT_EQ(box.max.x, -4);
}

TEST(MeshClip, WhollyOutsideOnePlaneIsDecidedByTheBoxAlone) {
  // The stored box lies beyond the plane while the faces cross it: only the box is looked at.
  Mesh src, out;
  OnePartMesh(src, 3, "part");
  src.box = Box(Vec(2, 0, 0), Vec(3, 1, 0));
  out.create(1);
  Grid(out.parts[0].base, 2);
  Plane planes[] = {kRight, Plane(Vec(0, 9, 0), Vec(0, 1, 0))};
  ClipMesh(src, nullptr, out, planes, 2, MESH_ALL, 1e-5f);
  EXPECT_EQ(out.parts.count, 0);
  EXPECT_EQ(out.lodCount(), 1);

  MeshBase base, clipped;
  Grid(base, 2);
  Matrix away;
  away.setPos(Vec(0, 0, 10));
  Plane front(Vec(0, 0, 1), Vec(0, 0, 1));
  ClipMeshBase(base, &away, clipped, &front, 1, MESH_ALL, 1e-5f);
  EXPECT_EQ(clipped.vtxs, 0);
  EXPECT_EQ(clipped.tris + clipped.quads, 0);
}

TEST(MeshClip, AQuadCutAtOneCornerBecomesAPentagonOfThreeTriangles) {
  MeshBase src, out;
  Grid(src, 2);  // one quad
  const Vec n = Vec(1, 1, 0) * (1 / std::sqrt(2.0f));
  Plane cut(Vec(0.75f, 0.75f, 0), n);  // takes the triangle beyond x + y = 1.5
  ClipMeshBase(src, nullptr, out, &cut, 1, MESH_ALL, 1e-5f);
  EXPECT_EQ(out.quads, 0);
  EXPECT_EQ(out.tris, 3);
  EXPECT_EQ(out.vtxs, 5);
  EXPECT_NEAR(Area(out), 1 - 0.125, 1e-5);
  // Interpolated components: texture coordinates follow the positions, normals stay unit.
  for (Int i = 0; i < out.vtxs; i++) {
    EXPECT_LE(out.vtxPos[i].x + out.vtxPos[i].y, 1.5f + 1e-5f);
    EXPECT_NEAR(out.vtxTex0[i].x, out.vtxPos[i].x, 1e-5f);
    EXPECT_NEAR(out.vtxTex0[i].y, 1 - out.vtxPos[i].y, 1e-5f);
    EXPECT_NEAR(out.vtxNrm[i].z, -1, 1e-5f);
  }
}

TEST(MeshClip, VerticesOnAPlaneCountAsInside) {
  // A triangle lying in the plane x = 0 is kept by the plane keeping x <= 0, and cut by y <= 0.5.
  MeshBase src, out;
  src.create(3, 0, 1, 0);
  src.vtxPos[0] = Vec(0, 0, 0);
  src.vtxPos[1] = Vec(0, 1, 0);
  src.vtxPos[2] = Vec(0, 0, 1);
  src.triInd[0] = VecI(0, 1, 2);
  Plane planes[] = {Plane(Vec(0, 0, 0), Vec(1, 0, 0)), Plane(Vec(0, 0.5f, 0), Vec(0, 1, 0))};
  ClipPositions(src, nullptr, out, planes, 2, 1e-5f);
  EXPECT_EQ(out.vtxs, 4);
  EXPECT_EQ(out.tris, 2);
  EXPECT_NEAR(Area(out), 0.5 - 0.125, 1e-6);
}

TEST(MeshClip, DirectionsFollowTheNormalisedOrientation) {
  MeshBase src, out;
  Grid(src, 2);
  Matrix m;
  m.setScale(Vec(3, 3, 3));
  m.rotateY(float(M_PI / 2));  // normal (0, 0, -1) turns to (-1, 0, 0) or (1, 0, 0)
  Plane cut(Vec(0, 1.5f, 0), Vec(0, 1, 0));
  ClipMeshBase(src, &m, out, &cut, 1, MESH_ALL, 1e-5f);
  ASSERT_GT(out.vtxs, 0);
  EXPECT_NEAR(Area(out), 4.5, 1e-4);
  for (Int i = 0; i < out.vtxs; i++) {
    EXPECT_NEAR(std::fabs(out.vtxNrm[i].x), 1, 1e-5f);
    EXPECT_NEAR(out.vtxTan[i].x * out.vtxTan[i].x + out.vtxTan[i].y * out.vtxTan[i].y + out.vtxTan[i].z * out.vtxTan[i].z, 1, 1e-5f);
  }
}

TEST(MeshClip, MeshPartsKeepTheirParametersAndEmptyLodsGoInPlace) {
  Mesh mesh;
  OnePartMesh(mesh, 5, "rock");
  MeshPart& far = mesh.addLod().addPart();
  Grid(far.base, 2);
  Matrix shift;
  shift.setPos(Vec(5, 0, 0));  // LOD 1 lies wholly beyond the plane
  far.base.transform(shift);
  mesh.lods[0].dist = 40;
  mesh.box = Box(Vec(0, 0, 0), Vec(6, 1, 0));
  mesh.center = Vec(9, 9, 9);
  Plane half(Vec(0.5f, 0, 0), Vec(1, 0, 0));
  ClipMesh(mesh, nullptr, mesh, &half, 1, MESH_ALL, 1e-5f);  // the output is the source
  EXPECT_EQ(mesh.lodCount(), 1);
  ASSERT_EQ(mesh.parts.count, 1);
  EXPECT_STREQ(mesh.parts[0].name, "rock");
  EXPECT_EQ(mesh.parts[0].flags, MESH_PART_HIDDEN);
  EXPECT_NEAR(Area(mesh), 0.5, 1e-5);
  EXPECT_FLOAT_EQ(mesh.box.max.x, 0.5f);
  EXPECT_FLOAT_EQ(mesh.center.x, 9);  // the source's centre, not the new box's
}

TEST(MeshSplit, AMeshOnOneSideGoesWholeToThatSide) {
  struct Case {
    float planeX;
    Bool toFirst;
  } cases[] = {
      {-0.5f, true},  // every corner above the plane
      {1.0f, false},  // the box touches the plane from the negative side
      {2.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planeX);
    Mesh src, first, second;
    OnePartMesh(src, 3, "p");
    OnePartMesh(first, 2, "old");
    OnePartMesh(second, 2, "old");
    SplitMesh(src, nullptr, first, second, Plane(Vec(c.planeX, 0, 0), Vec(1, 0, 0)), MESH_ALL, 1e-5f);
    Mesh& whole = c.toFirst ? first : second;
    Mesh& none = c.toFirst ? second : first;
    ASSERT_EQ(whole.parts.count, 1);
    EXPECT_EQ(whole.parts[0].base.quads, 4);
    EXPECT_EQ(none.parts.count, 0);
  }
}

TEST(MeshSplit, ASplitThroughTheCentreCoversTheSourceExactlyOnce) {
  // A long strip of 40 x 4 quads, turned and moved, split across its length through the centre.
  Mesh src;
  src.create(1);
  src.parts[0].base.createGrid(41, 5, MESH_VTX_NORMAL | MESH_VTX_UV0);
  Matrix m;
  m.setScale(Vec(10, 1, 1));
  m.rotateZ(0.3f);
  m.pos = Vec(2, 3, 4);
  src.parts[0].base.transform(m);
  src.setBox();
  const double total = Area(src);
  Vec axis(1, 0, 0);
  Plane centre(src.box.center(), axis);
  Mesh first, second;
  SplitMesh(src, nullptr, first, second, centre, MESH_ALL, 3.5e-5f);
  ASSERT_EQ(first.parts.count, 1);
  ASSERT_EQ(second.parts.count, 1);
  EXPECT_NEAR(Area(first) + Area(second), total, total * 1e-6);
  EXPECT_NEAR(Area(first), Area(second), total * 1e-3);
  EXPECT_GE(first.box.min.x, centre.pos.x - 1e-4f);
  EXPECT_LE(second.box.max.x, centre.pos.x + 1e-4f);

  // The same with the source as the second output.
  SplitMesh(src, nullptr, first, src, centre, MESH_ALL, 3.5e-5f);
  EXPECT_NEAR(Area(first) + Area(src), total, total * 1e-6);
}
