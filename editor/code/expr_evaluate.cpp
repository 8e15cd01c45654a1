// The expression evaluator: a token range reduced to one element by passes that apply the
// operator binding tightest among its neighbours, names and members resolved through the
// symbol table, until nothing changes or the target's element has a symbol.

#include <cstring>
#include <vector>

#include "editor/code/basic_type.h"
#include "editor/code/code_editor.h"
#include "editor/code/expr.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"

namespace OE {
namespace Edit {

namespace {

// Elements point at their text without owning it, so text put in by the evaluator has to be
// static.
const Char DOT[] = u".";
const Char QUESTION[] = u"?";

Bool IsName(const Expr& e) { return e.kind == TOKEN_KEYWORD || e.kind == TOKEN_IDENTIFIER; }
Bool IsMemberOp(const Expr& e) { return e.kind == TOKEN_OPERATOR && (e.is(".") || e.is("->") || e.is("::")); }
Bool IsOpening(const Expr& e) { return e.is("{") || e.is("(") || e.is("[") || e.is("<T"); }
Bool IsClosing(const Expr& e) { return e.is("}") || e.is(")") || e.is("]") || e.is("T>"); }
Bool IsTypeSymbol(const Symbol* s) { return s && s->is_type; }

Str TextOf(const Expr& e) {
  Str s;
  AppendChars(s, e.text, e.length);
  return s;
}

// The element's type taken from a symbol's value (a variable's type, a function's return type)
// with template parameters resolved through the bindings.
SymbolType ValueType(const Symbol& s, const _Memc<SymbolType>& bindings) {
  SymbolType r;
  r.templates = s.value.templates;
  r.set(s.value.symbol(), s.value.ptr, s.value.modifiers, s.value.param(), &bindings);
  return r;
}

const char* const BINARY[] = {"*",  "/",   "%",   "+",  "-",  "<<", ">>", "<",  ">",  "<=", ">=",
                              "==", "!=",  "===", "!!=", "&", "^",  "|",  "&&", "^^", "||", "=",
                              "*=", "/=",  "%=",  "+=", "-=", "<<=", ">>=", "&=", "|=", "^="};
const char* const PREFIX[] = {"~", "!", "*", "&", "+", "-", "++", "--"};
// When no overload is found these yield a bool; with any other binary operator the left operand's
// type stands as the result.
const char* const COMPARISONS[] = {"==", "===", "!=", "!!=", "<", ">", "<=", ">=", "&&", "||", "^^"};

template <size_t N>
Bool IsOneOf(const Expr& e, const char* const (&list)[N]) {
  if (e.kind != TOKEN_OPERATOR) return false;
  for (const char* t : list)
    if (e.is(t)) return true;
  return false;
}

Bool SameType(const SymbolType& a, const SymbolType& b) {
  if (a.symbol() != b.symbol() || a.ptr != b.ptr || a.modifiers != b.modifiers || a.param() != b.param() ||
      a.templates.count != b.templates.count)
    return false;
  for (Int i = 0; i < a.templates.count; i++)
    if (!SameType(a.templates[i], b.templates[i])) return false;
  return true;
}

// The reduction of one token range.
struct Evaluation {
  // What is left of the range. A pass writes its result into one element and erases the others it
  // used, so indexes and references past that point go stale.
  std::vector<Expr> el;
  Symbol* scope = nullptr;
  Bool allow_function_list = false;
  Expr* result = nullptr;
  Bool done = false;

