/*
 * Checks the calculator's function table row by row. The main test takes each entry of a case
 * list, finds its row by name, calls it through an array of argument pointers and compares either
 * the result, which the call leaves in the first argument, or the error text in the global
 * CalcError. That text is shared, so it is cleared before each call. A second test calls Abs
 * directly to look at signs, and a third pins the order, kinds and names of the rows, which the
 * evaluator depends on.
 */
#include "engine/math/calc_functions.h"

#include "engine/core/chars.h"
#include "engine/core/str.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "calc_values.h"

using namespace OE;
using namespace calc_values;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const Int MinInt = std::numeric_limits<Int>::min();

// Linear search with an exact, case-sensitive compare. The first row with the name wins, so a name
// used by two rows reaches the earlier one; an unknown name gives null, which the table test
// asserts against before use.
const CalcFunc* Row(const char* name) {
  for (Int r = 0; r < CALC_ROWS; r++)
    if (std::strcmp(CalcFuncs[r].name, name) == 0) return &CalcFuncs[r];
  return nullptr;
}

struct Case {
  const char* row;
  std::vector<CalcValue> args;
  CalcValue expected;             // kind 0: a type error is expected
  const char16_t* error = u"";    // the type error text
  double tolerance = 0;           // 0: exactly
};

// Rounds to float and widens again, so that an expected value can match exactly a result that was
// computed in single precision.
CalcValue Single(double x) { return R(double(float(x))); }

