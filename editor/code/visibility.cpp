/*
 * Decides whether a symbol may be named at a given place, from its access modifiers, its parent
 * and the class hierarchy. visibleFree and visibleMember find the class around the scope, then
 * combine access levels with questions to the base walks. derivesFrom and privatePath mark the
 * symbols themselves through find_stamp, so one such walk must end before another starts on the
 * same symbols. anyBase keeps its visited list outside the symbols and can run in the middle of a
 * stamped walk.
 */
#include "editor/code/visibility.h"

#include <vector>

#include "editor/code/code_editor.h"

namespace OE {
namespace Edit {

namespace {

Bool Stamped(const Symbol& s, const UID& stamp) {
  return s.find_stamp.i[0] == stamp.i[0] && s.find_stamp.i[1] == stamp.i[1] && s.find_stamp.i[2] == stamp.i[2] &&
         s.find_stamp.i[3] == stamp.i[3];
}

// Marks s for the walk of stamp; false when it was already marked.
Bool Enter(Symbol& s, const UID& stamp) {
  if (Stamped(s, stamp)) return false;
  s.find_stamp = stamp;
  return true;
}

Bool PrivateBase(const SymbolType& b) { return (b.modifiers & MODIF_PRIVATE) != 0; }

// Gives null for a base without a symbol; the walks treat null as a dead end, not as a match.
Symbol* BaseType(const SymbolType& b) {
  Int ptr = 0;
  return b.symbol ? SymbolType::final(b.symbol(), ptr, nullptr) : nullptr;
}

// The caller's two flags hold for the first level alone, since the recursion passes true for both.
// With C : private B and B : private A, a walk from C with skip_private false finds B but not A.
Bool DerivesWalk(Symbol* x, Symbol* y, Bool self_ok, Bool skip_private, const UID& stamp) {
  if (!x) return false;
  if (self_ok && x == y) return true;
  // A symbol entered before was already searched without success, so refusing it loses no match
  // and also ends cycles.
  if (!Enter(*x, stamp)) return false;
  for (Int i = x->bases.count - 1; i >= 0; i--) {
    const SymbolType& b = x->bases[i];
    if (skip_private && PrivateBase(b)) continue;
    Symbol* t = BaseType(b);
    if (t && DerivesWalk(t, y, true, true, stamp)) return true;
  }
  return false;
}

// anyBase inside a private-path walk keeps its own visited list: a fresh stamp would unmark
// the symbols the outer walk has entered.
Bool AnyBaseWalk(Symbol* x, Symbol* y, std::vector<const Symbol*>& seen) {
  if (!x) return false;
  if (x == y) return true;
  for (const Symbol* s : seen)
    if (s == x) return false;
  seen.push_back(x);
  for (Int i = 0; i < x->bases.count; i++)
    if (AnyBaseWalk(BaseType(x->bases[i]), y, seen)) return true;
  return false;
}

// Reaching y is not enough here: true needs a private base on the way. With C : private B and B :
// private A, starting at C with private_here false gives true for A, as the link from B to A is
// below the first level, but false for B.
Bool PrivatePathWalk(Symbol* x, Symbol* y, Bool private_here, const UID& stamp) {
  if (!x || !Enter(*x, stamp)) return false;
  for (Int i = 0; i < x->bases.count; i++) {
    const SymbolType& b = x->bases[i];
    Symbol* t = BaseType(b);
    if (!t) continue;
    if (private_here && PrivateBase(b)) {
      std::vector<const Symbol*> seen;
      // The private link is already crossed, so from here any route to y counts, whatever its
      // modifiers.
      if (AnyBaseWalk(t, y, seen)) return true;
    } else if (PrivatePathWalk(t, y, true, stamp)) {
      return true;
    }
  }
  return false;
}

Bool IsMemberKind(SymbolKind k) { return k == SYMBOL_VAR || k == SYMBOL_FUNC || k == SYMBOL_FUNC_LIST; }

Bool TypeEqual(const SymbolType& a, const SymbolType& b) {
  // Modifiers are compared in their two lowest bits only; a difference in higher bits still leaves
  // the types equal.
  if (a.symbol() != b.symbol() || a.ptr != b.ptr || (a.modifiers & 3) != (b.modifiers & 3)) return false;
  if (a.templates.count != b.templates.count || a.param() != b.param()) return false;
  for (Int i = 0; i < a.templates.count; i++)
    if (a.templates[i].symbol() != b.templates[i].symbol()) return false;
  return true;
}

}  // namespace

Int AccessLevel(const Symbol& s) {
  if (s.kind == SYMBOL_FUNC_LIST) {
    // Starting at 0 makes a list that is empty or holds only null entries count as private. Levels
    // 0, 1 and 0 give 1.
    Int best = 0;
    for (Int i = 0; i < s.overloads.count; i++)
      if (s.overloads[i]) {
        const Int a = AccessLevel(*s.overloads[i]);
        if (a > best) best = a;
      }
    return best;
  }
  if (s.modifiers & MODIF_PRIVATE) return 0;
  if (s.modifiers & MODIF_PROTECTED) return 1;
  return 2;
}

Bool IsStaticSymbol(const Symbol& s) {
  if (s.kind == SYMBOL_FUNC_LIST) {
    for (Int i = 0; i < s.overloads.count; i++)
      if (s.overloads[i] && (s.overloads[i]->modifiers & MODIF_STATIC)) return true;
    return false;
  }
  return (s.modifiers & MODIF_STATIC) != 0;
}

Bool derivesFrom(Symbol* x, Symbol* y, Bool self_ok, Bool skip_private) {
  return DerivesWalk(x, y, self_ok, skip_private, NewStamp());
}

Bool anyBase(Symbol* x, Symbol* y) {
  std::vector<const Symbol*> seen;
  return AnyBaseWalk(x, y, seen);
}

Bool privatePath(Symbol* x, Symbol* y, Bool private_here) { return PrivatePathWalk(x, y, private_here, NewStamp()); }

Bool visibleFree(const Symbol& sym, Symbol* scope) {
  Symbol* parent = sym.parent();
  if (IsMemberKind(sym.kind)) {
    Symbol* cls = scope ? scope->enclosingClass() : nullptr;
    // A private member needs the enclosing class to be its parent itself; a class derived from the
    // parent does not qualify.
    if (AccessLevel(sym) == 0 && parent != cls) return false;
    if (parent && parent->kind == SYMBOL_CLASS && !IsStaticSymbol(sym)) {
      Symbol* func = scope ? scope->enclosingFunction() : nullptr;
      // An instance member needs an object to work on, so a scope outside a class, outside a
      // function or inside a static function cannot name it.
      if (!func || (func->modifiers & MODIF_STATIC) || !cls) return false;
      // This settles instance members of classes; the namespace and scope search below is for the
      // other symbols.
      return derivesFrom(cls, parent, true, false);
    }
  }
  if (!parent || parent == scope) return true;
  const _Memc<SymbolPtr>& usings = CodeEditor.usings;
  for (Int i = 0; i < usings.count; i++)
    if (usings[i] == parent) return true;
  // Going outwards lets a nested scope see what its enclosing scopes hold, including symbols owned
  // by a base listed on one of them.
  for (Symbol* s = scope; s; s = s->parent()) {
    if (s == parent) return true;
    for (Int i = 0; i < s->bases.count; i++)
      if (s->bases[i].symbol == parent) return true;
  }
  return false;
}

Bool visibleMember(const Symbol& sym, Symbol* t, Symbol* s, Bool self, Bool object, Bool protected_ok,
                   Bool static_scope, Bool direct) {
  Symbol* c = s ? s->enclosingClass() : nullptr;
  Int ptr = 0;
  Symbol* r = t ? SymbolType::final(t, ptr, nullptr) : nullptr;
  Symbol* parent = sym.parent();
  const SymbolKind k = sym.kind;
  if (k == SYMBOL_KEYWORD || k == SYMBOL_PREPROC || k == SYMBOL_TYPENAME) return false;
  const Int access = AccessLevel(sym);
  if (!protected_ok) {
    if (object) {
      if (k == SYMBOL_CLASS || k == SYMBOL_NAMESPACE || k == SYMBOL_ENUM || k == SYMBOL_ENUM_ELM ||
          k == SYMBOL_TYPEDEF)
        return false;
      // Protected access through an object needs the object's type to be the enclosing class or
      // derive from it. Inside B, an object of D : B passes, while one of B's own base A fails.
      // Outside any class c is null and the test fails.
      if (access == 1 && !(r && derivesFrom(r, c, true, false))) return false;
    } else if (IsMemberKind(k) && parent && parent->kind == SYMBOL_CLASS && !IsStaticSymbol(sym)) {
      // Without an object, an instance member passes only as a function list in a static scope, or
      // as a variable or single function when direct is set.
      const Bool excepted = (k == SYMBOL_FUNC_LIST && static_scope) || (k != SYMBOL_FUNC_LIST && direct);
      if (!excepted) return false;
    }
  }
  // A symbol without a parent belongs to no type, so it fits only when no type was resolved.
  if (!parent) return !r;
  // With direct set, inherited members do not count, and the answer is given before the private
  // and protected tests below.
  if (direct) return parent == r;
  if (access == 0 && parent != c) return false;
  if (access == 1 && !(c && derivesFrom(c, parent, true, false))) return false;
  if (c) {
    if (privatePath(c, parent, false)) return false;
    if (!r) return false;
    // A private link between r and the owner hides the member from outsiders, but not from r
    // itself or from a class that has r among its bases.
    if (privatePath(r, parent, true) && c != r && !anyBase(c, r)) return false;
  }
  return r && derivesFrom(r, parent, self, false);
}

Bool sameSignature(const Symbol& f, const Symbol& g) {
  if (!TypeEqual(f.value, g.value) || f.params.count != g.params.count) return false;
  for (Int i = 0; i < f.params.count; i++) {
    const Symbol* a = f.params[i]();
    const Symbol* b = g.params[i]();
    // Two missing parameter symbols match each other; one missing against one present is a
    // mismatch.
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    if (!TypeEqual(a->value, b->value)) return false;
  }
  return true;
}

Str kindName(const Symbol& sym) {
  switch (sym.kind) {
    case SYMBOL_KEYWORD: return Str(u"Keyword");
    case SYMBOL_PREPROC: return Str(u"Preprocessor Keyword");
    case SYMBOL_ENUM: return Str(u"Enum");
    case SYMBOL_ENUM_ELM: return Str(u"Enum Element");
    case SYMBOL_TYPEDEF: return Str(u"Typedef");
    case SYMBOL_NAMESPACE: return Str(u"Namespace");
    // Unions share the class kind, so only the modifier tells them apart.
    case SYMBOL_CLASS: return Str((sym.modifiers & MODIF_UNION) ? u"Union" : u"Class");
    case SYMBOL_TYPENAME: return Str(u"Typename");
    case SYMBOL_FUNC_LIST: return Str(u"Function List");
    case SYMBOL_FUNC: return Str(u"Function");
    case SYMBOL_VAR: return Str(u"Variable");
    case SYMBOL_SPACE: return Str(u"Local Space");
    default: return Str();
  }
}

Str fullName(const Symbol& sym) {
  // Parents are walked with a bound: a damaged chain cannot loop.
  std::vector<Str> parts;
  const Symbol* s = &sym;
  for (Int steps = 0; s && steps < 1024; steps++, s = s->parent()) {
    Str n = s->displayName();
    // Unnamed symbols are skipped, so they leave no doubled dots in the result.
    if (n.length) parts.push_back(n);
  }
  Str r;
  // Parts were gathered innermost first, so they are joined backwards. The test runs before the
  // decrement, which lets the unsigned index visit 0 and then stop: three parts give 2, 1, 0.
  for (size_t i = parts.size(); i-- > 0;) {
    if (r.length) r += u'.';
    r += parts[i];
  }
  return r;
}

SymbolPtr findSymbol(const Str& name) {
  SymbolPtr p;
  p.find(name);
  return p;
}

}  // namespace Edit
}  // namespace OE
