/*
 * Carries out the calculator's arithmetic, comparisons and math on a value whose type field says
 * which kind it holds. A method checks the kinds, computes, and writes the result, often of
 * another kind, over the object it was called on; for kinds it does not support it returns false
 * and changes nothing. Int sums and products stay Int and wrap at 32 bits, while mixed Int and
 * Real operands go through double. The methods write no message: a caller that gets false can use
 * CalcTypeError, which puts the kinds' names into the shared CalcError.
 */
#include "engine/math/calc_value.h"

#include <cmath>
#include <cstring>

#include "engine/math/scalar.h"

namespace OE {

// One buffer for all errors, holding at most 127 characters and the terminating zero; a later
// error replaces an earlier one.
Char CalcError[128];

namespace {

enum class Op { ADD, SUB, MUL, DIV };

Bool IsScalar(Int t) { return t == CalcValue::INT || t == CalcValue::REAL; }
Bool IsVector(Int t) { return t >= CalcValue::VEC2 && t <= CalcValue::VEC4; }

// Any kind other than VEC2 and VEC counts as 4, so callers must check IsVector first.
Int Components(Int t) { return t == CalcValue::VEC2 ? 2 : t == CalcValue::VEC ? 3 : 4; }

// Callers index from x as an array of doubles, which needs x, y, z and w to lie next to each other
// in that order.
double* Comps(CalcValue& c) {
  return c.type == CalcValue::VEC2 ? &c.v2.x : c.type == CalcValue::VEC ? &c.v.x : &c.v4.x;
}

const double* Comps(const CalcValue& c) { return Comps(const_cast<CalcValue&>(c)); }

// Meant for scalars, as any kind but Int is read through r. A NaN counts as true because it
// differs from 0.
Bool Truth(const CalcValue& c) { return c.type == CalcValue::INT ? c.i != 0 : c.r != 0; }

double Apply(Op op, double a, double b) {
  switch (op) {
    case Op::ADD: return a + b;
    case Op::SUB: return a - b;
    case Op::MUL: return a * b;
    default: return a / b;
  }
}

// Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1 gives
// -2147483648. DIV must not come here, since the default branch multiplies; Arithmetic handles it
// beforehand.
Int ApplyWrapping(Op op, Int a, Int b) {
  switch (op) {
    case Op::ADD: return Int(UInt(a) + UInt(b));
    case Op::SUB: return Int(UInt(a) - UInt(b));
    default: return Int(UInt(a) * UInt(b));
  }
}

void SetInt(CalcValue& c, Bool value) {
  c.type = CalcValue::INT;
  c.i = value ? 1 : 0;
}

void SetReal(CalcValue& c, double value) {
  c.type = CalcValue::REAL;
  c.r = value;
}

Bool Arithmetic(CalcValue& a, const CalcValue& b, Op op) {
  if (a.type == CalcValue::INT && b.type == CalcValue::INT) {
    // Division of Ints gives a Real: 7 / 2 is 3.5, and 1 / 0 is an infinity, not a trap.
    if (op == Op::DIV)
      SetReal(a, double(a.i) / double(b.i));
    else
      a.i = ApplyWrapping(op, a.i, b.i);
    return true;
  }
  if (IsScalar(a.type) && IsScalar(b.type)) {
    SetReal(a, Apply(op, a.asReal(), b.asReal()));
    return true;
  }
  if (IsScalar(a.type) && (b.type == CalcValue::VEC2 || b.type == CalcValue::VEC)) {
    // A scalar before a vector: only sums and products, and no Vec4.
    if (op != Op::ADD && op != Op::MUL) return false;
    double s = a.asReal();
    // b is const, so the result is built in a copy of it and then replaces a, which changes a from
    // scalar to vector.
    CalcValue r = b;
    double* c = Comps(r);
    for (Int k = Components(r.type); k--;) c[k] = Apply(op, s, c[k]);
    a = r;
    return true;
  }
  if (IsVector(a.type) && IsScalar(b.type)) {
    double s = b.asReal();
    // Takes the reciprocal once and multiplies by it, so the last digit can differ from dividing
    // each component directly.
    if (op == Op::DIV) {
      s = 1 / s;
      op = Op::MUL;
    }
    double* c = Comps(a);
    for (Int k = Components(a.type); k--;) c[k] = Apply(op, c[k], s);
    return true;
  }
  if (IsVector(a.type) && a.type == b.type) {
    double* c = Comps(a);
    const double* d = Comps(b);
    for (Int k = Components(a.type); k--;) c[k] = Apply(op, c[k], d[k]);
    return true;
  }
  // The z of a is kept: Vec(1, 2, 3) + Vec2(10, 20) is Vec(11, 22, 3). The reverse order, Vec2
  // first, is refused.
  if (a.type == CalcValue::VEC && b.type == CalcValue::VEC2 && (op == Op::ADD || op == Op::SUB)) {
    a.v.x = Apply(op, a.v.x, b.v2.x);
    a.v.y = Apply(op, a.v.y, b.v2.y);
    return true;
  }
  return false;
}

// The order of two scalars: signed integers when both are Int, else doubles.
enum class Order { LESS, EQUAL, GREATER, UNORDERED };

// UNORDERED is the answer when a NaN is involved. It matches none of the orders the comparison
// methods ask for, so those give 0, while notEqual gives 1.
Order CompareScalars(const CalcValue& a, const CalcValue& b) {
  if (a.type == CalcValue::INT && b.type == CalcValue::INT)
    return a.i < b.i ? Order::LESS : a.i > b.i ? Order::GREATER : Order::EQUAL;
  double x = a.asReal(), y = b.asReal();
  if (x < y) return Order::LESS;
  if (x > y) return Order::GREATER;
  if (x == y) return Order::EQUAL;
  return Order::UNORDERED;
}

// Toggles the top bit instead of subtracting from zero, so 0.0 becomes -0.0. memcpy reads the bits
// without breaking the aliasing rules. This overload serves Matrix elements, the other one Reals
// and vectors.
float FlipSign(float f) {
  UInt bits;
  std::memcpy(&bits, &f, 4);
  bits ^= 0x80000000u;
  std::memcpy(&f, &bits, 4);
  return f;
}

double FlipSign(double d) {
  ULong bits;
  std::memcpy(&bits, &d, 8);
  bits ^= 0x8000000000000000ull;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace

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
  // Kind 0 and Matrix give 0. A vector passes this test and is represented by its x, which is what
  // asReal returns.
  if (type < REAL || type > VEC4) return 0;
  double x = asReal();
  return TruncToInt(x >= 0 ? x + 0.5 : x - 0.5);
}

// Arithmetic

Bool CalcValue::add(const CalcValue& b) { return Arithmetic(*this, b, Op::ADD); }
Bool CalcValue::sub(const CalcValue& b) { return Arithmetic(*this, b, Op::SUB); }
Bool CalcValue::mul(const CalcValue& b) { return Arithmetic(*this, b, Op::MUL); }
Bool CalcValue::div(const CalcValue& b) { return Arithmetic(*this, b, Op::DIV); }

Bool CalcValue::pow(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  // The result is a Real even for two Ints, so 2 to the power 3 is 8.0.
  SetReal(*this, Pow(asReal(), b.asReal()));
  return true;
}

// Comparisons and logic

Bool CalcValue::equal(const CalcValue& b) {
  // Kinds that cannot be compared, such as Vec2 with Vec, make the method return false; that means
  // a type error, not "unequal". The outcome of a valid comparison goes into i.
  Bool eq;
  if (IsScalar(type) && IsScalar(b.type))
    eq = CompareScalars(*this, b) == Order::EQUAL;
  else if (type == VEC2 && b.type == VEC2)
    eq = Equal(v2, b.v2);
  else if (type == VEC && b.type == VEC)
    eq = Equal(v, b.v);
  else if (type == VEC4 && b.type == VEC4)
    eq = Equal(v4, b.v4);
  else
    return false;
  SetInt(*this, eq);
  return true;
}

Bool CalcValue::notEqual(const CalcValue& b) {
  if (!equal(b)) return false;
  // After equal succeeds, i is 0 or 1, so this swaps the two.
  i = !i;
  return true;
}

Bool CalcValue::greater(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  SetInt(*this, CompareScalars(*this, b) == Order::GREATER);
  return true;
}

Bool CalcValue::less(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  SetInt(*this, CompareScalars(*this, b) == Order::LESS);
  return true;
}

Bool CalcValue::greaterEqual(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  // Tests for both accepted orders instead of negating LESS, which would make a comparison with a
  // NaN come out as 1.
  Order o = CompareScalars(*this, b);
  SetInt(*this, o == Order::GREATER || o == Order::EQUAL);
  return true;
}

Bool CalcValue::lessEqual(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  Order o = CompareScalars(*this, b);
  SetInt(*this, o == Order::LESS || o == Order::EQUAL);
  return true;
}

Bool CalcValue::logicalAnd(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  SetInt(*this, Truth(*this) && Truth(b));
  return true;
}

Bool CalcValue::logicalOr(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  SetInt(*this, Truth(*this) || Truth(b));
  return true;
}

Bool CalcValue::logicalXor(const CalcValue& b) {
  if (!IsScalar(type) || !IsScalar(b.type)) return false;
  SetInt(*this, Truth(*this) != Truth(b));
  return true;
}

// Unary operators

Bool CalcValue::neg() {
  if (type == INT) {
    // Negating as unsigned avoids signed overflow; -2147483648 stays itself.
    i = Int(0u - UInt(i));
  } else if (type == REAL) {
    r = FlipSign(r);
  } else if (IsVector(type)) {
    double* c = Comps(*this);
    for (Int k = Components(type); k--;) c[k] = FlipSign(c[k]);
  } else if (type == MATRIX) {
    float* f = &m.x.x;
    for (Int k = 0; k < 12; k++) f[k] = FlipSign(f[k]);
  } else {
    return false;
  }
  return true;
}

Bool CalcValue::logicalNot() {
  // A scalar keeps its kind: the Int 5 becomes 0 and the Real 0.0 becomes 1.0. On vectors the same
  // operator normalizes instead.
  if (type == INT)
    i = i == 0 ? 1 : 0;
  else if (type == REAL)
    r = r == 0 ? 1.0 : 0.0;
  else if (type == VEC2)
    v2.normalize();
  else if (type == VEC)
    v.normalize();
  else if (type == VEC4)
    v4.normalize();
  else
    return false;
  return true;
}

Bool CalcValue::bitNot() {
  if (type == INT)
    i = ~i;
  else if (type == MATRIX)
    m.inverse(m, false);
  else
    return false;
  return true;
}

Bool CalcValue::sqrt() {
  if (type == INT) {
    SetReal(*this, Sqrt(double(i)));
  } else if (type == REAL) {
    r = Sqrt(r);
  } else if (IsVector(type)) {
    double* c = Comps(*this);
    for (Int k = Components(type); k--;) c[k] = Sqrt(c[k]);
  } else {
    return false;
  }
  return true;
}

// The calculator functions' operations

namespace {

double SignOf(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }
// A NaN fails both tests and comes back unchanged, while SignOf turns it into 0.
double SatOf(double x) { return x >= 1 ? 1.0 : 0 >= x ? 0.0 : x; }
double AbsOf(double x) { return std::fabs(x); }
double SqrOf(double x) { return x * x; }
double CubeOf(double x) { return x * (x * x); }
double CbrtOf(double x) { return Cbrt(x); }
// When the comparison is false, b is returned; so if either argument is a NaN, the second one
// wins, here and in MaxOf.
double MinOf(double a, double b) { return b > a ? a : b; }
double MaxOf(double a, double b) { return a > b ? a : b; }
double AvgOf(double a, double b) { return (a + b) * 0.5; }

// f on a Real or on every component of a vector; false for other kinds.
Bool EachComponent(CalcValue& c, double (*f)(double)) {
  // An Int is refused here, so methods that accept Ints deal with them before calling this.
  if (c.type == CalcValue::REAL) {
    c.r = f(c.r);
    return true;
  }
  if (!IsVector(c.type)) return false;
  double* p = Comps(c);
  for (Int k = Components(c.type); k--;) p[k] = f(p[k]);
  return true;
}

// f on two scalars (a Real) or on same-kind vectors, component by component.
Bool PairComponents(CalcValue& a, const CalcValue& b, double (*f)(double, double)) {
  // Two Ints also come out as a Real: avg of 1 and 2 is 1.5. min and max handle Int pairs first to
  // keep them Int.
  if (IsScalar(a.type) && IsScalar(b.type)) {
    SetReal(a, f(a.asReal(), b.asReal()));
    return true;
  }
  if (!IsVector(a.type) || a.type != b.type) return false;
  double* p = Comps(a);
  const double* q = Comps(b);
  for (Int k = Components(a.type); k--;) p[k] = f(p[k], q[k]);
  return true;
}

double SumOfSquares(const CalcValue& c) {
  const double* p = Comps(c);
  double s = 0;
  for (Int k = 0; k < Components(c.type); k++) s += p[k] * p[k];
  return s;
}

}  // namespace

Bool CalcValue::abs() {
  if (type == INT) {
    if (i < 0) i = Int(0u - UInt(i));
  } else if (type == MATRIX) {
    float* f = &m.x.x;
    for (Int k = 0; k < 12; k++) f[k] = std::fabs(f[k]);
  } else {
    return EachComponent(*this, AbsOf);
  }
  return true;
}

Bool CalcValue::sign() {
  if (type != INT) return EachComponent(*this, SignOf);
  i = i > 0 ? 1 : i < 0 ? -1 : 0;
  return true;
}

Bool CalcValue::sat() {
  if (type != INT) return EachComponent(*this, SatOf);
  // With whole numbers, clamping to 0 through 1 leaves two outcomes: -3 gives 0 and 5 gives 1.
  i = i < 1 ? 0 : 1;
  return true;
}

Bool CalcValue::min(const CalcValue& b) {
  if (type != INT || b.type != INT) return PairComponents(*this, b, MinOf);
  if (!(b.i > i)) i = b.i;
  return true;
}

Bool CalcValue::max(const CalcValue& b) {
  if (type != INT || b.type != INT) return PairComponents(*this, b, MaxOf);
  if (!(i > b.i)) i = b.i;
  return true;
}

Bool CalcValue::avg(const CalcValue& b) { return PairComponents(*this, b, AvgOf); }

Bool CalcValue::alignFloor(const CalcValue& step) {
  if (!IsScalar(type) || !IsScalar(step.type)) return false;
  double s = step.asReal();
  // For 7 and step 5, 7 / 5 = 1.4 goes down to 1 and gives 5.0; alignCeil goes up to 2 and gives
  // 10.0.
  SetReal(*this, double(Floor(asReal() / s)) * s);
  return true;
}

Bool CalcValue::alignCeil(const CalcValue& step) {
  if (!IsScalar(type) || !IsScalar(step.type)) return false;
  double s = step.asReal();
  SetReal(*this, double(Ceil(asReal() / s)) * s);
  return true;
}

Bool CalcValue::log(const CalcValue& base) {
  if (!IsScalar(type) || !IsScalar(base.type)) return false;
  SetReal(*this, Log(asReal(), base.asReal()));
  return true;
}

Bool CalcValue::sqr() {
  if (type != INT) return EachComponent(*this, SqrOf);
  // Wraps modulo 2 to the 32nd: 65536 squared gives 0.
  i = Int(UInt(i) * UInt(i));
  return true;
}

Bool CalcValue::cube() {
  if (type != INT) return EachComponent(*this, CubeOf);
  i = Int(UInt(i) * UInt(i) * UInt(i));
  return true;
}

Bool CalcValue::cbrt() {
  if (type == INT) {
    SetReal(*this, Cbrt(double(i)));
    return true;
  }
  return EachComponent(*this, CbrtOf);
}

Bool CalcValue::length() {
  if (!IsVector(type)) return false;
  // The sum is computed before SetReal changes type, which SumOfSquares needs to find the
  // components. Vec2(3, 4) gives the square root of 25, 5.0.
  SetReal(*this, std::sqrt(SumOfSquares(*this)));
  return true;
}

Bool CalcValue::length2() {
  if (!IsVector(type)) return false;
  SetReal(*this, SumOfSquares(*this));
  return true;
}

Bool CalcValue::cross(const CalcValue& b) {
  if (type != VEC || b.type != VEC) return false;
  v = Cross(v, b.v);
  return true;
}

Bool CalcValue::perp() {
  if (type == VEC2)
    v2 = Perp(v2);
  else if (type == VEC)
    v = Perp(v);
  else
    return false;
  return true;
}

// Errors

Bool CalcSetError(Str text) {
  // Longer texts are cut to 127 characters, leaving room for the terminator.
  Int n = text.length < 127 ? text.length : 127;
  // An empty text skips the copy, since memcpy requires valid pointers even for zero bytes; the
  // terminator below then empties the buffer.
  if (n > 0) std::memcpy(CalcError, text.data, size_t(n) * sizeof(Char));
  CalcError[n] = 0;
  return false;
}

namespace {

Bool TypeError(Str& name, const CalcValue* const* values, Int n) {
  name += "(";
  for (Int k = 0; k < n; k++) {
    if (k) name += ", ";
    // typeName is null for a value of kind 0, which leaves its place blank, as in "Min(Vec2, )".
    if (const Char* t = values[k]->typeName()) name += t;
  }
  name += ")";
  return CalcSetError(name);
}

}  // namespace

Bool CalcTypeError(Str name, const CalcValue& a) {
  const CalcValue* v[] = {&a};
  return TypeError(name, v, 1);
}

Bool CalcTypeError(Str name, const CalcValue& a, const CalcValue& b) {
  const CalcValue* v[] = {&a, &b};
  return TypeError(name, v, 2);
}

Bool CalcTypeError(Str name, const CalcValue& a, const CalcValue& b, const CalcValue& c) {
  const CalcValue* v[] = {&a, &b, &c};
  return TypeError(name, v, 3);
}

Bool CalcTypeError(Str name, const CalcValue& a, const CalcValue& b, const CalcValue& c, const CalcValue& d) {
  const CalcValue* v[] = {&a, &b, &c, &d};
  return TypeError(name, v, 4);
}

}  // namespace OE
