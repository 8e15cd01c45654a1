/*
 * Changes the arrays of a mesh in place: moving, scaling, turning, mirroring, flipping and
 * blending by bones. Most methods hand one operation for points and one for directions to a shared
 * walker, which skips arrays the mesh lacks. Mirroring, axis change and reversal also reverse the
 * stored index order, so that the winding of the faces keeps agreeing with their normals.
 */
#include "engine/math/matrix.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

void ReverseWindings(MeshBase& m) {
  if (m.edgeInd) Reverse(m.edgeInd, m.edges);
  if (m.triInd) Reverse(m.triInd, m.tris);
  if (m.quadInd) Reverse(m.quadInd, m.quads);
}

// Calls f(array, count) for each present point array, then g(array, count) for each direction.
template <typename P, typename D>
void ForArrays(MeshBase& m, P points, D dirs) {
  if (m.vtxPos) points(m.vtxPos, m.vtxs);
  if (m.vtxPos2) points(m.vtxPos2, m.vtxs);
  if (m.vtxNrm) dirs(m.vtxNrm, m.vtxs);
  if (m.vtxTan) dirs(m.vtxTan, m.vtxs);
  if (m.vtxBin) dirs(m.vtxBin, m.vtxs);
  if (m.edgeNrm) dirs(m.edgeNrm, m.edges);
  if (m.triNrm) dirs(m.triNrm, m.tris);
  if (m.quadNrm) dirs(m.quadNrm, m.quads);
}

void NegateU(Vec2* uv, Int n) {
  if (uv) NegateX(uv, n);
}

}  // namespace

void MeshBase::scale(const Vec& s) {
  auto pts = [&](Vec* p, Int n) {
    for (Int i = 0; i < n; i++) p[i] *= s;
  };
  ForArrays(*this, pts, [](Vec*, Int) {});
}

void MeshBase::scaleMove(const Vec& scale, const Vec& move) {
  auto pts = [&](Vec* p, Int n) {
    for (Int i = 0; i < n; i++) p[i] = p[i] * scale + move;
  };
  ForArrays(*this, pts, [](Vec*, Int) {});
}

MeshBase& MeshBase::transform(const Matrix& m) {
  Matrix3 m3 = m;
  // Directions must turn with the matrix but not take its scale, so they get a copy with axes of
  // length one; points get the full matrix.
  m3.normalize();
  ForArrays(*this, [&](Vec* p, Int n) { Transform(p, m, n); },
            [&](Vec* d, Int n) { Transform(d, m3, n); });
  return *this;
}

MeshBase& MeshBase::mirrorX() {
  auto all = [](Vec* v, Int n) { NegateX(v, n); };
  ForArrays(*this, all, all);
  ReverseWindings(*this);
  return *this;
}

MeshBase& MeshBase::changeAxes() {
  auto all = [](Vec* v, Int n) { ChangeAxes(v, n); };
  ForArrays(*this, all, all);
  ReverseWindings(*this);
  return *this;
}

MeshBase& MeshBase::reverse() {
  if (vtxNrm) Negate(vtxNrm, vtxs);
  if (edgeNrm && !edgeFlag) Negate(edgeNrm, edges);
  if (triNrm) Negate(triNrm, tris);
  if (quadNrm) Negate(quadNrm, quads);
  ReverseWindings(*this);
  // Without binormals the tangent and U change sign together, so the tangent still points towards
  // growing U.
  if (vtxTan && !vtxBin) {
    Negate(vtxTan, vtxs);
    NegateU(vtxTex0, vtxs);
    NegateU(vtxTex1, vtxs);
    NegateU(vtxTex2, vtxs);
  }
  return *this;
}

MeshBase& MeshBase::animate(const Matrix* matrices, Int count) {
  if (!matrices || count <= 0 || !vtxBone || !vtxBlend) return *this;
  for (Int i = 0; i < vtxs; i++) {
    // A bone index past the matrices falls back to matrices[0], which is why an empty list has
    // returned above.
    const Matrix& m0 = matrices[vtxBone[i].x < count ? vtxBone[i].x : 0];
    const Matrix& m1 = matrices[vtxBone[i].y < count ? vtxBone[i].y : 0];
    float w = vtxBlend[i];
    auto point = [&](Vec* p) {
      // With w = 0.25 the point is a quarter of the first bone's result and three quarters of the
      // second's.
      if (p) p[i] = (p[i] * m0) * w + (p[i] * m1) * (1 - w);
    };
    auto dir = [&](Vec* d) {
      if (!d) return;
      d[i] = (d[i] * static_cast<const Matrix3&>(m0)) * w +
             (d[i] * static_cast<const Matrix3&>(m1)) * (1 - w);
      // Blending two directions that differ shortens the result.
      d[i].normalize();
    };
    point(vtxPos);
    point(vtxPos2);
    dir(vtxNrm);
    dir(vtxTan);
    dir(vtxBin);
  }
  return *this;
}

}  // namespace OE
