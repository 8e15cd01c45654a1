#pragma once

#include "engine/core/array.h"
#include "engine/core/types.h"

namespace OE {

struct Vec2;
struct Vec;
struct Vec4;
struct VecI2;
struct VecI;
struct VecI4;
struct DoubleVec2;
struct DoubleVec;
struct DoubleVec4;
struct ByteVec4;
struct NarrowStr;

// The engine's owned, growable UTF-16 string. A built string (constructed,
// copied, assigned, concatenated) has exactly length + 1 places; appending
// text reserves 16 spare places, appending one character grows by 32.
// Moved by raw byte copies inside the engine's containers.
struct Str {
  Char* data = nullptr;  // null when the string has no buffer
  Int capacity = 0;      // characters in the buffer, terminator included
  Int length = 0;        // characters before the terminator

  constexpr Str() = default;
  Str(Char c);
  Str(Char8 c);
  Str(const Char* t);
  Str(const Char8* t);
  Str(const Str& s);
  Str(const NarrowStr& s);
  Str(const Str& s, Int extra);  // capacity s.length + extra + 1, always a buffer
  ~Str() { del(); }

  Str& operator=(const Char* t);
  Str& operator=(const Char8* t);
  Str& operator=(const Str& s);
  Str& operator=(const NarrowStr& s);
  Str& operator=(Char c);
  Str& operator=(Char8 c);
  Str& operator=(Bool b);
  Str& operator=(Int i);
  Str& operator=(UInt u);
  Str& operator=(const Vec& v);

  Str& operator+=(const Char* t);
  Str& operator+=(const Char8* t);
  Str& operator+=(const Str& s);
  Str& operator+=(Char c);
  Str& operator+=(Char8 c);
  Str& operator+=(Int i);
  Str& operator+=(UInt u);
  Str& operator+=(Byte b);
  Str& operator+=(float f);
  Str& operator+=(double d);
  Str& operator+=(const Vec2& v);
  Str& operator+=(const VecI2& v);
  Str& operator+=(const Vec& v);
  Str& operator+=(const Vec4& v);

  void clear();
  void del();
  void reserve(Int n);
  void remove(Int i, Int n);
  void removeLast();
  void clip(Int n);
  void insert(Int i, Str text);
  Char last() const;
  Char operator[](Int i) const;
  void space();
  void tailSlash(Bool on);

 private:
  void assign(const Char* t, Int n);
  void append(const Char* t, Int n);
};

// The 8-bit twin of Str (system code page), same layout and rules.
struct NarrowStr {
  Char8* data = nullptr;
  Int capacity = 0;  // bytes, terminator included
  Int length = 0;

  constexpr NarrowStr() = default;
  NarrowStr(const Char8* t);
  NarrowStr(const Char* t);
  NarrowStr(const NarrowStr& s);
  NarrowStr(const Str& s);
  NarrowStr(const NarrowStr& s, Int extra);
  ~NarrowStr() { del(); }

  NarrowStr& operator=(const Char8* t);
  NarrowStr& operator=(const Char* t);
  NarrowStr& operator=(const NarrowStr& s);
  NarrowStr& operator=(const Str& s);
  NarrowStr& operator=(Char8 c);
  NarrowStr& operator=(Char c);
  NarrowStr& operator=(Bool b);
  NarrowStr& operator=(Int i);
  NarrowStr& operator=(UInt u);
  NarrowStr& operator=(const Vec2& v);
  NarrowStr& operator=(const Vec& v);
  NarrowStr& operator=(const Vec4& v);
  NarrowStr& operator=(const DoubleVec2& v);
  NarrowStr& operator=(const DoubleVec& v);
  NarrowStr& operator=(const DoubleVec4& v);
  NarrowStr& operator=(const VecI2& v);
  NarrowStr& operator=(const VecI& v);
  NarrowStr& operator=(const VecI4& v);
  NarrowStr& operator=(const ByteVec4& v);

  NarrowStr& operator+=(const Char8* t);
  NarrowStr& operator+=(const Char* t);
  NarrowStr& operator+=(Char8 c);
  NarrowStr& operator+=(Int i);

  void clear();
  void del();
  void reserve(Int n);

 private:
  void assign(const Char8* t, Int n);
  void append(const Char8* t, Int n);
};

// Case-insensitive equality with 8-bit text.
Bool operator==(const Str& s, const Char8* t);

// Concatenation: a new string of exactly its length + 1 places (no buffer when empty).
Str operator+(const Str& s, const Char8* t);
Str operator+(const Str& s, const Char* t);
Str operator+(const Str& s, const NarrowStr& t);
Str operator+(const Str& s, const Str& t);
Str operator+(const Str& s, Char8 c);
Str operator+(const Str& s, Char c);
Str operator+(const Str& s, Bool b);
Str operator+(const Str& s, Int i);
Str operator+(const Str& s, Byte b);
Str operator+(const Str& s, UInt u);
Str operator+(const Str& s, float f);
Str operator+(const Str& s, double d);
Str operator+(const Str& s, const Vec2& v);
Str operator+(const Str& s, const VecI2& v);
Str operator+(const Str& s, const Vec& v);
Str operator+(const Str& s, const Vec4& v);
NarrowStr operator+(const NarrowStr& s, const Char8* t);
NarrowStr operator+(const NarrowStr& s, Char8 c);
NarrowStr operator+(const NarrowStr& s, Int i);

// Functions that return a new string.
Str SkipStart(const Str& t, const Char* start);       // case-insensitive
Str SkipStartPath(const Str& path, const Char* start);
Str SkipSpaces(const Str& t);
Str SkipEnd(const Str& t, const Char* end);           // case-insensitive
Str Replace(const Str& t, Char from, Char to);        // to = 0 removes every from
Str Replace(const Str& t, const Char* from, const Char* to, Bool cs = false, Bool ww = false);
Str ToLowerCase(const Str& t);
// The pieces of text between separators: one more than the separators.
_Memc<Str> Split(Str text, Char separator);

}  // namespace OE
