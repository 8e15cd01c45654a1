#pragma once

#include "engine/core/types.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

// The expression calculator's tagged value; also the result of the number scanner.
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
};

}  // namespace OE