  Bool acceptable(const Expr& e) const {
    // A target that is still a function list is refused unless the caller allows it, so the
    // reduction goes on until a call has picked an overload.
    return e.target && e.type.symbol && (allow_function_list || e.type.symbol->kind != SYMBOL_FUNC_LIST);
  }
  // After a change to element i: the result when it is the target with a symbol.
  Bool check(size_t i) {
    if (i < el.size() && acceptable(el[i])) {
      *result = el[i];
      done = true;
    }
    return done;
  }
  // The name after a member operator belongs to the element on its left; passes skip it until
  // names() has joined the two.
  Bool memberBefore(size_t i) const { return i > 0 && IsMemberOp(el[i - 1]); }
  // The neighbours of an operator and its operands, from index l to r: each binds looser,
  // is a bracket on the side facing them, or is absent.
  Bool neighboursAllow(Int priority, Int l, Int r) const {
    // Signed, since l may be 0. In "a + b * c" the + (15) is refused because * (16) stands on its
    // right, while * accepts + on its left. Brackets rank 19, so without the two exceptions
    // nothing inside "(a + b)" could be reduced.
    const Int left = l - 1, right = r + 1;
    if (left >= 0 && !(el[left].priority < priority || IsOpening(el[left]))) return false;
    if (right < Int(el.size()) && !(el[right].priority < priority || IsClosing(el[right]))) return false;
    return true;
  }
  void erase(size_t from, size_t n) { el.erase(el.begin() + from, el.begin() + from + n); }

