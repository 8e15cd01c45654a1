#include "engine/math/calc_value.h"

#include "engine/math/scalar.h"

namespace OE {

const Char* CalcValue::typeName() const {
  switch (type) {
    case INT: return u"Int";
    case REAL: return u"Real";
    case VEC2: return u"Vec2";
    case VEC: return u"Vec";
    case VEC4: return u"Vec4";
    case MATRIX: return u"Matrix";
    default: return nullptr;
  }
}

double CalcValue::asReal() const {
  switch (type) {
    case INT: return i;
    case REAL: return r;
    case VEC2: return v2.x;
    case VEC: return v.x;
    case VEC4: return v4.x;
    default: return 0;
  }
}

Int CalcValue::asInt() const {
  if (type == INT) return i;
  if (type < REAL || type > VEC4) return 0;
  double x = asReal();
  return TruncToInt(x >= 0 ? x + 0.5 : x - 0.5);
}

}  // namespace OE
