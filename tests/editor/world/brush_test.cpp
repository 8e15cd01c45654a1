// The brush weight and the areas a stroke reaches.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/world/brush.h"
#include "editor/world/world_editor.h"
#include "engine/math/scalar.h"

using namespace OE;
using namespace OE::Edit;

namespace {

class BrushWeight : public ::testing::Test {
 protected:
  RectI limits;
  float areaSize = 0;
  void SetUp() override {
    limits = WorldEdit.worldLimits;
    areaSize = WorldEdit.settings.areaSize;
    WorldEdit.settings.areaSize = 64;
    Brush.shapeTabs.selected = 0;
    Brush.patternOn.on = 0;
    Brush.patternWorld.on = 0;
    Brush.pattern.del();
    Brush.angleSin = 0, Brush.angleCos = 1;
    Brush.size = 10, Brush.soft = 0, Brush.reach = 1;
    stroke(Vec2(100, 100), Vec2(100, 100));
  }
  void TearDown() override {
    WorldEdit.worldLimits = limits;
    WorldEdit.settings.areaSize = areaSize;
    Brush.pattern.del();
    Brush.patternOn.on = 0;
    Brush.shapeTabs.selected = -1;
  }
  static void stroke(const Vec2& a, const Vec2& b) {
    WorldEdit.strokeStart = a;
    WorldEdit.strokeEnd = b;
    WorldEdit.cursorPos = Vec(b.x, 0, b.y);
  }
  // A pattern whose value is its column over the last column.
  static void rampPattern(Int w, Int h) {
    Brush.pattern.createSoft(w, h, IMAGE_F32);
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) Brush.pattern.setPixelF(UInt(x), UInt(y), float(x) / float(w - 1));
    Brush.patternOn.on = 1;
  }
};

}  // namespace

TEST_F(BrushWeight, RadiusSoftnessAndTheSegment) {
  const struct {
    float size, soft;
    Vec2 a, b, p;
    float want;
  } cases[] = {
      {0, 0.5f, {100, 100}, {100, 100}, {100, 100}, 0},  // radius 0: 0/0 at the centre
      {0, 0, {100, 100}, {100, 100}, {100, 100}, 0},
      {10, 0, {100, 100}, {100, 100}, {109.9f, 100}, 1},  // softness 0: hard edge
      {10, 0, {100, 100}, {100, 100}, {110, 100}, 0},
      {10, 0, {100, 100}, {100, 100}, {110.1f, 100}, 0},
      {10, 1, {100, 100}, {100, 100}, {100, 100}, 1},
      {10, 1, {100, 100}, {100, 100}, {105, 100}, SmoothFalloff(0.5f)},
      {10, 0.5f, {100, 100}, {100, 100}, {104, 100}, 1},  // inside the inner half
      {10, 0.5f, {100, 100}, {100, 100}, {107.5f, 100}, SmoothFalloff(0.5f)},
      // A stroke measures to the nearest point of its segment.
      {10, 1, {100, 100}, {140, 100}, {120, 105}, SmoothFalloff(0.5f)},
      {10, 1, {100, 100}, {140, 100}, {145, 100}, SmoothFalloff(0.5f)},
      {10, 1, {100, 100}, {140, 100}, {95, 100}, SmoothFalloff(0.5f)},
  };
  for (const auto& c : cases) {
    Brush.size = c.size;
    Brush.soft = c.soft;
    stroke(c.a, c.b);
    EXPECT_NEAR(Brush.weight(c.p, true), c.want, 1e-6f) << c.size << " " << c.soft << " at " << c.p.x << "," << c.p.y;
  }
}

TEST_F(BrushWeight, FadesOverTheOutermostAreaInsideTheWorldLimits) {
  WorldEdit.worldLimits = RectI(0, 0, 3, 3);  // x and z from 0 to 256
  Brush.size = 1000;
  Brush.soft = 0;
  const struct {
    Vec2 p;
    float want;
  } cases[] = {
      {{0, 100}, 0},           {{-5, 100}, 0},         {{256, 100}, 0},        {{100, 300}, 0},
      {{64, 100}, 1},          {{192, 192}, 1},        {{32, 100}, 0.5f},      {{100, 240}, SmoothStep(0.25f)},
  };
  for (const auto& c : cases) EXPECT_NEAR(Brush.weight(c.p, false), c.want, 1e-6f) << c.p.x << "," << c.p.y;
}

