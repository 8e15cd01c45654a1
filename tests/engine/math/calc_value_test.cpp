/*
 * Checks the arithmetic, comparison and logic operators of CalcValue, which work on the left value
 * in place and return false for operand kinds they don't accept. One test runs the operators over
 * the pairings of seven kinds and compares the outcome with tables of result kinds. The next ones
 * check computed values, mostly bit for bit, and the last one checks the error texts that
 * CalcTypeError builds in CalcError. A refused operation must leave its operands unchanged, which
 * is why copies are kept and compared by bytes.
 */
#include "engine/math/calc_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "calc_values.h"

using namespace OE;
using namespace calc_values;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();

// Every byte, for "nothing changed".
Bool SameBits(const CalcValue& a, const CalcValue& b) { return std::memcmp(&a, &b, sizeof(CalcValue)) == 0; }

// The kind and the bits of the value of that kind.
Bool SameValue(const CalcValue& a, const CalcValue& b) {
  // Indexed by kind, so the order must follow the kind numbers 0 to 6; the 0 for NONE makes two
  // empty values equal.
  static const size_t sizes[] = {0, sizeof(Int), sizeof(double), sizeof(DoubleVec2), sizeof(DoubleVec),
                                 sizeof(DoubleVec4), sizeof(Matrix)};
  // The range check comes before the table lookup and keeps a wrong kind from reading past sizes.
  // Comparing bytes tells -0.0 from 0.0 and sees a difference in the last bit. Bytes beyond the
  // size of the kind are left out, since they are not part of the value.
  return a.type == b.type && a.type >= 0 && a.type <= 6 && std::memcmp(&a.i, &b.i, sizes[a.type]) == 0;
}

// A sample value of each kind, in kind order.
CalcValue Sample(Int kind) {
  switch (kind) {
    case CalcValue::INT: return I(3);
    case CalcValue::REAL: return R(2.5);
    case CalcValue::VEC2: return V2(1, 2);
    case CalcValue::VEC: return V(1, 2, 3);
    case CalcValue::VEC4: return V4(1, 2, 3, 4);
    case CalcValue::MATRIX: return M();
    default: return None();
  }
}

std::u16string ErrorText() { return std::u16string(CalcError); }

using Binary = Bool (CalcValue::*)(const CalcValue&);

// The result kind of every pairing (rows: left kind 0..6, columns: right kind 0..6); 0 is a type error.
struct BinaryTable {
  const char* name;
  Binary op;
  Int kinds[7][7];
};

// Short names for the kind numbers, so that the tables below line up; they have to equal the
// CalcValue constants. The Matrix kind has no name here and appears as 6.
constexpr Int _ = 0, In = 1, Re = 2, Ve2 = 3, Ve = 4, Ve4 = 5;

// The tables are not symmetric. A vector takes a scalar on its right for the four basic operators,
// but 2 - Vec2 is refused, as is an Int with a Vec4 in that order. Vec + Vec2 gives a Vec, while
// Vec2 + Vec is an error. The == table has to stay at index 5, where the != check looks it up.
const BinaryTable kTables[] = {
    {"+", &CalcValue::add,
     {{_, _, _, _, _, _, _},
      {_, In, Re, Ve2, Ve, _, _},
      {_, Re, Re, Ve2, Ve, _, _},
      {_, Ve2, Ve2, Ve2, _, _, _},
      {_, Ve, Ve, Ve, Ve, _, _},
      {_, Ve4, Ve4, _, _, Ve4, _},
      {_, _, _, _, _, _, _}}},
    {"-", &CalcValue::sub,
     {{_, _, _, _, _, _, _},
      {_, In, Re, _, _, _, _},
      {_, Re, Re, _, _, _, _},
      {_, Ve2, Ve2, Ve2, _, _, _},
      {_, Ve, Ve, Ve, Ve, _, _},
      {_, Ve4, Ve4, _, _, Ve4, _},
      {_, _, _, _, _, _, _}}},
    {"*", &CalcValue::mul,
     {{_, _, _, _, _, _, _},
      {_, In, Re, Ve2, Ve, _, _},
      {_, Re, Re, Ve2, Ve, _, _},
      {_, Ve2, Ve2, Ve2, _, _, _},
      {_, Ve, Ve, _, Ve, _, _},
      {_, Ve4, Ve4, _, _, Ve4, _},
      {_, _, _, _, _, _, _}}},
    {"/", &CalcValue::div,
     {{_, _, _, _, _, _, _},
      {_, Re, Re, _, _, _, _},
      {_, Re, Re, _, _, _, _},
      {_, Ve2, Ve2, Ve2, _, _, _},
      {_, Ve, Ve, _, Ve, _, _},
      {_, Ve4, Ve4, _, _, Ve4, _},
      {_, _, _, _, _, _, _}}},
    {"**", &CalcValue::pow,
     {{_, _, _, _, _, _, _},
      {_, Re, Re, _, _, _, _},
      {_, Re, Re, _, _, _, _},
      {_, _, _, _, _, _, _},
      {_, _, _, _, _, _, _},
      {_, _, _, _, _, _, _},
      {_, _, _, _, _, _, _}}},
    {"==", &CalcValue::equal,
     {{_, _, _, _, _, _, _},
      {_, In, In, _, _, _, _},
      {_, In, In, _, _, _, _},
      {_, _, _, In, _, _, _},
      {_, _, _, _, In, _, _},
      {_, _, _, _, _, In, _},
      {_, _, _, _, _, _, _}}},
};

