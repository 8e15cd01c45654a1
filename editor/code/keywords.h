#pragma once

// The keyword table and the preprocessor word table, kept sorted for binary search.

#include "editor/code/token.h"
#include "engine/core/array.h"
#include "engine/core/str.h"

namespace OE {
namespace Edit {

// Words sorted in UTF-16 code-unit order (a word before the longer words it begins).
struct WordTable {
  _Memc<Str> words;

  WordTable(const char* const* list, Int count);
  // The row whose word is exactly the token's text, or null.
  const Str* find(const Token& t) const;
};

extern WordTable Keywords;      // 73 words
extern WordTable PreprocWords;  // 10 words

const Str* FindKeyword(const Token& t);
const Str* FindPreprocWord(const Token& t);

// The word lists in their order of construction.
extern const char* const KeywordList[73];
extern const char* const PreprocWordList[10];

}  // namespace Edit
}  // namespace OE
