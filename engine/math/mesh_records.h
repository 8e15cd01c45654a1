#pragma once

// Stand-in: the few mesh and skeleton fields that the random surface points read.
// The mesh subsystem (meshes, animation) replaces every record of this file; only the names
// and meanings of the fields used here have to survive.

#include "engine/app/gpu_buffer.h"
#include "engine/math/box.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/mesh_part.h"

namespace OE {

// Stand-in: a mesh (its array of parts).
struct Mesh {
  MeshPart* parts = nullptr;
  Int partCount = 0;
};

// Stand-in: the posed state of one bone.
struct BoneState {
  Matrix matrix;  // its pose in the skeleton's space
};

// Stand-in: a skeleton in its current pose.
struct AnimatedSkeleton {
  BoneState root;
  BoneState* bones = nullptr;
  Int boneCount = 0;

  // The bone state of that index, or the root state when the index is past the bones.
  const BoneState& bone(Byte index) const;
};

}  // namespace OE
