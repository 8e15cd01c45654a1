/*
 * Checks how a DataMember descriptor, made of a type code, a byte offset and a size, reads, writes
 * and compares one field of a plain record. MEMBER measures a field inside the global Proto, and
 * the resulting offset then applies to any other Record. Fill gives a record known values and
 * TextCases lists the text expected for them, so the text, round-trip and null tests walk the same
 * table. The sorting tests pass their descriptor to the comparison function through a file-level
 * pointer. The image test works on the shared Images cache and empties it as its last step.
 */
#include "engine/core/data_member.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/app/keyboard.h"
#include "engine/core/date_time.h"
#include "engine/core/sort.h"
#include "engine/graphics/image_cache.h"
#include "text_helpers.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

// A record with a member of every kind.
struct Record {
  Char text[8];
  const Char* textPtr;
  Char8 narrow[8];
  const Char8* narrowPtr;
  Str str;
  NarrowStr narrowStr;
  Bool flag;
  std::int8_t i8;
  Short i16;
  Int i32;
  Long i64;
  Byte u8;
  UShort u16;
  UInt u32;
  ULong u64;
  float f;
  double d;
  UInt hex;
  Vec2 v2;
  DoubleVec2 dv2;
  Vec v;
  DoubleVec dv;
  Vec4 v4;
  DoubleVec4 dv4;
  VecI2 vi2;
  VecI vi;
  ByteVec4 b4;
  VecI4 vi4;
  Byte color[4];
  Image image;
  Image* imagePtr;
  ImagePtr handle;
  DateTime date;
  KeyShortcut key;
  Bool check;
  UInt checkUInt;
  // Three bytes, a size that the integer, real, vector and colour codes are expected to refuse;
  // UnknownSizesAndCodes aims its bad descriptors here.
  Byte three[3];

  // Zeroing comes after the members' own constructors, so pointers, strings, numbers and padding
  // start as zero bytes and untouched members of two records match under memcmp. The Image is then
  // constructed again in place, because the memset has wiped what its constructor had set.
  Record() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    new (&image) Image;
  }
};

// Serves only for measuring offsets and sizes; its values are never read.
Record Proto;

// The field must lie inside Proto, since the result is its distance in bytes from the start of
// that object.
UInt OffsetOf(const void* field) {
  return UInt(static_cast<const Byte*>(field) - reinterpret_cast<const Byte*>(&Proto));
}

// The size has to travel with the code because one code covers several widths: DATA_INT describes
// i8, i16, i32 and i64 alike, and DATA_REAL both f and d.
#define MEMBER(code, field) DataMember(code, OffsetOf(&Proto.field), UInt(sizeof(Proto.field)))

// Points into the record itself, so the result is good only as long as that record lives.
const Byte* Bytes(const Record& r, const DataMember& m) {
  return reinterpret_cast<const Byte*>(&r) + m.offset;
}

// A record filled with values whose texts are exact.
void Fill(Record& r) {
  // Ten bytes are four 2-byte characters and the terminator.
  std::memcpy(r.text, u"Lion", 10);
  r.textPtr = u"Zebra";
  std::strcpy(r.narrow, "Gnu");
  r.narrowPtr = "Hippo";
  r.str = u"Acacia";
  r.narrowStr = "Baobab";
  r.flag = true;
  r.i8 = -5;
  r.i16 = -300;
  r.i32 = -70000;
  r.i64 = -5000000000000;
  r.u8 = 250;
  // The unsigned samples lie above the signed maximum of their width, so a signed reading would
  // show: 65000 would come out as -536, and 250 in u8 as -6.
  r.u16 = 65000;
  r.u32 = 4000000000u;
  r.u64 = 18446744073709551615ull;
  r.f = 1.5f;
  r.d = 0.1;
  r.hex = 0xABCDEF12u;
  r.v2 = Vec2(1.5f, -2);
  r.dv2 = DoubleVec2(0.25, -1e-9);
  r.v = Vec(1, 2.125f, -3);
  r.dv = DoubleVec(123456.5, 0, -0.5);
  r.v4 = Vec4(0.5f, 0.25f, 0, 1);
  r.dv4 = DoubleVec4(1, 2, 3, 0.001);
  r.vi2 = VecI2(3, -4);
  r.vi = VecI(-1, 0, 1);
  r.b4 = ByteVec4(1, 2, 3, 4);
  r.vi4 = VecI4(7, -8, 9, -10);
  // Four different bytes, so that the reversed order of the colour text can be seen.
  r.color[0] = 1;
  r.color[1] = 2;
  r.color[2] = 3;
  r.color[3] = 4;
  r.date.year = 2021;
  r.date.month = 3;
  r.date.day = 4;
  r.date.hour = 5;
  r.date.minute = 6;
  r.date.second = 7;
  r.key.modifiers = 1;
  r.key.kind = SHORTCUT_CHARACTER;
  r.key.key = u's';
  r.check = true;
  r.checkUInt = 9;
}

