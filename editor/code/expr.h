#pragma once

// An element of an expression being reduced: a token, a name resolved to a symbol, or a value.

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

  // The operator priority from the kind and text: 20 for member access down to 2 for an
  // unlisted operator; 1 for anything that is not an operator.
  void setPriority();
  Bool is(const char* t) const;
};

}  // namespace Edit
}  // namespace OE
