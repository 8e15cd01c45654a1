/*
 * Pins down how numbers turn into text and back. The formatters write into a caller's array of
 * NUMBER_TEXT_SIZE characters and return where the text starts, while shorter forms need no array.
 * In the other direction TextNumber scans one number, fills a CalcValue with its type and value,
 * and returns the place to go on from. The TextTo functions are checked on whole values and
 * vectors, where each component continues behind the character that ended the one before. Most
 * tests are tables of input and expected result, and one compares the scanner with a reference
 * loop on generated decimals.
 */
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "text_helpers.h"

using namespace OE;

// A digit count of -1 means as many as the value needs. Other counts are exact: 5 with 3 digits is
// padded to "005", 1234 with 2 keeps the low digits "34", and 0 with 0 digits is empty. Groups are
// counted from the right after padding, so 12 with 5 digits in groups of 2 becomes 00012 and then
// "0 00 12".
TEST(NumberText, IntegerFormatters) {
  Char t[NUMBER_TEXT_SIZE];
  struct Case {
    UInt value;
    Int digits, separate;
    const Char* text;
  } cases[] = {{0, -1, 0, u"0"},         {5, 3, 0, u"005"},         {1234, 2, 0, u"34"},
               {1234567, -1, 3, u"1 234 567"}, {123456, -1, 3, u"123 456"}, {0, 0, 0, u""},
               {4294967295u, -1, 3, u"4 294 967 295"}, {12, 5, 2, u"0 00 12"}, {1048576, -1, 3, u"1 048 576"}};
  for (const Case& c : cases) {
    EXPECT_EQ(U(FormatUInt(c.value, t, c.digits, c.separate)), U(c.text)) << c.value;
    // The last slot must hold zero however short the text is. The text itself is read through the
    // returned pointer, not from t.
    EXPECT_EQ(t[NUMBER_TEXT_SIZE - 1], 0);
  }
  // Written as a subtraction because 2147483648 does not fit an Int literal. The smallest Int has
  // no positive counterpart, so a formatter can't simply negate it.
  EXPECT_EQ(U(FormatInt(-2147483647 - 1, t)), u"-2147483648");
  // The sign is not counted among the digits: three digits and a minus make four characters.
  EXPECT_EQ(U(FormatInt(-5, t, 3)), u"-005");
  EXPECT_EQ(U(FormatLong(std::numeric_limits<Long>::min(), t)), u"-9223372036854775808");
  EXPECT_EQ(U(FormatULong(18446744073709551615ull, t, -1, 3)), u"18 446 744 073 709 551 615");
  EXPECT_EQ(U(FormatHex(255, t, -1, 0, true)), u"0xFF");
  EXPECT_EQ(U(FormatHex(255, t, 4)), u"00FF");
  EXPECT_EQ(U(FormatHex(0, t, -1, 0, true)), u"0x0");
  EXPECT_EQ(U(FormatHex(0xDEADBEEF, t, -1, 4)), u"DEAD BEEF");
  EXPECT_EQ(U(FormatHex64(0x123456789ABCDEF0ull, t)), u"123456789ABCDEF0");
  EXPECT_EQ(U(FormatInt(-42)), u"-42");
  EXPECT_EQ(U(FormatHex(10u, 2, 0, true)), u"0x0A");
}