// A descriptor with the text it must give for a record prepared by Fill.
struct TextCase {
  DataMember m;
  const char16_t* text;
};

// The descriptors hold offsets, not addresses, so the same table works on filled, fresh and null
// records. Its texts must be kept in step with the values in Fill.
std::vector<TextCase> TextCases() {
  // Reals show three decimals when stored as float and nine as double: 1.5f gives "1.500" and 0.1
  // gives "0.100000000". Colour bytes 1, 2, 3, 4 read "4, 3, 2, 1". The image and check members
  // have no text and give an empty one.
  return {
      {MEMBER(DATA_CHAR, text), u"Lion"},
      {MEMBER(DATA_CHAR_PTR, textPtr), u"Zebra"},
      {MEMBER(DATA_CHAR8, narrow), u"Gnu"},
      {MEMBER(DATA_CHAR8_PTR, narrowPtr), u"Hippo"},
      {MEMBER(DATA_STR, str), u"Acacia"},
      {MEMBER(DATA_NARROW_STR, narrowStr), u"Baobab"},
      {MEMBER(DATA_BOOL, flag), u"1"},
      {MEMBER(DATA_INT, i8), u"-5"},
      {MEMBER(DATA_INT, i16), u"-300"},
      {MEMBER(DATA_INT, i32), u"-70000"},
      {MEMBER(DATA_INT, i64), u"-5000000000000"},
      {MEMBER(DATA_UINT, u8), u"250"},
      {MEMBER(DATA_UINT, u16), u"65000"},
      {MEMBER(DATA_UINT, u32), u"4000000000"},
      {MEMBER(DATA_UINT, u64), u"18446744073709551615"},
      {MEMBER(DATA_REAL, f), u"1.500"},
      {MEMBER(DATA_REAL, d), u"0.100000000"},
      {MEMBER(DATA_HEX, hex), u"0xABCDEF12"},
      {MEMBER(DATA_VEC2, v2), u"1.500, -2.000"},
      {MEMBER(DATA_VEC2, dv2), u"0.250000000, -0.000000001"},
      {MEMBER(DATA_VEC, v), u"1.000, 2.125, -3.000"},
      {MEMBER(DATA_VEC, dv), u"123456.500000000, 0.000000000, -0.500000000"},
      {MEMBER(DATA_VEC4, v4), u"0.500, 0.250, 0.000, 1.000"},
      {MEMBER(DATA_VEC4, dv4), u"1.000000000, 2.000000000, 3.000000000, 0.001000000"},
      {MEMBER(DATA_VECI2, vi2), u"3, -4"},
      {MEMBER(DATA_VECI, vi), u"-1, 0, 1"},
      {MEMBER(DATA_VECB4, b4), u"1, 2, 3, 4"},
      {MEMBER(DATA_VECB4, vi4), u"7, -8, 9, -10"},
      {MEMBER(DATA_COLOR, color), u"4, 3, 2, 1"},
      {MEMBER(DATA_DATE_TIME, date), u"2021-03-04 05:06:07"},
      {MEMBER(DATA_IMAGE, image), u""},
      {MEMBER(DATA_CHECK, check), u""},
      {MEMBER(DATA_CHECK_UINT, checkUInt), u""},
  };
}

}  // namespace

// Reads each table entry at the default precision, then covers precision, unterminated arrays and
// null pointers separately.
TEST(DataMember, TextOfEveryCode) {
  Record r;
  Fill(r);
  for (const TextCase& c : TextCases())
    EXPECT_EQ(U(c.m.asText(&r)), c.text) << "code " << c.m.type << " size " << c.m.size;

  // The shortcut's own text.
  DataMember key = MEMBER(DATA_SHORTCUT, key);
  EXPECT_EQ(U(key.asText(&r)), U(r.key.asText()));
  // Without this the comparison above would also hold if both texts were empty.
  EXPECT_FALSE(key.asText(&r).length == 0);

  // Precision of a single real: the default below -9, else the digits asked for.
  DataMember f = MEMBER(DATA_REAL, f), d = MEMBER(DATA_REAL, d);
  EXPECT_EQ(U(f.asText(&r, 1)), u"1.5");
  // No decimals means rounding, not cutting: 1.5 becomes "2".
  EXPECT_EQ(U(f.asText(&r, 0)), u"2");
  EXPECT_EQ(U(d.asText(&r, 2)), u"0.10");
  EXPECT_EQ(U(d.asText(&r, -10)), u"0.100000000");

  // Text held in the record is read only up to the end of its array.
  Record full;
  // All eight elements are used, which leaves no terminator inside the array.
  for (Int i = 0; i < 8; i++) full.text[i] = u'a';
  for (Int i = 0; i < 8; i++) full.narrow[i] = 'b';
  EXPECT_EQ(U(MEMBER(DATA_CHAR, text).asText(&full)), u"aaaaaaaa");
  EXPECT_EQ(U(MEMBER(DATA_CHAR8, narrow).asText(&full)), u"bbbbbbbb");
  // Null pointers read as empty.
  EXPECT_EQ(MEMBER(DATA_CHAR_PTR, textPtr).asText(&full).length, 0);
  EXPECT_EQ(MEMBER(DATA_CHAR8_PTR, narrowPtr).asText(&full).length, 0);
}

