// The token under a position, the symbol of the expression that starts at a token, and the
// jump to the definition of the symbol at the cursor.

#include "editor/code/code_editor.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"

namespace OE {
namespace Edit {

Token* Source::tokenCovering(const VecI2& p, Int& index) const {
  // The last token that starts at or before p, then whether it reaches over p.
  Int lo = 0, hi = tokens.count;
  while (lo < hi) {
    const Int mid = (lo + hi) >> 1;
    const Token& t = *tokens[mid];
    const Int row = t.line ? t.line->index : 0;
    if (row > p.y || (row == p.y && t.column > p.x))
      hi = mid;
    else
      lo = mid + 1;
  }
  index = lo - 1;
  if (index >= 0) {
    const Token& t = *tokens[index];
    const Int row = t.line ? t.line->index : 0;
    if (row == p.y && t.column <= p.x && p.x < t.column + t.length) return tokens[index];
  }
  index = -1;
  return nullptr;
}

Symbol* Source::exprSymbolAt(Int i, Bool whole) {
  if (i < 0 || i >= tokens.count) return nullptr;
  Int end = i;
  if (!whole) {
    Int depth = 0;
    for (Int k = i + 1; k < tokens.count; k++) {
      const Token& t = *tokens[k];
      if (EndsStatement(t) || (t.is(',') && depth == 0)) break;
      if (t.is('(') || t.is('[') || t.is(TemplateOpen)) depth++;
      if (t.is(')') || t.is(']') || t.is(TemplateClose)) depth--;
      if (depth < 0) break;
      end = k;
    }
  }
  Bool instance = false, found = false;
  Int ptr = 0;
  return expressionAt(end, instance, ptr, found, i, whole);
}

void Source::goToDefinition() {
  undo_type = UNDO_EDIT;
  closeSuggestions();
  if (cursor.y >= 0 && cursor.y < lineCount()) cursor.x = line(cursor.y).tokenStart(cursor.x);
  Int i;
  if (!tokenCovering(cursor, i)) return;
  parseFunctionAtCursor();
  CodeEditor.goToSymbol(exprSymbolAt(i, false));
}

}  // namespace Edit
}  // namespace OE
