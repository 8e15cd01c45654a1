// What the park's picture tests share: the off-screen display at 640 x 400 with the game's
// settings told so, a fresh folder for the pictures a test makes (saved and read back through
// the image cache), and the settings and the cache put back after the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "game/frame/settings.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/game/park/park_fixture.h"

namespace park_test {

// `Base` is DisplayTest or DrawTest.
template <class Base>
class ShotTest : public Base {
 protected:
  std::string folder;  // test_tmp/game_park/<suite>, emptied before the test
  SVGame::GameSettings savedSettings = SVGame::Settings;

  void prepare() override {
    OE::D.resW = 640;
    OE::D.resH = 400;
  }
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    folder = std::string(OE_BINARY_DIR) + "/test_tmp/game_park/" +
             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SVGame::Settings.screenWidth = OE::UInt(OE::D.resW);
    SVGame::Settings.screenHeight = OE::UInt(OE::D.resH);
  }
  void TearDown() override {
    SVGame::Settings = savedSettings;
    OE::Images.del();
    Base::TearDown();
  }

  // A picture of w x h with the colour f(x, y), saved in the folder under `name` and loaded
  // through the cache.
  template <class F>
  OE::ImagePtr picture(const char* name, int w, int h, F f) {
    OE::Image img;
    MakeImage(img, w, h, f);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(img.save(OE::Str(path.c_str())));
    return OE::ImagePtr(OE::Str(path.c_str()));
  }

  // A disc of `size` pixels in the colour with a dark rim from radius `inner` on, on a
  // transparent ground.
  OE::ImagePtr disc(const char* name, OE::Color c, int size = 128, float inner = 54.5f) {
    const float mid = 0.5f * float(size - 1);
    return picture(name, size, size, [&](int x, int y) {
      const float dx = float(x) - mid, dy = float(y) - mid, r2 = dx * dx + dy * dy;
      if (r2 > mid * mid) return OE::Color(0, 0, 0, 0);
      if (r2 > inner * inner) return OE::Color(30, 30, 30, 255);
      return c;
    });
  }
};

}  // namespace park_test
