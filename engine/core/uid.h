#pragma once

#include "engine/core/str.h"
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
  // The text form: 32 upper-case hexadecimal digits, byte 15 first.
  Str toHex() const;
  // Reads the text form (either case; characters after the 32nd are ignored). A shorter text
  // or any other character zeroes the identifier and gives false.
  Bool parseHex(Str text);
};

static_assert(sizeof(UID) == 16, "UID is 16 bytes");

}  // namespace OE
