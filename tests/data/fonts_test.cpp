// The game's two fonts as the build baked them: their height, the characters the game's texts
// need, and the width of a fixed line in the game's main style.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/bare_device.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"

using namespace OE;

namespace {

class GameFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(AttachBareDevice()); }
};

}  // namespace

TEST_F(GameFonts, BothFontsLoadMeasureAndCoverTheirCharacters) {
  struct Case {
    const char* file;
    int height;
    float low, high;  // width of "Savanora 2027" in the main style (size 0.08), screen units
  } cases[] = {
      {"Fonts/Aklatanic.font", 64, 0.36f, 0.50f},
      {"Fonts/WetPaint.font", 48, 0.29f, 0.40f},
  };
  for (const Case& c : cases) {
    Font font;
    ASSERT_TRUE(font.load(Str((std::string(OE_BINARY_DIR) + "/data/desc/" + c.file).c_str()))) << c.file;
    // Tall enough for the 0.08-unit style on a 1200-pixel-high screen (48 pixels).
    EXPECT_EQ(font.height, c.height) << c.file;
    EXPECT_GE(font.height, 48) << c.file;
    for (const Char* text : {u"ABCXYZ abcxyz 0123456789", u".,:;!?'-+=()%/", u"äöüßéèçñ", u"łąęśćźżő"})
      for (const Char* p = text; *p; p++) EXPECT_NE(font.glyph(*p), nullptr) << c.file << " " << int(*p);
    TextStyle style;
    style.font = &font;
    style.mode = 2;
    style.size = Vec2(0.08f, 0.08f);
    float width = style.textWidth(Str(u"Savanora 2027"));
    EXPECT_GT(width, c.low) << c.file;
    EXPECT_LT(width, c.high) << c.file;
    // Proportional: a row of "i" is narrower than a row of "W".
    EXPECT_LT(style.textWidth(Str(u"iiii")), style.textWidth(Str(u"WWWW")) / 2) << c.file;
  }
}
