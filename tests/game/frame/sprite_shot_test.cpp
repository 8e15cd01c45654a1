// Sprites drawn on the off-screen display and compared with a reference picture that only
// make references writes: a full-screen sprite and over it a scaled sprite showing a part of
// its image, faded to half.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/graphics/image_cache.h"
#include "game/frame/frame_time.h"
#include "game/frame/settings.h"
#include "game/frame/sprite.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

class SpriteShot : public DrawTest {
 protected:
  std::string folder;

  void prepare() override {
    D.resW = 640;
    D.resH = 400;
  }
  void SetUp() override {
    DrawTest::SetUp();
    folder = std::string(OE_BINARY_DIR) + "/test_tmp/game_frame/SpriteShot";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    Images.del();
    DrawTest::TearDown();
  }
  // Saves an opaque w x h image of colour f(x, y) and loads it through the image cache.
  template <class F>
  ImagePtr image(const char* name, int w, int h, F f) {
    Image img;
    MakeImage(img, w, h, f);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(img.save(Str(path.c_str())));
    return ImagePtr(Str(path.c_str()));
  }
};

}  // namespace

TEST_F(SpriteShot, FullScreenAndScaledHalfFadedPartMatchTheReference) {
  const SVGame::GameSettings saved = SVGame::Settings;
  const float savedDelta = SVGame::FrameDelta;
  SVGame::Settings.screenWidth = UInt(D.resW);
  SVGame::Settings.screenHeight = UInt(D.resH);

  // A full-screen backdrop: a gradient, red to the right, green downwards; square, it covers
  // the screen with its top and bottom cut off.
  SVGame::Sprite back;
  back.image = image("back.gfx", 16, 16, [](int x, int y) { return Color(Byte(x * 16), Byte(y * 16), 96, 255); });
  ASSERT_TRUE(back.image);
  back.right = back.bottom = 1;
  back.fullScreen = true;

  // Four quadrants of 32 x 32 (white, red / green, blue); the sprite shows the middle of the
  // image, a corner of each quadrant, scaled 12 x 6 (at the screen scale of 640 x 400, a
  // third).
  SVGame::Sprite part;
  part.image = image("part.gfx", 64, 64, [](int x, int y) {
    const int q = (x >= 32) + 2 * (y >= 32);
    static const Color colors[4] = {Color(255, 255, 255, 255), Color(230, 40, 40, 255), Color(40, 200, 60, 255),
                                    Color(40, 60, 230, 255)};
    return colors[q];
  });
  ASSERT_TRUE(part.image);
  part.left = 0.25f, part.top = 0.25f, part.right = 0.75f, part.bottom = 0.75f;
  part.scaleX = 12, part.scaleY = 6;
  part.x = 0.2f, part.y = -0.1f;
  // Faded out from opaque to half at 100 units per second, in frames of 0.1 s.
  part.fadeOut(100, 255, 128);
  SVGame::FrameDelta = 0.1f;
  for (int i = 0; i < 20 && !part.alphaDone; i++) part.update();
  ASSERT_TRUE(part.alphaDone);
  ASSERT_EQ(part.color.a, 128);

  D.clear(Color(0, 0, 0, 255));
  D.alpha(ALPHA_BLEND);
  back.draw();
  part.draw();
  TheDrawBatch.flush();
  EXPECT_TRUE(TestSupport::MatchesReference(TestSupport::ReadPicture(TheRenderer.backBuffer.surface),
                                            OE_TEST_DIR "/sprite_shot.png"));
  SVGame::Settings = saved;
  SVGame::FrameDelta = savedDelta;
}
