/*
 * Turns raw bytes into numbers, vectors and text, and loads whole files to read them from. The
 * free functions read at an address with no bounds check, so a caller first makes sure that the
 * field lies in its range. The ImportBytes methods advance pos and set failed when bytes run out;
 * nothing here clears failed again, so a reader can take many fields and test it once.
 */
#include "engine/import/import_binary.h"

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"

namespace OE {

float ImportF32(const Byte* p) {
  UInt u = ImportU32(p);
  float f;
  CopyMem(&f, &u, 4);
  return f;
}

Vec ImportVec(const Byte* p) { return Vec(ImportF32(p), ImportF32(p + 4), ImportF32(p + 8)); }

Str ImportText(const Byte* p, Int width) {
  Str s;
  for (Int i = 0; i < width && p[i]; i++) s += NarrowToWideChar(Char8(p[i]));
  return s;
}

void ImportName(Char8 (&name)[32], const Byte* p, Int width) {
  Int n = 0;
  while (n < width && n < 31 && p[n]) {
    name[n] = Char8(p[n]);
    n++;
  }
  while (n > 0 && name[n - 1] == ' ') n--;
  name[n] = 0;
}

Bool ImportBytes::fits(Long count, Long size) const {
  if (count < 0 || size < 0) return false;
  if (!count || !size) return true;
  // Dividing the bytes left cannot overflow as count * size could: with 100 left and size 15, 6
  // records fit and 7 do not.
  return count <= Long(left()) / size;
}

Bool ImportBytes::skip(Long n) {
  if (n >= 0 && n <= Long(left())) {
    pos += Int(n);
    return true;
  }
  pos = end;
  failed = true;
  return false;
}

ImportBytes ImportBytes::take(Long n) {
  // Kept because a failing skip moves pos to end.
  Int from = pos;
  if (!skip(n)) return ImportBytes(data + from, end - from);
  return ImportBytes(data + from, Int(n));
}

Byte ImportBytes::u8() {
  if (pos < end) return data[pos++];
  failed = true;
  return 0;
}

UInt ImportBytes::u16() {
  if (left() >= 2) {
    pos += 2;
    return ImportU16(data + pos - 2);
  }
  skip(2);
  return 0;
}

UInt ImportBytes::u32() {
  if (left() >= 4) {
    pos += 4;
    return ImportU32(data + pos - 4);
  }
  skip(4);
  return 0;
}

float ImportBytes::f32() {
  UInt u = u32();
  float f;
  CopyMem(&f, &u, 4);
  return f;
}

Vec ImportBytes::vec() {
  // Arguments have no fixed evaluation order, so x and y are read before the call.
  float x = f32(), y = f32();
  return Vec(x, y, f32());
}

Bool ImportReadFile(File& file, Mems<Byte>& bytes) {
  bytes.del();
  ULong size = file.left();
  if (size >= 0x7FFFFFFF) return false;
  bytes.setCount(Int(size));
  if (file.get(bytes.data, Int(size))) return true;
  bytes.del();
  return false;
}

Bool ImportReadFile(Str name, Mems<Byte>& bytes) {
  bytes.del();
  File f;
  return f.openRead(name) && ImportReadFile(f, bytes);
}

}  // namespace OE
