// The park world without a display: what init places, what a level change puts back, and a
// clear after which a second fill gives the same world as the first.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/chars.h"
#include "engine/math/random.h"
#include "engine/mesh/mesh.h"
#include "game/park/park_lists.h"
#include "game/park/world.h"
#include "tests/game/park/park_fixture.h"

using namespace OE;
using namespace SVGame::Gplay;

namespace {

// The fixture stands in for the loader: fill puts small generated models, areas, icon lists and a
// boat route into the world and the shared lists, then runs init. Tests change or clear that world
// and compare what is left. SetUp fixes the random seed, and TearDown empties the world and the
// shared lists and restores the generator.
class Filled : public ::testing::Test {
 protected:
  park_test::ParkFiles files;
  Str people[2];
  Str boatModel, box;
  World world;
  // The member is initialised before SetUp runs, so it holds the generator's state from before the
  // fixed seed.
  Random saved = SharedRandom;

  void SetUp() override {
    people[0] = files.animated("man", Vec4(1, 0, 0, 1));
    people[1] = files.animated("woman", Vec4(0, 0, 1, 1));
    boatModel = files.animated("boat", Vec4(1, 1, 1, 1));
    box = files.box("hut", Vec4(0.5f, 0.5f, 0.5f, 1));
    SharedRandom = Random{1, 2, 3};
  }
  void TearDown() override {
    // HumanModels and the icon lists live outside the world object, so without this clear their
    // entries would carry over into the next test.
    world.clear();
    SharedRandom = saved;
  }

