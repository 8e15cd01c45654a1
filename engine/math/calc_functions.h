#pragma once

#include "engine/core/types.h"
#include "engine/math/calc_value.h"

namespace OE {

// The entry that computes a row: as many arguments as the row's arity; the
// result goes into a. Returns false after writing a type error.
union CalcEntry {
  Bool (*one)(CalcValue& a);
  Bool (*two)(CalcValue& a, CalcValue& b);
  Bool (*three)(CalcValue& a, CalcValue& b, CalcValue& c);
  Bool (*four)(CalcValue& a, CalcValue& b, CalcValue& c, CalcValue& d);
};

// One row of the calculator's vocabulary.
struct CalcFunc {
  enum : UInt {
    UNARY = 0x100,   // unary operator, priority byte 0
    BINARY = 0x200,  // binary operator, priority in the low byte (1 binds tightest, 7 loosest)
    SEPARATOR = 8,   // ","
    BRACKET = 9,     // "(" and ")"
  };

  UInt kind;         // as above, or 1 to 4: a function of that many arguments
  const Char8* name;  // operator characters or function name
  CalcEntry func;    // null for ",", "(" and ")"

  UInt priority() const { return kind & 0xFF; }
  UInt operatorClass() const { return kind >> 8 & 0xFF; }  // 1 unary, 2 binary
  // Arguments the entry takes: 1 for unary operators, 2 for binary ones,
  // the count for functions, 0 for the separator and the brackets.
  Int arity() const;
  // Calls the entry with the first arity() values of args.
  Bool call(CalcValue* const* args) const;
};

// Row numbers that the evaluator uses.
enum : Int {
  CALC_NOT = 0,
  CALC_BIT_NOT = 1,
  CALC_SQRT_OP = 2,
  CALC_POW_OP = 3,
  CALC_MUL = 4,
  CALC_DIV = 5,
  CALC_MOD = 6,
  CALC_ADD = 7,
  CALC_SUB = 8,
  CALC_AND = 9,
  CALC_OR = 10,
  CALC_XOR = 11,
  CALC_SHL = 12,
  CALC_SHR = 13,
  CALC_EQUAL = 14,
  CALC_NOT_EQUAL = 15,
  CALC_GREATER = 16,
  CALC_LESS = 17,
  CALC_GREATER_EQUAL = 18,
  CALC_LESS_EQUAL = 19,
  CALC_LOGICAL_AND = 20,
  CALC_LOGICAL_OR = 21,
  CALC_LOGICAL_XOR = 22,
  CALC_COMMA = 23,
  CALC_OPEN = 24,
  CALC_CLOSE = 25,
  CALC_FIRST_FUNCTION = 26,
  CALC_LAST_FUNCTION = 79,
  CALC_ROWS = 80,
};

// Operators, separator, brackets (rows 0-25) and functions (rows 26-79),
// then a row of zeros.
extern const CalcFunc CalcFuncs[CALC_ROWS + 1];

}  // namespace OE
