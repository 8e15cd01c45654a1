// The parse driver: one source after an edit, and every loaded source in phase order.

#include "editor/code/code_editor.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"

namespace OE {
namespace Edit {

namespace {

void ClearTokens(_Memc<Token>& list) {
  for (Int k = 0; k < list.count; k++) {
    Token& t = list[k];
    t.symbol.clear();
    t.scope = nullptr;
    t.declaration = t.initializer = false;
  }
}

}  // namespace

void Source::clearSymbols() {
  for (Int i = lineCount() - 1; i >= 0; i--) {
    Line& l = line(i);
    ClearTokens(l.tokens);
    if (l.alt) ClearTokens(l.alt->tokens);
    ClearTokens(l.expanded_tokens);
  }
  for (Int i = symbols.count - 1; i >= 0; i--) symbols[i].undefine();
  symbols.del();
}

void Source::parseDeclarations(SymbolPtr scope) {
  if (in_project) ParseScopes(symbols, tokens, scope);
}

void Source::parseFunctionAtCursor() {
  if (!(in_project || builtin)) return;
  Int index;
  Token* t = tokenAt(cursor, index);
  if (!t || !t->scope) return;
  CacheLocker lock(Symbols);
  KeywordLookups keywords;
  if (Symbol* f = t->scope->enclosingFunction()) parseFunctionBody(*f);
}

void Source::reparse(Int from, Int count) {
  {
    // The parser is the table's only user while it runs: its many look-ups and reference
    // counts take the table's lock once here instead of once each.
    CacheLocker lock(Symbols);
    // The source's symbols are undefined and mostly declared again under the same keys: the
    // table keeps them in place meanwhile and drops the rest in one pass at the end.
    Symbols.beginBatch();
    tokenizeLines();
    clearSymbols();
    KeywordLookups keywords;
    preprocess(from, count);
    parseDeclarations(SymbolPtr());
    if (in_project) {
      ResolveDeclarations(symbols, tokens);
      ParseMembers(symbols, tokens);
    }
    parseFunctionAtCursor();
    Symbols.endBatch();
  }
  refresh();
  edit_time.setNowUTC();
}

void CodeEditorClass::parseAll() {
  CacheLocker lock(Symbols);
  const Int n = sourceCount();
  for (Int i = n - 1; i >= 0; i--)
    if (!source(i).builtin) source(i).clearSymbols();
  KeywordLookups keywords;
  for (Int i = n - 1; i >= 0; i--) source(i).preprocess(0, -1);
  for (Int i = n - 1; i >= 0; i--) source(i).parseDeclarations(SymbolPtr());
  for (Int i = n - 1; i >= 0; i--)
    if (source(i).in_project) ResolveDeclarations(source(i).symbols, source(i).tokens);
  for (Int i = n - 1; i >= 0; i--)
    if (source(i).in_project) ParseMembers(source(i).symbols, source(i).tokens);
}

}  // namespace Edit
}  // namespace OE
