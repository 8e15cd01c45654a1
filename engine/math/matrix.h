#pragma once

#include "engine/math/vec.h"

namespace OE {

// Orientation: three axis vectors as rows. Points transform as row vectors:
// v * m = v.x * m.x + v.y * m.y + v.z * m.z.
struct Matrix3 {
  Vec x, y, z;
};

// Orientation and position (12 floats).
struct Matrix : Matrix3 {
  Vec pos;
};

// Four rows (16 floats), for projections and the GPU.
struct Matrix4 {
  Vec4 x, y, z, w;
};

}  // namespace OE
