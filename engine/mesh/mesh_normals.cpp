/*
 * Computes normals, tangents and binormals of a MeshBase from its positions, faces and UVs, and
 * searches the ids of its edges and faces. Each pass first makes sure that its target array
 * exists, then fills it in place. Vertex vectors are sums over the faces around a vertex,
 * normalized at the end. Tangents and binormals share one routine that needs vertex normals and
 * creates them if absent, so normals that are out of date must be renewed before it runs.
 */
#include "engine/core/memory.h"
#include "engine/math/plane.h"
#include "engine/math/triangle.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

void UpdateMaxId(Int& best, const VecI2* ids, Int n) {
  if (!ids) return;
  for (Int i = 0; i < n; i++) {
    if (ids[i].x > best) best = ids[i].x;
    if (ids[i].y > best) best = ids[i].y;
  }
}

Bool HasId(const VecI2* ids, Int n, Int id) {
  if (!ids) return false;
  for (Int i = 0; i < n; i++)
    if (ids[i].x == id || ids[i].y == id) return true;
  return false;
}

// The factors s and t that take the two UV edges of a face to one UV axis: the tangent
// (u grows) or the binormal (v grows).
void TangentFactors(Vec2 d1, Vec2 d2, Bool binormal, float& s, float& t) {
  // The edges are made unit length for the EPS test, and their lengths are divided out at the end.
  // UV edges (2, 0) and (0, 1) give the tangent s = 1 / 2 and t = 0.
  float l1 = d1.normalize(), l2 = d2.normalize();
  if (!binormal) {
    Vec2 p = Perp(d2);
    float k = Dot(d1, p);
    if (k > EPS || k < -EPS) {
      s = p.x / k;
      t = d2.x - s * Dot(d1, d2);
    } else {
      // Parallel UV edges define no axis, so the face adds nothing to its vertices.
      s = t = 0;
    }
  } else {
    Vec2 p = Perp(d1);
    float k = Dot(d2, p);
    if (k > EPS || k < -EPS) {
      t = p.y / k;
      s = d1.y - t * Dot(d1, d2);
    } else {
      s = t = 0;
    }
  }
  if (l1 != 0) s /= l1;
  if (l2 != 0) t /= l2;
}

void SetUVAxis(MeshBase& m, Bool binormal) {
  if (!m.vtxPos || !m.vtxTex0) return;
  if (!m.vtxNrm) m.setNormals();
  m.include(binormal ? MESH_VTX_BINORMAL : MESH_VTX_TANGENT);
  Vec* out = binormal ? m.vtxBin : m.vtxTan;
  if (!out) return;
  ZeroMem(out, m.vtxs * Int(sizeof(Vec)));
  const Vec* p = m.vtxPos;
  const Vec2* uv = m.vtxTex0;
  for (Int i = 0; i < m.tris && m.triInd; i++) {
    const VecI& f = m.triInd[i];
    float s, t;
    TangentFactors(uv[f.y] - uv[f.x], uv[f.z] - uv[f.x], binormal, s, t);
    Vec u = (p[f.y] - p[f.x]) * s + (p[f.z] - p[f.x]) * t;
    out[f.x] += u, out[f.y] += u, out[f.z] += u;
  }
  for (Int i = 0; i < m.quads && m.quadInd; i++) {
    const VecI4& f = m.quadInd[i];
    float s, t;
    // A quad takes its axis from its first three corners, but adds it to all four.
    TangentFactors(uv[f.y] - uv[f.x], uv[f.z] - uv[f.x], binormal, s, t);
    Vec u = (p[f.y] - p[f.x]) * s + (p[f.z] - p[f.x]) * t;
    out[f.x] += u, out[f.y] += u, out[f.z] += u, out[f.w] += u;
  }
  for (Int i = 0; i < m.vtxs; i++) {
    // Removes the part along the normal, so that the axis lies in the surface before it is
    // normalized.
    out[i] = PointOnPlane(out[i], m.vtxNrm[i]);
    out[i].normalize();
  }
}

}  // namespace

Int MeshBase::maxId() const {
  // This is the result when no id is above -1 or no id array exists.
  Int best = -1;
  UpdateMaxId(best, edgeId, edges);
  UpdateMaxId(best, triId, tris);
  UpdateMaxId(best, quadId, quads);
  return best;
}

Bool MeshBase::hasId(Int id) const {
  return HasId(edgeId, edges, id) || HasId(triId, tris, id) || HasId(quadId, quads, id);
}

MeshBase& MeshBase::setFaceNormals() {
  exclude(MESH_EDGE_NORMAL);
  include(MESH_TRI_NORMAL | MESH_QUAD_NORMAL);
  if (!vtxPos) return *this;
  for (Int i = 0; i < tris && triInd; i++) {
    const VecI& f = triInd[i];
    triNrm[i] = GetNormal(vtxPos[f.x], vtxPos[f.y], vtxPos[f.z]);
  }
  for (Int i = 0; i < quads && quadInd; i++) {
    const VecI4& f = quadInd[i];
    // The quad's normal comes from corners x, y and w; z does not affect it.
    quadNrm[i] = GetNormal(vtxPos[f.x], vtxPos[f.y], vtxPos[f.w]);
  }
  return *this;
}

MeshBase& MeshBase::setNormals() {
  include(MESH_VTX_NORMAL);
  if (!vtxNrm) return *this;
  ZeroMem(vtxNrm, vtxs * Int(sizeof(Vec)));
  if (vtxPos) {
    const Vec* p = vtxPos;
    for (Int i = 0; i < tris && triInd; i++) {
      // Sums are collected on the vertex that rep gives, so that duplicates share one smooth
      // normal. The cross products are not normalized, so larger faces weigh more.
      Int a = rep(triInd[i].x), b = rep(triInd[i].y), c = rep(triInd[i].z);
      Vec n = Cross(p[b] - p[a], p[c] - p[a]);
      vtxNrm[a] += n, vtxNrm[b] += n, vtxNrm[c] += n;
    }
    for (Int i = 0; i < quads && quadInd; i++) {
      const VecI4& q = quadInd[i];
      Int a = rep(q.x), b = rep(q.y), c = rep(q.z), d = rep(q.w);
      Vec na = Cross(p[b] - p[a], p[d] - p[a]);  // triangle a, b, d
      Vec nb = Cross(p[c] - p[b], p[d] - p[b]);  // triangle b, c, d
      vtxNrm[a] += na;
      vtxNrm[b] += na + nb;
      vtxNrm[c] += nb;
      vtxNrm[d] += na + nb;
    }
  }
  Normalize(vtxNrm, vtxs);
  // Duplicates received no sums of their own and take the finished normal of the vertex they stand
  // for.
  if (vtxDup)
    for (Int i = 0; i < vtxs; i++) vtxNrm[i] = vtxNrm[vtxDup[i]];
  return *this;
}

MeshBase& MeshBase::setTangents() {
  SetUVAxis(*this, false);
  return *this;
}

MeshBase& MeshBase::setBinormals() {
  SetUVAxis(*this, true);
  return *this;
}

}  // namespace OE
