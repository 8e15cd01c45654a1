/*
 * Implements the owned UTF-16 and 8-bit strings and the functions that return new ones. Runs of
 * text in a string's own character type go through assign or append, while the other type is
 * converted character by character straight into the buffer. Numbers are formatted on the stack
 * first, vectors in a NumberList. Whenever a buffer exists, data[length] is the terminator and
 * length stays below capacity. Growth through Resize keeps the text; MakeRoomExact throws it away,
 * so it serves assignments only.
 */
#include "engine/core/str.h"

#include <cstdint>
#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/memory.h"
#include "engine/core/number_text.h"
#include "engine/math/vec.h"

namespace OE {

namespace {

// Digits after the point of float and double values in text.
constexpr Int FLOAT_DIGITS = 3;
constexpr Int DOUBLE_DIGITS = 9;

// A short text built from numbers, such as the components of a vector.
struct NumberList {
  Char text[1024];
  Int length = 0;

  // Text beyond 1023 characters is cut off, which keeps the last place for the terminator.
  void add(const Char* t) {
    while (*t && length < 1023) text[length++] = *t++;
    text[length] = 0;
  }
  void separator() {
    if (length) add(u", ");
  }
  void real(double v, Int digits) {
    Char temp[NUMBER_TEXT_SIZE];
    separator();
    add(FormatReal(v, temp, digits, 0));
  }
  void integer(Int v) {
    Char temp[NUMBER_TEXT_SIZE];
    separator();
    add(FormatInt(v, temp, -1, 0));
  }
};

NumberList Text(const Vec2& v) {
  NumberList l;
  l.real(v.x, FLOAT_DIGITS);
  l.real(v.y, FLOAT_DIGITS);
  return l;
}

NumberList Text(const Vec& v) {
  NumberList l;
  l.real(v.x, FLOAT_DIGITS);
  l.real(v.y, FLOAT_DIGITS);
  l.real(v.z, FLOAT_DIGITS);
  return l;
}

NumberList Text(const Vec4& v) {
  NumberList l;
  l.real(v.x, FLOAT_DIGITS);
  l.real(v.y, FLOAT_DIGITS);
  l.real(v.z, FLOAT_DIGITS);
  l.real(v.w, FLOAT_DIGITS);
  return l;
}

NumberList Text(const VecI2& v) {
  NumberList l;
  l.integer(v.x);
  l.integer(v.y);
  return l;
}

// Tells whether p points into the buffer. The addresses are compared as integers because < between
// pointers into different arrays has no specified result. The end is excluded, and a null buffer
// contains nothing.
Bool Inside(const void* p, const void* data, Int bytes) {
  auto a = reinterpret_cast<std::uintptr_t>(p), b = reinterpret_cast<std::uintptr_t>(data);
  return data && a >= b && a < b + std::uintptr_t(bytes);
}

// Exactly the first n characters of t (no buffer for n <= 0).
Str Part(const Char* t, Int n) {
  Str r;
  if (n > 0) {
    r.reserve(n + 1);
    std::memcpy(r.data, t, n * sizeof(Char));
    r.data[n] = 0;
    r.length = n;
  }
  return r;
}

// Reallocates to exactly n places, up or down, and keeps as much text as fits; 0 gives the buffer
// back. Pointers into the old buffer are dead afterwards. Example: "hello" with capacity 6 cut to
// n = 4 copies 4 characters, then length becomes 3 and the text "hel".
template <typename C>
void Resize(C*& data, Int& capacity, Int& length, Int n) {
  if (n < 0) n = 0;
  if (n == capacity) return;
  C* fresh = n ? static_cast<C*>(Alloc(UInt(n) * sizeof(C))) : nullptr;
  Int keep = capacity < n ? capacity : n;
  if (keep) std::memcpy(fresh, data, keep * sizeof(C));
  Free(data);
  data = fresh;
  capacity = n;
  if (!n) {
    length = 0;
  } else if (!keep) {
    // A first buffer starts as an empty text, so callers find a terminator right after reserve.
    length = 0;
    data[0] = 0;
  } else if (length >= n) {  // shrunk below the text: keep the terminator inside
    length = n - 1;
    data[length] = 0;
  }
}

// Replaces the buffer by one of exactly n + 1 places when it is too small.
template <typename C>
void MakeRoomExact(C*& data, Int& capacity, Int n) {
  // When the buffer is replaced the old text is lost and length is stale, so the caller must write
  // the n characters, the terminator and length itself.
  if (n + 1 <= capacity) return;
  Free(data);
  data = static_cast<C*>(Alloc(UInt(n + 1) * sizeof(C)));
  capacity = n + 1;
}

}  // namespace

// Str

Str::Str(Char c) {
  if (c) {
    reserve(2);
    data[0] = c;
    data[1] = 0;
    length = 1;
  }
}

Str::Str(Char8 c) : Str(NarrowToWideChar(c)) {}

Str::Str(const Char* t) { assign(t, Length(t)); }

Str::Str(const Char8* t) { *this = t; }

Str::Str(const Str& s) { assign(s.data, s.length); }

Str::Str(const NarrowStr& s) { *this = s; }

Str::Str(const Str& s, Int extra) {
  if (extra < 0) extra = 0;
  reserve(s.length + extra + 1);
  if (s.length) std::memcpy(data, s.data, s.length * sizeof(Char));
  length = s.length;
  data[length] = 0;
}

// Copies n characters and keeps a buffer that is already large enough; it never shrinks. Empty or
// null input clears the text but keeps the buffer.
void Str::assign(const Char* t, Int n) {
  if (n <= 0 || !t) {
    clear();
    return;
  }
  if (t == data) return;
  MakeRoomExact(data, capacity, n);
  // t may be a tail of this very text: that is shorter than the text, so the buffer was not
  // replaced above, and memmove copes with the overlap.
  std::memmove(data, t, n * sizeof(Char));
  data[n] = 0;
  length = n;
}

// Adds n characters, which may come from this string itself. Example: "abc" with capacity 4
// appended to itself needs 3 + 3 + 1 = 7 places, so reserve makes 23 and frees the old buffer; the
// offset taken before that lets t point at the same text in the new one.
void Str::append(const Char* t, Int n) {
  if (n <= 0 || !t) return;
  Bool own = Inside(t, data, capacity * Int(sizeof(Char)));
  Int offset = own ? Int(t - data) : 0;
  if (length + n + 1 > capacity) reserve(length + n + 1 + 16);
  if (own) t = data + offset;
  std::memmove(data + length, t, n * sizeof(Char));
  length += n;
  data[length] = 0;
}

Str& Str::operator=(const Char* t) {
  assign(t, Length(t));
  return *this;
}

Str& Str::operator=(const Char8* t) {
  Int n = Length(t);
  if (!n) {
    clear();
    return *this;
  }
  MakeRoomExact(data, capacity, n);
  for (Int i = 0; i < n; i++) data[i] = NarrowToWideChar(t[i]);
  data[n] = 0;
  length = n;
  return *this;
}

Str& Str::operator=(const Str& s) {
  if (&s != this) assign(s.data, s.length);
  return *this;
}

Str& Str::operator=(const NarrowStr& s) { return *this = s.data; }

Str& Str::operator=(Char c) {
  // A zero character still leaves a buffer behind: data[0] is then the terminator of an empty
  // text.
  if (capacity < 2) reserve(32);
  data[0] = c;
  if (c) data[1] = 0;
  length = c ? 1 : 0;
  return *this;
}

Str& Str::operator=(Char8 c) { return *this = NarrowToWideChar(c); }

Str& Str::operator=(Bool b) {
  assign(b ? u"1" : u"0", 1);
  return *this;
}

Str& Str::operator=(Int i) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this = FormatInt(i, temp, -1, 0);
}

