/*
 * Checks a typed, named parameter: how its value reads as other types, what survives a change of
 * type, how parameters sort, and how records of several format versions load. Make, Real and Text
 * build parameters in memory. The file tests spell records out byte by byte, so they pin the
 * stored layout itself and not just that save and load agree with each other.
 */
#include "engine/mesh/object_param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/byte_fixture.h"

using namespace OE;

namespace {

Param Make(UInt type, const Char* name = u"p") {
  Param p;
  p.type = type;
  p.name = name;
  return p;
}

Param Real(float r) {
  Param p = Make(PARAM_REAL);
  p.setReal(r);
  return p;
}

Param Text(const Char* t) {
  Param p = Make(PARAM_STR);
  p.value.text = t;
  return p;
}

bool ColorIs(Color c, Byte r, Byte g, Byte b, Byte a) {
  return c.r == r && c.g == g && c.b == b && c.a == a;
}

// Null string data compares as empty text.
bool TextIs(const Str& s, const Char* t) { return Equal(s.data ? s.data : u"", t, true); }

}  // namespace

TEST(Param, ReadsAsNumbersVectorsAndColours) {
  // Halves round away from zero, in both directions.
  EXPECT_EQ(Real(2.5f).asInt(), 3);
  EXPECT_EQ(Real(-2.5f).asInt(), -3);
  // A real becomes a grey with full alpha: 0.5 * 255 = 127.5 rounds to 128, and values below 0
  // clamp to 0.
  EXPECT_TRUE(ColorIs(Real(0.5f).asColor(), 128, 128, 128, 255));
  EXPECT_TRUE(ColorIs(Real(1.0f).asColor(), 255, 255, 255, 255));
  EXPECT_TRUE(ColorIs(Real(-1.0f).asColor(), 0, 0, 0, 255));
  Param red = Make(PARAM_COLOR);
  red.setColor(Color(255, 0, 0, 255));
  EXPECT_FLOAT_EQ(red.asReal(), 1.0f);
  EXPECT_EQ(red.asInt(), 255);
  EXPECT_FLOAT_EQ(red.asVec4().w, 1.0f);

  Param v = Make(PARAM_VEC2);
  // The count of 2 limits what is stored, so the two nines must not come back.
  v.setVec4(Vec4(1.5f, 0.25f, 9, 9), 2);
  Vec4 v4 = v.asVec4();
  EXPECT_FLOAT_EQ(v4.x, 1.5f);
  EXPECT_FLOAT_EQ(v4.y, 0.25f);
  EXPECT_EQ(v4.z, 0.0f);  // components a Vec2 does not hold read as 0
  EXPECT_EQ(v4.w, 0.0f);
  EXPECT_EQ(v.asInt(), 2);
  // The first component clamps to 255 and 0.25 * 255 = 63.75 rounds to 64. Alpha is 255 although w
  // reads as 0.
  EXPECT_TRUE(ColorIs(v.asColor(), 255, 64, 0, 255));
  EXPECT_TRUE(TextIs(v.asText(), u"1.5, 0.25"));

  Param i = Make(PARAM_INT);
  i.setInt(0x1234);
  EXPECT_TRUE(ColorIs(i.asColor(), 0x34, 0x34, 0x34, 255));  // the low byte
  EXPECT_TRUE(TextIs(Text(u"1 2 3 4").asText(), u"1 2 3 4"));
  EXPECT_EQ(Text(u"12").asInt(), 12);
  EXPECT_EQ(Make(PARAM_ENUM).asReal(), 0.0f);
  EXPECT_EQ(Make(12).asInt(), 0);
  EXPECT_TRUE(TextIs(Make(12).asText(), u""));
}

