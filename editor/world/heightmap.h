#pragma once

// Stand-in: an area's terrain as far as the areas and the height query reach it: the heights,
// one per sample in units of the area size (F32, software). The heightmap mode's build
// replaces this file.

#include "engine/graphics/image.h"

namespace OE {
namespace Edit {

struct Heightmap {
  Image heights;
};

}  // namespace Edit
}  // namespace OE
