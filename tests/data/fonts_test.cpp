// The game's two fonts as the build baked them: their height, the characters the game's texts
// need, the width of a fixed line in the game's main style, and the line drawn on the
// off-screen display compared with a reference picture.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

struct GameFont {
  const char* file;
  int height;
  float low, high;  // width of "Savanora 2027" in the main style (size 0.08), screen units
};
constexpr GameFont kFonts[] = {
    {"Fonts/Aklatanic.font", 64, 0.36f, 0.50f},
    {"Fonts/WetPaint.font", 48, 0.29f, 0.40f},
};

bool LoadFont(Font& font, const GameFont& f) {
  return font.load(Str((std::string(OE_BINARY_DIR) + "/data/desc/" + f.file).c_str()));
}

// The game's main style: mode 2, size 0.08.
TextStyle MainStyle(Font& font) {
  TextStyle style;
  style.font = &font;
  style.mode = 2;
  style.size = Vec2(0.08f, 0.08f);
  return style;
}

class GameFonts : public DrawTest {
 protected:
  void prepare() override {
    D.resW = 640;
    D.resH = 200;
  }
};

}  // namespace

TEST_F(GameFonts, BothFontsLoadMeasureAndCoverTheirCharacters) {
  for (const GameFont& c : kFonts) {
    Font font;
    ASSERT_TRUE(LoadFont(font, c)) << c.file;
    // Tall enough for the 0.08-unit style on a 1200-pixel-high screen (48 pixels).
    EXPECT_EQ(font.height, c.height) << c.file;
    EXPECT_GE(font.height, 48) << c.file;
    for (const Char* text : {u"ABCXYZ abcxyz 0123456789", u".,:;!?'-+=()%/", u"äöüßéèçñ", u"łąęśćźżő"})
      for (const Char* p = text; *p; p++) EXPECT_NE(font.glyph(*p), nullptr) << c.file << " " << int(*p);
    TextStyle style = MainStyle(font);
    float width = style.textWidth(Str(u"Savanora 2027"));
    EXPECT_GT(width, c.low) << c.file;
    EXPECT_LT(width, c.high) << c.file;
    // Proportional: a row of "i" is narrower than a row of "W".
    EXPECT_LT(style.textWidth(Str(u"iiii")), style.textWidth(Str(u"WWWW")) / 2) << c.file;
  }
}

// Both fonts, one line each, light with a shadow on a savanna brown.
TEST_F(GameFonts, BothFontsDrawAsTheReference) {
  Font fonts[2];
  for (int i = 0; i < 2; i++) ASSERT_TRUE(LoadFont(fonts[i], kFonts[i])) << kFonts[i].file;
  D.clear(Color(120, 80, 40, 255));
  D.alpha(ALPHA_BLEND);
  for (int i = 0; i < 2; i++) {
    TextStyle style = MainStyle(fonts[i]);
    style.size = Vec2(0.6f, 0.6f);
    style.color = Color(255, 235, 180, 255);
    style.shadow = 255;
    style.align = Vec2(0, 0);
    style.draw(0, i ? -0.45f : 0.45f, u"Savanora 2027");
  }
  TheDrawBatch.flush();
  TestSupport::Picture got = TestSupport::ReadPicture(TheRenderer.backBuffer.surface);
  EXPECT_TRUE(TestSupport::MatchesReference(got, OE_SOURCE_DIR "/tests/data/fonts.png"));
  // Not a blank picture: light text and dark shadow on the background.
  int light = 0, dark = 0;
  for (int y = 0; y < got.h; y++)
    for (int x = 0; x < got.w; x++) {
      light += got.at(x, y)[0] > 230;
      dark += got.at(x, y)[0] < 60;
    }
  EXPECT_GT(light, 400);
  EXPECT_GT(dark, 400);
}