// These accept Int and Real on either side and give an Int, so one rule in the test replaces a
// table for each.
const Binary kScalarOnly[] = {&CalcValue::greater,      &CalcValue::less,       &CalcValue::greaterEqual,
                              &CalcValue::lessEqual,    &CalcValue::logicalAnd, &CalcValue::logicalOr,
                              &CalcValue::logicalXor};

}  // namespace

TEST(CalcValue, ResultKindOfEveryPairing) {
  for (const BinaryTable& t : kTables) {
    for (Int l = 0; l <= 6; l++) {
      for (Int r = 0; r <= 6; r++) {
        // Fresh samples for each pairing, because a successful operator overwrites its left side
        // with the result.
        CalcValue a = Sample(l), b = Sample(r);
        // Kept to show that the right side is not written and that a refused left side is
        // untouched.
        const CalcValue a0 = a, b0 = b;
        Bool ok = (a.*t.op)(b);
        EXPECT_EQ(ok, t.kinds[l][r] != 0) << t.name << " " << l << " " << r;
        EXPECT_TRUE(SameBits(b, b0)) << t.name << " " << l << " " << r;
        if (ok) {
          EXPECT_EQ(a.type, t.kinds[l][r]) << t.name << " " << l << " " << r;
        } else {
          EXPECT_TRUE(SameBits(a, a0)) << t.name << " " << l << " " << r;  // nothing changed
        }
      }
    }
  }
  // "!=" takes exactly the pairings of "==", and the scalar-only operators take only scalars.
  for (Int l = 0; l <= 6; l++) {
    for (Int r = 0; r <= 6; r++) {
      CalcValue a = Sample(l);
      EXPECT_EQ(a.notEqual(Sample(r)), kTables[5].kinds[l][r] != 0) << l << " " << r;
      for (Binary op : kScalarOnly) {
        CalcValue s = Sample(l);
        Bool ok = (s.*op)(Sample(r));
        EXPECT_EQ(ok, (l == In || l == Re) && (r == In || r == Re)) << l << " " << r;
        if (ok) {
          EXPECT_EQ(s.type, In);
        }
      }
    }
  }
  // Unary operators per kind: result kind, 0 for a type error.
  struct Unary {
    const char* name;
    Bool (CalcValue::*op)();
    Int kinds[7];
  } unary[] = {
      {"-", &CalcValue::neg, {_, In, Re, Ve2, Ve, Ve4, 6}},
      {"!", &CalcValue::logicalNot, {_, In, Re, Ve2, Ve, Ve4, _}},
      {"~", &CalcValue::bitNot, {_, In, _, _, _, _, 6}},
      {"//", &CalcValue::sqrt, {_, Re, Re, Ve2, Ve, Ve4, _}},
  };
  for (const Unary& u : unary) {
    for (Int k = 0; k <= 6; k++) {
      CalcValue a = Sample(k);
      const CalcValue a0 = a;
      Bool ok = (a.*u.op)();
      EXPECT_EQ(ok, u.kinds[k] != 0) << u.name << " " << k;
      if (ok) {
        EXPECT_EQ(a.type, u.kinds[k]) << u.name << " " << k;
      } else {
        EXPECT_TRUE(SameBits(a, a0)) << u.name << " " << k;
      }
    }
  }
}

