/*
 * Checks how a Font loads from FONT data and measures text, including what remains after a load
 * fails. Most tests assemble glyph records and pages as bytes in memory, load them through one
 * helper, then read the font's fields or call its measuring methods. The maps hold glyph indices
 * in file order, so a glyph's position in a test's list is the number expected from them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/memory.h"
#include "engine/app/app.h"
#include "engine/core/chars.h"
#include "font_fixture.h"

using namespace OE;
using namespace fonts;

namespace {

// A mismatch with expect is recorded without stopping, and the font is returned either way, so a
// test can inspect what a failed load left behind.
std::unique_ptr<Font> Loaded(const Bytes& b, Bool expect = true) {
  auto f = std::make_unique<Font>();
  EXPECT_EQ(LoadFont(*f, b), expect);
  return f;
}

Bytes SoftPage(Int w, Int h, Byte value) {
  Image img;
  img.createSoft(w, h, IMAGE_A8);
  std::memset(img.data, value, img.slice_pitch);
  return GfxBytes(img);
}

}  // namespace

TEST(Font, HeaderOfEachVersion) {
  // Version 0 stores 32, 2, 3: its two paddings serve for left and right and again for top and
  // bottom. Version 1 has all four paddings. Both leave the coverage color 0, which version 2
  // stores first.
  struct Case {
    Int version;
    Bytes header;
    Byte expect[6];
  } cases[] = {
      {0, {32, 2, 3}, {0, 32, 2, 3, 2, 3}},
      {1, {20, 1, 2, 3, 4}, {0, 20, 1, 2, 3, 4}},
      {2, {1, 24, 5, 6, 7, 8}, {1, 24, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    auto f = Loaded(FontBytes(c.version, c.header, {MakeGlyph(u'A', 10)}));
    Byte got[6] = {f->coverageColor, f->height, f->padLeft, f->padRight, f->padTop, f->padBottom};
    for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], c.expect[i]) << "version " << c.version << " b" << i;
    EXPECT_EQ(f->glyphs.count, 1);
  }
}

TEST(Font, MapsPreferTheFirstGlyphAndFallBack) {
  // Two glyphs for A, a star but no question mark, a Chinese character and a Polish letter.
  auto f = Loaded(Font32({MakeGlyph(u'A', 10), MakeGlyph(u'A', 11), MakeGlyph(u'*', 12), MakeGlyph(u'\u4E2D', 13),
                          MakeGlyph(u'\u0105', 14)}));
  EXPECT_EQ(f->wide[u'A'], 0);
  EXPECT_EQ(f->narrow[Byte('A')], 0);
  EXPECT_EQ(f->wide[u'\u4E2D'], 3);
  EXPECT_EQ(f->narrow[Byte(WideToNarrowChar(u'\u0105'))], 4) << "a code-page letter is in both maps";
  // Code 0 is left out because it maps to GLYPH_NONE, not to the star at index 2.
  for (Int i = 1; i < 256; i++)
    if (i != 'A' && i != '*' && i != Byte(WideToNarrowChar(u'\u0105'))) {
      ASSERT_EQ(f->narrow[i], 2) << i;
    }
  EXPECT_EQ(f->wide[u'B'], 2) << "unmapped characters draw as the star";
  EXPECT_EQ(f->wide[u'\u4E2E'], 2);
  EXPECT_EQ(f->wide[0], GLYPH_NONE);
  EXPECT_EQ(f->narrow[0], GLYPH_NONE);
  EXPECT_EQ(f->glyph(Char(0)), nullptr);
  EXPECT_EQ(f->glyph(u'B')->advance, 12);

  // The question mark wins over the others, wherever it stands.
  auto q = Loaded(Font32({MakeGlyph(u'.', 1), MakeGlyph(u'#', 2), MakeGlyph(u'*', 3), MakeGlyph(u'?', 4)}));
  EXPECT_EQ(q->wide[u'x'], 3);
  auto dot = Loaded(Font32({MakeGlyph(u'x', 1), MakeGlyph(u'.', 2)}));
  EXPECT_EQ(dot->wide[u'y'], 1);
}

TEST(Font, WithoutFallbackUnmappedCharactersHaveNoGlyph) {
  auto f = Loaded(Font32({MakeGlyph(u'A', 10), MakeGlyph(Char(0), 9)}));
  EXPECT_EQ(f->wide[u'B'], GLYPH_NONE);
  EXPECT_EQ(f->glyph(u'B'), nullptr);
  EXPECT_EQ(f->wide[0], GLYPH_NONE) << "a record without a character maps nothing";
  EXPECT_EQ(f->advance(1, u"B"), 0);
  EXPECT_EQ(f->advance(2, u"BA"), 0);
  // B adds nothing but does not end the measuring: 10 + 0 + 10.
  EXPECT_EQ(f->textWidthPixels(1, u"ABA", -1), 20);
}

TEST(Font, KerningIsHalfTheNarrowestGap) {
  Glyph a = MakeGlyph(u'A', 20, 0, BAND_EMPTY), v = MakeGlyph(u'V', 18, BAND_EMPTY, 0);
  // In "AV" the right side of A faces the left side of V. Band 1 has the smallest sum, 2 + 3 = 5,
  // and half of it in whole numbers is 2, so the kerning is -2. The smaller single values in bands
  // 3 and 5 to 7 do not count, as the other side is empty there.
  Byte right[8] = {4, 2, 3, BAND_EMPTY, 9, 0, 0, 0};
  Byte left[8] = {5, 3, 4, 1, BAND_EMPTY, BAND_EMPTY, BAND_EMPTY, BAND_EMPTY};
  for (int k = 0; k < 8; k++) a.bands[k][1] = right[k], v.bands[k][0] = left[k];
  auto f = Loaded(Font32({a, v, MakeGlyph(u'?', 8)}));
  // Sums 9, 5, 7 in bands 0 to 2; every other band has one side empty.
  EXPECT_EQ(f->kerning(u'A', u'V'), -2);
  EXPECT_EQ(f->kerning('A', 'V'), -2);
  EXPECT_EQ(f->kerning(u'V', u'A'), 0) << "no band has both sides";
  EXPECT_EQ(f->kerning(u'A', Char(0)), 0);

  // Mode 2 adds kerning between neighbours, mode 1 sums plain advances, and modes 0 and 7 give 0.
  // A count of -1 measures the whole string.
  struct Case {
    Int mode;
    const Char* text;
    Int n;
    Int pixels;
  } cases[] = {
      {2, u"AV", -1, 20 - 2 + 18},
      {1, u"AV", -1, 38},
      {0, u"AV", -1, 0},
      {2, u"AV", 1, 20},  // the last counted character adds no kerning
      {2, u"AVA", 2, 36},
      {2, u"AV", 0, 0},
      {2, u"", -1, 0},
      {2, nullptr, -1, 0},
      {7, u"AV", -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(f->textWidthPixels(c.mode, c.text, c.n), c.pixels) << c.mode << " " << c.n;
  EXPECT_EQ(f->textWidthPixels(2, "AV", -1), 36);
  EXPECT_EQ(f->advance(2, u"AV"), 18);
  EXPECT_EQ(f->advance(1, u"AV"), 20);
  EXPECT_EQ(f->advance(0, u"AV"), 0);
  EXPECT_EQ(f->advance(2, "AV"), 18);
}

TEST(Font, DamagedFilesFailCleanly) {
  Bytes good = Font32({MakeGlyph(u'A', 10), MakeGlyph(u'B', 11)}, {SoftPage(4, 4, 7)});
  auto ok = Loaded(good);
  ASSERT_EQ(ok->pages.count, 1);
  EXPECT_EQ(ok->pages[0].type, IMAGE_A8);

  Bytes badTag = good;
  badTag[0] = 'X';
  Bytes badVersion = good;
  badVersion[4] = 3;
  Bytes hugePages = Font32({});
  hugePages[11] = 0x7F;  // page count 0x7F000000
  Bytes hugeGlyphs = Font32({MakeGlyph(u'A', 10)});
  hugeGlyphs[18] = 0xFF, hugeGlyphs[19] = 0x7F;  // glyph count 0x7FFF0001
  // Tag, version, header and the two counts take 19 bytes; one whole 36-byte record and 20 bytes
  // of the second follow.
  Bytes shortGlyphs(good.begin(), good.begin() + 19 + 36 + 20);
  std::vector<Bytes> damaged = {badTag,
                                badVersion,
                                Bytes(good.begin(), good.begin() + 4),
                                Bytes(good.begin(), good.begin() + 8),
                                hugePages,
                                hugeGlyphs,
                                shortGlyphs,
                                {}};
  for (size_t i = 0; i < damaged.size(); i++) {
    Font f;
    // The font is filled first to show that a failed load drops the earlier glyphs, pages and
    // height.
    ASSERT_TRUE(LoadFont(f, good));
    EXPECT_FALSE(LoadFont(f, damaged[i])) << i;
    EXPECT_EQ(f.glyphs.count, 0) << i;
    EXPECT_EQ(f.pages.count, 0) << i;
    EXPECT_EQ(f.height, 0) << i;
    EXPECT_EQ(f.wide[u'A'], 0) << i;
  }

  // A page that fails keeps the glyphs, the maps and the pages before it.
  Bytes page = SoftPage(2, 2, 1);
  // The second page lacks its last byte. The page count stays 2, with the failed page left as an
  // image of width 0.
  Bytes badPage = Font32({MakeGlyph(u'A', 10)}, {page, Bytes(page.begin(), page.end() - 1)});
  auto partial = Loaded(badPage, false);
  EXPECT_EQ(partial->glyphs.count, 1);
  EXPECT_EQ(partial->wide[u'A'], 0);
  EXPECT_EQ(partial->pages.count, 2);
  EXPECT_EQ(partial->pages[0].w, 2);
  EXPECT_EQ(partial->pages[1].w, 0);
}

TEST(Font, EmptyFontLoadsAndMissingFileEmpties) {
  auto f = Loaded(Font32({}));
  EXPECT_EQ(f->glyphs.count, 0);
  EXPECT_EQ(f->height, 32);
  EXPECT_EQ(f->textWidthPixels(2, u"abc", -1), 0);

  ASSERT_TRUE(LoadFont(*f, Font32({MakeGlyph(u'A', 10)})));
  EXPECT_FALSE(f->load(Str(u"no such folder/none.font")));
  EXPECT_EQ(f->glyphs.count, 0);
  EXPECT_EQ(f->height, 0);
}

TEST(Font, PageArrayReleasesAndStartsEmpty) {
  Int before = LiveAllocations();
  {
    Mems<Image> pages;
    pages.setCount(3);
    for (Int i = 0; i < 3; i++) EXPECT_EQ(pages[i].data, nullptr);
    pages[1].createSoft(4, 4, IMAGE_L8);
    pages[2].createSoft(4, 4, IMAGE_L8);
    pages.setCount(1);
    // The one allocation left is the array itself, since image 0 never had pixels.
    EXPECT_EQ(LiveAllocations(), before + 1) << "surplus images are released";
    // A negative count empties the array, as zero would.
    pages.setCount(-1);
    EXPECT_EQ(pages.count, 0);
  }
  // The inner block has ended, so the array's destructor has already run.
  EXPECT_EQ(LiveAllocations(), before);
}
