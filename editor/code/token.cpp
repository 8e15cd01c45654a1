/*
 * Compares a token's characters with narrow, wide, counted or token text and copies them out. A
 * token is a pointer and a length without a guaranteed terminating zero, so comparisons with
 * zero-terminated text have to check that the text is neither shorter nor longer than the token.
 */
#include "editor/code/token.h"

#include "engine/core/chars.h"
#include "engine/core/memory.h"

namespace OE {
namespace Edit {

namespace {

// The words and marks the parsers ask for are ASCII, the same in every code page: only other
// bytes go through the code page's table.
inline Char Widen(char c) {
  Byte b = Byte(c);
  return b < 0x80 ? Char(b) : NarrowToWideChar(Char8(c));
}

}  // namespace

Bool Token::isWide(char c) const { return length == 1 && text[0] == Widen(c); }

Bool Token::isText(const char* t) const {
  if (!t) return length == 0;
  for (Int i = 0; i < length; i++) {
    // The zero in t is tested first, so a text shorter than the token is not read past its end.
    if (!t[i] || text[i] != Widen(t[i])) return false;
  }
  return t[length] == 0;
}

Bool Token::is(const Char* t) const {
  if (!t) return length == 0;
  for (Int i = 0; i < length; i++) {
    if (!t[i] || text[i] != t[i]) return false;
  }
  return t[length] == 0;
}

Bool Token::is(const Token& t) const {
  if (length != t.length) return false;
  for (Int i = 0; i < length; i++)
    if (text[i] != t.text[i]) return false;
  return true;
}

Bool Token::is(const Str& s) const {
  if (length != s.length) return false;
  for (Int i = 0; i < length; i++)
    if (text[i] != s.data[i]) return false;
  return true;
}

void AppendChars(Str& s, const Char* t, Int n) {
  if (n <= 0) return;
  // The extra 1 is room for the closing zero.
  if (s.length + n + 1 > s.capacity) s.reserve(s.length + n + 1);
  CopyMem(s.data + s.length, t, n * Int(sizeof(Char)));
  s.length += n;
  s.data[s.length] = 0;
}

Str& Token::copyText(Str& out) const {
  out.clear();
  AppendChars(out, text, length);
  return out;
}

Int CompareToken(const Str& s, const Token& t) {
  for (Int i = 0; i < t.length; i++) {
    // Token "abc" against s "ab" compares 0 with c at index 2 and gives -1.
    Char a = i < s.length ? s.data[i] : Char(0), b = t.text[i];
    if (a != b) return a < b ? -1 : 1;
  }
  return s.length > t.length ? 1 : 0;
}

}  // namespace Edit
}  // namespace OE