// Stores each expected text into a fresh record and reads it back. Where the representation is
// exact, the member's bytes must also equal those that Fill wrote.
TEST(DataMember, TextRoundTrips) {
  Record r;
  Fill(r);
  for (const TextCase& c : TextCases()) {
    // The last condition relies on the numeric order of the codes: whatever is numbered from
    // DATA_IMAGE upward is skipped here, including a code added later at the end.
    if (c.m.type == DATA_CHAR_PTR || c.m.type == DATA_CHAR8_PTR || c.m.type == DATA_HEX ||
        c.m.type >= DATA_IMAGE)
      continue;  // not stored from text
    Record back;
    c.m.fromText(&back, c.text);
    EXPECT_EQ(U(c.m.asText(&back)), c.text) << "code " << c.m.type << " size " << c.m.size;
    // Strings own buffers; doubles scanned from 9 digits land within an ulp or two.
    Bool doubles = c.m.type >= DATA_REAL && c.m.type <= DATA_VEC4 && c.m.size % 8 == 0;
    if (c.m.type != DATA_STR && c.m.type != DATA_NARROW_STR && !doubles) {
      // Equal text alone could hide a wrong stored value, so the raw bytes are compared too.
      EXPECT_EQ(std::memcmp(Bytes(back, c.m), Bytes(r, c.m), c.m.size), 0)
          << "code " << c.m.type << " size " << c.m.size;
    }
  }
  // A double keeps what its text says, beyond float precision.
  DataMember d = MEMBER(DATA_REAL, d);
  Record back;
  d.fromText(&back, u"0.123456789");
  // The tolerance is far below the spacing of floats near this value, about 7e-9, so a detour
  // through float would fail.
  EXPECT_NEAR(back.d, 0.123456789, 1e-15);
  DataMember dv = MEMBER(DATA_VEC, dv);
  dv.fromText(&back, u"1.000000001, -2.5, 3");
  // As a float this would collapse to exactly 1, because floats just above 1 are about 1.2e-7
  // apart.
  EXPECT_NEAR(back.dv.x, 1.000000001, 1e-15);
  EXPECT_EQ(back.dv.y, -2.5);
  EXPECT_EQ(back.dv.z, 3.0);
  // Integers beyond Int keep their value in wide and unsigned members; past the type's range
  // they are clamped.
  MEMBER(DATA_UINT, u32).fromText(&back, u"3000000000");
  EXPECT_EQ(back.u32, 3000000000u);
  MEMBER(DATA_INT, i64).fromText(&back, u"-9007199254740993");
  // The text is -(2^53 + 1), which a double cannot hold; the expected result is the neighbouring
  // -2^53, as when the number passes through a double on its way to the 64-bit member.
  EXPECT_EQ(back.i64, -9007199254740992ll);
  MEMBER(DATA_INT, i64).fromText(&back, u"1e30");
  EXPECT_EQ(back.i64, std::numeric_limits<Long>::max());
  MEMBER(DATA_UINT, u64).fromText(&back, u"0x123456789A");
  // Hexadecimal text is accepted, and a value wider than 32 bits keeps its high part.
  EXPECT_EQ(back.u64, 0x123456789Aull);
  MEMBER(DATA_INT, i32).fromText(&back, u"-7");
  EXPECT_EQ(back.i32, -7);

  // Arrays take at most what fits and stay terminated; 8-bit text gets "?" for what the code
  // page lacks.
  MEMBER(DATA_CHAR, text).fromText(&back, u"0123456789");
  // Eight elements hold seven characters and the terminator, so "789" is dropped.
  EXPECT_EQ(U(back.text), u"0123456");
  MEMBER(DATA_CHAR8, narrow).fromText(&back, u"ab\u4E2Dcdefghij");
  // The one character outside the code page takes one place as "?", which leaves room for "cdef"
  // before the terminator.
  EXPECT_STREQ(back.narrow, "ab?cdef");
  // 64-bit integers: code 8 extends the sign, code 9 keeps a zero high word.
  MEMBER(DATA_INT, i64).fromText(&back, u"-2");
  EXPECT_EQ(back.i64, -2);
  MEMBER(DATA_UINT, u64).fromText(&back, u"-2");
  // As a 32-bit value -2 is 0xFFFFFFFE, and it is widened without its sign.
  EXPECT_EQ(back.u64, 0xFFFFFFFEull);
  // Codes that are not stored from text.
  Record untouched;
  for (DataMember m : {MEMBER(DATA_HEX, hex), MEMBER(DATA_DATE_TIME, date), MEMBER(DATA_SHORTCUT, key),
                       MEMBER(DATA_CHECK, check), MEMBER(DATA_CHECK_UINT, checkUInt)}) {
    m.fromText(&untouched, u"1");
    // The temporary Record lives until the end of the full expression, so the pointer into it is
    // still valid while memcmp runs.
    EXPECT_EQ(std::memcmp(Bytes(untouched, m), Bytes(Record(), m), m.size), 0) << m.type;
  }
}

