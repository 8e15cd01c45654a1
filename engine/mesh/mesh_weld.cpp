/*
 * Merges vertices found to be duplicates, removes faces that have collapsed, and rewrites texture
 * coordinates and bone indices. Welding and degenerate removal share one scheme: mark what to
 * keep, turn a failing quad into one triangle where possible, build a new set with the kept
 * triangles first and the made ones behind them, then swap it in. Welding also renumbers the
 * vertices, so its faces go through an old-to-new table, while degenerate removal leaves the
 * vertices alone and exchanges only the faces.
 */
#include "engine/core/array.h"
#include "engine/core/memory.h"
#include "engine/math/triangle.h"
#include "engine/mesh/face_corners.h"
#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

Bool Distinct(Int a, Int b, Int c) { return a != b && b != c && c != a; }

// The triangle set of dest: kept triangles of src (selected by keep, already copied by
// copyTris) first, then the triangles made from quads. made[k] is the source quad of
// triangle k after the kept ones; madeInd its corners. Components the triangles lacked get
// keptId for the kept ones; components the quads lack get madeId for the made ones.
void FillMadeTris(MeshBase& dest, const MeshBase& src, Int kept, const Int* made,
                  const VecI* madeInd, Int madeCount, VecI2 keptId, VecI2 madeId,
                  Bool computeNormals) {
  for (Int k = 0; k < madeCount; k++) dest.triInd[kept + k] = madeInd[k];
  auto triNormal = [&](Int t) {
    const VecI& f = dest.triInd[t];
    return GetNormal(dest.vtxPos[f.x], dest.vtxPos[f.y], dest.vtxPos[f.z]);
  };
  if (dest.triNrm) {
    // Where the source has normals, copyTris has already filled the kept part, so only the part
    // for made triangles is left to write.
    if (!src.triNrm)
      for (Int t = 0; t < kept; t++) dest.triNrm[t] = computeNormals ? triNormal(t) : Vec(0, 0, 0);
    for (Int k = 0; k < madeCount; k++)
      dest.triNrm[kept + k] = src.quadNrm ? src.quadNrm[made[k]]
                              : computeNormals ? triNormal(kept + k)
                                               : Vec(0, 0, 0);
  }
  if (dest.triFlag) {
    if (!src.triFlag) ZeroMem(dest.triFlag, kept);
    for (Int k = 0; k < madeCount; k++) dest.triFlag[kept + k] = src.quadFlag ? src.quadFlag[made[k]] : 0;
  }
  if (dest.triId) {
    if (!src.triId)
      for (Int t = 0; t < kept; t++) dest.triId[t] = keptId;
    for (Int k = 0; k < madeCount; k++) dest.triId[kept + k] = src.quadId ? src.quadId[made[k]] : madeId;
  }
}

// The components of the new triangle set: the triangles' own, and when quads turned into
// triangles also those the quads have.
UInt TriComponents(const MeshBase& m, Int madeCount) {
  UInt f = m.flag();
  UInt tri = f & MESH_TRI_ALL;
  // A mesh of quads alone has no triangle arrays, so the indexes are asked for explicitly once a
  // quad becomes a triangle.
  if (madeCount) {
    tri |= MESH_TRI_INDEXES;
    if (f & MESH_QUAD_NORMAL) tri |= MESH_TRI_NORMAL;
    if (f & MESH_QUAD_FLAGS) tri |= MESH_TRI_FLAGS;
    if (f & MESH_QUAD_IDS) tri |= MESH_TRI_IDS;
  }
  return tri;
}

}  // namespace

MeshBase& MeshBase::weldVtx(UInt flag, float eps, Bool removeDegenerate) {
  return weldVtx(flag, eps, removeDegenerate, false);
}

