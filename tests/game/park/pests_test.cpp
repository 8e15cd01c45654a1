// Parrot and hyena: the two-busy-areas rule, the parrot eating or chased off and its waits, the
// hyena that never starts in the focused area, ends its visit when the animal walks back (and is
// parked above the park once home), scares
// it in at the end of a visit and runs home when chased.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/mesh/mesh.h"
#include "game/park/area.h"
#include "game/park/world.h"
#include "tests/game/park/creature_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

class Pests : public park_test::Creatures {
 protected:

  void TearDown() override {
    GameScreen.world.areas.clear();
    Creatures::TearDown();
  }
  // Three areas in the game's park, each with two animals (the first outside) and a plant
  // with a fruit.
  Area& parkArea(Int i) { return GameScreen.world.areas[i]; }
  void buildPark() {
    GameScreen.world.areas.addCount(3);
    for (Int i = 0; i < 3; i++) {
      Area& a = parkArea(i);
      build(a, i, 2, 2, 1);
      Animal& x = a.animalSector()->animals[0];
      x.pathIndex = x.pickFreePath();
      a.animalSector()->outsidePaths[0].occupied = 1;
      while (!x.path.atEnd) x.path.advance(10);
      x.body.setPosition(a.animalSector()->outsidePaths[0].points[3]);
      x.state = 2;
      x.timerLimit = 1000000;
      Plant& p = a.plantSector()->plants[0];
      for (int t = 0; t < 3; t++) p.tend();
      p.current->time = 100000000;
    }
  }
  // The mouse on the projection of the point, the first button released in this frame.
  void clickAt(const Vec& at) {
    TheMouse.pos = PosToScreen(at);
    TheMouse.buttons[0] = KEY_RELEASED;
  }
  void mouseAway() {
    TheMouse.pos = Vec2(50, 50);
    TheMouse.buttons[0] = 0;
  }
};

TEST_F(Pests, AtMostTwoAreasAreBusy) {
  buildPark();
  struct Case {
    const char* what;
    Byte parrotA;
    Byte hyenaB;
    Int hyenaBState;
    bool cFinds, aFinds;
  } cases[] = {
      {"none busy", 0, 0, 0, true, true},
      {"one parrot", 1, 0, 0, true, true},
      {"a parrot and a hyena", 1, 1, 2, false, false},
      {"a parrot and a leaving hyena", 1, 1, 3, true, true},
  };
  for (const Case& c : cases) {
    parkArea(0).parrot.visiting = c.parrotA;
    parkArea(1).hyena.active = c.hyenaB;
    parkArea(1).hyena.state = c.hyenaBState;
    EXPECT_EQ(parkArea(2).parrot.pickTarget() >= 0, c.cFinds) << c.what;
    EXPECT_EQ(parkArea(2).hyena.pickTarget() >= 0, c.cFinds) << c.what;
    EXPECT_EQ(parkArea(0).hyena.pickTarget() >= 0, c.aFinds) << c.what << ": its own area counts";
  }
  // The hyena picks only outside animals without the vet flag.
  parkArea(1).hyena.active = 0;
  Animal& out = parkArea(2).animalSector()->animals[0];
  out.vetFlag = 1;
  EXPECT_EQ(parkArea(2).hyena.pickTarget(), -1);
  out.vetFlag = 0;
  EXPECT_EQ(parkArea(2).hyena.pickTarget(), 0);
}

TEST_F(Pests, AParrotThatEatsExhaustsThePlantAndComesBackSoon) {
  buildPark();
  mouseAway();
  Area& a = parkArea(0);
  Parrot& parrot = a.parrot;
  Plant& p = a.plantSector()->plants[0];
  ASSERT_EQ(p.hasFruit, 1);
  p.harvestCount = 2;
  parrot.waitLimit = 100;
  parrot.timer = 100;
  a.hyena.timer = 777;
  parrot.update();
  ASSERT_EQ(parrot.state, 1);
  EXPECT_EQ(parrot.visiting, 1);
  EXPECT_EQ(p.parrotOn, 1);
  EXPECT_EQ(a.hyena.timer, 0u);
  EXPECT_FLOAT_EQ(parrot.flyTarget.y, 4 * PARROT_LANDING[0]) << "the top of the 4-unit stage model";
  EXPECT_FLOAT_EQ(parrot.body.position.y, 100);
  for (Int f = 0; f < 200 && parrot.state == 1; f++) parrot.update();
  ASSERT_EQ(parrot.state, 2);
  for (Int f = 0; f < 101; f++) parrot.update();
  ASSERT_EQ(parrot.state, 2);
  parrot.update();
  EXPECT_EQ(parrot.state, 3);
  EXPECT_EQ(p.hasFruit, 0);
  EXPECT_EQ(p.exhausted, 1);
  EXPECT_EQ(p.harvestCount, 0u);
  EXPECT_EQ(p.parrotOn, 0);
  EXPECT_EQ(parrot.visiting, 1);
  for (Int f = 0; f < 200 && parrot.state == 3; f++) parrot.update();
  ASSERT_EQ(parrot.state, 0);
  parrot.update();
  EXPECT_GE(parrot.waitLimit, 2000u);
  EXPECT_LE(parrot.waitLimit, 3000u);
}

