#pragma once
// Clipping and splitting of mesh geometry by planes, used by the world build to cut embedded
// objects, physics and water at area borders and to divide oversized meshes. Clipping keeps
// what lies on the negative side of every plane (a distance of 0 or less counts as inside).
// Every operation builds its result in temporaries first, so an output may be the source.
#include "engine/math/plane.h"
#include "engine/mesh/mesh.h"

namespace OE::Edit {

// The components kept by ClipPositions: positions, triangles and quads.
constexpr UInt CLIP_POSITIONS = 0x208001;

// Positions and faces only. A null matrix means the identity.
void ClipPositions(const MeshBase& src, const Matrix* m, MeshBase& out, const Plane* planes, Int count,
                   float weld);
// Every vertex component that the source has and the mask selects.
void ClipMeshBase(const MeshBase& src, const Matrix* m, MeshBase& out, const Plane* planes, Int count,
                  UInt mask, float weld);
// Every part of every LOD; parts keep their parameters, LODs without parts are removed. The
// output parts carry base data only (no render data).
void ClipMesh(const Mesh& src, const Matrix* m, Mesh& out, const Plane* planes, Int count, UInt mask,
              float weld);
// What lies on the positive side of the plane (distance above 0) goes to first, the rest to
// second.
void SplitMesh(const Mesh& src, const Matrix* m, Mesh& first, Mesh& second, const Plane& plane, UInt mask,
               float weld);

}  // namespace OE::Edit
