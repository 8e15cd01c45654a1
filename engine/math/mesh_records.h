#pragma once

// Stand-in: the few mesh fields that the random surface points read.
// The mesh subsystem (meshes) replaces every record of this file; only the names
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

}  // namespace OE
