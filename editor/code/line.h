#pragma once

// A line of a source: its text, its two tokenizations (one per start state) and what the
// preprocessor keeps for it.

#include "editor/code/macro.h"
#include "editor/code/token.h"
#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/uid.h"
#include "engine/gui/text.h"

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
  _Memc<Byte> kinds;  // a TokenType per character
  _Memc<Token> tokens;

  // Classifies every character, sets the flags and builds the tokens (expansion_continues,
  // the preprocessor's mark, is kept).
  void create(const Str& text, Line& line, Bool starts_in_comment, Bool continued);
};

// One row of a source: its text, the drawn row with syntax colours and the current
// tokenization; the alternative one and the preprocessor's records follow.
struct Line : Str, Text, LineMode {
  Bool dirty = true;
  Bool colored = false;
  Bool expanded = false;
  Bool table_changed = false;
  Bool continued_changed = false;  // since the line was last preprocessed
  Bool alt_made = false;  // *alt holds the record for the other start state of the current text
  Int index = -1;
  UID id;
  Source* source = nullptr;
  LineMode* alt = nullptr;  // the other start state's record, made when first needed
  _Memc<Str> texts;  // texts of pasted and expanded tokens
  _Memc<Token> expanded_tokens;
  // What the line's directive did to the macro table when table_changed: defined change, or
  // (undefines) removed the macro of change's name. Made for the line's first directive.
  Bool undefines = false;
  Macro* change = nullptr;

  Line() { id.generate(); }
  ~Line() override;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  const Str& text() const { return *this; }
  // Replaces the text; both tokenizations and the expansion are emptied and the line is dirty.
  void setText(const Str& text);

  // Text operations: each marks the line dirty and keeps both kind lists as long as the text.
  void insertText(Int x, const Str& text, Int kind);
  void appendText(const Str& text, Int kind) { insertText(length, text, kind); }
  void appendChar(Char c);
  void removeChars(Int x, Int n);
  void clip(Int x);
  void trimRight();

  // Queries.
  Int indent() const;         // first non-space index; 0 for an all-space line
  Int trimmedLength() const;  // index after the last non-space; 0 for a blank line
  Bool blank() const;
  Char lastChar() const;
  Char prevNonSpace(Int x, Int* at) const;
  Char nextNonSpace(Int x, Int* at) const;
  Int wordStart(Int x) const;
  Int wordEnd(Int x) const;
  Int tokenStart(Int x) const;

  // The row's text with colour codes for the current tokenization.
  Str colorCode() const;
  void draw(const GuiCtx& ctx) override;
  // Makes the current tokenization match starts_in_comment: a dirty line builds the current
  // record; a clean one at most exchanges the two, building the other when it is first asked
  // for.
  void tokenize(Bool starts_in_comment, Bool continued);
  // The record for the other start state, built when it was not yet (a clean line only).
  LineMode& alternative();
  // The record of the line's directive, made when missing.
  Macro& changeRecord();

  // Records built since the counter was last reset.
  static Long Tokenizations;
};

}  // namespace Edit
}  // namespace OE
