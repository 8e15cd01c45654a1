// Areas and their sectors without a display: the per-level outside numbers and the basic and
// top counts, upgrades that carry the living state into the next level (and refuse a level
// that cannot take it), the activation, the level-change reset and the went-back latch.
#include <gtest/gtest.h>

#include "engine/mesh/mesh.h"
#include "game/park/area.h"
#include "tests/game/park/park_fixture.h"

using namespace OE;
using namespace SVGame::Gplay;

namespace {

// Sectors 0 (animals) and 1 (plants) with that many animals, outside paths and plants.
AreaLevel& AddLevel(Area& area, Int animals, Int paths, Int plants) {
  AreaLevel& l = *area.levels.addNew();
  // Both sectors are added in one call before references to them are taken, since growing the list
  // later could move the first one.
  l.sectors.addCount(2);
  AreaSector& a = l.sectors[0];
  a.type = SECTOR_ANIMALS;
  AreaSector& p = l.sectors[1];
  p.type = SECTOR_PLANTS;
  for (Int i = 0; i < paths; i++) a.outsidePaths.addNew()->points.add(Vec(float(i), 0, 0));
  for (Int i = 0; i < animals; i++) {
    Animal& x = *a.animals.addNew();
    x.index = i;
    // Copied from the area, so a test that needs the right index must set it before calling
    // AddLevel.
    x.areaIndex = area.index;
    x.area = &area;
  }
  for (Int i = 0; i < plants; i++) {
    Plant& x = *p.plants.addNew();
    for (UInt s = 0; s < 3; s++) x.addState(s);
  }
  for (Int i = 0; i < animals; i++) {  // linked once the list no longer moves
    // Each animal reaches its herd and the shared routes through these pointers, which must name
    // the lists of its own sector.
    a.animals[i].sectorAnimals = &a.animals;
    a.animals[i].outsidePaths = &a.outsidePaths;
  }
  // The reference holds only until another level is added, as the list may then move its elements.
  return l;
}

TEST(Area, LevelValuesAndOutsideCounts) {
  // Basic: the animals u <= T / 2 + 1 (for T = 6 that is u = 0 to 4).
  struct Case {
    // The columns are the area, its full herd T, the outside limit of each level and the basic
    // count. T / 2 is a whole division: T = 7 gives u <= 4, five animals, and T = 5 gives u <= 3,
    // four animals.
    Int index, t, levels[3], basic;
  } cases[] = {{0, 7, {4, 5, 7}, 5}, {1, 5, {3, 4, 5}, 4}, {4, 6, {4, 5, 6}, 5}};
  for (const Case& c : cases) {
    Area area;
    EXPECT_EQ(area.levelValue(0), 0) << "not placed";
    area.index = c.index;
    for (Int l = 0; l < 3; l++) EXPECT_EQ(area.levelValue(l), c.levels[l]) << c.index << " level " << l;
    // A level past the last one gives the full herd.
    EXPECT_EQ(area.levelValue(7), c.t);
    AddLevel(area, c.t, 0, 0);
    AreaSector& s = *area.animalSector();
    for (Int u = 0; u < c.t; u++) s.animals[u].state = 2;
    EXPECT_EQ(area.countOutsideBasic(), c.basic) << c.index;
    EXPECT_EQ(area.countOutsideTop(), c.t - c.basic) << c.index;
    // Inside or walking back does not count; walking out does.
    s.animals[0].state = 0;
    s.animals[1].state = 3;
    s.animals[c.t - 1].state = 1;
    EXPECT_EQ(area.countOutsideBasic(), c.basic - 2);
    EXPECT_EQ(area.countOutsideTop(), c.t - c.basic);
    EXPECT_EQ(area.activeAnimals(), c.t - 2);
    // The went-back latch holds until the reset.
    EXPECT_TRUE(area.animalWentBack());
    // The animal is no longer walking back and no frame has run, so the answer now comes from the
    // area's memory and not from the animal's state.
    s.animals[1].state = 0;
    EXPECT_TRUE(area.animalWentBack());
    area.reset();
    EXPECT_FALSE(area.animalWentBack());
  }
}

class TwoLevels : public ::testing::Test {
 protected:
  // Declared first and so destroyed last: the files outlive the area whose meshes were loaded from
  // them.
  park_test::ParkFiles files;
  Str model;
  Area area;

