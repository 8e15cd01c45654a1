// Code editor sources: the input's lines parsed, then a few lines changed, inserted and removed
// (chosen by the input's last bytes) and reparsed over their range, with the function body at a
// cursor taken from the input parsed after each step; every token that the lines and the source
// keep is read after each step, and the expressions ending at the first tokens are evaluated.
#include "editor/code/keyword_symbols.h"
#include "editor/code/source.h"
#include "engine/app/game_hooks.h"
#include "fuzz/support/target.h"

// The target runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

using OE::Int;
using OE::Edit::Line;
using OE::Edit::MacroTable;
using OE::Edit::Source;
using OE::Edit::Token;

// Reads every character that the kept tokens point at (what the parsers would read).
unsigned Touch(const Source& s) {
  unsigned sum = 0;
  for (Int i = 0; i < s.tokens.count; i++) {
    const Token& t = *s.tokens[i];
    for (Int c = 0; c < t.length; c++) sum += t.text[c];
    if (t.line) sum += unsigned(t.line->index);
  }
  for (Int l = 0; l < s.lineCount(); l++) {
    const Line& line = s.line(l);
    for (Int i = 0; i < line.expanded_tokens.count; i++) {
      const Token& t = line.expanded_tokens[i];
      for (Int c = 0; c < t.length; c++) sum += t.text[c];
    }
    for (Int e = 0; line.change && e < line.change->body.count; e++)
      for (Int c = 0; c < line.change->body[e].length; c++) sum += line.change->body[e].text[c];
  }
  const MacroTable& table = s.macrosBefore(s.lineCount());
  for (Int m = 0; m < table.count; m++) {
    for (Int e = 0; e < table[m].body.count; e++)
      for (Int c = 0; c < table[m].body[e].length; c++) sum += table[m].body[e].text[c];
  }
  return sum;
}

// The keyword symbols that the parsers act on (the project's table holds more of the same).
const char KeywordTable[] =
    "namespace keyword\nclass keyword\nstruct keyword\nunion keyword\nenum keyword\ntypedef keyword\n"
    "operator keyword\ntemplate keyword\ntypename keyword - specifier\nconst keyword - specifier\n"
    "static keyword - specifier\nfriend keyword - specifier\npublic keyword - specifier\n"
    "private keyword - specifier\nprotected keyword - specifier\nvoid keyword void\nint keyword int\n"
    "float keyword float\nchar keyword char\n__super keyword\nsizeof keyword\nstatic_cast keyword\n"
    "this keyword\nif keyword\n";

void DefineKeywords() {
  static OE::_Memc<OE::Edit::SymbolPtr>* keywords = nullptr;  // kept to the end of the run
  if (keywords) return;
  keywords = new OE::_Memc<OE::Edit::SymbolPtr>;
  OE::Edit::DefineKeywordSymbols(OE::Str(KeywordTable), *keywords);
}

// Places the cursor from two input bytes and parses the function body under it.
void ParseAtCursor(Source& s, uint8_t x, uint8_t y) {
  s.cursor = OE::VecI2(Int(x % 64), s.lineCount() ? Int(y) % s.lineCount() : 0);
  s.parseFunctionAtCursor();
}

// The expression that ends at each of the first tokens, without a target and with the token
// before it as the target.
void Evaluate(Source& s) {
  OE::Bool instance = false, found = false;
  Int ptr = 0;
  for (Int i = 0; i < s.tokens.count && i < 256; i++) {
    s.expressionAt(i, instance, ptr, found, -1, false);
    s.expressionAt(i, instance, ptr, found, i > 0 ? i - 1 : 0, true);
  }
}

}  // namespace

FUZZ_TARGET(data, size) {
  DefineKeywords();
  OE::Str text = OEFuzz::Text(data, size);
  Source s;
  s.in_project = true;
  OE::Str line;
  for (Int i = 0; i <= text.length; i++) {
    if (i == text.length || text.data[i] == u'\n') {
      s.addLine(line);
      line.clear();
    } else {
      line += text.data[i];
    }
  }
  s.reparse(0, -1);
  if (size >= 2) ParseAtCursor(s, data[0], data[1]);
  Evaluate(s);
  volatile unsigned sink = Touch(s);

  // Up to four edits, two bytes each, read from the end of the input.
  for (size_t k = 0; k < 4 && 2 * k + 2 <= size; k++) {
    uint8_t op = data[size - 1 - 2 * k], at = data[size - 2 - 2 * k];
    Int count = s.lineCount();
    Int row = count ? Int(at) % (count + 1) : 0;
    OE::Str from = count ? static_cast<const OE::Str&>(s.line(Int(op / 3) % count)) : OE::Str(u"#define A(x) x##x");
    switch (op % 3) {
      case 0:  // change a line to the text of another
        if (row >= count) break;
        s.line(row).setText(from);
        s.reparse(row, 1);
        break;
      case 1:  // insert a copy of another line
        s.insertLine(row, from);
        s.reparse(row, 1);
        break;
      case 2:  // remove a line: the line above it is preprocessed again with its neighbour
        if (row >= count) break;
        s.removeLine(row);
        s.reparse(row - 1, 2);
        break;
    }
    ParseAtCursor(s, at, op);
    sink = sink + Touch(s);
  }
  Evaluate(s);
  (void)sink;
}
