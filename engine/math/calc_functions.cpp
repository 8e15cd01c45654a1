/*
 * Computes the calculator's operators and functions and lists them in one table whose rows are
 * addressed by number. For a given row, arity() tells how many values it needs and call() hands
 * them to the function pointer that matches that count. An entry overwrites its first argument,
 * kind included, with the result and returns true; on unsupported kinds it leaves the arguments
 * alone, writes a type error and returns false. Operations that also accept vectors mostly forward
 * to CalcValue methods, while purely scalar ones are mostly worked out here.
 */
#include "engine/math/calc_functions.h"

#include "engine/math/scalar.h"

namespace OE {

namespace {

using V = CalcValue;

Bool Scalar(const V& a) { return a.type == V::INT || a.type == V::REAL; }
Bool Scalars(const V& a, const V& b) { return Scalar(a) && Scalar(b); }
Bool Scalars(const V& a, const V& b, const V& c) { return Scalar(a) && Scalar(b) && Scalar(c); }
Bool Scalars(const V& a, const V& b, const V& c, const V& d) { return Scalars(a, b) && Scalars(c, d); }
Bool Ints(const V& a, const V& b) { return a.type == V::INT && b.type == V::INT; }
Bool Vector(const V& a) { return a.type >= V::VEC2 && a.type <= V::VEC4; }

// The argument rounded to single precision.
float Single(const V& a) { return float(a.asReal()); }

// r arrives by value, so callers may compute it from a itself: the old contents are read before
// they are replaced.
Bool SetReal(V& a, double r) {
  a.type = V::REAL;
  a.r = r;
  return true;
}

Bool SetInt(V& a, Int i) {
  a.type = V::INT;
  a.i = i;
  return true;
}

// Real to Int rows: an Int stays as it is.
Bool ToInt(V& a, const Char8* name, Int (*f)(double)) {
  // An Int returns before f runs, so Round(7) stays 7, while the Real 2.5 becomes the Int 3.
  if (a.type == V::INT) return true;
  if (a.type == V::REAL) return SetInt(a, f(a.r));
  return CalcTypeError(name, a);
}

Int TruncOf(double x) { return TruncToInt(x); }
// Steps half a unit away from zero before truncating: 2.5 becomes 3.0 and gives 3, -2.5 becomes
// -3.0 and gives -3.
Int RoundOf(double x) { return TruncToInt(x >= 0 ? x + 0.5 : x - 0.5); }
// Floor and Ceil mean the engine's functions here because the entries with the same names are
// declared further down. Moved below those, these calls would find the entries and need OE:: in
// front.
Int FloorOf(double x) { return Floor(x); }
Int CeilOf(double x) { return Ceil(x); }

// Rows of one scalar that give a Real.
Bool RealOf(V& a, const Char8* name, double (*f)(double)) {
  return Scalar(a) ? SetReal(a, f(a.asReal())) : CalcTypeError(name, a);
}

// Align rows: (x / step rounded to an Int) * step, as a Real.
Bool Align(V& x, V& step, const Char8* name, Int (*round)(double)) {
  if (!Scalars(x, step)) return CalcTypeError(name, x, step);
  double s = step.asReal();
  // AlignRound with x 8 and step 5 gives 8 / 5 = 1.6, rounded to 2, then 10.0. The result is a
  // Real even for two Ints.
  return SetReal(x, double(round(x.asReal() / s)) * s);
}

// Operators.

Bool LogicalNot(V& a) { return a.logicalNot() || CalcTypeError("!", a); }
Bool BitNot(V& a) { return a.bitNot() || CalcTypeError("~", a); }
Bool SquareRoot(V& a) { return a.sqrt() || CalcTypeError("Sqrt", a); }
// CalcTypeError runs only when the method returned false. The method has then left a unchanged, so
// the message names the original kinds, and CalcTypeError returns false itself. The "**" row
// shares this entry, so its errors also read Pow(...).
Bool Power(V& a, V& b) { return a.pow(b) || CalcTypeError("Pow", a, b); }
Bool Mul(V& a, V& b) { return a.mul(b) || CalcTypeError("*", a, b); }
Bool Div(V& a, V& b) { return a.div(b) || CalcTypeError("/", a, b); }
Bool Add(V& a, V& b) { return a.add(b) || CalcTypeError("+", a, b); }
Bool Sub(V& a, V& b) { return a.sub(b) || CalcTypeError("-", a, b); }

// The remainder of -2147483648 by -1 has no quotient in 32 bits: any a % -1 is 0.
Bool Mod(V& a, V& b) {
  if (!Ints(a, b)) return CalcTypeError("%", a, b);
  // A zero divisor also gives 0, since C++ leaves that remainder undefined. Otherwise the sign
  // follows the dividend: -7 % 3 is -1.
  return SetInt(a, b.i == 0 || b.i == -1 ? 0 : a.i % b.i);
}

Bool BitAnd(V& a, V& b) { return Ints(a, b) ? SetInt(a, a.i & b.i) : CalcTypeError("&", a, b); }
Bool BitOr(V& a, V& b) { return Ints(a, b) ? SetInt(a, a.i | b.i) : CalcTypeError("|", a, b); }
Bool BitXor(V& a, V& b) { return Ints(a, b) ? SetInt(a, a.i ^ b.i) : CalcTypeError("^", a, b); }
// The count is taken modulo 32, so 1 << 33 shifts by 1 and gives 2. Shifting as UInt drops the
// high bits without signed overflow.
Bool ShiftLeft(V& a, V& b) { return Ints(a, b) ? SetInt(a, Int(UInt(a.i) << (b.i & 31))) : CalcTypeError("<<", a, b); }
// Shifts the signed value, so the sign is kept: -8 >> 1 is -4.
Bool ShiftRight(V& a, V& b) { return Ints(a, b) ? SetInt(a, a.i >> (b.i & 31)) : CalcTypeError(">>", a, b); }

Bool Equal(V& a, V& b) { return a.equal(b) || CalcTypeError("==", a, b); }
Bool NotEqual(V& a, V& b) { return a.notEqual(b) || CalcTypeError("!=", a, b); }
Bool Greater(V& a, V& b) { return a.greater(b) || CalcTypeError(">", a, b); }
Bool Less(V& a, V& b) { return a.less(b) || CalcTypeError("<", a, b); }
Bool GreaterEqual(V& a, V& b) { return a.greaterEqual(b) || CalcTypeError(">=", a, b); }
Bool LessEqual(V& a, V& b) { return a.lessEqual(b) || CalcTypeError("<=", a, b); }
// Both operands are already computed when this runs, so a false left side does not spare the right
// one from evaluation.
Bool LogicalAnd(V& a, V& b) { return a.logicalAnd(b) || CalcTypeError("&&", a, b); }
Bool LogicalOr(V& a, V& b) { return a.logicalOr(b) || CalcTypeError("||", a, b); }
Bool LogicalXor(V& a, V& b) { return a.logicalXor(b) || CalcTypeError("^^", a, b); }

// Functions.

Bool Abs(V& a) { return a.abs() || CalcTypeError("Abs", a); }
Bool Sign(V& a) { return a.sign() || CalcTypeError("Sign", a); }
Bool Sat(V& a) { return a.sat() || CalcTypeError("Sat", a); }
Bool Min(V& a, V& b) { return a.min(b) || CalcTypeError("Min", a, b); }
Bool Max(V& a, V& b) { return a.max(b) || CalcTypeError("Max", a, b); }
Bool Avg(V& a, V& b) { return a.avg(b) || CalcTypeError("Avg", a, b); }
Bool Trunc(V& a) { return ToInt(a, "Trunc", TruncOf); }
Bool Round(V& a) { return ToInt(a, "Round", RoundOf); }
Bool Floor(V& a) { return ToInt(a, "Floor", FloorOf); }
Bool Ceil(V& a) { return ToInt(a, "Ceil", CeilOf); }

Bool Frac(V& a) {
  if (a.type == V::INT) return SetReal(a, 0.0);
  // OE:: is needed because a plain Frac would find this entry, which hides the engine's function.
  // Other entries that call an engine function of their own name qualify it for the same reason.
  if (a.type == V::REAL) return SetReal(a, OE::Frac(a.r));
  return CalcTypeError("Frac", a);
}

Bool AlignTrunc(V& x, V& step) { return Align(x, step, "AlignTrunc", TruncOf); }
Bool AlignRound(V& x, V& step) { return Align(x, step, "AlignRound", RoundOf); }
Bool AlignFloor(V& x, V& step) { return x.alignFloor(step) || CalcTypeError("AlignFloor", x, step); }
Bool AlignCeil(V& x, V& step) { return x.alignCeil(step) || CalcTypeError("AlignCeil", x, step); }

Bool Ln(V& a) { return RealOf(a, "Ln", [](double x) { return OE::Ln(x); }); }
Bool Log2(V& a) { return RealOf(a, "Log2", [](double x) { return OE::Log2(x); }); }
Bool Log(V& x, V& base) { return x.log(base) || CalcTypeError("Log", x, base); }
Bool Sin(V& a) { return RealOf(a, "Sin", [](double x) { return OE::Sin(x); }); }
Bool Cos(V& a) { return RealOf(a, "Cos", [](double x) { return OE::Cos(x); }); }
Bool Tan(V& a) { return RealOf(a, "Tan", [](double x) { return OE::Tan(x); }); }
// The cast makes the lambda return double, which it must do exactly to convert to the pointer type
// RealOf takes.
Bool Ctg(V& a) { return RealOf(a, "Ctg", [](double x) { return double(OE::Ctg(x)); }); }
Bool ACos(V& a) { return RealOf(a, "ACos", [](double x) { return OE::ACos(x); }); }
Bool ATan(V& a) { return RealOf(a, "ATan", [](double x) { return OE::ATan(x); }); }
Bool DegToRad(V& a) { return RealOf(a, "DegToRad", [](double x) { return x * 0.017453292519943295; }); }
Bool RadToDeg(V& a) { return RealOf(a, "RadToDeg", [](double x) { return x * 57.29577951308232; }); }

Bool Angle(V& x, V& y) {
  if (!Scalars(x, y)) return CalcTypeError("Angle", x, y);
  return SetReal(x, OE::Angle(DoubleVec2(x.asReal(), y.asReal())));
}

Bool Sqr(V& a) { return a.sqr() || CalcTypeError("Sqr", a); }
Bool Cube(V& a) { return a.cube() || CalcTypeError("Cube", a); }
Bool Cbrt(V& a) { return a.cbrt() || CalcTypeError("Cbrt", a); }

Bool Pinch(V& x, V& p) {
  if (!Scalars(x, p)) return CalcTypeError("Pinch", x, p);
  // Single drops digits that a float cannot hold: the Int 16777217 goes in as 16777216.
  return SetReal(x, OE::Pinch(Single(x), Single(p)));
}

// The vector makers check their arguments in order and stop at the first
// that is not a scalar.
Bool MakeVec2(V& x, V& y) {
  if (!Scalars(x, y)) return CalcTypeError("Vec2", x, y);
  // The vector is built before x.type changes, because asReal picks the member to read by type:
  // afterwards x.asReal() would read v2.x, not the old scalar. MakeVec and MakeVec4 keep the same
  // order.
  DoubleVec2 v(x.asReal(), y.asReal());
  x.type = V::VEC2;
  x.v2 = v;
  return true;
}

Bool MakeVec(V& x, V& y, V& z) {
  if (!Scalars(x, y, z)) return CalcTypeError("Vec", x, y, z);
  DoubleVec v(x.asReal(), y.asReal(), z.asReal());
  x.type = V::VEC;
  x.v = v;
  return true;
}

Bool MakeVec4(V& x, V& y, V& z, V& w) {
  if (!Scalars(x, y, z, w)) return CalcTypeError("Vec4", x, y, z, w);
  DoubleVec4 v(x.asReal(), y.asReal(), z.asReal(), w.asReal());
  x.type = V::VEC4;
  x.v4 = v;
  return true;
}

Bool Length(V& a) { return a.length() || CalcTypeError("Length", a); }
Bool Length2(V& a) { return a.length2() || CalcTypeError("Length2", a); }

// Summed from the last component to the first.
Bool Dot(V& a, V& b) {
  // Once a is a vector, equal types prove that b is one too. Vec2(1, 2) and Vec2(3, 4) give 8 + 3
  // = 11.
  if (!Vector(a) || a.type != b.type) return CalcTypeError("Dot", a, b);
  double s;
  if (a.type == V::VEC2)
    s = a.v2.y * b.v2.y + a.v2.x * b.v2.x;
  else if (a.type == V::VEC)
    s = a.v.z * b.v.z + a.v.y * b.v.y + a.v.x * b.v.x;
  else
    s = a.v4.w * b.v4.w + a.v4.z * b.v4.z + a.v4.y * b.v4.y + a.v4.x * b.v4.x;
  return SetReal(a, s);
}

Bool Cross(V& a, V& b) { return a.cross(b) || CalcTypeError("Cross", a, b); }
Bool Perp(V& a) { return a.perp() || CalcTypeError("Perp", a); }

// a + (b - a) * t; t is checked first.
Bool Lerp(V& a, V& b, V& t) {
  // A scalar paired with a vector, or two different vector kinds, passes neither inner test and
  // drops through to the error at the end.
  if (Scalar(t)) {
    double f = t.asReal();
    if (Scalars(a, b)) {
      double x = a.asReal();
      // t is not clamped: Lerp(10, 20, 1.5) gives 10 + 10 * 1.5 = 25.
      return SetReal(a, x + (b.asReal() - x) * f);
    }
    if (Vector(a) && a.type == b.type) {
      if (a.type == V::VEC2)
        a.v2 += (b.v2 - a.v2) * f;
      else if (a.type == V::VEC)
        a.v += (b.v - a.v) * f;
      else
        a.v4 += (b.v4 - a.v4) * f;
      return true;
    }
  }
  return CalcTypeError("Lerp", a, b, t);
}

// The inverse of a scalar Lerp: 10, 20 and 15 give 5 / 10 = 0.5. When a equals b the division is
// by zero and gives an infinity, or a NaN if v equals them too.
double LerpROf(const V& a, const V& b, const V& v) {
  double from = a.asReal();
  return (v.asReal() - from) / (b.asReal() - from);
}

Bool LerpR(V& a, V& b, V& v) {
  if (!Scalars(a, b, v)) return CalcTypeError("LerpR", a, b, v);
  return SetReal(a, LerpROf(a, b, v));
}

Bool LerpRS(V& a, V& b, V& v) {
  if (!Scalars(a, b, v)) return CalcTypeError("LerpRS", a, b, v);
  double r = LerpROf(a, b, v);
  // Clamps to 0 through 1, so 1.5 becomes 1.0. A NaN fails both comparisons and is stored as it
  // is.
  return SetReal(a, r >= 1 ? 1.0 : r <= 0 ? 0.0 : r);
}

Bool LerpCube(V& a, V& b, V& t) {
  if (!Scalars(a, b, t)) return CalcTypeError("LerpCube", a, b, t);
  return SetReal(a, OE::LerpCube(Single(a), Single(b), Single(t)));
}

Bool LerpSmoothSin(V& a, V& b, V& t) {
  if (!Scalars(a, b, t)) return CalcTypeError("LerpSmoothSin", a, b, t);
  return SetReal(a, OE::LerpSmoothSin(Single(a), Single(b), Single(t)));
}

Bool LerpSmoothPow(V& a, V& b, V& t, V& p) {
  if (!Scalars(a, b, t, p)) return CalcTypeError("LerpSmoothPow", a, b, t, p);
  return SetReal(a, OE::LerpSmoothPow(Single(a), Single(b), Single(t), Single(p)));
}

Bool LerpSmoothPinch(V& a, V& b, V& t, V& p) {
  if (!Scalars(a, b, t, p)) return CalcTypeError("LerpSmoothPinch", a, b, t, p);
  return SetReal(a, OE::LerpSmoothPinch(Single(a), Single(b), Single(t), Single(p)));
}

Bool ScaleFactor(V& a) {
  if (!Scalar(a)) return CalcTypeError("ScaleFactor", a);
  return SetReal(a, OE::ScaleFactor(Single(a)));
}

Bool ScaleFactorR(V& a) {
  if (!Scalar(a)) return CalcTypeError("ScaleFactorR", a);
  float y = Single(a);
  // Both branches give 0 at y = 1. Below 1 the result mirrors that of the reciprocal: 2 gives 1,
  // and 0.5 gives 1 - 2 = -1.
  return SetReal(a, y >= 1 ? y - 1 : 1 - 1 / y);
}

Bool F16To32(V& a) {
  if (a.type != V::INT) return CalcTypeError("F16To32", a);
  return SetReal(a, OE::F16To32(UInt(a.i)));
}

Bool F32To16(V& a) {
  if (!Scalar(a)) return CalcTypeError("F32To16", a);
  return SetInt(a, Int(OE::F32To16(Single(a))));
}

// These four helpers fill the union member that matches the function's signature. The kind in the
// same row must state the same argument count, because call() chooses the member to read by
// arity() alone.
constexpr CalcEntry One(Bool (*f)(V&)) { return CalcEntry{.one = f}; }
constexpr CalcEntry Two(Bool (*f)(V&, V&)) { return CalcEntry{.two = f}; }
constexpr CalcEntry Three(Bool (*f)(V&, V&, V&)) { return CalcEntry{.three = f}; }
constexpr CalcEntry Four(Bool (*f)(V&, V&, V&, V&)) { return CalcEntry{.four = f}; }

}  // namespace

// Kind 0x203 has class 2 and gives 2; kind 3 is a function and gives 3; kinds 8, 9 and 0 give 0.
// UNARY can be compared whole because unary operators have no priority bits.
Int CalcFunc::arity() const {
  if (kind == UNARY) return 1;
  if (operatorClass() == 2) return 2;
  return kind >= 1 && kind <= 4 ? Int(kind) : 0;
}

Bool CalcFunc::call(CalcValue* const* args) const {
  switch (arity()) {
    case 1: return func.one(*args[0]);
    case 2: return func.two(*args[0], *args[1]);
    case 3: return func.three(*args[0], *args[1], *args[2]);
    case 4: return func.four(*args[0], *args[1], *args[2], *args[3]);
    // Rows without an entry end here, so their null pointer is not called; no error text is
    // written.
    default: return false;
  }
}

// A row's position is its identity: the CALC_ constants are indexes into this table, so adding or
// moving a row means renumbering them and CALC_ROWS. Aliases are separate rows that share an
// entry, and errors carry the entry's name: Len(2) reports Length(Int). Each row's kind must fit
// its One, Two, Three or Four wrapper.
const CalcFunc CalcFuncs[CALC_ROWS + 1] = {
    {0x100, "!", One(LogicalNot)},
    {0x100, "~", One(BitNot)},
    {0x100, "//", One(SquareRoot)},
    {0x201, "**", Two(Power)},
    {0x202, "*", Two(Mul)},
    {0x202, "/", Two(Div)},
    {0x202, "%", Two(Mod)},
    {0x203, "+", Two(Add)},
    {0x203, "-", Two(Sub)},
    {0x204, "&", Two(BitAnd)},
    {0x204, "|", Two(BitOr)},
    {0x204, "^", Two(BitXor)},
    {0x205, "<<", Two(ShiftLeft)},
    {0x205, ">>", Two(ShiftRight)},
    {0x206, "==", Two(Equal)},
    {0x206, "!=", Two(NotEqual)},
    {0x206, ">", Two(Greater)},
    {0x206, "<", Two(Less)},
    {0x206, ">=", Two(GreaterEqual)},
    {0x206, "<=", Two(LessEqual)},
    {0x207, "&&", Two(LogicalAnd)},
    {0x207, "||", Two(LogicalOr)},
    {0x207, "^^", Two(LogicalXor)},
    {8, ",", {}},
    {9, "(", {}},
    {9, ")", {}},
    {1, "Abs", One(Abs)},
    {1, "Sign", One(Sign)},
    {1, "Sat", One(Sat)},
    {2, "Min", Two(Min)},
    {2, "Max", Two(Max)},
    {2, "Avg", Two(Avg)},
    {1, "Trunc", One(Trunc)},
    {1, "Round", One(Round)},
    {1, "Floor", One(Floor)},
    {1, "Ceil", One(Ceil)},
    {1, "Frac", One(Frac)},
    {2, "AlignTrunc", Two(AlignTrunc)},
    {2, "AlignRound", Two(AlignRound)},
    {2, "AlignFloor", Two(AlignFloor)},
    {2, "AlignCeil", Two(AlignCeil)},
    {1, "Ln", One(Ln)},
    {1, "Log2", One(Log2)},
    {2, "Log", Two(Log)},
    {1, "Sin", One(Sin)},
    {1, "Cos", One(Cos)},
    {1, "Tan", One(Tan)},
    {1, "Ctg", One(Ctg)},
    {1, "ACos", One(ACos)},
    {1, "ATan", One(ATan)},
    {1, "DegToRad", One(DegToRad)},
    {1, "RadToDeg", One(RadToDeg)},
    {2, "Angle", Two(Angle)},
    {1, "Sqr", One(Sqr)},
    {1, "Cube", One(Cube)},
    {1, "Sqrt", One(SquareRoot)},
    {1, "Cbrt", One(Cbrt)},
    {2, "Pow", Two(Power)},
    {2, "Pinch", Two(Pinch)},
    {2, "Vec2", Two(MakeVec2)},
    {3, "Vec", Three(MakeVec)},
    {4, "Vec4", Four(MakeVec4)},
    {1, "Len", One(Length)},
    {1, "Length", One(Length)},
    {1, "Len2", One(Length2)},
    {1, "Length2", One(Length2)},
    {2, "Dot", Two(Dot)},
    {2, "Cross", Two(Cross)},
    {1, "Perp", One(Perp)},
    {3, "Lerp", Three(Lerp)},
    {3, "LerpR", Three(LerpR)},
    {3, "LerpRS", Three(LerpRS)},
    {3, "LerpCube", Three(LerpCube)},
    {3, "LerpSmoothSin", Three(LerpSmoothSin)},
    {4, "LerpSmoothPow", Four(LerpSmoothPow)},
    {4, "LerpSmoothPinch", Four(LerpSmoothPinch)},
    {1, "ScaleFactor", One(ScaleFactor)},
    {1, "ScaleFactorR", One(ScaleFactorR)},
    {1, "F16To32", One(F16To32)},
    {1, "F32To16", One(F32To16)},
    {0, nullptr, {}},
};

}  // namespace OE
