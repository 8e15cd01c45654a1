// Plants with a fixed seed and 100 ms frames: growing by tending, fruit and its regrow, the
// harvest count, care requests, wilting and dying, and a template whose later states have one
// model or none (loaded from a description) going through its whole life.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/mesh/mesh.h"
#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "tests/game/park/creature_fixture.h"
#include "tests/game/park/loader_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

class PlantLife : public park_test::Creatures {
 protected:
  // Plant frames while the condition holds, at most 30 s.
  template <class F>
  void framesWhile(F holds) {
    for (int f = 0; f < 300 && holds(); f++) plantFrames(1);
  }
};

// Tends until the plant bears fruit (it is on its last stage then).
void GrowToFruit(Plant& p) {
  for (int i = 0; i < 5 && !p.hasFruit; i++) p.tend();
}

TEST_F(PlantLife, EveryTendingGrowsAStageAndTheLastOneGivesFruit) {
  build(0, 0, 1, 1);
  Plant& p = plant(0);
  ASSERT_EQ(p.state, 0);
  EXPECT_EQ(p.currentModel()->scale.x, 0) << "grows out of the ground";
  plantFrames(10);
  EXPECT_EQ(p.currentModel()->scale.x, 1);
  EXPECT_EQ(p.growing, 0);

  p.tend();
  EXPECT_EQ(p.current->stage, 1u);
  EXPECT_FLOAT_EQ(p.currentModel()->scale.x, 0.5f) << "heights 1 and 2";
  EXPECT_EQ(p.growing, 1);
  p.tend();
  EXPECT_EQ(p.current->stage, 2u);
  EXPECT_EQ(p.hasFruit, 0);
  p.tend();
  EXPECT_EQ(p.current->stage, 2u) << "no stage past the last";
  EXPECT_EQ(p.hasFruit, 1);
  EXPECT_TRUE(p.fruitIcon.fadingIn);

  // Tending clears exhausted in every state.
  for (Int state : {0, 1, 2}) {
    p.state = state;
    p.pointCurrent();
    p.exhausted = 1;
    p.tend();
    EXPECT_EQ(p.exhausted, 0) << state;
  }
}

TEST_F(PlantLife, CareRequestsWaitForTheFruitAndOnlyAnExhaustedPlantWilts) {
  // No care request while a fruit is up or dragged.
  struct Case {
    Byte fruit, dragged, asks;
  } cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    area.clear();
    build(0, 0, 1, 1);
    Plant& p = plant(0);
    p.hasFruit = c.fruit;
    p.dragged = c.dragged;
    plantFrames(21);
    EXPECT_EQ(p.careNeeded, c.asks) << int(c.fruit) << int(c.dragged);
  }

  // Not exhausted: the request stays up and the plant never wilts.
  Plant& p = plant(0);
  GrowToFruit(p);
  p.hasFruit = 0;
  p.setNeedIcon(1);
  plantFrames(600);
  EXPECT_EQ(p.state, 0);
  EXPECT_EQ(p.careNeeded, 1);

  // Exhausted: the timed-out request starts the wilting at the same size, shrinking.
  p.exhausted = 1;
  framesWhile([&] { return p.state == 0; });
  ASSERT_EQ(p.state, 1);
  EXPECT_EQ(p.current, &p.states[1]);
  EXPECT_EQ(p.states[1].stage, 2u);
  EXPECT_EQ(p.careNeeded, 1);
  EXPECT_EQ(p.shrinking, 1);

  // A stage lost per timed-out wait, then death back to a withered bed.
  for (UInt stage : {1u, 0u}) {
    framesWhile([&] { return p.state == 1 && p.states[1].stage > stage; });
    EXPECT_EQ(p.state, 1);
    EXPECT_EQ(p.states[1].stage, stage);
  }
  framesWhile([&] { return p.state == 1; });
  EXPECT_EQ(p.state, 2);
  EXPECT_EQ(p.careNeeded, 0);
  EXPECT_EQ(p.exhausted, 0);
  for (Int r = 0; r < 3; r++) EXPECT_EQ(p.states[r].stage, 0u);
  EXPECT_FALSE(area.hasLivingPlant());
}

TEST_F(PlantLife, AWiltingPlantTendedKeepsItsStage) {
  build(0, 0, 1, 1);
  Plant& p = plant(0);
  GrowToFruit(p);
  p.hasFruit = 0;
  p.exhausted = 1;
  p.setNeedIcon(1);
  framesWhile([&] { return p.state == 0; });
  framesWhile([&] { return p.state == 1 && p.states[1].stage > 1; });
  ASSERT_EQ(p.state, 1);
  ASSERT_EQ(p.states[1].stage, 1u);
  p.tend();
  plantFrames(1);
  EXPECT_EQ(p.state, 0);
  EXPECT_EQ(p.states[0].stage, 1u);
  EXPECT_EQ(p.careNeeded, 0);
}