  // What the loader puts in: scenery, five areas, the human models and icon lists, the boat.
  void fill() {
    // The lists are appended to, not replaced, so calling fill twice without a clear between would
    // give 6 scenery objects and 10 areas.
    for (Int i = 0; i < 3; i++) ASSERT_TRUE(world.scenery.addNew()->load(box));
    world.areas.addCount(5);
    for (Int i = 0; i < 2; i++) ASSERT_TRUE(SVGame::HumanModels.addNew()->load(people[i]));
    for (auto* list : {&SVGame::TouristIcons, &SVGame::AnimalIcons, &SVGame::PlantIcons, &SVGame::GfxFruits})
      list->addCount(3);
    ASSERT_TRUE(world.boat.body.load(boatModel));
    // The first point (x 5) and the second (x 10) differ, so a test can tell where the boat was
    // put: init places it at 10, nextLevel at 5.
    for (Vec v : {Vec(5, 0, 0), Vec(10, 0, 0), Vec(20, 0, 5), Vec(30, 0, 5), Vec(40, 0, 5)})
      world.boat.route.points.add(v);
    // The samples are built from the points, so this has to come after the points are added.
    world.boat.route.buildSamples();
    world.boat.stopPoints.setCount(5);
    ASSERT_TRUE(world.harbour.load(box));
    ASSERT_TRUE(world.vet.building.load(box));
    // This comes last because init gives the tourists copies of the human models and puts the boat
    // on the route.
    world.init();
  }
};

TEST_F(Filled, InitPlacesTouristsBoatAndHarbour) {
  fill();
  ASSERT_EQ(world.tourists.count, WORLD_TOURISTS);
  // Each tourist's body name is matched against both models. The sum checked below equals the
  // number of tourists only if every one of them carries one of the two names.
  Int looks[2] = {0, 0};
  for (Int i = 0; i < WORLD_TOURISTS; i++) {
    const Tourist& t = world.tourists[i];
    EXPECT_EQ(t.index, i);
    EXPECT_EQ(t.world, &world);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(t.leaveStep, 3);
    EXPECT_EQ(t.queuePlace, 6u);
    EXPECT_EQ(t.wish, -1);
    ASSERT_NE(t.body.object, nullptr) << "a copy of a human model";
    for (Int k = 0; k < 2; k++) looks[k] += Compare(t.body.name.data, people[k].data, true) == 0;
    EXPECT_EQ(t.body.object->matrix.pos.x, TOURIST_START_X);
    EXPECT_EQ(t.body.object->matrix.pos.z, TOURIST_START_Z);
  }
  EXPECT_EQ(looks[0] + looks[1], WORLD_TOURISTS);
  // This depends on the fixed seed: another seed, or a different number of draws before the
  // tourists, could give them all one look.
  EXPECT_GT(looks[0], 0);  // the seed draws both looks
  EXPECT_GT(looks[1], 0);

  EXPECT_EQ(world.boat.placed, 1);
  EXPECT_EQ(world.boat.body.position.x, 10);  // route parameter 0: the second point
  EXPECT_EQ(world.boat.body.object->matrix.pos.x, 10);
  EXPECT_EQ(world.queueOrigin.z, QUEUE_ORIGIN_Z);
  EXPECT_NEAR(world.harbour.matrix.pos.x, HARBOUR_X, 1e-4f);
  EXPECT_NEAR(world.harbour.matrix.pos.y, HARBOUR_Y, 1e-4f);
  EXPECT_NEAR(world.harbour.rotation.y, HARBOUR_YAW, 1e-6f);
  // The z axis shows that the yaw reached the matrix and not only the rotation field: a yaw of a
  // quarter turn, for instance, would give 1 here.
  EXPECT_NEAR(world.harbour.matrix.z.x, std::sin(HARBOUR_YAW), 1e-5f);
}

TEST_F(Filled, NextLevelPutsThePartsBack) {
  fill();
  Tourist& t = world.tourists[2];
  // The fields are set by hand to values from the middle of a game, so each check after nextLevel
  // sees a real change.
  t.state = 7;
  t.wish = 3;
  t.paidTicket = 1;
  world.boat.seatTaken[1] = 1;
  world.boat.seatStop[1] = 2;
  world.boat.stop = 2;
  world.boat.atStart = 0;
  world.bar.built = 1;
  world.bar.ready = world.bar.carried = 1;
  world.bar.timer = 4000;
  world.vet.bought = 1;
  world.vet.state = 5;
  world.vet.seat = 2;
  world.vet.target = 1;
  world.areas[1].wentBack = 1;
  world.nextLevel();
  EXPECT_EQ(t.state, 0);
  EXPECT_EQ(t.wish, -1);
  EXPECT_EQ(t.paidTicket, 0);
  EXPECT_EQ(world.boat.seatTaken[1], 0);
  EXPECT_EQ(world.boat.seatStop[1], -1);
  EXPECT_EQ(world.boat.stop, -1);
  EXPECT_EQ(world.boat.atStart, 1);
  EXPECT_EQ(world.boat.body.position.x, 5);  // the route's first point
  // What was bought stays, while the work in progress goes: the bar remains built but its stock
  // and timer are zero, and the vet remains bought but has no seat.
  EXPECT_EQ(world.bar.built, 1);
  EXPECT_EQ(world.bar.ready + world.bar.carried, 0);
  EXPECT_EQ(world.bar.timer, 0u);
  EXPECT_EQ(world.vet.bought, 1);
  EXPECT_EQ(world.vet.state, 0);
  EXPECT_EQ(world.vet.seat, -1);
  // The areas have indices 0 to 4, so 5 names none of them.
  EXPECT_EQ(world.vet.target, 5);
  EXPECT_EQ(world.vet.searchFrom, 5);
  EXPECT_EQ(world.areas[1].wentBack, 0);
}

TEST_F(Filled, ClearEmptiesWhatTheLoaderFilledAndASecondFillMatchesTheFirst) {
  struct Counts {
    Int scenery, areas, tourists, humans, icons, meshes;
  };
  auto counts = [&] {
    // The harbour counts as one mesh and each tourist with a body as one more, so a full world
    // gives 1 + 6 = 7.
    Int meshes = world.harbour.mesh != nullptr;
    for (Int i = 0; i < world.tourists.count; i++) meshes += world.tourists[i].body.object != nullptr;
    return Counts{world.scenery.count, world.areas.count, world.tourists.count, SVGame::HumanModels.count,
                  SVGame::TouristIcons.count + SVGame::AnimalIcons.count + SVGame::PlantIcons.count +
                      SVGame::GfxFruits.count,
                  meshes};
  };
  fill();
  const Counts first = counts();
  EXPECT_EQ(first.tourists, 6);
  EXPECT_EQ(first.meshes, 7);
  // fill does not set these two, so the zeros checked after the clear can only come from clear.
  world.vet.bought = 1;
  world.souvenirsBuilt = 1;
  world.clear();
  const Counts empty = counts();
  // None of the counts can be negative, so a sum of 0 means that each one is 0.
  EXPECT_EQ(empty.scenery + empty.areas + empty.tourists + empty.humans + empty.icons + empty.meshes, 0);
  EXPECT_EQ(world.boat.route.points.count, 0);
  EXPECT_EQ(world.boat.route.samples.count, 0);
  EXPECT_EQ(world.boat.stopPoints.count, 0);
  EXPECT_EQ(world.vet.bought, 0);
  EXPECT_EQ(world.vet.building.mesh, nullptr);
  EXPECT_EQ(world.souvenirsBuilt, 0);
  fill();
  const Counts second = counts();
  EXPECT_EQ(second.scenery, first.scenery);
  EXPECT_EQ(second.areas, first.areas);
  EXPECT_EQ(second.tourists, first.tourists);
  EXPECT_EQ(second.humans, first.humans);
  EXPECT_EQ(second.icons, first.icons);
  EXPECT_EQ(second.meshes, first.meshes);
}

TEST(World, InitWithoutHumanModelsOrRoute) {
  World world;
  world.areas.addCount(5);
  world.init();  // nothing loaded: the tourists have no look, the boat stands at the origin
  EXPECT_EQ(world.tourists.count, WORLD_TOURISTS);
  EXPECT_EQ(world.tourists[0].body.object, nullptr);
  EXPECT_EQ(world.boat.placed, 1);
  EXPECT_EQ(world.boat.body.position.x, 0);
  // These three calls have no checks of their own: they must simply run through with tourists that
  // have no model and a boat that has no route.
  world.update();
  world.nextLevel();
  world.clear();
}

}  // namespace
