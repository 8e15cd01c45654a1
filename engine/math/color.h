#pragma once

#include "engine/core/types.h"

namespace OE {

// Stand-in: the colour record only (r, g, b, a bytes, in this order); its
// conversions and operations come with the colour module.
struct Color {
  Byte r, g, b, a;
};

}  // namespace OE
