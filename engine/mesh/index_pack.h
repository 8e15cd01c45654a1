#pragma once

#include "engine/core/types.h"

namespace OE {

struct File;

// Packed index arrays of mesh files: a u8 width in bits (8, 16, 24 or 32), then count values
// of that width, little-endian. The width follows from a bound (the vertex count for vertex
// indexes; 0, that is 32 bits, for face and edge references, which may be -1).
Int PackedIndexBits(Int bound);
Bool SaveIndexes(File& f, const UInt* values, Int count, Int bound);
// False on an unknown width or when the stream holds fewer than count values.
Bool LoadIndexes(File& f, UInt* values, Int count);

}  // namespace OE
