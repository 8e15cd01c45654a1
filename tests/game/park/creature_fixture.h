// A small area for the creature tests: one level with an animal sector (animals, outside
// routes) and a plant sector (plants with three state records of box models), the level
// values the creatures read, a fixed seed and a fixed frame time; the game-wide values it
// changes are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/app/mouse.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "engine/render/view.h"
#include "game/frame/state_game.h"
#include "game/park/area.h"
#include "game/park/player.h"
#include "tests/game/park/park_fixture.h"

namespace park_test {

// Clip ends (seconds) of the test animal: 0 walk, 1 arrival, 2 and 3 idle, 4 eating.
constexpr float ANIMAL_CLIP_END[5] = {1, 0.5f, 1, 1, 0.5f};

// The game-wide values the creatures read and change, saved and put back: the seed, the level
// values, the focused area and task, the outside counts, the view (made an orthographic one in
// which the screen position is world x and y over 100) and the mouse; a 100 ms frame.
struct CreatureWorld {
  OE::Random savedRandom = OE::SharedRandom;
  SVGame::Gplay::LevelValues savedLevel = SVGame::Gplay::Level;
  OE::Int savedFocus = SVGame::GameScreen.focusedArea;
  OE::Int savedTask = SVGame::GameScreen.player.currentTask;
  OE::Int savedOutside[5], savedLimit[5];
  FrameStep frame{0.1f};
  OE::View savedView = OE::DisplayView;
  OE::Matrix savedViewInv = OE::ViewMatrixInv;
  OE::Vec2 savedMousePos = OE::TheMouse.pos;
  OE::Byte savedButton = OE::TheMouse.buttons[0];

  CreatureWorld() {
    OE::DisplayView.mode = OE::VIEW_ORTHO_Y;
    OE::DisplayView.screenScale = OE::Vec2(100, 100);
    OE::DisplayView.center = OE::Vec2(0, 0);
    OE::ViewMatrixInv.identity();
    for (int i = 0; i < 5; i++) {
      savedOutside[i] = SVGame::Gplay::AnimalsOutside[i];
      savedLimit[i] = SVGame::Gplay::AnimalsOutsideLimit[i];
    }
    OE::SharedRandom = OE::Random{7, 11, 13};
    SVGame::Gplay::LevelValues& l = SVGame::Gplay::Level;
    l.AnimalNext = 500;
    l.AnimalOutsideTime[0] = 1000;
    l.AnimalOutsideTime[1] = 2000;
    l.AnimalOutsideTime[2] = 3000;
    for (int i = 0; i < 5; i++) {
      l.AnimalHungryTime[i] = 5000;
      l.AnimalHungryTimeMax[i] = 15000;
    }
    l.AnimalSickTime = 120000;
    l.AnimalToSickTime = 30000;
    l.ParrotFlyTimeMin = l.HyenaWalkTimeMin = 120000;
    l.ParrotFlyTimeMax = l.HyenaWalkTimeMax = 150000;
    SVGame::GameScreen.focusedArea = 5;
    SVGame::GameScreen.player.currentTask = 0;
  }
  ~CreatureWorld() {
    OE::DisplayView = savedView;
    OE::ViewMatrixInv = savedViewInv;
    OE::TheMouse.pos = savedMousePos;
    OE::TheMouse.buttons[0] = savedButton;
    OE::SharedRandom = savedRandom;
    SVGame::Gplay::Level = savedLevel;
    SVGame::GameScreen.focusedArea = savedFocus;
    SVGame::GameScreen.player.currentTask = savedTask;
    for (int i = 0; i < 5; i++) {
      SVGame::Gplay::AnimalsOutside[i] = savedOutside[i];
      SVGame::Gplay::AnimalsOutsideLimit[i] = savedLimit[i];
    }
  }
};

// Makes the test areas: the model files it writes and the areas it fills.
struct AreaBuilder {
  ParkFiles files;
  OE::Str animalModel;
  OE::Str stageBox[3];
  OE::Str helperModel;

