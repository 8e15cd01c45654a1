// The scope pass (namespaces, classes, unions, enums, typedefs) and the member pass of the
// declaration parser, with the head scan, the symbol keys and qualified-name skipping.

#include "editor/code/parser.h"
#include "editor/code/source.h"

namespace OE {
namespace Edit {

namespace {

Bool IsClassKey(const Token& t) { return t.is("class") || t.is("struct") || t.is("union"); }

// Defines key into symbols and declares it on its first definition.
SymbolPtr DefineSymbol(SymbolList& symbols, const Str& key, Symbol* parent, SymbolKind kind, Int token,
                       const TokenList& tokens) {
  // A key that was defined before leads to the same symbol, so callers test definitions == 1
  // afterwards and store token ranges just for the first definition.
  SymbolPtr s;
  s.define(key, KeyHashUnder(parent, key));  // the key starts with the parent's path
  symbols.add(s);
  s->declare(parent, kind, token, SourceOf(tokens, token));
  return s;
}

// The token after the "}" that closes the brace at i (the list's size when none does).
Int AfterBraces(const TokenList& tokens, Int i) {
  // Nested pairs are counted: for "{ { } } x" from index 0 the level runs 1, 2, 1, 0 and the
  // result is 4, the index of x.
  Int level = 0;
  for (; i < tokens.count; i++) {
    if (tokens[i]->is('{')) level++;
    if (tokens[i]->is('}') && --level <= 0) return i + 1;
  }
  return tokens.count;
}

// "typedef" at i in the scope's body: declares the names it gives; returns where the walk goes on.
Int ScopeTypedef(SymbolList& symbols, TokenList& tokens, Int i, Symbol* cur, Str& buffer) {
  const Int n = tokens.count;
  Int j = i + 1;
  // Class keys and "enum" are keywords too, so the loop excludes them by name and leaves them for
  // the branch below.
  while (j < n && tokens[j]->kind == TOKEN_KEYWORD && !IsClassKey(*tokens[j]) && !tokens[j]->is("enum")) {
    Symbol* k = KeywordSymbol(*tokens[j], buffer);
    if (!k || !k->specifier) break;
    tokens[j]->symbol = k;
    tokens[j++]->scope = cur;
  }
  // Returning i makes the caller's loop go on with the token right after "typedef", as if nothing
  // had been read.
  if (j >= n) return i;
  Int start = i + 1;
  if (IsClassKey(*tokens[j]) || tokens[j]->is("enum")) {
    Int k = j + 1;
    if (k < n && tokens[k]->kind == TOKEN_IDENTIFIER) k++;
    if (k < n && tokens[k]->is('{')) {
      // 'typedef struct S { ... } T;': the class is declared when the walk reaches it; the
      // names after its body are declared here.
      Int after = AfterBraces(tokens, k);
      if (after >= n) return i;
      tokens[after]->scope = cur;
      _Memc<SymbolType> none;
      ParseDeclaration(nullptr, symbols, tokens, after, start, buffer, none, nullptr, true);
      return i;
    }
    // Without a body, as in 'typedef struct S T;', the key and the name are just the type, and the
    // declared names start at k.
    for (Int c = j; c < k; c++) tokens[c]->scope = cur;
    j = k;
  } else {
    // SkipName moves j over a qualified or templated type name such as 'A::B<int>'; type keywords
    // still standing at j are taken by the loop below.
    SkipName(tokens, j, cur);
    // 'unsigned long int': further type words.
    while (j < n && tokens[j]->kind == TOKEN_KEYWORD) {
      Symbol* k = KeywordSymbol(*tokens[j], buffer);
      if (!k || !(k->is_type || k->specifier)) break;
      tokens[j]->symbol = k;
      tokens[j++]->scope = cur;
    }
  }
  if (j >= n) return i;
  _Memc<SymbolType> none;
  ParseDeclaration(nullptr, symbols, tokens, j, start, buffer, none, nullptr, true);
  // The caller's loop adds one, so the token before the stop is returned. In 'typedef int T;'
  // (tokens 0 to 3) j ends on the ";" at 3, the result is 2 and the walk goes on at 3, where the
  // ";" resets its pending scope.
  return j - 1 > i ? j - 1 : i;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys, heads and names

Str DeclarationKey(SymbolPtr parent, const Token& name, Str& buffer, Bool& duplicate, Bool reopen) {
  // The key is the parent's path followed by the name. An unnamed declaration arrives with its "{"
  // as the name token and gets a number instead, from the parent's counter or, at the top level,
  // from UniqueName.
  Str key;
  if (parent) key = parent->path;
  if (name.is('{')) {
    if (parent)
      key += parent->child_counter++;
    else
      key += UniqueName();
  } else {
    name.copyText(buffer);
    key += buffer;
  }
  duplicate = false;
  SymbolPtr existing;
  existing.find(key, KeyHashUnder(parent(), key));
  // A name that is already defined gets a suffix, so a second 'struct A' becomes a symbol of its
  // own and leaves the first untouched. A reopened namespace is the exception: its old key comes
  // back, and the contents of both blocks land under one symbol.
  if (existing && existing->definitions && !(reopen && existing->kind == SYMBOL_NAMESPACE)) {
    key += u'_';
    key += UniqueName();
    duplicate = true;
  }
  return key;
}

// Walks backwards from i over the specifiers in front of a type, adds them to modifiers and
// returns the index where the head begins. For 'static const int x' with i on "const" it collects
// both words and returns the index of "static". An empty list, or a walk that reaches the start,
// gives 0.
Int ScanHead(TokenList& tokens, Int i, UInt& modifiers, Int& template_start, Str& buffer) {
  template_start = -1;
  if (i >= tokens.count) i = tokens.count - 1;
  for (Int k = i; k >= 0; k--) {
    Token& t = *tokens[k];
    if (t.kind == TOKEN_KEYWORD && !t.symbol) t.symbol = KeywordSymbol(t, buffer);
    if (t.symbol && t.symbol->kind == SYMBOL_KEYWORD && t.symbol->specifier) {
      if (t.is("static")) modifiers |= MODIF_STATIC;
      if (t.is("friend")) modifiers |= MODIF_FRIEND;
      if (t.is("const")) modifiers |= MODIF_CONST;
      // Public is the absence of access bits. An access word in front of a single declaration
      // replaces the class's current access, which the caller passes in through modifiers.
      if (t.is("public")) modifiers &= ~MODIF_ACCESS;
      if (t.is("protected")) modifiers = (modifiers & ~MODIF_ACCESS) | MODIF_PROTECTED;
      if (t.is("private")) modifiers = (modifiers & ~MODIF_ACCESS) | MODIF_PRIVATE;
      continue;
    }
    // A template clause ends the head. In 'template < class T > void f' the walk starts on the ">"
    // at 4 and meets its partner at 1, so template_start is 2 and the result is 0. Callers hand
    // template_start - 1, the opening token, to ParseTemplateParams. Without a partner the head
    // starts after the ">".
    if (IsTemplateClose(t)) {
      Int count = 0;
      for (Int j = k; j >= 0; j--) {
        const Token& u = *tokens[j];
        if (EndsStatement(u)) return k + 1;
        if (IsTemplateClose(u)) count--;
        if (IsTemplateOpen(u) && ++count == 0) {
          template_start = j + 1;
          return j > 0 && tokens[j - 1]->is("template") ? j - 1 : j;
        }
      }
      return k + 1;
    }
    return k + 1;
  }
  return 0;
}

// Moves i past one qualified name with its template arguments, giving each token the scope. When
// no name stands at i, nothing but a leading separator is passed, so callers compare i before and
// after to see whether there was a name.
void SkipName(TokenList& tokens, Int& i, Symbol* scope) {
  const Int n = tokens.count;
  if (i >= 0 && i < n && IsMemberSeparator(*tokens[i])) tokens[i++]->scope = scope;
  while (i >= 0 && i < n && IsNameToken(*tokens[i])) {
    tokens[i++]->scope = scope;
    if (i < n && IsTemplateOpen(*tokens[i])) {
      Int count = 0;
      // A statement end stops the arguments too, so an unclosed "<" can't swallow the declarations
      // after it.
      while (i < n && !EndsStatement(*tokens[i])) {
        if (IsTemplateOpen(*tokens[i])) count++;
        if (IsTemplateClose(*tokens[i])) count--;
        tokens[i++]->scope = scope;
        if (!count) break;
      }
    }
    if (i < n && IsMemberSeparator(*tokens[i])) {
      tokens[i++]->scope = scope;
      continue;
    }
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// The scope pass

void ParseScopes(SymbolList& symbols, TokenList& tokens, SymbolPtr outer) {
  // cur is the scope the walk is in, pending the one that the next "{" enters. The declarations of
  // a scope of level L stand at brace depth L + 1; at the top level that depth is 0.
  const Int n = tokens.count;
  Symbol* cur = outer();
  Symbol* pending = cur;
  Int depth = cur ? cur->level + 1 : 0;
  Str buffer;
  for (Int i = 0; i < n; i++) {
    Token& t = *tokens[i];
    t.scope = cur;
    // With no class or namespace announced, pending equals cur. A function's "{" then raises the
    // depth without changing the scope, and the depth test below passes over the whole body.
    if (t.is('{')) {
      depth++;
      cur = pending;
      t.scope = cur;
      continue;
    }
    // The "}" has already received the scope it closes, which ParseMembers relies on to find
    // variables declared after a class body. Closing a function body leaves the depth above
    // cur->level, so the scope stays.
    if (t.is('}')) {
      depth--;
      if (cur && depth <= cur->level) cur = pending = cur->parent();
      continue;
    }
    Int body = cur ? cur->level + 1 : 0;
    if (depth != body) continue;
    // A declaration that ended before a body opened enters nothing.
    if (t.is(';')) {
      pending = cur;
      continue;
    }
    if (t.kind != TOKEN_KEYWORD || i + 1 >= n) continue;
    Token& next = *tokens[i + 1];

    if (t.is("namespace")) {
      // 'using namespace N' refers to a namespace that exists elsewhere, so it must not open or
      // define one.
      if ((i > 0 && tokens[i - 1]->is("using")) || next.kind != TOKEN_IDENTIFIER) continue;
      Bool duplicate;
      SymbolPtr s = DefineSymbol(symbols, DeclarationKey(cur, next, buffer, duplicate, true), cur, SYMBOL_NAMESPACE,
                                 i + 1, tokens);
      // A reopened namespace keeps the positions of its first block.
      if (s->definitions == 1) {
        s->head_begin = s->head_end = i;
        s->decl_begin = s->decl_end = i + 1;
        s->named = !duplicate;
      }
      next.symbol = s;
      next.declaration = true;
      pending = s();
    } else if (IsClassKey(t)) {
      // A forward declaration or a friend has no body. Defining it here would take the key, and
      // the real class would then count as a duplicate.
      if ((i + 2 < n && tokens[i + 2]->is(';')) || (i > 0 && tokens[i - 1]->is("friend"))) continue;
      Bool anonymous = next.is('{');
      if (!anonymous && next.kind != TOKEN_IDENTIFIER) continue;
      // An unnamed class has no name token, so its keyword carries the symbol and the declaration
      // mark.
      Int at = anonymous ? i : i + 1;
      Bool duplicate;
      SymbolPtr s =
          DefineSymbol(symbols, DeclarationKey(cur, next, buffer, duplicate, false), cur, SYMBOL_CLASS, at, tokens);
      if (s->definitions == 1) {
        UInt head_modifiers = 0;
        Int template_start = -1;
        s->head_begin = i > 0 ? ScanHead(tokens, i - 1, head_modifiers, template_start, buffer) : 0;
        s->head_end = i;
        s->decl_begin = s->decl_end = at;
        s->named = !duplicate;
        Source* source = SourceOf(tokens, i);
        // A "class" in a foreign source starts private; structs, unions and classes elsewhere
        // start with 0, which is public. s->access is the running value that ParseMembers changes
        // at each access word and ParseDeclaration copies into the members.
        UInt access = t.is("class") && source && source->foreign ? UInt(MODIF_PRIVATE) : 0u;
        s->modifiers = (t.is("union") ? UInt(MODIF_UNION) : 0u) | (anonymous ? UInt(MODIF_ANONYMOUS) : 0u) | access;
        s->access = access;
        if (template_start > 0) ParseTemplateParams(symbols, tokens, template_start - 1, *s);
      }
      tokens[at]->symbol = s;
      tokens[at]->declaration = true;
      pending = s();
    } else if (t.is("enum")) {
      if (i + 2 < n && tokens[i + 2]->is(';')) continue;
      Int brace;
      // A body must follow directly, as in 'enum E {' or 'enum {'; other forms declare nothing
      // here.
      if (next.kind == TOKEN_IDENTIFIER && i + 2 < n && tokens[i + 2]->is('{'))
        brace = i + 2;
      else if (next.is('{'))
        brace = i + 1;
      else
        continue;
      Bool anonymous = brace == i + 1;
      Int at = anonymous ? i : i + 1;
      Bool duplicate;
      SymbolPtr e =
          DefineSymbol(symbols, DeclarationKey(cur, next, buffer, duplicate, false), cur, SYMBOL_ENUM, at, tokens);
      if (e->definitions == 1) {
        e->head_begin = e->head_end = i;
        e->decl_begin = e->decl_end = at;
        e->named = !duplicate;
        if (anonymous) e->modifiers |= MODIF_ANONYMOUS;
      }
      tokens[at]->symbol = e;
      tokens[at]->declaration = true;
      for (Int k = at + 1; k <= brace; k++) tokens[k]->scope = e();
      Int k = brace + 1;
      while (k < n) {
        Token& u = *tokens[k];
        u.scope = e();
        if (u.kind == TOKEN_IDENTIFIER) {
          u.declaration = true;
          // Elements are keyed under the scope around the enum, not under the enum, so they are
          // found there without its name. The link back to the enum is value.symbol.
          SymbolPtr elm = DefineSymbol(symbols, DeclarationKey(cur, u, buffer, duplicate, false), cur,
                                       SYMBOL_ENUM_ELM, k, tokens);
          if (elm->definitions == 1) {
            elm->value.symbol = e;
            elm->head_begin = e->decl_begin;
            elm->head_end = e->decl_end;
            elm->decl_begin = elm->decl_end = k;
            elm->named = !duplicate;
          }
          u.symbol = elm;
          k++;
          if (k < n && tokens[k]->is('=')) {
            while (k < n && !tokens[k]->is('{') && !tokens[k]->is('}') && !tokens[k]->is(',') &&
                   !tokens[k]->is(';'))
              tokens[k++]->scope = e();
          }
        } else if (u.is(',')) {
          u.declaration = true;
          k++;
        } else {
          u.declaration = true;
          break;
        }
      }
      // The loop's own step passes the closing "}", so neither of the enum's braces is counted in
      // depth.
      i = k;
    } else if (t.is("typedef")) {
      i = ScopeTypedef(symbols, tokens, i, cur, buffer);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The member pass

void ParseMembers(SymbolList& symbols, TokenList& tokens) {
  // ParseScopes must have run first: this pass takes each declaration's scope from its tokens and
  // skips tokens that already have a symbol.
  const Int n = tokens.count;
  Str buffer;
  _Memc<SymbolType> bindings;
  for (Int i = 0; i < n;) {
    Token& t = *tokens[i];
    Symbol* scope = t.scope;
    if (t.symbol || (scope && scope->kind != SYMBOL_NAMESPACE && scope->kind != SYMBOL_CLASS)) {
      i++;
      continue;
    }
    // The next start lies at least one token ahead and beyond all that was read, so the loop ends
    // even when nothing is recognised.
    Int furthest = i + 1;
    Int p = i;
    Symbol* qualifier = nullptr;
    Symbol* type = ReadType(tokens, p, buffer, scope, bindings, &qualifier);
    if (p > furthest) furthest = p;
    if (type) {
      // A conversion operator such as 'operator int()' has its type after the keyword, so it can't
      // go the way of type first, name second.
      if (type->kind == SYMBOL_KEYWORD && tokens[p - 1]->is("operator")) {
        Int q = p;
        ReadConversionOperator(qualifier, symbols, tokens, q, p - 1, buffer);
        if (q > furthest) furthest = q;
      } else if (type->is_type) {
        ParseDeclaration(type, symbols, tokens, p, i, buffer, bindings, qualifier, false);
        if (p > furthest) furthest = p;
      } else if (type->kind == SYMBOL_KEYWORD) {
        // An access word followed by ":" changes the class's access for what follows.
        if (scope && scope->kind == SYMBOL_CLASS && p < n && tokens[p]->is(':')) {
          // This applies to the members that follow: in a foreign 'class X { int a; public: int b;
          // };' a is private and b is public.
          if (t.is("private")) scope->access = MODIF_PRIVATE;
          if (t.is("protected")) scope->access = MODIF_PROTECTED;
          if (t.is("public")) scope->access = 0;
        }
      }
    } else if (IsTemplateOpen(t)) {
      // A template clause, then a constructor or destructor of a class template.
      Int k = i, count = 0;
      while (k < n && !EndsStatement(*tokens[k])) {
        if (IsTemplateOpen(*tokens[k])) count++;
        if (IsTemplateClose(*tokens[k])) count--;
        tokens[k++]->declaration = true;
        if (!count) break;
      }
      // Class templates already got their symbols and parameters in ParseScopes, so they are left
      // out here.
      if (k < n && !IsClassKey(*tokens[k]) && !tokens[k]->is("namespace") && !tokens[k]->is("friend") &&
          !tokens[k]->is("template") && !IsTemplateOpen(*tokens[k])) {
        while (k < n && (tokens[k]->is("inline") || tokens[k]->is("const"))) tokens[k++]->scope = scope;
        SkipName(tokens, k, scope);
        if (k < n && !EndsStatement(*tokens[k])) {
          _Memc<SymbolType> none;
          ParseDeclaration(nullptr, symbols, tokens, k, i, buffer, none, nullptr, false);
        }
      }
      if (k > furthest) furthest = k;
    } else if (t.is('}') && scope && (scope->kind == SYMBOL_CLASS || scope->kind == SYMBOL_ENUM)) {
      // 'struct S { ... } s;' in a C++ source.
      Source* source = SourceOf(tokens, i);
      // The token after the class's own "}" belongs to another scope; after an inner brace it
      // would still have this one. The source comparison makes sure head_end is an index into the
      // same source before it is used as the start.
      if (source && source->foreign && (i + 1 >= n || tokens[i + 1]->scope != scope) && scope->head_end >= 0 &&
          scope->head_end < i && SourceOf(tokens, scope->head_end) == scope->source) {
        // In 'struct S { int a; } s;' k is the index of s and the start is "struct", so s is
        // declared with type S. With a ";" right after the body ParseDeclaration returns without
        // declaring anything.
        Int k = i + 1;
        _Memc<SymbolType> none;
        ParseDeclaration(scope, symbols, tokens, k, scope->head_end, buffer, none, nullptr, false);
        if (k > furthest) furthest = k;
      }
    }
    i = furthest;
  }
}

}  // namespace Edit
}  // namespace OE
