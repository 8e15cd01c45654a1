#pragma once

// A line of a source: its text, its two tokenizations (one per start state) and what the
// preprocessor keeps for it.

#include "editor/code/macro.h"
#include "editor/code/token.h"
#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/uid.h"

namespace OE {
namespace Edit {

struct Line;
struct Source;

// One tokenization of a line, made for one start state.
struct LineMode {
  Bool starts_in_comment = false;
  Bool ends_in_comment = false;
  Bool preprocessor = false;
  Bool continued = false;
  Bool ends_with_backslash = false;
  Bool expansion_continues = false;
  _Memc<Int> kinds;  // a TokenType per character
  _Memc<Token> tokens;

  // Classifies every character, sets the flags and builds the tokens (expansion_continues,
  // the preprocessor's mark, is kept).
  void create(const Str& text, Line& line, Bool starts_in_comment, Bool continued);
};

// Stand-in: the drawn row (the line's text object) and the text editing operations come with
// the source document.
struct Line : Str, LineMode {
  Bool dirty = true;
  Bool colored = false;
  Bool expanded = false;
  Bool table_changed = false;
  Int index = -1;
  UID id;
  Source* source = nullptr;
  LineMode alt;
  _Memc<Str> texts;  // texts of pasted and expanded tokens
  _Memc<Token> expanded_tokens;
  MacroTable macros;

  Line() { id.generate(); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  const Str& text() const { return *this; }
  // Replaces the text; both tokenizations and the expansion are emptied and the line is dirty.
  void setText(const Str& text);
  // Makes the current tokenization match starts_in_comment: a dirty line builds both, a clean
  // one at most exchanges them.
  void tokenize(Bool starts_in_comment, Bool continued);

  // Tokenizations made since the counter was last reset (both records of a dirty line count).
  static Long Tokenizations;
};

}  // namespace Edit
}  // namespace OE