  void build(SVGame::Gplay::Area& area, OE::Int index, OE::Int animalCount, OE::Int routes, OE::Int plantCount,
             bool models = false) {
    using namespace SVGame::Gplay;
    area.index = index;
    area.active = 1;
    AreaLevel& l = *area.levels.addNew();
    l.sectors.addCount(2);
    l.sectors[0].type = SECTOR_ANIMALS;
    l.sectors[1].type = SECTOR_PLANTS;
    AreaSector& a = l.sectors[0];
    for (OE::Int r = 0; r < routes; r++) {
      OutsidePath& p = *a.outsidePaths.addNew();
      const float x = float(10 * r);
      for (float z : {0.f, 0.f, 10.f, 20.f, 20.f}) p.points.add(OE::Vec(x, 0, z));
      l.sectors[1].points.add(OE::Vec(x, 0, -10));
    }
    if (models && !animalModel.length) animalModel = files.animated("animal", OE::Vec4(1, 1, 1, 1));
    for (OE::Int i = 0; i < animalCount; i++) {
      Animal& x = *a.animals.addNew();
      x.index = i;
      x.areaIndex = index;
      x.area = &area;
      x.speed = 10;
      if (models) {
        EXPECT_TRUE(x.body.load(animalModel));
        for (float end : ANIMAL_CLIP_END) x.body.clips.add(SVGame::AnimClip{0, end, 1, animalModel + u".anim"});
      }
    }
    for (OE::Int i = 0; i < animalCount; i++) {
      a.animals[i].sectorAnimals = &a.animals;
      a.animals[i].outsidePaths = &a.outsidePaths;
    }
    if (plantCount > 0 && !stageBox[0].length)
      for (int s = 0; s < 3; s++) stageBox[s] = files.box("stage" + std::to_string(s), OE::Vec4(0, 1, 0, 1), 0.5f * float(1 << s));
    for (OE::Int i = 0; i < plantCount; i++) {
      Plant& p = *l.sectors[1].plants.addNew();
      for (OE::UInt s = 0; s < 3; s++) p.addState(s);
      for (OE::UInt s = 0; s < 3; s++) {
        const int stages = s == 0 ? 3 : s == 1 ? 2 : 1;
        for (int m = 0; m < stages; m++) EXPECT_TRUE(p.addStage(s)->load(stageBox[m]));
        p.states[OE::Int(s)].minTime = 1000;
        p.states[OE::Int(s)].maxTime = 2000;
        p.states[OE::Int(s)].stage = 0;
      }
      p.advance();
      p.placeStages(OE::Vec(float(10 * i), 0, -10));
    }
    area.applyLevel();
  }

  // The area's assistant hired at (0, 0, -30) with a model whose working and feeding clips
  // last 0.5 s.
  void hire(SVGame::Gplay::Area& a, OE::Byte feeds) {
    if (!helperModel.length) helperModel = files.animated("helper", OE::Vec4(0, 0, 1, 1));
    SVGame::Gplay::Assistant& h = a.assistant;
    EXPECT_TRUE(h.body.load(helperModel));
    for (float end : {1.f, 1.f, 0.5f, 0.5f}) h.body.clips.add(SVGame::AnimClip{0, end, 1, helperModel + u".anim"});
    h.home = OE::Vec(0, 0, -30);
    h.body.setPosition(h.home);
    h.hired = 1;
    h.plantCare = 1;
    h.feeds = feeds;
    h.state = 0;
  }
};

class Creatures : public ::testing::Test, public AreaBuilder {
 protected:
  SVGame::Gplay::Area area;
  std::optional<CreatureWorld> saved;

  void SetUp() override { saved.emplace(); }
  void TearDown() override { saved.reset(); }

  SVGame::Gplay::AreaSector& animals() { return *area.animalSector(); }
  SVGame::Gplay::AreaSector& plants() { return *area.plantSector(); }
  SVGame::Gplay::Animal& animal(OE::Int i) { return animals().animals[i]; }
  SVGame::Gplay::Plant& plant(OE::Int i) { return plants().plants[i]; }

  // Area `index` at level 0 with that many animals and 20-unit routes along z (speed 10, so
  // a walk takes 2 s), and plants of three growth stages (heights 1, 2, 4) in state 0, the
  // wilting record with two stages and the withered one with one. Models load only when
  // asked (animation ends are needed for the idle animations).
  using AreaBuilder::build;
  void build(OE::Int index, OE::Int animalCount, OE::Int routes, OE::Int plantCount, bool models = false) {
    build(area, index, animalCount, routes, plantCount, models);
  }
  // Frames of the assistant alone (the area's order: animation, then the state handler).
  void assistantFrames(OE::Int n) {
    for (OE::Int i = 0; i < n; i++) {
      area.assistant.body.update();
      area.assistant.runState();
    }
  }

  // Frames of the animal sector only / of the plant sector only / of the whole area.
  void animalFrames(OE::Int n) {
    for (OE::Int i = 0; i < n; i++) animals().update();
  }
  void plantFrames(OE::Int n) {
    for (OE::Int i = 0; i < n; i++) plants().update();
  }
  void areaFrames(OE::Int n) {
    for (OE::Int i = 0; i < n; i++) area.update();
  }

  // Puts animal i outside at the end of route r (as a finished walk out would).
  void putOutside(OE::Int i, OE::Int r, OE::UInt hungerIn) {
    SVGame::Gplay::Animal& a = animal(i);
    a.pathIndex = a.pickFreePath();
    ASSERT_EQ(a.pathIndex, r);
    animals().outsidePaths[r].occupied = 1;
    while (!a.path.atEnd) a.path.advance(10);
    a.body.setPosition(animals().outsidePaths[r].points[3]);
    a.state = 2;
    a.timer = 0;
    a.timerLimit = hungerIn;
    SVGame::Gplay::AnimalsOutside[area.index]++;
  }
};

}  // namespace park_test
