/*
 * Checks the default values of a text style and how a style is loaded from a file. Files of
 * versions 0 to 3 are put together byte by byte, written to a temporary folder and loaded, whole
 * or damaged. The fixture sets the defaults before each test, since a failed load falls back to
 * them, and afterwards empties the caches that loading fills.
 */
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "font_fixture.h"
#include "tests/support/temp_folder.h"

using namespace OE;
using namespace fonts;

namespace {

void PutFloats(Bytes& b, std::initializer_list<float> v) {
  for (float f : v) PutFloat(b, f);
}

// A TXDS file: tag, version, the record of the version and the font name.
Bytes Txds(Int version, Byte mode, Byte shadow, Byte shade, const Byte color[4], const char* font) {
  Bytes b = {'T', 'X', 'D', 'S', Byte(version), mode, shadow};
  // From version 2 on the shade comes before the colour, and version 2 alone has a filler byte
  // after it. The record from mode to the last float is thus 32 bytes in versions 0 to 2 and 31 in
  // version 3.
  if (version >= 2) {
    b.push_back(shade);
    b.insert(b.end(), color, color + 4);
    if (version == 2) b.push_back(0xEE);
  } else {
    // The filler is 0xEE, so a loader that took it for the shade would give 238 instead of the
    // expected 230 or 99.
    b.push_back(version == 1 ? shade : 0xEE);  // version 0 stores no shade
    b.push_back(0xEE);
    b.insert(b.end(), color, color + 4);
  }
  PutFloats(b, {1, -1, 0.1f, 0.2f, 0.3f, 1.5f});
  uint32_t n = uint32_t(strlen(font));
  Put32(b, n);
  b.insert(b.end(), font, font + n);
  // Version 0 ends the name with a zero that the stored length does not count.
  if (version == 0) b.push_back(0);
  return b;
}

class TextStyleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextStyle();
  }
  // Fonts and styles are cached globally, so they are dropped here to keep one test's entries out
  // of the next.
  void TearDown() override { DeleteFonts(); }
  Str path(const std::string& name) const { return Str((dir / name).c_str()); }
  TempFolder dir;
};

}  // namespace

TEST(TextStyle, DefaultsBeforeAndAfterTheDisplay) {
  // Before the default values are set every new style is all zero.
  TextStyle saved = DefaultTextStyle;
  DefaultTextStyle = TextStyle(nullptr);
  TextStyle early;
  EXPECT_EQ(early.mode, 0);
  EXPECT_EQ(early.size.y, 0);
  EXPECT_EQ(early.font, nullptr);

  SetDefaultTextStyle();
  TextStyle s;
  EXPECT_EQ(s.mode, TEXT_KERNED);
  EXPECT_EQ(s.shadow, 255);
  EXPECT_EQ(s.shade, 230);
  EXPECT_EQ(s.color.r + s.color.g + s.color.b + s.color.a, 4 * 255);
  EXPECT_EQ(s.align.x, 0);
  EXPECT_FLOAT_EQ(s.size.y, 0.08f);
  EXPECT_FLOAT_EQ(s.space.x, 0.06f);
  EXPECT_FLOAT_EQ(s.space.y, 1.0f);
  EXPECT_EQ(s.font, &DefaultFont);
  EXPECT_EQ(s.edit, nullptr);
  // The default style is global, so later tests would see the change; failed EXPECT checks do not
  // stop the test before this line.
  DefaultTextStyle = saved;
}