TEST_F(Pests, FiveClicksChaseTheParrotOffWithoutTouchingThePlant) {
  buildPark();
  mouseAway();
  Area& a = parkArea(0);
  Parrot& parrot = a.parrot;
  Plant& p = a.plantSector()->plants[0];
  p.harvestCount = 2;
  parrot.waitLimit = parrot.timer = 100;
  for (Int f = 0; f < 200 && parrot.state != 2; f++) parrot.update();
  ASSERT_EQ(parrot.state, 2);
  parrot.holdClick = 1;
  clickAt(parrot.body.position);
  parrot.update();
  EXPECT_EQ(parrot.clicks, 0u) << "held";
  EXPECT_EQ(parrot.hover, 1);
  parrot.holdClick = 0;
  const Vec perch = parrot.body.position;
  const Mesh* m = parrot.body.mesh();
  const float height = (m ? m->box.size().y : 1.0f) * parrot.body.scale.y;
  float pulse = 1;
  for (Int c = 0; c < 5; c++) {
    clickAt(parrot.body.position);
    parrot.update();
    if (c == 4) break;
    // Every click shows at once: the bubble jumps, higher with each click, and the parrot
    // flaps up off the plant by more than half its height and settles on it again.
    EXPECT_GT(parrot.icon.scaleX, pulse) << "click " << c + 1;
    pulse = parrot.icon.scaleX;
    if (c > 1) continue;  // the later clicks come quickly, each in the next frame
    mouseAway();
    float rise = 0;
    for (Int f = 0; f < 8; f++) {
      parrot.update();
      rise = std::max(rise, parrot.body.position.y - perch.y);
    }
    EXPECT_GT(rise, 0.5f * height) << "click " << c + 1;
    EXPECT_LT((parrot.body.position - perch).length(), 0.1f) << "back on the perch";
    EXPECT_EQ(parrot.state, 2);
  }
  EXPECT_EQ(parrot.state, 3);
  EXPECT_EQ(parrot.visiting, 0);
  EXPECT_EQ(p.hasFruit, 1);
  EXPECT_EQ(p.harvestCount, 2u);
  EXPECT_EQ(p.exhausted, 0);
  EXPECT_EQ(p.parrotOn, 0);
  mouseAway();
  for (Int f = 0; f < 200 && parrot.state == 3; f++) parrot.update();
  ASSERT_EQ(parrot.state, 0);
  parrot.update();
  EXPECT_GE(parrot.waitLimit, 120000u) << "the long wait";
  EXPECT_LE(parrot.waitLimit, 150000u);
}

TEST_F(Pests, AParrotThatFindsNothingRetriesSooner) {
  buildPark();
  Area& a = parkArea(0);
  a.plantSector()->plants[0].die();
  Parrot& parrot = a.parrot;
  parrot.waitLimit = parrot.timer = 20000;
  parrot.visiting = 1;
  parrot.update();
  EXPECT_EQ(parrot.state, 0);
  EXPECT_EQ(parrot.visiting, 0);
  EXPECT_EQ(parrot.waitLimit, 15000u);
  EXPECT_EQ(parrot.timer, 0u);
  for (Int f = 0; f < 151; f++) parrot.update();
  EXPECT_EQ(parrot.waitLimit, 10000u);
  // At 5000 or less a new long wait is drawn.
  parrot.waitLimit = parrot.timer = 5000;
  parrot.update();
  EXPECT_EQ(parrot.waitLimit, 0u);
  parrot.update();
  EXPECT_GE(parrot.waitLimit, 120000u);
  // While the area's hyena is out the parrot's timer halves every frame.
  a.hyena.active = 1;
  a.hyena.state = 2;
  parrot.timer = 1000;
  parrot.update();
  EXPECT_EQ(parrot.timer, 500u);
}

