// The game camera on a stepped clock: flights with and without smoothing, the bounds, edge
// scrolling with its acceleration, braking and the input block, zoom clamping and the shake.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "game/frame/frame_time.h"
#include "game/frame/game_camera.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/settings.h"

using namespace OE;
using namespace SVGame;

namespace {

// Never reset between tests, so a test may rely on elapsed time but not on the absolute value.
UInt NowMs = 0;
// At 1000 ticks per second the tick counter and the millisecond clock are the same number, so both
// read NowMs. It is a global because lambdas used as plain function pointers cannot capture.
const TimeSource SteppedTime = {[](ULong& perSecond) {
                                  perSecond = 1000;
                                  return Bool(true);
                                },
                                [] { return ULong(NowMs); }, [] { return NowMs; }, [](Int) {}};

// The camera works on global display, mouse, settings and frame time. The member initialisers save
// these when the fixture is constructed, before SetUp changes them, and TearDown puts them back.
class GameView : public ::testing::Test {
 protected:
  GameCamera camera;
  float savedW = D.w, savedH = D.h;
  GameSettings savedSettings = Settings;
  float savedDelta = FrameDelta;
  Vec2 savedMouse = TheMouse.pos;

  void SetUp() override {
    SetTimeSource(&SteppedTime);
    D.w = 1.6f;
    D.h = 1.0f;
    TheMouse.pos = Vec2(0, 0);
    Settings.smoothCam = true;
    GameCameraMode m{};
    m.pos = m.startPos = Vec(0, 40, 0);
    m.yaw = 0.5f;
    m.pitch = -1;
    m.dist = 50;
    m.scrollSpeed = 20;
    m.scrollTime = 500;
    m.borderX = m.borderY = 0.05f;
    m.boundLeft = -100;
    m.boundRight = 100;
    m.boundTop = 100;
    m.boundBottom = -100;
    m.zoomMax = 3;
    m.zoomStepSize = 5;
    camera.modes.add(m);
    camera.setMode(0);
    // Matches the start position, so no flight is pending and a flight to (0, 40, 0) counts as one
    // to the current target.
    camera.target = m.startPos;
  }
  void TearDown() override {
    SetTimeSource(nullptr);
    D.w = savedW;
    D.h = savedH;
    Settings = savedSettings;
    FrameDelta = savedDelta;
    TheMouse.pos = savedMouse;
  }

  GameCameraMode& mode() { return camera.modes[0]; }

