#pragma once

// Stand-in: engine pieces the park calls that are not built yet. Each keeps the name the park
// uses and does nothing; the issue that builds the piece removes its stand-in here.

#include "engine/core/file.h"
#include "engine/core/str.h"
#include "engine/math/vec.h"

namespace OE {

// Stand-in: the water material with its texture scroll (the scene's water).
struct WaterMaterial {
  void scroll(const Vec2&) {}
};
// Stand-in: the default water material.
inline WaterMaterial WaterMtrlDefault;

// Stand-in: a particle emitter (the boat's wake).
struct Particles {
  Vec emitter{0, 0, 0};
  void update() {}
  void del() {}
  // Stand-in: only checks that the particle file opens.
  Bool load(const Str& name) {
    File f;
    return f.openRead(name);
  }
  void reset() {}
};

}  // namespace OE