  void SetUp() override {
    model = files.animated("zebra", Vec4(1, 1, 1, 1));
    // Must come before AddLevel, which copies the index into the animals.
    area.index = 0;
    // Only level 0's building is loaded in this set-up. The name given to level 1 is used when an
    // upgrade reaches it.
    for (Int l = 0; l < 2; l++) AddLevel(area, 7, 3, 2).building.name = files.box("pen" + std::to_string(l), Vec4(0.5f, 0.5f, 0.5f, 1));
    AreaSector& a = *area.levels[0].animalSector();
    for (Int i = 0; i < 7; i++) {
      Animal& x = a.animals[i];
      ASSERT_TRUE(x.body.load(model));
      x.body.setPosition(Vec(float(i), 1, -float(i)));
      // Covers the states 0 to 3, and the timers differ from animal to animal, so a value carried
      // to the wrong animal shows up.
      x.state = i % 4;
      x.timer = 100 + i;
      x.timerLimit = 1000 + i;
      x.sickTimer = 50 * i;
      x.vetFlag = i == 3;
      x.pathIndex = i < 3 ? i : -1;
      x.speed = 2.5f;
    }
    // Route 1 stays free although animal 1 holds index 1. The upgrade test can then tell that the
    // flags are copied path by path and not worked out from the animals.
    a.outsidePaths[0].occupied = 1;
    a.outsidePaths[2].occupied = 1;
    Plant& p = area.levels[0].plantSector()->plants[1];
    p.state = 0;
    // Aims current at the entry for the state just set, so it has to follow the assignment.
    p.pointCurrent();
    p.harvestCount = 3;
    p.careNeeded = 1;
    p.states[0].timer = 1234;
    area.active = 1;
    ASSERT_TRUE(area.levels[0].building.load(area.levels[0].building.name));
    // Puts the level's outside limit into AnimalsOutsideLimit: 4 for area 0 at level 0.
    area.applyLevel();
  }
};

TEST_F(TwoLevels, UpgradeCarriesTheLivingStateIntoTheNextLevel) {
  EXPECT_EQ(AnimalsOutsideLimit[0], 4);
  ASSERT_TRUE(area.upgrade());
  EXPECT_EQ(area.currentLevel, 1);
  EXPECT_EQ(AnimalsOutsideLimit[0], 5);  // the next level's limit at once
  // The old level gives up its building mesh as the new one loads its own.
  EXPECT_EQ(area.levels[0].building.mesh, nullptr);
  EXPECT_NE(area.levels[1].building.mesh, nullptr);
  // The assistant keeps pointers to sectors. Left alone, they would still name those of the old
  // level.
  EXPECT_EQ(area.assistant.animalSector, area.levels[1].animalSector());
  EXPECT_EQ(area.assistant.plantSector, area.levels[1].plantSector());

  // The upgrade copies and does not move, so the old level can still be compared.
  const AreaSector& before = *area.levels[0].animalSector();
  AreaSector& after = *area.levels[1].animalSector();
  for (Int i = 0; i < 7; i++) {
    const Animal& a = after.animals[i];
    const Animal& b = before.animals[i];
    EXPECT_EQ(a.state, b.state) << i;
    EXPECT_EQ(a.timer, b.timer);
    EXPECT_EQ(a.timerLimit, b.timerLimit);
    EXPECT_EQ(a.sickTimer, b.sickTimer);
    EXPECT_EQ(a.vetFlag, b.vetFlag);
    EXPECT_EQ(a.pathIndex, b.pathIndex);
    EXPECT_EQ(a.speed, 2.5f);
    ASSERT_NE(a.body.object, nullptr) << "the model is loaded again";
    // Each level's animal owns a model instance of its own; the pointer must not be copied along
    // with the other values.
    EXPECT_NE(a.body.object, b.body.object);
    EXPECT_EQ(a.body.position.x, float(i));
    // The position has to reach the new model's matrix as well as the body.
    EXPECT_EQ(a.body.object->matrix.pos.z, -float(i));
    EXPECT_EQ(a.sectorAnimals, &after.animals);
    EXPECT_EQ(a.outsidePaths, &after.outsidePaths);
  }
  EXPECT_EQ(after.outsidePaths[0].occupied, 1);
  EXPECT_EQ(after.outsidePaths[1].occupied, 0);
  EXPECT_EQ(after.outsidePaths[2].occupied, 1);
  const Plant& p = area.levels[1].plantSector()->plants[1];
  EXPECT_EQ(p.state, 0);
  EXPECT_EQ(p.harvestCount, 3u);
  EXPECT_EQ(p.careNeeded, 1);
  ASSERT_NE(p.current, nullptr);
  // A plain copy of the plant would leave current pointing into level 0's states.
  EXPECT_EQ(p.current, &p.states[0]);
  EXPECT_EQ(p.current->timer, 1234u);

  // No level after the last: nothing changes.
  EXPECT_FALSE(area.upgrade());
  EXPECT_EQ(area.currentLevel, 1);
}

TEST_F(TwoLevels, UpgradeRefusesANextLevelThatCannotTakeTheAnimals) {
  // Seven animals do not fit into six places.
  area.levels[1].animalSector()->animals.removeLast();
  EXPECT_FALSE(area.upgrade());
  EXPECT_EQ(area.currentLevel, 0);
  EXPECT_NE(area.levels[0].building.mesh, nullptr);
  // Level 0 holds 100 here, so the refusal came before anything was copied.
  EXPECT_EQ(area.levels[1].animalSector()->animals[0].timer, 0u);
  EXPECT_EQ(AnimalsOutsideLimit[0], 4);
  // Nor fewer outside paths.
  area.levels[1].animalSector()->animals.addNew();
  // The herd is back to seven, which leaves the path count, two against three, as the only reason
  // to refuse.
  area.levels[1].animalSector()->outsidePaths.removeLast();
  EXPECT_FALSE(area.upgrade());
  EXPECT_EQ(area.currentLevel, 0);
}

TEST_F(TwoLevels, FirstUpgradeOnlyActivates) {
  area.active = 0;
  // Without this the mesh from SetUp would still be there, and the check below could not show that
  // the upgrade loads it.
  area.levels[0].building.releaseMesh();
  EXPECT_TRUE(area.upgrade());
  EXPECT_EQ(area.active, 1);
  EXPECT_EQ(area.currentLevel, 0);
  EXPECT_NE(area.levels[0].building.mesh, nullptr);  // level 0's building loaded again
  // Level 1 is untouched: activation carries nothing over, although animal 3 is sick in level 0.
  EXPECT_EQ(area.levels[1].animalSector()->animals[3].vetFlag, 0);
  // A building that cannot be loaded fails the upgrade; the level has moved on.
  area.levels[1].building.name = files.name("missing.mesh");
  EXPECT_FALSE(area.upgrade());
  // Callers cannot take false to mean that nothing changed. A level that does not fit leaves
  // currentLevel alone, while a failed load comes after the step.
  EXPECT_EQ(area.currentLevel, 1);
}

TEST_F(TwoLevels, ResetCancelsSicknessAndParksThePests) {
  area.hyena.state = 2;
  area.hyena.active = 1;
  area.hyena.targetAnimal = 4;
  // A fade in progress, so that the reset has to stop it and not just set the alpha.
  area.hyena.icon.fadeIn(800, 0, 180);
  area.parrot.state = 2;
  area.parrot.visiting = 1;
  area.parrot.targetPlant = 1;
  // The visit is recorded on both sides, in the parrot's target and on the plant, and the reset
  // has to clear both.
  area.levels[0].plantSector()->plants[1].parrotOn = 1;
  area.wentBack = 1;
  area.reset();

  const AreaSector& s = *area.animalSector();
  for (Int i = 0; i < 7; i++) {
    EXPECT_EQ(s.animals[i].vetFlag, 0);
    EXPECT_EQ(s.animals[i].sickTimer, 0u);
  }
  // The vet icon that was shown fades out and shrinks; the others do not move.
  EXPECT_TRUE(s.animals[3].vetIcon.fadingOut);
  // The reset only starts the fade. No frame has run, so the alpha has not moved yet.
  EXPECT_EQ(s.animals[3].vetIcon.color.a, 255);
  EXPECT_TRUE(s.animals[3].vetIcon.shrinking);
  EXPECT_FALSE(s.animals[2].vetIcon.fadingOut);

  EXPECT_EQ(area.hyena.state, 0);
  EXPECT_EQ(area.hyena.active, 0);
  EXPECT_EQ(area.hyena.targetAnimal, -1);
  EXPECT_EQ(area.hyena.body.position.y, 200);
  EXPECT_EQ(area.hyena.icon.color.a, 0);
  EXPECT_FALSE(area.hyena.icon.fadingIn);
  EXPECT_TRUE(area.hyena.icon.alphaDone);
  EXPECT_EQ(area.parrot.state, 0);
  EXPECT_EQ(area.parrot.visiting, 0);
  EXPECT_EQ(area.parrot.targetPlant, -1);
  EXPECT_EQ(area.parrot.body.scale.x, 2);
  EXPECT_EQ(area.levels[0].plantSector()->plants[1].parrotOn, 0);
  EXPECT_EQ(area.wentBack, 0);
}

TEST(AreaSector, ClickPlantPlantsTheBedAtItsPoint) {
  park_test::ParkFiles files;
  const Str stage = files.box("sprout", Vec4(0, 1, 0, 1));
  AreaSector s(SECTOR_PLANTS);
  s.points.add(Vec(1, 2, 3));
  Plant& p = *s.plants.addNew();
  for (UInt id = 0; id < 3; id++) {
    p.addState(id);
    ASSERT_TRUE(p.addStage(id)->load(stage));
  }
  // A state id the plant does not have gives null, so a caller with an unchecked id must test the
  // result.
  EXPECT_EQ(p.addStage(9), nullptr);
  // A zero vector stands for no position: the bed takes the sector's point of the same index.
  s.clickPlant(0, Vec(0, 0, 0));
  EXPECT_EQ(p.state, 0);
  EXPECT_EQ(p.current, &p.states[0]);
  EXPECT_EQ(p.growing, 1);
  // The meshes of all the states are placed, not only the current one's, so a later change of
  // state finds its mesh in position.
  EXPECT_EQ(p.states[2].meshes[0].position.z, 3);
  // A given position replaces x and z; the point's height stays.
  s.clickPlant(0, Vec(7, 50, 9));
  EXPECT_EQ(p.states[1].meshes[0].position.x, 7);
  EXPECT_EQ(p.states[1].meshes[0].position.y, 2);
  EXPECT_EQ(p.states[1].meshes[0].position.z, 9);
  // An index past the beds is ignored.
  s.clickPlant(3, Vec(0, 0, 0));  // no such bed

  // Highlighting skips withered plants.
  p.state = 2;
  s.highlightPlants(0);
  EXPECT_FALSE(p.careIcon.fadingIn);
  p.state = 0;
  s.highlightPlants(0);
  EXPECT_TRUE(p.careIcon.fadingIn);
  // -1 ends the highlight and fades the icons out.
  s.highlightPlants(-1);
  EXPECT_TRUE(p.careIcon.fadingOut);
}

}  // namespace
