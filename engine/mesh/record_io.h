#pragma once

// Checked field transfers shared by the readers and writers of the world-object records:
// reads fail when the stream cannot hold what a stored count or length asks for, writes
// remember their first failure.

#include "engine/core/file.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/matrix.h"

namespace OE {

// Writes that remember the first failure.
struct RecordWriter {
  File& f;
  Bool ok = true;

  explicit RecordWriter(File& file) : f(file) {}
  RecordWriter& put(const void* data, Int size) {
    ok = ok && f.put(data, size);
    return *this;
  }
  RecordWriter& u8(Byte v) { return put(&v, 1); }
  RecordWriter& u32(UInt v) { return put(&v, 4); }
  RecordWriter& f32(float v) { return put(&v, 4); }
  RecordWriter& var(UInt v);
  // The string form: u32 length (bit 31 for 16-bit characters), then the characters.
  RecordWriter& string(const Char* t);
  RecordWriter& string(const Str& s) { return string(s.data); }
  RecordWriter& matrix(const Matrix& m);  // x, y, z axes and position, 48 bytes
};

// A variable-length unsigned integer; false at the end of the stream.
Bool ReadVar(File& f, UInt& v);
// The string form; false when the stream holds fewer characters than stored.
Bool ReadStr(File& f, Str& s);
// The older forms: u32 length L, then L + 1 characters with the terminator, 8-bit or UTF-16.
Bool ReadStrOld(File& f, Str& s);
Bool ReadStrOldWide(File& f, Str& s);
// A fixed field of size 8-bit characters, ending at its first zero or at the field's end.
Bool ReadFixedStr(File& f, Int size, Str& s);
Bool ReadMatrix(File& f, Matrix& m);
// A u32 count whose elements of at least minBytes each the stream can still hold.
Bool ReadCount(File& f, UInt& count, ULong minBytes);

}  // namespace OE
