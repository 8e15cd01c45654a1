#pragma once

#include "engine/core/types.h"

namespace OE {

// Character class bits of CharFlag.
enum : Byte {
  CHARF_BINARY = 1,
  CHARF_DIGIT = 2,
  CHARF_HEX = 4,
  CHARF_SYMBOL = 8,
  CHARF_LETTER = 16,
  CHARF_UPPER = 32,
  CHARF_SPACE = 64,
};

// Character types of CharType.
enum : Int {
  CHAR_NONE = 0,
  CHAR_WORD = 1,   // letter or decimal digit
  CHAR_SPACE = 2,
  CHAR_SYMBOL = 3,
};

// Fills the character tables once (done by the first function that needs them, from any
// thread: a thread arriving while another builds them waits for the whole tables).
void InitCharTables();

// Characters.
Char NarrowToWideChar(Char8 c);
Char8 WideToNarrowChar(Char c);  // '?' when the code page lacks it
Char ToUpperCase(Char c);
Char ToLowerCase(Char c);
Byte CharFlag(Char c);
// 0-9, a-f, A-F as 0 to 15; -1 for anything else.
inline Int HexDigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
Int CharType(Char c);
Int CharType(Char8 c);
Bool Equal(Char8 a, Char b);     // exact, after converting a
Int Compare(Char a, Char b);     // by collation keys: -1, 0, 1
const Char* CharName(Char c);    // "Space", "Tilde" or the character (one shared buffer)
Int Sign(Int x);

// Texts: zero-terminated; a null text counts as empty. Sizes include the terminator.
Int Length(const Char8* t);
Int Length(const Char* t);
Bool NotEmpty(const Char* t);
Bool HasNonAscii(const Char8* t);
Bool HasNonAscii(const Char* t);

Char8* Set(Char8* dest, const Char8* src, Int destSize);
Char* Set(Char* dest, const Char8* src, Int destSize);
Char* Set(Char* dest, const Char* src, Int destSize);
Char8* Set(Char8* dest, const Char* src, Int destSize);
Int SetCount(Char* dest, const Char* src, Int destSize);
Char* Append(Char* dest, const Char8* src, Int destSize);
Char* Append(Char* dest, const Char* src, Int destSize);

// Three-way comparison: case-insensitive by collation keys, case-sensitive by code units.
Int Compare(const Char* a, const Char* b, Bool cs = false);
Int Compare(const Char8* a, const Char8* b, Bool cs = false);
Int Compare(const Char8* a, const Char* b, Bool cs = false);
Int Compare(const Char* a, const Char8* b, Bool cs = false);
Bool Equal(const Char* a, const Char* b, Bool cs = false);
Bool Equal(const Char* a, const Char8* b, Bool cs = false);

// Paths: slash and backslash are the same separator.
Int ComparePath(const Char* a, const Char* b, Bool cs = false);
Bool EqualPath(const Char* a, const Char* b, Bool cs = false);
// A hash that paths equal by ComparePath share, one trailing separator left out; names
// that end with a separator match more than one stripped form and are not hashed alike.
UInt HashPath(const Char* path, Bool cs = false);
// The same, telling in the same pass whether the path ends with a separator.
UInt HashPath(const Char* path, Bool cs, Bool& separatorEnd);
// HashPath of a longer path continued from h, HashPath's state after the characters before
// text (2166136261 before the first): each separator of text counts as one, the last too.
UInt HashPathMore(UInt h, const Char* text, Int length, Bool cs = false);
constexpr UInt HASH_PATH_START = 2166136261u;
Bool StartsPath(const Char* path, const Char* start);
const Char* SkipStartPath(const Char* path, const Char* start);
// Folder part of name into a buffer of 260 characters; returns the buffer.
Char* GetPath(const Char* name, Char* buffer);

const Char* SkipStart(const Char* t, const Char* start);
const Char* SkipSpaces(const Char* t);
Bool Starts(const Char* t, const Char* start, Bool cs = false, Bool ww = false);
Bool Starts(const Char* t, const Char8* start, Bool cs = false, Bool ww = false);
Bool Starts(const Char8* t, const Char8* start, Bool cs = false, Bool ww = false);
Bool Ends(const Char* t, const Char* end, Bool cs = false);
Bool Contains(const Char* t, const Char* part, Bool cs = false, Bool ww = false);
Bool Contains(const Char* t, const Char8* part, Bool cs = false, Bool ww = false);
Bool Contains(const Char8* t, const Char8* part, Bool cs = false, Bool ww = false);
Int TextPos(const Char* t, const Char* part, Int skip = 0, Bool cs = false, Bool ww = false);
Bool ContainsAll(const Char* t, const Char* words, Bool cs = false, Bool ww = false);
Bool HasChar(const Char* t, Char c);
Int TextPos(const Char* t, Char c, Int skip = 0);
const Char* FindChar(const Char* t, Char c, Int skip = 0);

}  // namespace OE