Str& Str::operator=(UInt u) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this = FormatUInt(u, temp, -1, 0);
}

Str& Str::operator=(const Vec& v) {
  NumberList l = Text(v);
  assign(l.text, l.length);
  return *this;
}

Str& Str::operator+=(const Char* t) {
  append(t, Length(t));
  return *this;
}

Str& Str::operator+=(const Char8* t) {
  Int n = Length(t);
  if (!n) return *this;
  if (length + n + 1 > capacity) reserve(length + n + 1 + 16);
  for (Int i = 0; i < n; i++) data[length + i] = NarrowToWideChar(t[i]);
  length += n;
  data[length] = 0;
  return *this;
}

Str& Str::operator+=(const Str& s) {
  append(s.data, s.length);
  return *this;
}

Str& Str::operator+=(Char c) {
  // A zero would end the text early while length counted on.
  if (!c) return *this;
  // Two places are needed, for the character and the terminator: with length 5 a capacity of 6
  // grows to 38, while 7 is just enough.
  if (length + 1 >= capacity) reserve(capacity + 32);
  data[length++] = c;
  data[length] = 0;
  return *this;
}

Str& Str::operator+=(Char8 c) { return *this += NarrowToWideChar(c); }

Str& Str::operator+=(Int i) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this += FormatInt(i, temp, -1, 0);
}

