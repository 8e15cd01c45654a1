// The frame's light list: adding with the darkness and additive-pass rules, the shadow
// conditions of a new record, limiting by priority with the maximum's ceiling, fading by
// user, the directional light moved first, and the bytes of the cone's constant.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/display.h"
#include "engine/core/frame_clock.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/lights.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

using namespace OE;

namespace {

// Lights of the directional, point, square and cone kinds are added to the global list, then
// limited or sorted, and the records are read back by index and type. LimitLights does two jobs,
// cutting the list by priority and stepping the fades, so the fade test refills the list and calls
// it once per simulated frame. Fade progress is kept outside the list, by user number, and
// survives Lights.clear(). The cone constant is checked on its own, float by float, without the
// list.
LightDir Dir(const Vec& color) { return LightDir{0, {1, 0.5f}, Vec(0, -1, 0), color}; }
LightPoint Point(const Vec& pos, float power = 1) { return LightPoint{power, 0, 0, pos, Vec(1, 1, 1)}; }

// Display limits, clock, camera and view are globals that these tests overwrite, so they are saved
// here and put back. The defaults set in SetUp allow both adding and shadows; each test then
// changes just what it is about.
class LightList : public ::testing::Test {
 protected:
  void SetUp() override {
    Lights.clear();
    // Emptying the list alone would leave the fades of an earlier test, and a light with the same
    // user number would start part way up.
    LightFadeCount = 0;
    saved.maxLights = D.maxLights_;
    saved.shadowMode = D.shadowMode_;
    saved.shaderModel = D.shaderModel;
    saved.delta = Clock.delta;
    saved.at = ActiveCamera.at;
    saved.view = CurView;
    D.shadowMode_ = 1;
    D.shaderModel = 3;
    TheRenderer.curType = RT_FORWARD;
    TheRenderer.additiveLight = false;
    CurView.mode = VIEW_FOV_Y;
    // An uneven rectangle, so that a record's copy of it can be told from a zeroed or full-screen
    // one.
    CurView.screenRect = Rect(-0.5f, -0.25f, 0.75f, 0.5f);
  }
  void TearDown() override {
    Lights.clear();
    LightFadeCount = 0;
    D.maxLights_ = saved.maxLights;
    D.shadowMode_ = saved.shadowMode;
    D.shaderModel = saved.shaderModel;
    Clock.delta = saved.delta;
    ActiveCamera.at = saved.at;
    CurView = saved.view;
    TheRenderer.curType = TheRenderer.mainType;
    TheRenderer.additiveLight = false;
  }

