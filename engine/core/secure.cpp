#include "engine/core/secure.h"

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

void Secure::encrypt(Byte* dest, const Byte* src, Int size, Int offset) {
  if (!dest) return;
  for (Int i = 0; i < size; i++) {
    UInt k = (UInt(offset) + UInt(i)) & 15;
    Byte b = src ? src[i] : 0;
    dest[i] = Byte((add[k] + b) ^ mask[k]);
  }
}

void Secure::decrypt(Byte* dest, const Byte* src, Int size, Int offset) {
  if (!dest) return;
  for (Int i = 0; i < size; i++) {
    UInt k = (UInt(offset) + UInt(i)) & 15;
    Byte b = src ? src[i] : 0;
    dest[i] = Byte((mask[k] ^ b) - add[k]);
  }
}

}  // namespace OE