Str& Str::operator+=(UInt u) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this += FormatUInt(u, temp, -1, 0);
}

Str& Str::operator+=(Byte b) { return *this += UInt(b); }

Str& Str::operator+=(float f) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this += FormatReal(f, temp, FLOAT_DIGITS, 0);
}

Str& Str::operator+=(double d) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this += FormatReal(d, temp, DOUBLE_DIGITS, 0);
}

Str& Str::operator+=(const Vec2& v) {
  NumberList l = Text(v);
  append(l.text, l.length);
  return *this;
}

Str& Str::operator+=(const VecI2& v) {
  NumberList l = Text(v);
  append(l.text, l.length);
  return *this;
}

Str& Str::operator+=(const Vec& v) {
  NumberList l = Text(v);
  append(l.text, l.length);
  return *this;
}

Str& Str::operator+=(const Vec4& v) {
  NumberList l = Text(v);
  append(l.text, l.length);
  return *this;
}

void Str::clear() {
  length = 0;
  if (data) data[0] = 0;
}

void Str::del() {
  Free(data);
  capacity = 0;
  length = 0;
}

// Sets the capacity to exactly n, not to at least n: a smaller n cuts the text and 0 frees the
// buffer. Code that only wants room must compare with capacity first.
void Str::reserve(Int n) { Resize(data, capacity, length, n); }

// Places before the start count towards n, so remove(-2, 5) takes the first 3 characters. A range
// past the end is trimmed, and an empty one changes nothing.
void Str::remove(Int i, Int n) {
  if (i < 0) {
    n += i;
    i = 0;
  }
  if (i >= length) return;
  if (n > length - i) n = length - i;
  if (n < 1) return;
  // The + 1 brings the terminator along: remove(1, 2) on "abcde" moves 3 places, "de" and the
  // zero, and leaves "ade".
  std::memmove(data + i, data + i + n, (length - i - n + 1) * sizeof(Char));
  length -= n;
}

void Str::removeLast() {
  if (length) data[--length] = 0;
}

void Str::clip(Int n) {
  if (n < 0) n = 0;
  if (n < length) {
    length = n;
    data[n] = 0;
  }
}

// text is passed by value, so a string can be inserted into itself: the copy survives the
// reallocation and the moves. i is clamped to the text, which turns a large i into an append.
void Str::insert(Int i, Str text) {
  if (!text.length) return;
  if (i < 0) i = 0;
  if (i > length) i = length;
  Int need = length + text.length + 1;
  if (need > capacity) reserve(need);
  // Opens the gap, terminator included: "bc" put at 1 into "ad" moves "d" and the zero up by 2.
  // For a string without a buffer, reserve has just written the zero that is moved.
  std::memmove(data + i + text.length, data + i, (length - i + 1) * sizeof(Char));
  std::memcpy(data + i, text.data, text.length * sizeof(Char));
  length += text.length;
}

Char Str::last() const { return length ? data[length - 1] : 0; }

// Gives 0 outside the text, so callers may look past either end.
Char Str::operator[](Int i) const { return (i >= 0 && i < length) ? data[i] : 0; }

