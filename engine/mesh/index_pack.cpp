/*
 * Writes and reads index arrays in the narrowest whole number of bytes that a bound allows. The
 * width is stored ahead of the values, so loading needs no bound, but the count is not stored and
 * must be known to the caller. Narrow values pass through a stack buffer in chunks, while 32-bit
 * ones go straight to the file.
 */
#include "engine/mesh/index_pack.h"

#include "engine/core/file.h"
#include "engine/core/memory.h"

namespace OE {

namespace {
constexpr Int PACK_CHUNK = 8192;   // values converted at a time
}

Int PackedIndexBits(Int bound) {
  if (bound <= 0) return 32;
  // The bound is exclusive: with 256 vertices the highest index is 255, which still fits in 8
  // bits.
  if (bound <= 256) return 8;
  if (bound <= 65536) return 16;
  if (bound <= 16777216) return 24;
  return 32;
}

Bool SaveIndexes(File& f, const UInt* values, Int count, Int bound) {
  Int bits = PackedIndexBits(bound);
  Byte b = Byte(bits);
  if (!f.put(&b, 1)) return false;
  if (count <= 0) return true;
  if (bits == 32) return f.put(values, count * 4);
  Int bytes = bits / 8;
  Byte buffer[PACK_CHUNK * 3];
  for (Int start = 0; start < count; start += PACK_CHUNK) {
    Int n = count - start < PACK_CHUNK ? count - start : PACK_CHUNK;
    Byte* at = buffer;
    for (Int i = 0; i < n; i++) {
      UInt v = values[start + i];
      // The low byte goes first, so 0x012345 in 24 bits is written as 45 23 01.
      for (Int k = 0; k < bytes; k++) *at++ = Byte(v >> (8 * k));
    }
    if (!f.put(buffer, n * bytes)) return false;
  }
  return true;
}

Bool LoadIndexes(File& f, UInt* values, Int count) {
  Byte bits = 0;
  if (!f.get(&bits, 1)) return false;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (count <= 0) return true;
  Int bytes = bits / 8;
  // Checking the size up front means a short stream fails before values is touched.
  if (f.left() < ULong(count) * ULong(bytes)) return false;
  if (bytes == 4) return f.get(values, count * 4);
  Byte buffer[PACK_CHUNK * 3];
  for (Int start = 0; start < count; start += PACK_CHUNK) {
    Int n = count - start < PACK_CHUNK ? count - start : PACK_CHUNK;
    if (!f.get(buffer, n * bytes)) return false;
    const Byte* at = buffer;
    for (Int i = 0; i < n; i++) {
      UInt v = 0;
      for (Int k = 0; k < bytes; k++) v |= UInt(*at++) << (8 * k);
      values[start + i] = v;
    }
  }
  return true;
}

}  // namespace OE