// A positive precision is a fixed number of decimals; a negative one is an upper limit with
// trailing zeros dropped, so 1.5 gives "1.500" for 3 and "1.5" for -3. Rounding may carry into the
// whole part (9.9996 becomes "10.000"). Precision 20 yields 15 decimals for 1/3. A small negative
// value keeps its minus in "-0.000" but loses it where the result is a bare "0".
TEST(NumberText, FormatReal) {
  Char t[NUMBER_TEXT_SIZE];
  struct Case {
    double value;
    Int precision, separate;
    const Char* text;
  } cases[] = {
      {1.5, 3, 0, u"1.500"},          {1.5, -3, 0, u"1.5"},          {2.0, -3, 0, u"2"},
      {1234567.891, 2, 3, u"1 234 567.89"}, {-0.0001, 3, 0, u"-0.000"}, {-0.2, 0, 0, u"0"},
      {-0.6, 0, 0, u"-1"},            {0.0005, 3, 0, u"0.001"},      {9.9996, 3, 0, u"10.000"},
      {0.125, -9, 0, u"0.125"},       {1.0 / 3, 12, 0, u"0.333333333333"}, {1.0 / 3, 20, 0, u"0.333333333333333"},
      {0.1234567, 6, 3, u"0.123 457"}, {-2.5, -2, 0, u"-2.5"},      {-0.0001, -3, 0, u"0"},
      {0.0, 3, 0, u"0.000"},          {4294967295.0, 0, 0, u"4294967295"},
      {1e12, 0, 3, u"1 000 000 000 000"}, {12345678901234.0, 1, 0, u"12345678901234.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U(FormatReal(c.value, t, c.precision, c.separate)), U(c.text)) << c.value << " " << c.precision;
  EXPECT_EQ(U(FormatReal(std::numeric_limits<double>::infinity(), t, 3)), u"Inf");
  EXPECT_EQ(U(FormatReal(-std::numeric_limits<double>::infinity(), t, 3)), u"-Inf");
  EXPECT_EQ(U(FormatReal(std::nan(""), t, 3)), u"NaN");
  // Beyond the digits the temporary can hold: the text stays inside it.
  const Char* huge = FormatReal(-1e300, t, 15, 3);
  // The digits of so large a value are not compared, just the start of the text and its sign.
  EXPECT_GE(huge, t);
  EXPECT_EQ(huge[0], u'-');
  EXPECT_EQ(U(FormatReal(2.25)), u"2.250");
  // Without an array, groups of three are the default; the 0 in the next call turns them off.
  EXPECT_EQ(U(FormatReal(1000.0, 3)), u"1 000.000");
  EXPECT_EQ(U(FormatReal(1000.0, -2, 0)), u"1000");
}

// The character that ends a number is passed as well, but the closing zero is not: "7,8" consumes
// 2 and "123456789" consumes 9. A second point is skipped and the decimals go on, so "1.2.3" reads
// as 1.23. Decimal digits leave Int once the value so far has reached 2^27 = 134217728: 1234567890
// stays INT because 123456789 is below that, while 2000000000 turns REAL at its last digit.
TEST(NumberText, TextNumberScanner) {
  struct Case {
    const Char* text;
    Int type;
    double value;
    Int consumed;  // characters behind the start
  } cases[] = {
      {u"  -12abc", CalcValue::INT, -12, 6},
      {u"1e3", CalcValue::REAL, 1000, 3},
      {u"1e+3", CalcValue::REAL, 1000, 4},
      {u"2.5e-1", CalcValue::REAL, 0.25, 6},
      {u"0b101", CalcValue::INT, 5, 5},
      {u"-0x10", CalcValue::INT, -16, 5},
      {u"123456789", CalcValue::INT, 123456789, 9},
      {u"1234567890", CalcValue::INT, 1234567890, 10},
      {u"2000000000", CalcValue::REAL, 2000000000, 10},
      {u"0x7FFFFFFF", CalcValue::INT, 2147483647, 10},
      {u"0xFFFFFFFF", CalcValue::REAL, 4294967295.0, 10},
      {u"0x1.8", CalcValue::REAL, 1.5, 5},
      {u"0b1.1", CalcValue::REAL, 1.5, 5},
      {u"-", CalcValue::NONE, 0, 1},
      {u"", CalcValue::NONE, 0, 0},
      {u"abc", CalcValue::NONE, 0, 1},
      {u"+5", CalcValue::NONE, 0, 1},
      {u"1.2.3", CalcValue::REAL, 1.23, 5},
      {u"7,8", CalcValue::INT, 7, 2},
      {u".5", CalcValue::REAL, 0.5, 2},
      {u"3.", CalcValue::REAL, 3, 2},
      {u"0b12", CalcValue::INT, 1, 4},
      {u"1e", CalcValue::REAL, 1, 2},
      {u"5e2x", CalcValue::REAL, 500, 4},
      {u"0x", CalcValue::NONE, 0, 2},
      {u"12 ", CalcValue::INT, 12, 3},
  };
  for (const Case& c : cases) {
    CalcValue v;
    const Char* end = TextNumber(c.text, v);
    EXPECT_EQ(v.type, c.type) << S(c.text);
    EXPECT_EQ(end - c.text, c.consumed) << S(c.text);
    if (c.type == CalcValue::INT) {
      EXPECT_EQ(v.i, Int(c.value)) << S(c.text);
    } else if (c.type == CalcValue::REAL) {
      EXPECT_DOUBLE_EQ(v.r, c.value) << S(c.text);
    }
  }
  CalcValue v;
  // The cast picks the Char overload, since a bare nullptr would fit the narrow one equally well.
  EXPECT_EQ(TextNumber(static_cast<const Char*>(nullptr), v), nullptr);
  EXPECT_EQ(v.type, CalcValue::NONE);
  const char* narrow = "0x1F;";
  // Five characters include the semicolon; the value is 1 * 16 + 15 = 31.
  EXPECT_EQ(TextNumber(narrow, v), narrow + 5);
  EXPECT_EQ(v.type, CalcValue::INT);
  EXPECT_EQ(v.i, 31);
  // Exponents far out of range give infinity and zero, not a fault.
  TextNumber(u"1e99999999999", v);
  EXPECT_TRUE(std::isinf(v.r));
  TextNumber(u"1e-99999999999", v);
  EXPECT_EQ(v.r, 0);
}

TEST(NumberText, PlainDecimalsAsTheDigitByDigitScan) {
  // Decimals of many lengths, ended in different ways, against the scan written out: whole
  // digits in an Int while below 2^27 (then in a double), each fraction digit times a place
  // value of repeated divisions by 10. The same bits, type and end.
  std::mt19937 gen(3);
  // A braced list of characters adds no terminator, so sizeof gives exactly the six endings.
  const char ends[] = {'\0', ' ', '<', ',', 'z', '\n'};
  for (Int k = 0; k < 20000; k++) {
    std::string t = gen() % 3 ? "" : "-";
    // -1 places means no point at all, while 0 places gives a point with nothing behind it, such
    // as "12.".
    Int whole = Int(gen() % 12), places = gen() % 2 ? -1 : Int(gen() % 36);
    for (Int i = 0; i < whole; i++) t += char('0' + gen() % 10);
    if (places >= 0) t += '.';
    for (Int i = 0; i < places; i++) t += char('0' + gen() % 10);
    // Text without a digit is left out, because the loop below would call it an INT of 0.
    if (!whole && places <= 0) continue;
    t += ends[gen() % sizeof(ends)];
    Int iv = 0;
    double dv = 0, scale = 1;
    Bool real = false;
    size_t at = t[0] == '-';
    for (; at < t.size() && t[at] >= '0' && t[at] <= '9'; at++) {
      Int d = t[at] - '0';
      // Tested before the multiplication, so the largest result is 134217727 * 10 + 9 =
      // 1342177279, which still fits an Int.
      if (!real && iv < (1 << 27)) {
        iv = iv * 10 + d;
      } else {
        if (!real) dv = double(UInt(iv)), real = true;
        dv = dv * 10 + d;
      }
    }
    if (at < t.size() && t[at] == '.') {
      if (!real) dv = double(UInt(iv)), real = true;
      // The place value is divided step by step on purpose: a power of ten computed in another way
      // could round differently and change the last bits.
      for (at++; at < t.size() && t[at] >= '0' && t[at] <= '9'; at++) dv += UInt(t[at] - '0') * (scale /= 10);
    }
    // Reading t[at] at the string's size is defined and gives zero, so a number at the very end
    // passes nothing.
    if (t[at]) at++;  // the character that ends the number is passed
    const Bool negative = t[0] == '-';
    const double want = negative ? -dv : dv;
    std::u16string wide(t.begin(), t.end());
    for (Int form = 0; form < 2; form++) {
      CalcValue v;
      Int used = form ? Int(TextNumber(t.c_str(), v) - t.c_str()) : Int(TextNumber(wide.c_str(), v) - wide.c_str());
      ASSERT_EQ(used, Int(at)) << t;
      ASSERT_EQ(v.type, real ? CalcValue::REAL : CalcValue::INT) << t;
      if (real)
        ASSERT_EQ(std::memcmp(&v.r, &want, sizeof(want)), 0) << t;
      else
        ASSERT_EQ(v.i, negative ? -iv : iv) << t;
    }
  }
}

TEST(NumberText, TextToValues) {
  // Halves round away from zero, in both directions.
  EXPECT_EQ(TextToInt(u"2.5"), 3);
  EXPECT_EQ(TextToInt(u"-2.5"), -3);
  EXPECT_EQ(TextToInt(u"x"), 0);
  EXPECT_EQ(TextToInt("42"), 42);
  EXPECT_EQ(TextToInt(u"1e20"), -2147483647 - 1);  // beyond Int
  EXPECT_FLOAT_EQ(TextToReal(u"0.1"), 0.1f);
  // Nonzero is not enough for true: 0.4 lies below one half and counts as false.
  EXPECT_FALSE(TextToBool(u"0.4"));
  EXPECT_TRUE(TextToBool(u"0.6"));
  EXPECT_FALSE(TextToBool(u"no"));

  // In "1, 2, 3" the first scan passes the comma and the next one skips the space, so mixed
  // separators need no extra handling.
  for (const Char* t : {u"1,2,3", u"1, 2, 3", u"1 2 3"}) {
    Vec v = TextToVec(t);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 3) << S(t);
  }
  // A component without text becomes 0.
  Vec v = TextToVec(u"1;2");
  EXPECT_EQ(v.z, 0);
  EXPECT_EQ(v.y, 2);
  Vec2 v2 = TextToVec2(u"[0.5, -1]");
  EXPECT_EQ(v2.x, 0);  // "[" ends the first scan with no number
  EXPECT_EQ(v2.y, 0.5f);
  Vec4 v4 = TextToVec4(u"1 2 3 4");
  EXPECT_EQ(v4.w, 4);
  VecI2 i2 = TextToVecI2(u"1.5 -1.5");
  EXPECT_EQ(i2, VecI2(2, -2));
  EXPECT_EQ(TextToVecI(u"1,2,3"), VecI(1, 2, 3));
  EXPECT_EQ(TextToVecI4(u"1,2,3,4"), VecI4(1, 2, 3, 4));
  // Components are rounded and then wrap modulo 256 instead of being clamped: 256 gives 0, -1
  // gives 255 and 7.6 gives 8.
  EXPECT_EQ(TextToByteVec4(u"255, 256, -1, 7.6"), ByteVec4(255, 0, 255, 8));
}