TEST_F(TextStyleFiles, RecordOfEachVersion) {
  const Byte color[4] = {10, 20, 30, 40};
  struct Case {
    Int version;
    Byte shade;
    Color color;
  } cases[] = {
      {0, 230, Color(30, 20, 10, 40)},  // blue, green, red, alpha; no shade
      {1, 99, Color(30, 20, 10, 40)},
      {2, 99, Color(10, 20, 30, 40)},
      {3, 99, Color(10, 20, 30, 40)},  // 31 bytes: align follows the colour at once
  };
  for (const Case& c : cases) {
    WriteFile(dir / "s.txds", Txds(c.version, 1, 77, 99, color, ""));
    TextStyle s;
    // The file holds mode 1, so the check below passes only if the load overwrites this.
    s.mode = 9;
    ASSERT_TRUE(s.load(path("s.txds"))) << c.version;
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.shadow, 77);
    EXPECT_EQ(s.shade, c.shade) << c.version;
    EXPECT_EQ(s.color.r, c.color.r) << c.version;
    EXPECT_EQ(s.color.g, c.color.g);
    EXPECT_EQ(s.color.b, c.color.b);
    EXPECT_EQ(s.color.a, c.color.a);
    EXPECT_EQ(s.align.x, 1) << c.version;
    EXPECT_EQ(s.align.y, -1);
    EXPECT_FLOAT_EQ(s.size.x, 0.1f);
    EXPECT_FLOAT_EQ(s.size.y, 0.2f);
    EXPECT_FLOAT_EQ(s.space.x, 0.3f);
    EXPECT_FLOAT_EQ(s.space.y, 1.5f);
    EXPECT_EQ(s.font, &DefaultFont) << "no font name: the default font";
    EXPECT_EQ(s.edit, nullptr);
  }
}

TEST_F(TextStyleFiles, FontIsFoundBesideTheStyle) {
  const Byte color[4] = {1, 2, 3, 4};
  WriteFile(dir / "Small.font", Font32({MakeGlyph(u'A', 17)}));
  WriteFile(dir / "s.txds", Txds(3, 2, 0, 0, color, "Small.font"));
  WriteFile(dir / "old.txds", Txds(0, 2, 0, 0, color, "Small.font"));
  TextStyle s, old;
  ASSERT_TRUE(s.load(path("s.txds")));
  ASSERT_TRUE(old.load(path("old.txds")));
  ASSERT_NE(s.font, nullptr);
  EXPECT_NE(s.font, &DefaultFont);
  EXPECT_EQ(s.font, old.font) << "one cached font";
  EXPECT_EQ(s.font->glyph(u'A')->advance, 17);
  EXPECT_EQ(Fonts.elms(), 1);

  // The style cache loads by name too.
  TextStyle* cached = TextStyles.get(path("s.txds"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->font, s.font);
  // This empties both caches, so from here on only their counts are read, not the fonts or the
  // cached style.
  DeleteFonts();
  EXPECT_EQ(Fonts.elms(), 0);
  EXPECT_EQ(TextStyles.elms(), 0);
}

TEST_F(TextStyleFiles, DamagedFilesLeaveTheDefaultStyle) {
  const Byte color[4] = {1, 2, 3, 4};
  // Each damaged file starts from a valid one with a single fault. The first 20 bytes, for
  // instance, end after the two align floats, so the size is missing.
  Bytes good = Txds(3, 1, 2, 3, color, "");
  Bytes badTag = good;
  badTag[0] = 'x';
  Bytes badVersion = good;
  badVersion[4] = 4;
  Bytes longName = Txds(2, 1, 2, 3, color, "abc");
  longName.pop_back();  // the name is cut short
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {{"tag", badTag},
               {"version", badVersion},
               {"record", Bytes(good.begin(), good.begin() + 20)},
               {"name", longName},
               {"empty", {}}};
  for (const Case& c : cases) {
    WriteFile(dir / "bad.txds", c.bytes);
    TextStyle s;
    // Values unlike the defaults show that a failed load resets the style instead of leaving it as
    // it was.
    s.mode = 0;
    s.size = Vec2(5, 5);
    EXPECT_FALSE(s.load(path("bad.txds"))) << c.name;
    EXPECT_EQ(s.mode, TEXT_KERNED) << c.name;
    EXPECT_FLOAT_EQ(s.size.x, 0.08f) << c.name;
  }
  TextStyle s;
  s.size = Vec2(5, 5);
  EXPECT_FALSE(s.load(path("none.txds")));
  EXPECT_FLOAT_EQ(s.size.x, 0.08f);
}

TEST_F(TextStyleFiles, MissingFontEndsTheProgram) {
  const Byte color[4] = {1, 2, 3, 4};
  WriteFile(dir / "s.txds", Txds(3, 1, 2, 3, color, "Missing.font"));
  // The threadsafe style starts the test program anew for the child, which runs this test from its
  // beginning, set-up included.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TextStyle s;
        s.load(path("s.txds"));
      },
      testing::ExitedWithCode(255), "Can't load \"Missing.font\"");
}
