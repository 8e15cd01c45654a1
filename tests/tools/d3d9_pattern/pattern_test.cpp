// The test pattern drawn in a real X window (under Xvfb) matches the off-screen result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

std::vector<uint8_t> Load(const std::string& path, int* w, int* h) {
  int c = 0;
  uint8_t* p = stbi_load(path.c_str(), w, h, &c, 4);
  std::vector<uint8_t> out;
  if (p) out.assign(p, p + (size_t)*w * *h * 4);
  stbi_image_free(p);
  return out;
}

// Pixels whose channels are not all 0, 64, 128, 192 or 255 give or take 2: blends along the
// triangles' edges (the pattern's own colours are those values or the yellow half blend).
size_t Blended(const std::vector<uint8_t>& px) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    bool odd = false;
    for (int c = 0; c < 3; c++) {
      const int v = px[i + c];
      bool plain = false;
      for (int k : {0, 16, 32, 64, 128, 144, 192, 255}) plain = plain || std::abs(v - k) <= 2;
      odd = odd || !plain;
    }
    n += odd;
  }
  return n;
}

TEST(Pattern, WindowUnderXvfbMatchesOffscreenBackBuffer) {
  ASSERT_EQ(system("command -v xvfb-run > /dev/null"), 0) << "xvfb-run is missing (package xvfb)";
  std::string tool = std::string(OE_BINARY_DIR) + "/d3d9_pattern";
  const TempFolder folder;
  const std::string dir = folder.path;
  size_t blended[2] = {0, 0};
  // Plain and on a multisampled back buffer: what the window shows is the back buffer.
  for (int ms = 0; ms < 2; ms++) {
    SCOPED_TRACE(ms ? "multisampled" : "plain");
    const std::string flag = ms ? " --ms" : "", tag = ms ? "_ms" : "";
    std::string window = dir + "/window" + tag + ".png", offscreen = dir + "/offscreen" + tag + ".png";
    std::string x11 =
        "SDL_VIDEODRIVER=x11 timeout 120 xvfb-run -a -s '-screen 0 640x480x24' " + tool + " " + window + flag;
    std::string off = "SDL_VIDEODRIVER=offscreen " + tool + " " + offscreen + " --backbuffer" + flag;
    ASSERT_EQ(system(off.c_str()), 0);
    ASSERT_EQ(system(x11.c_str()), 0);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> a = Load(window, &w1, &h1), b = Load(offscreen, &w2, &h2);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(w1, 128);
    ASSERT_EQ(h1, 96);
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); i++) differ += std::abs(a[i] - b[i]) > 1;
    EXPECT_EQ(differ, 0u);
    // The pattern's landmarks: red top-left, the checker's magenta top row bottom-left.
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[1], 0);
    size_t magenta = ((size_t)(96 * 65 / 100 + 1) * 128 + 2) * 4;
    EXPECT_EQ(a[magenta], 255);
    EXPECT_EQ(a[magenta + 1], 0);
    EXPECT_EQ(a[magenta + 2], 255);
    blended[ms] = Blended(a);
  }
  // The slanted edges of the two triangles are smoothed only with multisampling.
  EXPECT_GE(blended[1], blended[0] + 40) << blended[0] << " plain, " << blended[1] << " multisampled";
}

}  // namespace
