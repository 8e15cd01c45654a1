#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

// The expression calculator's tagged value; also the result of the number scanner.
// The operations work in place: they combine this (the left operand) with the
// right one, write the result here and return true; for operand kinds they do
// not take they return false and change nothing.
struct CalcValue {
  enum : Int { NONE = 0, INT = 1, REAL = 2, VEC2 = 3, VEC = 4, VEC4 = 5, MATRIX = 6 };

  Int type = NONE;
  union {
    Int i;
    double r;
    DoubleVec2 v2;
    DoubleVec v;
    DoubleVec4 v4;
    Matrix m;
  };

  CalcValue() : i(0) {}

  // "Int", "Real", "Vec2", "Vec", "Vec4", "Matrix"; null for kind 0 and unknown kinds.
  const Char* typeName() const;
  // The integer, the value or the first component; 0 for Matrix and kind 0.
  double asReal() const;
  // As asReal, rounded half away from zero.
  Int asInt() const;

  // Arithmetic: Int with Int wraps (and divides to a Real), other scalars give
  // a Real, vectors work per component or with a scalar, in double precision.
  Bool add(const CalcValue& b);
  Bool sub(const CalcValue& b);
  Bool mul(const CalcValue& b);
  Bool div(const CalcValue& b);
  Bool pow(const CalcValue& b);  // two scalars, always a Real

  // Comparisons and logic give the Int 1 or 0.
  Bool equal(const CalcValue& b);  // scalars exactly, same-kind vectors within 5e-7
  Bool notEqual(const CalcValue& b);
  Bool greater(const CalcValue& b);  // scalars only
  Bool less(const CalcValue& b);
  Bool greaterEqual(const CalcValue& b);
  Bool lessEqual(const CalcValue& b);
  Bool logicalAnd(const CalcValue& b);  // scalars; not 0 (or NaN) is true
  Bool logicalOr(const CalcValue& b);
  Bool logicalXor(const CalcValue& b);

  Bool neg();
  Bool logicalNot();  // Int and Real keep their kind; vectors are normalised
  Bool bitNot();      // Int complement; Matrix inverse
  Bool sqrt();        // 0 at or below 0; an Int gives a Real

  // The calculator functions' own operations, same rules: in place, false
  // and nothing changed for kinds they do not take.
  Bool abs();                              // Int (most negative stays), Real, vectors, Matrix
  Bool sign();                             // Int 1/-1/0; Real and components 1.0/-1.0/0.0
  Bool sat();                              // Int 0 below 1 else 1; Real and components into [0, 1]
  Bool min(const CalcValue& b);            // keeps this only when b is strictly greater
  Bool max(const CalcValue& b);            // keeps this only when it is strictly greater
  Bool avg(const CalcValue& b);            // (a + b) * 0.5; scalars give a Real
  Bool alignFloor(const CalcValue& step);  // Real floor(x / step) * step
  Bool alignCeil(const CalcValue& step);   // Real ceil(x / step) * step
  Bool log(const CalcValue& base);         // Real ln(x) / ln(base)
  Bool sqr();                              // Int wraps
  Bool cube();                             // Int wraps; x * (x * x)
  Bool cbrt();                             // an Int gives a Real
  Bool length();                           // vectors only, a Real
  Bool length2();                          // vectors only, a Real
  Bool cross(const CalcValue& b);          // two Vec
  Bool perp();                             // Vec2 and Vec, not normalised
};

// The calculator's error text: at most 127 characters and the terminator.
extern Char CalcError[128];

// Copies text into CalcError (cut to 127 characters); returns false.
Bool CalcSetError(Str text);
// Writes "name(Kind, Kind)" for the given operands into CalcError; returns false.
Bool CalcTypeError(Str name, const CalcValue& a);
Bool CalcTypeError(Str name, const CalcValue& a, const CalcValue& b);
Bool CalcTypeError(Str name, const CalcValue& a, const CalcValue& b, const CalcValue& c);
Bool CalcTypeError(Str name, const CalcValue& a, const CalcValue& b, const CalcValue& c, const CalcValue& d);

}  // namespace OE
