/*
 * Converts the faces of a mesh between triangles and quads. trisToQuads collects neighbouring
 * triangles whose normals agree within a cosine limit and that form a convex quad, then joins them
 * greedily in sorted order; quadsToTris splits quads whose two halves bend past the limit. Both
 * build the new faces in a temporary MeshBase, hand them over with SwapFaces, and drop the
 * adjacency, which describes the old faces.
 */
#include "engine/core/array.h"
#include "engine/core/sort.h"
#include "engine/math/triangle.h"
#include "engine/mesh/face_corners.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

struct QuadCandidate {
  Int tri, neighbor;
  float length2;  // squared length of the shared edge
};

Int CompareCandidate(const void* a, const void* b) {
  return Compare(static_cast<const QuadCandidate*>(a)->length2,
                 static_cast<const QuadCandidate*>(b)->length2);
}

// Side j of triangle ti that runs opposite to side k of tn (first j, then first k from 2).
Bool SharedSide(const VecI& ti, const VecI& tn, Int jFrom, Int jTo, Int& j, Int& k) {
  // Neighbours with the same winding run along their shared side in opposite directions, so its
  // ends are compared crosswise.
  for (j = jFrom; j >= jTo; j--)
    for (k = 2; k >= 0; k--)
      if (Corner(ti, j) == Corner(tn, (k + 1) % 3) && Corner(ti, (j + 1) % 3) == Corner(tn, k))
        return true;
  return false;
}

}  // namespace

MeshBase& MeshBase::trisToQuads(float cos) {
  if (tris <= 0) return *this;
  setAdjacencies();
  setFaceNormals();
  const Vec* p = vtxPos;
  Memb<QuadCandidate> cands(1024);
  for (Int i = 0; i < tris; i++) {
    const VecI& ti = triInd[i];
    for (Int j = 2; j >= 0; j--) {
      Int n = Corner(triAdjFace[i], j);
      if (n < 0 || n <= i) continue;
      if (Dot(triNrm[n], triNrm[i]) < cos) continue;
      const VecI& tn = triInd[n];
      Int jj, k;
      if (!SharedSide(ti, tn, j, j, jj, k)) continue;
      Int A = Corner(ti, j), B = Corner(ti, (j + 1) % 3), C = Corner(ti, (j + 2) % 3);
      Int O = Corner(tn, (k + 2) % 3);
      // A and B must lie on opposite sides of the diagonal from C to O, or the quad is not convex.
      // In a unit square with normal (0, 0, 1), C (0, 0), O (1, 1), A (1, 0) and B (0, 1), P is
      // (-1, 1, 0) and the dots are 1 for B and -1 for A.
      Vec P = Cross(triNrm[i], p[O] - p[C]);
      if (Dot(p[B] - p[C], P) > EPS && Dot(p[A] - p[C], P) < -EPS)
        *cands.addNew() = {i, n, Dist2(p[A], p[B])};
    }
  }
  if (!cands.count) return *this;
  exclude(MESH_ADJACENCY);
  Sort(cands, CompareCandidate, true);
  Mems<Int> partner;
  partner.setCount(tris);
  for (Int i = 0; i < tris; i++) partner[i] = -1;
  Int joined = 0;
  for (Int c = 0; c < cands.count; c++) {
    const QuadCandidate& q = cands[c];
    // A triangle joins at most one quad; candidates earlier in the sorted order win.
    if (partner[q.tri] < 0 && partner[q.neighbor] < 0) {
      partner[q.tri] = q.neighbor;
      partner[q.neighbor] = q.tri;
      joined += 2;
    }
  }
  MeshBase n;
  // joined counts triangles, not pairs: 10 triangles with 3 pairs leave 4 and add 3 quads.
  n.tris = tris - joined;
  n.quads = quads + joined / 2;
  n.include(MESH_TRI_INDEXES | MESH_QUAD_INDEXES);
  Int t = 0, q = 0;
  for (Int i = 0; i < tris; i++)
    if (partner[i] < 0) n.triInd[t++] = triInd[i];
  for (Int i = 0; i < quads; i++) n.quadInd[q++] = quadInd[i];
  for (Int i = 0; i < tris; i++) {
    Int o = partner[i];
    if (o <= i) continue;  // no partner, or the pair was written from its lower triangle
    const VecI &ti = triInd[i], &tn = triInd[o];
    Int j, k;
    SharedSide(ti, tn, 2, 0, j, k);
    // Triangles (0, 1, 2) and (1, 0, 3) give the quad (3, 1, 2, 0). This keeps the winding and
    // puts the shared side between y and w, where quadsToTris cuts.
    n.quadInd[q++] = VecI4(Corner(tn, (k + 2) % 3), Corner(ti, (j + 1) % 3),
                           Corner(ti, (j + 2) % 3), Corner(ti, j));
  }
  MeshComponents::SwapFaces(*this, n);
  return *this;
}

