/*
 * Cuts triangle and quad geometry by planes, either keeping what lies behind all of them or
 * dividing it in two along one. The transformed bounding box is tested first, so geometry wholly
 * on one side is dropped or copied without touching its faces. Otherwise each face becomes a
 * polygon in the target space, is clipped plane by plane, and the surviving polygons are
 * triangulated and welded into a new base. The face code is a template over bare positions or full
 * vertices, the cheaper form being chosen when nothing but positions is wanted. The mesh functions
 * repeat this for each part of each LOD, then rebuild the box and carry the centre over.
 */
#include "editor/world/mesh_clip.h"

#include <utility>

#include "engine/mesh/polygon.h"

namespace OE::Edit {

namespace {

// The vertex components a clipped base can carry: never the duplicate links.
constexpr UInt CLIP_VTX = MESH_VTX_ALL & ~MESH_VTX_FIRST_DUP;

// These overloads, with those of Along, are what ClipBy needs of a vertex type; they let one
// clipper serve positions and full vertices.
const Vec& PosOf(const Vec& v) { return v; }
const Vec& PosOf(const MeshVertex& v) { return v.pos; }

Vec Along(const Vec& a, const Vec& b, float t) { return a + (b - a) * t; }
MeshVertex Along(const MeshVertex& a, const MeshVertex& b, float t) {
  MeshVertex v;
  return v.lerp(a, b, t);
}

// Sutherland-Hodgman against one plane, keeping the points whose distance times side is 0 or
// less; a vertex on the plane stays, a new vertex appears only where an edge truly crosses.
template <typename T>
void ClipBy(const _Memc<T>& in, const Plane& plane, double side, _Memc<T>& out) {
  // The output is emptied first, so it must not be the input list.
  out.clear();
  const Int n = in.count;
  for (Int i = 0; i < n; i++) {
    const T& prev = in[(i + n - 1) % n];
    const T& cur = in[i];
    // A side of -1 flips both distances, which keeps the other half with the same tests.
    const double dp = Dist(PosOf(prev), plane) * side, dc = Dist(PosOf(cur), plane) * side;
    // Opposite signs make the divisor nonzero and put t between 0 and 1: distances -1 and 3 give
    // -1 / -4 = 0.25, a quarter of the way from prev. The crossing is added before cur, which
    // preserves the winding.
    if ((dp < 0 && dc > 0) || (dp > 0 && dc < 0)) out.add(Along(prev, cur, float(dp / (dp - dc))));
    if (dc <= 0) out.add(cur);
  }
}

// The polygon of one face, transformed.
struct FaceSource {
  const MeshBase& src;
  const Matrix* m;
  Matrix3 m3;

