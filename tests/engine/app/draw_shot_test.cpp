// The drawing scene of draw_shot_child.cc, drawn in a real X window (under Xvfb), matches the
// reference picture within a small tolerance.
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
  const char* argv[] = {OE_DRAW_SHOT_CHILD, pak.c_str(), out.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, OE_DRAW_SHOT_CHILD, nullptr, nullptr, const_cast<char* const*>(argv), envp.data()))
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(DrawShot, SceneMatchesTheReference) {
  TestSupport::XvfbServer server;
  ASSERT_TRUE(server.start("640x480x24")) << "Xvfb did not start: " << server.log();
  std::string out = OE_BINARY_DIR "/draw_shot.png";
  ASSERT_EQ(RunChild(server.display(), out), 0);

  int w = 0, h = 0, rw = 0, rh = 0;
  std::vector<uint8_t> got = LoadPng(out, &w, &h);
  std::vector<uint8_t> ref = LoadPng(OE_SOURCE_DIR "/tests/engine/app/draw_shot.png", &rw, &rh);
  ASSERT_FALSE(got.empty());
  ASSERT_FALSE(ref.empty()) << "the reference picture is missing";
  ASSERT_EQ(w, rw);
  ASSERT_EQ(h, rh);
  // Rasterisers may round a line or an edge differently: a few pixels may differ a little.
  size_t far = 0, total = 0;
  for (size_t i = 0; i < got.size(); i++) {
    int d = std::abs(int(got[i]) - int(ref[i]));
    total += size_t(d);
    far += d > 40;
  }
  EXPECT_LE(far, got.size() / 200) << "channels far from the reference (see " << out << ")";
  EXPECT_LE(double(total) / double(got.size()), 1.5) << "mean difference per channel";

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
  EXPECT_TRUE(near(50, 165, 30, 30, 40)) << "above the fitted image";
  EXPECT_FALSE(near(50, 195, 30, 30, 40)) << "the fitted image";
  EXPECT_TRUE(near(300, 220, 255, 0, 255)) << "point square";
}
