/*
 * Encodes and decodes the basic fields of binary records: variable-length integers, strings,
 * matrices and counts. Writer calls chain on one RecordWriter, whose put skips the file once a
 * write has failed. The string readers compare the stored length with the bytes left, then seek
 * back so that the File decoder can read the length again.
 */
#include "engine/mesh/record_io.h"

#include <cstring>

#include "engine/core/chars.h"

namespace OE {

RecordWriter& RecordWriter::var(UInt v) {
  // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  // Four such bytes hold 28 bits, so a fifth is enough for 32.
  Byte b[5];
  Int n = 0;
  while (v >= 0x80 && n < 4) b[n++] = Byte(v | 0x80), v >>= 7;
  b[n++] = Byte(v);
  return put(b, n);
}

RecordWriter& RecordWriter::string(const Char* t) {
  Int n = t ? Length(t) : 0;
  Bool wide = false;
  for (Int i = 0; i < n && !wide; i++) wide = t[i] > 127;
  UInt head = UInt(n) | (wide ? 0x80000000u : 0u);
  put(&head, 4);
  if (wide) return put(t, n * 2);
  // Narrow text is converted in pieces to need no allocation: 300 characters go out as 256 and 44.
  Byte piece[256];
  for (Int i = 0; i < n;) {
    Int c = n - i < 256 ? n - i : 256;
    for (Int k = 0; k < c; k++) piece[k] = Byte(t[i + k]);
    put(piece, c);
    i += c;
  }
  return *this;
}

RecordWriter& RecordWriter::matrix(const Matrix& m) {
  return put(&m.x, 12).put(&m.y, 12).put(&m.z, 12).put(&m.pos, 12);
}

Bool ReadVar(File& f, UInt& v) {
  v = 0;
  if (f.atEnd()) return false;
  f.getVarUInt(v);
  return true;
}

Bool ReadStr(File& f, Str& s) {
  UInt stored = 0;
  if (!f.get(&stored, 4)) return false;
  ULong bytes = ULong(stored & 0x7FFFFFFFu) * (stored & 0x80000000u ? 2 : 1);
  if (bytes > f.left() || !f.seek(Long(f.pos) - 4)) return false;
  f.getString(s);
  return true;
}

static Bool OldFits(File& f, ULong charSize) {
  UInt stored = 0;
  if (!f.get(&stored, 4)) return false;
  // The 1 is the terminator; widening before the addition keeps the largest stored length from
  // wrapping to 0.
  return (ULong(stored) + 1) * charSize <= f.left() && f.seek(Long(f.pos) - 4);
}

Bool ReadStrOld(File& f, Str& s) {
  if (!OldFits(f, 1)) return false;
  s = Str(f.getStringOldNarrow());
  return true;
}

Bool ReadStrOldWide(File& f, Str& s) {
  if (!OldFits(f, 2)) return false;
  s = f.getStringOld();
  return true;
}

Bool ReadFixedStr(File& f, Int size, Str& s) {
  Char8 buf[257];
  if (size > 256 || !f.get(buf, size)) return false;
  buf[size] = 0;
  s = buf;
  return true;
}

Bool ReadMatrix(File& f, Matrix& m) {
  return f.get(&m.x, 12) && f.get(&m.y, 12) && f.get(&m.z, 12) && f.get(&m.pos, 12);
}

Bool ReadCount(File& f, UInt& count, ULong minBytes) {
  count = 0;
  if (!f.get(&count, 4)) return false;
  // When the count is too large, it still holds the stored value although the result is false.
  return ULong(count) * minBytes <= f.left();
}

}  // namespace OE