void Str::space() {
  if (length && last() != u'\n') *this += u' ';
}

// Either slash counts as present, but a backslash is what gets added. Empty text stays empty, and
// a text of one slash keeps it when on is false.
void Str::tailSlash(Bool on) {
  Char l = last();
  Bool slash = l == u'/' || l == u'\\';
  if (on) {
    if (length && !slash) *this += u'\\';
  } else if (length > 1 && slash) {
    removeLast();
  }
}

// NarrowStr

NarrowStr::NarrowStr(const Char8* t) { assign(t, Length(t)); }

NarrowStr::NarrowStr(const Char* t) { *this = t; }

NarrowStr::NarrowStr(const NarrowStr& s) { assign(s.data, s.length); }

NarrowStr::NarrowStr(const Str& s) { *this = s.data; }

NarrowStr::NarrowStr(const NarrowStr& s, Int extra) {
  if (extra < 0) extra = 0;
  reserve(s.length + extra + 1);
  if (s.length) std::memcpy(data, s.data, s.length);
  length = s.length;
  data[length] = 0;
}

// Follows the rules of Str::assign; sizes need no scaling, as a character is one byte.
void NarrowStr::assign(const Char8* t, Int n) {
  if (n <= 0 || !t) {
    clear();
    return;
  }
  if (t == data) return;
  MakeRoomExact(data, capacity, n);
  std::memmove(data, t, n);
  data[n] = 0;
  length = n;
}

void NarrowStr::append(const Char8* t, Int n) {
  if (n <= 0 || !t) return;
  Bool own = Inside(t, data, capacity);
  Int offset = own ? Int(t - data) : 0;
  if (length + n + 1 > capacity) reserve(length + n + 1 + 16);
  if (own) t = data + offset;
  std::memmove(data + length, t, n);
  length += n;
  data[length] = 0;
}

NarrowStr& NarrowStr::operator=(const Char8* t) {
  assign(t, Length(t));
  return *this;
}

NarrowStr& NarrowStr::operator=(const Char* t) {
  Int n = Length(t);
  if (!n) {
    clear();
    return *this;
  }
  // Each UTF-16 unit becomes one byte, so n fits both, and a surrogate pair is converted as two
  // separate characters.
  MakeRoomExact(data, capacity, n);
  for (Int i = 0; i < n; i++) data[i] = WideToNarrowChar(t[i]);
  data[n] = 0;
  length = n;
  return *this;
}

NarrowStr& NarrowStr::operator=(const NarrowStr& s) {
  if (&s != this) assign(s.data, s.length);
  return *this;
}

NarrowStr& NarrowStr::operator=(const Str& s) { return *this = s.data; }

NarrowStr& NarrowStr::operator=(Char8 c) {
  if (capacity < 2) reserve(32);
  data[0] = c;
  if (c) data[1] = 0;
  length = c ? 1 : 0;
  return *this;
}

NarrowStr& NarrowStr::operator=(Char c) { return *this = WideToNarrowChar(c); }

NarrowStr& NarrowStr::operator=(Bool b) { return *this = b ? "1" : "0"; }

NarrowStr& NarrowStr::operator=(Int i) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this = FormatInt(i, temp, -1, 0);
}

NarrowStr& NarrowStr::operator=(UInt u) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this = FormatUInt(u, temp, -1, 0);
}

// The NumberList is a temporary that lives until the end of the statement, long enough for its
// text to be copied.
NarrowStr& NarrowStr::operator=(const Vec2& v) { return *this = Text(v).text; }
NarrowStr& NarrowStr::operator=(const Vec& v) { return *this = Text(v).text; }
NarrowStr& NarrowStr::operator=(const Vec4& v) { return *this = Text(v).text; }

NarrowStr& NarrowStr::operator=(const DoubleVec2& v) {
  NumberList l;
  l.real(v.x, DOUBLE_DIGITS);
  l.real(v.y, DOUBLE_DIGITS);
  return *this = l.text;
}

