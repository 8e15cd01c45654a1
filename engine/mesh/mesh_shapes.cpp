/*
 * Builds basic shapes into a mesh: a flat grid, a box and three kinds of ball. The grid, the box
 * and the ring ball ask for exact counts and fill the arrays by index formulas. The other balls
 * place unit grids as cube faces and push their points onto the unit sphere. All balls share the
 * last step, which takes normals from the unit positions and then scales and moves the mesh.
 */
#include <cmath>

#include "engine/math/ball.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

// Vertex normals as the unit positions, the final placement and the UV axes of the spheres.
void FinishBall(MeshBase& m, const Ball& ball, UInt flag) {
  if (flag & MESH_VTX_NORMAL) {
    m.include(MESH_VTX_NORMAL);
    // This works only while the positions lie on the unit sphere, so it has to come before the
    // placement.
    for (Int i = 0; i < m.vtxs; i++) m.vtxNrm[i] = m.vtxPos[i];
  }
  Matrix place;
  place.setScalePos(ball.r, ball.pos);
  m.transform(place);
  if (flag & MESH_VTX_TANGENT) m.setTangents();
  if (flag & MESH_VTX_BINORMAL) m.setBinormals();
}

// A cube made of grids, welded when there are no texture coordinates, pushed onto the unit
// sphere.
void GridsToBall(MeshBase& m, MeshBase* grids, Int n, const Ball& ball, UInt flag) {
  m.create(grids, n, MESH_ALL, false);
  // With texture coordinates the grids must keep their own vertices along the cube edges, since
  // equal points can carry different UVs there.
  if (!(flag & (MESH_VTX_UV0 | MESH_VTX_UV1 | MESH_VTX_UV2))) m.weldVtx(0, EPS, true);
  Normalize(m.vtxPos, m.vtxs);
  FinishBall(m, ball, flag);
}

}  // namespace

MeshBase& MeshBase::createGrid(Int x, Int y, UInt flag) {
  // Fewer than two points on a side would divide by zero below.
  if (x < 2) x = 2;
  if (y < 2) y = 2;
  create(x * y, 0, 0, (x - 1) * (y - 1),
         flag & (MESH_VTX_NORMAL | MESH_VTX_TANGENT | MESH_VTX_BINORMAL | MESH_VTX_UV0));
  for (Int r = 0; r < y; r++)
    for (Int c = 0; c < x; c++)
      vtxPos[r * x + c] = Vec(float(c) / float(x - 1), float(r) / float(y - 1), 0);
  // For x = 3 and y = 2 the first quad is (3, 4, 1, 0): two points of the next row, then two of
  // this one.
  for (Int r = 0; r < y - 1; r++)
    for (Int c = 0; c < x - 1; c++)
      quadInd[r * (x - 1) + c] = VecI4((r + 1) * x + c, (r + 1) * x + c + 1, r * x + c + 1, r * x + c);
  if (vtxTex0) texMap(1, 0);
  for (Int i = 0; i < vtxs; i++) {
    if (vtxNrm) vtxNrm[i] = Vec(0, 0, -1);
    if (vtxTan) vtxTan[i] = Vec(1, 0, 0);
    if (vtxBin) vtxBin[i] = Vec(0, -1, 0);
  }
  return *this;
}

