/*
 * Checks FrameClock against a fake time source whose counter and millisecond timer move only when
 * a test advances them. The fixture resets the fake, installs it and then initialises the clock.
 * Each frame() advances time first and updates the clock second, so one call stands for one frame
 * of the given length. The test of the system timers runs without the fixture and really sleeps.
 */
#include "engine/core/frame_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace OE;

namespace {

// A hand-driven clock: a counter of 1000 ticks per second and a millisecond timer.
struct FakeTime {
  static inline Bool hasCounter = true;
  static inline ULong ticks = 0;
  static inline UInt ms = 0;
  // Returning false reports that there is no counter, and the clock then works from the
  // millisecond timer.
  static Bool frequency(ULong& f) {
    f = 1000;
    return hasCounter;
  }
  static ULong counter() { return ticks; }
  static UInt milliseconds() { return ms; }
  static inline std::vector<Int> slept;  // every sleep asked of the source
  static void sleep(Int n) { slept.push_back(n); }
  static void advance(double seconds) {
    // Adding 0.5 rounds to the nearest tick, so a product just below a whole number doesn't lose
    // one.
    ticks += ULong(seconds * 1000 + 0.5);
    ms += UInt(seconds * 1000 + 0.5);
  }
};

const TimeSource fake = {FakeTime::frequency, FakeTime::counter, FakeTime::milliseconds,
                         FakeTime::sleep};

class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeTime::hasCounter = true;
    // Both timers start far from zero, so a clock that forgot to subtract its start value would
    // show wrong times.
    FakeTime::ticks = 5000000;
    FakeTime::ms = 123456;
    FakeTime::slept.clear();
    // The source has to be in place before init, which picks the timer and records the start.
    SetTimeSource(&fake);
    clock.init();
  }
  // Null puts the system timers back; the test without the fixture needs them.
  void TearDown() override { SetTimeSource(nullptr); }
  void frame(double seconds) {
    FakeTime::advance(seconds);
    clock.update();
  }
  FrameClock clock;
};

}  // namespace

TEST_F(FrameClockTest, InitAndFirstFrame) {
  EXPECT_TRUE(clock.highResolution);
  EXPECT_DOUBLE_EQ(clock.secondsPerTick, 0.001);
  EXPECT_EQ(clock.speed, 1.0f);
  EXPECT_EQ(clock.deltaSmoother.mode, 5);
  frame(0.05);
  EXPECT_EQ(clock.delta, 0);  // the first update measures nothing
  EXPECT_EQ(clock.appTime, 0);
  EXPECT_FLOAT_EQ(clock.realTime, 0.05f);
  EXPECT_EQ(clock.frameCounter, 1u);
}

TEST_F(FrameClockTest, DeltaIsSmoothedAndClamped) {
  frame(0.01);
  frame(0.02);  // weighted mean of 0.02 and three empty samples
  // The weights add up to about 2.498, so the delta is near 0.008 rather than 0.02.
  EXPECT_NEAR(clock.delta, 0.02 / (1 + 0.85449219 + 0.5 + 0.14355468), 1e-6);
  // Four more equal frames leave no empty sample in the mean, which settles on 0.02.
  for (Int i = 0; i < 4; i++) frame(0.02);
  EXPECT_NEAR(clock.delta, 0.02f, 1e-6);
  EXPECT_NEAR(clock.gameDelta, 0.02f, 1e-6);
  // A frame that took 3 seconds: the mean exceeds 1, the delta stops at 1.
  frame(3.0);
  frame(3.0);
  EXPECT_EQ(clock.delta, 1.0f);
  // Real time is not clamped: 0.01 + 5 * 0.02 + 2 * 3 = 6.11.
  EXPECT_NEAR(clock.realTime, 6.11f, 1e-4);
}

TEST_F(FrameClockTest, SkipNextDeltaKeepsThePreviousStep) {
  for (Int i = 0; i < 6; i++) frame(0.02);
  float delta = clock.delta, app = clock.appTime, game = clock.gameTime, real = clock.realTime;
  clock.skipNextDelta();
  frame(0.5);  // a long pause is not a frame
  EXPECT_EQ(clock.delta, delta);
  EXPECT_FLOAT_EQ(clock.appTime, app + delta);
  EXPECT_FLOAT_EQ(clock.gameTime, game + delta);
  EXPECT_FLOAT_EQ(clock.realTime, real + 0.5f);
  frame(0.02);  // the pause never reaches the smoother
  EXPECT_NEAR(clock.delta, 0.02f, 1e-6);
}

TEST_F(FrameClockTest, SpeedScalesGameTimeOnly) {
  for (Int i = 0; i < 6; i++) frame(0.02);
  // Speed 0 stops game time while application time runs on.
  clock.speed = 0;
  float game = clock.gameTime, app = clock.appTime;
  frame(0.02);
  EXPECT_EQ(clock.gameDelta, 0);
  EXPECT_EQ(clock.gameTime, game);
  EXPECT_GT(clock.appTime, app);
  clock.speed = 2;
  frame(0.02);
  EXPECT_FLOAT_EQ(clock.gameDelta, 2 * clock.delta);
}

TEST_F(FrameClockTest, MillisecondTimerWithoutCounterSurvivesTheWrap) {
  FakeTime::hasCounter = false;
  FakeTime::ms = 0xFFFFFF00u;  // 256 ms before the wrap
  clock.init();
  EXPECT_FALSE(clock.highResolution);
  EXPECT_EQ(clock.counterStart, 0u);
  FakeTime::ms += 1;
  EXPECT_DOUBLE_EQ(clock.seconds(), 0.001);
  FakeTime::ms += 999;  // past the wrap
  // 256 of the 1000 ms lie before the wrap, so the timer now reads 744. The elapsed second comes
  // out right because the unsigned difference wraps too.
  EXPECT_LT(FakeTime::ms, 0x1000u);
  EXPECT_DOUBLE_EQ(clock.seconds(), 1.0);
  EXPECT_EQ(clock.milliseconds(), 1000u);
}

TEST(FrameClock, SystemTimersAndSleep) {
  FrameClock c;
  c.init();
  EXPECT_TRUE(c.highResolution);
  double s0 = c.seconds();
  UInt m0 = c.milliseconds();
  auto t0 = std::chrono::steady_clock::now();
  SleepMs(20);
  auto slept = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(slept, std::chrono::milliseconds(20));
  // The clock may fall one millisecond short of the 20 slept.
  EXPECT_GE(c.seconds() - s0, 0.019);
  EXPECT_GE(c.milliseconds() - m0, 19u);
}

// Only a time of at least one millisecond reaches the system's sleep.
TEST_F(FrameClockTest, SleepOfNothingOrLessIsNoSleep) {
  SleepMs(0);
  SleepMs(-50);
  EXPECT_TRUE(FakeTime::slept.empty());
  SleepMs(1);
  SleepMs(20);
  EXPECT_EQ(FakeTime::slept, (std::vector<Int>{1, 20}));
}