// A code with a size it does not support, or an unknown code, must read as empty, false or zero,
// compare as equal and store nothing.
TEST(DataMember, UnknownSizesAndCodes) {
  Record r;
  Fill(r);
  // The value 7 differs from what the stores below would leave, so a stray write shows up.
  std::memset(r.three, 7, 3);
  const Byte threeBefore[3] = {7, 7, 7};
  const Char* ptrBefore = r.textPtr;
  // Codes 0 and 26 stand for no known kind. The 4-byte pointer entry is wrong only where pointers
  // take 8 bytes, so the list presumes a 64-bit build.
  std::vector<DataMember> bad = {
      DataMember(DATA_INT, OffsetOf(&Proto.three), 3), DataMember(DATA_UINT, OffsetOf(&Proto.three), 3),
      DataMember(DATA_REAL, OffsetOf(&Proto.three), 3), DataMember(DATA_VEC, OffsetOf(&Proto.three), 3),
      DataMember(DATA_COLOR, OffsetOf(&Proto.three), 3), DataMember(0, OffsetOf(&Proto.three), 3),
      DataMember(26, OffsetOf(&Proto.three), 3),
      // A pointer member described with the 32-bit size of another platform.
      DataMember(DATA_CHAR_PTR, OffsetOf(&Proto.textPtr), 4),
      DataMember(DATA_STR, OffsetOf(&Proto.str), 12)};
  for (const DataMember& m : bad) {
    EXPECT_EQ(m.asText(&r).length, 0) << m.type;
    EXPECT_FALSE(m.asBool(&r)) << m.type;
    EXPECT_EQ(m.asInt(&r), 0) << m.type;
    Vec4 c = m.asColor(&r);
    EXPECT_TRUE(c.x == 0 && c.y == 0 && c.z == 0 && c.w == 0) << m.type;
    m.fromText(&r, u"12");
    m.fromInt(&r, 12);
    m.fromBool(&r, true);
    m.fromColor(&r, Vec4(1, 1, 1, 1));
    EXPECT_EQ(std::memcmp(r.three, threeBefore, 3), 0) << m.type;
    Record other;
    // The other record is zeroed while r holds sevens and texts, so a result of 0 means that the
    // contents were not compared.
    EXPECT_EQ(m.compare(&r, &other), 0);
  }
  // Had the mismatched pointer and string descriptors written anything, these two members would
  // have changed.
  EXPECT_EQ(r.textPtr, ptrBefore);
  EXPECT_EQ(U(r.str), u"Acacia");
  // The pointer sizes of this platform.
  EXPECT_EQ(U(MEMBER(DATA_CHAR_PTR, textPtr).asText(&r)), u"Zebra");
  EXPECT_EQ(MEMBER(DATA_CHAR_PTR, textPtr).size, UInt(sizeof(void*)));
}

// Readers return their empty value and writers do nothing for a null record, whatever the code.
TEST(DataMember, NullRecords) {
  for (const TextCase& c : TextCases()) {
    EXPECT_EQ(c.m.asText(nullptr).length, 0);
    EXPECT_FALSE(c.m.asBool(nullptr));
    EXPECT_EQ(c.m.asInt(nullptr), 0);
    EXPECT_EQ(c.m.asColor(nullptr).w, 0);
    EXPECT_EQ(c.m.checkState(nullptr), 0);
    EXPECT_EQ(c.m.asImage(nullptr), nullptr);
    c.m.fromText(nullptr, u"1");
    c.m.fromInt(nullptr, 1);
    c.m.fromBool(nullptr, true);
    c.m.fromColor(nullptr, Vec4(1, 1, 1, 1));
    Record r;
    // One null side is enough to make the result 0, in either position.
    EXPECT_EQ(c.m.compare(nullptr, &r), 0);
    EXPECT_EQ(c.m.compare(&r, nullptr), 0);
  }
}