TEST_F(BrushWeight, Pattern) {
  Brush.size = 10;
  Brush.soft = 0;
  // On without an image: the plain weight.
  Brush.patternOn.on = 1;
  EXPECT_EQ(Brush.weight(Vec2(105, 100), true), 1);
  // Brush-aligned: the brush square centred on the cursor; beyond it the edge texels repeat.
  rampPattern(5, 5);
  stroke(Vec2(60, 100), Vec2(100, 100));
  EXPECT_NEAR(Brush.weight(Vec2(100, 100), true), 0.5f, 1e-5f);
  EXPECT_NEAR(Brush.weight(Vec2(95, 100), true), 0.25f, 1e-5f);
  EXPECT_NEAR(Brush.weight(Vec2(90, 100), true), 0, 1e-5f);
  EXPECT_NEAR(Brush.weight(Vec2(60, 100), true), 0, 1e-5f) << "clamped at the first column";
  EXPECT_EQ(Brush.weight(Vec2(60, 100), false), 1) << "the pattern only when asked for";
  // Turned by a quarter: the ramp runs along z.
  Brush.angleSin = 1, Brush.angleCos = 0;
  EXPECT_NEAR(Brush.weight(Vec2(100, 95), true), 0.75f, 1e-5f);
  Brush.angleSin = 0, Brush.angleCos = 1;
  // World-aligned and wrapping: sampled at (W - 1) x u, so a tile of W texels spans
  // W / ((W - 1) x patternScale) metres.
  rampPattern(8, 8);
  Brush.patternWorld.on = 1;
  Brush.patternScale = 1.0f / 16;
  const float period = 16.0f * 8 / 7;
  Brush.size = 100;
  stroke(Vec2(100, 100), Vec2(100, 100));
  for (float x : {93.0f, 95.5f, 98.0f}) {
    const float w = Brush.weight(Vec2(x, 101), true);
    EXPECT_NEAR(Brush.weight(Vec2(x + period, 101), true), w, 1e-4f) << x;
    EXPECT_NEAR(Brush.weight(Vec2(x, 101 - period), true), w, 1e-4f) << x;
  }
  EXPECT_NE(Brush.weight(Vec2(93, 101), true), Brush.weight(Vec2(98, 101), true));
}

TEST_F(BrushWeight, SquareCornersAndTheReachOfAffects) {
  Brush.shapeTabs.selected = 1;
  Brush.size = 10;
  // Unturned: the corner at R in x and z, R x sqrt 2 away.
  EXPECT_EQ(Brush.weight(Vec2(109.9f, 109.9f), false), 1);
  EXPECT_EQ(Brush.weight(Vec2(110.1f, 100), false), 0);
  // Turned by 45 degrees a corner points along x, reaching R x sqrt 2 into the next area.
  Brush.angleSin = Brush.angleCos = std::sqrt(0.5f);
  stroke(Vec2(50, 32), Vec2(50, 32));
  EXPECT_EQ(Brush.weight(Vec2(64.05f, 32), false), 1);
  EXPECT_EQ(Brush.weight(Vec2(50, 46.05f), false), 1);
  EXPECT_EQ(Brush.weight(Vec2(60.5f, 42.5f), false), 0) << "turned: the unturned square's corner is cut off";
  Brush.reach = 1;
  EXPECT_FALSE(Brush.affects(VecI2(1, 0)));
  Brush.reach = std::sqrt(2.0f);
  EXPECT_TRUE(Brush.affects(VecI2(1, 0)));
  EXPECT_FALSE(Brush.affects(VecI2(2, 0)));
  // A stroke crossing an area without ending in it.
  Brush.reach = 1;
  stroke(Vec2(-20, 96), Vec2(200, 96));
  EXPECT_TRUE(Brush.affects(VecI2(1, 1)));
  EXPECT_FALSE(Brush.affects(VecI2(1, 2))) << "128 is more than R above the stroke";
  EXPECT_FALSE(Brush.affects(VecI2(4, 1)));
}

TEST_F(BrushWeight, TheRangeCoversTheWidenedStroke) {
  Brush.size = 10;
  Brush.reach = std::sqrt(2.0f);
  stroke(Vec2(70, -5), Vec2(130, 60));
  Brush.setRange();
  EXPECT_EQ(Brush.areaRange.min, VecI2(0, -1));
  EXPECT_EQ(Brush.areaRange.max, VecI2(2, 1));
}
