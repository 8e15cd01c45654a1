#pragma once

#include "engine/core/array.h"
#include "engine/math/plane.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

// Polygons of positions or of whole vertices, and lists of them.
using Poly = _Memc<Vec>;
using VtxPoly = _Memc<MeshVertex>;

// The triangles of every polygon of 3 or more points (a fan around each polygon's last
// point, or ear clipping), welded with weldEps.
void Triangulate(const Memb<Poly>& polys, MeshBase& out, float weldEps, Bool fan);
void Triangulate(const Memb<VtxPoly>& polys, MeshBase& out, UInt flag, float weldEps, Bool fan);

// The part of the polygon behind the plane (negative distance); out is cleared first.
void ClipPoly(const Poly& poly, const Plane& plane, Poly& out);
void ClipPoly(const VtxPoly& poly, const Plane& plane, VtxPoly& out);

// The parts in front of (positive distance) and behind the plane.
void SplitPoly(const VtxPoly& poly, const Plane& plane, VtxPoly& front, VtxPoly& back);

}  // namespace OE