  Bool names();
  Bool postfix();
  Bool prefix();
  Bool binary();
  Bool conditional();
  Bool parentheses();
  Bool indexing();
  Bool templates();
  Bool suffixes();
  Bool calls();
};

// Types free names from the scope and joins a member to its typed left side, in one scan from the
// left. In "a.b.c" a is typed at 0, the dot at 1 replaces it with b, and the step back brings the
// scan to the second dot, now also at 1.
Bool Evaluation::names() {
  Bool changed = false;
  for (size_t i = 0; i < el.size() && !done; i++) {
    Expr& e = el[i];
    if (IsName(e) && !e.type.symbol && !memberBefore(i)) {
      if (e.unresolved || e.settled) continue;
      SymbolPtr found = FindSymbol(TextOf(e), scope, CodeEditor.usings);
      if (found) {
        const SymbolType before = e.type;
        const Bool instance = e.instance;
        e.setSymbol(found());
        if (!e.type.symbol && e.instance == instance && SameType(e.type, before)) {
          // A symbol without a type: looked up again in every round, it would only repeat this.
          e.settled = true;
          continue;
        }
        changed = true;
        if (check(i)) break;
      } else {
        e.unresolved = true;
      }
      continue;
    }
    if (!IsMemberOp(e) || i == 0 || i + 1 >= el.size()) continue;
    Expr& left = el[i - 1];
    Expr& right = el[i + 1];
    if (!left.type.symbol || !IsName(right) || right.type.symbol) continue;
    // A class value with its own "->" operator: the left side takes the return type of the first
    // overload, less one pointer level, so a returned Foo* is searched as Foo. Rewriting the
    // operator to "." keeps a later round from unwrapping the same element twice.
    if (e.is("->") && left.instance && left.type.ptr == 0 && left.type.symbol->kind == SYMBOL_CLASS) {
      SymbolPtr arrow = FindChild(Str(u"->"), left.type.symbol(), true, true, NewStamp());
      if (arrow && arrow->kind == SYMBOL_FUNC_LIST && arrow->overloads.count && arrow->overloads[0]) {
        const _Memc<SymbolType> bindings = left.type.templates;
        left.type = ValueType(*arrow->overloads[0], bindings);
        if (left.type.ptr > 0) left.type.ptr--;
        if (left.type.symbol) left.basic_type = left.type.symbol->basic_type;
        e.text = DOT;
        e.length = 1;
        e.setPriority();
        changed = true;
      }
    }
    // Skips a search that has already failed in this very type; a left side with a new type is
    // searched again. As the field starts out null, this also stops a left side that lost its
    // symbol in the arrow step above.
    if (right.no_member_in == left.type.symbol()) continue;
    const Str name = TextOf(right);
    SymbolPtr member;
    // These words search the bases of the class around the scope, in order, and the first hit
    // wins. The class itself is passed over, so a member it redefines is found in the base.
    if (left.is("base") || left.is("super") || left.is("__super")) {
      Symbol* cls = scope ? scope->enclosingClass() : nullptr;
      for (Int b = 0; cls && b < cls->bases.count && !member; b++)
        if (cls->bases[b].symbol) member = FindChild(name, cls->bases[b].symbol(), true, true, NewStamp());
    } else {
      member = FindChild(name, left.type.symbol(), true, true, NewStamp());
    }
    if (!member) {
      right.no_member_in = left.type.symbol();
      continue;
    }
    // The bindings have to be in place before setSymbol, which resolves the member's type through
    // them: the left side's arguments first, then those picked up on the way to the base that
    // declares the member.
    right.type.templates = left.type.templates;
    right.inheritTemplateArguments(member(), left.type.symbol());
    right.setSymbol(member());
    erase(i - 1, 2);
    changed = true;
    if (check(i - 1)) break;
    i--;  // the right element now stands at i - 1
  }
  return changed;
}

Bool Evaluation::postfix() {
  Bool changed = false;
  // Runs before prefix() in a round, so "*p++" applies ++ to p first. It starts at 1 because the
  // operand stands to the left.
  for (size_t i = 1; i < el.size() && !done; i++)
    if (el[i].kind == TOKEN_OPERATOR && (el[i].is("++") || el[i].is("--")) && el[i - 1].isValue()) {
      ApplyUnary(el[i], el[i - 1]);
      erase(i, 1);
      changed = true;
      if (check(i - 1)) break;
      i--;
    }
  return changed;
}

Bool Evaluation::prefix() {
  Bool changed = false;
  for (size_t i = 0; i + 1 < el.size() && !done; i++) {
    if (el[i].kind != TOKEN_OPERATOR || !el[i + 1].isValue() || !IsOneOf(el[i], PREFIX)) continue;
    // After a name or a literal the sign is a binary operator or a type suffix, which other passes
    // handle. After a closing bracket neighboursAllow refuses it: in "(a) - b" the bracket's 19 is
    // not below 15.
    if (i > 0) {
      const Int k = el[i - 1].kind;
      if (k == TOKEN_KEYWORD || k == TOKEN_IDENTIFIER || k == TOKEN_STRING || k == TOKEN_CHAR || k == TOKEN_NUMBER)
        continue;
    }
    if (!neighboursAllow(el[i].priority, Int(i), Int(i) + 1)) continue;
    ApplyUnary(el[i], el[i + 1]);
    // The operand moves to i and the scan goes on to the right, so in "-*p" the * is applied now
    // and the - in the next round, once a value follows it.
    erase(i, 1);
    changed = true;
    if (check(i)) break;
  }
  return changed;
}

Bool Evaluation::binary() {
  Bool changed = false;
  for (size_t i = 1; i + 1 < el.size() && !done; i++) {
    if (el[i].kind != TOKEN_OPERATOR || !el[i - 1].isValue() || !el[i + 1].isValue() || !IsOneOf(el[i], BINARY))
      continue;
    if (!neighboursAllow(el[i].priority, Int(i) - 1, Int(i) + 1)) continue;
    // The left operand becomes the result and the step back below lets it serve the next operator:
    // "a * b + c" turns into "a + c" and the + is reached in the same scan.
    ApplyBinary(el[i], el[i - 1], el[i + 1]);
    erase(i, 2);
    changed = true;
    if (check(i - 1)) break;
    i--;
  }
  return changed;
}

Bool Evaluation::conditional() {
  Bool changed = false;
  for (size_t i = 0; i + 4 < el.size() && !done; i++) {
    if (!el[i].isValue() || !el[i + 1].is("?") || !el[i + 2].isValue() || !el[i + 3].is(":") ||
        !el[i + 4].isValue())
      continue;
    // The five elements are judged as one operand with the priority of "?", 5. In "x = a ? b : c"
    // the = (4) lets it through, while binary() refuses "x = a" because "?" ranks above it.
    if (!neighboursAllow(el[i + 1].priority, Int(i), Int(i) + 4)) continue;
    // The second value gives the type of the whole. It is copied out first because its place is
    // erased, and it becomes the target if any of the five was.
    Expr value = el[i + 2];
    for (size_t k = i; k <= i + 4; k++) value.target = value.target || el[k].target;
    el[i] = value;
    erase(i + 1, 4);
    changed = true;
    if (check(i)) break;
  }
  return changed;
}

Bool Evaluation::parentheses() {
  Bool changed = false;
  for (size_t i = 0; i + 2 < el.size() && !done; i++) {
    // Needs exactly one element between the brackets, so a longer content has to be reduced by the
    // other passes first.
    if (!el[i].is("(") || !el[i + 2].is(")")) continue;
    if (i > 0) {
      const Expr& b = el[i - 1];
      // Brackets after a name or a closing bracket are an argument list and are left for calls().
      if (IsName(b) || b.is(")") || b.is("]") || b.is("T>")) continue;
    }
    Expr& x = el[i + 1];
    if (IsTypeSymbol(x.type.symbol()) && !x.instance && i + 3 < el.size()) {
      const Expr& next = el[i + 3];
      // The operand of a cast may still have a tighter operator to its right: in "(Foo)a.b" the
      // cast waits until a.b has become one element.
      const Bool followed = i + 4 < el.size() && (IsMemberOp(el[i + 4]) || el[i + 4].is("(") ||
                                                  el[i + 4].is("[") || el[i + 4].is("<T"));
      if (!next.isValue() || followed) continue;
      x.instance = true;
      x.target = x.target || next.target;
      // Erases from the right so that the lower index stays valid. For "( Foo ) a" from 0,
      // elements 2 and 3 go first, then 0, and Foo is left at 0 as a value of that type.
      erase(i + 2, 2);
      erase(i, 1);
    } else {
      erase(i + 2, 1);
      erase(i, 1);
    }
    changed = true;
    if (check(i)) break;
  }
  return changed;
}

Bool Evaluation::indexing() {
  Bool changed = false;
  for (size_t i = 0; i + 3 < el.size() && !done; i++) {
    // The index has to be a single element, so "a[i + 1]" waits for binary(). In "a.b[0]" the
    // member has to be found before it can be indexed.
    if (!el[i].isValue() || memberBefore(i) || !el[i + 1].is("[") || !el[i + 3].is("]")) continue;
    el[i].target = el[i].target || el[i + 1].target || el[i + 3].target;
    el[i].index();
    erase(i + 1, 3);
    changed = true;
    if (check(i)) break;
  }
  return changed;
}

Bool Evaluation::templates() {
  Bool changed = false;
  for (size_t i = 0; i + 2 < el.size() && !done; i++) {
    if (!el[i].type.symbol || memberBefore(i) || !el[i + 1].is("<T")) continue;
    std::vector<Expr> args;
    size_t k = i + 2;
    Bool ok = k < el.size() && el[k].is("T>");
    // Arguments are single non-operator elements, so inner parts are reduced first. In "A<B<C>>"
    // the scan for A stops at the inner "<T"; B takes C in this pass, and A takes B in the next
    // round.
    while (!ok && k < el.size() && el[k].kind != TOKEN_OPERATOR) {
      args.push_back(el[k++]);
      if (k < el.size() && el[k].is("T>")) ok = true;
      else if (k < el.size() && el[k].is(",")) k++;
      else break;
    }
    if (!ok) continue;
    el[i].applyTemplate(args.data(), Int(args.size()));
    // Removes the list from "<T" at i + 1 to "T>" at k. With two arguments from i = 0, k is 5 and
    // five elements go.
    erase(i + 1, k - i);
    changed = true;
    if (check(i)) break;
  }
  return changed;
}

Bool Evaluation::suffixes() {
  Bool changed = false;
  for (size_t i = 0; i + 1 < el.size() && !done; i++) {
    Expr& e = el[i];
    if (!IsTypeSymbol(e.type.symbol()) || e.instance || memberBefore(i)) continue;
    const Expr& s = el[i + 1];
    if (s.kind != TOKEN_OPERATOR || !(s.is("*") || s.is("&"))) continue;
    // A reference adds no pointer level; its sign is just dropped.
    if (s.is("*")) e.type.ptr++;
    erase(i + 1, 1);
    changed = true;
    if (check(i)) break;
    // At i = 0 this wraps round, and the loop's increment brings it back to 0.
    i--;  // "Foo * *": the next suffix
  }
  return changed;
}

Bool Evaluation::calls() {
  Bool changed = false;
  for (size_t i = 0; i + 2 < el.size() && !done; i++) {
    if (!el[i].isValue() || memberBefore(i) || !el[i + 1].is("(")) continue;
    std::vector<Expr> args;
    size_t k = i + 2;
    Bool ok = false;
    while (k < el.size()) {
      // An empty list is accepted here, but a bracket straight after a comma is not: it is no
      // value, and the call is left alone.
      if (el[k].is(")") && args.empty()) {
        ok = true;
        break;
      }
      if (!el[k].isValue()) break;
      args.push_back(el[k++]);
      if (k < el.size() && el[k].is(")")) {
        ok = true;
        break;
      }
      if (!(k < el.size() && el[k].is(","))) break;
      k++;
    }
    if (!ok) continue;
    if (el[i].is("if")) {
      // "if (x)" reads as the condition of a conditional.
      Expr q;
      q.text = QUESTION;
      q.length = 1;
      q.kind = TOKEN_OPERATOR;
      q.setPriority();
      // Inserted before the erase, which would shift k. "if ( a )" becomes "( a ) ?", and
      // parentheses() unwraps the condition later.
      el.insert(el.begin() + k + 1, q);
      erase(i, 1);
      changed = true;
      continue;
    }
    // The answer is not needed: the argument list goes either way, and a call that matched nothing
    // keeps the element as it was.
    el[i].resolveOperator(args.data(), Int(args.size()), u"()");
    erase(i + 1, k - i);
    changed = true;
    if (check(i)) break;
  }
  return changed;
}

}  // namespace

void Expr::setSymbol(Symbol* s) {
  // The target keeps the declaration itself, so the caller learns which symbol was named. Other
  // elements move on to the type they stand for, which the operators need.
  if (target) {
    type.symbol = s;
    type.ptr = s ? s->ptr : 0;
  } else if (s) {
    // Copied because type is replaced below while the bindings are still needed to resolve it.
    const _Memc<SymbolType> bindings = type.templates;
    if (s->kind == SYMBOL_VAR || s->kind == SYMBOL_FUNC) {
      type = ValueType(*s, bindings);
    } else if (s->kind == SYMBOL_FUNC_LIST) {
      type.symbol = s;
      type.ptr = 0;
    } else {
      SymbolType r;
      r.templates = bindings;
      r.set(s, 0, 0, nullptr, &bindings);
      type = r;
    }
  }
  if (s && (s->kind == SYMBOL_VAR || s->kind == SYMBOL_FUNC || s->kind == SYMBOL_FUNC_LIST)) instance = true;
  if (IsTypeSymbol(type.symbol())) {
    // From here the element reads as its type's name, not as its source text: a variable x of
    // class Foo answers to is("Foo"). The text points into the symbol's name, so the symbol has to
    // outlive the element.
    text = type.symbol->name.data;
    length = type.symbol->name.length;
    basic_type = type.symbol->basic_type;
  }
}

void Expr::applyTemplate(const Expr* args, Int count) {
  // The keyword is replaced by the type it casts to, so "static_cast<Foo>(x)" goes on as "Foo(x)",
  // which calls() turns into a Foo value when Foo is a class.
  if (is("dynamic_cast") || is("static_cast") || is("const_cast") || is("reinterpret_cast")) {
    if (count > 0) {
      const Bool t = target;
      *this = args[0];
      target = target || t;
    }
    return;
  }
  Symbol* s = type.symbol();
  // Inherited arguments may already be in the list, so positions are counted from here. With two
  // present, the first new one gets 3 - 1 - 2 = 0 and is bound to the first template parameter.
  // Arguments beyond the parameters stay unbound.
  const Int first = type.templates.count;
  for (Int i = 0; i < count; i++) {
    SymbolType& a = *type.templates.addNew();
    a = args[i].type;
    a.param.clear();
    const Int at = type.templates.count - 1 - first;
    if (s && at < s->template_params.count) a.param = s->template_params[at];
  }
}

void Expr::inheritTemplateArguments(Symbol* member, Symbol* context) {
  Symbol* owner = member ? member->parent() : nullptr;
  if (!owner || owner->kind != SYMBOL_CLASS) return;
  Symbol* cls = context ? context->enclosingClass() : nullptr;
  if (!cls) return;
  const UID stamp = NewStamp();
  std::vector<const SymbolType*> path;
  // Depth first through the bases, each class once.
  auto search = [&](auto& self, Symbol* c) -> Bool {
    // The stamp marks classes already visited, so a base reached by two ways, or a loop of bases,
    // is searched once.
    if (!std::memcmp(c->find_stamp.b, stamp.b, 16)) return false;
    c->find_stamp = stamp;
    for (Int i = 0; i < c->bases.count; i++) {
      Symbol* b = c->bases[i].symbol();
      if (!b) continue;
      // On success the path is left holding the base references from the class down to the owner;
      // a dead end is taken off again.
      path.push_back(&c->bases[i]);
      if (b == owner || self(self, b)) return true;
      path.pop_back();
    }
    return false;
  };
  if (!search(search, cls)) return;
  // Added from the derived class towards the owner. With A : B<Foo> and B<T> : C<T>, a member of C
  // gets Foo for B's parameter, then T for C's. A member of the class itself adds nothing, since
  // just its bases are compared.
  for (const SymbolType* ref : path)
    for (Int i = 0; i < ref->templates.count; i++) type.templates.add(ref->templates[i]);
}

void ApplyUnary(const Expr& op, Expr& operand) {
  operand.target = operand.target || op.target;
  // These two change the pointer level and look for no overload. Other signs ask the class for an
  // operator; if there is none, "!" gives a bool and the rest keep the operand's type.
  if (op.is("*")) {
    operand.type.ptr--;
  } else if (op.is("&")) {
    operand.type.ptr++;
  } else {
    const Str text = TextOf(op);
    if (!operand.resolveOperator(nullptr, 0, text.data ? text.data : u"") && op.is("!"))
      operand.setBasicValue(BT_BOOL);
  }
}

void ApplyBinary(const Expr& op, Expr& left, const Expr& right) {
  left.target = left.target || op.target;
  const Str text = TextOf(op);
  if (!left.resolveOperator(&right, 1, text.data ? text.data : u"") && IsOneOf(op, COMPARISONS))
    left.setBasicValue(BT_BOOL);
}

Bool Source::evaluate(Int first, Int last, Expr& result, Int target, Bool allow_function_list) {
  if (first < 0) first = 0;
  if (last >= tokens.count) last = tokens.count - 1;
  if (first > last) return false;
  Evaluation ev;
  // One scope serves the whole range: free names are looked up from where the first token stands.
  ev.scope = tokens[first]->scope;
  ev.allow_function_list = allow_function_list;
  ev.result = &result;
  std::vector<Int> ends;  // where each element's text ends, for merging shift operators
  for (Int i = first; i <= last; i++) {
    const Token& t = *tokens[i];
    Expr e;
    e.set(t, i == target);
    if (!ev.el.empty()) {
      Expr& prev = ev.el.back();
      const Token& pt = *tokens[i - 1];
      // Two touching "<" or ">" become one shift operator, moving from priority 13 to 14. The
      // length test stops a third sign from joining. Raising the length makes the text read on
      // into the next sign, so both tokens have to point into the same run of characters.
      const Bool adjacent = pt.line == t.line && pt.column + pt.length == t.column && prev.length == 1;
      if (adjacent && ((prev.is("<") && e.is("<")) || (prev.is(">") && e.is(">")))) {
        prev.length = 2;
        prev.target = prev.target || e.target;
        prev.setPriority();
        continue;
      }
    }
    ev.el.push_back(e);
  }
  // The target's token may already carry its symbol, in which case no pass is needed.
  if (target >= 0)
    for (size_t i = 0; i < ev.el.size(); i++)
      if (ev.check(i)) return true;
  // Each round either removes elements or resolves a name, so the rounds are bounded; the
  // bound keeps a malformed range from running on.
  const Int max_rounds = 4 * Int(ev.el.size()) + 8;
  for (Int round = 0; round < max_rounds; round++) {
    Bool changed = false;
    // Names come first because the other passes work on typed elements. A later pass runs on what
    // the earlier ones left, and rounds repeat while any of them changes something.
    changed |= ev.names();
    if (!ev.done) changed |= ev.postfix();
    if (!ev.done) changed |= ev.prefix();
    if (!ev.done) changed |= ev.binary();
    if (!ev.done) changed |= ev.conditional();
    if (!ev.done) changed |= ev.parentheses();
    if (!ev.done) changed |= ev.indexing();
    if (!ev.done) changed |= ev.templates();
    if (!ev.done) changed |= ev.suffixes();
    if (!ev.done) changed |= ev.calls();
    if (ev.done) return true;
    if (!changed) break;
  }
  // No target was settled: the rightmost element with a symbol is the answer, even if the range
  // was not fully reduced. A single element without a symbol, such as a number, still counts as a
  // result.
  for (size_t i = ev.el.size(); i-- > 0;)
    if (ev.el[i].type.symbol) {
      result = ev.el[i];
      return true;
    }
  if (ev.el.size() == 1) {
    result = ev.el[0];
    return true;
  }
  return false;
}

Symbol* Source::expressionAt(Int token, Bool& instance, Int& pointer_level, Bool& found, Int target,
                             Bool allow_function_list) {
  found = false;
  instance = false;
  pointer_level = 0;
  if (token < 0 || token >= tokens.count) return nullptr;
  Int count = 0, start = 0;
  for (Int i = token; i >= 0; i--) {
    const Token& t = *tokens[i];
    // Walking backwards, a closing bracket takes the count below 0 and its opening one brings it
    // back, so a bracketed part is taken in whole. A count above 0 is an opening bracket left
    // unclosed, where the expression begins.
    if (t.is('(') || t.is('[') || t.is(TemplateOpen)) count++;
    if (t.is(')') || t.is(']') || t.is(TemplateClose)) count--;
    const Bool bracket = t.is('(') || t.is('[') || t.is(')') || t.is(']') || t.is(TemplateOpen) ||
                         t.is(TemplateClose);
    const Bool part = t.kind == TOKEN_KEYWORD || t.kind == TOKEN_IDENTIFIER || bracket || t.is('.') ||
                      t.is("->") || t.is("::");
    // Without a target the range is just the chain of names that ends at the token: from c in
    // "f(a, b.c" it stops at the comma and starts at b. With a target it runs back to the bracket
    // and starts at a.
    if (EndsStatement(t) || count > 0 || (target < 0 && count == 0 && !part)) {
      start = i + 1;
      break;
    }
  }
  Expr result;
  if (!evaluate(start, token, result, target, allow_function_list)) return nullptr;
  // A null return with found set means an expression without a symbol, as for "(42)".
  found = true;
  instance = result.instance;
  pointer_level = result.type.ptr;
  return result.type.symbol();
}

}  // namespace Edit
}  // namespace OE
