#pragma once

#include "engine/core/array.h"
#include "engine/math/box.h"
#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/polygon.h"

namespace OE {

// The volume of a decal: the cube (-1..1) placed by a matrix, as six planes (for each axis X,
// Y, Z the plane through pos + axis with the axis as normal, then the one through pos - axis
// facing away) and the box around it. A point is inside when it is behind every plane.
struct OverlayVolume {
  Plane planes[6];
  Box box;

  explicit OverlayVolume(const Matrix& m);
  // False when some plane has every corner of the box (placed by the matrix, when given) in
  // front of it: nothing of what the box holds can reach into the volume.
  Bool mayTouch(const Box& box, const Matrix* matrix) const;
  // Appends the pieces of the base's faces inside the volume, faces from the last to the
  // first (triangles, then quads as polygons of four points), positions placed by the
  // matrix when given. A face whose box does not meet the volume's box is skipped; a face
  // is clipped by the planes from the last to the first and dropped when fewer than 3 points
  // remain.
  void clip(const MeshBase& base, const Matrix* matrix, Memb<Poly>& pieces) const;
  // The same for triangles given as positions and 3 indexes each (render data read back).
  void clip(const Vec* positions, Int vtxs, const UInt* indexes, Int tris, const Matrix* matrix,
            Memb<Poly>& pieces) const;
};

// The welded fan triangulation of overlay pieces.
void TriangulateOverlay(const Memb<Poly>& pieces, MeshBase& out);

}  // namespace OE
