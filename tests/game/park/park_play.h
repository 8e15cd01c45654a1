// The park played through the real input: the game runs headless on the harness (SDL events
// pushed, the application's own input update), and a test screen runs the park's frame in the
// game screen's order: the game frame time, the cursor, the player's update, the input block
// cleared, the park world's update. The park is a small fixture area built in the game
// screen's world, seen from a fixed camera; targets are found with the engine's projection.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/app/state.h"
#include "engine/graphics/image.h"
#include "engine/math/random.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/state_game.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_menu.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"
#include "tests/game/park/creature_fixture.h"
#include "tests/game/park/harbour_fixture.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"

namespace park_test {

// The parent's side of a test played in the game: a sandbox (a 640 x 400 window) running the
// same test in its child. True in the parent, which returns then.
inline bool RanInSandbox() {
  if (TestSupport::InGameChild()) return false;
  TestSupport::GameSandbox box;
  box.write("home/Savanora/Config.dat", TestSupport::Config({}));
  EXPECT_TRUE(box.run());
  return true;
}

// Set by a test: the input is blocked in every frame (as the HUD or the tutorial would).
inline bool BlockInput = false;
inline OE::Camera PlayCamera;
// Set by a test: run in every frame just before the player's update.
inline void (*BeforePlayer)() = nullptr;

// The tutorial running page 0 at a step (its update does not run here: only the steps and
// events the player's actions send it change it).
inline void TutorialAt(OE::Int step) {
  SVGame::Gplay::Tutorial& t = SVGame::GameScreen.tutorial;
  t.enabled = 1;
  t.finishing = 0;
  t.page = 0;
  t.step = step;
  t.nextStep = 0;
}

inline OE::Bool PlayUpdate() {
  while (SVGame::UpdateFrameTime()) {
    PlayCamera.set();
    SVGame::Cursor.update();
    SVGame::Gplay::Player& p = SVGame::GameScreen.player;
    if (BlockInput) p.inputBlocked = 1;
    if (BeforePlayer) BeforePlayer();
    p.update();
    p.inputBlocked = 0;
    SVGame::GameScreen.world.update();
  }
  return true;
}
inline void PlayDraw() {}
inline OE::State PlayState(PlayUpdate, PlayDraw);

// The child's side: the game started, the fixture park built, the test screen current.
class ParkPlay {
 public:
  TestSupport::GameHarness game;
  AreaBuilder builder;
  OE::ImagePtr disc;
  OE::Str visitor, boatModel;

  SVGame::Gplay::World& world = SVGame::GameScreen.world;
  SVGame::Gplay::Player& player = SVGame::GameScreen.player;

  // Five areas (area 0 with three animals outside and three plant beds, selected), the well
  // of area 0 left of the beds, 100 ms frames, a fixed seed.
  ::testing::AssertionResult start() {
    game.stepMs = 100;
    if (!game.start()) return ::testing::AssertionFailure() << "the game did not start";
    auto shown = game.runUntil([] { return OE::CurrentState == &SVGame::Intro.state ||
                                           OE::CurrentState == &SVGame::Menu.state; },
                               200);
    if (!shown) return shown;
    OE::SharedRandom = OE::Random{7, 11, 13};
    setLevel();
    makeDisc();
    build();
    PlayCamera.setSpherical(OE::Vec(5, 0, 0), 0, -1.0f, 0, 70);
    PlayCamera.set();
    PlayState.set(0);
    game.step(2);
    if (OE::CurrentState != &PlayState) return ::testing::AssertionFailure() << "the test screen is not current";
    return ::testing::AssertionSuccess();
  }

  // The harbour added: six tourists of one look with short one-shot clips, the tourist and
  // wish pictures, the boat (level 1, a box model) on a straight route of 14 points with the
  // areas' stops, the main harbour and the stall where the loader puts them; world.init().
  void buildHarbour() {
    using namespace SVGame::Gplay;
    visitor = builder.files.animated("visitor", OE::Vec4(0.9f, 0.1f, 0.3f, 1));
    SVGame::ObjAnim& look = *SVGame::HumanModels.addNew();
    EXPECT_TRUE(look.load(visitor));
    for (float end : VISITOR_CLIP_END) look.clips.add(SVGame::AnimClip{0, end, 1, visitor + u".anim"});
    for (OE::Int i = 0; i < 4; i++) Whole(*SVGame::TouristIcons.addNew(), disc);
    SVGame::GameScreen.hud.graphics.clear();
    for (OE::Int i = 0; i < 5; i++) Whole(*SVGame::GameScreen.hud.graphics.addNew(), disc);
    Boat& boat = world.boat;
    boat.route.clear();
    for (OE::Int i = 0; i < HARBOUR_ROUTE_POINTS; i++) boat.route.points.add(OE::Vec(20.f * float(i) - 100, 0, -370));
    boat.route.buildSamples();
    boat.stopPoints.clear();
    for (OE::Int s : HARBOUR_STOPS) boat.stopPoints.add(s);
    EXPECT_TRUE(boat.setLevel(1));
    boatModel = builder.files.animated("boat", OE::Vec4(1, 1, 1, 1), 4);
    EXPECT_TRUE(boat.body.load(boatModel));
    world.souvenirs.setPosition(OE::Vec(-38, 6, -338));
    world.init();
  }

