// Pictures of the game's own screens through the headless game on the shipped data, compared
// with references that only make references writes: the task board at a level start and the
// park with its heads-up display and GPS panel once the board is gone, in each graphics
// profile; the pause pop-up and the tutorial's park page at step 3, reached by clicks; the
// opening story at its fifth picture; an area of the park with a hungry animal's bubble and
// time bar, a plant's fruit, another's care request and a perched parrot, then the same area
// visited by a hyena. The park is brought to those states with its own functions and timers;
// the pictures are the game screen's real frames.

#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/render/camera.h"
#include "game/frame/data_files.h"
#include "game/frame/settings.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/frame/state_menu.h"
#include "game/park/area.h"
#include "game/park/area_sector.h"
#include "game/park/boat.h"
#include "game/park/world.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"

using namespace TestSupport;
using SVGame::CutScene;
using SVGame::GameScreen;
using SVGame::Menu;

namespace {

constexpr const char* PROFILE_NAMES[3] = {"low", "medium", "high"};

bool InGame() { return OE::CurrentState == &GameScreen.state; }
bool InMenu() { return OE::CurrentState == &Menu.state; }
bool InCutScene() { return OE::CurrentState == &CutScene.state; }

std::string Reference(const std::string& name) { return std::string(OE_TEST_DIR "/") + name + ".png"; }

// A sandbox with a 640 x 400 window in graphics profile `profile` and the profile "Ann" whose
// save does not exist yet (the first level starts fresh), the current test run in its child.
::testing::AssertionResult RunSandbox(int profile = 1) {
  GameSandbox box;
  ConfigValues v;
  v.gfxProfile = profile;
  box.write("home/Savanora/Config.dat", Config(v));
  box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
  return box.run();
}

// Through the intro into the menu, pointer and button at rest.
::testing::AssertionResult ToMenu(GameHarness& game) {
  game.drawEvery = 1000;
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  game.tapKey(OS::DIK_RETURN, 1);
  return game.runUntil(InMenu, 20);
}

// Play clicked in the menu with the opening story seen: loading stage 5 and the level's start.
::testing::AssertionResult StartInGame(GameHarness& game) {
  auto r = ToMenu(game);
  if (!r) return r;
  CutScene.seen = 1;
  game.movePointer(Menu.playPos.x, Menu.playPos.y, 1);
  game.click(0, 2);
  return game.runUntil(InGame, 20);
}

// The pointer onto p, pushed and released; three frames run.
bool ClickAt(GameHarness& game, OE::Vec2 p) {
  game.movePointer(p.x, p.y);
  game.click(0, 1);
  return game.step(3);
}

// The task board in and waiting for its click.
bool BoardWaits() {
  const SVGame::GameBoard& b = GameScreen.board;
  return GameScreen.taskStartBoard && b.idle() && b.currentSprite() && b.currentSprite()->screenWidth() > 0;
}

// The board clicked away and the heads-up display's level-start fade finished.
::testing::AssertionResult PastTheBoard(GameHarness& game) {
  auto r = game.runUntil(BoardWaits, 300);
  if (!r) return r;
  const SVGame::Sprite& board = *GameScreen.board.currentSprite();
  if (!ClickAt(game, OE::Vec2(board.x, board.y))) return ::testing::AssertionFailure() << "the loop ended";
  r = game.runUntil([] { return !GameScreen.taskStartBoard && !GameScreen.board.active; }, 300);
  if (!r) return r << " (the board did not go)";
  return game.runUntil([] { return GameScreen.hud.levelStart == 0 && GameScreen.camera.arrived; }, 300);
}

// The tutorial's first step skipped by a click on its hint: every hold released.
::testing::AssertionResult TutorialSkipped(GameHarness& game) {
  const SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  if (!t.enabled || t.step != 0) return ::testing::AssertionFailure() << "the tutorial is not at its first step";
  if (!game.step(30) || !ClickAt(game, t.hintPos)) return ::testing::AssertionFailure() << "the loop ended";
  return game.runUntil([&] { return !t.enabled; }, 300);
}

// The game screen's camera flown to the area (as its GPS button does) and arrived.
::testing::AssertionResult FocusOn(GameHarness& game, int area) {
  if (area < 5)
    GameScreen.focusArea(area);
  else
    GameScreen.deselectArea(true);
  return game.runUntil([] { return GameScreen.camera.arrived; }, 600);
}

// The tutorial's tour begun by a click beside its hint; the menu button (step 1) opens the
// pause pop-up over the park; resumed, the GPS button of area 0 (step 2) flies the camera to
// the area, where step 3 points at the bed to plant.
void TourToStepThree(GameHarness& game) {
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  // The step entered with its picture faded in.
  auto settled = [&t](int step) {
    return [&t, step] { return t.step == step && t.nextStep == 0 && t.picture(step) && t.picture(step)->alphaDone; };
  };
  ASSERT_TRUE(ClickAt(game, OE::Vec2(0.2f, -0.2f)));
  ASSERT_TRUE(game.runUntil(settled(1), 120));

  const SVGame::Sprite& menuButton = GameScreen.hud.graphics[9];
  ASSERT_TRUE(ClickAt(game, OE::Vec2(menuButton.x, menuButton.y)));
  SVGame::MessagePopup& popup = GameScreen.popup;
  ASSERT_TRUE(popup.visible);
  ASSERT_TRUE(game.runUntil([&] { return !popup.opening; }, 120));
  ASSERT_TRUE(game.step(10));
  EXPECT_TRUE(MatchesReference(game.shot(), Reference("pause_popup")));
  ASSERT_TRUE(ClickAt(game, popup.resumePos));
  ASSERT_TRUE(game.runUntil([&] { return !popup.visible; }, 120));
  ASSERT_TRUE(game.runUntil(settled(2), 120));

  const SVGame::Sprite& gps0 = GameScreen.hud.gps.entries[0];
  ASSERT_TRUE(ClickAt(game, OE::Vec2(gps0.x, gps0.y)));
  ASSERT_EQ(GameScreen.focusedArea, 0);
  ASSERT_TRUE(game.runUntil([&] { return settled(3)() && GameScreen.camera.arrived; }, 300));
  ASSERT_TRUE(game.step(10));
  EXPECT_EQ(t.arrow, 1) << "the arrow on the bed";
  EXPECT_TRUE(MatchesReference(game.shot(), Reference("tutorial_step3")));
}

// The loaded level stays in the game screen's globals until the program's exit, so the
// live-block count of the delete is not compared after a level was loaded.
void Stop(GameHarness& game) { (void)game.stop(); }

SVGame::Gplay::Area& Area0() { return GameScreen.world.areas[0]; }

}  // namespace

