#pragma once

// Which symbols are visible at a position, with and without a member access: the walks over
// class bases (each with a fresh visit stamp, so cyclic hierarchies end), the free and the
// member rule, signature equality, and a symbol's kind name and dotted full name.

#include "editor/code/symbol.h"

namespace OE {
namespace Edit {

// 0 private, 1 protected, 2 public; a function list takes its most open overload.
Int AccessLevel(const Symbol& s);
// A static symbol; a function list when any overload is.
Bool IsStaticSymbol(const Symbol& s);

// X is Y (with self_ok) or reaches it through its bases; private bases are crossed only at
// the first level (skip_private at the top skips them there too).
Bool derivesFrom(Symbol* x, Symbol* y, Bool self_ok, Bool skip_private);
// X is Y or any base of X, private or not, leads to Y.
Bool anyBase(Symbol* x, Symbol* y);
// Y is reached from X through a private base below the first level (private_here false at the
// top), or at any level (private_here true).
Bool privatePath(Symbol* x, Symbol* y, Bool private_here);

// The free rule: sym named without a member access from scope.
Bool visibleFree(const Symbol& sym, Symbol* scope);
// The member rule: sym after ".", "->" or "::" on an expression of type t, at scope s.
Bool visibleMember(const Symbol& sym, Symbol* t, Symbol* s, Bool self, Bool object, Bool protected_ok,
                   Bool static_scope, Bool direct);

// Equal value types and pairwise equal parameter types.
Bool sameSignature(const Symbol& f, const Symbol& g);
Str kindName(const Symbol& sym);
// The display names of the symbol and its parents, outermost first, joined with ".".
Str fullName(const Symbol& sym);
// The table's entry of that key when already loaded (never loads).
SymbolPtr findSymbol(const Str& name);

}  // namespace Edit
}  // namespace OE