TEST(CalcValue, ArithmeticValues) {
  // Int results wrap modulo 2^32: 2^30 * 2 is 2^31, which reads as the smallest Int. Division
  // gives Real even for two Ints, so 7/2 is 3.5 and 1/0 is infinity. Vec with Vec2 keeps z: (1, 2,
  // 3) - (1, 1) is (0, 1, 3). A vector divided by a number is multiplied by the reciprocal, and
  // the expected value is written the same way because the rounding may differ from a plain
  // division in the last bit.
  struct Case {
    const char* what;
    CalcValue a;
    Binary op;
    CalcValue b;
    CalcValue want;
  } cases[] = {
      {"(1<<30)*2 wraps", I(1 << 30), &CalcValue::mul, I(2), I(-2147483647 - 1)},
      {"max+1 wraps", I(2147483647), &CalcValue::add, I(1), I(-2147483647 - 1)},
      {"min-1 wraps", I(-2147483647 - 1), &CalcValue::sub, I(1), I(2147483647)},
      {"7/2", I(7), &CalcValue::div, I(2), R(3.5)},
      {"1/0", I(1), &CalcValue::div, I(0), R(Infinity)},
      {"Int+Real", I(1), &CalcValue::add, R(0.25), R(1.25)},
      {"Real-Int", R(1), &CalcValue::sub, I(3), R(-2)},
      {"Vec-Vec2", V(1, 2, 3), &CalcValue::sub, V2(1, 1), V(0, 1, 3)},
      {"Vec+Vec2", V(1, 2, 3), &CalcValue::add, V2(1, 1), V(2, 3, 3)},
      {"Int+Vec2", I(2), &CalcValue::add, V2(1, -1), V2(3, 1)},
      {"Real*Vec", R(0.5), &CalcValue::mul, V(2, 4, 6), V(1, 2, 3)},
      {"Vec4*2", V4(1, 2, 3, 4), &CalcValue::mul, I(2), V4(2, 4, 6, 8)},
      {"Vec2-scalar", V2(5, 6), &CalcValue::sub, R(0.5), V2(4.5, 5.5)},
      {"Vec2*Vec2", V2(2, 3), &CalcValue::mul, V2(4, 5), V2(8, 15)},
      {"Vec/Vec", V(1, 4, 9), &CalcValue::div, V(1, 2, 3), V(1, 2, 3)},
      {"Vec/3 by reciprocal", V(3, 6, 9), &CalcValue::div, I(3), V(3 * (1.0 / 3), 6 * (1.0 / 3), 9 * (1.0 / 3))},
      {"Vec4+Vec4", V4(1, 2, 3, 4), &CalcValue::add, V4(4, 3, 2, 1), V4(5, 5, 5, 5)},
      {"2**10", I(2), &CalcValue::pow, I(10), R(1024)},
      {"2**-1", I(2), &CalcValue::pow, R(-1), R(0.5)},
  };
  for (const Case& c : cases) {
    CalcValue a = c.a;
    ASSERT_TRUE((a.*c.op)(c.b)) << c.what;
    EXPECT_TRUE(SameValue(a, c.want)) << c.what << ": kind " << a.type << ", " << a.asReal();
  }
  // A value combined with itself.
  CalcValue self = V2(1.5, -2);
  // Here the right side is the object being written, so the operator must not read a component
  // after replacing it. 1.5 * 1.5 is 2.25 and -2 * -2 is 4.
  self.mul(self);
  EXPECT_TRUE(SameValue(self, V2(2.25, 4)));
}

