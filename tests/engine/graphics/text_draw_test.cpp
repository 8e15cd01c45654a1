// Text drawn with the baked default font on the display's back buffer: one draw per line and
// page, text codes, alignment, lines in a rectangle, the caret, the selection and the
// overwrite block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/game_hooks.h"
#include "engine/app/keyboard.h"
#include "engine/app/text_edit.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/text_style.h"
#include "font_fixture.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

// The display's window belongs to the application, which asks for the game's hooks.
const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

class TextDraw : public DrawTest {
 protected:
  TextStyle style;

  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_GT(DefaultFont.glyphs.count, 0) << "the display loads the default font";
    style = TextStyle();
    style.size = Vec2(0.3f, 0.3f);
    style.align = Vec2(1, -1);  // right of and below the point
    style.shadow = 0;
    D.alpha(ALPHA_BLEND);
    TheApp.isActive = true;
    TheKeyboard.caretHidden = false;
  }

  // Lit columns (any channel above the threshold) between rows y0 and y1.
  std::pair<int, int> litColumns(int y0, int y1, int threshold = 60) const {
    int lo = D.resW, hi = -1;
    for (int y = y0; y < y1; y++)
      for (int x = 0; x < D.resW; x++) {
        uint32_t c = at(x, y);
        if (int((c >> 16) & 255) > threshold || int((c >> 8) & 255) > threshold || int(c & 255) > threshold) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      }
    return {lo, hi};
  }
  std::pair<int, int> litRows(int threshold = 60) const {
    int lo = D.resH, hi = -1;
    for (int y = 0; y < D.resH; y++)
      for (int x = 0; x < D.resW; x++)
        if ((at(x, y) & 0xFF) > uint32_t(threshold)) lo = std::min(lo, y), hi = std::max(hi, y);
    return {lo, hi};
  }
  // Pixels of the columns x0..x1 and rows y0..y1 (ends excluded) that pass the test.
  template <class F>
  int count(int x0, int x1, int y0, int y1, F test) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += test(at(x, y)) ? 1 : 0;
    return n;
  }
  // Pixel column of a screen x; pixels of a screen width and height.
  static int col(float x) { return int((x + D.w) * D.resW / (2 * D.w)); }
  static float widthPx(float w) { return w * D.resW / (2 * D.w); }
  static float heightPx(float h) { return h * D.resH / (2 * D.h); }
};

}  // namespace

TEST_F(TextDraw, OneDrawPerLineAndPageAtItsPlace) {
  const Char* text = u"AVocado";
  float x = sx(20), y = sy(40);
  style.draw(x, y, text);
  EXPECT_EQ(stats().draws, 1u) << "a line from one page is one draw";
  read();
  auto [lo, hi] = litColumns(30, 120);
  EXPECT_NEAR(lo, 20, 4);
  EXPECT_NEAR(hi - lo, widthPx(style.textWidth(text)), 6) << "kerned width as measured";
  auto [top, bottom] = litRows();
  EXPECT_GE(top, 40);
  EXPECT_LE(bottom, 40 + 40);

  // Right-aligned (align.x -1) the text ends at the point; centred it straddles it.
  D.clear(Color(0, 0, 0, 255));
  style.align.x = -1;
  style.draw(sx(300), y, text);
  read();
  EXPECT_NEAR(litColumns(30, 120).second, 300, 5);
  D.clear(Color(0, 0, 0, 255));
  style.align.x = 0;
  style.draw(sx(160), y, text);
  read();
  auto [cl, ch] = litColumns(30, 120);
  EXPECT_NEAR((cl + ch) / 2.0, 160, 4);
}

TEST_F(TextDraw, TextCodesChangeTheColour) {
  const Char* text = u"HHH";
  TextCode codes[2]{};
  codes[0].colorMode = TEXT_CODE_SET;
  codes[0].shadowMode = TEXT_CODE_STYLE;
  codes[0].color = Color(255, 0, 0, 255);
  codes[0].position = text + 1;
  codes[1].colorMode = TEXT_CODE_STYLE;
  codes[1].shadowMode = TEXT_CODE_STYLE;
  codes[1].position = text + 2;
  float x = sx(20), y = sy(40);
  style.drawText(x, y, nullptr, text, -1, codes, 2, 0);
  EXPECT_EQ(stats().draws, 3u) << "each colour change draws what is pending";
  read();
  // The three letters' columns: white, red, white.
  float adv = widthPx(style.textWidth(u"H") + style.space.x * style.size.y);
  for (int i = 0; i < 3; i++) {
    int x0 = 20 + int(adv * i) + 2, x1 = 20 + int(adv * (i + 1)) - 2;
    int green = 0, red = 0;
    for (int py = 40; py < 80; py++)
      for (int px = x0; px < x1; px++) {
        red = std::max(red, int((at(px, py) >> 16) & 255));
        green = std::max(green, int((at(px, py) >> 8) & 255));
      }
    EXPECT_GT(red, 150) << "letter " << i;
    if (i == 1) {
      EXPECT_LT(green, 40) << "the code's red";
    } else {
      EXPECT_GT(green, 150) << "the style's white, letter " << i;
    }
  }
}

