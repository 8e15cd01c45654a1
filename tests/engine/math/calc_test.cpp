/*
 * Feeds whole expression texts to Calc and compares the returned flag, the value and the text left
 * in CalcError. Several tests run tables through Check, which tells three outcomes apart: a value,
 * an incomplete text that succeeds with no value, and a failure with an error text. The remaining
 * tests cover conversion to Int, the limit of the error text, deep nesting and the skipping of
 * spaces and comments.
 */
#include "engine/math/calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc_values.h"

using namespace OE;
using namespace calc_values;

namespace {

const double Pi = 3.141592653589793;

struct Case {
  const char16_t* text;
  Bool ok;
  CalcValue expected;       // kind 0: no value
  const char16_t* error = u"";
};

void Check(const Case& c, const CalcVar* vars = nullptr, Int count = 0) {
  std::string what(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  // Starts with a value no case expects, so that a Calc which left the result untouched would be
  // noticed.
  CalcValue result = I(99);
  EXPECT_EQ(Calc(result, c.text, vars, count), c.ok) << what;
  EXPECT_EQ(std::u16string(CalcError), c.error) << what;
  ASSERT_EQ(result.type, c.expected.type) << what;
  std::vector<double> got = Components(result), want = Components(c.expected);
  for (size_t k = 0; k < want.size(); k++) EXPECT_NEAR(got[k], want[k], 1e-12) << what << " component " << k;
}

}  // namespace

TEST(Calc, PrioritiesAndImplicitMultiplication) {
  const Case cases[] = {
      {u"1+2*3", true, I(7)},
      {u"(1+2)*3", true, I(9)},
      {u"2+3*4", true, I(14)},
      {u"2(3+4)", true, I(14)},
      {u"(1+1)(2+2)", true, I(8)},
      {u"(2)Sqrt(4)", true, R(4)},
      {u"(2)3", true, I(6)},
      {u"8-3-2", true, I(3)},
      {u"2**3**2", true, R(64)},
      {u"1<2==1", true, I(1)},
      {u"1|6&3", true, I(3)},          // "&" and "|" share a priority: left to right
      {u"1+1<<2", true, I(8)},
      {u"1 || 0 && 0", true, I(0)},    // "||" and "&&" share a priority too
      {u"7/2", true, R(3.5)},
      {u"((((3))))", true, I(3)},
      {u"-2**2", true, R(4)},          // unary minus binds tighter than "**"
      {u"2*-3", true, I(-6)},
      {u"1--2", true, I(3)},
      {u"-(1+2)", true, I(-3)},
      {u"!0+1", true, I(2)},
      {u"~0", true, I(-1)},
      {u"+Vec2(1,2)", true, V2(1, 2)},
      {u"-Vec(1,2,3)", true, V(-1, -2, -3)},
      {u"Vec(1,2,3) - Vec2(1,1)", true, V(0, 1, 3)},
      {u"4*//4", true, R(8)},
      {u"SQRT(16)", true, R(4)},
      {u"sqrt(16)", true, R(4)},
      {u"//16", true, R(4)},
      {u"PI", true, R(Pi)},
      {u"pi", true, R(Pi)},
      {u"Max(Len(Vec(1,2,2)), 2.5)", true, R(3)},
      {u"Lerp(Vec2(0,0), Vec2(2,4), 1/2)", true, V2(1, 2)},
      {u"Le ngth(Vec4(1, 1, 1, 1))", true, R(2)},
      {u"1 == 1", true, I(1)},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Calc, Numbers) {
  // A whole number stays Int as long as the value before its last digit is below 2^27 = 134217728.
  // 1342177279 has 134217727 before its 9 and stays Int; 1342177280 has 134217728 and becomes
  // Real, though it would still fit in an Int. In hex the same limit falls exactly between
  // 0x7FFFFFFF and 0x80000000. A second point is passed over, so 1.2.3 reads as 1.23.
  const Case cases[] = {
      {u"0x1F", true, I(31)},
      {u"0xff", true, I(255)},
      {u"0XfF", true, I(255)},
      {u"0b101", true, I(5)},
      {u"0B11", true, I(3)},
      {u"0b12", true, None()},    // "2" is no binary digit: two values
      {u".5", true, R(0.5)},
      {u"1 000", true, I(1000)},
      {u"1 2", true, I(12)},
      {u"1/**/2", true, I(12)},
      {u"1.2.3", true, R(1.23)},
      {u"0x.8", true, R(0.5)},
      {u"134217727", true, I(134217727)},
      {u"1342177279", true, I(1342177279)},  // below 2^27 when the last digit came
      {u"1342177280", true, R(1342177280.0)},
      {u"0x7FFFFFFF", true, I(2147483647)},
      {u"0x80000000", true, R(2147483648.0)},
      {u"12345678901", true, R(12345678901.0)},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Calc, IncompleteAndFailing) {
  const Case cases[] = {
      // Incomplete texts are no failure, and give no value.
      {u"", true, None()},
      {u"  /* nothing */ ", true, None()},
      {u"Max(1, 2, 3)", true, None()},
      {u"Max(1)", true, None()},
      {u"Sqrt(4", true, None()},
      {u"2 pi", true, None()},
      {u"2pi", true, None()},
      {u"2Sqrt(4)", true, None()},
      {u"1 = 1", true, None()},
      {u"4 // 2", true, None()},
      {u"4/*2", true, I(4)},
      {u"(1", true, None()},
      {u"1)", true, None()},
      {u"1+", true, None()},
      {u",", true, None()},
      {u"()", true, None()},
      {u"1,2", true, None()},
      // Reading errors.
      {u"Foo(1)", false, None(), u"Foo"},
      {u"F oo . bar", false, None(), u"Foo.bar"},
      {u"1 # 2", false, None(), u"# 2"},
      {u"1e5", false, None(), u"e5"},
      {u"Sqrt 4", false, None(), u"Sqrt4"},  // digits after a space continue a name
      {u"1\t+ 1", false, None(), u"\t+ 1"},
      {u"(1+2)$", false, None(), u"$"},
      // Type errors; a later failure in the same pass writes over the first.
      {u"~1.5 + ~2.5", false, None(), u"~(Real)"},
      {u"~1.5 + Cross(1, 2)", false, None(), u"Cross(Int, Int)"},
      {u"Cross(Vec2(1,2), Vec(1,2,3))", false, None(), u"Cross(Vec2, Vec)"},
      {u"Vec2(1,1) + Vec(1,2,3)", false, None(), u"+(Vec2, Vec)"},
      {u"2 - Vec2(1,1)", false, None(), u"-(Int, Vec2)"},
      {u"2 * Vec4(1,2,3,4)", false, None(), u"*(Int, Vec4)"},
      {u"Len(3)", false, None(), u"Length(Int)"},
      // The evaluation ends after the failing pass: the later "-" never runs.
      {u"~1.5, (2 - Vec2(1,1))", false, None(), u"~(Real)"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Calc, Variables) {
  CalcVar vars[4];
  vars[0].name = u"x";
  vars[0].value = I(1);
  vars[1].name = u"X";
  vars[1].value = I(3);  // hides the first
  vars[2].name = u"pi";
  vars[2].value = I(5);
  vars[3].name = u"Sqrt";
  vars[3].value = V2(1, 2);
  // Built-in names win over variables: pi stays 3.14159 rather than 5, and Sqrt(x+1) is the root
  // of 3+1. Names ignore case and the later x counts, so 2*x is 6.
  const Case cases[] = {
      {u"2*x", true, I(6)},
      {u"2x", true, None()},
      {u"x(2)", true, I(6)},
      {u"pi", true, R(Pi)},
      {u"Sqrt(x+1)", true, R(2)},
      {u"y", false, None(), u"y"},
  };
  for (const Case& c : cases) Check(c, vars, 4);
  Check({u"x", false, None(), u"x"});  // no variables offered
}

TEST(Calc, ToInt) {
  // Halves round away from zero, and a vector gives its x, so Vec(1.6, 0, 0) becomes 2. Failed and
  // incomplete texts both give 0, which can't be told from a computed 0. 2**40 doesn't fit and
  // gives the smallest Int.
  const struct {
    const char16_t* text;
    Int value;
  } cases[] = {{u"2.5", 3},     {u"-2.5", -3},   {u"7", 7},       {u"Vec(1.6, 0, 0)", 2},
               {u"Foo", 0},     {u"1+", 0},      {u"", 0},        {u"1<<31", -2147483647 - 1},
               {u"1e5", 0},     {u"2**40", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(CalcToInt(c.text), c.value) << std::u16string(c.text).size();
}

TEST(Calc, ErrorTextIsCutAndCleared) {
  std::u16string name(300, u'q');
  CalcValue r;
  EXPECT_FALSE(Calc(r, name.c_str()));
  EXPECT_EQ(std::u16string(CalcError), name.substr(0, 127));
  EXPECT_TRUE(Calc(r, u"1"));
  EXPECT_EQ(CalcError[0], 0);
}

TEST(Calc, DeepNestingReduces) {
  std::u16string text;
  // Builds (1+(1+...0)), where each of the 500 levels adds 1 to the 0 inside.
  for (Int k = 0; k < 500; k++) text += u"(1+";
  text += u"0";
  for (Int k = 0; k < 500; k++) text += u")";
  CalcValue r;
  ASSERT_TRUE(Calc(r, text.c_str()));
  ASSERT_EQ(r.type, CalcValue::INT);
  EXPECT_EQ(r.i, 500);
}

// The pointer is moved to the character that is returned. Spaces and comments are passed over, but
// a tab stops the skipping, and so does //, which is the root operator here and no comment.
TEST(Calc, SkipSpace) {
  const Char* null = nullptr;
  EXPECT_EQ(CalcSkipSpace(null), 0);
  const Char* text = u"  /* a */ /*b*/x";
  EXPECT_EQ(CalcSkipSpace(text), u'x');
  const Char* open = u" /* never closed";
  EXPECT_EQ(CalcSkipSpace(open), 0);
  // An unclosed comment leaves the pointer on the terminator, not past it.
  EXPECT_EQ(*open, 0);
  const Char* tab = u"\t1";
  EXPECT_EQ(CalcSkipSpace(tab), u'\t');
  const Char* root = u" //";
  EXPECT_EQ(CalcSkipSpace(root), u'/');
}
