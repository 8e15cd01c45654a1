// The body pass: the local spaces and local variables of one function, parsed on demand.

#include "editor/code/code_editor.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"

namespace OE {
namespace Edit {

// Out-of-range starts give -1, and a search that meets neither '{' nor ';' gives tokens.count. A
// caller therefore has to check both ends before it uses the result as an index.
Int Source::nextBlockOrEnd(Int i) const {
  if (i < 0 || i >= tokens.count) return -1;
  for (; i < tokens.count; i++)
    if (tokens[i]->is('{') || tokens[i]->is(';')) return i;
  return tokens.count;
}

// Walks back from token i itself over whatever may stand in front of a declared name: types,
// specifiers, namespaces, separators, commas and whole template argument lists. The first token of
// another sort decides. For "; const int x" asked at "int", both words are passed and the ';'
// answers true.
Bool Source::isStatementStart(Int i) const {
  if (i < 0 || i >= tokens.count) return false;
  Int k = i, group = 0;
  for (;; k--) {
    if (k == 0) return true;
    const Token& t = *tokens[k];
    if (IsMemberSeparator(t) || t.is(',')) continue;
    if (t.is(TemplateClose)) {
      group++;
      continue;
    }
    if (t.is(TemplateOpen)) {
      // Going backwards a close is met before its open, so an open with no close pending means
      // that i lies inside an argument list; the checks below then answer false.
      if (!group) break;
      group--;
      continue;
    }
    Symbol* s = t.symbol();
    if (s && (s->is_type || (s->kind == SYMBOL_KEYWORD && s->specifier) || s->kind == SYMBOL_NAMESPACE)) continue;
    break;
  }
  const Token& t = *tokens[k];
  if (t.is(';') || t.is('{') || t.is('}') || t.is("do") || t.is("else")) return true;
  if (t.is('(')) {
    // Index k - 1 exists here, because the loop has already returned when k reached 0.
    const Token& b = *tokens[k - 1];
    return b.is("if") || b.is("for") || b.is("while") || b.is("switch");
  }
  if (t.is(')')) return false;
  if (t.is(':')) {
    if (k == 1) return false;
    const Token& b = *tokens[k - 1];
    if (b.kind == TOKEN_IDENTIFIER && k >= 2 && (tokens[k - 2]->is(';') || tokens[k - 2]->is('{') || tokens[k - 2]->is('}')))
      return true;
    if (b.is("public") || b.is("protected") || b.is("private")) return true;
    // Separates the colon of a case label from one inside an expression. Brackets are balanced on
    // the way back, so "case (1):" goes to -1 at ')' and returns to 0 at '(' before "case" is
    // tested. Reaching ';', '{' or '}' first means no label.
    Int count = 0;
    for (Int j = k - 1; j >= 0; j--) {
      const Token& u = *tokens[j];
      Char c = u.length ? u.text[0] : Char(0);
      if (c == u';' || c == u'{' || c == u'}') return false;
      if (c == u'(' || c == u'[') count++;
      if (c == u')' || c == u']') count--;
      if (!count && u.is("case")) return true;
    }
    return false;
  }
  return t.is("typedef");
}

void Source::parseFunctionBody(Symbol& function) {
  if (!(function.modifiers & MODIF_FUNC_BODY) || function.body_parsed || !(in_project || builtin)) return;
  if (function.kind != SYMBOL_FUNC || function.source != this) return;
  // Set before the body is looked for, so a function without a usable '{' is not tried again.
  function.body_parsed = true;
  const Int n = tokens.count;
  Int body = nextBlockOrEnd(function.token);
  if (body < 0 || body >= n || !tokens[body]->is('{')) return;

  // Constructor initializers name members of the class.
  function.init_symbols.clear();
  Str buffer;
  for (Int k = function.token; k < body; k++) {
    Token& t = *tokens[k];
    if (!t.initializer || t.kind != TOKEN_IDENTIFIER) continue;
    t.copyText(buffer);
    SymbolPtr found = FindChild(buffer, function.parent(), true, true, NewStamp());
    t.symbol = found;
    if (found) function.init_symbols.add(found);
  }

  Symbol* cur = &function;
  _Memc<SymbolType> bindings;
  for (Int k = body + 1; k < n;) {
    Token& t = *tokens[k];
    // Written before the brace branches change cur: a '}' keeps the space it closes, while a '{'
    // is given the space it opens.
    t.scope = cur;
    if (t.is('{')) {
      cur = newLocalSpace(cur, k);
      t.scope = cur;
      k++;
    } else if (t.is('}')) {
      if (cur == &function) break;
      cur = cur->parent() ? cur->parent() : &function;
      k++;
    } else if (t.is('>')) {
      SetTemplateBrackets(tokens, k);
      k++;
    } else if (IsMemberSeparator(t) && k > 0 &&
               (tokens[k - 1]->is(')') || tokens[k - 1]->is(']') || tokens[k - 1]->is(TemplateClose) ||
                IsNameToken(*tokens[k - 1]))) {
      k++;
    } else {
      Int p = k;
      Symbol* type = nullptr;
      Symbol* qualifier = nullptr;
      if (IsDeclarationStart(tokens, p, buffer, type, bindings, cur, &qualifier) && type->is_type &&
          isStatementStart(k)) {
        ParseDeclaration(type, symbols, tokens, p, k, buffer, bindings, qualifier, false);
      }
      // IsDeclarationStart and ParseDeclaration may move p forward; when neither did, one token is
      // stepped over, so the loop cannot stall.
      k = p > k ? p : k + 1;
    }
  }
}

}  // namespace Edit
}  // namespace OE