MeshBase& MeshBase::weldVtx(UInt flag, float eps, Bool removeDegenerate, Bool planar) {
  // Written as a negated test so that a NaN tolerance is refused along with negative ones.
  if (!(eps >= 0)) return *this;
  if (planar)
    findVtxDups2D(flag, eps);
  else
    findVtxDups(flag, eps);
  if (!vtxDup) return *this;
  Mems<Byte> keepVtx;
  keepVtx.setCount(vtxs);
  // A vertex whose entry in vtxDup is its own index stands for its group and stays; the others
  // point to the vertex they merge into.
  for (Int i = 0; i < vtxs; i++) keepVtx[i] = vtxDup[i] == i;
  Int keptVtxs = CountSet(keepVtx.data, vtxs);
  if (keptVtxs == vtxs) {
    exclude(MESH_ADJACENCY_DUP);
    return *this;
  }
  Mems<Int> remap;
  remap.setCount(vtxs);
  RunningIndex(keepVtx.data, vtxs, remap.data);
  // Merged vertices take the new index of their representative, whose own entry is unchanged by
  // this step, so working in place is fine. With vtxDup = {0, 1, 0, 3} the kept vertices 0, 1 and
  // 3 become 0, 1 and 2, and vertex 2 becomes 0. This has to come before vtxDup is dropped.
  for (Int i = 0; i < vtxs; i++) remap[i] = remap[vtxDup[i]];
  exclude(MESH_ADJACENCY_DUP);

  // Quads: kept whole, turned into the first triangle of distinct corners, or dropped.
  Mems<Byte> keepQuad, keepTri, keepEdge;
  Mems<Int> made;
  Mems<VecI> madeInd;
  keepQuad.setCount(quads);
  made.setCount(quads);
  madeInd.setCount(quads);
  Int madeCount = 0;
  for (Int i = 0; i < quads; i++) {
    const VecI4& q = quadInd[i];
    Int a = remap[q.x], b = remap[q.y], c = remap[q.z], d = remap[q.w];
    // All six pairs are compared, since opposite corners can merge as well as neighbouring ones.
    keepQuad[i] = a != b && a != c && a != d && b != c && b != d && c != d;
    if (keepQuad[i]) continue;
    // Corners 5, 5, 6, 7 fail the first two choices because a equals b, and the third gives the
    // triangle 5, 6, 7. A quad with fewer than three distinct corners passes none and disappears.
    const VecI options[4] = {VecI(a, b, d), VecI(a, b, c), VecI(b, c, d), VecI(c, d, a)};
    for (const VecI& t : options)
      if (Distinct(t.x, t.y, t.z)) {
        made[madeCount] = i;
        madeInd[madeCount++] = t;
        break;
      }
  }
  keepTri.setCount(tris);
  for (Int i = 0; i < tris; i++) {
    const VecI& t = triInd[i];
    keepTri[i] = Distinct(remap[t.x], remap[t.y], remap[t.z]);
  }
  keepEdge.setCount(edges);
  for (Int i = 0; i < edges; i++) keepEdge[i] = edgeInd && remap[edgeInd[i].x] != remap[edgeInd[i].y];

  Int keptTris = CountSet(keepTri.data, tris);
  UInt f = this->flag();
  MeshBase n(keptVtxs, CountSet(keepEdge.data, edges), keptTris + madeCount,
             CountSet(keepQuad.data, quads),
             (f & (MESH_VTX_ALL | MESH_EDGE_ALL | MESH_QUAD_ALL)) | TriComponents(*this, madeCount));
  copyVtxs(n, *this, keepVtx.data);
  copyEdges(n, *this, keepEdge.data);
  copyTris(n, *this, keepTri.data);
  copyQuads(n, *this, keepQuad.data);
  if (n.edgeInd) Remap(&n.edgeInd[0].x, n.edges * 2, remap.data);
  if (n.quadInd) Remap(&n.quadInd[0].x, n.quads * 4, remap.data);
  // Only the kept triangles still hold old indices. The made ones were built from remapped
  // corners, so they are added afterwards and must not be remapped again.
  if (n.triInd) Remap(&n.triInd[0].x, keptTris * 3, remap.data);
  if (n.tris) FillMadeTris(n, *this, keptTris, made.data, madeInd.data, madeCount, VecI2(0, 0), VecI2(-1, -1), false);
  if (removeDegenerate) n.removeDegenerateFaces();
  return swap(n);
}