TEST_F(PlantLife, TheSixthHarvestExhausts) {
  build(0, 0, 1, 1);
  Plant& p = plant(0);
  GrowToFruit(p);
  for (UInt h = 1; h <= 6; h++) {
    ASSERT_EQ(p.hasFruit, 1) << h;
    p.clearSelection();
    EXPECT_EQ(p.hasFruit, 0);
    EXPECT_EQ(p.regrowRunning, 1);
    EXPECT_EQ(p.harvestCount, h < 6 ? h : 0u) << h;
    EXPECT_EQ(p.exhausted, h == 6) << h;
    EXPECT_EQ(p.regrowPending, h < 6) << h;
    p.bearFruit();
  }
}

TEST_F(PlantLife, RegrowWaitsForTheFadeTheParrotAndTheCareRequest) {
  enum Block { NONE, FADE, PARROT, CARE };
  for (Block b : {NONE, FADE, PARROT, CARE}) {
    area.clear();
    build(0, 0, 1, 1);
    Plant& p = plant(0);
    GrowToFruit(p);
    p.current->time = 100000000;  // no care request of its own
    p.clearSelection();
    if (b == FADE) p.fruitIcon.fadeOut(1, 180, 0);
    if (b == PARROT) p.parrotOn = 1;
    if (b == CARE) p.setNeedIcon(1);
    plantFrames(100);
    EXPECT_EQ(p.hasFruit, 0) << b;
    plantFrames(1);  // past 10000 ms
    EXPECT_EQ(p.hasFruit, b == NONE) << b;
    if (b == NONE) continue;
    EXPECT_EQ(p.regrowTimer, 0u);
    // Retried every 10 s once nothing blocks it.
    p.fruitIcon.fadeOut(100000, -1, 0);
    p.parrotOn = 0;
    p.setNeedIcon(0);
    plantFrames(100);
    EXPECT_EQ(p.hasFruit, 0) << b;
    plantFrames(1);
    EXPECT_EQ(p.hasFruit, 1) << b;
  }
}

// A template whose wilting state has one stage model and whose withered state has none, from
// a description file: it wilts, dies and is replanted without reading outside its lists.
class PlantTemplate : public park_test::LoaderTree {
 protected:
  StateGame game;
  Random saved = SharedRandom;
  park_test::FrameStep frame{0.1f};

  void TearDown() override {
    game.world.clear();
    ActionIcons.clear();
    SharedRandom = saved;
    LoaderTree::TearDown();
  }
};

TEST_F(PlantTemplate, OneWiltingModelAndNoWitheredModelLiveAWholeLife) {
  std::string world = park_test::WorldFile();
  const std::string from = "<s id=\"1\"/>";
  world.replace(world.find(from), from.size(), "<s id=\"1\"><stage><mesh path=\"Obj/Hut.mesh\"/></stage></s>");
  write("Desc/World.dat", world);
  ASSERT_TRUE(GameLoader::load(game));
  SharedRandom = Random{3, 5, 7};
  const Plant& t = game.world.areas[0].plantTemplates[0];
  ASSERT_EQ(t.states.count, 3);
  ASSERT_EQ(t.states[0].meshes.count, 2);
  ASSERT_EQ(t.states[0].meshes[1].mesh, nullptr) << "a stage without a mesh";
  ASSERT_EQ(t.states[1].meshes.count, 1);
  ASSERT_EQ(t.states[2].meshes.count, 0);

  Plant p;
  p.copyFrom(t);
  p.restoreState();
  for (int life = 0; life < 2; life++) {
    p.advance();
    p.placeStages(Vec(1, 0, 1));
    ASSERT_EQ(p.state, 0);
    p.tend();  // onto the stage without a mesh
    EXPECT_EQ(p.current->stage, 1u);
    p.tend();
    EXPECT_EQ(p.hasFruit, 1);
    p.clearSelection();
    p.exhausted = 1;
    p.current->time = 100;
    p.setNeedIcon(1);
    for (int f = 0; f < 400 && p.state != 2; f++) {
      p.update();
      if (ObjStatic* m = p.currentModel()) {
        ASSERT_TRUE(std::isfinite(m->scale.x)) << f;
      }
      if (p.state == 1) {
        EXPECT_EQ(p.currentModel(), &p.states[1].meshes[0]);
      }
    }
    ASSERT_EQ(p.state, 2);
    EXPECT_EQ(p.currentModel(), nullptr) << "a withered bed without a model draws nothing";
    EXPECT_EQ(p.states[1].meshes[0].scale.x, 1) << "a single model keeps its size";
  }

  // A record without models changes no stage when tended.
  p.states[0].meshes.clear();
  p.advance();
  p.tend();
  EXPECT_EQ(p.states[0].stage, 0u);
  EXPECT_EQ(p.hasFruit, 1);
}

}  // namespace
