// The creatures' icons on the off-screen display, compared with a reference picture that only
// make references writes: a hungry animal's bubble with its fruit and time bar, a sick
// animal's bubble and bar, a plant's fruit, another plant's care request, the perched
// parrot's bubble and the visiting hyena's bubble, each after its fades and scale changes ran.
#include <gtest/gtest.h>

#include <optional>

#include "tests/engine/app/draw_fixture.h"
#include "tests/game/park/creature_fixture.h"
#include "tests/game/park/shot_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

using park_test::Whole;

class CreatureShot : public park_test::ShotTest<DrawTest> {
 protected:
  park_test::AreaBuilder builder;
  Area area;
  std::optional<park_test::CreatureWorld> values;

  void SetUp() override {
    ShotTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // the meshes' shaders are made on the real device
    values.emplace();
  }
  void TearDown() override {
    values.reset();
    area.clear();
    ShotTest::TearDown();
  }
};

TEST_F(CreatureShot, BubblesFruitCareAndPestIconsMatchTheReference) {
  // The screen is world x and y over 100 (CreatureWorld's view).
  builder.build(area, 0, 2, 2, 3);
  const ImagePtr hunger = disc("hunger.gfx", Color(250, 250, 250, 255));
  const ImagePtr vet = disc("vet.gfx", Color(220, 40, 40, 255));
  const ImagePtr fruit = disc("fruit.gfx", Color(250, 150, 20, 255));
  const ImagePtr care = disc("care.gfx", Color(40, 120, 240, 255));
  const ImagePtr pest = disc("pest.gfx", Color(240, 220, 60, 255));
  AreaSector& animals = *area.animalSector();
  AreaSector& plants = *area.plantSector();

  for (Int i = 0; i < 2; i++) {
    Animal& a = animals.animals[i];
    Whole(a.hungerIcon, hunger);
    Whole(a.vetIcon, vet);
    Whole(a.fruitIcon, fruit);
    a.pathIndex = a.pickFreePath();
    animals.outsidePaths[a.pathIndex].occupied = 1;
    a.state = 2;
    a.body.setPosition(Vec(-120 + 80 * float(i), -50, 0));
    a.hungerHold = 1;
  }
  Animal& hungry = animals.animals[0];
  hungry.foodRequests = 1;
  hungry.timerLimit = 10000;
  hungry.timer = 5000;
  hungry.hungerIcon.fadeIn(1200, 0, 180);
  hungry.hungerIcon.scaleEaseOut(0, 0.8f, 500);
  animals.animals[1].callVet();

  for (Int k = 0; k < 3; k++) {
    Plant& p = plants.plants[k];
    Whole(p.fruitIcon, fruit);
    Whole(p.careIcon, care);
    p.placeStages(Vec(20 + 50 * float(k), -60, 0));
    p.current->time = 100000000;
  }
  for (int t = 0; t < 3; t++) plants.plants[0].tend();  // fruit
  plants.plants[1].setNeedIcon(1);

  Whole(area.parrot.icon, pest);
  area.parrot.targetPlant = 2;
  area.parrot.state = 1;
  area.parrot.visiting = 1;
  area.parrot.flyTarget = area.plantPosition(2) + Vec(0, 8, 0);
  area.parrot.body.setPosition(area.parrot.flyTarget);
  Whole(area.hyena.icon, pest);
  area.hyena.targetAnimal = 0;
  area.hyena.active = 1;
  area.hyena.icon.fadeIn(800, 0, 180);
  area.hyena.icon.scaleEaseOut(0, 0.64f, 500);
  area.hyena.state = 1;
  area.hyena.placeAtTarget();
  TheMouse.pos = Vec2(-5, -5);

  // One second of frames: every fade and scale change has ended.
  for (int f = 0; f < 10; f++) {
    animals.update();
    plants.update();
    area.parrot.update();
    area.hyena.update();
  }
  ASSERT_EQ(area.parrot.state, 2);
  ASSERT_EQ(area.hyena.state, 2);

  D.clear(Color(60, 90, 50, 255));
  D.alpha(ALPHA_BLEND);
  area.drawIcons();
  TheDrawBatch.flush();
  EXPECT_TRUE(TestSupport::MatchesReference(TestSupport::ReadPicture(TheRenderer.backBuffer.surface),
                                            OE_TEST_DIR "/creature_icons.png"));
}

}  // namespace
