#pragma once

// A source of the code editor as the tokenizer, the preprocessor and the symbol table see it:
// its lines, their tokens collected in text order, and the symbols it defined.

#include "editor/code/line.h"
#include "editor/code/macro.h"
#include "editor/code/symbol.h"
#include "engine/core/date_time.h"
#include "engine/core/pool.h"
#include "engine/math/vec.h"

namespace OE {
namespace Edit {

// Stand-in: the region, cursor, undo and suggestion parts of a source come with the source
// document; this holds the lines.
struct SourceMode {
  MemPool lines;  // Line elements, 32 per block; addresses never move

  SourceMode();
  ~SourceMode();
  SourceMode(const SourceMode&) = delete;
  SourceMode& operator=(const SourceMode&) = delete;

  Int lineCount() const { return lines.count(); }
  Line& line(Int i) const { return *static_cast<Line*>(lines[i]); }
};

// A position in a token stream that the preprocessor expands into: a token list and where
// reading goes on in the source's lines once the list is used up.
struct TokenStream {
  _Memc<Token>* tokens = nullptr;
  Int pos = 0;
  Int line = -1;   // the line whose tokens follow the list (-1: none)
  Int token = 0;   // the next token of that line
};

struct Source : SourceMode {
  Bool in_project = false;  // takes part in parsing
  Bool builtin = false;
  Bool foreign = false;     // C++ rather than the script language
  VecI2 cursor{0, 0};
  DateTime edit_time;       // UTC time of the last parse
  _Memc<SymbolPtr> symbols;  // symbols defined by this source
  _Memc<Token*> tokens;      // every token of the text, in order

  Source() = default;
  ~Source();

  // Lines: added at the end or inserted at row i with a text, removed at row i.
  Line& addLine(const Str& text);
  Line& insertLine(Int i, const Str& text);
  void removeLine(Int i);
  // Tokenizes every line from the first, each with the state left by the line above.
  void tokenizeLines();

  void collectTokens();
  Token* tokenAt(const VecI2& pos, Int& index) const;
  Symbol* newLocalSpace(Symbol* parent, Int token);

  // The parse driver.
  void reparse(Int from, Int count);
  void parseDeclarations(SymbolPtr scope);
  void clearSymbols();
  void parseFunctionAtCursor();
  // Stand-in: laying the lines out, the virtual size and the suggestion panel come with the
  // source document.
  void refresh() {}

  // Function bodies.
  void parseFunctionBody(Symbol& function);
  Bool isStatementStart(Int i) const;
  Int nextBlockOrEnd(Int i) const;

  // The preprocessor.
  void preprocess(Int from, Int count);
  const MacroTable& macrosBefore(Int line) const;
  const MacroTable& preprocessLine(Int& line, const MacroTable& table);
  void expand(Int macro, const MacroTable& table, TokenStream& stream, Mems<Byte>& disabled, Int depth,
              Int column, Line* line);
  Token* nextToken(Int& token, Int& line, Bool stop_at_line_end);

  // Bounds of one line's expansion: nested expansions and tokens produced.
  static constexpr Int MAX_EXPAND_NESTING = 128;
  static constexpr Int MAX_EXPANDED_TOKENS = 1 << 14;

 private:
  Line* owner = nullptr;  // the line being preprocessed: keeps the texts of its expansion
  Int nesting = 0;     // expand calls running
  Int produced = 0;    // tokens inserted for the line being preprocessed
  Bool budgetLeft() const { return nesting < MAX_EXPAND_NESTING && produced < MAX_EXPANDED_TOKENS; }
  Token* streamPeek(TokenStream& s);
  Bool streamTake(TokenStream& s, Token& out);
  void expandArgument(_Memc<Token>& arg, const MacroTable& table);
  const Char* keepText(const Char* a, Int na, const Char* b = nullptr, Int nb = 0);
};

}  // namespace Edit
}  // namespace OE