TEST(CalcValue, ComparisonsAndLogic) {
  // Results are Int 0 or 1. Two scalars compare exactly, while vectors allow a small difference:
  // 4e-7 still counts as equal and 1e-6 doesn't. A NaN makes the comparisons false except !=, yet
  // it counts as true in logic because it isn't zero. -0.0 counts as zero, so 1 ^^ -0.0 is 1.
  struct Case {
    const char* what;
    CalcValue a;
    Binary op;
    CalcValue b;
    Int want;
  } cases[] = {
      {"1 == 1.0", I(1), &CalcValue::equal, R(1.0), 1},
      {"1 == 1.0000001", I(1), &CalcValue::equal, R(1.0000001), 0},
      {"-0 == 0", R(-0.0), &CalcValue::equal, I(0), 1},
      {"NaN == NaN", R(NaN), &CalcValue::equal, R(NaN), 0},
      {"NaN != NaN", R(NaN), &CalcValue::notEqual, R(NaN), 1},
      {"Vec2 within 4e-7", V2(1, 2), &CalcValue::equal, V2(1 + 4e-7, 2), 1},
      {"Vec2 apart by 1e-6", V2(1, 2), &CalcValue::equal, V2(1 + 1e-6, 2), 0},
      {"Vec4 apart in w", V4(1, 2, 3, 4), &CalcValue::notEqual, V4(1, 2, 3, 4.1), 1},
      {"Vec same", V(1, 2, 3), &CalcValue::equal, V(1, 2, 3), 1},
      {"ints signed", I(-1), &CalcValue::less, I(1), 1},
      {"big ints exact", I(2147483647), &CalcValue::greater, I(2147483646), 1},
      {"Int vs Real", I(2), &CalcValue::greaterEqual, R(2.0), 1},
      {"Real <= Int", R(2.5), &CalcValue::lessEqual, I(2), 0},
      {"NaN > 1", R(NaN), &CalcValue::greater, I(1), 0},
      {"NaN <= 1", R(NaN), &CalcValue::lessEqual, I(1), 0},
      {"NaN >= NaN", R(NaN), &CalcValue::greaterEqual, R(NaN), 0},
      {"2 && 0.0", I(2), &CalcValue::logicalAnd, R(0.0), 0},
      {"NaN && 1", R(NaN), &CalcValue::logicalAnd, I(1), 1},
      {"0 || 0.5", I(0), &CalcValue::logicalOr, R(0.5), 1},
      {"0 || 0", I(0), &CalcValue::logicalOr, I(0), 0},
      {"1 ^^ 3", I(1), &CalcValue::logicalXor, I(3), 0},
      {"1 ^^ 0", I(1), &CalcValue::logicalXor, R(-0.0), 1},
  };
  for (const Case& c : cases) {
    CalcValue a = c.a;
    ASSERT_TRUE((a.*c.op)(c.b)) << c.what;
    EXPECT_TRUE(SameValue(a, I(c.want))) << c.what;
  }
}

TEST(CalcValue, UnaryValues) {
  // The meaning of ! depends on the kind. An Int or Real becomes 1 or 0 in its own kind, and a
  // vector is scaled to length 1: (3, 0, 4) has length 5 and is multiplied by 1 / 5.0. A zero
  // vector stays zero instead of dividing by 0. Roots of negative numbers give 0, per component
  // for vectors. Negating the smallest Int wraps back to itself.
  struct Case {
    const char* what;
    CalcValue a;
    Bool (CalcValue::*op)();
    CalcValue want;
  } cases[] = {
      {"-Int", I(5), &CalcValue::neg, I(-5)},
      {"-min Int stays", I(-2147483647 - 1), &CalcValue::neg, I(-2147483647 - 1)},
      {"-0.0", R(0.0), &CalcValue::neg, R(-0.0)},
      {"-Vec", V(1, -2, 0), &CalcValue::neg, V(-1, 2, -0.0)},
      {"!0", I(0), &CalcValue::logicalNot, I(1)},
      {"!7", I(7), &CalcValue::logicalNot, I(0)},
      {"!0.0", R(0.0), &CalcValue::logicalNot, R(1.0)},
      {"!0.5", R(0.5), &CalcValue::logicalNot, R(0.0)},
      {"!zero Vec", V(0, 0, 0), &CalcValue::logicalNot, V(0, 0, 0)},
      {"!Vec", V(3, 0, 4), &CalcValue::logicalNot, V(3 * (1 / 5.0), 0, 4 * (1 / 5.0))},
      {"!Vec2", V2(0, -2), &CalcValue::logicalNot, V2(0, -1)},
      {"~0", I(0), &CalcValue::bitNot, I(-1)},
      {"~5", I(5), &CalcValue::bitNot, I(-6)},
      {"//Int", I(9), &CalcValue::sqrt, R(3)},
      {"//negative", I(-4), &CalcValue::sqrt, R(0)},
      {"//Real", R(2.25), &CalcValue::sqrt, R(1.5)},
      {"//Vec4", V4(4, -1, 0, 16), &CalcValue::sqrt, V4(2, 0, 0, 4)},
  };
  for (const Case& c : cases) {
    CalcValue a = c.a;
    ASSERT_TRUE((a.*c.op)()) << c.what;
    EXPECT_TRUE(SameValue(a, c.want)) << c.what << ": kind " << a.type << ", " << a.asReal();
  }
  // The root turns negative numbers into 0 but has to let a NaN through, and negation flips the
  // sign bit even of a NaN.
  CalcValue n = R(NaN);
  n.sqrt();
  EXPECT_TRUE(std::isnan(n.r));
  n.neg();
  EXPECT_TRUE(std::signbit(n.r));

  // The Matrix: negation flips every float; "~" is the inverse, position included.
  CalcValue m = M(), neg = m;
  ASSERT_TRUE(neg.neg());
  const float* f = &m.m.x.x;
  const float* g = &neg.m.x.x;
  for (Int k = 0; k < 12; k++) EXPECT_EQ(g[k], -f[k]) << k;
  CalcValue inv = m;
  ASSERT_TRUE(inv.bitNot());
  Matrix back;
  // A matrix times its inverse is the identity: unit axes and a position of 0.
  m.m.mul(inv.m, back);
  EXPECT_TRUE(Equal(back.x, Vec(1, 0, 0)) && Equal(back.y, Vec(0, 1, 0)) && Equal(back.z, Vec(0, 0, 1)));
  EXPECT_TRUE(Equal(back.pos, Vec(0, 0, 0)));
}

