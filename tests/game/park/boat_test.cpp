// The boat's levels (seats, top speed, model and animation), its seats at the seat count, and
// its sound out of view. Its stops along the route are run with tourists in tourist_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/chars.h"
#include "game/frame/frame_time.h"
#include "tests/game/park/harbour_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

using park_test::Harbour;

TEST_F(Harbour, LevelsSetSeatsSpeedAndModelAndSeatsStopAtTheSeatCount) {
  Boat& b = boat();
  // The model changes in place.
  b.body.setPosition(Vec(1, 2, 3));
  b.body.setRotation(Vec(0, 0.5f, 0));
  ASSERT_TRUE(b.setLevel(2));
  EXPECT_EQ(b.body.position.x, 1);
  EXPECT_EQ(b.body.position.z, 3);
  EXPECT_EQ(b.body.rotation.y, 0.5f);
  struct Row {
    Int level;
    UInt seats;
    float top;
  } rows[] = {{1, 2, 30}, {2, 3, 40}, {3, 4, 50}};
  for (const Row& r : rows) {
    b.reset();
    ASSERT_TRUE(b.setLevel(r.level));
    EXPECT_EQ(b.level, r.level);
    EXPECT_EQ(b.seatCount, r.seats);
    ASSERT_EQ(b.body.clips.count, 1);
    const std::string want = "Anim/Boat0" + std::to_string(r.level) + ".anim";
    const NarrowStr anim(b.body.clips[0].anim);
    EXPECT_EQ(std::string(anim.data ? anim.data : ""), want);
    EXPECT_EQ(b.body.clips[0].end, 5);
    // The seats of the level, then no more: 0 and nothing changed (a level-1 boat refuses
    // a third passenger).
    for (UInt s = 0; s < r.seats; s++) {
      EXPECT_FALSE(b.isFull());
      EXPECT_EQ(b.takeSeat(Int(s)), s);
    }
    EXPECT_TRUE(b.isFull());
    Byte taken[BOAT_SEATS];
    Int stops[BOAT_SEATS];
    std::memcpy(taken, b.seatTaken, sizeof taken);
    std::memcpy(stops, b.seatStop, sizeof stops);
    EXPECT_EQ(b.takeSeat(4), 0u);
    EXPECT_EQ(std::memcmp(taken, b.seatTaken, sizeof taken), 0);
    EXPECT_EQ(std::memcmp(stops, b.seatStop, sizeof stops), 0);
    // Off to the highest area asked for below 5, reaching the level's top speed in 1 s.
    b.depart();
    EXPECT_EQ(b.stop, Int(r.seats) - 1);
    Int n = 0;
    while (b.accelerating && n < 100) {
      b.update();
      n++;
    }
    EXPECT_EQ(n, 10);
    EXPECT_EQ(b.speed, r.top);
  }
  // Levels outside 1..3 are refused and change nothing.
  for (Int bad : {0, 4}) EXPECT_FALSE(b.setLevel(bad));
  EXPECT_EQ(b.level, 3);
  EXPECT_EQ(b.seatCount, 4u);
}

// A route whose segments at the pier and at the end are shorter than one frame's travel: at
// every level and frame step up to the game's 0.1 s the boat still unloads at the pier, arrives
// at the curve's end and lies there facing as at the level's start.
TEST_F(Harbour, BoatArrivesWhateverTheFrameStepOverShortSegments) {
  Boat& b = boat();
  _Memc<Vec>& p = b.route.points;
  const Int n = p.count;
  // The pier's landing 1 unit past its braking point; the end 1 unit past the point before it.
  p[n - 5] = p[n - 6] + Vec(1, 0, 0);
  p[n - 2] = p[n - 3] + Vec(1, 0, 0);
  p[n - 1] = p[n - 2] + Vec(1, 0, 0);
  b.route.buildSamples();
  const float delta = FrameDelta;
  for (Int level = 1; level <= 3; level++)
    for (int ms : {33, 45, 70, 100}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", " << ms << " ms");
      b.reset();
      ASSERT_TRUE(b.setLevel(level));
      FrameDelta = float(ms) / 1000;
      b.takeSeat(5);
      b.depart();
      bool unloaded = false;
      for (int f = 0; f < 3000 && !(b.docked && b.atStart); f++) {
        b.update();
        if (b.unloading) {
          unloaded = true;
          b.seatTaken[0] = 0;
        }
      }
      EXPECT_TRUE(unloaded) << "at the pier";
      ASSERT_TRUE(b.docked && b.atStart) << "segment " << b.route.segment << " of " << n << ", at the end "
                                         << int(b.route.atEnd) << ", moving " << int(b.moving);
      EXPECT_FALSE(b.moving);
      EXPECT_EQ(b.route.segment, 0);
      EXPECT_EQ(b.body.position.x, p[n - 2].x) << "at the curve's end";
      EXPECT_EQ(b.body.position.z, p[n - 2].z);
      EXPECT_EQ(b.body.rotation.y, 0);
    }
  FrameDelta = delta;
}

TEST_F(Harbour, BoatSoundFadesOutOfViewWithinAFrameOfTheFadeTime) {
  // Without a model the boat is never in view.
  Boat& b = boat();
  ASSERT_EQ(b.body.object, nullptr);
  b.volume = BOAT_VOLUME;
  for (Int i = 0; i < 4; i++) b.update();
  EXPECT_GT(b.volume, 0);
  b.update();
  EXPECT_EQ(b.volume, 0);
  b.update();
  EXPECT_EQ(b.volume, 0);
}

}  // namespace
