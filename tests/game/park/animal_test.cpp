// Animals on a small area with a fixed seed and 100 ms frames: who may leave and when, hunger
// and giving up, feeding on the way back, sickness and the vet's timeout, the idle sounds,
// the outside count and the restore of a saved animal.
#include <gtest/gtest.h>

#include "game/park/area.h"
#include "tests/game/park/creature_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

using AnimalLife = park_test::Creatures;

TEST_F(AnimalLife, NobodyLeavesWithTheLimitReachedOrEveryPlantWithered) {
  struct Case {
    const char* what;
    Int outside, limit;
    bool withered;
  } cases[] = {{"limit reached", 2, 2, false}, {"every plant withered", 0, 4, true}};
  for (const Case& c : cases) {
    area.clear();
    build(0, 3, 3, 2);
    AnimalsOutside[0] = c.outside;
    AnimalsOutsideLimit[0] = c.limit;
    if (c.withered)
      for (Int i = 0; i < 2; i++) plant(i).die();
    animalFrames(600);
    for (Int i = 0; i < 3; i++) {
      EXPECT_EQ(animal(i).state, 0) << c.what << " " << i;
      EXPECT_EQ(animal(i).pathIndex, -1) << c.what;
    }
    EXPECT_EQ(AnimalsOutside[0], c.outside) << c.what;
  }
}

TEST_F(AnimalLife, DeparturesAreStaggeredAndEveryRouteHasOneAnimal) {
  build(0, 3, 2, 1);
  AnimalsOutside[0] = 0;
  AnimalsOutsideLimit[0] = 3;
  animalFrames(1);
  // Index 0 leaves at once and holds the others for AnimalNext.
  EXPECT_EQ(animal(0).state, 1);
  EXPECT_EQ(AnimalsOutside[0], 1);
  EXPECT_TRUE(animals().outsidePaths[0].occupied);
  for (Int i = 1; i < 3; i++) {
    EXPECT_EQ(animal(i).paused, 1);
    EXPECT_EQ(animal(i).timerLimit, 500u);
  }
  // Index 1: the 500 ms hold, then its route and 3000 x 1 x 2 ms (mood 2).
  animalFrames(62);
  EXPECT_EQ(animal(1).state, 0);
  EXPECT_EQ(animal(1).pathIndex, 1);
  animalFrames(1);
  EXPECT_EQ(animal(1).state, 1);
  EXPECT_EQ(AnimalsOutside[0], 2);
  // No route is left for index 2 (index 0 is still out).
  animalFrames(50);
  EXPECT_EQ(animal(2).state, 0);
  EXPECT_EQ(animal(2).pathIndex, -1);
  EXPECT_NE(animal(0).pathIndex, animal(1).pathIndex);
}

TEST_F(AnimalLife, AnUnansweredRequestSendsTheAnimalBackAtDoubleSpeed) {
  for (bool waitForFood : {false, true}) {
    area.clear();
    build(1, 1, 1, 1);
    AnimalsOutside[1] = 0;
    AnimalsOutsideLimit[1] = 1;
    putOutside(0, 0, 1000);
    Animal& a = animal(0);
    a.waitForFood = waitForFood;
    animalFrames(10);
    ASSERT_EQ(a.foodRequests, 1u);
    EXPECT_GE(a.timerLimit, 5000u) << "the next hunger wait";
    EXPECT_LE(a.timerLimit, 15000u);
    const Int frames = Int((a.timerLimit + 99) / 100);
    animalFrames(frames - 1);
    EXPECT_EQ(a.state, 2);
    animalFrames(1);
    if (waitForFood) {
      animalFrames(2000);
      EXPECT_EQ(a.state, 2) << "waits for ever";
      EXPECT_EQ(a.foodRequests, 1u);
      continue;
    }
    ASSERT_EQ(a.state, 3);
    EXPECT_EQ(a.foodRequests, 0u);
    const float before = a.path.distance;
    animalFrames(1);
    EXPECT_NEAR(before - a.path.distance, 2 * 10 * 0.1f, 1e-3f);
    for (Int f = 0; f < 20 && a.state == 3; f++) animalFrames(1);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.pathIndex, -1);
    EXPECT_FALSE(animals().outsidePaths[0].occupied);
    EXPECT_EQ(AnimalsOutside[1], 0);
  }
}

TEST_F(AnimalLife, FedOnTheWayBackItTurnsAboutAfterASecond) {
  build(2, 1, 1, 1);
  AnimalsOutside[2] = 0;
  AnimalsOutsideLimit[2] = 1;
  putOutside(0, 0, 0);
  Animal& a = animal(0);
  a.foodRequests = 1;
  a.timer = 1;
  animalFrames(1);  // gives up
  animalFrames(3);
  ASSERT_EQ(a.state, 3);
  a.feed();
  EXPECT_EQ(a.state, 1);
  EXPECT_EQ(a.justFed, 1);
  const float at = a.path.distance;
  animalFrames(9);
  EXPECT_EQ(a.path.distance, at) << "the pause";
  animalFrames(1);
  EXPECT_GT(a.path.distance, at);
  animalFrames(30);
  EXPECT_EQ(a.state, 2);
  EXPECT_EQ(AnimalsOutside[2], 1);

  // With a request left it keeps walking back.
  a.state = 3;
  a.foodRequests = 2;
  a.feed();
  EXPECT_EQ(a.state, 3);
  EXPECT_EQ(a.mood, 1);
}

