/*
 * Checks text widths, the character under an offset and line splitting against a small font built
 * in memory, and the lookup of text codes by position. The fixture loads the font and points the
 * style at it, so expected widths follow from glyph advances, the pixel scale and the letter gap.
 * The split helper turns its result into a string that a table of cases can compare.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/graphics/text_draw.h"
#include "engine/graphics/text_style.h"
#include "font_fixture.h"

using namespace OE;
using namespace fonts;

namespace {

// A 32-pixel font: A (20) and V (18) that kern by -2, letters a to z of advance 10 that do not
// kern, and a space of 8.
class TextMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Glyph> glyphs;
    Glyph a = MakeGlyph(u'A', 20, 0, BAND_EMPTY), v = MakeGlyph(u'V', 18, BAND_EMPTY, 0);
    a.bands[0][1] = 4, v.bands[0][0] = 1;  // one band with a gap of 5
    glyphs.push_back(a);
    glyphs.push_back(v);
    for (Char c = u'a'; c <= u'z'; c++) glyphs.push_back(MakeGlyph(c, 10, BAND_EMPTY, BAND_EMPTY));
    glyphs.push_back(MakeGlyph(u' ', 8, BAND_EMPTY, BAND_EMPTY));
    font = std::make_unique<Font>();
    ASSERT_TRUE(LoadFont(*font, Font32(glyphs)));
    // The defaults must be set before the style is built, because a new style takes its size and
    // spacing from them.
    SetDefaultTextStyle();
    style = TextStyle();
    style.font = font.get();
  }

  // Lines of the split as (offset, length) pairs, checking that each start lies at its offset.
  std::string split(const Char* t, float width, Int mode) {
    _Memc<SplitLine>& lines = SplitTextLines(SplitLineBuffer, t, style, width, mode);
    std::string r;
    for (Int i = 0; i < lines.count; i++) {
      EXPECT_EQ(lines[i].start, t + lines[i].offset);
      r += "{" + std::to_string(lines[i].offset) + "," + std::to_string(lines[i].length) + "}";
    }
    EXPECT_EQ(style.lineCount(t, width, mode), lines.count);
    return r;
  }

  std::unique_ptr<Font> font;
  TextStyle style;
  // One font pixel is 0.08 / 32 = 0.0025 units and a gap 0.0048, so a letter steps 0.025 + 0.0048
  // = 0.0298.
  const float sx = 0.08f / 32, gap = 0.06f * 0.08f;
  const float letter = 10 * sx + gap;  // pen step of a letter
};

}  // namespace

TEST_F(TextMeasure, WidthsOfKnownStrings) {
  EXPECT_FLOAT_EQ(style.textWidth(u"A"), 20 * sx);
  // The gap lies only between the characters: 36 * 0.0025 + 0.0048 = 0.0948.
  EXPECT_FLOAT_EQ(style.textWidth(u"AV"), (20 - 2 + 18) * sx + gap) << "kerned by -2 pixels";
  EXPECT_FLOAT_EQ(style.textWidth("AV"), (20 - 2 + 18) * sx + gap);
  EXPECT_FLOAT_EQ(style.textWidth(Str(u"AV")), (20 - 2 + 18) * sx + gap);
  EXPECT_FLOAT_EQ(style.textWidth(u"AV", 1), 20 * sx);
  EXPECT_FLOAT_EQ(style.textWidth(u"AV", 99), style.textWidth(u"AV"));
  EXPECT_EQ(style.textWidth(u"AV", 0), 0);
  EXPECT_EQ(style.textWidth(u""), 0);
  EXPECT_EQ(style.textWidth(static_cast<const Char*>(nullptr)), 0);
  EXPECT_FLOAT_EQ(style.textWidth(u"ab c"), (10 + 10 + 8 + 10) * sx + 3 * gap);

  style.mode = TEXT_PROPORTIONAL;
  EXPECT_FLOAT_EQ(style.textWidth(u"AV"), (20 + 18) * sx + gap);
  style.mode = TEXT_FIXED;
  // In fixed mode the last character has its gap too: five here, where the other modes would count
  // four.
  EXPECT_FLOAT_EQ(style.textWidth(u"AVabc"), 5 * gap) << "fixed cells whatever the glyphs";
  EXPECT_FLOAT_EQ(style.textWidth(u"AVabc", 2), 2 * gap);

  // An empty font measures only the gaps.
  Font empty;
  style.font = &empty;
  // Fixed mode would count a third gap, after the last letter.
  style.mode = TEXT_KERNED;
  EXPECT_FLOAT_EQ(style.textWidth(u"abc"), 2 * gap);
}

TEST_F(TextMeasure, CharacterUnderAnOffset) {
  struct Case {
    const Char* text;
    float x;
    Bool half;
    Int index;
  } cases[] = {
      {u"abcd", 0, false, 0},
      {u"abcd", 0, true, 0},
      {u"abcd", 10, false, 4},
      {u"abcd", 2 * letter - 0.001f, false, 1},  // only characters that fit entirely
      {u"abcd", 2 * letter + 0.001f, false, 2},
      {u"abcd", letter / 2 + 0.001f, true, 1},   // rounded to the nearest boundary
      {u"abcd", letter / 2 - 0.001f, true, 0},
      {u"", 1, false, 0},
      {nullptr, 1, false, 0},
  };
  // Without half, a character counts once its whole step of 0.0298 lies before x; with half, once
  // 0.0149 does. An x past the end gives the text length.
  for (const Case& c : cases) EXPECT_EQ(style.charIndexAt(c.text, c.x, c.half), c.index) << c.x << " " << c.half;
}

TEST_F(TextMeasure, SplitModes) {
  // The extra 0.001 keeps rounding from deciding whether the fifth letter fits.
  float five = 5 * letter + 0.001f;  // five letters fit
  struct Case {
    const Char* text;
    float width;
    Int mode;
    // Each pair is offset and length; a length of -1 means the line runs to the end of the text. A
    // word split drops the space at a break, so {0,3}{4,5} skips offset 3.
    const char* lines;
  } cases[] = {
      {u"abc defgh ij", five, SPLIT_WORDS, "{0,3}{4,5}{10,2}"},
      {u"abcdefghij kl", five, SPLIT_WORDS, "{0,10}{11,2}"},  // the long word runs over
      {u"abcdefghij kl", five, SPLIT_WORDS_BREAK, "{0,5}{5,5}{11,2}"},
      {u"abc defgh ij", five, SPLIT_CHARS, "{0,5}{5,5}{10,2}"},  // spaces do not matter
      {u"ab", 0, SPLIT_WORDS_BREAK, "{0,1}{1,1}"},            // at least one character a line
      {u"ab", 0, SPLIT_CHARS, "{0,1}{1,1}"},
      {u"ab\ncd", 1, SPLIT_WORDS, "{0,2}{3,2}"},
      {u"ab\n\ncd", 1, SPLIT_WORDS, "{0,2}{3,0}{4,2}"},
      {u"ab\ncd", 1, SPLIT_LINE_FEEDS, "{0,2}{3,-1}"},
      {u"abcdefghijkl", 0.001f, 7, "{0,-1}"},
      {u"", 1, SPLIT_WORDS, ""},
      {nullptr, 1, SPLIT_LINE_FEEDS, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split(c.text, c.width, c.mode), c.lines) << "mode " << c.mode << " width " << c.width;
}

TEST(TextCodes, FindTheRecordInEffect) {
  const Char* t = u"abcdef";
  TextCode codes[3] = {};
  // The records are in order of position and two share one: at t + 1 the first of the pair is
  // found, index 0, but at t + 2 the last one passed, index 1.
  codes[0].position = t + 1;
  codes[1].position = t + 1;
  codes[2].position = t + 3;
  EXPECT_EQ(FindTextCode(codes, 3, t), -1);
  EXPECT_EQ(FindTextCode(codes, 3, t + 1), 0);
  EXPECT_EQ(FindTextCode(codes, 3, t + 2), 1);
  EXPECT_EQ(FindTextCode(codes, 3, t + 3), 2);
  EXPECT_EQ(FindTextCode(codes, 3, t + 5), 2);
  EXPECT_EQ(FindTextCode(nullptr, 0, t), -1);
}