  struct {
    Byte maxLights;
    Int shadowMode, shaderModel;
    float delta;
    Vec at;
    View view;
  } saved;
};

TEST_F(LightList, AddKeepsLightsBrighterThanTheThresholdOutsideTheAdditivePass) {
  // The brightest component decides, not the sum: 0.0002 in all three channels adds up to 0.0006
  // and is refused, while 0.0003 in red alone passes.
  struct Case {
    Vec color;
    Bool additive;
    Int added;
  } cases[] = {
      {Vec(0.0002f, 0.0002f, 0.0002f), false, 0},
      {Vec(0.0003f, 0, 0), false, 1},
      {Vec(0, 0, 0.5f), false, 1},
      {Vec(1, 1, 1), true, 0},
  };
  for (const Case& c : cases) {
    Lights.clear();
    TheRenderer.additiveLight = c.additive;
    Dir(c.color).add(false, 0);
    EXPECT_EQ(Lights.count, c.added) << c.color.x << " " << c.additive;
  }
  TheRenderer.additiveLight = false;

  // The other types follow the same rule by their colour.
  Lights.clear();
  LightPoint dark = Point(Vec(0, 0, 0));
  dark.color = Vec(0.0001f, 0, 0);
  dark.add();
  Point(Vec(1, 2, 3)).add();
  LightSqr{5, 0, 0, Vec(0, 0, 0), Vec(0, 1, 0)}.add();
  LightCone cone{};
  cone.color = Vec(0, 0, 1);
  cone.orn.pos = Vec(4, 5, 6);
  cone.add();
  // Four adds leave three records in the order of adding; only the dark point light is refused,
  // although its power is 1.
  ASSERT_EQ(Lights.count, 3);
  EXPECT_EQ(Lights[0].type, UInt(LIGHT_POINT));
  EXPECT_EQ(Lights[1].type, UInt(LIGHT_SQR));
  EXPECT_EQ(Lights[2].type, UInt(LIGHT_CONE));
  EXPECT_EQ(Lights[0].pos().z, 3.0f);
  EXPECT_EQ(Lights[2].pos().y, 5.0f);
}

TEST_F(LightList, InitZeroesTheRecordAndGrantsTheShadowOnlyWhereAllowed) {
  struct Case {
    Int shaderModel, shadowMode;
    Byte type;
    Int viewMode;
    Bool asked, shadow;
  } cases[] = {
      {2, 1, RT_FORWARD, VIEW_FOV_Y, true, false},   // shader model 2 forward with shadow maps
      {2, 2, RT_FORWARD, VIEW_FOV_Y, true, true},    // shadow volumes there
      {2, 1, RT_DEFERRED, VIEW_FOV_Y, true, true},   // deferred
      {3, 1, RT_FORWARD, VIEW_FOV_Y, true, true},
      {3, 0, RT_FORWARD, VIEW_FOV_Y, true, false},   // shadows off
      {3, 1, RT_SIMPLE, VIEW_FOV_Y, true, false},    // the simple type
      {3, 1, RT_FORWARD, VIEW_ORTHO_Y, true, false}, // orthographic
      {3, 1, RT_FORWARD, VIEW_FOV_XY, false, false}, // not asked
  };
  for (const Case& c : cases) {
    D.shaderModel = c.shaderModel;
    D.shadowMode_ = c.shadowMode;
    TheRenderer.curType = c.type;
    CurView.mode = c.viewMode;
    Light l;
    // Filled with a non-zero pattern first, so a field that init leaves untouched cannot pass for
    // a zeroed one.
    std::memset(static_cast<void*>(&l), 0xAB, sizeof l);
    l.init(Dir(Vec(1, 0, 0)), c.asked, 9);
    EXPECT_EQ(l.shadow, Byte(c.shadow)) << c.shaderModel << " " << c.shadowMode << " " << Int(c.type) << " "
                                        << c.viewMode << " " << c.asked;
    EXPECT_EQ(l.type, UInt(LIGHT_DIR));
    EXPECT_EQ(l.user, 9u);
    EXPECT_EQ(l.image, nullptr);
    EXPECT_EQ(l.imageScale, 0.0f);
    EXPECT_EQ(l.rect.min.x, -0.5f);
    EXPECT_EQ(l.rect.max.y, 0.5f);
    EXPECT_EQ(l.dir().color.x, 1.0f);
    EXPECT_EQ(l.dir().volParams[1], 0.5f);
    EXPECT_EQ(l.data[40], 0) << "the bytes past the directional data are zeroed";
  }
}

TEST_F(LightList, LimitKeepsTheBrightestDirectionalAndTheNearestOthers) {
  ActiveCamera.at = Vec(1, 1, 1);
  D.maxLights_ = 2;
  Point(Vec(1, 4, 1)).add();   // squared distance 9
  Dir(Vec(1, 1, 1)).add();     // priority 0
  Point(Vec(1, 1, -1)).add();  // squared distance 4
  LimitLights();
  // Sorted by rising priority: 0 and 4 stay and 9 is dropped, so the directional light comes first
  // although it was added second.
  ASSERT_EQ(Lights.count, 2);
  EXPECT_EQ(Lights[0].type, UInt(LIGHT_DIR));
  EXPECT_EQ(Lights[1].type, UInt(LIGHT_POINT));
  EXPECT_EQ(Lights[1].point().pos.z, -1.0f);

  // Directional lights (priority below 1) come before any other.
  Lights.clear();
  D.maxLights_ = 1;
  Dir(Vec(0.1f, 0.1f, 0.1f)).add();  // priority 0.9
  // This light stands exactly at the camera and still loses, since 0.9 ranks before 1.
  Point(Vec(1, 1, 1)).add();         // priority 1
  Point(Vec(1.1f, 1, 1)).add();
  LimitLights();
  ASSERT_EQ(Lights.count, 1);
  EXPECT_EQ(Lights[0].type, UInt(LIGHT_DIR));

  // A maximum above 32 is lowered for good; 0 leaves the list alone.
  Lights.clear();
  D.maxLights_ = 40;
  // From the camera at (1, 1, 1) the squared distance is (i - 1)^2 + 2, so x = 1 is nearest with 2
  // and the lights at x = 32, 33 and 34 are cut.
  for (Int i = 0; i < 35; i++) Point(Vec(float(i), 0, 0)).add();
  LimitLights();
  EXPECT_EQ(D.maxLights_, 32);
  EXPECT_EQ(Lights.count, 32);
  EXPECT_EQ(Lights[0].point().pos.x, 1.0f) << "nearest first";
  D.maxLights_ = 0;
  // The list is not cleared before this loop: the 32 kept lights and these 8 make 40.
  for (Int i = 0; i < 8; i++) Point(Vec(float(i), 0, 0)).add();
  LimitLights();
  EXPECT_EQ(Lights.count, 40);
}

TEST_F(LightList, LightsWithAUserFadeInOverAThirdOfASecond) {
  D.maxLights_ = 32;
  // A third of a second is 20 frames of 1/60, so each frame adds 0.05: 0.05 after the first, 0.95
  // after the 19th and 1 after the 20th.
  Clock.delta = 1.0f / 60;
  float strength[21] = {};
  for (Int frame = 1; frame <= 20; frame++) {
    Lights.clear();
    Dir(Vec(1, 1, 1)).add(false, 7);
    Point(Vec(0, 0, 0), 2).add(false, 0);
    LimitLights();
    ASSERT_EQ(Lights.count, 2);
    strength[frame] = Lights[0].dir().color.x;
    EXPECT_EQ(Lights[1].point().power, 2.0f) << "user 0 is never faded";
  }
  EXPECT_NEAR(strength[1], 0.05f, 1e-6f);
  EXPECT_LT(strength[19], 0.96f);
  EXPECT_NEAR(strength[20], 1.0f, 1e-5f);
  EXPECT_EQ(LightFadeCount, 1);

  // Absent for a frame: it starts again from 0; each type fades its own strength.
  Lights.clear();
  // Only user 3 is present in this frame, so user 7 loses its fade and user 3 takes its first
  // step.
  Point(Vec(0, 0, 0), 2).add(false, 3);
  LimitLights();
  Lights.clear();
  Dir(Vec(1, 1, 1)).add(false, 7);
  LightCone cone{};
  cone.color = Vec(1, 1, 1);
  cone.range = 10;
  cone.add(false, 3);
  LimitLights();
  EXPECT_NEAR(Lights[0].dir().color.y, 0.05f, 1e-6f);
  // Second step of user 3: 2 x 0.05 = 0.1 of the range of 10.
  EXPECT_NEAR(Lights[1].cone().range, 10 * 0.1f, 1e-5f) << "the point light's fade carried over by user";
}

TEST_F(LightList, SortMovesTheLastDirectionalLightFirst) {
  Point(Vec(1, 0, 0)).add();
  Dir(Vec(0.5f, 0, 0)).add();  // A
  Point(Vec(2, 0, 0)).add();
  Dir(Vec(0, 0.5f, 0)).add();  // B
  // The last directional light changes places with the first record: P1, A, P2, B becomes B, A,
  // P2, P1. The order of the others is therefore not kept.
  SortLights();
  ASSERT_EQ(Lights.count, 4);
  EXPECT_EQ(Lights[0].type, UInt(LIGHT_DIR));
  EXPECT_EQ(Lights[0].dir().color.y, 0.5f);
  EXPECT_EQ(Lights[1].dir().color.x, 0.5f);
  EXPECT_EQ(Lights[3].type, UInt(LIGHT_POINT));
  EXPECT_EQ(Lights[3].point().pos.x, 1.0f);

  // Without a directional light nothing moves.
  Lights.clear();
  Point(Vec(1, 0, 0)).add();
  Point(Vec(2, 0, 0)).add();
  SortLights();
  EXPECT_EQ(Lights[0].point().pos.x, 1.0f);
}

TEST(LightCone, ConstantHoldsTheAxesScaledByTheSpreadInCameraSpace) {
  LightCone cone{};
  cone.params[0] = 11, cone.params[1] = 12;
  cone.vol = 13;
  cone.volParam = 14;
  cone.color = Vec(0.25f, 0.5f, 0.75f);
  cone.orn.dir = Vec(0, 0, 1);
  cone.orn.perp = Vec(0, 1, 0);
  cone.orn.pos = Vec(1, 2, 3);
  cone.angle = 0.5f;
  cone.range = 10;
  // The camera turned a quarter about y, standing at (0, 0, -5): camera x is world -z, camera
  // z is world x.
  Matrix cam;
  cam.x = Vec(0, 0, -1);
  cam.y = Vec(0, 1, 0);
  cam.z = Vec(1, 0, 0);
  cam.pos = Vec(0, 0, -5);
  const LightConeConst c = cone.constant(cam);
  // A direction goes to camera space by its dot products with the camera's x, y and z: (-2, 0, 0)
  // gives (0, 0, -2). The apex is first taken relative to the camera, (1, 2, 3) - (0, 0, -5) = (1,
  // 2, 8), which gives (-8, 2, 1).
  const float want[21] = {0, 0, -2,      // -Cross(perp, dir) / angle = (-2, 0, 0) in the camera's axes
                          0, -2, 0,      // -perp / angle
                          1, 0, 0,       // -dir
                          10, 0.5f,      // range, angle
                          11, 12, 13, 14,
                          -8, 2, 1,      // the apex
                          0.25f, 0.5f, 0.75f};
  float got[21];
  // Holds the constant to exactly 21 floats without padding, so the copy below covers all of it
  // and the indexes match the table.
  static_assert(sizeof got == sizeof c);
  std::memcpy(got, &c, sizeof c);
  for (Int i = 0; i < 21; i++) EXPECT_NEAR(got[i], want[i], 1e-6f) << "float " << i;
}

}  // namespace
