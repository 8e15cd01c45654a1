#pragma once

// Stand-in: engine pieces the park calls that are not built yet. Each keeps the name the park
// uses and does nothing; the issue that builds the piece removes its stand-in here.

#include "engine/math/vec.h"

namespace OE {

// Stand-in: the water material with its texture scroll (the scene's water).
struct WaterMaterial {
  void scroll(const Vec2&) {}
};
// Stand-in: the default water material.
inline WaterMaterial WaterMtrlDefault;

}  // namespace OE