TEST(CalcValue, TypeErrorTexts) {
  struct Case {
    std::u16string want;
    Bool (*make)();
  } cases[] = {
      {u"-(Vec2)", [] { return CalcTypeError("-", V2(1, 1)); }},
      {u"Cross(Vec2, Vec)", [] { return CalcTypeError("Cross", V2(1, 1), V(1, 1, 1)); }},
      {u"&(Int, Real)", [] { return CalcTypeError("&", I(1), R(1)); }},
      {u"Sqrt(Matrix)", [] { return CalcTypeError("Sqrt", M()); }},
      {u"+(Vec2, Vec)", [] { return CalcTypeError("+", V2(1, 1), V(1, 2, 3)); }},
      {u"-(Int, Vec2)", [] { return CalcTypeError("-", I(2), V2(1, 1)); }},
      {u"*(Int, Vec4)", [] { return CalcTypeError("*", I(2), V4(1, 2, 3, 4)); }},
      {u"~(Real)", [] { return CalcTypeError("~", R(1.5)); }},
      {u"Lerp(Real, Vec, Vec4)", [] { return CalcTypeError("Lerp", R(0), V(0, 0, 0), V4(0, 0, 0, 0)); }},
      {u"Clamp(Int, Real, Vec2, Matrix)", [] { return CalcTypeError("Clamp", I(0), R(0), V2(0, 0), M()); }},
      {u"f(Int, )", [] { return CalcTypeError("f", I(0), None()); }},  // a kind without a name adds nothing
  };
  for (const Case& c : cases) {
    // Puts in a character that no expected text starts with, so that a call that wrote nothing
    // would fail the compare.
    CalcError[0] = u'x';
    EXPECT_FALSE(c.make());
    EXPECT_EQ(ErrorText(), c.want);
  }
  // Cut to 127 characters, always terminated.
  std::string longName(200, 'n');
  EXPECT_FALSE(CalcTypeError(longName.c_str(), I(1)));
  EXPECT_EQ(ErrorText(), std::u16string(127, u'n'));
  // Fits exactly: one more character in the name would cut off the closing bracket.
  std::string edge(121, 'e');  // 121 + "(Real)" = 127
  CalcTypeError(edge.c_str(), R(1));
  EXPECT_EQ(ErrorText(), std::u16string(121, u'e') + u"(Real)");
  // CalcSetError returns false as well, and an empty text clears what the call before left behind.
  EXPECT_FALSE(CalcSetError(Str(u"")));
  EXPECT_EQ(ErrorText(), u"");
}
