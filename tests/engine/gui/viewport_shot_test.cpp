// A GUI window holding a viewport that draws the test scene through the renderer, in a real X
// window (under Xvfb): the picture matches the reference, the scene's many colours show in the
// middle of the viewport and the desktop around the window keeps its clear colour.
#include <set>

#include "tests/support/window_shot.h"

TEST(ViewportShot, TestSceneThroughTheRendererInAWindow) {
  std::string out = OE_BINARY_DIR "/viewport_shot.png";
  std::vector<uint8_t> got;
  int w = 0, h = 0;
  TestSupport::ShootAndCompare(OE_VIEWPORT_SHOT_CHILD, out, OE_SOURCE_DIR "/tests/engine/gui/viewport_shot.png", got, w, h);
  ASSERT_EQ(size_t(w) * h * 4, got.size());
  auto at = [&](int x, int y) { return &got[(size_t(y) * w + x) * 4]; };
  std::set<uint32_t> colours;
  for (int y = h / 2 - 60; y < h / 2 + 60; y++)
    for (int x = w / 2 - 80; x < w / 2 + 80; x++) {
      const uint8_t* p = at(x, y);
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 200u) << "the lit, textured scene inside the viewport";
  const uint8_t* corner = at(4, 4);
  EXPECT_NEAR(corner[0], 96, 2);
  EXPECT_NEAR(corner[1], 104, 2);
  EXPECT_NEAR(corner[2], 112, 2);
}
