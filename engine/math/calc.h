#pragma once

#include "engine/core/linked_list.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/calc_functions.h"
#include "engine/math/calc_value.h"

namespace OE {

// One element of the evaluator's token list.
struct CalcToken {
  enum : UInt { ROW = 1, VALUE = 2, FUNCTION = 4 };

  UInt kind;
  union {
    Int row;               // ROW: a row of CalcFuncs among 0-25
    CalcValue value;       // VALUE
    const CalcFunc* func;  // FUNCTION: its row of CalcFuncs
  };

  CalcToken() : kind(0), row(0) {}
};

// A variable offered to the evaluator.
struct CalcVar {
  Str name;
  CalcValue value;
};

// Evaluates text. result is kind 0 unless the tokens reduce to exactly one
// value. Returns false when something could not be read or an operation
// failed (CalcError says what); an empty or incomplete text returns true.
// Later variables hide earlier ones of the same name; none hides "pi" or a
// function name.
Bool Calc(CalcValue& result, Str text, const CalcVar* vars = nullptr, Int count = 0);
// Calc rounded to an Int (half away from zero); 0 for no value or a Matrix.
Int CalcToInt(Str text, const CalcVar* vars = nullptr, Int count = 0);

// The pieces of Calc. The readers advance the cursor, append one token and
// return true, or write CalcError and return false.
Char CalcSkipSpace(const Char*& cursor);  // passes spaces and /* */ comments; 0 at the end
Bool CalcReadNumber(const Char*& cursor, MemList& tokens);
Bool CalcReadName(const Char*& cursor, MemList& tokens, const CalcVar* vars, Int count);
Bool CalcReadOperator(const Char*& cursor, MemList& tokens);
// Whether "(" value ("," value)... ")" with exactly arity values follows the function token.
Bool CalcIsCall(const MemList::Node* function, Int arity);

}  // namespace OE
