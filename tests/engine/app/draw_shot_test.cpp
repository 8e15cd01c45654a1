// The drawing scene of draw_shot_child.cc, drawn in a real X window (under Xvfb), matches the
// reference picture within a small tolerance.
#include "tests/support/window_shot.h"

// Runs the drawing child program, has its picture compared with the stored reference, then probes
// single pixels so that a failure names the broken shape and a wrongly made reference can't pass
// unnoticed.
TEST(DrawShot, SceneMatchesTheReference) {
  std::string out = OE_BINARY_DIR "/draw_shot.png";
  std::vector<uint8_t> got;
  int w = 0, h = 0;
  TestSupport::ShootAndCompare(OE_DRAW_SHOT_CHILD, out, OE_SOURCE_DIR "/tests/engine/app/draw_shot.png", got, w, h);
  // A fatal assertion inside the helper returns only from the helper; going on would index a
  // picture that may be empty.
  if (HasFatalFailure()) return;

  // What the picture must show where.
  auto near = [&](int x, int y, int r, int g, int b) {
    const uint8_t* p = &got[(size_t(y) * w + x) * 4];
    return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
  };
  EXPECT_TRUE(near(2, 2, 30, 30, 40)) << "background";
  EXPECT_TRUE(near(40, 30, 220, 60, 60)) << "filled rectangle";
  EXPECT_TRUE(near(80, 30, 60, 220, 60)) << "outline";
  EXPECT_TRUE(near(110, 30, 30, 30, 40)) << "inside the outline";
  EXPECT_TRUE(near(152, 30, 80, 140, 255)) << "border band";
  EXPECT_TRUE(near(180, 30, 30, 30, 40)) << "inside the band";
  EXPECT_TRUE(near(265, 30, 128, 0, 127)) << "middle of the gradient";
  EXPECT_TRUE(near(15, 75, 200, 40, 40)) << "nine-slice corner";
  EXPECT_TRUE(near(50, 75, 40, 180, 60)) << "nine-slice edge";
  EXPECT_TRUE(near(50, 110, 30, 30, 40)) << "the frame has no centre";
  EXPECT_TRUE(near(140, 110, 230, 230, 230)) << "the border has";
  EXPECT_TRUE(near(194, 74, 40, 60, 160)) << "tile";
  EXPECT_TRUE(near(202, 74, 240, 200, 40)) << "tile";
  EXPECT_TRUE(near(210, 74, 40, 60, 160)) << "next tile";
  // The box is 80 by 70 pixels and the image 2:1, so it fits as 80 by 40, from y 175 to 215: 165
  // is background, 195 the middle.
  EXPECT_TRUE(near(50, 165, 30, 30, 40)) << "above the fitted image";
  EXPECT_FALSE(near(50, 195, 30, 30, 40)) << "the fitted image";
  EXPECT_TRUE(near(300, 220, 255, 0, 255)) << "point square";
}
