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

void Secure::encrypt(Byte* dest, const Byte* src, Int size, Int offset) {
  if (!dest || size < 1) return;
  const Turned k(add, mask, offset);
  Int i = 0;
  if (src) {
    for (; i + 16 <= size; i += 16) {
      Byte in[16], out[16];
      std::memcpy(in, src + i, 16);
      for (Int j = 0; j < 16; j++) out[j] = Byte((k.add[j] + in[j]) ^ k.mask[j]);
      std::memcpy(dest + i, out, 16);
    }
  }
  for (; i < size; i++) {
    Byte b = src ? src[i] : 0;
    dest[i] = Byte((k.add[i & 15] + b) ^ k.mask[i & 15]);
  }
}

void Secure::decrypt(Byte* dest, const Byte* src, Int size, Int offset) {
  if (!dest || size < 1) return;
  const Turned k(add, mask, offset);
  Int i = 0;
  if (src) {
    for (; i + 16 <= size; i += 16) {
      Byte in[16], out[16];
      std::memcpy(in, src + i, 16);
      for (Int j = 0; j < 16; j++) out[j] = Byte((k.mask[j] ^ in[j]) - k.add[j]);
      std::memcpy(dest + i, out, 16);
    }
  }
  for (; i < size; i++) {
    Byte b = src ? src[i] : 0;
    dest[i] = Byte((k.mask[i & 15] ^ b) - k.add[i & 15]);
  }
}

}  // namespace OE
