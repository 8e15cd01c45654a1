/*
 * Cuts mesh faces down to the parts inside a decal's volume. The constructor turns the matrix into
 * six planes and a surrounding box, and mayTouch uses the planes to reject a whole box before any
 * face is looked at. Both clip overloads place each face and pass it to ClipFace, which appends
 * what is left, so one list can gather pieces from several meshes before TriangulateOverlay builds
 * the result.
 */
#include "engine/mesh/overlay_clip.h"

namespace OE {

namespace {

constexpr float OVERLAY_WELD = 3.5e-5f;

// Without a matrix the positions must already be in the volume's space.
Vec Place(const Vec& p, const Matrix* m) { return m ? p * *m : p; }

}  // namespace

OverlayVolume::OverlayVolume(const Matrix& m) {
  const Vec* axes[3] = {&m.x, &m.y, &m.z};
  for (Int i = 0; i < 3; i++) {
    Vec n = *axes[i];
    n.normalize();
    // The point uses the axis at full length, because that is the half size: an axis of (2, 0, 0)
    // around the origin puts planes at x = 2 and x = -2.
    planes[i * 2] = Plane(m.pos + *axes[i], n);
    planes[i * 2 + 1] = Plane(m.pos - *axes[i], Vec(-n.x, -n.y, -n.z));
  }
  box = Box(Vec(-1, -1, -1), Vec(1, 1, 1));
  box *= m;
}

Bool OverlayVolume::mayTouch(const Box& b, const Matrix* matrix) const {
  Vec corners[8];
  // The bits of i choose max or min per axis: 5 takes max x, min y, max z.
  for (Int i = 0; i < 8; i++)
    corners[i] = Place(Vec(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z), matrix);
  for (const Plane& p : planes) {
    Bool any = false;
    for (const Vec& c : corners)
      if (Dist(c, p) <= 0) any = true;
    if (!any) return false;
  }
  // Not proof of contact: a box near an edge can pass every plane and still lie outside.
  return true;
}

namespace {

void ClipFace(const OverlayVolume& v, const Vec* points, Int n, Memb<Poly>& pieces) {
  Box faceBox;
  faceBox.from(points, n);
  if (!Overlap(faceBox, v.box)) return;
  Poly a, b;
  for (Int i = 0; i < n; i++) a.add(points[i]);
  for (Int p = 5; p >= 0 && a.count >= 3; p--) {
    ClipPoly(a, v.planes[p], b);
    // The output becomes the next input, so each plane cuts what the former ones left.
    a = static_cast<Poly&&>(b);
  }
  if (a.count < 3) return;
  Poly& piece = *pieces.addNew();
  piece = a;
}

}  // namespace

void OverlayVolume::clip(const MeshBase& base, const Matrix* matrix, Memb<Poly>& pieces) const {
  if (!base.vtxPos) return;
  Vec points[4];
  for (Int t = base.tris - 1; t >= 0 && base.triInd; t--) {
    const VecI& f = base.triInd[t];
    points[0] = Place(base.vtxPos[f.x], matrix);
    points[1] = Place(base.vtxPos[f.y], matrix);
    points[2] = Place(base.vtxPos[f.z], matrix);
    ClipFace(*this, points, 3, pieces);
  }
  for (Int q = base.quads - 1; q >= 0 && base.quadInd; q--) {
    const VecI4& f = base.quadInd[q];
    points[0] = Place(base.vtxPos[f.x], matrix);
    points[1] = Place(base.vtxPos[f.y], matrix);
    points[2] = Place(base.vtxPos[f.z], matrix);
    points[3] = Place(base.vtxPos[f.w], matrix);
    ClipFace(*this, points, 4, pieces);
  }
}

void OverlayVolume::clip(const Vec* positions, Int vtxs, const UInt* indexes, Int tris, const Matrix* matrix,
                         Memb<Poly>& pieces) const {
  Vec points[3];
  for (Int t = tris - 1; t >= 0; t--) {
    const UInt* f = indexes + t * 3;
    // Read-back indexes are checked against the vertices they name.
    if (f[0] >= UInt(vtxs) || f[1] >= UInt(vtxs) || f[2] >= UInt(vtxs)) continue;
    for (Int k = 0; k < 3; k++) points[k] = Place(positions[f[k]], matrix);
    ClipFace(*this, points, 3, pieces);
  }
}

void TriangulateOverlay(const Memb<Poly>& pieces, MeshBase& out) { Triangulate(pieces, out, OVERLAY_WELD, true); }

}  // namespace OE
