/*
 * Rounds unsigned values to multiples and powers of two with bit operations, and wraps signed
 * values into an inclusive range.
 */
#include "engine/core/integer.h"

namespace OE {

UInt RoundUpTo2(UInt x) { return (x + 1) & ~1u; }

UInt RoundUpTo4(UInt x) { return (x + 3) & ~3u; }

UInt NextPowerOf2(UInt x) {
  // p stops at the top bit: one more shift would make it 0, and the loop would never end.
  UInt p = 1;
  while (p < x && p != 0x80000000u) p <<= 1;
  return p;
}

UInt PrevPowerOf2(UInt x) {
  if (x >= 0x80000000u) return 0x80000000u;
  UInt p = 0x80000000u;
  while (p > x) p >>= 1;
  return p;
}

UInt NearestPowerOf2(UInt x) {
  UInt p = PrevPowerOf2(x);
  if (p == 0x80000000u) return p;
  return x > p + p / 2 ? p + p : p;
}

Int HighestBit(UInt x) {
  Int r = 0;
  for (Int s = 16; s > 0; s >>= 1) {
    if (x >= (1u << s)) {
      r += s;
      x >>= s;
    }
  }
  return r;
}

Int WrapInRange(Int x, Int min, Int max) {
  // Computed in 32-bit wrap-around arithmetic, as the range may span all of Int.
  Int n = Int(UInt(max) - UInt(min) + 1u);
  if (n == 0) return min;
  // The remainder takes the sign of x - min: -1 in 0..9 gives -1, which adding n = 10 turns into
  // 9.
  Long r = (Long(x) - Long(min)) % Long(n);
  if (r < 0) r += n;
  return Int(UInt(r) + UInt(min));
}

}  // namespace OE