NarrowStr& NarrowStr::operator=(const DoubleVec& v) {
  NumberList l;
  l.real(v.x, DOUBLE_DIGITS);
  l.real(v.y, DOUBLE_DIGITS);
  l.real(v.z, DOUBLE_DIGITS);
  return *this = l.text;
}

NarrowStr& NarrowStr::operator=(const DoubleVec4& v) {
  NumberList l;
  l.real(v.x, DOUBLE_DIGITS);
  l.real(v.y, DOUBLE_DIGITS);
  l.real(v.z, DOUBLE_DIGITS);
  l.real(v.w, DOUBLE_DIGITS);
  return *this = l.text;
}

NarrowStr& NarrowStr::operator=(const VecI2& v) { return *this = Text(v).text; }

NarrowStr& NarrowStr::operator=(const VecI& v) {
  NumberList l;
  l.integer(v.x);
  l.integer(v.y);
  l.integer(v.z);
  return *this = l.text;
}

NarrowStr& NarrowStr::operator=(const VecI4& v) {
  NumberList l;
  l.integer(v.x);
  l.integer(v.y);
  l.integer(v.z);
  l.integer(v.w);
  return *this = l.text;
}

NarrowStr& NarrowStr::operator=(const ByteVec4& v) {
  NumberList l;
  l.integer(v.x);
  l.integer(v.y);
  l.integer(v.z);
  l.integer(v.w);
  return *this = l.text;
}

NarrowStr& NarrowStr::operator+=(const Char8* t) {
  append(t, Length(t));
  return *this;
}

NarrowStr& NarrowStr::operator+=(const Char* t) {
  Int n = Length(t);
  if (!n) return *this;
  if (length + n + 1 > capacity) reserve(length + n + 1 + 16);
  for (Int i = 0; i < n; i++) data[length + i] = WideToNarrowChar(t[i]);
  length += n;
  data[length] = 0;
  return *this;
}

NarrowStr& NarrowStr::operator+=(Char8 c) {
  if (!c) return *this;
  if (length + 1 >= capacity) reserve(capacity + 32);
  data[length++] = c;
  data[length] = 0;
  return *this;
}

NarrowStr& NarrowStr::operator+=(Int i) {
  Char temp[NUMBER_TEXT_SIZE];
  return *this += FormatInt(i, temp, -1, 0);
}

void NarrowStr::clear() {
  length = 0;
  if (data) data[0] = 0;
}

void NarrowStr::del() {
  Free(data);
  capacity = 0;
  length = 0;
}

void NarrowStr::reserve(Int n) { Resize(data, capacity, length, n); }

// Comparison and concatenation

Bool operator==(const Str& s, const Char8* t) { return Compare(s.data, t, false) == 0; }

namespace {

// Room the concatenations reserve for a character or a number.
constexpr Int NUMBER_ROOM = 32;

// Shared body of the Str concatenations. extra is only a first guess of the room, which saves a
// reallocation when it suffices; += still grows the buffer for a longer operand.
template <typename T>
Str Concat(const Str& s, Int extra, const T& operand) {
  Str r(s, extra);
  r += operand;
  // The copy has exactly length + 1 places, or no buffer when empty; returning r itself would hand
  // out its unused room too.
  return Str(r);
}

}  // namespace

Str operator+(const Str& s, const Char8* t) { return Concat(s, Length(t), t); }
Str operator+(const Str& s, const Char* t) { return Concat(s, Length(t), t); }
Str operator+(const Str& s, const NarrowStr& t) { return Concat(s, t.length, t.data); }
Str operator+(const Str& s, const Str& t) { return Concat(s, t.length, t); }
Str operator+(const Str& s, Char8 c) { return Concat(s, NUMBER_ROOM, c); }
Str operator+(const Str& s, Char c) { return Concat(s, NUMBER_ROOM, c); }
// Str has no += for Bool, so the text is chosen here.
Str operator+(const Str& s, Bool b) { return Concat(s, NUMBER_ROOM, b ? u"1" : u"0"); }
Str operator+(const Str& s, Int i) { return Concat(s, NUMBER_ROOM, i); }
Str operator+(const Str& s, Byte b) { return Concat(s, NUMBER_ROOM, b); }
Str operator+(const Str& s, UInt u) { return Concat(s, NUMBER_ROOM, u); }
Str operator+(const Str& s, float f) { return Concat(s, NUMBER_ROOM, f); }
Str operator+(const Str& s, double d) { return Concat(s, NUMBER_ROOM, d); }
Str operator+(const Str& s, const Vec2& v) { return Concat(s, NUMBER_ROOM, v); }
Str operator+(const Str& s, const VecI2& v) { return Concat(s, NUMBER_ROOM, v); }
Str operator+(const Str& s, const Vec& v) { return Concat(s, NUMBER_ROOM, v); }
Str operator+(const Str& s, const Vec4& v) { return Concat(s, 48, v); }