// Bool and Int readings for one member of many kinds, then the edge values where the two
// conversions are easiest to break.
TEST(DataMember, BoolAndIntReadings) {
  Record r;
  Fill(r);
  // Vectors and colours give their first component as Int: 1.5 reads 1, 123456.5 reads 123456, and
  // the first colour byte in memory reads 1. Wide integers keep their low 32 bits, so
  // -5000000000000 reads -658067456. "Lion" is true as Bool but 0 as Int.
  struct {
    DataMember m;
    Bool b;
    Int i;
  } filled[] = {
      {MEMBER(DATA_CHAR, text), true, 0},  {MEMBER(DATA_STR, str), true, 0},
      {MEMBER(DATA_BOOL, flag), true, 1},  {MEMBER(DATA_INT, i8), true, -5},
      {MEMBER(DATA_INT, i64), true, Int(UInt(ULong(-5000000000000ll)))},
      {MEMBER(DATA_UINT, u8), true, 250},  {MEMBER(DATA_UINT, u16), true, 65000},
      {MEMBER(DATA_UINT, u32), true, Int(4000000000u)},
      {MEMBER(DATA_REAL, f), true, 1},     {MEMBER(DATA_HEX, hex), true, Int(0xABCDEF12u)},
      {MEMBER(DATA_VEC2, v2), true, 1},    {MEMBER(DATA_VEC, dv), true, 123456},
      {MEMBER(DATA_VECI2, vi2), true, 3},  {MEMBER(DATA_VECB4, b4), true, 1},
      {MEMBER(DATA_VECB4, vi4), true, 7},  {MEMBER(DATA_COLOR, color), true, 1},
      {MEMBER(DATA_SHORTCUT, key), true, 1}, {MEMBER(DATA_DATE_TIME, date), false, 0},
      {MEMBER(DATA_CHECK, check), false, 0},
  };
  for (auto& c : filled) {
    EXPECT_EQ(c.m.asBool(&r), c.b) << c.m.type << " " << c.m.size;
    EXPECT_EQ(c.m.asInt(&r), c.i) << c.m.type << " " << c.m.size;
  }

  // The edges of the Bool reading.
  Record z;
  EXPECT_TRUE(MEMBER(DATA_CHAR, text).asBool(&z)) << "an empty array held in the record";
  EXPECT_TRUE(MEMBER(DATA_CHAR8, narrow).asBool(&z));
  EXPECT_FALSE(MEMBER(DATA_STR, str).asBool(&z)) << "a string without buffer";
  EXPECT_FALSE(MEMBER(DATA_CHAR_PTR, textPtr).asBool(&z));
  z.str = u"0.5";
  // Text that is a number counts by its whole part, so "0.5" is false, while "x" below is no
  // number and is true.
  EXPECT_FALSE(MEMBER(DATA_STR, str).asBool(&z));
  z.str = u"x";
  EXPECT_TRUE(MEMBER(DATA_STR, str).asBool(&z));
  // Negative zero has its sign bit set, so a test of the raw bytes would wrongly call it true; the
  // value is what counts.
  z.v2 = Vec2(-0.0f, -0.0f);
  z.f = -0.0f;
  EXPECT_FALSE(MEMBER(DATA_VEC2, v2).asBool(&z));
  EXPECT_FALSE(MEMBER(DATA_REAL, f).asBool(&z));
  float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN differs from zero and therefore reads as true, also when only the last component holds it.
  z.v2 = Vec2(0, nan);
  z.f = nan;
  z.dv = DoubleVec(0, 0, double(nan));
  EXPECT_TRUE(MEMBER(DATA_VEC2, v2).asBool(&z));
  EXPECT_TRUE(MEMBER(DATA_REAL, f).asBool(&z));
  EXPECT_TRUE(MEMBER(DATA_VEC, dv).asBool(&z));

  // Int readings: texts through the number scanner, reals truncated toward zero.
  z.str = u"42abc";
  EXPECT_EQ(MEMBER(DATA_STR, str).asInt(&z), 42);
  z.d = -2.9;
  // Rounding down would give -3 here.
  EXPECT_EQ(MEMBER(DATA_REAL, d).asInt(&z), -2);
  z.d = 1e30;  // beyond Int: the processor's out-of-range value, no undefined cast
  EXPECT_EQ(MEMBER(DATA_REAL, d).asInt(&z), Int(0x80000000u));
  z.i16 = -2;
  EXPECT_EQ(MEMBER(DATA_INT, i16).asInt(&z), -2);
  z.u16 = UShort(-2);
  // The same bits as the -2 above, but widened without a sign.
  EXPECT_EQ(MEMBER(DATA_UINT, u16).asInt(&z), 65534);

  // Check states.
  EXPECT_EQ(MEMBER(DATA_CHECK, check).checkState(&r), 1);
  // The stored value is 9, yet the state is 2; the Bool member above gives 1 when set.
  EXPECT_EQ(MEMBER(DATA_CHECK_UINT, checkUInt).checkState(&r), 2);
  EXPECT_EQ(MEMBER(DATA_CHECK, check).checkState(&z), 0);
  // The flag is true, but a code that is no check kind has state 0.
  EXPECT_EQ(MEMBER(DATA_BOOL, flag).checkState(&r), 0);

  EXPECT_TRUE(DataMember::columnDefault(DATA_STR));
  EXPECT_FALSE(DataMember::columnDefault(DATA_BOOL));
  EXPECT_FALSE(DataMember::columnDefault(DATA_VEC4));
  EXPECT_TRUE(DataMember::columnDefault(DATA_VECI2));
  EXPECT_FALSE(DataMember::columnDefault(DATA_SHORTCUT));
  EXPECT_TRUE(DataMember::columnDefault(DATA_CHECK));
  EXPECT_TRUE(MEMBER(DATA_NARROW_STR, narrowStr).isText());
  EXPECT_FALSE(MEMBER(DATA_BOOL, flag).isText());
}

