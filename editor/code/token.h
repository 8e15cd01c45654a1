#pragma once

// The token record of the code editor: one word, number, literal, operator or directive of a
// line, pointing into text it does not own.

#include "editor/code/symbol_ptr.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {
namespace Edit {

struct Line;
struct Symbol;

// Kinds of characters and tokens; also the colour index of syntax highlighting. 1 is unused.
using TokenType = Int;
enum : Int {
  TOKEN_NONE = 0,
  TOKEN_OPERATOR = 2,
  TOKEN_KEYWORD = 3,
  TOKEN_IDENTIFIER = 4,
  TOKEN_COMMENT = 5,
  TOKEN_STRING = 6,
  TOKEN_CHAR = 7,
  TOKEN_NUMBER = 8,
  TOKEN_PREPROC = 9,
};

struct Token {
  // Pointers first, then the counts, then the bytes: 48 bytes a token (56 in declaration order).
  const Char* text = nullptr;
  SymbolPtr symbol;
  Symbol* scope = nullptr;
  Line* line = nullptr;
  Int length = 0;
  Int column = 0;
  Int depth = -1;  // expansion depth of an inserted token; -1 for a token of the line itself
  Byte kind = TOKEN_NONE;  // a TokenType
  Bool declaration = false;
  Bool initializer = false;

  // Exact, case-sensitive comparisons of the token's characters. The parsers ask these of
  // every token: an ASCII mark or a first letter that differs is answered without a call.
  Bool is(char c) const {
    if (length != 1) return false;
    return Byte(c) < 0x80 ? text[0] == Char(Byte(c)) : isWide(c);
  }
  Bool is(const char* t) const {  // a null text equals only an empty token
    if (t && Byte(t[0]) - 1u < 0x7Fu && (!length || text[0] != Char(Byte(t[0])))) return false;
    return isText(t);
  }
  Bool is(const Char* t) const;
  Bool is(const Token& t) const;
  Bool is(const Str& s) const;
  Bool isNot(char c) const { return !is(c); }
  Bool isNot(const char* t) const { return !is(t); }

  // The whole comparisons behind is (characters outside ASCII through the code page).
  Bool isWide(char c) const;
  Bool isText(const char* t) const;

  // The token's characters into out (a method cannot share the text field's name).
  Str& copyText(Str& out) const;
  Str str() const {
    Str s;
    copyText(s);
    return s;
  }
};

// Appends n characters of t to s.
void AppendChars(Str& s, const Char* t, Int n);

// -1, 0 or 1: s against the token's characters (UTF-16 code-unit order; past the end of s
// reads as 0; s longer than an otherwise equal token compares greater).
Int CompareToken(const Str& s, const Token& t);
// The same for a record whose name is not its first member.
template <typename Record>
Int CompareTokenName(const Record& r, const Token& t) {
  return CompareToken(r.name, t);
}

}  // namespace Edit
}  // namespace OE