  // n frames of ms milliseconds each.
  void frames(int n, UInt ms) {
    // Frame time and clock must advance together: 20 ms gives a FrameDelta of 0.02 and moves NowMs
    // by 20.
    FrameDelta = float(ms) / 1000;
    for (int i = 0; i < n; i++) {
      NowMs += ms;
      camera.update();
    }
  }
};

TEST_F(GameView, FlightToTheCurrentTargetChangesNothing) {
  camera.flyTo(Vec(0, 40, 0), 2.0f, 0);
  EXPECT_EQ(camera.arrived, 1);
  // The yaw of 2.0 is dropped along with the flight, because the target position alone decides.
  EXPECT_EQ(camera.targetYaw, 0);

  camera.flyTo(Vec(30, 40, 0), 1.5f, 0);
  // Some progress is needed first, or a restart could not be told from a flight that goes on.
  frames(3, 20);
  const float progress = camera.flyProgress;
  EXPECT_GT(progress, 0);
  camera.flyTo(Vec(30, 40, 0), 9.0f, 0);  // the same target again
  EXPECT_EQ(camera.flyProgress, progress) << "the flight is not restarted";
  EXPECT_EQ(camera.targetYaw, 1.5f);
}

TEST_F(GameView, SmoothFlightEndsShortOfTheYaw) {
  camera.flyTo(Vec(30, 40, 10), 1.5f, 0);
  frames(1, 20);
  EXPECT_GT(mode().pos.x, 0);
  EXPECT_LT(mode().pos.x, 30);
  frames(300, 20);
  EXPECT_EQ(camera.arrived, 1);
  EXPECT_NEAR(mode().pos.x, 30, 0.1f);
  // From 0.5 to 1.5 the turn is 1.0, so it ends at 1.499.
  EXPECT_NEAR(mode().yaw, 0.5f + 1.0f * 0.999f, 1e-3f) << "the yaw stops at 0.999 of the way";
}

TEST_F(GameView, FlightWithoutSmoothingLandsInOneFrame) {
  Settings.smoothCam = false;
  camera.flyTo(Vec(30, 40, 10), 1.5f, 0);
  frames(1, 20);
  EXPECT_EQ(camera.arrived, 1);
  EXPECT_EQ(mode().pos.x, 30);
  EXPECT_EQ(mode().pos.z, 10);
  // Exact equality holds here: without smoothing the full yaw is reached, not 0.999 of the way.
  EXPECT_EQ(mode().yaw, 1.5f);
}

TEST_F(GameView, BoundsEndAFlight) {
  camera.flyTo(Vec(500, 40, 0), 0.5f, 0);
  // Stops at the frame of arrival, with 100 frames as a limit in case the flight never ends.
  for (int i = 0; i < 100 && !camera.arrived; i++) frames(1, 20);
  EXPECT_EQ(camera.arrived, 1);
  // The target of 500 lies past boundRight, so the position is held at 100 and the flight counts
  // as arrived.
  EXPECT_EQ(mode().pos.x, 100);
  EXPECT_EQ(camera.view.at.x, 100) << "handed to the engine camera";
}

TEST_F(GameView, EdgeScrollingAcceleratesToItsSpeed) {
  TheMouse.pos = Vec2(1.58f, 0);  // in the right border
  frames(100, 20);               // 2 s
  // Speeding up over the 500 ms scroll time costs as much way as 0.375 s at full speed: 20 * 1.625
  // = 32.5, within one part in fifty and well short of the bound at 100.
  EXPECT_NEAR(mode().pos.x, 20 * (2 - 0.375f), 32.5f * 0.02f);
  EXPECT_EQ(mode().pos.z, 0);
  EXPECT_EQ(Cursor.hintRequested, 1);

  // Out of the zone: the speed brakes to 0 over the scroll time.
  TheMouse.pos = Vec2(0, 0);
  frames(1, 20);
  EXPECT_EQ(Cursor.hintRequested, 0);
  const float x = mode().pos.x;
  frames(50, 20);
  const float braked = mode().pos.x - x;
  EXPECT_GT(braked, 0);
  // Braking lasts 0.5 s, so it must cover less than the 10 units full speed would; the 50 frames
  // give it twice that time.
  EXPECT_LT(braked, 20 * 0.5f);
  const float stopped = mode().pos.x;
  frames(10, 20);
  EXPECT_FLOAT_EQ(mode().pos.x, stopped);
}

TEST_F(GameView, InputBlockStopsAndBrakesTheScroll) {
  camera.inputBlocked = 1;
  TheMouse.pos = Vec2(0, 0.99f);  // in the top border
  frames(20, 20);
  EXPECT_EQ(mode().pos.z, 0) << "no scroll starts";

  camera.inputBlocked = 0;
  frames(20, 20);
  EXPECT_GT(mode().pos.z, 0) << "the top edge moves towards +z";
  camera.inputBlocked = 1;
  // The mouse is still in the border, yet one blocked frame is enough to turn the scroll into
  // braking.
  frames(1, 20);
  EXPECT_EQ(camera.brakingZ, 1);
  EXPECT_EQ(camera.scrollingZ, 0);
}

// setMode limits the step to 0..zoomMax and derives the height from the start position: 40 + 3 * 5
// = 55 for a step of 7, and plain 40 for -2.
TEST_F(GameView, ZoomStepIsClampedBySetMode) {
  mode().zoomStep = 7;
  camera.setMode(0);
  EXPECT_EQ(mode().zoomStep, 3);
  EXPECT_EQ(mode().pos.y, 40 + 15);
  mode().zoomStep = -2;
  camera.setMode(0);
  EXPECT_EQ(mode().zoomStep, 0);
  EXPECT_EQ(mode().pos.y, 40);
  camera.setMode(5);  // no such mode
  EXPECT_EQ(camera.currentMode, 0);
}

TEST_F(GameView, ShakeFadesOut) {
  camera.shakeIntensity[2] = 0.5f;  // fades by 1.0 per second
  camera.updateShake(0.1f);
  EXPECT_FLOAT_EQ(camera.shakeIntensity[2], 0.4f);
  const float length = std::sqrt(camera.shakeOffset.x * camera.shakeOffset.x +
                                  camera.shakeOffset.y * camera.shakeOffset.y +
                                  camera.shakeOffset.z * camera.shakeOffset.z);
  // The limit uses 0.5, the strength before this step's fade.
  EXPECT_LE(length, 0.5f * 10 + 1e-4f) << "within the strength times the unit ball";
  // Four steps would take 0.4 to 0 on paper; the fifth absorbs float rounding, and the strength
  // stops at 0 rather than going negative.
  for (int i = 0; i < 5; i++) camera.updateShake(0.1f);
  EXPECT_EQ(camera.shakeIntensity[2], 0);
  // One more update with no strength left is what clears the offset and velocity.
  camera.updateShake(0.1f);
  EXPECT_EQ(camera.shakeOffset.x, 0);
  EXPECT_EQ(camera.shakeVelocity.y, 0);
}

}  // namespace