TEST_F(AnimalLife, SicknessOnlyFromTaskFiveAndOneAnimalPerSector) {
  for (Int task : {4, 5}) {
    area.clear();
    build(0, 3, 3, 1);
    AnimalsOutside[0] = 0;
    AnimalsOutsideLimit[0] = 3;
    GameScreen.player.currentTask = task;
    for (Int i = 0; i < 3; i++) {
      putOutside(i, i, 0);
      animal(i).hungerHold = 1;
    }
    Int sickSeen = 0;
    for (Int f = 0; f < 30000; f++) {  // 50 game minutes
      animalFrames(1);
      Int sick = 0;
      for (Int i = 0; i < 3; i++) sick += animal(i).vetFlag;
      ASSERT_LE(sick, 1) << "frame " << f;
      sickSeen += sick;
      // Nobody comes: a sick animal walks back after AnimalSickTime; put it out again.
      for (Int i = 0; i < 3; i++)
        if (animal(i).state == 0) {
          ASSERT_EQ(animal(i).vetFlag, 0);
          putOutside(i, animal(i).pickFreePath(), 0);
        }
    }
    if (task == 4) {
      EXPECT_EQ(sickSeen, 0);
    } else {
      EXPECT_GT(sickSeen, 0);
    }
  }
  // callVet refuses a second sick animal too.
  animal(0).healed();
  animal(1).healed();
  animal(2).healed();
  animal(0).callVet();
  animal(1).callVet();
  EXPECT_EQ(animal(0).vetFlag, 1);
  EXPECT_EQ(animal(1).vetFlag, 0);
}

TEST_F(AnimalLife, TheVetNotComingInTimeSendsItBackHealthy) {
  build(3, 2, 2, 1);
  AnimalsOutside[3] = 0;
  AnimalsOutsideLimit[3] = 2;
  GameScreen.player.currentTask = 6;
  putOutside(0, 0, 1000000);
  Animal& a = animal(0);
  a.callVet();
  ASSERT_EQ(a.vetFlag, 1);
  animalFrames(1199);
  EXPECT_EQ(a.state, 2);
  EXPECT_EQ(a.timeBar.max, 120000.f);
  EXPECT_EQ(a.timeBar.value, 119900.f);
  EXPECT_EQ(a.timer, 0u) << "no hunger while sick";
  animalFrames(1);
  EXPECT_EQ(a.state, 3);
  EXPECT_EQ(a.vetFlag, 0);
  EXPECT_EQ(a.sickTimer, 0u);
}

TEST_F(AnimalLife, OutsideCountNeverBelowZero) {
  build(4, 1, 1, 1);
  putOutside(0, 0, 0);
  AnimalsOutside[4] = 0;
  AnimalsOutsideLimit[4] = 0;
  animal(0).state = 3;
  animalFrames(40);
  EXPECT_EQ(animal(0).state, 0);
  EXPECT_EQ(AnimalsOutside[4], 0);
}

TEST_F(AnimalLife, IdleSoundsOnlyInTheFocusedAreaOnEverySecondIdle) {
  // The sound slot by the animal's half of the herd.
  struct Slot {
    Int area, index, slot;
  } slots[] = {{0, 3, 0}, {0, 4, 1}, {4, 3, 8}, {4, 4, 9}, {2, 0, 4}, {2, 3, 5}};
  for (const Slot& s : slots) {
    Animal a;
    a.areaIndex = s.area;
    a.index = s.index;
    EXPECT_EQ(a.idleSound(), s.slot) << s.area << " " << s.index;
  }

  for (Int focus : {1, 5}) {
    area.clear();
    build(1, 1, 1, 1, true);
    AnimalsOutside[1] = 0;
    AnimalsOutsideLimit[1] = 1;
    GameScreen.focusedArea = focus;
    putOutside(0, 0, 1000000);
    Animal& a = animal(0);
    a.body.loop = 0;
    a.body.play(1, 0);
    Int idles = 0, toggles = 0;
    Byte toggle = a.soundToggle;
    Int last = a.body.current;
    for (Int f = 0; f < 200; f++) {
      animalFrames(1);
      if (a.body.current == 2 && last != 2) idles++;
      if (a.soundToggle != toggle) {
        ASSERT_EQ(a.body.current, 2) << "only as the first idle starts";
        toggles++;
        toggle = a.soundToggle;
      }
      last = a.body.current;
    }
    EXPECT_GE(idles, 5);
    // Idles alternate 2, 3, 2, 3: the toggle turns at every idle 2, the sound plays on every
    // second one.
    EXPECT_EQ(toggles, focus == 1 ? idles : 0) << focus;
  }
}

TEST_F(AnimalLife, RestoreTakesTheRouteBackAndStaggersTheHerd) {
  build(0, 3, 3, 1, true);
  for (Int i = 0; i < 3; i++) {
    Animal& a = animal(i);
    a.state = i == 0 ? 0 : 2;
    a.pathIndex = i;
    a.foodRequests = i == 2;
    a.restoreState();
    EXPECT_TRUE(animals().outsidePaths[i].occupied) << i;
    EXPECT_EQ(a.path.points.count, 5);
  }
  EXPECT_EQ(animal(1).body.current, 3);
  EXPECT_FLOAT_EQ(animal(1).body.time, 1.0f / 7);
  EXPECT_FLOAT_EQ(animal(2).body.time, 2.0f / 7);
  EXPECT_TRUE(animal(2).hungerIcon.fadingIn);
  EXPECT_FALSE(animal(1).hungerIcon.fadingIn);

  // A saved route index outside the list restores no route.
  Animal& a = animal(0);
  a.state = 1;
  a.pathIndex = 9;
  a.restoreState();
  EXPECT_EQ(a.path.points.count, 0);
}

}  // namespace
