// The font baker as a program, and the default font it baked into the engine pack.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

// The offscreen driver lets the baker run without a display. Its output is dropped, as the tests
// go by the exit code; an abnormal end gives -1.
int Bake(const std::string& args) {
  std::string command = std::string("SDL_VIDEODRIVER=offscreen '") + OE_FONT_BAKE + "' " + args + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BakedFont : public DeviceTest {
 protected:
  // The order matters: the base fixture sets up the device, then the pack is added, and
  // CreateDefaultFont can find the baked font in it.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(LoadedPaks.add(Str((std::string(OE_BINARY_DIR) + "/Data/Engine.pak").c_str())));
    CreateDefaultFont();
  }
  // Undoes SetUp in reverse, so the fonts are gone before the device fixture is taken down.
  void TearDown() override {
    DeleteFonts();
    LoadedPaks.clear();
    DeviceTest::TearDown();
  }
};

}  // namespace

TEST_F(BakedFont, DefaultFontComesFromTheEnginePack) {
  const Font& f = DefaultFont;
  EXPECT_EQ(f.height, 32);
  EXPECT_EQ(f.padLeft, 4);
  EXPECT_EQ(f.padBottom, 4);
  EXPECT_EQ(f.coverageColor, 0);
  EXPECT_GT(f.glyphs.count, 300);
  ASSERT_EQ(f.pages.count, 2);
  for (Int i = 0; i < f.pages.count; i++) {
    EXPECT_EQ(f.pages[i].mode, IMAGE_MODE_TEXTURE);
    EXPECT_EQ(f.pages[i].type, IMAGE_L8A8);
    EXPECT_GT(f.pages[i].mips, 1);
  }
  EXPECT_EQ(DefaultTextStyle.font, &DefaultFont);

  // Every printable ASCII character and the Polish letters have glyphs of their own.
  for (Char c = 0x21; c < 0x7F; c++) {
    ASSERT_NE(f.glyph(c), nullptr) << Int(c);
    // Having a glyph is not proof enough, since an unknown character gets the one for the question
    // mark; the glyph must carry the character asked for.
    EXPECT_EQ(f.glyph(c)->chr, c);
    EXPECT_GT(f.glyph(c)->advance, 0);
    EXPECT_LT(f.glyph(c)->page, f.pages.count);
  }
  // Four Polish letters and the euro sign, looked up both as wide characters and as their narrow
  // counterparts.
  for (Char c : {u'\u0105', u'\u0142', u'\u017C', u'\u0179', u'\u20AC'}) {
    EXPECT_EQ(f.glyph(c)->chr, c);
    EXPECT_EQ(f.glyph(WideToNarrowChar(c))->chr, c) << "in the code-page map too";
  }
  EXPECT_EQ(f.glyph(u'\u4E2D')->chr, u'?') << "the fallback glyph";
  // A space has a glyph for its advance, but nothing drawn in it.
  EXPECT_EQ(f.glyph(u' ')->bands[0][0], BAND_EMPTY);

  // Proportional advances and optical kerning.
  EXPECT_LT(f.glyph(u'i')->advance, f.glyph(u'W')->advance);
  // Negative kerning draws a pair closer. The slanted A and V must close up by at least 2, and by
  // more than the two upright stems of H H.
  EXPECT_LE(f.kerning(u'A', u'V'), -2);
  EXPECT_LT(f.kerning(u'A', u'V'), f.kerning(u'H', u'H'));
  EXPECT_LT(f.kerning(u'T', u'o'), f.kerning(u'o', u'o'));
  TextStyle s;
  // The right side is the width of the pair with its normal letter gap, so being narrower can only
  // come from kerning.
  EXPECT_LT(s.textWidth(u"AV"), s.textWidth(u"A") + s.textWidth(u"V") + s.space.x * s.size.y);
}

TEST_F(BakedFont, PagesHoldGlyphsAndShadows) {
  const Glyph& g = *DefaultFont.glyph(u'H');
  Image& page = DefaultFont.pages[g.page];
  ASSERT_TRUE(page.lock(LOCK_READ));
  // The glyph's edges are stored as fractions of the page. Adding 0.5 before the cut rounds to the
  // nearest pixel, so a small float error cannot lose one.
  Int x0 = Int(g.tx0 * page.w + 0.5f), y0 = Int(g.ty0 * page.h + 0.5f);
  Int x1 = Int(g.tx1 * page.w + 0.5f), y1 = Int(g.ty1 * page.h + 0.5f);
  // The cell is the advance plus 4 pixels of padding on each side; likewise 32 + 8 = 40 in height.
  EXPECT_EQ(x1 - x0, g.advance + 8);
  EXPECT_EQ(y1 - y0, 32 + 8);
  Int glyphMax = 0, shadowOnly = 0, outside = 0;
  for (Int y = y0; y < y1; y++)
    for (Int x = x0; x < x1; x++) {
      Color c = page.color(x, y);
      glyphMax = std::max<Int>(glyphMax, c.a);
      // Alpha holds the glyph and the colour its shadow, so this counts the pixels that only the
      // shadow covers.
      if (c.a == 0 && c.r > 64) shadowOnly++;
    }
  // Adds up the alpha in the rows just above and just below the cell, one pixel past its corners
  // on either side.
  for (Int x = x0 - 1; x <= x1; x++) outside += page.color(x, y0 - 1).a + page.color(x, y1).a;
  page.unlock();
  EXPECT_EQ(glyphMax, 255);
  EXPECT_GT(shadowOnly, 10) << "the shadow reaches past the glyph";
  EXPECT_EQ(outside, 0) << "cells do not touch";
}

TEST(FontBake, BadArgumentsAndMissingFonts) {
  const TempFolder dir;
  const std::string out = dir / "bake_fail.font";
  EXPECT_EQ(Bake(""), 2);
  // A height of 2 is refused as an argument, while a font file that does not exist is a failure of
  // the work itself.
  EXPECT_EQ(Bake("'" + out + "' --height 2"), 2);
  EXPECT_EQ(Bake("'" + out + "' --ttf /no/such.ttf"), 1);
  FILE* f = std::fopen(out.c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "no file is left";
  if (f) std::fclose(f);
}

TEST(FontBake, SmallerFontLoadsWithItsSize) {
  const TempFolder dir;
  const std::string out = dir / "bake16.font";
  ASSERT_EQ(Bake("'" + out + "' --height 16 --page 256"), 0);
  // Baking needs no device in this process, but loading the font's pages does.
  ASSERT_TRUE(UseTestDevice());
  Font f;
  ASSERT_TRUE(f.load(Str(out.c_str())));
  EXPECT_EQ(f.height, 16);
  EXPECT_EQ(f.pages[0].w, 256);
  EXPECT_LT(f.glyph(u'W')->advance, 20);
}
