// A line of text with its shadow and a selection, drawn in a real X window (under Xvfb) with
// the baked default font, matches the reference picture within a small tolerance.
#include "tests/support/window_shot.h"

TEST(TextShot, LineWithShadowAndSelectionMatchesTheReference) {
  std::string out = OE_BINARY_DIR "/text_shot.png";
  std::vector<uint8_t> got;
  int w = 0, h = 0;
  TestSupport::ShootAndCompare(OE_TEXT_SHOT_CHILD, out, OE_SOURCE_DIR "/tests/engine/graphics/text_shot.png", got,
                               w, h);
  if (HasFatalFailure()) return;

  // What the picture must show: the background, the light text, its dark shadow below and
  // right of the glyphs, and the bluish highlight of the selection.
  auto px = [&](int x, int y) { return &got[(size_t(y) * w + x) * 4]; };
  bool light = false, shadow = false, highlight = false;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t* p = px(x, y);
      light |= p[0] > 230 && p[1] > 215 && p[2] > 170;
      shadow |= p[0] < 30 && p[1] < 40 && p[2] < 60;
      // (51, 128, 204) at a quarter over the background.
      highlight |= std::abs(p[0] - 65) <= 3 && std::abs(p[1] - 114) <= 3 && std::abs(p[2] - 163) <= 3;
    }
  EXPECT_TRUE(light) << "the text";
  EXPECT_TRUE(shadow) << "the shadow";
  EXPECT_TRUE(highlight) << "the selection";
  const uint8_t* corner = px(2, 2);
  EXPECT_EQ(corner[0], 70);
  EXPECT_EQ(corner[1], 110);
  EXPECT_EQ(corner[2], 150);
}
