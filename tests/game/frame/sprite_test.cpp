// Frame time, screen scale, tweens, sprites and sprite lists.
#include <cmath>

#include "engine/app/display.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/image.h"
#include "frame_fixture.h"
#include "game/frame/frame_time.h"
#include "game/frame/settings.h"
#include "game/frame/sprite.h"

namespace {

using namespace frame_test;
using namespace SVGame;
using OE::Clock;

// The tests move this count by hand. It sits at namespace scope so that the lambda in TestTime can
// read it without a capture and still convert to a plain function pointer.
OE::UInt NowMs = 0;

const OE::TimeSource TestTime = {
    [](OE::ULong&) { return false; }, [] { return OE::ULong(0); }, [] { return NowMs; }, [](OE::Int) {}};

struct FrameTime : ::testing::Test {
  void SetUp() override {
    OE::SetTimeSource(&TestTime);
    Clock.startTick = 0;
  }
  void TearDown() override { OE::SetTimeSource(nullptr); }
};

TEST_F(FrameTime, OneStepPerFrameWithClampedDeltaAndMilliseconds) {
  // The first step of the program measures from 0.
  NowMs = 250;
  Clock.delta = 0.016f;
  // Calls until one is refused, because a refusal arms the next step. Whatever state an earlier
  // test left, the frames below start with a step that will be taken.
  while (UpdateFrameTime()) {
  }
  // 250 ms have passed since 0, but a step reports at most 100.
  EXPECT_EQ(FrameMs, 100u);

  // The delta is held between 0.000001 and 0.1 s, so it is never zero. The milliseconds are only
  // capped at 100 and may be 0, as in the third row.
  const struct {
    float delta;
    OE::UInt elapsedMs;
    float frameDelta;
    OE::UInt frameMs;
  } frames[] = {
      {0.016f, 16, 0.016f, 16}, {2.0f, 2000, 0.1f, 100}, {0.0f, 0, 0.000001f, 0}, {0.1f, 100, 0.1f, 100},
  };
  for (const auto& f : frames) {
    NowMs += f.elapsedMs;
    Clock.delta = f.delta;
    EXPECT_TRUE(UpdateFrameTime());
    EXPECT_FLOAT_EQ(FrameDelta, f.frameDelta);
    EXPECT_EQ(FrameMs, f.frameMs);
    // A second step in the same frame is refused and re-arms the next one.
    EXPECT_FALSE(UpdateFrameTime());
  }
  // The millisecond count wraps: the unsigned difference stays right.
  NowMs = 0xFFFFFFF0u;
  // The first call takes a step just below the wrap, and the second is refused and arms the next.
  // The count then wraps to 0x10, and 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms.
  UpdateFrameTime();
  UpdateFrameTime();
  NowMs += 0x20;
  EXPECT_TRUE(UpdateFrameTime());
  EXPECT_EQ(FrameMs, 32u);
  // Uses up the refusal, so that the next caller gets a step.
  UpdateFrameTime();
}

TEST(ScreenScale, ByHeightOnlyWhenWiderThanTheAspect) {
  const struct {
    OE::UInt w, h;
    double scale;
  } cases[] = {{1920, 1080, 0.9}, {1280, 1024, 1280.0 / 1920}, {1680, 1050, 1680.0 / 1920}, {1920, 1200, 1.0}};
  // Settings is shared by the whole program, so the test puts it back at the end.
  const GameSettings saved = Settings;
  for (const auto& c : cases) {
    Settings.screenWidth = c.w;
    Settings.screenHeight = c.h;
    EXPECT_DOUBLE_EQ(ScreenScale(), c.scale) << c.w << " x " << c.h;
  }
  Settings = saved;
}

TEST(Tween, EasesWithTheMagnitudeEndTest) {
  // The last three values are the start, the change and the duration in milliseconds; the end is
  // start plus change. The curves are cubic: halfway, easing out gives 1 - 0.5^3 = 0.875 of the
  // change and easing in gives 0.5^3 = 0.125.
  Tween out{0, 0, 0, 100, 1000}, in{0, 0, 0, 100, 1000};
  EXPECT_TRUE(out.stepEaseOut(500));
  EXPECT_TRUE(in.stepEaseIn(500));
  EXPECT_FLOAT_EQ(out.value, 87.5f);
  EXPECT_FLOAT_EQ(in.value, 12.5f);
  // 500 + 600 ms passes the duration, so the value lands exactly on the end instead of
  // overshooting, and the step returns false.
  EXPECT_FALSE(out.stepEaseOut(600));
  EXPECT_FALSE(in.stepEaseIn(600));
  EXPECT_EQ(out.value, 100.0f);
  EXPECT_EQ(in.value, 100.0f);

  // An end nearer zero than the start ends at once.
  Tween down{0, 0, 100, -50, 1000};
  // The end is 100 - 50 = 50, smaller in magnitude than 100, so the value jumps there after 16 of
  // the 1000 ms.
  EXPECT_FALSE(down.stepEaseOut(16));
  EXPECT_EQ(down.value, 50.0f);
  // A tween without duration is at its end.
  Tween none{0, 0, 10, 20, 0};
  EXPECT_FALSE(none.stepEaseIn(16));
  EXPECT_EQ(none.value, 30.0f);
}

// Runs n frames of the sprite at the frame time given.
void Frames(Sprite& s, int n, float delta, OE::UInt ms) {
  // Sets the globals that update() reads, without the limits of UpdateFrameTime, so a test may use
  // a frame of half a second. Alpha and brightness move by the seconds, the scale tweens by the
  // milliseconds.
  FrameDelta = delta;
  FrameMs = ms;
  for (int i = 0; i < n; i++) s.update();
}

TEST(Sprite, AlphaFadesStayBetweenTheColourAndTheTarget) {
  Sprite s;
  // The arguments are the speed in alpha units per second, the alpha to start from and the target.
  // A start of -1 keeps the current alpha.
  s.fadeIn(500, 0, 255);
  EXPECT_EQ(s.color.a, 0);
  Frames(s, 30, 1.0f / 60, 16);
  EXPECT_TRUE(s.fadingIn);
  EXPECT_NEAR(s.color.a, 250, 1);  // 30 x 8.33 truncated
  // One more step of 8.33 would pass 255, so the alpha stops on the target and the fade ends.
  Frames(s, 1, 1.0f / 60, 16);
  EXPECT_FALSE(s.fadingIn);
  EXPECT_TRUE(s.alphaDone);
  EXPECT_EQ(s.color.a, 255);

  // From the current alpha down to 100; never below the target.
  s.fadeOut(1000, -1, 100);
  EXPECT_FALSE(s.alphaDone);
  Frames(s, 1, 0.1f, 100);
  EXPECT_EQ(s.color.a, 155);
  // Each frame takes 1000 x 0.1 = 100 off. The second would reach 55, so the alpha is held at 100.
  Frames(s, 1, 0.1f, 100);
  EXPECT_EQ(s.color.a, 100);
  EXPECT_FALSE(s.fadingOut);

  // A fade in to a target below the colour's alpha ends on the target.
  s.color.a = 200;
  s.fadeIn(10, -1, 120);
  Frames(s, 1, 0.016f, 16);
  EXPECT_EQ(s.color.a, 120);
  EXPECT_TRUE(s.alphaDone);
}

TEST(Sprite, BrightnessMovesInWholeSteps) {
  // A step is speed times delta cut to a whole number: 1000 x 0.016 = 16 turns 128 into 144 and
  // 255 into 239. A step past the target stops on it, as with 250 + 16 and 50 - 100.
  const struct {
    bool brighten;
    float speed, delta;
    OE::Byte from, target, after;
  } cases[] = {
      {true, 30, 0.016f, 128, 255, 128},   // 0.48 a frame: stands still
      {true, 1000, 0.016f, 128, 255, 144},
      {true, 1000, 0.016f, 250, 255, 255},
      {false, 1000, 0.016f, 255, 0, 239},
      {false, 1000, 0.1f, 50, 40, 40},
      {false, 2048, 0.125f, 255, 0, 255},  // a step of 256 kept in 8 bits is 0
  };
  for (const auto& c : cases) {
    Sprite s;
    s.color = OE::Color(c.from, c.from, c.from, 255);
    s.brightness = c.from;  // an owner starts the fade where the colour is
    // Blue alone carries the target. Red follows blue, and alpha is left alone.
    s.target.b = c.target;
    s.brightnessSpeed = c.speed;
    s.brightening = c.brighten;
    s.darkening = !c.brighten;
    s.brightnessDone = false;
    Frames(s, 1, c.delta, 16);
    EXPECT_EQ(s.color.b, c.after) << c.speed << " from " << int(c.from);
    EXPECT_EQ(s.color.r, s.color.b);
    EXPECT_EQ(s.color.a, 255);
  }
}

TEST(Sprite, ScaleTweensInPercent) {
  Sprite s;
  s.scaleEaseOut(0.5f, 1.0f, 1000);
  EXPECT_FALSE(s.scaleDone);
  EXPECT_EQ(s.scaleX, 0.5f);
  Frames(s, 1, 0.5f, 500);
  // Halfway, easing out has covered 0.875 of the way from 0.5 to 1.0: 0.5 + 0.4375.
  EXPECT_FLOAT_EQ(s.scaleX, 0.9375f);
  Frames(s, 1, 0.5f, 600);
  EXPECT_EQ(s.scaleX, 1.0f);
  EXPECT_EQ(s.scaleY, 1.0f);
  EXPECT_TRUE(s.scaleDone);
  EXPECT_FALSE(s.growing);

  // Shrinking follows the same fast-start curve from the current scale down.
  s.scaleEaseIn(-1, 0.5f, 1000);
  EXPECT_EQ(s.scaleFrom, 1.0f);
  Frames(s, 1, 0.5f, 500);
  // An eighth of the way down is left at half time: 0.5 + 0.5 x 0.125.
  EXPECT_FLOAT_EQ(s.scaleY, 0.5625f);
  Frames(s, 1, 0.5f, 600);
  EXPECT_FLOAT_EQ(s.scaleY, 0.5f);
  EXPECT_TRUE(s.scaleDone);
}

class SpriteImages : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    OE::Image img;
    img.createSoft(64, 32, OE::IMAGE_R8G8B8A8);
    ASSERT_TRUE(img.save(path("a.gfx")));
    ASSERT_TRUE(img.save(path("b.gfx")));
  }
  void TearDown() override {
    OE::Images.del();
    FrameTest::TearDown();
  }
  static OE::Int Refs(OE::Image* image) {
    // The count lies in the cache element in front of the image data, so only a pointer to an
    // image held by the cache may be passed.
    return reinterpret_cast<OE::CacheElm*>(reinterpret_cast<OE::Byte*>(image) - OE::CACHE_DATA_OFFSET)->refs;
  }
};