// Shift counts work modulo 32: 1 << 33 shifts by 1 and gives 2, and 16 >> 36 shifts by 4 and gives
// 1. Sqr(65536) is 2^32 and Cube(2048) is 2^33, so both wrap to 0. % keeps the sign of the left
// operand and gives 0 for a divisor of 0. AlignFloor(-7, 5) goes down to -10, while AlignTrunc
// goes toward zero to -5. LerpCube(0, 10, 0.25) is 10 * (3 * 0.25^2 - 2 * 0.25^3) = 1.5625.
const Case kCases[] = {
    // Integer operators the table computes itself.
    {"%", {I(7), I(3)}, I(1)},
    {"%", {I(-7), I(3)}, I(-1)},
    {"%", {I(7), I(0)}, I(0)},
    {"%", {I(7), I(-1)}, I(0)},
    {"%", {I(MinInt), I(-1)}, I(0)},
    {"%", {I(7), R(2)}, None(), u"%(Int, Real)"},
    {"&", {I(12), I(10)}, I(8)},
    {"|", {I(12), I(10)}, I(14)},
    {"^", {I(12), I(10)}, I(6)},
    {"&", {I(1), R(2.5)}, None(), u"&(Int, Real)"},
    {"<<", {I(1), I(32)}, I(1)},
    {"<<", {I(1), I(33)}, I(2)},
    {"<<", {I(1), I(31)}, I(MinInt)},
    {">>", {I(-8), I(1)}, I(-4)},
    {">>", {I(16), I(36)}, I(1)},
    {">>", {V2(1, 1), I(1)}, None(), u">>(Vec2, Int)"},
    // Operators over the value's members name themselves, shared ones by function name.
    {"**", {I(2), I(10)}, R(1024)},
    {"**", {V2(1, 1), I(2)}, None(), u"Pow(Vec2, Int)"},
    {"//", {I(16)}, R(4)},
    {"//", {M()}, None(), u"Sqrt(Matrix)"},
    {"*", {I(2), V4(1, 2, 3, 4)}, None(), u"*(Int, Vec4)"},
    {"-", {I(2), V2(1, 1)}, None(), u"-(Int, Vec2)"},
    {"+", {V2(1, 1), V(1, 2, 3)}, None(), u"+(Vec2, Vec)"},
    {"!", {M()}, None(), u"!(Matrix)"},
    {"~", {R(1.5)}, None(), u"~(Real)"},
    {"==", {V2(1, 1), V(1, 1, 1)}, None(), u"==(Vec2, Vec)"},
    {"<=", {I(2), I(2)}, I(1)},
    {"^^", {I(1), R(NaN)}, I(0)},
    // Signs and clamps.
    {"Abs", {I(-5)}, I(5)},
    {"Abs", {I(MinInt)}, I(MinInt)},
    {"Abs", {V(-1, 2, -3)}, V(1, 2, 3)},
    {"Sign", {I(-7)}, I(-1)},
    {"Sign", {R(NaN)}, R(0)},
    {"Sign", {V(-3, 0, 2)}, V(-1, 0, 1)},
    {"Sign", {M()}, None(), u"Sign(Matrix)"},
    {"Sat", {I(5)}, I(1)},
    {"Sat", {I(0)}, I(0)},
    {"Sat", {V4(1.5, -0.5, 0.25, 1)}, V4(1, 0, 0.25, 1)},
    {"Min", {I(2), R(2.0)}, R(2)},
    {"Min", {I(3), I(2)}, I(2)},
    {"Min", {R(1), R(NaN)}, R(NaN)},
    {"Min", {V2(1, 5), V2(3, 2)}, V2(1, 2)},
    {"Min", {V2(1, 5), V(3, 2, 1)}, None(), u"Min(Vec2, Vec)"},
    {"Max", {I(2), I(3)}, I(3)},
    {"Max", {R(3), I(2)}, R(3)},
    {"Max", {V(1, 5, 0), V(3, 2, 0)}, V(3, 5, 0)},
    {"Avg", {I(1), I(2)}, R(1.5)},
    {"Avg", {V2(0, 2), V2(2, 4)}, V2(1, 3)},
    // Rounding to Int.
    {"Trunc", {R(-2.7)}, I(-2)},
    {"Trunc", {I(5)}, I(5)},
    {"Round", {R(2.5)}, I(3)},
    {"Round", {R(-2.5)}, I(-3)},
    {"Round", {R(std::nextafter(2.5, 0.0))}, I(2)},
    {"Round", {V2(1, 1)}, None(), u"Round(Vec2)"},
    {"Floor", {R(-2.5)}, I(-3)},
    {"Ceil", {R(2.1)}, I(3)},
    {"Frac", {R(-0.25)}, R(0.75)},
    {"Frac", {I(3)}, R(0)},
    {"AlignTrunc", {I(-7), I(5)}, R(-5)},
    {"AlignRound", {I(7), I(5)}, R(5)},
    {"AlignFloor", {I(-7), I(5)}, R(-10)},
    {"AlignCeil", {I(7), I(5)}, R(10)},
    {"AlignCeil", {V2(1, 1), I(5)}, None(), u"AlignCeil(Vec2, Int)"},
    // Logarithms and angles.
    {"Ln", {I(1)}, R(0)},
    {"Log2", {I(8)}, R(3), u"", 1e-12},
    {"Log", {I(100), I(10)}, R(2), u"", 1e-12},
    {"Log", {I(100), V2(1, 1)}, None(), u"Log(Int, Vec2)"},
    {"Sin", {R(M_PI / 2)}, R(1)},
    {"Cos", {I(0)}, R(1)},
    {"Tan", {R(M_PI / 4)}, R(1), u"", 1e-12},
    {"Ctg", {I(0)}, R(0)},
    {"Ctg", {R(0.5)}, R(double(1 / float(std::tan(0.5))))},
    {"ACos", {I(2)}, R(0)},
    {"ACos", {I(-2)}, R(M_PI)},
    {"ACos", {I(0)}, R(M_PI / 2)},
    {"ATan", {I(1)}, R(M_PI / 4)},
    {"DegToRad", {I(180)}, R(M_PI), u"", 1e-12},
    {"RadToDeg", {R(M_PI)}, R(180), u"", 1e-12},
    {"Angle", {I(0), I(1)}, R(M_PI / 2)},
    {"Angle", {V2(0, 1), I(1)}, None(), u"Angle(Vec2, Int)"},
    // Powers and roots.
    {"Sqr", {I(65536)}, I(0)},
    {"Sqr", {V2(1.5, -2)}, V2(2.25, 4)},
    {"Cube", {I(-3)}, I(-27)},
    {"Cube", {I(2048)}, I(0)},
    {"Cube", {R(1.5)}, R(3.375)},
    {"Sqrt", {R(-4)}, R(0)},
    {"Sqrt", {V(4, 9, -1)}, V(2, 3, 0)},
    {"Cbrt", {I(27)}, R(std::pow(27.0, 0.3333333333333333))},
    {"Cbrt", {R(-8)}, R(-2)},
    {"Pow", {R(2), I(-1)}, R(0.5)},
    {"Pinch", {R(0.1), I(2)}, Single(double(0.1f * 2 / (0.1f + 1)))},
    // Vectors.
    {"Vec2", {I(1), R(2.5)}, V2(1, 2.5)},
    {"Vec", {I(1), I(2), I(3)}, V(1, 2, 3)},
    {"Vec4", {I(1), I(2), I(3), R(4.5)}, V4(1, 2, 3, 4.5)},
    {"Vec2", {V2(1, 1), I(1)}, None(), u"Vec2(Vec2, Int)"},
    {"Vec4", {I(1), I(2), I(3), V(1, 2, 3)}, None(), u"Vec4(Int, Int, Int, Vec)"},
    {"Len", {V(1, 2, 2)}, R(3)},
    {"Len", {I(3)}, None(), u"Length(Int)"},
    {"Length", {I(3)}, None(), u"Length(Int)"},
    {"Length", {V4(1, 1, 1, 1)}, R(2)},
    {"Len2", {V2(3, 4)}, R(25)},
    {"Len2", {R(2)}, None(), u"Length2(Real)"},
    {"Dot", {V(1, 2, 3), V(4, 5, 6)}, R(32)},
    {"Dot", {V2(1, 2), V(1, 2, 3)}, None(), u"Dot(Vec2, Vec)"},
    {"Cross", {V(1, 0, 0), V(0, 1, 0)}, V(0, 0, 1)},
    {"Cross", {V2(1, 0), V2(0, 1)}, None(), u"Cross(Vec2, Vec2)"},
    {"Perp", {V(1, 2, 0)}, V(0, 0, -2)},
    {"Perp", {V(3, 1, 0)}, V(-1, 3, 0)},
    {"Perp", {V2(1, 2)}, V2(2, -1)},
    {"Perp", {V4(1, 2, 3, 4)}, None(), u"Perp(Vec4)"},
    // Interpolation.
    {"Lerp", {V2(0, 0), V2(2, 4), R(0.5)}, V2(1, 2)},
    {"Lerp", {I(1), I(3), R(0.25)}, R(1.5)},
    {"Lerp", {I(1), I(3), V2(1, 1)}, None(), u"Lerp(Int, Int, Vec2)"},
    {"Lerp", {V2(0, 0), I(1), R(0.5)}, None(), u"Lerp(Vec2, Int, Real)"},
    {"LerpR", {I(0), I(10), I(15)}, R(1.5)},
    {"LerpRS", {I(0), I(10), I(15)}, R(1)},
    {"LerpRS", {I(0), I(10), I(-5)}, R(0)},
    {"LerpRS", {I(0), I(10), I(5)}, R(0.5)},
    {"LerpCube", {I(0), I(10), R(0.25)}, R(1.5625)},
    {"LerpCube", {I(0), I(10), I(2)}, R(10)},
    {"LerpCube", {I(3), I(10), I(-1)}, R(3)},
    {"LerpSmoothSin", {I(0), I(1), R(0.5)}, R(0.5), u"", 1e-7},
    {"LerpSmoothPow", {I(0), I(1), R(0.25), I(2)}, R(0.125)},
    {"LerpSmoothPow", {I(0), I(1), R(0.75), I(2)}, R(0.875)},
    {"LerpSmoothPow", {I(0), I(1), I(2), I(2)}, R(1)},
    {"LerpSmoothPow", {R(0), R(1), R(0.5), V2(1, 1)}, None(), u"LerpSmoothPow(Real, Real, Real, Vec2)"},
    {"LerpSmoothPinch", {I(0), I(1), R(0.25), I(2)}, Single(double(0.5f * (0.5f * 2 / 1.5f)))},
    {"LerpSmoothPinch", {I(0), V2(1, 1), R(0.25), I(2)}, None(), u"LerpSmoothPinch(Int, Vec2, Real, Int)"},
    {"ScaleFactor", {I(-1)}, R(0.5)},
    {"ScaleFactor", {I(1)}, R(2)},
    {"ScaleFactor", {R(0.1)}, R(double(1 + 0.1f))},  // single precision
    {"ScaleFactorR", {R(0.5)}, R(-1)},
    {"ScaleFactorR", {I(2)}, R(1)},
    // Half floats.
    {"F16To32", {I(0x3C00)}, R(1)},
    {"F16To32", {I(0x1C000)}, R(-2)},  // only the low 16 bits count
    {"F16To32", {R(1.0)}, None(), u"F16To32(Real)"},
    {"F32To16", {I(1)}, I(15360)},
    {"F32To16", {V2(1, 1)}, None(), u"F32To16(Vec2)"},
};

