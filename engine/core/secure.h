#pragma once

#include "engine/core/types.h"

namespace OE {

// The position-keyed byte cipher: each byte depends only on its value and on its
// absolute stream position modulo 16, so any part of a stream can be processed alone.
// The 32 key bytes are the add table followed by the xor table; all zero (as
// constructed) leaves data unchanged.
class Secure {
 public:
  Byte add[16];
  Byte mask[16];  // combined by exclusive or

  Secure();
  virtual ~Secure() = default;

  // A new random key from two UIDs: the first fills the xor table, the second the add table.
  virtual void randomize();
  // size bytes from src (zero bytes when src is null) into dest; the first byte is at
  // stream position offset. dest may equal src. Null dest or size < 1 does nothing.
  virtual void encrypt(Byte* dest, const Byte* src, Int size, Int offset);
  virtual void decrypt(Byte* dest, const Byte* src, Int size, Int offset);

  // The 32 key bytes, add table first.
  void setKey(const Byte* key32);
  void getKey(Byte* key32) const;
};

}  // namespace OE
