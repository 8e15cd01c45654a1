// The player's clicks at the harbour through pushed SDL events on the headless game: a queued
// tourist boarded by a click on its wish bubble, nobody boarded while another walks to the boat
// or when every seat of the level is taken, a drink served, the boat sent by a click on it (not
// by one where a boat behind the camera projects), and what a blocked input or boat refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "game/park/tutorial.h"
#include "tests/game/park/park_play.h"
#include "engine/mesh/mesh.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

Int Seated(const Boat& b) {
  Int n = 0;
  for (Int s = 0; s < BOAT_SEATS; s++) n += b.seatTaken[s];
  return n;
}

TEST(HarbourClicks, BoardingServingAndSendingTheBoat) {
  if (park_test::RanInSandbox()) return;
  park_test::ParkPlay park;
  ASSERT_TRUE(park.start());
  park.buildHarbour();
  park_test::PlayCamera.setSpherical(Vec(-20, 0, -360), 0, -1.0f, 0, 110);
  World& world = park.world;
  Boat& boat = world.boat;
  Tutorial& tutorial = GameScreen.tutorial;
  ASSERT_TRUE(park.game.runUntil(
      [&] {
        Int n = 0;
        for (Int i = 0; i < world.tourists.count; i++) n += world.tourists[i].state == 4;
        return n == 3;
      },
      1500));
  Tourist* queue[4] = {nullptr, nullptr, nullptr, nullptr};
  for (Int i = 0; i < world.tourists.count; i++)
    if (world.tourists[i].state == 4) queue[world.tourists[i].queuePlace] = &world.tourists[i];
  ASSERT_TRUE(queue[1] && queue[2] && queue[3]);
  Tourist& a = *queue[1];
  Tourist& b = *queue[2];
  Tourist& c = *queue[3];
  auto clickOn = [&](Tourist& t) {
    ASSERT_GT(t.wishBubble.screenWidth(), 0);
    park.pointAt(Vec2(t.wishBubble.x, t.wishBubble.y));
    EXPECT_EQ(t.highlighted, 1) << "the bubbles brighten under the pointer";
    park.click();
  };
  // The middle of the boat's mesh box where the boat lies.
  auto boatMiddle = [&] { return park.screen(boat.body.position + boat.body.mesh()->box.center()); };
  auto clickBoat = [&] {
    park.pointAt(boatMiddle());
    park.click();
  };

  {
    SCOPED_TRACE("boarding, and nobody else while a tourist walks to the boat");
    clickOn(a);
    ASSERT_EQ(a.state, 2);
    EXPECT_EQ(Seated(boat), 1);
    ASSERT_TRUE(park.game.runUntil([&] { return b.state == 4; }, 50)) << "moved up";
    park.game.step(6);  // its bubbles are up again
    ASSERT_EQ(a.state, 2);
    clickOn(b);
    EXPECT_EQ(b.state, 4);
    EXPECT_EQ(Seated(boat), 1);
    clickBoat();
    EXPECT_EQ(boat.moving, 0) << "not sent while a tourist walks to it";
    ASSERT_TRUE(park.game.runUntil([&] { return a.state == 7; }, 300));
    park_test::BlockInput = true;
    clickOn(b);
    EXPECT_EQ(b.state, 4) << "not boarded while the input is blocked";
    park_test::BlockInput = false;
    park.player.boatBlocked = 1;
    clickOn(b);
    EXPECT_EQ(b.state, 4) << "not boarded while the boat is blocked";
    park.player.boatBlocked = 0;
    EXPECT_EQ(Seated(boat), 1);
    clickOn(b);
    ASSERT_EQ(b.state, 2);
    ASSERT_TRUE(park.game.runUntil([&] { return b.state == 7; }, 300));
  }
  {
    SCOPED_TRACE("a level-1 boat takes two and refuses a third");
    ASSERT_TRUE(boat.isFull());
    clickOn(c);
    EXPECT_EQ(c.state, 4);
    EXPECT_EQ(Seated(boat), 2);
  }
  {
    SCOPED_TRACE("with input blocked no drink is served and the boat stays");
    park_test::BlockInput = true;
    world.bar.built = world.bar.ready = world.bar.carried = 1;
    c.queueTimer = 30000;
    clickOn(c);
    EXPECT_EQ(world.bar.served, 0);
    EXPECT_GE(c.queueTimer, 30000u);
    clickBoat();
    EXPECT_EQ(boat.moving, 0);
    park_test::BlockInput = false;
  }
  {
    SCOPED_TRACE("a carried drink is served to a queued tourist");
    world.bar.ready = world.bar.carried = 1;
    c.mood = 1;
    tutorial.enabled = 1;  // the bar's page runs, nothing else is pending
    tutorial.page = 2;
    tutorial.pendingBar = 1;
    tutorial.pendingSouvenir = tutorial.pendingVet = 0;
    clickOn(c);
    EXPECT_EQ(world.bar.served, 1);
    EXPECT_LE(c.queueTimer, 200u) << "its wait starts again";
    EXPECT_EQ(c.mood, 2u);
    EXPECT_EQ(c.state, 4);
    EXPECT_EQ(tutorial.pendingBar, 0) << "the bar's page ended";
    EXPECT_EQ(tutorial.enabled, 0);
  }
  {
    SCOPED_TRACE("a boat behind the camera takes no click where its mirrored projection falls");
    const Vec middle = boat.body.position + boat.body.mesh()->box.center();
    park_test::PlayCamera.setSpherical(middle + Vec(0, 0, 60), 0, 0, 0, 20);  // looking away from it
    const Vec2 mirrored = boatMiddle();
    ASSERT_LT(std::fabs(mirrored.x), D.w);
    ASSERT_LT(std::fabs(mirrored.y), D.h);
    park.pointAt(mirrored);
    EXPECT_EQ(boat.body.object->highlighted, 0);
    park.click();
    EXPECT_EQ(boat.moving, 0);
    park_test::PlayCamera.setSpherical(Vec(-20, 0, -360), 0, -1.0f, 0, 110);
  }
  {
    SCOPED_TRACE("the boat is sent by a click unless it is blocked");
    park.player.boatBlocked = 1;
    clickBoat();
    EXPECT_EQ(boat.moving, 0);
    park.player.boatBlocked = 0;
    park_test::TutorialAt(9);
    park.pointAt(boatMiddle());
    EXPECT_EQ(boat.body.object->highlighted, 1);
    park.click();
    EXPECT_EQ(boat.moving, 1);
    EXPECT_EQ(boat.body.object->highlighted, 0);
    EXPECT_EQ(tutorial.nextStep, 10) << "the tutorial heard the boat leave";
  }
  EXPECT_TRUE(park.stop());
}

}  // namespace