// Stores a Bool, an Int or a colour into members of other kinds, where a single value fills every
// component.
TEST(DataMember, ValueStores) {
  Record r;
  // A Bool into a colour sets every byte to 255.
  DataMember color = MEMBER(DATA_COLOR, color);
  color.fromBool(&r, true);
  EXPECT_EQ(U(color.asText(&r)), u"255, 255, 255, 255");
  color.fromInt(&r, 0x1234);
  // Only the low byte 0x34, which is 52, goes into each of the four bytes.
  EXPECT_EQ(U(color.asText(&r)), u"52, 52, 52, 52");

  MEMBER(DATA_STR, str).fromBool(&r, true);
  EXPECT_EQ(U(r.str), u"1");
  MEMBER(DATA_CHAR, text).fromInt(&r, -17);
  EXPECT_EQ(U(r.text), u"-17");
  MEMBER(DATA_INT, i64).fromInt(&r, -3);
  EXPECT_EQ(r.i64, -3);
  MEMBER(DATA_UINT, u16).fromInt(&r, 70000);
  // The value wraps to the member's width: 70000 - 65536 = 4464.
  EXPECT_EQ(r.u16, UShort(70000));
  MEMBER(DATA_VEC, dv).fromInt(&r, 6);
  EXPECT_EQ(r.dv.y, 6.0);
  MEMBER(DATA_VECI, vi).fromBool(&r, true);
  EXPECT_EQ(r.vi, VecI(1, 1, 1));
  MEMBER(DATA_VECB4, b4).fromInt(&r, 258);
  // An Int store wraps, 258 - 256 = 2, whereas a colour store clamps.
  EXPECT_EQ(r.b4, ByteVec4(2, 2, 2, 2));
  MEMBER(DATA_BOOL, flag).fromInt(&r, 5);
  EXPECT_TRUE(r.flag);
  MEMBER(DATA_REAL, f).fromInt(&r, -4);
  EXPECT_EQ(r.f, -4.0f);

  // Colours: rounded half away from zero and clamped for integers.
  DataMember vi = MEMBER(DATA_VECI, vi);
  vi.fromColor(&r, Vec4(0.5f, 1.5f, -1, 1));
  // 0.5 * 255 = 127.5 rounds to 128, 1.5 is clamped to 255 and -1 to 0. The fourth component has
  // no place in a three-component member.
  EXPECT_EQ(r.vi, VecI(128, 255, 0));
  Vec4 c = vi.asColor(&r);
  // Reading back gives 128 / 255, about 0.502, not the 0.5 that was stored.
  EXPECT_FLOAT_EQ(c.x, 128 * (1.0f / 255));
  EXPECT_EQ(c.w, 1);
  MEMBER(DATA_VECB4, b4).fromColor(&r, Vec4(0, 0.2f, 0.6f, 1));
  EXPECT_EQ(r.b4, ByteVec4(0, 51, 153, 255));
  MEMBER(DATA_VEC, v).fromColor(&r, Vec4(0.1f, 0.2f, 0.3f, 0.4f));
  // Real members take the components unscaled.
  EXPECT_EQ(r.v.z, 0.3f);
  c = MEMBER(DATA_VEC, v).asColor(&r);
  // The 0.4 passed in was dropped, and a member without a fourth component reports 1.
  EXPECT_EQ(c.w, 1);
  MEMBER(DATA_VEC4, dv4).fromColor(&r, Vec4(0.5f, 0.25f, 0.125f, 1));
  // The components are sums of powers of two, so float and double hold them exactly and equality
  // can be tested.
  EXPECT_EQ(r.dv4.z, 0.125);
  color.fromColor(&r, Vec4(1, 0, 0.5f, 1));
  Vec4 back = color.asColor(&r);
  EXPECT_EQ(back.x, 1);
  EXPECT_EQ(back.y, 0);
  // One byte step is 1/255, about 0.0039, so the nearest byte lies within 0.002 of 0.5.
  EXPECT_NEAR(back.z, 0.5f, 0.003f);
  r.flag = true;
  EXPECT_EQ(MEMBER(DATA_BOOL, flag).asColor(&r).w, 1);

  // Colour text: bytes listed from the last to the first, and stored back in memory order.
  Record bytes;
  color.fromText(&bytes, u"4, 3, 2, 1");
  EXPECT_EQ(bytes.color[0], 1);
  EXPECT_EQ(bytes.color[3], 4);
}

