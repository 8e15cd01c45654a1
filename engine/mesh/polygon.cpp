/*
 * Turns lists of polygons into one indexed triangle mesh, and cuts single polygons by a plane.
 * Small overloads for bare positions and whole vertices let the same templates serve both. For a
 * mesh, the sizes are counted first, then each polygon's corners are written as a consecutive
 * block, its triangles index into that block, and welding comes last. Cutting walks the edges from
 * previous to current corner and interpolates a new corner where the signed distance changes side.
 */
#include "engine/mesh/polygon.h"

#include "engine/math/triangle.h"

namespace OE {

namespace {

const Vec& PosOf(const Vec& v) { return v; }
const Vec& PosOf(const MeshVertex& v) { return v.pos; }

void SetVertex(MeshBase& m, Int i, const Vec& v) { m.vtxPos[i] = v; }
void SetVertex(MeshBase& m, Int i, const MeshVertex& v) { m.setVtx(v, i); }

Vec Crossing(const Vec& p, const Vec& c, float f) { return p + (c - p) * f; }
MeshVertex Crossing(const MeshVertex& p, const MeshVertex& c, float f) {
  MeshVertex v;
  return v.lerp(p, c, f);
}

// The triangles of one polygon whose points are the vertices first .. first + n - 1.
template <typename T>
void TrianglesOf(MeshBase& m, const _Memc<T>& poly, Int first, Bool fan, _Memc<Int>& list) {
  Int n = poly.count;
  list.clear();
  for (Int i = 0; i < n; i++) list.add(first + i);
  auto out = [&](Int a, Int b, Int c) { m.triInd[m.tris++] = VecI(a, b, c); };
  if (n == 3) {
    out(list[0], list[1], list[2]);
    return;
  }
  if (fan) {
    // Working from the end keeps the last point in every triangle: five points give (2,3,4),
    // (1,2,4) and (0,1,4). The removal has to keep the order of the other indices.
    for (Int k = n - 3; k >= 0; k--) {
      out(list[k], list[k + 1], list[k + 2]);
      list.remove(k + 1, true);
    }
    return;
  }
  const Vec* p = m.vtxPos;
  Vec ref(0, 0, 0);
  // The summed corner normals give the polygon's overall facing, which tells convex corners from
  // reflex ones below.
  for (Int i = 0; i < n; i++)
    ref += GetNormalU(p[first + i], p[first + (i + 1) % n], p[first + (i + 2) % n]);
  // Each triangle takes one index out, so at most n - 2 are written, the room reserved for this
  // polygon. A pass that finds no ear ends the loop.
  for (Bool any = true; any && list.count >= 3;) {
    any = false;
    for (Int k = list.count - 3; k >= 0 && list.count >= 3; k--) {
      Int a = list[k], b = list[k + 1], c = list[k + 2];
      Tri tri(p[a], p[b], p[c]);
      if (!(Dot(tri.n, ref) > 0)) continue;
      Bool blocked = false;
      for (Int o = 0; o < list.count && !blocked; o++)
        if ((o < k || o > k + 2) && Inside(p[list[o]], tri)) blocked = true;
      if (blocked) continue;
      out(a, b, c);
      list.remove(k + 1, true);
      any = true;
    }
  }
}

template <typename T>
void TriangulateAll(const Memb<_Memc<T>>& polys, MeshBase& out, UInt flag, float weldEps, Bool fan) {
  Int vtxs = 0, tris = 0;
  for (Int i = 0; i < polys.count; i++)
    if (polys[i].count >= 3) vtxs += polys[i].count, tris += polys[i].count - 2;
  out.create(vtxs, 0, tris, 0, flag);
  out.tris = 0;
  _Memc<Int> list;
  Int first = 0;
  for (Int i = 0; i < polys.count; i++) {
    const _Memc<T>& poly = polys[i];
    if (poly.count < 3) continue;
    for (Int k = 0; k < poly.count; k++) SetVertex(out, first + k, poly[k]);
    TrianglesOf(out, poly, first, fan, list);
    first += poly.count;
  }
  if (!out.tris) out.exclude(MESH_TRI_ALL);
  out.weldVtx(MESH_VTX_ALL, weldEps, true);
}

template <typename T>
void Clip(const _Memc<T>& poly, const Plane& plane, _Memc<T>& out) {
  // out is emptied before poly is read, so the two must be different objects.
  out.clear();
  Int n = poly.count;
  if (!n) return;
  if (n == 1) {
    if (Dist(PosOf(poly[0]), plane) < 0) out.add(poly[0]);
    return;
  }
  for (Int i = 0; i < n; i++) {
    const T& p = poly[(i + n - 1) % n];
    const T& c = poly[i];
    double dp = Dist(PosOf(p), plane), dc = Dist(PosOf(c), plane);
    if (dp < 0) {
      out.add(p);
      // A corner on the plane counts as not behind, and the crossing then lands on it. Distances
      // -1 and 3 give the fraction -1 / -4 = 0.25.
      if (dc >= 0) out.add(Crossing(p, c, float(dp / (dp - dc))));
    } else if (dc < 0) {
      out.add(Crossing(p, c, float(dp / (dp - dc))));
    }
  }
}

}  // namespace

void Triangulate(const Memb<Poly>& polys, MeshBase& out, float weldEps, Bool fan) {
  TriangulateAll(polys, out, 0, weldEps, fan);
}

void Triangulate(const Memb<VtxPoly>& polys, MeshBase& out, UInt flag, float weldEps, Bool fan) {
  TriangulateAll(polys, out, flag & MESH_VTX_ALL, weldEps, fan);
}

void ClipPoly(const Poly& poly, const Plane& plane, Poly& out) { Clip(poly, plane, out); }

void ClipPoly(const VtxPoly& poly, const Plane& plane, VtxPoly& out) { Clip(poly, plane, out); }

void SplitPoly(const VtxPoly& poly, const Plane& plane, VtxPoly& front, VtxPoly& back) {
  front.clear();
  back.clear();
  Int n = poly.count;
  if (!n) return;
  // A lone point on the plane goes to the front; the edge loop below would put it in neither part.
  if (n == 1) {
    (Dist(poly[0].pos, plane) < 0 ? back : front).add(poly[0]);
    return;
  }
  for (Int i = 0; i < n; i++) {
    const MeshVertex& p = poly[(i + n - 1) % n];
    const MeshVertex& c = poly[i];
    double dp = Dist(p.pos, plane), dc = Dist(c.pos, plane);
    // Each part treats distance 0 as the other side, so a corner on the plane enters as a crossing
    // with fraction 0 or 1. Two zero distances set neither flag, which keeps dp - dc from being 0
    // in the division.
    Bool backCross = (dp >= 0 && dc < 0) || (dp < 0 && dc >= 0);
    Bool frontCross = (dp <= 0 && dc > 0) || (dp > 0 && dc <= 0);
    MeshVertex cross;
    if (backCross || frontCross) cross = Crossing(p, c, float(dp / (dp - dc)));
    if (dp < 0) back.add(p);
    if (backCross) back.add(cross);
    if (dp > 0) front.add(p);
    if (frontCross) front.add(cross);
  }
}

}  // namespace OE
