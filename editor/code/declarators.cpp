// What follows a type: the declarators (names, pointers, references, operator names,
// constructors and destructors, dimensions, initial values, parameter lists, constructor
// initializer lists and bodies), and the parameters of a template clause.

#include "editor/code/parser.h"
#include "editor/code/source.h"

namespace OE {
namespace Edit {

namespace {

const char* const OperatorNames[] = {"<<", ">>", "+",  "-",  "*",  "/",  "%",  "!",   "~",   "=",   "<",   ">",
                                     "&",  "^",  "|",  "->", "++", "--", "+=", "-=",  "*=",  "/=",  "%=",  "&=",
                                     "^=", "|=", "==", "!=", ">=", "<=", "===", "!!=", "<<=", ">>=", "new", "delete"};

// The operator named by the tokens after "operator" at i; length receives how many tokens it takes.
Str OperatorName(const TokenList& tokens, Int i, Int& length) {
  // A length of 0 tells the caller that no operator name follows.
  length = 0;
  const Int n = tokens.count;
  if (i >= n) return Str();
  const Token& a = *tokens[i];
  const Token* b = i + 1 < n ? tokens[i + 1] : nullptr;
  // Two "<" or two ">" tokens form a shift operator just when they touch: same line, and the
  // second starts at the column where the first ends. "()" and "[]" need no such test and may
  // contain spaces.
  auto adjacent = [&]() { return b && b->line == a.line && b->column == a.column + a.length; };
  if (a.is('(') && b && b->is(')')) {
    length = 2;
    return Str(u"()");
  }
  if (a.is('[') && b && b->is(']')) {
    length = 2;
    return Str(u"[]");
  }
  if ((a.is('<') && adjacent() && b->is('<')) || (a.is('>') && adjacent() && b->is('>'))) {
    length = 2;
    return Str(a.is('<') ? u"<<" : u">>");
  }
  for (const char* name : OperatorNames)
    if (a.is(name)) {
      length = 1;
      return a.str();
    }
  return Str();
}

// Steps over a bracket pair from the opening token at i; returns the index after it (or where
// a ";", "{" or "}" stopped it).
Int SkipBrackets(TokenList& tokens, Int i, Symbol* scope, Bool initializer) {
  const Int n = tokens.count;
  const Token& open = *tokens[i];
  // The closing character follows from the opening one. Other kinds of brackets aren't counted, so
  // in '(a[1])' the "[" changes nothing.
  Char o = open.text[0], c = o == u'(' ? u')' : o == u'[' ? u']' : u'}';
  Int level = 0;
  for (; i < n; i++) {
    Token& t = *tokens[i];
    // Round and square brackets give up at a ";" or, once inside, at a brace, which keeps an
    // unclosed "(" from eating the following body. The stopping token is left for the caller. A
    // "{" runs to its partner, since a ";" may stand inside it.
    if (o != u'{' && (t.is(';') || (level > 0 && (t.is('{') || t.is('}'))))) return i;
    t.scope = scope;
    // The level is 0 just at the opening bracket, so that token gets the flag and the ones inside
    // do not.
    if (initializer && level == 0) t.initializer = true;
    if (t.length == 1 && t.text[0] == o) level++;
    if (t.length == 1 && t.text[0] == c && --level == 0) return i + 1;
  }
  return n;
}

// Steps over a template parameter's default value up to "," or the list's end.
Int SkipTemplateDefault(TokenList& tokens, Int k, Symbol* scope) {
  // Commas inside nested brackets belong to the value: in 'class T = A<int, 2>, class U' the first
  // comma is at level 1 and the second, at level 0, ends the value. The ending token isn't
  // consumed.
  Int level = 0;
  for (; k < tokens.count; k++) {
    Token& t = *tokens[k];
    if (EndsStatement(t)) return k;
    if (level == 0 && (t.is(',') || t.is(')') || IsTemplateClose(t))) return k;
    if (t.is('(') || t.is('[') || IsTemplateOpen(t)) level++;
    if (t.is(')') || t.is(']') || IsTemplateClose(t)) level--;
    t.scope = scope;
  }
  return k;
}

// The parent of a declared name.
Symbol* ParentFor(Symbol* qualifier, Symbol* scope, UInt modifiers) {
  // Members of an unnamed class are entered under the nearest named scope, so a in 'struct S {
  // union { int a; }; }' belongs to S. A friend is no member of the class that names it and climbs
  // on to the namespace, or to null at the top level. A written qualifier is not climbed for
  // unnamed classes.
  Symbol* p = qualifier ? qualifier : scope;
  if (!qualifier)
    while (p && (p->modifiers & MODIF_ANONYMOUS)) p = p->parent();
  if (modifiers & MODIF_FRIEND)
    while (p && p->kind != SYMBOL_NAMESPACE) p = p->parent();
  return p;
}

}  // namespace

// Reads the declarators after a type, one round of the loop per name in a comma list. start is the
// first token of the type and supplies the scope; i enters just after the type and leaves where
// reading stopped. Each round finds the name, defines its symbol, reads what follows the name and
// then stores the ranges. type may be null, as for typedefs. A return before the name is found
// declares nothing for that round.
void ParseDeclaration(Symbol* type, SymbolList& symbols, TokenList& tokens, Int& i, Int start, Str& buffer,
                      const _Memc<SymbolType>& template_arguments, Symbol* qualifier, Bool typedef_mode) {
  const Int n = tokens.count;
  if (start < 0 || start >= n || i < 0 || i >= n) return;
  Symbol* scope = tokens[start]->scope;
  // With i on the "(" of '~A(', the name is at i - 1 and the "~" at i - 2.
  const Bool dtor = i >= 2 && tokens[i - 2]->is('~');
  Symbol* cls = scope && scope->kind == SYMBOL_CLASS ? scope : nullptr;
  // The class's running access is the default; an access word found by ScanHead replaces it.
  UInt head_modifiers = cls ? cls->access : 0;
  Int template_start = -1;
  const Int head = start > 0 ? ScanHead(tokens, start - 1, head_modifiers, template_start, buffer) : 0;
  // ScopeTypedef has already declared these names. Reading them again here would turn them into
  // variables, so the statement is skipped.
  if (!typedef_mode && head > 0 && tokens[head - 1]->is("typedef")) {
    while (i < n && !EndsStatement(*tokens[i])) tokens[i++]->scope = scope;
    return;
  }
  const Int head_begin = head > 0 && tokens[head - 1]->is("typedef") ? head - 1 : head;
  // Fixed before the loop moves i, because all names of a comma list share one type.
  const Int type_end = i - 1;

  thread_local Str key;  // built and used at once: a nested parse may take it afterwards
  for (;;) {
    UInt modifiers = 0, bits = 0;
    // Stars are counted apart by where they stand: in 'char *(*f)(int)' ptr_out is 1 for the
    // returned pointer and ptr_in is 1 for f itself.
    Int ptr_out = 0, ptr_in = 0, depth = 0, name = -1, decl_begin = i;
    // The name's characters: a "~" first for a destructor, an operator's name in op_name.
    const Char* name_chars = nullptr;
    Int name_length = 0;
    Bool name_tilde = false;
    Str op_name;
    Symbol* name_qualifier = nullptr;

    // Up to the name.
    while (i < n && name < 0) {
      Token& t = *tokens[i];
      if (t.is('&') || t.is("&&")) {
        modifiers |= MODIF_REF;
      } else if (t.is('*')) {
        (depth ? ptr_in : ptr_out)++;
      } else if (t.is('(')) {
        depth++;
        t.scope = scope;
        // In 'A(int x)' the class name was read as a type, although it is the name of a
        // constructor. That holds inside the class itself, or for 'A::A(' outside of any class.
        // The "(" must also be followed by ")" or a parameter, because 'A (*p)' declares a
        // pointer.
        if (depth == 1 && type && type->kind == SYMBOL_CLASS && i > 0 &&
            ((!qualifier && type == scope) ||
             (qualifier == type && (!scope || scope->kind == SYMBOL_NAMESPACE)))) {
          Int k = i + 1;
          Symbol* param_type = nullptr;
          _Memc<SymbolType> bindings;
          if (k < n && (tokens[k]->is(')') || IsDeclarationStart(tokens, k, buffer, param_type, bindings, scope, nullptr))) {
            name = i - 1;
            name_chars = type->name.data;
            name_length = type->name.length;
            name_tilde = dtor;
            name_qualifier = qualifier;
            bits |= dtor ? MODIF_DTOR : MODIF_CTOR;
            // This "(" opens the parameter list and isn't part of the declarator. i stays on it,
            // so the part after the name reads the parameters.
            depth = 0;
            break;
          }
        }
      } else if (t.kind == TOKEN_KEYWORD || t.kind == TOKEN_IDENTIFIER) {
        Int op = -1;  // the "operator" keyword of an operator name
        if (t.kind == TOKEN_KEYWORD) {
          if (!t.symbol) t.symbol = KeywordSymbol(t, buffer);
          if (t.symbol && t.symbol->specifier) {
            if (t.is("const")) modifiers |= MODIF_CONST;
            if (t.is("static")) modifiers |= MODIF_STATIC;
            if (t.is("friend")) modifiers |= MODIF_FRIEND;
            t.scope = scope;
            // Specifiers belong to the modifiers, so the declarator's range starts after them.
            decl_begin = ++i;
            continue;
          }
          if (!t.is("operator")) return;
          op = i;
        } else {
          Int p = i;
          Symbol* q = nullptr;
          _Memc<SymbolType> bindings;
          // ReadType has three useful outcomes: a qualified operator, a name that has a symbol
          // already (such as the definition of a declared member, with its class in q), or null
          // after one token, which is a new name.
          Symbol* r = ReadType(tokens, p, buffer, scope, bindings, &q);
          if (r && r->kind == SYMBOL_KEYWORD && tokens[p - 1]->is("operator")) {
            op = p - 1;
            name_qualifier = q;
          } else if (r && r->kind != SYMBOL_KEYWORD && IsNameToken(*tokens[p - 1])) {
            name = p - 1;
            name_chars = r->name.data;
            name_length = r->name.length;
            name_qualifier = q;
            i = p;
          } else if (!r && p == i + 1) {
            name = i;
            name_chars = t.text;
            name_length = t.length;
            i = p;
          } else {
            return;
          }
        }
        if (op >= 0) {
          Int length;
          op_name = OperatorName(tokens, op + 1, length);
          name_chars = op_name.data;
          name_length = op_name.length;
          if (!length) return;
          // For "operator()" with the keyword at 5 the length is 2: tokens 5 to 7 get the scope
          // and i goes on at 8.
          for (Int k = i; k <= op + length; k++) tokens[k]->scope = scope;
          name = op;
          i = op + 1 + length;
        }
        // i already stands after the name, so the common step below must not run.
        break;
      } else {
        return;
      }
      t.scope = scope;
      i++;
    }
    if (name < 0) return;
    // The closing parentheses of a function-pointer declarator.
    while (depth > 0 && i < n && tokens[i]->is(')')) {
      tokens[i++]->scope = scope;
      depth--;
    }
    // An unclosed parenthesis means this was no declarator, and nothing has been defined yet.
    if (depth > 0) return;

    // The name.
    Symbol* parent = ParentFor(name_qualifier, scope, head_modifiers | modifiers);
    // The key is the parent's path, a "~" for a destructor and the name. No suffix is added for a
    // repeated name, so a later declaration with the same key meets the same symbol.
    key.clear();
    if (parent) key += parent->path;
    if (name_tilde) key += u'~';
    AppendChars(key, name_chars, name_length);
    SymbolPtr sym;
    sym.define(key, KeyHashUnder(parent, key));
    symbols.add(sym);
    sym->declare(parent, typedef_mode ? SYMBOL_TYPEDEF : SYMBOL_VAR, name, SourceOf(tokens, name));
    Token& name_token = *tokens[name];
    name_token.declaration = true;
    name_token.symbol = sym;
    name_token.scope = scope;
    SymbolPtr list = sym;  // the name's own symbol; sym becomes the overload of a function
    Bool function = false;
    // The range 0 to -1 is empty and stands for no initial value.
    Int init_begin = 0, init_end = -1;
    _Memc<Int> dims;
    auto makeFunction = [&]() {
      if (function || typedef_mode) return;
      // Used when a ":" list or a body follows a name that hasn't become a function through a
      // parameter list. The flag keeps it from being declared twice.
      declareFunction(symbols, sym, name, SourceOf(tokens, name), ptr_in > 0);
      function = true;
    };

    // After the name.
    Bool body = false;
    while (i < n && !body) {
      Token& t = *tokens[i];
      if (t.is('(')) {
        t.scope = scope;
        Int from = ++i;
        if (typedef_mode) {
          ReadParams(symbols, tokens, i, buffer, nullptr, name, false, scope);
        } else if (ReadParams(symbols, tokens, i, buffer, &sym, name, ptr_in > 0, scope)) {
          function = true;
        } else if (sym->kind == SYMBOL_VAR) {
          // The parentheses hold a value, as in 'int x(5)'. With the "(" at 2 the value begins at
          // 3, and once i is past the ")" at 5, i - 2 gives 3 as its end.
          bits |= MODIF_INIT;
          init_begin = from;
          init_end = i - 2;
        }
        // Qualifiers after a function's parameter list.
        while (function && i < n) {
          Token& q = *tokens[i];
          if (q.is("const") || q.is("volatile") || q.is("override") || q.is("final") || q.is('&') || q.is("&&")) {
            q.scope = scope;
            i++;
          } else if (q.is("noexcept") || q.is("throw")) {
            q.scope = scope;
            i++;
            if (i < n && tokens[i]->is('(')) i = SkipBrackets(tokens, i, scope, false);
          } else {
            break;
          }
        }
      } else if (t.is('=')) {
        t.scope = scope;
        Int from = ++i;
        SkipInitializer(tokens, i, buffer, scope);
        bits |= MODIF_INIT;
        init_begin = from;
        init_end = i - 1;
      } else if (t.is('[')) {
        if (!ReadDimension(tokens, i, scope, &dims)) break;
      } else if (t.is(':')) {
        // A bit-field width is no initializer list.
        if (!function && i + 1 < n && tokens[i + 1]->kind == TOKEN_NUMBER) {
          t.scope = tokens[i + 1]->scope = scope;
          i += 2;
          continue;
        }
        makeFunction();
        t.scope = scope;
        t.initializer = true;
        i++;
        // Each entry is a name with "(...)" or "{...}". In 'A() : b(1), c{2} { }' the comma leads
        // on to c; after c{2} there is none, so the loop ends and the next "{" is read as the
        // body.
        while (i < n) {
          Int k = i;
          SkipName(tokens, k, scope);
          for (Int c = i; c < k; c++) tokens[c]->initializer = true;
          if (k == i || k >= n || (!tokens[k]->is('(') && !tokens[k]->is('{'))) {
            i = k;
            break;
          }
          i = SkipBrackets(tokens, k, scope, true);
          if (i < n && tokens[i]->is(',')) {
            tokens[i]->scope = scope;
            tokens[i++]->initializer = true;
            continue;
          }
          break;
        }
      } else if (t.is('{') && !typedef_mode) {
        makeFunction();
        bits |= MODIF_FUNC_BODY;
        i = MarkBody(tokens, i, sym());
        body = true;
      } else {
        break;
      }
    }

    // The declarator ends.
    if (sym->definitions == 1) {
      // A repeated declaration leaves the modifiers, type and ranges of the first one alone.
      sym->modifiers = head_modifiers | modifiers | bits;
      sym->value.symbol = type;
      sym->value.templates = template_arguments;
      // When the function is the name's own symbol, the inner stars go on the symbol and the outer
      // ones on its value. Otherwise a variable gets both together: 'int (*a)[3]' has a value.ptr
      // of 1.
      if (sym->kind == SYMBOL_FUNC && sym() == list()) {
        sym->ptr = ptr_in;
        sym->value.ptr = ptr_out;
      } else {
        sym->value.ptr = function ? ptr_out : ptr_out + ptr_in;
      }
      sym->head_begin = head_begin;
      sym->head_end = type_end;
      // In 'int *a = 0, b;' the head is token 0 for both names. a has the declarator 1 to 4 and
      // the initial value 4 to 4, and b has the declarator 6 to 6.
      sym->decl_begin = decl_begin;
      sym->decl_end = i - 1;
      sym->init_begin = init_begin;
      sym->init_end = init_end;
      sym->dims = dims;
      if (template_start > 0) ParseTemplateParams(symbols, tokens, template_start - 1, *sym);
    }
    // The symbol of the bare name gets the ranges too, but just the access and the constructor or
    // destructor bits, since the other modifiers belong to the overload.
    if (list() != sym() && list->definitions == 1) {
      list->modifiers = (head_modifiers & MODIF_ACCESS) | (bits & (MODIF_CTOR | MODIF_DTOR));
      list->head_begin = head_begin;
      list->head_end = type_end;
      list->decl_begin = decl_begin;
      list->decl_end = i - 1;
    }
    // A function body ends the whole declaration, even if a comma follows it.
    if (body || i >= n || !tokens[i]->is(',')) return;
    tokens[i++]->scope = scope;
  }
}

// Declares the parameters of the clause whose opening token is at i as children of owner and adds
// them to owner.template_params in written order. Reading ends at the closing token, which still
// gets owner as its scope, or at a statement end, which doesn't.
void ParseTemplateParams(SymbolList& symbols, TokenList& tokens, Int i, Symbol& owner) {
  const Int n = tokens.count;
  Str buffer;
  Int k = i + 1;
  while (k < n) {
    Token& t = *tokens[k];
    if (t.is(')') || IsTemplateClose(t) || EndsStatement(t)) {
      if (!EndsStatement(t)) t.scope = &owner;
      break;
    }
    t.scope = &owner;
    if (t.is(',')) {
      k++;
      continue;
    }
    const Int first = k;
    Int name = -1, ptr = 0, open = 0;
    UInt modifiers = 0;
    SymbolKind kind = SYMBOL_TYPENAME;
    Symbol* type = nullptr;
    _Memc<SymbolType> bindings;
    if ((t.is("typename") || t.is("class")) && k + 1 < n && tokens[k + 1]->kind == TOKEN_IDENTIFIER) {
      tokens[k + 1]->scope = &owner;
      name = k + 1;
      // A lone name before "," or the closing token is a type parameter as well, even without
      // "typename" or "class". All other forms are read as values with a type, such as 'int N'.
      k += 2;
    } else if (t.kind == TOKEN_IDENTIFIER && k + 1 < n && (tokens[k + 1]->is(',') || IsTemplateClose(*tokens[k + 1]))) {
      name = k++;
    } else {
      kind = SYMBOL_VAR;
      if (t.is("const")) {
        modifiers |= MODIF_CONST;
        k++;
      }
      Int p = k;
      type = ReadType(tokens, p, buffer, &owner, bindings, nullptr);
      if (p > k) k = p;
      if (type && type->is_type) {
        while (k < n) {
          Token& d = *tokens[k];
          if (d.is('&')) {
            modifiers |= MODIF_REF;
          } else if (d.is('*')) {
            ptr++;
          } else if (d.is('(')) {
            // Parentheses around the name, as in 'void (*F)(int)', are counted here and closed
            // right after the name; the list that follows is read further down.
            open++;
          } else if (d.kind == TOKEN_IDENTIFIER) {
            d.scope = &owner;
            name = k++;
            while (open > 0 && k < n && tokens[k]->is(')')) {
              tokens[k++]->scope = &owner;
              open--;
            }
            // k is already past the name and its parentheses, so the step at the loop's end is
            // skipped.
            break;
          } else {
            break;
          }
          d.scope = &owner;
          k++;
        }
      }
    }
    SymbolPtr param;
    if (name >= 0) {
      const Str key = owner.path + tokens[name]->str();
      param.define(key, KeyHashUnder(&owner, key));
      symbols.add(param);
      param->declare(&owner, kind, name, SourceOf(tokens, name));
      tokens[name]->symbol = param;
      tokens[name]->declaration = true;
      if (param->definitions == 1) {
        param->modifiers = modifiers;
        param->value.symbol = type;
        param->value.ptr = ptr;
        param->value.templates = bindings;
        param->head_begin = first;
        param->decl_begin = param->decl_end = name;
        owner.template_params.add(param);
      } else {
        // For a name that was defined before, clearing the pointer keeps the default value and
        // dimensions read below from changing the first definition, and it isn't added to the list
        // again.
        param.clear();
      }
    }
    // After the name: a parameter list, a default value, dimensions; then the next parameter.
    while (k < n) {
      Token& a = *tokens[k];
      if (a.is('(') && name >= 0) {
        a.scope = &owner;
        k++;
        ReadParams(symbols, tokens, k, buffer, nullptr, name, false, &owner);
      } else if (a.is('=')) {
        a.scope = &owner;
        // In '<int N = 4>' the value begins at 4 and the skip stops on the ">" at 5, so the range
        // is 4 to 4. The declarator then runs from N at 2 to 4.
        Int from = ++k;
        k = SkipTemplateDefault(tokens, k, &owner);
        if (param) {
          param->modifiers |= MODIF_INIT;
          param->init_begin = from;
          param->init_end = k - 1;
        }
      } else if (a.is('[')) {
        if (!ReadDimension(tokens, k, &owner, param ? &param->dims : nullptr)) break;
      } else {
        break;
      }
    }
    if (param) param->decl_end = k - 1;
    // Anything else up to the next parameter.
    k = SkipTemplateDefault(tokens, k, &owner);
    // If nothing could be read, one token is passed anyway; otherwise the loop would stay on it
    // forever.
    if (k == first) k++;
  }
}

}  // namespace Edit
}  // namespace OE
