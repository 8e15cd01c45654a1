#pragma once

#include <vector>

#include "engine/math/calc_value.h"

// Calculator values of each kind, for the calculator tests.
namespace calc_values {

using OE::CalcValue;

inline CalcValue I(OE::Int i) {
  CalcValue c;
  c.type = CalcValue::INT;
  c.i = i;
  return c;
}

inline CalcValue R(double r) {
  CalcValue c;
  c.type = CalcValue::REAL;
  c.r = r;
  return c;
}

inline CalcValue V2(double x, double y) {
  CalcValue c;
  c.type = CalcValue::VEC2;
  c.v2 = OE::DoubleVec2(x, y);
  return c;
}

inline CalcValue V(double x, double y, double z) {
  CalcValue c;
  c.type = CalcValue::VEC;
  c.v = OE::DoubleVec(x, y, z);
  return c;
}

inline CalcValue V4(double x, double y, double z, double w) {
  CalcValue c;
  c.type = CalcValue::VEC4;
  c.v4 = OE::DoubleVec4(x, y, z, w);
  return c;
}

// A matrix with mixed signs in its axes and position.
inline CalcValue M() {
  CalcValue c;
  c.type = CalcValue::MATRIX;
  c.m.setRotateZ(0.5f);
  c.m *= 2;
  c.m.pos = OE::Vec(1, -2, 3);
  return c;
}

inline CalcValue None() { return CalcValue(); }

// The value's components: the integer, the real or the vector's doubles.
inline std::vector<double> Components(const CalcValue& c) {
  switch (c.type) {
    case CalcValue::INT: return {double(c.i)};
    case CalcValue::REAL: return {c.r};
    case CalcValue::VEC2: return {c.v2.x, c.v2.y};
    case CalcValue::VEC: return {c.v.x, c.v.y, c.v.z};
    case CalcValue::VEC4: return {c.v4.x, c.v4.y, c.v4.z, c.v4.w};
    default: return {};
  }
}

}  // namespace calc_values
