#pragma once

#include "engine/core/types.h"

namespace OE {

// Integer rounding and powers of two (capacities, texture and buffer sizes).
UInt RoundUpTo2(UInt x);        // (x + 1) with the lowest bit cleared
UInt RoundUpTo4(UInt x);        // (x + 3) with the two lowest bits cleared
UInt NextPowerOf2(UInt x);      // smallest power of two >= x; 1 for 0 and 1; at most 0x80000000
UInt PrevPowerOf2(UInt x);      // largest power of two <= x; 0 for 0
UInt NearestPowerOf2(UInt x);   // the nearer of the two; exactly 1.5 p rounds down
Int HighestBit(UInt x);         // index of the highest set bit; 0 for 0 and 1

// x wrapped into min..max (both inclusive); min when the range is empty (max = min - 1).
Int WrapInRange(Int x, Int min, Int max);

}  // namespace OE
