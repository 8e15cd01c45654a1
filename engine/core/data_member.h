#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace OE {

struct Image;

// Type codes of a data member. Sizes are those of the member on this platform; where a code
// lists several, the size picks the variant, and any other size reads as empty or zero and
// stores nothing.
enum : UInt {
  DATA_NONE = 0,
  DATA_CHAR = 1,          // UTF-16 text held in the record: size / 2 characters
  DATA_CHAR_PTR = 2,      // pointer to UTF-16 text
  DATA_CHAR8 = 3,         // 8-bit text held in the record: size characters
  DATA_CHAR8_PTR = 4,     // pointer to 8-bit text
  DATA_STR = 5,           // Str
  DATA_NARROW_STR = 6,    // NarrowStr
  DATA_BOOL = 7,          // one byte
  DATA_INT = 8,           // signed: 1, 2, 4, 8 bytes
  DATA_UINT = 9,          // unsigned: 1, 2, 4, 8 bytes
  DATA_REAL = 10,         // float (4) or double (8)
  DATA_HEX = 11,          // 32-bit value shown in hexadecimal
  DATA_VEC2 = 12,         // Vec2 (8) or DoubleVec2 (16)
  DATA_VEC = 13,          // Vec (12) or DoubleVec (24)
  DATA_VEC4 = 14,         // Vec4 (16) or DoubleVec4 (32)
  DATA_VECI2 = 15,        // VecI2 (8)
  DATA_VECI = 16,         // VecI (12)
  DATA_VECB4 = 17,        // ByteVec4 (4) or VecI4 (16)
  DATA_COLOR = 18,        // four bytes
  DATA_IMAGE = 19,        // Image held in the record
  DATA_IMAGE_PTR = 20,    // Image*, not counted
  DATA_IMAGE_HANDLE = 21, // ImagePtr, a counted reference
  DATA_DATE_TIME = 22,    // DateTime
  DATA_SHORTCUT = 23,     // KeyShortcut
  DATA_CHECK = 24,        // check-box Bool, one byte
  DATA_CHECK_UINT = 25,   // check-box 32-bit value
};

// Describes one member of a record by type code, byte offset and size, so that generic code
// (list columns, property rows) can show, sort and edit any field of any record. A text
// callback replaces the reading (the Bool, Int and colour readings parse its text); a set
// callback replaces the storing (every store passes its value as text). Every reading of a
// null record gives the empty or zero value; every store into a null record does nothing.
struct DataMember {
  UInt type = DATA_NONE;
  UInt offset = 0;
  UInt size = 0;
  Str (*textFunc)(const void* record) = nullptr;
  void (*setFunc)(void* record, const Char* text) = nullptr;

  DataMember() = default;
  DataMember(UInt type, UInt offset, UInt size) { set(type, offset, size); }

  void set(UInt type, UInt offset, UInt size);  // clears both callbacks

  Bool isText() const { return type >= DATA_CHAR && type <= DATA_NARROW_STR; }
  // The default of a list column's text flag for a code.
  static Bool columnDefault(UInt type);

  // 1 for a set check-box Bool, 2 for a set check-box 32-bit value, else 0.
  Int checkState(const void* record) const;
  // The image inside the record (code 19) or the one pointed to (20, 21); else null.
  Image* asImage(const void* record) const;

  // precision: digits after the point of a real; below -9 the default, 3 for a float and 9
  // for a double.
  Str asText(const void* record, Int precision = -10) const;
  Bool asBool(const void* record) const;
  Int asInt(const void* record) const;
  Vec4 asColor(const void* record) const;

  void fromText(void* record, const Char* text) const;
  void fromBool(void* record, Bool value) const;
  void fromInt(void* record, Int value) const;
  void fromColor(void* record, const Vec4& color) const;

  // -1, 0 or +1: the order of two records by this member (0 for codes that do not sort).
  Int compare(const void* a, const void* b) const;
};

}  // namespace OE
