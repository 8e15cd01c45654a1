#pragma once

// An element of an expression being reduced: a token, a name resolved to a symbol, or a value;
// the operators applied to elements, and the overload scoring of calls and operators.

#include "editor/code/symbol.h"
#include "editor/code/token.h"

namespace OE {
namespace Edit {

struct Expr {
  const Char* text = nullptr;
  Int length = 0;
  Bool instance = false;  // a value, not a type or namespace name
  Bool target = false;    // holds the token of interest
  Int priority = 0;
  Int kind = TOKEN_NONE;
  Int basic_type = 0;
  SymbolType type;
  // Look-ups that found nothing, not asked again while the element stays as it is: its name
  // in its scope, and its name as a member of this type (compared only, never followed).
  Bool unresolved = false;
  const Symbol* no_member_in = nullptr;
  // Its name's symbol, found and applied, gave it no type and left it as it was: applying it
  // again would change nothing.
  Bool settled = false;

  // The operator priority from the kind and text: 20 for member access down to 2 for an
  // unlisted operator; 1 for anything that is not an operator.
  void setPriority();
  Bool is(const char* t) const;
  // A literal, a computed value, or a name with a symbol.
  Bool isValue() const;

  // The element of a token: its text, kind, symbol, priority and literal type.
  void set(const Token& t, Bool target);
  // The element stands for the symbol: the symbol itself for the target, else its type.
  void setSymbol(Symbol* symbol);
  // A template argument list (or a cast keyword's type) applied to the element.
  void applyTemplate(const Expr* args, Int count);
  // The template arguments with which the context's class derives from the member's class.
  void inheritTemplateArguments(Symbol* member, Symbol* context);
  // The subscript operator applied.
  void index();
  // A call ("()") or an operator applied with its arguments; whether the element was typed.
  Bool resolveOperator(const Expr* args, Int count, const Char* op);
  // A computed value of a basic type, without a symbol.
  void setBasicValue(Int basic);
};

void ApplyUnary(const Expr& op, Expr& operand);
void ApplyBinary(const Expr& op, Expr& left, const Expr& right);

// One overload of a call with its score.
struct Candidate {
  Symbol* func = nullptr;  // not counted
  Int score = 0;

  // Scores func against the arguments (the record's field takes the name `score`, so the
  // scoring step is named apart).
  void scoreFor(Symbol* func, const Expr* args, Int count, const _Memc<SymbolType>* bindings, Bool member);
};

Int ArgScore(const Expr& arg, Symbol* param, const _Memc<SymbolType>* bindings);
Int BasicConvScore(Int from_basic, Int from_ptr, Symbol* to, Int to_ptr, const _Memc<SymbolType>* bindings);
Int ClassConvScore(Symbol* from, Int from_ptr, Symbol* to, Int to_ptr, const _Memc<SymbolType>* bindings,
                   UID stamp);
// A scored candidate for a function, or for each function of a list; null functions and
// functions nothing defines are skipped.
void AddCandidate(_Memc<Candidate>& list, Symbol* func, const Expr* args, Int count,
                  const _Memc<SymbolType>* bindings, Bool member);
void AddCandidates(_Memc<Candidate>& list, const _Memc<SymbolPtr>& funcs, const Expr* args, Int count,
                   const _Memc<SymbolType>* bindings, Bool member);

}  // namespace Edit
}  // namespace OE
