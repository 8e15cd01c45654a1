#pragma once

#include "engine/core/types.h"

namespace OE {

// A 128-bit unique identifier: four 32-bit words (16 bytes).
struct UID {
  union {
    UInt i[4];
    Byte b[16];
  };

  // Fills the identifier with a new random (version 4) UUID and returns it.
  UID& generate();
};

static_assert(sizeof(UID) == 16, "UID is 16 bytes");

}  // namespace OE