// The first level of a new game in each graphics profile of "Desc/GfxProfiles.dat" (the
// settings file selects it): the task board as it waits for its click (in the default profile),
// then the park seen from above with the heads-up display and the GPS panel, the tutorial's
// first step over it; in the default profile the tour on to step 3.
TEST(StateShots, TaskBoardAndLevelStartInEachProfile) {
  if (!InGameChild()) {
    for (int p = 0; p < SVGame::GFX_PROFILES; p++) EXPECT_TRUE(RunSandbox(p)) << "profile " << PROFILE_NAMES[p];
    return;
  }
  GameHarness game;
  ASSERT_TRUE(StartInGame(game));
  const int profile = SVGame::Settings.gfxProfile;
  ASSERT_TRUE(profile >= 0 && profile < 3);
  const SVGame::GfxProfile& chosen = SVGame::GfxProfiles[profile];
  EXPECT_EQ(OE::D.ambientMode(), chosen.ambientMode) << "the profile reached the display";
  EXPECT_EQ(OE::D.hdr(), chosen.hdrEnabled);

  ASSERT_TRUE(game.runUntil(BoardWaits, 300));
  ASSERT_TRUE(game.step(10));
  ASSERT_EQ(GameScreen.board.current, SVGame::BOARD_TASK_START);
  // The park does not run under the board, but the boat is drawn at its dock.
  const SVGame::ObjAnim& boat = GameScreen.world.boat.body;
  ASSERT_TRUE(boat.skeleton);
  EXPECT_LT(OE::Dist(boat.skeleton->root.matrix.pos, boat.position), 1.0f) << "the boat's drawn pose";
  if (profile == 1) {
    EXPECT_TRUE(MatchesReference(game.shot(), Reference("task_board")));
  }

  ASSERT_TRUE(PastTheBoard(game));
  ASSERT_TRUE(game.step(10));
  EXPECT_EQ(GameScreen.focusedArea, 5);
  EXPECT_TRUE(GameScreen.tutorial.enabled);
  const Picture park = game.shot();
  EXPECT_TRUE(MatchesReference(park, Reference(std::string("level_start_") + PROFILE_NAMES[profile])));
  // The profiles change the park's colours by a few levels only, within the comparison's
  // tolerance: the picture is also nearer, pixel for pixel, to its own profile's reference
  // than to any other's.
  if (!WritingReferences()) {
    size_t differing[3];
    for (int q = 0; q < 3; q++) {
      int w = 0, h = 0;
      const std::vector<uint8_t> ref = LoadPng(Reference(std::string("level_start_") + PROFILE_NAMES[q]), &w, &h);
      ASSERT_EQ(ref.size(), park.rgba.size()) << PROFILE_NAMES[q];
      differing[q] = ComparePictures(park.rgba, ref, w, h, 0).far;
    }
    for (int q = 0; q < 3; q++)
      if (q != profile) { EXPECT_LT(differing[profile], differing[q]) << "nearer to " << PROFILE_NAMES[q]; }
  }
  if (profile == 1) TourToStepThree(game);
  Stop(game);
}