MeshBase& MeshBase::quadsToTris(float cos) {
  if (quads <= 0) return *this;
  // When triangles exist, the mesh is left alone if only one of the two kinds has indexes or only
  // one has normals.
  if (tris > 0 && ((!triInd != !quadInd) || (!triNrm != !quadNrm))) return *this;
  exclude(MESH_ADJACENCY);
  const Vec* p = vtxPos;
  Mems<Byte> split;
  split.setCount(quads);
  Int splits = 0;
  for (Int i = 0; i < quads; i++) {
    const VecI4& q = quadInd[i];
    // A cos above 1 splits every quad, as do missing positions. With cos 0.5, a flat quad (dot 1)
    // stays and one folded by 90 degrees (dot 0) is split.
    split[i] = cos > 1 || !p ||
               Dot(GetNormal(p[q.y], p[q.z], p[q.w]), GetNormal(p[q.x], p[q.y], p[q.w])) < cos;
    splits += split[i];
  }
  if (!splits) return *this;
  UInt f = flag();
  UInt tri = (f & MESH_TRI_ALL) | MESH_TRI_INDEXES;
  if (quadNrm) tri |= MESH_TRI_NORMAL;
  if (quadFlag) tri |= MESH_TRI_FLAGS;
  if (quadId) tri |= MESH_TRI_IDS;
  MeshBase n;
  n.tris = tris + splits * 2;
  n.quads = quads - splits;
  n.include(tri | (f & MESH_QUAD_ALL));
  copyTris(n, *this);
  Mems<Byte> keep;
  keep.setCount(quads);
  for (Int i = 0; i < quads; i++) keep[i] = !split[i];
  copyQuads(n, *this, keep.data);
  // Kinds that lack what the other kind has get zeros.
  if (n.triFlag && !triFlag) ZeroMem(n.triFlag, tris);
  if (n.triId && !triId) ZeroMem(n.triId, tris * Int(sizeof(VecI2)));
  if (n.triNrm && !triNrm) ZeroMem(n.triNrm, tris * Int(sizeof(Vec)));
  Int t = tris;
  for (Int i = 0; i < quads; i++) {
    if (!split[i]) continue;
    const VecI4& q = quadInd[i];
    n.triInd[t] = VecI(q.x, q.y, q.w);
    n.triInd[t + 1] = VecI(q.w, q.y, q.z);
    // Both halves inherit the quad's normal, flags and id, or zeros where quads have none.
    for (Int h = t; h < t + 2; h++) {
      if (n.triNrm) n.triNrm[h] = quadNrm ? quadNrm[i] : Vec(0, 0, 0);
      if (n.triFlag) n.triFlag[h] = quadFlag ? quadFlag[i] : 0;
      if (n.triId) n.triId[h] = quadId ? quadId[i] : VecI2(0, 0);
    }
    t += 2;
  }
  MeshComponents::SwapFaces(*this, n);
  return *this;
}

}  // namespace OE
