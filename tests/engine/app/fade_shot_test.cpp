// The application's own loop in a real X window (under Xvfb) switches states with a fade: the
// window shows the old state's colour blended over the new one's at the fade's progress.
#include "tests/support/window_shot.h"

TEST(FadeShot, WindowShowsTheFadePartWay) {
  TestSupport::XvfbServer server;
  ASSERT_TRUE(server.start("640x480x24")) << "Xvfb did not start: " << server.log();
  const std::string out = OE_BINARY_DIR "/fade_shot.png";
  ASSERT_EQ(TestSupport::RunShotChild(OE_FADE_SHOT_CHILD, server.display(), out), 0);
  int w = 0, h = 0;
  std::vector<uint8_t> got = TestSupport::LoadPng(out, &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);

  // The child captures the window 0.375 s into a one-second fade: five eighths of the first
  // state's colour (200, 40, 40) over three eighths of the second's (40, 80, 220).
  const double p = 0.375, from[3] = {200, 40, 40}, to[3] = {40, 80, 220};
  size_t off = 0;
  for (size_t i = 0; i < got.size(); i += 4)
    for (int c = 0; c < 3; c++)
      off += std::abs(got[i + size_t(c)] - (from[c] * (1 - p) + to[c] * p)) > 3;
  EXPECT_EQ(off, 0u) << "channels away from the blend (see " << out << "); top-left pixel "
                     << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2]);
}
