/*
 * Holds two fixed word lists and finds the word equal to a token by binary search. Building a
 * table sorts a copy of its list, and lookups depend on that order being the one CompareToken
 * uses.
 */
#include "editor/code/keywords.h"

namespace OE {
namespace Edit {

// The order here is free, as the table sorts its own copy. The size has to follow the number of
// words, here and in the header: a size too large leaves null pointers at the end.
const char* const KeywordList[73] = {
    "using",    "namespace", "union",    "struct",   "class",    "enum",     "typedef",
    "operator", "public",    "private",  "protected", "static",  "extern",   "const",
    "virtual",  "volatile",  "explicit", "inline",   "__forceinline", "friend", "switch",
    "case",     "default",   "return",   "break",    "continue", "goto",     "if",
    "else",     "for",       "while",    "do",       "void",     "bool",     "char",
    "short",    "int",       "long",     "float",    "double",   "size_t",   "wchar_t",
    "__int8",   "__int16",   "__int32",  "__int64",  "int8_t",   "uint8_t",  "int16_t",
    "uint16_t", "int32_t",   "uint32_t", "int64_t",  "uint64_t", "signed",   "unsigned",
    "template", "typename",  "sizeof",   "typeid",   "dynamic_cast", "static_cast",
    "const_cast", "reinterpret_cast", "__super", "this", "true", "false", "new", "delete",
    "__cdecl",  "__stdcall", "__fastcall"};

const char* const PreprocWordList[10] = {"include", "if",      "ifdef", "else", "elif",
                                         "endif",   "define",  "defined", "pack", "pragma"};

namespace {

// Code-unit order; a word before a longer word it begins.
Int CompareWords(const Str& a, const Str& b) {
  Int n = a.length < b.length ? a.length : b.length;
  for (Int i = 0; i < n; i++)
    if (a.data[i] != b.data[i]) return a.data[i] < b.data[i] ? -1 : 1;
  // Reached when one word begins the other: "define" and "defined" agree in six units, so the
  // shorter comes first.
  return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

}  // namespace

// Insertion sort: each word moves back past the greater ones already placed.
WordTable::WordTable(const char* const* list, Int count) {
  for (Int i = 0; i < count; i++) {
    Str w(list[i]);
    Int at = words.count;
    while (at > 0 && CompareWords(words[at - 1], w) > 0) at--;
    *words.insertNew(at) = w;
  }
}

const Str* WordTable::find(const Token& t) const {
  // The range still open is lo up to but not including hi. A negative c means the middle word
  // comes before the token, so the search goes on above it.
  Int lo = 0, hi = words.count;
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    Int c = CompareToken(words[mid], t);
    if (!c) return &words[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

const Str* FindKeyword(const Token& t) { return Keywords.find(t); }
const Str* FindPreprocWord(const Token& t) { return PreprocWords.find(t); }

}  // namespace Edit
}  // namespace OE