  FaceSource(const MeshBase& src, const Matrix* m) : src(src), m(m) {
    if (m) {
      // Vertex directions need the rotation without the scale, so a normalised copy is kept beside
      // the full matrix, which moves the positions.
      m3 = *m;
      m3.normalize();
    }
  }
  void get(const Int* ind, Int n, _Memc<Vec>& poly) const {
    poly.clear();
    for (Int i = 0; i < n; i++) {
      Vec v = src.vtxPos[ind[i]];
      if (m) v *= *m;
      poly.add(v);
    }
  }
  void get(const Int* ind, Int n, _Memc<MeshVertex>& poly) const {
    poly.clear();
    for (Int i = 0; i < n; i++) {
      MeshVertex v = src.getVtx(ind[i]);
      if (m) v.transform(*m, m3);
      poly.add(v);
    }
  }
  // Calls f(indexes, count) for every triangle and quad, from the last to the first.
  template <typename F>
  void forFaces(F f) const {
    // The face is passed as a pointer to its first index, relying on the indexes lying one after
    // another in memory.
    if (src.quadInd)
      for (Int i = src.quads - 1; i >= 0; i--) f(&src.quadInd[i].x, 4);
    if (src.triInd)
      for (Int i = src.tris - 1; i >= 0; i--) f(&src.triInd[i].x, 3);
  }
  // Has to pass before get(), which reads the vertices unchecked; a face with an index out of
  // range is skipped by the callers.
  Bool valid(const Int* ind, Int n) const {
    for (Int i = 0; i < n; i++)
      if (ind[i] < 0 || ind[i] >= src.vtxs) return false;
    return src.vtxPos != nullptr;
  }
};

// The flag is ignored here, as bare positions have no other components to select.
void Build(const Memb<_Memc<Vec>>& polys, MeshBase& out, UInt, float weld) { Triangulate(polys, out, weld, true); }
void Build(const Memb<_Memc<MeshVertex>>& polys, MeshBase& out, UInt flag, float weld) {
  Triangulate(polys, out, flag | MESH_VTX_POSITION, weld, true);
}

template <typename T>
void ClipFaces(const MeshBase& src, const Matrix* m, MeshBase& out, const Plane* planes, Int count,
               UInt flag, float weld) {
  FaceSource faces(src, m);
  Memb<_Memc<T>> kept(32);
  _Memc<T> a, b;
  faces.forFaces([&](const Int* ind, Int n) {
    if (!faces.valid(ind, n)) return;
    faces.get(ind, n, a);
    // Stops as soon as nothing of the polygon remains. The swap makes each result the input of the
    // next plane, so a holds the final polygon.
    for (Int p = count - 1; p >= 0 && a.count; p--) {
      ClipBy(a, planes[p], 1, b);
      std::swap(a, b);
    }
    // A face that merely touches a plane with a corner or an edge leaves one or two points, which
    // form no surface.
    if (a.count >= 3) *kept.addNew() = a;
  });
  // The faces are read from src until here, so out is replaced only at the end and may be src
  // itself.
  MeshBase temp;
  Build(kept, temp, flag, weld);
  out.swap(temp);
}

template <typename T>
void SplitFaces(const MeshBase& src, const Matrix* m, MeshBase& first, MeshBase& second, const Plane& plane,
                UInt flag, float weld) {
  FaceSource faces(src, m);
  Memb<_Memc<T>> pos(32), neg(32);
  _Memc<T> poly, part;
  faces.forFaces([&](const Int* ind, Int n) {
    if (!faces.valid(ind, n)) return;
    faces.get(ind, n, poly);
    // ClipBy keeps points on the plane for both sides, so a face lying in the plane would end up
    // in both halves. Requiring a vertex truly above sends such a face to the negative half alone.
    Bool above = false;
    for (Int i = 0; i < poly.count; i++)
      if (Dist(PosOf(poly[i]), plane) > 0) above = true;
    ClipBy(poly, plane, 1, part);
    if (part.count >= 3) *neg.addNew() = part;
    if (!above) return;
    ClipBy(poly, plane, -1, part);
    if (part.count >= 3) *pos.addNew() = part;
  });
  // Both halves are finished before either output is replaced, since one of them may be the
  // source.
  MeshBase a, b;
  Build(pos, a, flag, weld);
  Build(neg, b, flag, weld);
  first.swap(a);
  second.swap(b);
}

Matrix Placement(const Matrix* m) {
  Matrix id;
  return m ? *m : id.identity();
}

// Box against the planes: 0 when every corner is outside one plane, 1 when no corner is
// outside any, 2 otherwise.
Int BoxTest(const Box& box, const Matrix* m, const Plane* planes, Int count) {
  Vec corners[8];
  OrientedBox(box, Placement(m)).toCorners(corners);
  Bool anyOutside = false;
  for (Int p = count - 1; p >= 0; p--) {
    Bool outside = false, inside = false;
    for (const Vec& c : corners) (Dist(c, planes[p]) > 0 ? outside : inside) = true;
    // A single plane with every corner beyond it is enough to reject the box. A box outside the
    // planes only in combination returns 2, and clipping its faces then yields nothing. With no
    // planes the result is 1.
    if (!inside) return 0;
    anyOutside |= outside;
  }
  return anyOutside ? 2 : 1;
}

// The vertex components of a full clip: those the source has and the mask selects.
UInt VtxFlag(const MeshBase& src, UInt mask) { return src.flag() & mask & CLIP_VTX; }

void CopyWhole(const MeshBase& src, const Matrix* m, MeshBase& out, UInt mask) {
  MeshBase temp;
  temp.create(src, mask & ~MESH_VTX_FIRST_DUP);
  if (m) temp.transform(*m);
  out.swap(temp);
}

Bool PositionsOnly(const MeshBase& src, UInt mask) { return !(VtxFlag(src, mask) & ~MESH_VTX_POSITION); }

void SplitBase(const MeshBase& src, const Matrix* m, MeshBase& first, MeshBase& second, const Plane& plane,
               UInt mask, float weld) {
  if (PositionsOnly(src, mask))
    SplitFaces<Vec>(src, m, first, second, plane, 0, weld);
  else
    SplitFaces<MeshVertex>(src, m, first, second, plane, VtxFlag(src, mask), weld);
}

// The part's editable geometry, read back from its render data when it has none.
const MeshBase& PartBase(const MeshPart& part, MeshBase& scratch) {
  // The result may refer to scratch, so it holds only until the next call with the same scratch.
  // Render data is read back just when the part has no base vertices of its own.
  if (part.base.vtxs > 0 || !part.render.vtxs()) return part.base;
  scratch.create(part.render);
  return scratch;
}

Bool HasFaces(const MeshBase& b) { return b.tris > 0 || b.quads > 0; }

// A copy of every part, transformed; LODs keep their distances.
void CopyMesh(const Mesh& src, const Matrix* m, Mesh& out, UInt mask) {
  Mesh temp;
  src.copyParams(temp);
  temp.setLods(src.lodCount());
  MeshBase scratch;
  for (Int l = 0; l < src.lodCount(); l++) {
    const MeshLod& s = src.lod(l);
    MeshLod& d = temp.lod(l);
    d.dist = s.dist;
    for (Int i = 0; i < s.parts.count; i++) {
      MeshPart& part = d.addPart();
      s.parts[i].copyParams(part);
      CopyWhole(PartBase(s.parts[i], scratch), m, part.base, mask);
    }
  }
  temp.setBox();
  out.swap(temp);
}

void DropEmptyLods(Mesh& mesh) {
  // Goes backwards because a removal shifts the later LODs, and leaves at least one LOD even if it
  // is empty.
  for (Int l = mesh.lodCount() - 1; l >= 0 && mesh.lodCount() > 1; l--)
    if (!mesh.lod(l).parts.count) mesh.removeLod(l);
}

void FinishMesh(const Mesh& src, const Matrix* m, Mesh& mesh) {
  DropEmptyLods(mesh);
  mesh.setBox();
  // The centre is the source's, transformed, not that of the cut geometry, so pieces of one mesh
  // share the same centre.
  mesh.center = src.center;
  if (m) mesh.center *= *m;
}

}  // namespace

void ClipPositions(const MeshBase& src, const Matrix* m, MeshBase& out, const Plane* planes, Int count,
                   float weld) {
  // A source without vertices has no box to test and is treated as lying outside.
  switch (src.vtxs > 0 ? BoxTest(Box(src), m, planes, count) : 0) {
    case 0: out.del(); return;
    case 1: CopyWhole(src, m, out, CLIP_POSITIONS); return;
    default: ClipFaces<Vec>(src, m, out, planes, count, 0, weld);
  }
}

void ClipMeshBase(const MeshBase& src, const Matrix* m, MeshBase& out, const Plane* planes, Int count,
                  UInt mask, float weld) {
  if (PositionsOnly(src, mask)) return ClipPositions(src, m, out, planes, count, weld);
  switch (src.vtxs > 0 ? BoxTest(Box(src), m, planes, count) : 0) {
    case 0: out.del(); return;
    case 1: CopyWhole(src, m, out, mask); return;
    default: ClipFaces<MeshVertex>(src, m, out, planes, count, VtxFlag(src, mask), weld);
  }
}

void ClipMesh(const Mesh& src, const Matrix* m, Mesh& out, const Plane* planes, Int count, UInt mask,
              float weld) {
  // The decision rests on the mesh's stored box, which must enclose its parts: one that is too
  // small could drop or keep geometry that should be cut.
  switch (BoxTest(src.box, m, planes, count)) {
    case 0: out.del(); return;
    case 1: CopyMesh(src, m, out, mask); return;
    default: break;
  }
  Mesh temp;
  src.copyParams(temp);
  temp.setLods(src.lodCount());
  MeshBase scratch, clipped;
  for (Int l = 0; l < src.lodCount(); l++) {
    const MeshLod& s = src.lod(l);
    MeshLod& d = temp.lod(l);
    d.dist = s.dist;
    for (Int i = 0; i < s.parts.count; i++) {
      ClipMeshBase(PartBase(s.parts[i], scratch), m, clipped, planes, count, mask, weld);
      // Parts cut away entirely are not added, which can leave a LOD empty; FinishMesh removes
      // those afterwards.
      if (!HasFaces(clipped)) continue;
      MeshPart& part = d.addPart();
      s.parts[i].copyParams(part);
      part.base.swap(clipped);
    }
  }
  FinishMesh(src, m, temp);
  out.swap(temp);
}

void SplitMesh(const Mesh& src, const Matrix* m, Mesh& first, Mesh& second, const Plane& plane, UInt mask,
               float weld) {
  Vec corners[8];
  OrientedBox(src.box, Placement(m)).toCorners(corners);
  Bool above = false, below = false;
  // A corner on the plane counts as below, in line with ClipBy, which keeps such points on the
  // negative side.
  for (const Vec& c : corners) (Dist(c, plane) > 0 ? above : below) = true;
  // All corners are on one side, so one output gets a whole copy and the other an empty mesh. The
  // copy is made before either swap, because an output may be src.
  if (!below || !above) {
    Mesh whole, none;
    CopyMesh(src, m, whole, mask);
    (below ? second : first).swap(whole);
    (below ? first : second).swap(none);
    return;
  }
  Mesh a, b;
  src.copyParams(a);
  src.copyParams(b);
  a.setLods(src.lodCount());
  b.setLods(src.lodCount());
  MeshBase scratch, pos, neg;
  for (Int l = 0; l < src.lodCount(); l++) {
    const MeshLod& s = src.lod(l);
    a.lod(l).dist = b.lod(l).dist = s.dist;
    for (Int i = 0; i < s.parts.count; i++) {
      // SplitBase replaces both pos and neg on each call, so nothing is carried over from the
      // previous part, and a part may reach one mesh, both or neither.
      SplitBase(PartBase(s.parts[i], scratch), m, pos, neg, plane, mask, weld);
      if (HasFaces(pos)) {
        MeshPart& part = a.lod(l).addPart();
        s.parts[i].copyParams(part);
        part.base.swap(pos);
      }
      if (HasFaces(neg)) {
        MeshPart& part = b.lod(l).addPart();
        s.parts[i].copyParams(part);
        part.base.swap(neg);
      }
    }
  }
  FinishMesh(src, m, a);
  FinishMesh(src, m, b);
  first.swap(a);
  second.swap(b);
}

}  // namespace OE::Edit