// NaN matches only NaN, which a plain == could not express. With tolerance 0 the compare is ==, so
// 0.0 and -0.0 count as the same; the sign of a zero needs a test of its own.
Bool Same(double a, double b, double tolerance) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return tolerance ? std::fabs(a - b) <= tolerance : a == b;
}

}  // namespace

TEST(CalcFunctions, TableOfCases) {
  for (const Case& c : kCases) {
    const CalcFunc* row = Row(c.row);
    ASSERT_NE(row, nullptr) << c.row;
    // Guards the call: the row reads as many pointers as its arity says, and only args.size() of
    // them are set below.
    ASSERT_EQ(row->arity(), Int(c.args.size())) << c.row;
    std::vector<CalcValue> args = c.args;
    CalcValue* pointers[4];
    for (size_t k = 0; k < args.size(); k++) pointers[k] = &args[k];
    // An earlier case may have left its text here, and a case that succeeds expects an empty one.
    CalcError[0] = 0;
    Bool ok = row->call(pointers);
    std::string what = std::string(c.row) + " case " + std::to_string(&c - kCases);
    EXPECT_EQ(std::u16string(CalcError), c.error) << what;
    if (c.expected.type == CalcValue::NONE) {
      EXPECT_FALSE(ok) << what;
      for (size_t k = 0; k < args.size(); k++)  // nothing changed
        EXPECT_EQ(std::memcmp(&args[k], &c.args[k], sizeof(CalcValue)), 0) << what;
      continue;
    }
    EXPECT_TRUE(ok) << what;
    // Stops before the components are read: with a different kind, got could be shorter than want
    // and got[k] would run past its end.
    ASSERT_EQ(args[0].type, c.expected.type) << what;
    std::vector<double> got = Components(args[0]), want = Components(c.expected);
    for (size_t k = 0; k < want.size(); k++)
      EXPECT_TRUE(Same(got[k], want[k], c.tolerance)) << what << " component " << k << ": " << got[k];
  }
}