TEST(Param, NonZeroByType) {
  struct Case {
    // The text "0.5" counts as zero while the real 0.1 does not, so a text is not judged by its
    // fractional value. Negative zero has a nonzero sign bit, so testing raw bytes would give the
    // wrong answer.
    Param p;
    bool nonZero;
  } cases[] = {{Text(u"0"), false},  {Text(u"0.5"), false}, {Text(u"5"), true},
               {Text(u""), false},   {Real(0.0f), false},   {Real(-0.0f), false},
               {Real(0.1f), true},   {Make(PARAM_ENUM), false}};
  for (const Case& c : cases) EXPECT_EQ(c.p.isNonZero(), c.nonZero);
  Param v = Make(PARAM_VEC);
  v.setVec4(Vec4(-0.0f, 0, 0, 7), 3);
  EXPECT_FALSE(v.isNonZero());  // the fourth byte group is not a component of a Vec
}

TEST(Param, ChangingTheType) {
  // An integer 0 turns into empty text, not "0"; the 7 below turns into "7".
  Param i = Make(PARAM_INT);
  i.setType(PARAM_STR);
  EXPECT_TRUE(TextIs(i.value.text, u""));
  Param seven = Make(PARAM_INT);
  seven.setInt(7);
  seven.setType(PARAM_STR);
  EXPECT_EQ(seven.type, UInt(PARAM_STR));
  EXPECT_TRUE(TextIs(seven.value.text, u"7"));

  Param e = Make(PARAM_ENUM);
  e.value.text = u"Lion";
  e.setType(PARAM_STR);
  EXPECT_TRUE(TextIs(e.value.text, u"Lion"));
  e.setType(PARAM_ENUM);  // from a String the text stays
  EXPECT_TRUE(TextIs(e.value.text, u"Lion"));
  Param b = Make(PARAM_BOOL);
  // The text is stored apart from the number, so a stale one can linger behind a Bool; the change
  // to Enum has to clear it.
  b.value.text = u"left over";
  b.value.b() = 1;
  b.setType(PARAM_ENUM);
  EXPECT_TRUE(TextIs(b.value.text, u""));

  Param r = Real(0.5f);
  // The test is for nonzero, not a conversion to an integer first, so 0.5 gives 1.
  r.setType(PARAM_BOOL);
  EXPECT_EQ(r.value.b(), 1);
  r = Real(0.5f);
  r.setType(PARAM_COLOR);
  EXPECT_TRUE(ColorIs(r.value.color(), 128, 128, 128, 255));
  r.setType(20);  // an unknown code is stored, the value untouched
  EXPECT_EQ(r.type, 20u);
  EXPECT_EQ(r.value.data[0], 128);
}

TEST(Param, SortOrder) {
  Param a = Make(PARAM_INT, u"Speed"), b = Real(0.0f);
  b.name = u"speed";
  EXPECT_EQ(Param::compare(a, b), -1);
  // Swapping the arguments must swap the sign, or a sort would have no consistent order.
  EXPECT_EQ(Param::compare(b, a), 1);
  Param x = Make(PARAM_INT, u"a"), y = Make(PARAM_INT, u"a");
  x.setInt(-5);
  y.setInt(3);
  // Name and type are equal, so the value decides. It must compare as signed: as unsigned, -5
  // would come after 3.
  EXPECT_EQ(Param::compare(x, y), -1);
  EXPECT_EQ(Param::compare(x, x), 0);
  EXPECT_EQ(Param::compare(Make(PARAM_INT, u"b"), Make(PARAM_BOOL, u"A")), 1);
  Param withEnum = Make(PARAM_ENUM), without = Make(PARAM_ENUM);
  withEnum.enumType = reinterpret_cast<Enum*>(&withEnum);  // only compared for presence here
  without.value.text = u"zzz";
  // Having an enum outranks the text: the empty text with an enum sorts after "zzz" without one.
  EXPECT_EQ(Param::compare(withEnum, without), 1);
}

