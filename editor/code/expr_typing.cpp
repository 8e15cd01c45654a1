// Expression typing: elements made from tokens, indexing, and calls and operators resolved by
// scoring each overload's parameters against the argument types, with template parameters
// deduced from the chosen overload's arguments.

#include <algorithm>
#include <cstring>

#include "editor/code/basic_type.h"
#include "editor/code/expr.h"

namespace OE {
namespace Edit {

namespace {

Bool IsTypename(const Symbol* s) { return s && s->kind == SYMBOL_TYPENAME; }

// The constructor list of a class: its child named like it, without the bases.
Symbol* Constructors(Symbol* cls) {
  if (!cls) return nullptr;
  SymbolPtr c = FindChild(cls->name, cls, false, true, NewStamp());
  return c && c->kind == SYMBOL_FUNC_LIST ? c() : nullptr;
}

// A constructor that converts from one argument: one parameter, or a defaulted second one.
Bool ConvertsFromOne(const Symbol& f) {
  return f.params.count == 1 || (f.params.count > 1 && (f.params[1]->modifiers & MODIF_INIT));
}

Symbol* FunctionList(const Str& name, Symbol* scope, Bool bases) {
  SymbolPtr f = FindChild(name, scope, bases, true, NewStamp());
  return f && f->kind == SYMBOL_FUNC_LIST ? f() : nullptr;
}

}  // namespace

Bool Expr::isValue() const {
  // Type names count as values here too; code that has to tell them apart also tests instance.
  return kind == TOKEN_STRING || kind == TOKEN_CHAR || kind == TOKEN_NUMBER ||
         ((kind == TOKEN_KEYWORD || kind == TOKEN_IDENTIFIER) && type.symbol);
}

void Expr::setBasicValue(Int basic) {
  type = SymbolType();
  basic_type = basic;
  // With no symbol left, the number kind is what keeps isValue true, so outer operators can still
  // use the result.
  kind = TOKEN_NUMBER;
  instance = true;
}

void Expr::set(const Token& t, Bool tgt) {
  text = t.text;
  length = t.length;
  kind = t.kind;
  target = tgt;
  instance = kind == TOKEN_STRING || kind == TOKEN_CHAR || kind == TOKEN_NUMBER ||
             ((kind == TOKEN_KEYWORD || kind == TOKEN_IDENTIFIER) && type.symbol);
  // Comes before setSymbol below, which takes these arguments as bindings for the symbol's type.
  if (t.symbol) inheritTemplateArguments(t.symbol(), t.scope);
  Symbol* function = t.scope ? t.scope->enclosingFunction() : nullptr;
  // In a static function, or outside any, the word gets no class here and goes through setSymbol
  // like other tokens.
  if (t.is("this") && t.scope && function && !(function->modifiers & MODIF_STATIC)) {
    type.symbol = function->enclosingClass();
    type.ptr = 1;
    instance = true;
  } else if (kind == TOKEN_STRING) {
    // A string is typed as a pointer to char; the changed kind also gives it BT_CHAR further down.
    kind = TOKEN_CHAR;
    type.symbol.require(u"char");
    type.ptr = 1;
    instance = true;
  } else {
    setSymbol(t.symbol());
  }
  setPriority();
  if (kind == TOKEN_CHAR) {
    basic_type = BT_CHAR;
  } else if (kind == TOKEN_NUMBER) {
    basic_type = BT_INT;
    for (Int i = 0; i < length; i++)
      if (text[i] == u'.') basic_type = text[length - 1] == u'd' ? BT_DOUBLE : BT_FLOAT;
  }
}

void Expr::index() {
  // A pointer just loses a level. A value takes the first overload of its class's "[]", whatever
  // the index is; without that operator the element stays as it was.
  if (type.ptr > 0) {
    type.ptr--;
    return;
  }
  if (!type.symbol) return;
  SymbolPtr f = FindChild(Str(u"[]"), type.symbol(), true, true, NewStamp());
  if (f && f->kind == SYMBOL_FUNC_LIST && f->overloads.count) setSymbol(f->overloads[0]());
}

Bool Expr::resolveOperator(const Expr* args, Int count, const Char* op) {
  Symbol* s = type.symbol();
  // Numbers and other elements without a symbol end here, and the caller falls back on its own
  // rule, such as bool for a comparison.
  if (!s) return false;
  _Memc<Candidate> list;
  // Global operators take the element itself as their first argument.
  _Memc<Expr> with_self;
  Symbol* members = nullptr;
  const Str name(op ? op : u"");
  if (s->kind == SYMBOL_FUNC_LIST) {
    AddCandidates(list, s->overloads, args, count, &type.templates, false);
  } else if (s->kind == SYMBOL_CLASS) {
    if (!instance) {
      instance = true;  // a class name called: a constructed object
      return true;
    }
    if (name.length) {
      // Member and global operators compete in one list. Members are scored on the arguments
      // alone, globals with this element in front, so "a + b" is scored with one argument for a
      // member and two for a global.
      members = FunctionList(name, s, true);
      if (members) AddCandidates(list, members->overloads, args, count, &type.templates, true);
      if (Symbol* globals = FunctionList(name, nullptr, false)) {
        with_self.add(*this);
        for (Int i = 0; i < count; i++) with_self.add(args[i]);
        AddCandidates(list, globals->overloads, &with_self[0], with_self.count, &type.templates, false);
      }
    }
  }
  if (!list.count) {
    if (is("sizeof")) {
      setBasicValue(BT_INT);
      return true;
    }
    return false;
  }
  // Stable, so overloads with equal scores keep the order they were added in, members ahead of
  // globals.
  std::stable_sort(&list[0], &list[0] + list.count,
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  Symbol* chosen = list[0].func;
  // The arguments the chosen overload was scored with.
  Bool member = false;
  // That globals were scored does not mean one of them won, so the winner is looked for among the
  // members before its arguments are chosen.
  for (Int i = 0; members && i < members->overloads.count; i++)
    if (members->overloads[i] == chosen) member = true;
  const Bool global = with_self.count && !member;
  const Expr* used = global ? &with_self[0] : args;
  const Int used_count = global ? with_self.count : count;
  for (Int i = 0; i < chosen->params.count; i++) {
    Symbol* param = chosen->params[i]();
    Symbol* t = param ? param->value.symbol() : nullptr;
    if (!IsTypename(t) || i >= used_count || !used[i].type.symbol) continue;
    SymbolType& b = *type.templates.addNew();
    b = used[i].type;
    b.param = t;
    // The levels written in the parameter are taken off the argument's: for a parameter T* and an
    // argument Foo**, T is bound to Foo with 2 - 1 = 1 level.
    b.ptr -= param->value.ptr;
  }
  // Has to follow the deduction, since the return type is resolved through the bindings just
  // added.
  setSymbol(chosen);
  return true;
}

void Candidate::scoreFor(Symbol* f, const Expr* args, Int count, const _Memc<SymbolType>* bindings, Bool member) {
  func = f;
  score = member ? 5 : 0;
  const Int params = f->params.count;
  // Walks the longer of the two lists. An argument with a parameter adds its score plus 1, a
  // missing one with a default costs nothing, and any other gap or surplus costs 5: an argument
  // scoring 4 next to a missing second one gives 4 + 1 - 5 = 0.
  const Int n = params > count ? params : count;
  for (Int i = 0; i < n; i++) {
    if (i < params && i < count)
      score += ArgScore(args[i], f->params[i](), bindings) + 1;
    else if (i < params && f->params[i] && (f->params[i]->modifiers & MODIF_INIT))
      continue;
    else
      score -= 5;
  }
}

Int ArgScore(const Expr& arg, Symbol* param, const _Memc<SymbolType>* bindings) {
  Int p = 0;
  Symbol* t = SymbolType::final(param, p, bindings);
  if (!t) return 0;
  // A template parameter still unbound takes any argument, but ranks below the 4 of the same class
  // at the same level.
  if (IsTypename(t)) return 3;
  Int basic = BasicConvScore(arg.basic_type, arg.type.ptr, t, p, bindings);
  if (basic < 0) basic = 0;
  const Int cls = ClassConvScore(arg.type.symbol(), arg.type.ptr, t, p, bindings, NewStamp());
  Int score = basic > cls ? basic : cls;
  if (p != 0 && arg.is("null") && score < 3) score = 3;
  return score;
}

Int BasicConvScore(Int from_basic, Int from_ptr, Symbol* to, Int to_ptr, const _Memc<SymbolType>* bindings) {
  if (!to) return 0;
  // Any pointer converts to void*, even when the argument has no basic type.
  Int score = to_ptr == 1 && to->basic_type == BT_VOID && from_ptr != 0 ? 3 : 0;
  if (!from_basic) return score;
  if (from_ptr == to_ptr) {
    const Int c = ConversionScore(from_basic, to->basic_type);
    if (c) return c;
  }
  // A parameter taken by value may be built by a constructor. One whose own parameter is a
  // template type gives 3, one reached by a basic conversion 1. Constructors are not chained: just
  // the basic types are compared here.
  if (to_ptr == 0)
    if (Symbol* ctors = Constructors(to))
      for (Int i = ctors->overloads.count - 1; i >= 0; i--) {
        const Symbol* f = ctors->overloads[i]();
        if (!f || !ConvertsFromOne(*f)) continue;
        Int q = 0;
        Symbol* t = SymbolType::final(f->params[0](), q, bindings);
        if (!t) continue;
        if (from_ptr == q && ConversionScore(from_basic, t->basic_type) && score < 1) score = 1;
        if (IsTypename(t)) return 3;
      }
  return score;
}

Int ClassConvScore(Symbol* from, Int from_ptr, Symbol* to, Int to_ptr, const _Memc<SymbolType>* bindings,
                   UID stamp) {
  if (!from || !to) return 0;
  // The stamp is shared along the walk through the bases, so a base reached twice is scored once.
  if (!std::memcmp(from->find_stamp.b, stamp.b, 16)) return 0;
  from->find_stamp = stamp;
  if (from == to && from_ptr == to_ptr) return 4;
  if (to_ptr == 0)
    if (Symbol* ctors = Constructors(to))
      for (Int i = ctors->overloads.count - 1; i >= 0; i--) {
        const Symbol* f = ctors->overloads[i]();
        if (!f || !ConvertsFromOne(*f)) continue;
        Int q = 0;
        Symbol* t = SymbolType::final(f->params[0](), q, bindings);
        if ((t == from && q == from_ptr) || IsTypename(t)) return 3;
      }
  Int score = 0;
  if (from_ptr == 0) {
    SymbolPtr ops = FindChild(Str(u"operator"), from, false, true, NewStamp());
    if (ops && ops->kind == SYMBOL_FUNC_LIST)
      for (Int i = ops->overloads.count - 1; i >= 0; i--) {
        Int q = 0;
        Symbol* t = SymbolType::final(ops->overloads[i](), q, bindings);
        if (!t) continue;
        // Going through a conversion operator costs one point, so an operator that returns exactly
        // the wanted type gives 4 - 1 = 3 and loses to a direct match.
        score = std::max({score, BasicConvScore(t->basic_type, q, to, to_ptr, bindings) - 1,
                          ClassConvScore(t, q, to, to_ptr, bindings, NewStamp()) - 1});
      }
  }
  for (Int i = from->bases.count - 1; i >= 0; i--)
    score = std::max(score, ClassConvScore(from->bases[i].symbol(), from_ptr, to, to_ptr, bindings, stamp));
  return score;
}

void AddCandidate(_Memc<Candidate>& list, Symbol* func, const Expr* args, Int count,
                  const _Memc<SymbolType>* bindings, Bool member) {
  if (!func || !func->definitions) return;
  list.addNew()->scoreFor(func, args, count, bindings, member);
}

void AddCandidates(_Memc<Candidate>& list, const _Memc<SymbolPtr>& funcs, const Expr* args, Int count,
                   const _Memc<SymbolType>* bindings, Bool member) {
  for (Int i = 0; i < funcs.count; i++) AddCandidate(list, funcs[i](), args, count, bindings, member);
}

}  // namespace Edit
}  // namespace OE