// Looks at the sign of zero, which the case table can't do because its Same() takes -0.0 for 0.0.
TEST(CalcFunctions, AbsClearsEverySign) {
  const CalcValue original = M();
  CalcValue m = original;
  ASSERT_TRUE(Row("Abs")->func.one(m));
  // Walks the matrix as 12 consecutive floats, x, y, z and pos with three each, so it relies on
  // those vectors lying next to each other without padding.
  const float* after = &m.m.x.x;
  const float* before = &original.m.x.x;
  for (Int k = 0; k < 12; k++) EXPECT_EQ(after[k], std::fabs(before[k])) << k;
  CalcValue z = R(-0.0);
  ASSERT_TRUE(Row("Abs")->func.one(z));
  // -0.0 == 0.0 holds, so it takes the sign bit to show whether Abs cleared it.
  EXPECT_FALSE(std::signbit(z.r));
}

// Pins row numbers and kind codes. An anchored row that moves away from its number shows up here
// rather than as a wrong operator in the evaluator.
TEST(CalcFunctions, TableLayout) {
  // The evaluator reaches rows 0-25 by number and searches the names of rows 26-79.
  const struct {
    Int row;
    const char* name;
    // For binary operators the high byte is the class 2 and the low byte the priority: 0x203 is a
    // binary operator of priority 3. Unary operators have class 1. For functions the kind is the
    // number of arguments; 8 marks the comma and 9 the brackets.
    UInt kind;
  } anchors[] = {{CALC_NOT, "!", 0x100},        {CALC_SQRT_OP, "//", 0x100}, {CALC_POW_OP, "**", 0x201},
                 {CALC_MOD, "%", 0x202},        {CALC_SUB, "-", 0x203},      {CALC_XOR, "^", 0x204},
                 {CALC_SHR, ">>", 0x205},       {CALC_LESS_EQUAL, "<=", 0x206}, {CALC_LOGICAL_XOR, "^^", 0x207},
                 {CALC_COMMA, ",", 8},          {CALC_OPEN, "(", 9},         {CALC_CLOSE, ")", 9},
                 {26, "Abs", 1},                {55, "Sqrt", 1},             {61, "Vec4", 4},
                 {79, "F32To16", 1}};
  for (const auto& a : anchors) {
    EXPECT_STREQ(CalcFuncs[a.row].name, a.name) << a.row;
    EXPECT_EQ(CalcFuncs[a.row].kind, a.kind) << a.row;
  }
  UInt lastPriority = 1;
  for (Int r = 0; r < CALC_ROWS; r++) {
    const CalcFunc& f = CalcFuncs[r];
    ASSERT_NE(f.name, nullptr) << r;
    Bool bracketOrComma = r >= CALC_COMMA && r <= CALC_CLOSE;
    EXPECT_EQ(f.func.one == nullptr, bracketOrComma) << r;
    if (r >= CALC_POW_OP && r <= CALC_LOGICAL_XOR) {  // binary rows in priority order
      EXPECT_EQ(f.operatorClass(), 2u) << r;
      EXPECT_GE(f.priority(), lastPriority) << r;
      lastPriority = f.priority();
    }
    // Function rows carry their argument count as kind, and their names must differ pairwise. With
    // s below r each pair is compared once.
    if (r >= CALC_FIRST_FUNCTION) {
      EXPECT_TRUE(f.kind >= 1 && f.kind <= 4) << r;
      for (Int s = CALC_FIRST_FUNCTION; s < r; s++)
        EXPECT_FALSE(Equal(Str(f.name).data, CalcFuncs[s].name)) << f.name << " hides nothing";
    }
  }
  EXPECT_EQ(lastPriority, 7u);
  // One entry follows the last row, with kind 0 and a null name and function, so the array must
  // hold at least CALC_ROWS + 1 entries.
  EXPECT_EQ(CalcFuncs[CALC_ROWS].kind, 0u);
  EXPECT_EQ(CalcFuncs[CALC_ROWS].name, nullptr);
  EXPECT_EQ(CalcFuncs[CALC_ROWS].func.one, nullptr);
  // Four pairs of rows share one entry.
  EXPECT_EQ(Row("//")->func.one, Row("Sqrt")->func.one);
  // A shared entry also explains the error texts in the case table: ** reports Pow, and Len
  // reports Length.
  EXPECT_EQ(Row("**")->func.two, Row("Pow")->func.two);
  EXPECT_EQ(Row("Len")->func.one, Row("Length")->func.one);
  EXPECT_EQ(Row("Len2")->func.one, Row("Length2")->func.one);
}
