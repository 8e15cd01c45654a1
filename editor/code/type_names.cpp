// Reading type names, parameter lists, initializers and conversion operators from a token
// list, and resolving typedef targets and class bases once a source's declarations are known.

#include <cstring>
#include <string>

#include "editor/code/code_editor.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"
#include "engine/math/calc.h"

namespace OE {
namespace Edit {

// Retag points bracket tokens at these static texts, so a template bracket no longer equals the
// plain "<" or ">" of a comparison.
const Char TemplateOpen[3] = u"<T";
const Char TemplateClose[3] = u"T>";

namespace {

// Nesting of template argument lists read at once (each level reads one more type name).
constexpr Int MAX_TEMPLATE_NESTING = 64;
Int TemplateNesting = 0;

// Only the text and its length change: the token keeps its column, kind and line, but no longer
// points into the line's characters.
void Retag(Token& t, const Char* text) {
  t.text = text;
  t.length = 2;
}

// The rest of a template argument that is a value ("8", "N + 1", "sizeof(T)", "(A > B)",
// "X<T>::value"): the tokens up to the "," or ">" that ends it outside its own brackets. A ">"
// closes a "<" of the value only when no parenthesis or square bracket opened after it. False
// when a statement ends or a bracket closes that the value did not open.
Bool SkipTemplateValue(const TokenList& tokens, Int& pos, Symbol* scope) {
  // For "(A > B)>" the "(" is pushed, the inner ">" finds "(" on top and pops nothing, ")" pops
  // it, and the last ">" meets an empty stack and ends the value.
  std::string open;  // the value's own open brackets, innermost last
  for (; pos < tokens.count; pos++) {
    Token& t = *tokens[pos];
    if (EndsStatement(t)) return false;
    // pos stays on the "," or ">" for the caller. This exit also guarantees that open is not empty
    // when the last branch below looks at its back.
    if (open.empty() && (t.is(',') || IsTemplateClose(t))) return true;
    if (t.is('(') || t.is('[')) {
      open += char(t.text[0]);
    } else if (IsTemplateOpen(t)) {
      open += '<';
    } else if (t.is(')') || t.is(']')) {
      while (!open.empty() && open.back() == '<') open.pop_back();  // "<" as less-than
      if (open.empty() || open.back() != (t.is(')') ? '(' : '[')) return false;
      open.pop_back();
    } else if (IsTemplateClose(t) && open.back() == '<') {
      open.pop_back();
    }
    t.scope = scope;
  }
  return false;
}

}  // namespace

// Both spellings count, so brackets retagged by an earlier reading are recognised when the same
// tokens are read again.
Bool IsTemplateOpen(const Token& t) { return t.is('<') || t.is(TemplateOpen); }
Bool IsTemplateClose(const Token& t) { return t.is('>') || t.is(TemplateClose); }
Bool EndsStatement(const Token& t) { return t.is(';') || t.is('{') || t.is('}'); }

// Joins the half-open range from..to without the spaces between tokens: "N + 1" becomes "N+1".
Str JoinTokens(const TokenList& tokens, Int from, Int to) {
  Str s;
  for (Int k = from; k < to; k++) AppendChars(s, tokens[k]->text, tokens[k]->length);
  return s;
}

// Expects pos on the "[" and moves it past the first "]" found. When the statement or the list
// ends before that, it returns false with pos and the scopes untouched.
Bool ReadDimension(const TokenList& tokens, Int& pos, Symbol* scope, _Memc<Int>* dims) {
  const Int n = tokens.count;
  Int k = pos + 1;
  while (k < n && !tokens[k]->is(']') && !EndsStatement(*tokens[k])) k++;
  if (k >= n || !tokens[k]->is(']')) return false;
  for (Int c = pos; c <= k; c++) tokens[c]->scope = scope;
  // "[4 * 2]" hands "4*2" to the calculator, and "[]" hands it an empty text, so dims gets one
  // entry for each pair of brackets.
  if (dims) dims->add(CalcToInt(JoinTokens(tokens, pos + 1, k)));
  pos = k + 1;
  return true;
}

Bool IsNameToken(const Token& t) { return t.kind == TOKEN_KEYWORD || t.kind == TOKEN_IDENTIFIER; }

Bool IsMemberSeparator(const Token& t) { return t.is('.') || t.is("::") || t.is("->"); }

namespace {

// The answers of KeywordSymbol by word while a KeywordLookups lives (open addressing).
struct KeywordMemo {
  // Words longer than LONGEST do not fit a slot's fixed text; KeywordSymbol looks them up directly
  // each time.
  static constexpr Int SLOTS = 256, LONGEST = 24;
  struct Slot {
    Int length = 0;  // 0: free
    Char text[LONGEST];
    Symbol* symbol = nullptr;
  };
  Int users = 0;
  Int used = 0;
  Slot slots[SLOTS];
};
thread_local KeywordMemo Memo;

Symbol* LookUpKeyword(const Token& t, Str& buffer) {
  t.copyText(buffer);
  if (!buffer.length) return nullptr;
  // find does not create a symbol for an ordinary word. The reference held by p ends with the
  // call, so the pointer returned is uncounted.
  SymbolPtr p;
  p.find(buffer);
  return p && p->definitions && p->kind == SYMBOL_KEYWORD ? p() : nullptr;
}

}  // namespace

KeywordLookups::KeywordLookups() {
  // Only the outermost KeywordLookups empties the table; nested ones share its answers. Slots left
  // over after the last one ends do no harm, because KeywordSymbol bypasses the table while users
  // is 0.
  if (Memo.users++) return;
  for (KeywordMemo::Slot& s : Memo.slots) s.length = 0;
  Memo.used = 0;
}

KeywordLookups::~KeywordLookups() { Memo.users--; }

Symbol* KeywordSymbol(const Token& t, Str& buffer) {
  if (!Memo.users || t.length <= 0 || t.length > KeywordMemo::LONGEST) return LookUpKeyword(t, buffer);
  UInt h = 2166136261u;
  for (Int i = 0; i < t.length; i++) h = (h ^ t.text[i]) * 16777619u;
  // Slots are not freed while the table is in use, so the first free slot on the way proves that
  // the word has not been stored.
  for (UInt i = h % KeywordMemo::SLOTS;; i = (i + 1) % KeywordMemo::SLOTS) {
    KeywordMemo::Slot& s = Memo.slots[i];
    if (!s.length) {
      Symbol* k = LookUpKeyword(t, buffer);
      // Half full at most: every search meets a free slot.
      if (Memo.used < KeywordMemo::SLOTS / 2) {
        s.length = t.length;
        CopyMem(s.text, t.text, t.length * Int(sizeof(Char)));
        // A null answer is stored too, so a word that is no keyword is searched for once. After
        // 128 stored words, further new ones are looked up directly every time.
        s.symbol = k;
        Memo.used++;
      }
      return k;
    }
    if (s.length == t.length && !std::memcmp(s.text, t.text, size_t(t.length) * sizeof(Char))) return s.symbol;
  }
}

Source* SourceOf(const TokenList& tokens, Int i) {
  if (i < 0 || i >= tokens.count || !tokens[i]->line) return nullptr;
  return tokens[i]->line->source;
}

// ---------------------------------------------------------------------------------------------
// Type names

Symbol* ReadType(const TokenList& tokens, Int& pos, Str& buffer, Symbol* scope, _Memc<SymbolType>& bindings,
                 Symbol** qualifier) {
  // Walks one qualified name: in "ns::List<Int*>" ns is searched from scope, List among the
  // members of ns, and Int binds List's first template parameter with ptr 1. pos may have moved
  // even when the result is null, so a caller that may back out passes a copy of its position.
  bindings.clear();
  if (qualifier) *qualifier = nullptr;
  const Int n = tokens.count;
  if (pos < 0 || pos >= n) return nullptr;
  Bool separated = false;  // a separator was read: the next name is a member of result
  Bool global = false;     // a leading separator: look at the global scope
  if (IsMemberSeparator(*tokens[pos])) {
    // Reading may start only at the front of a name. In "a.b" a start on the "." fails here, and a
    // start on b fails in the branch below.
    if (pos > 0 && IsNameToken(*tokens[pos - 1])) return nullptr;
    tokens[pos]->scope = scope;
    pos++;
    separated = global = true;
  } else if (pos > 0 && IsMemberSeparator(*tokens[pos - 1])) {
    return nullptr;
  }

  Symbol* result = nullptr;
  Symbol* base_of = nullptr;  // after "base" and a separator: look in this class's bases only
  while (pos < n) {
    // The qualifier ends up as the owner of the last name read: A for "A::B", null for a plain
    // "B".
    if (qualifier) *qualifier = result;
    Token& t = *tokens[pos];
    if (t.kind == TOKEN_OPERATOR) {
      // "~" and a name: a destructor name stands for its class.
      if (t.is('~') && pos + 1 < n && tokens[pos + 1]->kind == TOKEN_IDENTIFIER) {
        // In "A::~A" the class is the qualifier already read; in a plain "~A" it has to be the
        // scope itself.
        Symbol* cls = separated ? result : scope;
        if (cls && tokens[pos + 1]->is(cls->name)) {
          t.scope = tokens[pos + 1]->scope = scope;
          tokens[pos + 1]->symbol = cls;
          pos += 2;
          return cls;
        }
      }
      // Any other operator ends the name and is left at pos for the caller, as the "*" after a
      // type is.
      return result;
    }
    Bool base_word = false;
    if (t.kind == TOKEN_KEYWORD) {
      pos++;
      t.scope = scope;
      // A symbol attached by an earlier reading is reused, so repeated passes over the same tokens
      // do not search again.
      if (!t.symbol) t.symbol = KeywordSymbol(t, buffer);
      // Every other keyword is returned alone, specifiers included: for "const Int" the caller has
      // to call again to reach Int.
      if (!t.is("__super")) return t.symbol();
      base_word = true;
    } else if (t.kind == TOKEN_IDENTIFIER) {
      pos++;
      t.scope = scope;
      if (!t.symbol) {
        Symbol* own = separated ? result : scope;
        t.copyText(buffer);
        // A class's own name needs no search, neither inside the class nor after its qualifier:
        // the second A of "A::A" is the class A again.
        if (!base_of && own && t.is(own->name)) {
          t.symbol = own;
        } else if (separated) {
          t.symbol = base_of ? FindChild(buffer, base_of, true, false, NewStamp())
                             : FindChild(buffer, global ? nullptr : result, true, true, NewStamp());
        } else {
          t.symbol = FindSymbol(buffer, scope, CodeEditor.usings);
          // "super" and "base" of the script language, where no symbol takes the name.
          if (!t.symbol && (t.is("super") || t.is("base"))) base_word = true;
        }
      }
    } else {
      return result;
    }
    if (base_word) {
      result = scope ? scope->enclosingClass() : nullptr;
      if (!result) return nullptr;
      base_of = result;
      if (pos < n && IsMemberSeparator(*tokens[pos])) {
        tokens[pos]->scope = scope;
        pos++;
        separated = true;
        global = false;
        continue;
      }
      // Without a separator after it, the word stands for the enclosing class.
      return result;
    }
    // The search in the bases holds for one name: in "super::A::B" A comes from the bases, B from
    // the members of A.
    base_of = nullptr;
    result = t.symbol();
    if (!result) return nullptr;
    global = false;
    // Only namespaces and classes have members or template arguments to read on; for other kinds a
    // following "." or "<" stays at pos.
    if (result->kind != SYMBOL_NAMESPACE && result->kind != SYMBOL_CLASS) return result;

    // Template arguments, each bound to the template's next parameter.
    if (pos < n && IsTemplateOpen(*tokens[pos])) {
      // Each nested list is one more recursive call, so this limit bounds the recursion on input
      // such as "A<A<A<...".
      if (TemplateNesting >= MAX_TEMPLATE_NESTING) return nullptr;
      Retag(*tokens[pos], TemplateOpen);
      tokens[pos]->scope = scope;
      pos++;
      // For "Array<Int, 8>" with parameters T and N, Int binds T and moves this to 1. The 8 binds
      // nothing but moves it to 2, since N is not a type name.
      Int next_param = 0;  // the template parameter that the next type argument binds
      for (;;) {
        if (pos >= n) return nullptr;
        if (IsTemplateClose(*tokens[pos]) && tokens[pos - 1]->is(TemplateOpen)) {  // an empty list
          Retag(*tokens[pos], TemplateClose);
          tokens[pos]->scope = scope;
          pos++;
          break;
        }
        Int before = pos;
        _Memc<SymbolType> inner;
        TemplateNesting++;
        Symbol* arg = ReadType(tokens, pos, buffer, scope, inner, nullptr);
        TemplateNesting--;
        SymbolType* bound = nullptr;
        // A type argument beyond the known parameters stays unbound and is passed over below like
        // a value, so a template without recorded parameters can still be read.
        if (arg && arg->is_type && result->template_params.count > next_param) {
          bound = bindings.addNew();
          bound->symbol = arg;
          bound->param = result->template_params[next_param++];
          // The argument's own bindings travel with it: in "List<Map<A, B>>" the entry for Map
          // carries those of A and B.
          bound->templates = inner;
        } else if (arg && !arg->is_type && arg->kind == SYMBOL_KEYWORD && arg->specifier) {
          // "const" and the like before the argument's type.
          continue;
        }
        while (bound && pos < n && (tokens[pos]->is('*') || tokens[pos]->is('&'))) {
          if (tokens[pos]->is('*')) bound->ptr++;
          tokens[pos]->scope = scope;
          pos++;
        }
        // A value argument; a name that is no class template followed by "<" (an alias or an
        // unknown template) still makes the name unreadable.
        if (!bound && ((pos > before && pos < n && IsTemplateOpen(*tokens[pos])) || !SkipTemplateValue(tokens, pos, scope)))
          return nullptr;
        // A value given for a non-type parameter takes that parameter's place.
        if (!bound && (!arg || !arg->is_type) && next_param < result->template_params.count &&
            result->template_params[next_param]->kind != SYMBOL_TYPENAME)
          next_param++;
        // An empty argument, as in "X<,", moves pos nowhere and makes the whole name unreadable.
        if (pos == before || pos >= n) return nullptr;
        Token& next = *tokens[pos];
        next.scope = scope;
        if (next.is(',')) {
          pos++;
          continue;
        }
        if (IsTemplateClose(next)) {
          Retag(next, TemplateClose);
          pos++;
          break;
        }
        return nullptr;
      }
    }
    if (pos < n && IsMemberSeparator(*tokens[pos])) {
      tokens[pos]->scope = scope;
      pos++;
      separated = true;
      continue;
    }
    return result;
  }
  return result;
}

// Tells a declaration from an expression. A specifier or a type is enough unless "(" follows: "Int
// (*f)" declares when no symbol f is found, while "Int(x)" with a known x or "Int(5)" does not.
// pos may move in either case, so callers that may back out pass a copy.
Bool IsDeclarationStart(const TokenList& tokens, Int& pos, Str& buffer, Symbol*& type, _Memc<SymbolType>& bindings,
                        Symbol* scope, Symbol** qualifier) {
  type = ReadType(tokens, pos, buffer, scope, bindings, qualifier);
  if (!type) return false;
  if (type->kind == SYMBOL_KEYWORD && type->specifier) return true;
  if (!type->is_type) return false;
  if (pos >= tokens.count || !tokens[pos]->is('(')) return true;
  Int k = pos + 1;
  while (k < tokens.count && (tokens[k]->is('*') || tokens[k]->is('&'))) k++;
  if (k >= tokens.count || tokens[k]->kind != TOKEN_IDENTIFIER) return false;
  tokens[k]->copyText(buffer);
  return !FindSymbol(buffer, scope, CodeEditor.usings);
}

// Stops with pos on a "," or ";" outside brackets, or on a closing bracket it did not open. In
// "f(1, 2), b" the first comma is at level 1 and is passed; the second ends the initializer.
void SkipInitializer(const TokenList& tokens, Int& pos, Str& buffer, Symbol* scope) {
  Int level = 0;
  _Memc<SymbolType> bindings;
  while (pos < tokens.count) {
    Token& t = *tokens[pos];
    if (t.is('(') || t.is('[') || t.is('{')) {
      level++;
    } else if (t.is(')') || t.is(']') || t.is('}')) {
      if (!level) return;
      level--;
    } else if (!level && (t.is(',') || t.is(';'))) {
      return;
    } else if (t.is('>')) {
      SetTemplateBrackets(const_cast<TokenList&>(tokens), pos);
    } else if (IsNameToken(t) || IsMemberSeparator(t)) {
      Int before = pos;
      // Called for the symbols and scopes it attaches to the names; result and bindings are
      // dropped. When it cannot start, as on the b of "a.b", the common step below moves on by one
      // token, so the loop still advances.
      ReadType(tokens, pos, buffer, scope, bindings, nullptr);
      if (pos > before) continue;
    }
    t.scope = scope;
    pos++;
  }
}

// ---------------------------------------------------------------------------------------------
// Parameter lists

Bool ReadParams(SymbolList& defined, const TokenList& tokens, Int& pos, Str& buffer, SymbolPtr* func, Int token,
                Bool pointer, Symbol* scope) {
  // Starts after the "(" and normally ends past the ")". The function is declared at the first
  // typed parameter, or at the end when nothing untyped was met: "f()" declares one, while "f(1,
  // 2)" leaves the variable as it is.
  const Int n = tokens.count;
  Source* source = SourceOf(tokens, token);
  Bool untyped = false, made = false;
  // declareFunction replaces *func by the new overload, so it must run once only, however many
  // parameters follow.
  auto makeFunction = [&]() {
    if (made || !func || !*func) return;
    declareFunction(defined, *func, token, source, pointer);
    made = true;
  };
  while (pos < n) {
    Token& t = *tokens[pos];
    if (t.is(')')) {
      t.scope = scope;
      pos++;
      break;
    }
    if (t.is(',')) {
      t.scope = scope;
      pos++;
      continue;
    }
    Int first = pos;
    UInt modifiers = 0;
    while (pos < n && tokens[pos]->is("const")) {
      modifiers |= MODIF_CONST;
      tokens[pos]->scope = scope;
      if (!tokens[pos]->symbol) tokens[pos]->symbol = KeywordSymbol(*tokens[pos], buffer);
      pos++;
    }
    // The type is tried on a copy, so that on failure the parameter is still whole for
    // SkipInitializer.
    Int p = pos;
    Symbol* type = nullptr;
    _Memc<SymbolType> bindings;
    if (pos < n && IsDeclarationStart(tokens, p, buffer, type, bindings, scope, nullptr) && type->is_type) {
      pos = p;
      Int type_end = pos - 1;
      // This has to come before the parameter's key is built, because the key starts with the path
      // of *func, which is the overload's only from here on.
      makeFunction();
      // In "Int (*cb)(Int)" open and ptr both reach 1, cb becomes the name, and the ")" after it
      // closes the one open bracket. The second list is read after the name.
      Int ptr = 0, open = 0, name = -1;
      while (pos < n) {
        Token& d = *tokens[pos];
        if (d.is('&')) {
          modifiers |= MODIF_REF;
        } else if (d.is('(')) {
          open++;
        } else if (d.is('*')) {
          ptr++;
        } else if (d.kind == TOKEN_IDENTIFIER) {
          Int k = pos + 1, closed = 0;
          while (closed < open && k < n && tokens[k]->is(')')) {
            closed++;
            k++;
          }
          // An identifier whose opening brackets are not all closed right after it is not taken as
          // the name.
          if (closed < open) break;
          d.scope = scope;
          for (Int c = pos + 1; c < k; c++) tokens[c]->scope = scope;
          name = pos;
          pos = k;
          break;
        } else {
          break;
        }
        d.scope = scope;
        pos++;
      }
      SymbolPtr param;
      if (name >= 0) {
        Token& nt = *tokens[name];
        nt.declaration = true;
        if (func && *func) {
          thread_local Str key;
          key = (*func)->path;
          AppendChars(key, nt.text, nt.length);
          param.define(key, ChildKeyHash((*func)(), nt.text, nt.length));
          defined.add(param);
          param->declare(*func, SYMBOL_VAR, name, SourceOf(tokens, name));
          nt.symbol = param;
          // Only the first definition of a key fills the record. For a repeated name param is
          // cleared, so the default value and dimensions read below cannot overwrite the first
          // one's.
          if (param->definitions == 1) {
            param->modifiers = modifiers;
            param->value.symbol = type;
            param->value.ptr = ptr;
            param->value.templates = bindings;
            param->head_begin = first;
            param->head_end = type_end;
            param->decl_begin = type_end + 1;
            (*func)->params.add(param);
          } else {
            param.clear();
          }
        }
        // After the name: a nested list, a default value, dimensions.
        while (pos < n) {
          Token& a = *tokens[pos];
          if (a.is('(')) {
            a.scope = scope;
            pos++;
            // With no function passed, the nested list is walked and marked but declares no
            // parameters.
            ReadParams(defined, tokens, pos, buffer, nullptr, token, false, scope);
          } else if (a.is('=')) {
            a.scope = scope;
            pos++;
            Int from = pos;
            SkipInitializer(tokens, pos, buffer, scope);
            if (param) {
              param->modifiers |= MODIF_INIT;
              // Both ends of the range are inclusive: for "= 1 + 2" it runs from the token 1 to
              // the token 2.
              param->init_begin = from;
              param->init_end = pos - 1;
            }
          } else if (a.is('[')) {
            if (!ReadDimension(tokens, pos, scope, param ? &param->dims : nullptr)) break;
          } else {
            break;
          }
        }
        if (param) param->decl_end = pos - 1;
      }
    } else {
      untyped = true;
    }
    // Whatever is left of this parameter up to "," or ")".
    Int before = pos;
    SkipInitializer(tokens, pos, buffer, scope);
    if (pos >= n || (pos == before && pos == first && !tokens[pos]->is(',') && !tokens[pos]->is(')'))) break;
    // A ";" or a foreign closing bracket ends the list early, with pos left on it.
    if (!tokens[pos]->is(',') && !tokens[pos]->is(')')) break;
  }
  if (!untyped) makeFunction();
  return made;
}

// ---------------------------------------------------------------------------------------------
// Conversion operators

void ReadConversionOperator(Symbol* cls, SymbolList& defined, const TokenList& tokens, Int& pos, Int at,
                            Str& buffer) {
  const Int n = tokens.count;
  if (at < 0 || at >= n) return;
  // Two forms are accepted: inside a class body cls is null and the scope names the class; for
  // "A::operator Int()" outside it cls is given and the scope must be empty or a namespace.
  Symbol* scope = tokens[at]->scope;
  if (!cls) {
    if (!scope || scope->kind != SYMBOL_CLASS) return;
    cls = scope;
  } else if ((scope && scope->kind != SYMBOL_NAMESPACE) || cls->kind != SYMBOL_CLASS) {
    return;
  }
  // pos is written only after the type and its empty brackets were read, so an early return leaves
  // the caller's position alone.
  Int p = pos;
  UInt modifiers = 0;
  auto take = [&](Int k) { tokens[k]->scope = scope; };
  if (p < n && tokens[p]->is("const")) {
    modifiers |= MODIF_CONST;
    take(p++);
  }
  _Memc<SymbolType> bindings;
  Symbol* type = ReadType(tokens, p, buffer, scope, bindings, nullptr);
  if (!type) return;
  Int ptr = 0;
  while (p < n && (tokens[p]->is('*') || tokens[p]->is('&'))) {
    if (tokens[p]->is('*'))
      ptr++;
    else
      modifiers |= MODIF_REF;
    take(p++);
  }
  if (p + 1 >= n || !tokens[p]->is('(') || !tokens[p + 1]->is(')')) return;
  take(p++);
  take(p++);
  if (p < n && tokens[p]->is("const")) take(p++);

  SymbolPtr list;
  // All conversion operators of a class share this one key; each becomes an overload in the list,
  // whatever its target type.
  list.define(cls->path + u"operator");
  defined.add(list);
  list->declare(cls, SYMBOL_FUNC_LIST, at, SourceOf(tokens, at));
  list->named = false;
  tokens[at]->symbol = list;
  tokens[at]->declaration = true;
  // A second reference is passed because declareFunction replaces the one it gets. If it still
  // equals list afterwards, there is no new overload to fill and only the position advances.
  SymbolPtr overload = list;
  declareFunction(defined, overload, at, SourceOf(tokens, at), false);
  if (overload == list) {
    pos = p;
    return;
  }
  overload->modifiers = modifiers;
  overload->decl_begin = at;
  overload->decl_end = p - 1;
  overload->value.symbol = type;
  overload->value.ptr = ptr;
  overload->value.modifiers = modifiers;
  overload->value.templates = bindings;
  if (p < n && tokens[p]->is('{')) {
    overload->modifiers |= MODIF_FUNC_BODY;
    // The body's tokens get the overload as their scope, and p moves past the closing "}".
    p = MarkBody(tokens, p, overload());
  }
  pos = p;
}

// ---------------------------------------------------------------------------------------------
// Typedef targets and class bases

void ResolveDeclarations(SymbolList& defined, const TokenList& tokens) {
  const Int n = tokens.count;
  Str buffer;
  for (Int d = defined.count - 1; d >= 0; d--) {
    Symbol* s = defined[d]();
    // token is an index into the list of the symbol's own source, so a symbol with no definitions
    // left or from another source must not be looked up in these tokens.
    if (!s || !s->definitions || s->token < 0 || s->token >= n || SourceOf(tokens, s->token) != s->source) continue;
    if (s->kind == SYMBOL_TYPEDEF) {
      Int ptr = s->value.ptr;  // the pointer level that the declarator counted
      // Starting from an empty record keeps an earlier pass's target from surviving when the name
      // no longer resolves.
      s->value = SymbolType();
      s->value.ptr = ptr;
      Int start = StatementStart(tokens, s->token);
      // 'typedef struct { ... } Name;': the statement after the body names the class.
      if (start > 0 && start == s->token && tokens[start - 1]->is('}')) {
        Symbol* body = tokens[start - 1]->scope;
        if (body && (body->kind == SYMBOL_CLASS || body->kind == SYMBOL_ENUM)) s->value.symbol = body;
        continue;
      }
      // The first token of the statement is stepped over. For "typedef const Int* P;" const then
      // sets MODIF_CONST and loops, Int becomes the target and ends the loop, and the level 1
      // comes from the saved ptr.
      Int p = start + 1;
      while (p < s->token) {
        _Memc<SymbolType> bindings;
        Symbol* r = ReadType(tokens, p, buffer, s->parent(), bindings, nullptr);
        if (!r) break;
        s->head_end = p - 1;
        if (r->kind == SYMBOL_KEYWORD && r->specifier) {
          if (tokens[p - 1]->is("const")) s->value.modifiers |= MODIF_CONST;
          continue;
        }
        if (r->is_type) {
          s->value.symbol = r;
          s->value.templates = bindings;
        }
        break;
      }
    } else if (s->kind == SYMBOL_CLASS) {
      // Bases are rebuilt from the tokens, so resolving the same class again does not append them
      // twice.
      s->bases.clear();
      Int p = s->token + 1;
      if (p >= n || !tokens[p]->is(':')) continue;
      p++;
      while (p < n) {
        // Access starts anew for each base: in "class A : private B, C" the private reaches B
        // only, and C takes the access bits of A itself.
        UInt access = s->modifiers & MODIF_ACCESS;
        while (p < n && (tokens[p]->is("private") || tokens[p]->is("protected") || tokens[p]->is("public") ||
                         tokens[p]->is("virtual"))) {
          if (tokens[p]->is("private")) access = MODIF_PRIVATE;
          if (tokens[p]->is("protected")) access = MODIF_PROTECTED;
          if (tokens[p]->is("public")) access = 0;
          tokens[p]->scope = s;
          p++;
        }
        _Memc<SymbolType> bindings;
        Symbol* base = ReadType(tokens, p, buffer, s, bindings, nullptr);
        // A base that does not resolve ends the list; those read before it stay, and decl_end
        // remains on the last of them.
        if (!base || !base->is_type) break;
        SymbolType& b = *s->bases.addNew();
        b.symbol = base;
        b.modifiers = access;
        b.templates = bindings;
        s->decl_end = p - 1;
        if (p < n && tokens[p]->is(',')) {
          p++;
          continue;
        }
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Template brackets and statements

void SetTemplateBrackets(TokenList& tokens, Int i) {
  // Retags the brackets of a call like "f<A, B>(x)". Only a ">" directly before "(" qualifies, and
  // the walk back must reach its "<" before any other bracket or statement end.
  if (i < 0 || i + 1 >= tokens.count || !tokens[i]->is('>') || !tokens[i + 1]->is('(')) return;
  Int k = i - 1;
  for (; k >= 0; k--) {
    const Token& t = *tokens[k];
    // Only the first character is compared, so "<=" stops the walk as well; the exact test after
    // the loop then rejects it.
    Char c = t.length ? t.text[0] : Char(0);
    if (c == u';' || c == u'{' || c == u'}') return;
    if (c == u'(' || c == u'<' || c == u'[') break;
    if (c == u')' || c == u'>' || c == u']') return;
  }
  if (k < 0 || !tokens[k]->is('<')) return;
  for (Int j = k; j <= i; j++) {
    if (tokens[j]->is('<')) Retag(*tokens[j], TemplateOpen);
    if (tokens[j]->is('>')) Retag(*tokens[j], TemplateClose);
  }
}

// Called on the "{", it returns the index after the matching "}": 4 for "{ { } } x" from index 0.
// A body that is not closed takes all the remaining tokens and gives tokens.count.
Int MarkBody(const TokenList& tokens, Int pos, Symbol* scope) {
  Int level = 0;
  for (; pos < tokens.count; pos++) {
    tokens[pos]->scope = scope;
    if (tokens[pos]->is('{')) level++;
    if (tokens[pos]->is('}') && --level == 0) return pos + 1;
  }
  return pos;
}

// For "; typedef Int T" and the index 3 of T the answer is 1. It is 0 when no statement ends
// before, and i + 1 when the token at i itself ends one.
Int StatementStart(const TokenList& tokens, Int i) {
  if (i >= tokens.count) return -1;
  for (Int k = i; k >= 0; k--)
    if (EndsStatement(*tokens[k])) return k + 1;
  return 0;
}

}  // namespace Edit
}  // namespace OE
