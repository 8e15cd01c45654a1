// A line of text with its shadow and a selection, drawn in a real X window (under Xvfb) with
// the baked default font, matches the reference picture within a small tolerance.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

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

#include "tests/support/xvfb_server.h"

namespace {

std::vector<uint8_t> LoadPng(const std::string& path, int* w, int* h) {
  int c = 0;
  uint8_t* p = stbi_load(path.c_str(), w, h, &c, 4);
  std::vector<uint8_t> out;
  if (p) out.assign(p, p + size_t(*w) * *h * 4);
  stbi_image_free(p);
  return out;
}

// Runs the drawing program on the X display; its exit status.
int RunChild(const std::string& display, const std::string& out) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("SDL_VIDEODRIVER=", 0) && v.rfind("DISPLAY=", 0) && v.rfind("WAYLAND_DISPLAY=", 0)) env.push_back(v);
  }
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string pak = OE_BINARY_DIR "/Data/Engine.pak";
  const char* argv[] = {OE_TEXT_SHOT_CHILD, pak.c_str(), out.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, OE_TEXT_SHOT_CHILD, nullptr, nullptr, const_cast<char* const*>(argv), envp.data()))
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TextShot, LineWithShadowAndSelectionMatchesTheReference) {
  TestSupport::XvfbServer server;
  ASSERT_TRUE(server.start("640x480x24")) << "Xvfb did not start: " << server.log();
  std::string out = OE_BINARY_DIR "/text_shot.png";
  ASSERT_EQ(RunChild(server.display(), out), 0);

  int w = 0, h = 0, rw = 0, rh = 0;
  std::vector<uint8_t> got = LoadPng(out, &w, &h);
  std::vector<uint8_t> ref = LoadPng(OE_SOURCE_DIR "/tests/engine/graphics/text_shot.png", &rw, &rh);
  ASSERT_FALSE(got.empty());
  ASSERT_FALSE(ref.empty()) << "the reference picture is missing";
  ASSERT_EQ(w, rw);
  ASSERT_EQ(h, rh);
  // Rasterisers may round a glyph edge differently: a few pixels may differ a little.
  size_t far = 0, total = 0;
  for (size_t i = 0; i < got.size(); i++) {
    int d = std::abs(int(got[i]) - int(ref[i]));
    total += size_t(d);
    far += d > 40;
  }
  EXPECT_LE(far, got.size() / 200) << "channels far from the reference (see " << out << ")";
  EXPECT_LE(double(total) / double(got.size()), 1.5) << "mean difference per channel";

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