TEST_F(SpriteImages, ListAppendsSpriteBlocksOnly) {
  // Keywords match in any case and "=" may be left out. The nested block must be skipped whole, or
  // its "Sx 9" would replace the 2. The Cursor block adds nothing to the list.
  WriteBytes(file("list.dat"), Ascii(
      "Sprite\n{\n  Image = " + file("a.gfx") + "\n  Tx = 0.25 ty 0.5 TW 0.75 Th 1\n  Sx = 2 Sy = 3\n"
      "  Frames = 4 Speed = 1.5 Other { Sx 9 } Unknown 7\n}\n"
      "Cursor { Image = none.gfx }\n"
      "SPRITE { }\n"));
  OE::_Memc<Sprite> list;
  // An element already in the list shows that loading appends: the loaded sprites start at index
  // 1.
  list.addNew();
  ASSERT_TRUE(LoadSpriteList(path("list.dat"), list));
  ASSERT_EQ(list.count, 3);
  const Sprite& s = list[1];
  ASSERT_NE(s.image.image, nullptr);
  EXPECT_EQ(s.image->w, 64);
  EXPECT_FLOAT_EQ(s.left, 0.25f);
  EXPECT_FLOAT_EQ(s.top, 0.5f);
  EXPECT_FLOAT_EQ(s.right, 0.75f);
  EXPECT_FLOAT_EQ(s.bottom, 1.0f);
  EXPECT_FLOAT_EQ(s.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(s.scaleY, 3.0f);
  EXPECT_EQ(s.frames, 4);
  EXPECT_FLOAT_EQ(s.speed, 1.5f);
  // A block without "Image" gives a sprite with the start values and no image.
  const Sprite& bare = list[2];
  EXPECT_EQ(bare.image.image, nullptr);
  EXPECT_EQ(bare.scaleX, 1.0f);
  EXPECT_EQ(bare.screenWidth(), 0.0f);

  // A Sprite inside another block is not picked up. A file that yields no sprite still loads with
  // success; only a missing one fails.
  WriteBytes(file("empty.dat"), Ascii("Nothing { Sprite { } }"));
  EXPECT_TRUE(LoadSpriteList(path("empty.dat"), list));
  EXPECT_EQ(list.count, 3);
  EXPECT_FALSE(LoadSpriteList(path("missing.dat"), list));
}

TEST_F(SpriteImages, CopiesMoveTheCountedImage) {
  Sprite a, b;
  a.image = OE::ImagePtr(path("a.gfx"));
  b.image = OE::ImagePtr(path("b.gfx"));
  // Plain pointers add nothing to the count, so the numbers below come from the sprites alone.
  OE::Image* ia = a.image;
  OE::Image* ib = b.image;
  a.x = 3;
  a.brightnessCopy[1] = 7;
  a.shrink.duration = 9;
  b = a;
  EXPECT_EQ(b.image.image, ia);
  EXPECT_EQ(Refs(ia), 2);
  // The assignment let go of b's old image. Its element can still be read here with a count of 0,
  // so dropping the last reference does not remove it from the cache.
  EXPECT_EQ(Refs(ib), 0);
  EXPECT_EQ(b.x, 3.0f);
  EXPECT_EQ(b.brightnessCopy[1], 7.0f);
  EXPECT_EQ(b.shrink.duration, 9.0f);
  {
    Sprite c = a;
    EXPECT_EQ(Refs(ia), 3);
  }
  EXPECT_EQ(Refs(ia), 2);
}

TEST_F(SpriteImages, SizesFromTheTextureRectangleAndTheScreenScale) {
  const GameSettings saved = Settings;
  const OE::Int resW = OE::D.resW, resH = OE::D.resH;
  const float w = OE::D.w, h = OE::D.h;
  Settings.screenWidth = OE::D.resW = 1280;
  Settings.screenHeight = OE::D.resH = 1024;
  // The view spans -1.25 to 1.25 across and -1 to 1 upwards, so a full width or height is twice
  // these values.
  OE::D.w = 1.25f, OE::D.h = 1;
  Sprite s;
  s.image = OE::ImagePtr(path("a.gfx"));
  s.right = 0.5f, s.bottom = 1;  // 32 x 32 pixels
  s.scaleX = 2, s.scaleY = 1;
  s.x = 0.5f, s.y = -0.25f;
  const double S = 1280.0 / 1920;
  // 32 of 1280 pixels at half width 1.25 give 0.03125; doubling for the full span, then for
  // scaleX, gives 0.125, and the screen scale brings it to about 0.083.
  EXPECT_FLOAT_EQ(s.screenWidth(), float(S * (32.0 / 1280 * 1.25) * 2 * 2));
  EXPECT_FLOAT_EQ(s.screenHeight(), float(S * (32.0 / 1024) * 2));
  EXPECT_FLOAT_EQ(s.screenTopLeft().x, 0.5f - s.screenWidth() / 2);
  // Y grows upwards: the top edge is y plus half the height, the bottom edge y minus it.
  EXPECT_FLOAT_EQ(s.screenTopLeft().y, -0.25f + s.screenHeight() / 2);
  EXPECT_FLOAT_EQ(s.screenBottomRight().y, -0.25f - s.screenHeight() / 2);
  s.fullScreen = true;
  // A full-screen sprite reports screen pixels over its own, 1024 / 32, instead of a size in view
  // units.
  EXPECT_FLOAT_EQ(s.screenHeight(), 1024.0f / 32);
  Settings = saved;
  OE::D.resW = resW, OE::D.resH = resH, OE::D.w = w, OE::D.h = h;
}

}  // namespace