TEST_F(TextDraw, LinesInARectangle) {
  // Two lines hanging from the top edge (align.y -1), left edge (align.x 1).
  Rect r = px(10, 20, 310, 230);
  style.drawSplit(r, u"HI\nHI", SPLIT_LINE_FEEDS);
  read();
  auto [top, bottom] = litRows();
  float lineHeight = heightPx(style.space.y * style.size.y);
  EXPECT_NEAR(top, 20, 12);
  EXPECT_NEAR(bottom - top, 1.7 * lineHeight, 0.3 * lineHeight) << "two lines";
  EXPECT_NEAR(litColumns(0, 240).first, 10, 4);

  // The bottom edge for align.y 1: the last line sits on it.
  D.clear(Color(0, 0, 0, 255));
  style.align.y = 1;
  style.drawSplit(r, u"HI\nHI", SPLIT_LINE_FEEDS);
  read();
  EXPECT_LE(litRows().second, 230);
  EXPECT_GT(litRows().second, 230 - 12);
}

TEST_F(TextDraw, CaretSelectionAndOverwriteBlock) {
  TextEdit edit;
  edit.cursor = 3;
  edit.selStart = 1;
  style.edit = &edit;
  style.color = Color(0, 255, 0, 255);
  const Char* text = u"abc";
  float x = sx(20), y = sy(40);
  style.draw(x, y, text);
  read();
  // The caret after the c, in the style's colour; the highlight from it back to the anchor.
  // Pen positions start at the left edge of the first glyph cell (its padding left of x).
  const Font& f = DefaultFont;
  float pix = style.size.x / f.height, gap = style.space.x * style.size.y;
  float x0 = x - f.padLeft * pix;
  int end = col(x0 + f.textWidthPixels(TEXT_KERNED, text, -1) * pix + 3 * gap);
  int anchor = col(x0 + f.advance(TEXT_KERNED, text) * pix + gap);
  auto green = [](uint32_t c) { return (c & 0xFFFFFF) == 0x00FF00u; };
  EXPECT_GT(count(end - 1, end + 3, 30, 90, green), 20) << "the caret";
  auto selected = [](uint32_t c) {
    int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    return std::abs(r - 51 * 64 / 255) <= 4 && std::abs(g - 128 * 64 / 255) <= 4 && std::abs(b - 204 * 64 / 255) <= 4;
  };
  EXPECT_GT(count(anchor + 1, end - 1, 30, 90, selected), 40) << "the highlight";
  EXPECT_EQ(count(col(x) - 4, anchor - 2, 0, 240, selected), 0) << "nothing before the anchor";

  // Without the application's focus no caret nor highlight.
  D.clear(Color(0, 0, 0, 255));
  TheApp.isActive = false;
  style.color = Color(0, 0, 0, 255);
  style.draw(x, y, text);
  read();
  EXPECT_EQ(count(0, 320, 0, 240, selected), 0);
  EXPECT_EQ(count(0, 320, 0, 240, green), 0);
  TheApp.isActive = true;

  // The overwrite block inverts the cell of the character under the cursor; at the end of
  // the text it has no width.
  auto dark = [](uint32_t c) { return (c & 0xFF) < 128; };
  int cell = col(x0 + f.glyph(u'a')->advance * pix);
  edit.selStart = -1;
  edit.overwrite = true;
  for (int cursor : {0, 3}) {
    D.clear(Color(255, 255, 255, 255));
    edit.cursor = cursor;
    style.draw(x, y, text);
    read();
    int n = count(col(x0) + 1, cell, 50, 70, dark), all = (cell - col(x0) - 1) * 20;
    if (cursor == 0) {
      EXPECT_GT(n, all / 2) << "white inverted to black under the a";
    } else {
      EXPECT_LT(n, all / 2);
    }
    EXPECT_EQ(count(end + 1, 320, 0, 240, dark), 0) << "no block past the end";
  }
  style.edit = nullptr;
}