// With callbacks set, each reading starts from textFunc's text and each store hands a text to
// setFunc instead of touching the member.
TEST(DataMember, Callbacks) {
  Record r;
  // Static, so that the lambda below can write to it without capturing anything.
  static std::u16string stored;
  DataMember m = MEMBER(DATA_VECI, vi);
  m.textFunc = [](const void*) { return Str(u"7"); };
  m.setFunc = [](void*, const Char* text) { stored = text; };
  EXPECT_EQ(U(m.asText(&r)), u"7");
  EXPECT_TRUE(m.asBool(&r));
  // The member itself is still zero, so 7 can only have come from the callback.
  EXPECT_EQ(m.asInt(&r), 7);
  EXPECT_EQ(m.asColor(&r).x, 7);

  m.fromColor(&r, Vec4(0.5f, 1, 0, 1));
  // The callback receives all four components, although the member itself has three integers.
  EXPECT_EQ(stored, u"0.500, 1.000, 0.000, 1.000");
  m.fromBool(&r, true);
  EXPECT_EQ(stored, u"1");
  m.fromInt(&r, -9);
  EXPECT_EQ(stored, u"-9");
  m.fromText(&r, u"x y");
  EXPECT_EQ(stored, u"x y");
  EXPECT_EQ(r.vi, VecI(0, 0, 0)) << "the set callback replaces the store";

  // set() clears both callbacks.
  m.set(DATA_VECI, OffsetOf(&Proto.vi), UInt(sizeof(VecI)));
  // A descriptor that is set anew must not carry callbacks over from its former field.
  EXPECT_EQ(m.textFunc, nullptr);
  EXPECT_EQ(m.setFunc, nullptr);

  // Records compared by the callback's texts, case-insensitively.
  DataMember byName = MEMBER(DATA_STR, str);
  byName.textFunc = [](const void* rec) { return static_cast<const Record*>(rec)->str; };
  Record a, b;
  a.str = u"apple";
  b.str = u"BANANA";
  // By character codes "BANANA" would come first, as 'B' is 66 and 'a' is 97; ignoring case puts
  // "apple" first.
  EXPECT_EQ(byName.compare(&a, &b), -1);
  EXPECT_EQ(byName.compare(&b, &a), 1);
}

namespace {

// CompareRows has room for two rows only, so the member to compare by reaches it through this
// pointer. SortedRows sets it before each sort; it may point to a temporary descriptor and must
// not be used after that call. Two sorts cannot run at the same time.
const DataMember* SortBy;
// The sorted elements are themselves pointers to records, hence the double indirection.
Int CompareRows(const void* a, const void* b) {
  return SortBy->compare(*static_cast<Record* const*>(a), *static_cast<Record* const*>(b));
}

// The indexes of the rows after sorting them by the member.
std::vector<Int> SortedRows(std::vector<Record>& rows, const DataMember& m) {
  // Sorting pointers leaves the rows in place, so a pointer's distance from rows.data() is still
  // the row's original index.
  std::vector<Record*> p;
  for (Record& r : rows) p.push_back(&r);
  SortBy = &m;
  Sort(p.data(), Int(p.size()), Int(sizeof(Record*)), CompareRows);
  std::vector<Int> order;
  for (Record* r : p) order.push_back(Int(r - rows.data()));
  return order;
}

}  // namespace

