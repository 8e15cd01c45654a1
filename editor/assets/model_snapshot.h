#pragma once

// The copy of everything the model editor edits, taken before each change; and the
// information text the model editor writes over its views.

#include <vector>

#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/phys_body.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/particles.h"

namespace OE {
namespace Edit {

struct ModelSnapshotClass {
  Byte taken = 0;
  Mesh mesh;
  Skeleton skeleton;
  Animation animation;
  Material material;
  PhysBody phys;  // the body's density and parts
  Particles particles;

  // Overwrites the snapshot with the model editor's state and the material being edited.
  void take();
};
extern ModelSnapshotClass ModelSnapshot;

// The information text of one frame: a header, the white and yellow lines below it, and the
// camera's distance to the mesh (empty when not shown).
struct ModelInfoText {
  Str header;
  std::vector<Str> white, yellow;
  Str distance;
};

}  // namespace Edit
}  // namespace OE
