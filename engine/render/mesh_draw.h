#pragma once

// Drawing mesh parts in the renderer's passes: the per-part steps of the mesh draws, which
// add the parts to the instance lists (or, for early depth and shadows whose technique is
// already begun, draw them at once), and the immediate blended draw.

#include "engine/core/types.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

struct AnimatedSkeleton;
struct Material;
struct MeshPart;

// Set around a draw: every part is drawn with this material.
extern Material* DrawMaterialOverride;

// The override material, else the part's first, else the default material.
Material& PartMaterial(const MeshPart& part);

// What the immediate draws of one mesh draw have done already (one per call).
struct MeshDrawState {
  Bool matrixSet = false;  // the object matrix is set and the technique committed
};

// One part of a mesh drawn with a matrix (velocity and angular velocity in world space).
void DrawPart(const MeshPart& part, const Matrix& matrix, const Vec& vel, const Vec& angVel, Bool earlyZ,
              MeshDrawState& state);
// One part of a skinned mesh.
void DrawPart(const MeshPart& part, const AnimatedSkeleton& skeleton);
// The shadow pass.
void DrawPartShadow(const MeshPart& part, const Matrix& matrix, MeshDrawState& state);
void DrawPartShadow(const MeshPart& part, const AnimatedSkeleton& skeleton);
// Immediate blended drawing with the current static matrix, the colour multiplying the
// material's.
void DrawPartBlend(const MeshPart& part, const Vec4* colour);

}  // namespace OE