TEST_F(Pests, TheHyenaWaitsWhileItsAreaIsFocusedAndEndsItsVisitWhenTheAnimalWalksBack) {
  buildPark();
  mouseAway();
  Area& a = parkArea(1);
  Hyena& h = a.hyena;
  Animal& target = a.animalSector()->animals[0];
  h.waitLimit = h.timer = 100;
  GameScreen.focusedArea = 1;
  for (Int f = 0; f < 5; f++) h.update();
  EXPECT_EQ(h.state, 0);
  EXPECT_EQ(h.timer, 100u);
  EXPECT_EQ(h.waitLimit, 100u);
  GameScreen.focusedArea = 5;
  a.parrot.timer = 55;
  h.update();
  ASSERT_EQ(h.state, 1) << "the first frame the area is not focused";
  EXPECT_EQ(h.active, 1);
  EXPECT_EQ(h.targetAnimal, 0);
  EXPECT_EQ(a.parrot.timer, 0u);
  const Vec stand = target.body.position + HYENA_STAND_OFF[1][0];
  EXPECT_FLOAT_EQ(h.body.position.x, stand.x);
  EXPECT_FLOAT_EQ(h.body.position.z, stand.z);
  h.update();
  ASSERT_EQ(h.state, 2);

  target.state = 3;
  h.update();
  EXPECT_EQ(h.state, 2);
  h.update();
  EXPECT_EQ(h.state, 3) << "the visit ends the next frame";
  EXPECT_EQ(target.foodRequests, 1u);
  EXPECT_EQ(target.timer, target.timerLimit + 1);
  // Home backwards along the animal's route at 1.2 x its speed.
  ASSERT_TRUE(h.path.atEnd);
  const float end = h.path.distance;
  h.update();
  EXPECT_NEAR(end - h.path.distance, 1.2f * 10 * 0.1f, 1e-3f);
  for (Int f = 0; f < 100 && h.state == 3; f++) h.update();
  EXPECT_EQ(h.state, 0);
  EXPECT_EQ(h.active, 0);
  EXPECT_EQ(h.targetAnimal, -1);
  // Home it leaves the route's start, where the next animal comes out, for its place above the park.
  EXPECT_EQ(h.body.position.y, HYENA_PARK_Y);
}

TEST_F(Pests, AFullHyenaVisitScaresTheAnimalInAndFiveClicksChaseItOff) {
  for (bool chase : {false, true}) {
    GameScreen.world.areas.clear();
    buildPark();
    mouseAway();
    Area& a = parkArea(2);
    Hyena& h = a.hyena;
    Animal& target = a.animalSector()->animals[0];
    h.waitLimit = h.timer = 100;
    h.update();
    h.update();
    ASSERT_EQ(h.state, 2);
    if (!chase) {
      for (Int f = 0; f < 100; f++) h.update();
      EXPECT_EQ(h.state, 2);
      h.update();
      ASSERT_EQ(h.state, 3);
      a.animalSector()->update();
      EXPECT_EQ(target.state, 3) << "the animal gives up at once";
      // Walking back it takes no clicks: its bubble is gone, it keeps its slow pace.
      for (Int c = 0; c < 5; c++) {
        clickAt(h.body.position);
        const float before = h.path.distance;
        h.update();
        EXPECT_EQ(h.clicks, 0u);
        EXPECT_NEAR(before - h.path.distance, 1.2f * target.speed * 0.1f, 1e-3f);
      }
      EXPECT_EQ(h.state, 3);
      EXPECT_EQ(h.chased, 0);
      continue;
    }
    for (Int c = 0; c < 5; c++) {
      clickAt(h.body.position);
      h.update();
    }
    ASSERT_EQ(h.state, 3);
    EXPECT_EQ(h.chased, 1);
    EXPECT_EQ(target.state, 2) << "left alone";
    mouseAway();
    const float end = h.path.distance;
    h.update();
    EXPECT_NEAR(end - h.path.distance, 50 * 0.1f, 1e-3f);
  }
}

}  // namespace