TEST_F(TextDraw, CoverageFontsBlendWithTheColour) {
  // A font whose page holds full coverage: drawn with blending by the text colour.
  Image page;
  MakeImage(page, 4, 4, [](int, int) { return Color(255, 255, 255, 255); });
  Font f;
  ASSERT_TRUE(fonts::LoadFont(f, fonts::FontBytes(2, {1, 32, 0, 0, 0, 0}, {fonts::MakeGlyph(u'H', 32)},
                                                    {fonts::GfxBytes(page)})));
  style.font = &f;
  style.color = Color(255, 0, 0, 255);
  style.draw(sx(20), sy(40), u"HH");
  EXPECT_EQ(stats().draws, 1u);
  EXPECT_EQ(D.alphaMode, ALPHA_BLEND) << "the blending mode is put back";
  EXPECT_EQ(D.blendFactorColor.r, 255);
  EXPECT_EQ(D.blendFactorColor.g, 0);
  read();
  int cell = int(widthPx(style.size.x));  // one 32-pixel glyph
  EXPECT_EQ(rgb(20 + cell / 2, 60), 0xFF0000u);
  EXPECT_EQ(rgb(20 + cell + cell / 2, 60), 0xFF0000u);
  EXPECT_EQ(rgb(20 + 2 * cell + 8, 60), 0u);
}

// One character cell at its top-left corner: a character's glyph inside the cell, h high; a
// code of 65536 and above (or negative) the inverting block one cell wide (the fixed cell in
// the fixed mode, h / 2 otherwise); character 0 nothing.
TEST_F(TextDraw, DrawCharGivesTheGlyphOrTheBlockOfOneCell) {
  const float h = 0.3f;
  const float x = sx(40), y = sy(60);
  const int top = 60, bottom = 60 + int(heightPx(h));
  auto dark = [](uint32_t c) { return (c & 0xFF) < 128; };
  const struct {
    Int c, mode;
    float blockWidth;  // 0: no block
  } blocks[] = {
      {65536, TEXT_FIXED, style.space.x * style.size.x},
      {-1, TEXT_FIXED, style.space.x * style.size.x},
      {0x1F600, TEXT_KERNED, h / 2},
      {0, TEXT_KERNED, 0},
  };
  for (const auto& b : blocks) {
    style.mode = b.mode;
    D.clear(Color(255, 255, 255, 255));
    style.drawChar(Vec2(x, y), h, b.c);
    read();
    const int right = col(x + b.blockWidth), area = (right - 40) * (bottom - top);
    const int inside = count(40, right, top, bottom, dark), all = count(0, 320, 0, 240, dark);
    EXPECT_GE(inside, area * 9 / 10) << b.c << ": white inverted to black in the cell";
    EXPECT_LE(all - inside, (right - 40 + bottom - top) * 2 + 2) << b.c << ": at most an edge row or column beyond it";
    if (b.blockWidth == 0) {
      EXPECT_EQ(all, 0) << "character 0 draws nothing";
    }
  }
  EXPECT_EQ(D.alphaMode, ALPHA_BLEND) << "the blending mode is put back";

  // The glyph of H in the colour of the style, inside its cell whatever the style's size.
  style.mode = TEXT_KERNED;
  style.color = Color(0, 255, 0, 255);
  for (float size : {0.3f, 0.1f}) {
    style.size = Vec2(size, size);
    D.clear(Color(0, 0, 0, 255));
    style.drawChar(Vec2(x, y), h, u'H');
    read();
    const auto [lo, hi] = litColumns(0, 240);
    EXPECT_GE(lo, 40) << size << ": nothing left of the cell";
    EXPECT_LE(hi, col(x + DefaultFont.glyph(u'H')->advance * 0.3f / DefaultFont.height) + 1) << size;
    auto green = [](uint32_t c) { return ((c >> 8) & 0xFF) > 128 && ((c >> 16) & 0xFF) < 64; };
    EXPECT_GT(count(40, 320, top, bottom, green), 20) << size;
    EXPECT_EQ(count(0, 320, 0, top, green) + count(0, 320, bottom + 1, 240, green), 0)
        << size << ": nothing outside the cell's rows";
  }
}
