// The test pattern drawn in a real X window (under Xvfb) matches the off-screen result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

TEST(Pattern, WindowUnderXvfbMatchesOffscreenBackBuffer) {
  ASSERT_EQ(system("command -v xvfb-run > /dev/null"), 0) << "xvfb-run is missing (package xvfb)";
  std::string tool = std::string(OE_BINARY_DIR) + "/d3d9_pattern";
  std::string dir = std::string(OE_BINARY_DIR) + "/pattern_test";
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  std::string window = dir + "/window.png", offscreen = dir + "/offscreen.png";
  std::string x11 = "SDL_VIDEODRIVER=x11 timeout 120 xvfb-run -a -s '-screen 0 640x480x24' " + tool + " " + window;
  std::string off = "SDL_VIDEODRIVER=offscreen " + tool + " " + offscreen + " --backbuffer";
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
}

}  // namespace
