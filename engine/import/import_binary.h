#pragma once

// Binary model files: the file's bytes held in memory, read as little-endian fields, with
// every count checked against the bytes left before anything is sized by it.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace OE {

struct File;

// Little-endian fields at a byte address (a record's bytes plus the field's offset).
inline UInt ImportU16(const Byte* p) { return UInt(p[0]) | UInt(p[1]) << 8; }
inline UInt ImportU32(const Byte* p) {
  return UInt(p[0]) | UInt(p[1]) << 8 | UInt(p[2]) << 16 | UInt(p[3]) << 24;
}
inline Int ImportI32(const Byte* p) { return Int(ImportU32(p)); }
float ImportF32(const Byte* p);
Vec ImportVec(const Byte* p);  // three f32

// A text field of width bytes: up to its first zero byte, each character through the code
// page.
Str ImportText(const Byte* p, Int width);
// The same into a 32-character 8-bit name: at most 31 characters, trailing spaces removed.
void ImportName(Char8 (&name)[32], const Byte* p, Int width);

// A range of bytes read from the front. A read past the end gives zeros, takes what is left
// and sets failed; nothing reads outside the range.
struct ImportBytes {
  const Byte* data = nullptr;
  Int pos = 0, end = 0;
  Bool failed = false;

  ImportBytes() = default;
  ImportBytes(const Byte* data, Int size) : data(data), end(size > 0 ? size : 0) {}
  explicit ImportBytes(const Mems<Byte>& bytes) : ImportBytes(bytes.data, bytes.count) {}

  Int left() const { return end - pos; }
  Bool atEnd() const { return pos >= end; }
  const Byte* at() const { return data + pos; }  // the next byte (valid while left() > 0)

  // count records of size bytes lie in the bytes left; a negative count or size does not.
  Bool fits(Long count, Long size) const;
  // Takes n bytes; false (the range then at its end, failed set) when fewer are left.
  Bool skip(Long n);
  // The next n bytes as a range of their own; fewer when fewer are left (failed set here).
  ImportBytes take(Long n);

  Byte u8();
  UInt u16();
  UInt u32();
  Int i32() { return Int(u32()); }
  float f32();
  Vec vec();
};

// The rest of an open file, or the whole named file (through paks and the disk), into
// bytes; false when it cannot be opened or read whole or is 2 GiB or larger.
Bool ImportReadFile(File& file, Mems<Byte>& bytes);
Bool ImportReadFile(Str name, Mems<Byte>& bytes);

}  // namespace OE