MeshBase& MeshBase::createBox(const Box& box) {
  create(8, 0, 0, 6);
  // Bits 0, 1 and 2 of the corner number pick the maximum of x, y and z, so corner 5 has the
  // largest x and z but the smallest y.
  for (Int i = 0; i < 8; i++)
    vtxPos[i] = Vec((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                    (i & 4) ? box.max.z : box.min.z);
  const VecI4 sides[6] = {VecI4(3, 7, 5, 1), VecI4(0, 4, 6, 2), VecI4(6, 7, 3, 2),
                          VecI4(0, 1, 5, 4), VecI4(7, 6, 4, 5), VecI4(1, 0, 2, 3)};
  for (Int i = 0; i < 6; i++) quadInd[i] = sides[i];
  return *this;
}

MeshBase& MeshBase::createBall(const Ball& ball, UInt flag, Int around, Int rings) {
  auto fix = [](Int v) { return v < 0 ? 12 : v < 3 ? 3 : v; };
  Int n = fix(around), m = fix(rings);
  // Column n repeats column 0 so that U can reach 1 at the seam. With 12 and 12 this gives 13 * 12
  // = 156 vertices, 24 triangles at the poles and 108 quads; three rings leave no quads.
  create((n + 1) * m, 0, 2 * n, (m - 3) * n, flag & (MESH_VTX_NORMAL | MESH_VTX_UV0));
  for (Int j = 0; j < m; j++)
    for (Int i = 0; i <= n; i++) {
      float a = float(j) / float(m - 1) * PI - PI / 2, b = float(i) / float(n) * PI2;
      Int v = j * (n + 1) + i;
      vtxPos[v] = Vec(std::cos(b) * std::cos(a), std::sin(a), std::sin(b) * std::cos(a));
      if (vtxTex0) vtxTex0[v] = Vec2(float(i) / float(n), float(j) / float(m - 1));
    }
  for (Int i = 0; i < n; i++) {
    triInd[i] = VecI(n + 1 + i, n + 2 + i, i);
    triInd[n + i] = VecI((m - 1) * (n + 1) + i, (m - 2) * (n + 1) + i + 1, (m - 2) * (n + 1) + i);
  }
  for (Int r = 0; r <= m - 4; r++)
    for (Int i = 0; i < n; i++)
      quadInd[r * n + i] = VecI4((r + 2) * (n + 1) + i, (r + 2) * (n + 1) + i + 1,
                                 (r + 1) * (n + 1) + i + 1, (r + 1) * (n + 1) + i);
  FinishBall(*this, ball, flag);
  return *this;
}

MeshBase& MeshBase::createBoxBall(const Ball& ball, UInt flag, Int resolution) {
  if (resolution < 0) resolution = 8;
  UInt gridFlag = flag & ~UInt(MESH_VTX_NORMAL | MESH_VTX_TANGENT | MESH_VTX_BINORMAL);
  MeshBase grids[6];
  for (Int i = 5; i >= 0; i--) {
    Matrix m;
    static_cast<Matrix3&>(m).setFace(i);
    // Centres the 0 to 1 grid and moves it half a unit out, making it one face of a unit cube.
    m.pos = (m.x + m.y + m.z) * -0.5f;
    grids[i].createGrid(resolution, resolution, gridFlag).transform(m);
  }
  GridsToBall(*this, grids, 6, ball, flag);
  return *this;
}

MeshBase& MeshBase::createHalfBall(const Ball& ball, UInt flag, Int resolution) {
  if (resolution < 0) resolution = 8;
  UInt gridFlag = flag & ~UInt(MESH_VTX_NORMAL | MESH_VTX_TANGENT | MESH_VTX_BINORMAL);
  MeshBase grids[5];
  Matrix top;
  static_cast<Matrix3&>(top).setFace(3);
  top.pos = (top.x + top.y + top.z) * -0.5f;
  grids[0].createGrid(resolution, resolution, gridFlag).transform(top);
  const Int faces[4] = {0, 1, 4, 5};
  for (Int i = 0; i < 4; i++) {
    Matrix m;
    static_cast<Matrix3&>(m).setFace(faces[i]);
    Vec z = m.z;
    static_cast<Matrix3&>(m).scale(Vec(1, 0.5f, 1));
    m.z = z;
    // There is no offset along m.y: the side grids start at the middle plane, since they cover
    // only half the height.
    m.pos = m.x * -0.5f - z * 0.5f;
    grids[i + 1].createGrid(resolution, resolution / 2, gridFlag).transform(m);
  }
  GridsToBall(*this, grids, 5, ball, flag);
  return *this;
}

}  // namespace OE
