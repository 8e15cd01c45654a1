#include "engine/core/secure.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/uid.h"

namespace OE {

Secure::Secure() {
  ZeroMem(add, 16);
  ZeroMem(mask, 16);
}

void Secure::setKey(const Byte* key32) {
  CopyMem(add, key32, 16);
  CopyMem(mask, key32 + 16, 16);
}

void Secure::getKey(Byte* key32) const {
  CopyMem(key32, add, 16);
  CopyMem(key32 + 16, mask, 16);
}

void Secure::randomize() {
  UID first, second;
  first.generate();
  second.generate();
  CopyMem(mask, first.b, 16);
  CopyMem(add, second.b, 16);
}

namespace {

// The key tables turned to start at stream position offset, so that byte i of a run uses
// entry i & 15; copies of their own, so that the loops below may run 16 bytes at a time
// whatever dest points at.
struct Turned {
  Byte add[16], mask[16];
  Turned(const Byte* a, const Byte* m, Int offset) {
    for (UInt i = 0; i < 16; i++) {
      add[i] = a[(UInt(offset) + i) & 15];
      mask[i] = m[(UInt(offset) + i) & 15];
    }
  }
};

}  // namespace

// Runs `step` over every byte at its place in the key, sixteen bytes at a time where it can
// (dest may alias the key tables, so the whole runs go through local copies).
template <class Step>
static void Transform(Byte* dest, const Byte* src, Int size, const Turned& k, Step step) {
  Int i = 0;
  if (src) {
    for (; i + 16 <= size; i += 16) {
      Byte in[16], out[16];
      std::memcpy(in, src + i, 16);
      for (Int j = 0; j < 16; j++) out[j] = step(in[j], k.add[j], k.mask[j]);
      std::memcpy(dest + i, out, 16);
    }
  }
  for (; i < size; i++) dest[i] = step(src ? src[i] : Byte(0), k.add[i & 15], k.mask[i & 15]);
}

void Secure::encrypt(Byte* dest, const Byte* src, Int size, Int offset) {
  if (!dest || size < 1) return;
  Transform(dest, src, size, Turned(add, mask, offset),
            [](Byte b, Byte a, Byte m) { return Byte((a + b) ^ m); });
}

void Secure::decrypt(Byte* dest, const Byte* src, Int size, Int offset) {
  if (!dest || size < 1) return;
  Transform(dest, src, size, Turned(add, mask, offset),
            [](Byte b, Byte a, Byte m) { return Byte((m ^ b) - a); });
}

}  // namespace OE