NarrowStr operator+(const NarrowStr& s, const Char8* t) {
  NarrowStr r(s, Length(t));
  r += t;
  return NarrowStr(r);
}

NarrowStr operator+(const NarrowStr& s, Char8 c) {
  NarrowStr r(s, NUMBER_ROOM);
  r += c;
  return NarrowStr(r);
}

NarrowStr operator+(const NarrowStr& s, Int i) {
  NarrowStr r(s, NUMBER_ROOM);
  r += i;
  return NarrowStr(r);
}

// Functions returning new strings

Str SkipStart(const Str& t, const Char* start) { return Str(SkipStart(t.data, start)); }

Str SkipStartPath(const Str& path, const Char* start) { return Str(SkipStartPath(path.data, start)); }

Str SkipSpaces(const Str& t) { return Str(SkipSpaces(t.data)); }

// Returns a plain copy when t does not end with end. When end is the whole text, Part gets 0 and
// the result has no buffer.
Str SkipEnd(const Str& t, const Char* end) {
  if (!Ends(t.data, end, false)) return t;
  return Part(t.data, t.length - Length(end));
}

Str Replace(const Str& t, Char from, Char to) {
  Str r;
  for (Int i = 0; i < t.length; i++) {
    Char c = t.data[i];
    if (c == from) c = to;
    if (c) r += c;
  }
  return r;
}

// Scans once from the left and never looks into text it has put in, so a to that contains from
// does not loop: "aaa" with "aa" to "b" gives "ba". An empty from gives a plain copy.
Str Replace(const Str& t, const Char* from, const Char* to, Bool cs, Bool ww) {
  Str r;
  if (!t.length) return r;
  if (!NotEmpty(from)) return t;
  Int len = Length(from);
  Bool beginsOpen = false, endsOpen = false;
  if (ww) {
    // A word boundary is only asked for at an end of from that is itself a word character; with
    // none at either end the whole-word test is dropped.
    beginsOpen = CharType(from[0]) != CHAR_WORD;
    endsOpen = CharType(from[len - 1]) != CHAR_WORD;
    if (beginsOpen && endsOpen) ww = false;
  }
  Char prev = 0;
  for (Int i = 0; i < t.length;) {
    const Char* p = t.data + i;
    Bool match = Starts(p, from, cs, false);
    if (match && ww)
      match = (beginsOpen || CharType(prev) != CHAR_WORD) && (endsOpen || CharType(p[len]) != CHAR_WORD);
    if (match) {
      r += to;
      i += len;
      // The next match is tested as at the start of the text, without the replaced characters as
      // its neighbour.
      prev = 0;
    } else {
      r += *p;
      prev = *p;
      i++;
    }
  }
  return r;
}

Str ToLowerCase(const Str& t) {
  Str r(t);
  for (Int i = 0; i < r.length; i++) r.data[i] = ToLowerCase(r.data[i]);
  return r;
}

// "a,,b" split at the comma gives "a", an empty piece and "b"; empty text gives one empty piece.
_Memc<Str> Split(Str text, Char separator) {
  _Memc<Str> pieces;
  Str* piece = pieces.addNew();
  for (Int i = 0; i < text.length; i++) {
    if (text.data[i] == separator) {
      // Taken anew from addNew, since the array may move its elements when it grows.
      piece = pieces.addNew();
    } else {
      *piece += text.data[i];
    }
  }
  return pieces;
}

}  // namespace OE
