// The ducks and fish on the park's water: their built-in rounds, speeds, sizes and depths,
// looping at the end of a round, and standing still at the lowest graphics profile.
#include <gtest/gtest.h>

#include "engine/math/random.h"
#include "game/frame/settings.h"
#include "game/park/world.h"
#include "tests/game/park/park_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

// Compares exactly, without tolerance, so it suits values that are copied through unchanged;
// computed positions get a near check instead.
bool Same(const Vec& a, const Vec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class Scenery : public ::testing::Test {
 protected:
  World world;
  // Member initialisers run before SetUp, so this and the profile below hold the values from
  // before the test changes them.
  Random savedRandom = SharedRandom;
  Int savedProfile = Settings.gfxProfile;
  park_test::FrameStep frame{0.1f};

  void SetUp() override {
    // The seed must be set before the paths are built, because the builds draw from it. With it
    // fixed, the check for differing depths cannot fail by chance.
    SharedRandom = Random{5, 6, 7};
    Settings.gfxProfile = 1;
    world.buildDuckPaths();
    world.buildFishPaths();
  }
  void TearDown() override {
    SharedRandom = savedRandom;
    Settings.gfxProfile = savedProfile;
  }
  void frames(Int n) {
    for (Int i = 0; i < n; i++) {
      world.updateDucks();
      world.updateFish();
    }
  }
};

TEST_F(Scenery, RoundsSpeedsSizesAndDepths) {
  const Int duckPoints[WORLD_DUCKS] = {8, 10, 8, 8};
  const Int fishPoints[WORLD_FISH] = {7, 8, 9, 8, 7, 8, 9, 7, 8, 9};
  float speeds[WORLD_DUCKS];
  for (Int i = 0; i < WORLD_DUCKS; i++) {
    SCOPED_TRACE(i);
    const Path& p = world.duckPaths[i];
    ASSERT_EQ(p.points.count, duckPoints[i]);
    for (Int k = 0; k < p.points.count; k++) EXPECT_FLOAT_EQ(p.points[k].y, 0.5f);
    EXPECT_GT(p.length, 0);
    EXPECT_GE(world.duckSpeeds[i], 1);
    EXPECT_LE(world.duckSpeeds[i], 2);
    speeds[i] = world.duckSpeeds[i];
  }
  EXPECT_TRUE(Same(world.duckPaths[1].points[2], Vec(180, 0.5f, 140)));
  EXPECT_TRUE(Same(world.duckPaths[3].points[4], Vec(110, 0.5f, -120)));

  // Indexed by the depth's size, so a fish at -2 counts in depths[2]. Slot 0 stays empty, as the
  // assertion below lets through just -1, -2 and -3.
  Int depths[4] = {0, 0, 0, 0};
  for (Int i = 0; i < WORLD_FISH; i++) {
    SCOPED_TRACE(i);
    const Path& p = world.fishPaths[i];
    ASSERT_EQ(p.points.count, fishPoints[i]);
    const float depth = p.points[0].y;
    // The exact float comparison works because small whole numbers have exact float values. It has
    // to be an ASSERT: the next line uses the depth as an array index.
    ASSERT_TRUE(depth == -1 || depth == -2 || depth == -3) << depth;
    depths[Int(-depth)]++;
    for (Int k = 0; k < p.points.count; k++) EXPECT_EQ(p.points[k].y, depth) << "one depth for the whole round";
    EXPECT_GE(world.fishSpeeds[i], 6);
    EXPECT_LE(world.fishSpeeds[i], 12);
    const Vec s = world.fish[i].scale;
    EXPECT_EQ(s.x, s.y);
    for (float v : {s.x, s.z}) {
      EXPECT_GE(v, 1);
      EXPECT_LE(v, 1.5f);
    }
    EXPECT_FLOAT_EQ(world.fish[i].matrix.x.length(), s.x) << "the matrix takes the size";
  }
  EXPECT_EQ(depths[1] + depths[2] + depths[3], WORLD_FISH);
  EXPECT_LT(depths[1], WORLD_FISH) << "the seed draws more than one depth";
  // The depth is drawn at random, so y is taken from the path itself and the check pins down x and
  // z.
  EXPECT_TRUE(Same(world.fishPaths[9].points[3], Vec(70, world.fishPaths[9].points[0].y, -60)));

  // A second run gives the same rounds with new speeds.
  world.buildDuckPaths();
  EXPECT_TRUE(Same(world.duckPaths[1].points[2], Vec(180, 0.5f, 140)));
  // Still 10 and not 20: building again must replace the points, not append to them.
  EXPECT_EQ(world.duckPaths[1].points.count, 10);
  Int same = 0;
  // Each equal speed adds 1. A single repeat by chance is accepted; the test fails when no duck
  // got a new speed.
  for (Int i = 0; i < WORLD_DUCKS; i++) same += world.duckSpeeds[i] == speeds[i];
  EXPECT_LT(same, WORLD_DUCKS);
}

TEST_F(Scenery, FishSwimAtTheirDepthAndEveryoneLoops) {
  float depth[WORLD_FISH];
  for (Int i = 0; i < WORLD_FISH; i++) depth[i] = world.fishPaths[i].points[0].y;
  // A round starts at the second point, so the duck is expected near points[1] after looping, not
  // near points[0].
  const Vec duckStart = world.duckPaths[0].points[1];
  // At 20 units a second such a round is about 400 units long. At the built-in speed of at most 2
  // it would take some 200 s, too slow for two loops in the 300 s below.
  world.duckSpeeds[0] = 20;  // a round in about 20 s
  Int loops = 0;
  // Puts the duck on its path first; otherwise the first jump check would measure from wherever it
  // stood before.
  frames(1);
  Vec previous = world.ducks[0].position;
  for (Int f = 0; f < 3000; f++) {  // five minutes: several rounds of the duck and the fish
    frames(1);
    for (Int i = 0; i < WORLD_FISH; i++) ASSERT_NEAR(world.fish[i].position.y, depth[i], 1e-4f) << "fish " << i;
    const Path& p = world.duckPaths[0];
    if (p.distance == 0) {
      // The end was reached in this frame: the next one starts the round again.
      loops++;
      EXPECT_EQ(p.atEnd, 0);
      EXPECT_EQ(p.segment, 0);
      frames(1);
      // One frame covers at most 20 * 0.1 = 2 units, plus a little for rounding.
      EXPECT_LT(Dist(world.ducks[0].position, duckStart), world.duckSpeeds[0] * 0.1f + 1e-3f);
      EXPECT_GT(world.duckPaths[0].distance, 0) << "it goes on";
      previous = world.ducks[0].position;
      continue;
    }
    EXPECT_LT(Dist(world.ducks[0].position, previous), world.duckSpeeds[0] * 0.1f + 1e-3f) << "no jump";
    previous = world.ducks[0].position;
  }
  EXPECT_GE(loops, 2);
  for (Int i = 0; i < WORLD_DUCKS; i++) EXPECT_TRUE(Same(world.ducks[i].matrix.pos, world.ducks[i].position));
}

TEST_F(Scenery, NothingMovesAtTheLowestProfile) {
  // Heights 2 and 5 lie on no path (ducks swim at 0.5, fish at -1 to -3), so a single update would
  // show.
  for (Int i = 0; i < WORLD_DUCKS; i++) world.ducks[i].setPosition(Vec(1, 2, 3));
  for (Int i = 0; i < WORLD_FISH; i++) world.fish[i].setPosition(Vec(4, 5, 6));
  Settings.gfxProfile = 0;
  frames(20);
  for (Int i = 0; i < WORLD_DUCKS; i++) EXPECT_TRUE(Same(world.ducks[i].position, Vec(1, 2, 3)));
  for (Int i = 0; i < WORLD_FISH; i++) EXPECT_TRUE(Same(world.fish[i].position, Vec(4, 5, 6)));
  // The path itself must not advance either, or the duck would leap ahead once the profile is
  // raised.
  EXPECT_EQ(world.duckPaths[0].distance, 0);

  Settings.gfxProfile = 1;  // raised during the game
  // One frame without building the paths again: the profile is read as the frames run, not just at
  // the start.
  frames(1);
  for (Int i = 0; i < WORLD_DUCKS; i++) {
    EXPECT_FALSE(Same(world.ducks[i].position, Vec(1, 2, 3)));
    EXPECT_NEAR(world.ducks[i].position.y, 0.5f, 1e-4f);
  }
  for (Int i = 0; i < WORLD_FISH; i++) EXPECT_FALSE(Same(world.fish[i].position, Vec(4, 5, 6)));
}

}  // namespace