TEST(Param, RecordsOfEveryVersion) {
  // Version 2 written: version, type, name, then 16 bytes for a Vec4.
  Param v = Make(PARAM_VEC4, u"ab");
  v.setVec4(Vec4(1, 2, 3, 4), 4);
  File out;
  ASSERT_TRUE(out.openGrowingMemory(64));
  ASSERT_TRUE(v.save(out));
  Bytes expect;
  // The name is stored as a length and 8-bit characters without a terminator, so the record takes
  // 1 + 1 + 4 + 2 + 16 = 24 bytes.
  expect.u8(2).u8(7).u32(2).raw("ab", 2).f32(1).f32(2).f32(3).f32(4);
  std::vector<Byte> got = Contents(out);
  EXPECT_EQ(got, expect.b);

  File in;
  OpenBytes(in, got);
  Param back;
  ASSERT_TRUE(back.load(in));
  EXPECT_EQ(Param::compare(back, v), 0);
  EXPECT_FLOAT_EQ(back.asVec4().w, 4);

  // Version 1: wide texts with their terminators; a Vec fails after its type and name.
  Bytes v1;
  // The stored lengths leave out the terminators: 1 is followed by two wide characters, 2 by
  // three.
  v1.u8(1).u8(PARAM_STR).u32(1).u16('n').u16(0).u32(2).u16('h').u16('i').u16(0);
  File f1;
  OpenBytes(f1, v1.b);
  Param p1;
  ASSERT_TRUE(p1.load(f1));
  EXPECT_TRUE(TextIs(p1.name, u"n"));
  EXPECT_TRUE(TextIs(p1.value.text, u"hi"));
  Bytes v1vec;
  // The 12 bytes of a Vec are present, so the failure comes from the type and not from a lack of
  // data.
  v1vec.u8(1).u8(PARAM_VEC).u32(1).u16('n').u16(0).zeros(12);
  File fv;
  OpenBytes(fv, v1vec.b);
  Param pv;
  EXPECT_FALSE(pv.load(fv));
  EXPECT_TRUE(TextIs(pv.name, u"n"));

  // Version 0: 8-bit texts; a text value is a 256-byte field.
  Bytes v0;
  v0.u8(0).u8(PARAM_STR).u32(1).raw("k\0", 2).name("grass", 256);
  File f0;
  OpenBytes(f0, v0.b);
  Param p0;
  ASSERT_TRUE(p0.load(f0));
  EXPECT_TRUE(TextIs(p0.value.text, u"grass"));
  // The value has no length of its own, so reaching the end shows that the whole 256-byte field
  // was consumed and not just "grass".
  EXPECT_TRUE(f0.atEnd());

  // Version 3 resets and fails.
  Bytes v3;
  v3.u8(3).u8(1).u32(0).u32(5);
  File f3;
  OpenBytes(f3, v3.b);
  // Starts with a nonzero value and a name, so that anything the failed load leaves behind would
  // show.
  Param p3 = Real(4);
  EXPECT_FALSE(p3.load(f3));
  EXPECT_EQ(p3.type, UInt(PARAM_BOOL));
  EXPECT_EQ(p3.name.length, 0);
  EXPECT_EQ(p3.value.data[0], 0);

  // The oldest form: a 40-byte name, the value; other types take nothing.
  Bytes old;
  // Two records stand back to back. If the Vec took value bytes, its load would run past the end
  // of the file.
  old.u8(PARAM_INT).name("count", 40).u32(42).u8(PARAM_VEC).name("v", 40);
  File fo;
  OpenBytes(fo, old.b);
  Param po, pv2;
  ASSERT_TRUE(po.loadOld(fo));
  EXPECT_EQ(po.asInt(), 42);
  EXPECT_TRUE(TextIs(po.name, u"count"));
  ASSERT_TRUE(pv2.loadOld(fo));
  EXPECT_TRUE(fo.atEnd());
}

TEST(Param, TruncatedRecordsFail) {
  Param v = Make(PARAM_STR, u"name");
  v.value.text = u"a longer text";
  File out;
  ASSERT_TRUE(out.openGrowingMemory(64));
  ASSERT_TRUE(v.save(out));
  std::vector<Byte> whole = Contents(out);
  // Tries each proper prefix, from no bytes up to one byte short of the full record.
  for (size_t n = 0; n < whole.size(); n++) {
    std::vector<Byte> cut(whole.begin(), whole.begin() + Long(n));
    File in;
    OpenBytes(in, cut);
    Param p;
    EXPECT_FALSE(p.load(in)) << n;
  }
}