// The opening story clicked on to its fifth picture (step 4) with the change finished.
TEST(StateShots, OpeningStoryAtStepFour) {
  if (!InGameChild()) {
    EXPECT_TRUE(RunSandbox());
    return;
  }
  GameHarness game;
  ASSERT_TRUE(ToMenu(game));
  CutScene.start(0);
  ASSERT_TRUE(game.runUntil(InCutScene, 3));
  const SVGame::CutSceneSteps& s = CutScene.steps[0];
  // Clicks on an empty part of the picture, away from the skip text.
  const OE::Vec2 empty(0.5f, -0.3f);
  for (int k = 1; k <= 4; k++) {
    ASSERT_TRUE(ClickAt(game, empty));
    ASSERT_TRUE(s.transition) << "click " << k;
    ASSERT_TRUE(game.runUntil([&] { return !s.transition; }, 60));
    ASSERT_EQ(s.step, k);
  }
  ASSERT_TRUE(game.step(10));
  EXPECT_TRUE(InCutScene());
  EXPECT_EQ(s.step, 4);
  EXPECT_TRUE(MatchesReference(game.shot(), Reference("cut_scene_step4")));
  Stop(game);
}

// Area 0 of the first level, the tutorial skipped: a bed planted and tended to its fruit, an
// animal out and hungry with its time bar running, the other beds planted, the parrot perched
// on one and another asking for care; then the parrot chased off by five clicks, and the hyena
// come to an outside animal while the camera showed the whole park, seen when it is back.
TEST(StateShots, AreaCreaturesAndPests) {
  if (!InGameChild()) {
    EXPECT_TRUE(RunSandbox());
    return;
  }
  using namespace SVGame::Gplay;
  GameHarness game;
  ASSERT_TRUE(StartInGame(game));
  ASSERT_TRUE(PastTheBoard(game));
  ASSERT_TRUE(TutorialSkipped(game));
  Area& area = Area0();
  AreaSector& plants = *area.plantSector();
  AreaSector& animals = *area.animalSector();
  ASSERT_GE(plants.plants.count, 3);
  ASSERT_TRUE(FocusOn(game, 0));
  const OE::Vec2 rest(0.2f, -0.6f);  // an empty place for the pointer
  game.movePointer(rest.x, rest.y);

  // The first bed planted as the player's click on it does and tended to its fruit: a living
  // plant lets the animals out; the first goes out and gets hungry.
  Plant& fruit = plants.plants[0];
  plants.clickPlant(0, OE::Vec(0, 0, 0));
  for (int k = 0; k < 8 && !fruit.hasFruit; k++) fruit.tend();
  ASSERT_TRUE(fruit.hasFruit);
  auto hungry = [&]() -> Animal* {
    for (OE::Int i = 0; i < animals.animals.count; i++) {
      Animal& a = animals.animals[i];
      if (a.state == 2 && a.foodRequests > 0 && a.hungerIcon.alphaDone) return &a;
    }
    return nullptr;
  };
  ASSERT_TRUE(game.runUntil([&] { return hungry() != nullptr; }, 180000 / game.stepMs));

  // The other beds planted; the parrot's wait over at once: it picks a living bed and flies
  // in; once it sits, the bed whose top is farthest from its bubble on the screen asks for care.
  for (OE::Int i = 1; i < plants.plants.count; i++) plants.clickPlant(i, OE::Vec(0, 0, 0));
  Parrot& parrot = area.parrot;
  ASSERT_EQ(parrot.state, 0);
  parrot.waitLimit = parrot.timer = 1;
  ASSERT_TRUE(game.runUntil([&] { return parrot.state == 2; }, 300));
  OE::Int care = -1;
  float farthest = -1;
  for (OE::Int i = 1; i < plants.plants.count; i++) {
    const OE::Vec2 d = OE::PosToScreen(plants.plants[i].top()) - OE::Vec2(parrot.icon.x, parrot.icon.y);
    if (i != parrot.targetPlant && d.length() > farthest) care = i, farthest = d.length();
  }
  plants.plants[care].setNeedIcon(1);
  ASSERT_TRUE(game.runUntil([&] { return parrot.icon.alphaDone && plants.plants[care].careIcon.alphaDone; }, 300));
  ASSERT_TRUE(game.step(10));
  Animal* waiting = hungry();
  ASSERT_TRUE(waiting) << "the animal still waits for food";
  EXPECT_GT(waiting->timer, 0u);
  EXPECT_LT(waiting->timer, waiting->timerLimit) << "the time bar is part way";
  EXPECT_TRUE(fruit.hasFruit);
  EXPECT_TRUE(plants.plants[care].careNeeded);
  EXPECT_TRUE(MatchesReference(game.shot(), Reference("area_creatures")));

  // Five clicks on the parrot chase it off; it no longer visits.
  const OE::Vec2 perch = OE::PosToScreen(parrot.body.position);
  game.movePointer(perch.x, perch.y);
  ASSERT_TRUE(game.step(2));
  ASSERT_TRUE(parrot.hover);
  for (int k = 0; k < 5; k++) ASSERT_TRUE(ClickAt(game, perch)) << "click " << k;
  game.movePointer(rest.x, rest.y);
  ASSERT_TRUE(game.runUntil([&] { return parrot.state == 0; }, 600));
  EXPECT_FALSE(parrot.visiting);

  // The hyena's wait over while the camera shows the whole park: it comes to an outside
  // animal; the camera flies back to the area during its visit.
  Hyena& hyena = area.hyena;
  ASSERT_TRUE(FocusOn(game, 5));
  auto outside = [&] {
    for (OE::Int i = 0; i < animals.animals.count; i++)
      if (animals.animals[i].state == 2 && !animals.animals[i].vetFlag) return true;
    return false;
  };
  ASSERT_TRUE(game.runUntil(outside, 60000 / game.stepMs));
  hyena.waitLimit = hyena.timer = 1;
  ASSERT_TRUE(game.step(2));
  ASSERT_EQ(hyena.state, 2);
  ASSERT_TRUE(FocusOn(game, 0));
  ASSERT_TRUE(game.runUntil([&] { return hyena.icon.alphaDone; }, 60));
  ASSERT_TRUE(game.step(5));
  ASSERT_EQ(hyena.state, 2) << "the visit lasts";
  EXPECT_TRUE(hyena.active);
  EXPECT_TRUE(MatchesReference(game.shot(), Reference("area_hyena")));
  Stop(game);
}
