#pragma once

// Stand-in: the few render, mesh and skeleton fields that the random surface points read.
// The mesh subsystem (meshes, animation) replaces every record of this file; only the names
// and meanings of the fields used here have to survive.

#include "engine/app/gpu_buffer.h"
#include "engine/math/box.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

// Stand-in: one split part of the GPU geometry.
struct MeshSplitPart {
  Byte boneMap[256];  // indexed by a vertex's bone byte
  Int tris;           // consecutive triangles covered
};

// Stand-in: the GPU geometry of a mesh part.
struct MeshRender {
  Int tris = 0;
  Int vtxSize = 0;  // stride in bytes
  VtxBuf vb;
  IndBuf ib;
  Bool ind16 = false;
  Int splits = 0;
  MeshSplitPart* split = nullptr;
  UInt flags = 0;  // vertex-component mask, uncompressed layout

  // Byte offset of a component inside the vertex, -1 when absent.
  Int vtxOfs(UInt component) const;
};

// Stand-in: a mesh part.
struct MeshPart {
  MeshBase base;
  MeshRender render;
};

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