  // Everything the fixture and the park made is released, then the game is deleted and its
  // live blocks are compared with those before its create.
  ::testing::AssertionResult stop() {
    world.clear();
    player.tasks.del();
    player.settings.del();
    player.tipText.del();
    player.world = nullptr;
    SVGame::Cursor.hint = nullptr;
    SVGame::GameScreen.hud.graphics.del();
    visitor.del();
    boatModel.del();
    builder.animalModel.del();
    builder.helperModel.del();
    for (OE::Str& s : builder.stageBox) s.del();
    disc = nullptr;
    // The models' skeletons and clips, loaded for the fixture only.
    OE::SkeletonCache.del();
    OE::AnimationCache.del();
    return game.stop();
  }

  SVGame::Gplay::Area& area() { return world.areas[0]; }
  SVGame::Gplay::AreaSector& animals() { return *area().animalSector(); }
  SVGame::Gplay::AreaSector& plants() { return *area().plantSector(); }
  SVGame::Gplay::Animal& animal(OE::Int i) { return animals().animals[i]; }
  SVGame::Gplay::Plant& plant(OE::Int i) { return plants().plants[i]; }

  // Screen position of a world point with the test camera.
  static OE::Vec2 screen(const OE::Vec& p) {
    PlayCamera.set();
    return OE::PosToScreen(p);
  }
  // The pointer to a screen position in the next frame, then n frames.
  void pointAt(const OE::Vec2& s, int frames = 1) {
    game.movePointer(s.x, s.y);
    game.step(frames);
  }
  // A click (press, release in the next frame) where the pointer is; two frames.
  void click() {
    game.click(0);
    game.step(2);
  }
  void press() {
    game.button(0, true);
    game.step(1);
  }
  void release() {
    game.button(0, false);
    game.step(1);
  }

 private:
  static void setLevel() {
    SVGame::Gplay::LevelValues& l = SVGame::Gplay::Level;
    l.TouristNextTime = 5000;
    l.TouristQueueTime = 60000;
    l.AnimalNext = 500;
    for (int i = 0; i < 3; i++) l.AnimalOutsideTime[i] = 1000000;
    for (int i = 0; i < 5; i++) {
      l.AnimalHungryTime[i] = 1000000;
      l.AnimalHungryTimeMax[i] = 1000000;
    }
    l.AnimalSickTime = 1000000;
    l.AnimalToSickTime = 1000000;
  }

  // In the run's own folder: other test programs running at once make theirs.
  void makeDisc() {
    const OE::Str path = builder.files.name("disc.gfx");
    OE::Image img;
    EXPECT_TRUE(img.create(64, 64, 1, OE::IMAGE_B8G8R8A8, OE::IMAGE_MODE_TEXTURE, 1));
    EXPECT_TRUE(img.lock(OE::LOCK_WRITE));
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) img.setColor(OE::UInt(x), OE::UInt(y), OE::Color(250, 200, 40, 255));
    img.unlock();
    EXPECT_TRUE(img.save(path));
    disc = OE::ImagePtr(path);
  }

  void build() {
    using namespace SVGame::Gplay;
    world.areas.clear();
    world.areas.addCount(5);
    for (OE::Int i = 1; i < 5; i++) world.areas[i].index = i;
    builder.build(world.areas[0], 0, 3, 3, 3, true);
    Area& a = area();
    a.replantPrice = 50;
    a.well.setPosition(OE::Vec(-20, 0, -10));
    a.wellLeftTopX = -0.05f;
    a.wellLeftTopY = 0.05f;
    a.wellRightBottomX = 0.05f;
    a.wellRightBottomY = -0.05f;
    for (OE::Int i = 0; i < animals().animals.count; i++) {
      Animal& x = animal(i);
      Whole(x.hungerIcon, disc);
      x.state = 2;
      x.hungerHold = 1;
      x.sicknessHold = 1;
      x.timerLimit = 1000000;
    }
    for (OE::Int i = 0; i < plants().plants.count; i++) {
      Plant& p = plant(i);
      Whole(p.fruitIcon, disc);
      Whole(p.careIcon, disc);
      p.current->time = 100000000;
    }
    SVGame::GameScreen.tutorial.enabled = 0;
    player.world = &world;
    player.selectedArea = 0;
    player.earnings = player.cash = 0;
    player.carriedFruit = -1;
    player.carryingWater = 0;
    player.wateringTarget = -1;
    BlockInput = false;
    BeforePlayer = nullptr;
  }
};

}  // namespace park_test