TEST(DataMember, Sorting) {
  std::vector<Record> rows(4);
  const Int years[] = {2020, 2019, 2021, 2019};
  const Byte hours[] = {1, 5, 0, 2};
  const Byte colors[] = {9, 1, 5, 3};
  const char16_t* names[] = {u"delta", u"Alpha", u"charlie", u"BRAVO"};
  // 3000000000 does not fit a 32-bit Int; cut to that width it would turn negative and sort before
  // -7.
  const Long values[] = {5, -7, 3000000000ll, 0};
  for (size_t i = 0; i < 4; i++) {
    rows[i].date.year = years[i];
    rows[i].date.month = rows[i].date.day = 1;
    rows[i].date.hour = hours[i];
    std::memset(rows[i].color, colors[i], 4);
    rows[i].str = names[i];
    rows[i].i64 = values[i];
    rows[i].u32 = UInt(values[i]);
    // The first components are all equal, so the order is decided by the second.
    rows[i].v2 = Vec2(1, float(values[i]));
  }
  // A colour column keeps the rows in their order; dates sort by date and time.
  EXPECT_EQ(SortedRows(rows, MEMBER(DATA_COLOR, color)), (std::vector<Int>{0, 1, 2, 3}));
  // Rows 1 and 3 share the date in 2019; their hours 5 and 2 put row 3 first.
  EXPECT_EQ(SortedRows(rows, MEMBER(DATA_DATE_TIME, date)), (std::vector<Int>{3, 1, 0, 2}));
  EXPECT_EQ(SortedRows(rows, MEMBER(DATA_STR, str)), (std::vector<Int>{1, 3, 2, 0}));
  EXPECT_EQ(SortedRows(rows, MEMBER(DATA_INT, i64)), (std::vector<Int>{1, 3, 0, 2}));
  // Unsigned: -7 as a 32-bit value is the largest.
  EXPECT_EQ(SortedRows(rows, MEMBER(DATA_UINT, u32)), (std::vector<Int>{3, 0, 2, 1}));
  EXPECT_EQ(SortedRows(rows, MEMBER(DATA_VEC2, v2)), (std::vector<Int>{1, 3, 0, 2}));

  // A NaN component never differs: the next one decides.
  Record a, b;
  a.v = Vec(std::nanf(""), 1, 0);
  b.v = Vec(5, 2, 0);
  // The NaN against 5 counts as equal, then 1 < 2 gives -1.
  EXPECT_EQ(MEMBER(DATA_VEC, v).compare(&a, &b), -1);
  a.f = std::nanf("");
  EXPECT_EQ(MEMBER(DATA_REAL, f).compare(&a, &b), 0);
  a.b4 = ByteVec4(200, 0, 0, 0);
  b.b4 = ByteVec4(100, 0, 0, 0);
  // Read as a signed byte, 200 would be -56 and come before 100.
  EXPECT_EQ(MEMBER(DATA_VECB4, b4).compare(&a, &b), 1) << "bytes compare unsigned";
  a.narrow[0] = 'b';
  b.narrow[0] = 'A';
  EXPECT_EQ(MEMBER(DATA_CHAR8, narrow).compare(&a, &b), 1);
  EXPECT_EQ(MEMBER(DATA_CHAR_PTR, textPtr).compare(&a, &b), 0) << "null texts are empty";
}

// The three image kinds differ in ownership: an Image inside the record, a bare pointer and a
// handle, the last two loaded by file name.
TEST(DataMember, Images) {
  const TempFolder folder;
  std::string file = folder / "tree.gfx";
  {
    Image img;
    img.createSoft(2, 2, IMAGE_L8);
    ASSERT_TRUE(img.save(Str(file.c_str())));
  }
  Record r;
  DataMember inside = MEMBER(DATA_IMAGE, image);
  DataMember ptr = MEMBER(DATA_IMAGE_PTR, imagePtr);
  DataMember handle = MEMBER(DATA_IMAGE_HANDLE, handle);
  EXPECT_EQ(inside.asImage(&r), &r.image);
  EXPECT_EQ(ptr.asImage(&r), nullptr);
  EXPECT_EQ(ptr.asText(&r).length, 0);

  // The temporary Str lives until the call returns, which is as long as its data is needed.
  ptr.fromText(&r, Str(file.c_str()).data);
  ASSERT_NE(r.imagePtr, nullptr);
  EXPECT_EQ(ptr.asImage(&r), r.imagePtr);
  EXPECT_EQ(U(ptr.asText(&r)), U(Images.name(r.imagePtr)));
  EXPECT_GT(ptr.asText(&r).length, 0);

  handle.fromText(&r, Str(file.c_str()).data);
  // Loading the same file again yields the same image object, so the pointer and the handle share
  // it.
  EXPECT_EQ(r.handle.image, r.imagePtr);
  EXPECT_EQ(U(handle.asText(&r)), U(ptr.asText(&r)));
  handle.fromText(&r, u"/no/such/image.gfx");
  // A failed load clears the handle instead of keeping the earlier image.
  EXPECT_EQ(r.handle.image, nullptr);
  EXPECT_EQ(handle.asText(&r).length, 0);

  // The handle gives up its image before the cache is emptied. The bare imagePtr is not released
  // here and must not be used once Images.del() has run.
  r.handle.del();
  r.image.del();
  Images.del();
}
