#pragma once

// Stand-in: an area's terrain as far as the areas, the height query and the view options reach
// it: the heights, one per sample in units of the area size (F32, software), and the terrain
// mesh. The heightmap mode's build replaces this file.

#include "engine/graphics/image.h"
#include "engine/mesh/mesh.h"

namespace OE {
namespace Edit {

struct Heightmap {
  Image heights;
  Mesh mesh;
};

}  // namespace Edit
}  // namespace OE