// Without positions nothing can be judged and the mesh stays as it is. Vertices are never removed
// here, even if no face uses them any longer.
MeshBase& MeshBase::removeDegenerateFaces() {
  const Vec* p = vtxPos;
  if (!p) return *this;
  Mems<Byte> keepTri, keepQuad;
  keepTri.setCount(tris);
  for (Int i = 0; i < tris; i++) {
    const VecI& t = triInd[i];
    // Checks the indices as well as the shape, so a triangle that names a vertex twice goes
    // whatever TriValid says of its positions.
    keepTri[i] = Distinct(t.x, t.y, t.z) && TriValid(p[t.x], p[t.y], p[t.z]);
  }
  keepQuad.setCount(quads);
  Mems<Int> made;
  Mems<VecI> madeInd;
  made.setCount(quads);
  madeInd.setCount(quads);
  Int madeCount = 0;
  for (Int i = quads - 1; i >= 0; i--) {  // made triangles in descending order of quads
    const VecI4& q = quadInd[i];
    keepQuad[i] = Quad(p[q.x], p[q.y], p[q.z], p[q.w]).valid();
    if (keepQuad[i]) continue;
    const VecI options[4] = {VecI(q.x, q.y, q.w), VecI(q.y, q.z, q.w), VecI(q.x, q.y, q.z),
                             VecI(q.z, q.w, q.x)};
    for (const VecI& t : options)
      if (TriValid(p[t.x], p[t.y], p[t.z])) {
        made[madeCount] = i;
        madeInd[madeCount++] = t;
        break;
      }
  }
  Int keptTris = CountSet(keepTri.data, tris), keptQuads = CountSet(keepQuad.data, quads);
  if (keptTris == tris && keptQuads == quads) return *this;
  // Adjacency refers to faces by number, and those numbers are about to change.
  exclude(MESH_ADJACENCY);
  UInt f = flag();
  MeshBase n;
  n.tris = keptTris + madeCount;
  n.quads = keptQuads;
  n.include((f & MESH_QUAD_ALL) | TriComponents(*this, madeCount));
  n.vtxPos = vtxPos;  // borrowed for the made triangles' normals
  copyTris(n, *this, keepTri.data);
  copyQuads(n, *this, keepQuad.data);
  if (n.tris) FillMadeTris(n, *this, keptTris, made.data, madeInd.data, madeCount, VecI2(0, 0), VecI2(0, 0), true);
  // The positions still belong to this mesh, so n has to let go of them before the swap and before
  // its own destruction.
  n.vtxPos = nullptr;
  MeshComponents::SwapFaces(*this, n);
  return *this;
}

MeshBase& MeshBase::texMap(float scale, Int channel) {
  if (channel < 0 || channel > 2 || !vtxPos) return *this;
  UInt bit = channel == 0 ? MESH_VTX_UV0 : channel == 1 ? MESH_VTX_UV1 : MESH_VTX_UV2;
  include(bit);
  Vec2* uv = channel == 0 ? vtxTex0 : channel == 1 ? vtxTex1 : vtxTex2;
  if (!uv) return *this;
  // V runs against Y: with scale 0.5 the position (3, 1) gets the coordinates (1.5, 0.5).
  for (Int i = 0; i < vtxs; i++) uv[i] = Vec2(vtxPos[i].x * scale, 1 - vtxPos[i].y * scale);
  return *this;
}

MeshBase& MeshBase::texScale(const Vec2& scale, Int channel) {
  Vec2* uv = channel == 0 ? vtxTex0 : channel == 1 ? vtxTex1 : channel == 2 ? vtxTex2 : nullptr;
  if (!uv) return *this;
  for (Int i = 0; i < vtxs; i++) uv[i] *= scale;
  return *this;
}

MeshBase& MeshBase::boneRemap(const _Memc<>& remap) {
  if (!vtxBone) return *this;
  // Vertices store bone numbers plus one, with 0 for no bone. A stored 3 therefore reads remap[2]:
  // a 7 there is stored as 8, while 255 means the bone is gone and gives 0, as does an index past
  // the table.
  auto map = [&](Byte& b) {
    if (!b) return;
    Int i = b - 1;
    if (i < remap.count) {
      Byte to = *static_cast<const Byte*>(remap[i]);
      b = to == 255 ? 0 : Byte(to + 1);
    } else {
      b = 0;
    }
  };
  for (Int i = 0; i < vtxs; i++) {
    ByteVec4& v = vtxBone[i];
    map(v.x), map(v.y), map(v.z), map(v.w);
  }
  return *this;
}

}  // namespace OE
