// The tutorial played on the real game screen: a new game reached by the committed first-start
// replay, the task board clicked away, then the scripted player follows the tutorial through
// pushed input alone while the park's invariants and the ledger hold after every frame.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/state.h"
#include "engine/render/renderer.h"
#include "game/frame/state_game.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/park_checks.h"
#include "tests/support/replay.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;
using SVGame::GameScreen;

namespace {

// The test program's side: a first start in an empty user folder (but for the settings of a
// 640 x 400 window), the test itself in the child.
void RunInChild() {
  GameSandbox box;
  box.write("home/Savanora/Config.dat", Config(ConfigValues()));
  EXPECT_TRUE(box.run());
}

// The committed first-start replay that the check folder's replay tests keep.
std::string FirstStartReplay() { return std::string(OE_SOURCE_DIR) + "/tests/game/check/new_game.replay"; }

// Every hold the tutorial sets on the HUD, the player and the park is released.
::testing::AssertionResult HoldsReleased() {
  using namespace SVGame::Gplay;
  const Hud& hud = GameScreen.hud;
  const Player& p = GameScreen.player;
  const World& w = GameScreen.world;
  if (hud.tutorialMenuLock || hud.tutorialGpsLock || hud.tutorialArea != 100)
    return ::testing::AssertionFailure() << "the HUD is held";
  if (p.timerPaused || p.inputBlocked || p.boatBlocked || p.wateringTarget != -1)
    return ::testing::AssertionFailure() << "the player is held";
  for (OE::Int i = 0; i < w.tourists.count; i++)
    if (w.tourists[i].frozen || w.tourists[i].queueHold) return ::testing::AssertionFailure() << "tourist " << i << " is held";
  for (OE::Int k = 0; k < w.areas.count; k++) {
    const Area& a = w.areas[k];
    if (a.parrot.holdClick || a.parrot.holdEat || a.parrot.holdStart || a.hyena.holdStart || a.hyena.holdVisit)
      return ::testing::AssertionFailure() << "a pest of area " << k << " is held";
    if (const AreaSector* s = a.animalSector())
      for (OE::Int i = 0; i < s->animals.count; i++) {
        const Animal& x = s->animals[i];
        if (x.frozen || x.hungerHold || x.sicknessHold || x.waitForFood)
          return ::testing::AssertionFailure() << "animal " << i << " of area " << k << " is held";
      }
    if (const AreaSector* s = a.plantSector())
      for (OE::Int i = 0; i < s->plants.count; i++)
        if (s->plants[i].frozen) return ::testing::AssertionFailure() << "plant " << i << " of area " << k << " is held";
  }
  if (w.bar.hold || w.vet.hold) return ::testing::AssertionFailure() << "the bar or the vet is held";
  return ::testing::AssertionSuccess();
}

// The steps of one page as the player saw them.
std::vector<int> StepsOf(const ScriptedPlayer& player, int page) {
  std::vector<int> steps;
  for (const auto& s : player.tutorialSteps)
    if (s.first == page) steps.push_back(s.second);
  return steps;
}

// Pixels of the screen rectangle (screen units) whose colour differs between two pictures, and
// the rectangle's pixel count.
std::pair<int, int> ChangedIn(const Picture& a, const Picture& b, OE::Vec2 topLeft, OE::Vec2 bottomRight) {
  int x0, y0, x1, y1;
  GameHarness::ToPixels(topLeft.x, topLeft.y, x0, y0);
  GameHarness::ToPixels(bottomRight.x, bottomRight.y, x1, y1);
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, a.w), y1 = std::min(y1, a.h);
  int changed = 0, all = 0;
  if (a.w != b.w || a.h != b.h) return {0, 0};
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const uint8_t *p = a.at(x, y), *q = b.at(x, y);
      changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 48;
      all++;
    }
  return {changed, all};
}

}  // namespace

// The park page followed from the task board to its end: Escape opens no pop-up at step 0 and
// opens it at step 1 (which goes on to step 2); the steps 0 to 17 follow one another as the
// arrows and holds ask, step 17 leads back to step 0, whose hint ends the tutorial with every
// hold released. Then the bar and the vet are bought as the map screen does in one visit: the
// bar page runs first (a drink served), then the vet page (the vet sent, the boat sent).
TEST(TutorialRun, ParkPageThenBarAndVetPages) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  ScriptedPlayer& player = run.player;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;

  in.tapKey(OS::DIK_ESCAPE);
  ASSERT_TRUE(in.frames(3));
  EXPECT_FALSE(GameScreen.popup.visible) << "Escape at step 0";
  EXPECT_EQ(t.step, 0);
  ASSERT_TRUE(player.clickAt(player.quietSpot()));
  ASSERT_TRUE(in.until([&] { return t.step == 1 && t.nextStep == 0; }, 120));
  in.tapKey(OS::DIK_ESCAPE);
  ASSERT_TRUE(in.frames(3));
  EXPECT_TRUE(GameScreen.popup.visible) << "Escape at step 1";
  EXPECT_EQ(t.nextStep, 2);
  ASSERT_TRUE(in.until([] { return !GameScreen.popup.opening; }, 120));
  in.tapKey(OS::DIK_ESCAPE);
  ASSERT_TRUE(in.until([] { return !GameScreen.popup.visible; }, 120));

  const int from = in.game.frames;
  ASSERT_TRUE(player.followTutorial(12000));
  std::vector<int> expected = {0, 1};
  for (int s = 2; s <= 17; s++) expected.push_back(s);
  expected.push_back(0);
  EXPECT_EQ(StepsOf(player, 0), expected);
  EXPECT_TRUE(HoldsReleased());
  std::printf("park page: %d frames, %d plantings, %d waterings, %d feedings, %d chases\n", in.game.frames - from,
              player.plantings, player.waterings, player.feedings, player.chases);
  EXPECT_EQ(player.plantings, 2);
  EXPECT_EQ(player.feedings, 1);
  EXPECT_GE(player.waterings, 2);
  EXPECT_EQ(player.chases, 1);

  // Back at the overview, the map screen's purchases of the bar, then the vet (as one visit
  // does, a new task then starting at the overview, the boat at its dock and empty): each builds
  // and queues its page.
  ASSERT_TRUE(player.overview());
  ASSERT_EQ(GameScreen.player.selectedArea, 5);
  ASSERT_TRUE(in.until([] {
    const SVGame::Gplay::World& w = GameScreen.world;
    if (!w.boat.atStart || w.boat.moving) return false;
    for (OE::Int i = 0; i < w.tourists.count; i++)
      if (w.tourists[i].state >= 2 && w.tourists[i].state <= 9 && w.tourists[i].state != 3 && w.tourists[i].state != 4)
        return false;
    return true;
  }, 3000));
  GameScreen.world.bar.built = 1;
  GameScreen.world.vet.bought = 1;
  for (OE::Int page : {2, 3}) {
    t.enabled = 1;
    t.startPage(page);
    t.setStep(0);
  }
  ASSERT_EQ(t.page, 2) << "the lower page first";
  ASSERT_TRUE(t.pendingVet);
  const int pages = in.game.frames;
  const auto followed = player.followTutorial(6000);
  if (!followed) {
    const auto& w = GameScreen.world;
    std::printf("bar ready %d carried %d served %d icon %g %g w %g; selected %d boat atStart %d\n", w.bar.ready, w.bar.carried,
                w.bar.served, w.bar.icon.x, w.bar.icon.y, w.bar.icon.screenWidth(), GameScreen.player.selectedArea,
                w.boat.atStart);
    for (OE::Int i = 0; i < w.tourists.count; i++)
      std::printf("tourist %d state %d bubble %g %g w %g\n", i, w.tourists[i].state, w.tourists[i].wishBubble.x,
                  w.tourists[i].wishBubble.y, w.tourists[i].wishBubble.screenWidth());
  }
  ASSERT_TRUE(followed);
  EXPECT_EQ(StepsOf(player, 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(StepsOf(player, 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(player.drinks, 1);
  EXPECT_EQ(player.vetCalls, 1);
  EXPECT_TRUE(HoldsReleased());
  EXPECT_FALSE(t.pendingBar || t.pendingVet);
  std::printf("bar and vet pages: %d frames\n", in.game.frames - pages);
}

// A click on the hint at the first step ends the tutorial at once: every hold released, the
// panel fading out, then nothing of the tutorial runs.
TEST(TutorialRun, HintEndsTheTutorial) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  ASSERT_TRUE(in.frames(30));
  EXPECT_TRUE(GameScreen.player.timerPaused);
  in.move(t.hintPos);
  ASSERT_TRUE(in.frame());
  ASSERT_TRUE(in.clickAt(t.hintPos));
  EXPECT_TRUE(t.finishing);
  EXPECT_TRUE(HoldsReleased());
  ASSERT_TRUE(in.until([&] { return !t.enabled; }, 120));
  EXPECT_EQ(t.step, 0) << "no step was taken";
  const OE::UInt elapsed = GameScreen.player.task()->elapsed;
  ASSERT_TRUE(in.frames(30));
  EXPECT_GT(GameScreen.player.task()->elapsed, elapsed) << "the task's clock runs";
}

// At the first step the menu button opens the pause pop-up with one quick click, and that click
// does not start the tour: resumed, the welcome is still there and a click elsewhere starts it.
TEST(TutorialRun, MenuButtonAtTheFirstStepOpensThePopUpAtOnce) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  in.oneFrameClicks = true;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  SVGame::MessagePopup& popup = GameScreen.popup;
  ASSERT_TRUE(in.until([] { return GameScreen.hud.levelStart == 0; }, 300));
  ASSERT_EQ(t.step, 0);
  const SVGame::Sprite& menu = GameScreen.hud.graphics[SVGame::Gplay::HUD_GFX_MENU];
  const OE::Vec2 button(menu.x, menu.y);
  in.move(button);
  ASSERT_TRUE(in.frame());
  ASSERT_TRUE(in.clickAt(button));
  EXPECT_TRUE(popup.visible) << "one click on the menu button";
  EXPECT_EQ(t.step, 0);
  EXPECT_EQ(t.nextStep, 0) << "the tour did not start";
  ASSERT_TRUE(in.until([&] { return !popup.opening; }, 120));
  ASSERT_TRUE(in.clickAt(popup.resumePos));
  ASSERT_TRUE(in.until([&] { return !popup.visible; }, 120));
  ASSERT_TRUE(in.frames(5));
  EXPECT_TRUE(t.enabled);
  EXPECT_EQ(t.step, 0);
  EXPECT_EQ(t.nextStep, 0);
  ASSERT_TRUE(in.clickAt(run.player.quietSpot()));
  EXPECT_TRUE(in.until([&] { return t.step == 1; }, 120)) << "a click elsewhere starts the tour";
}

// After the tour's last note the tutorial is back at its first, whose Start playing button ends
// it: a button a player sees and hits like any other, so a click a little above its text's middle
// (2 % of the screen's height) is on it and ends the tutorial, not a second tour.
TEST(TutorialRun, StartPlayingButtonEndsTheTutorialAfterTheTour) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  ScriptedPlayer& player = run.player;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  bool clicked = false;
  auto atTheEnd = [&]() -> ::testing::AssertionResult {
    const auto last = std::make_pair(0, int(SVGame::Gplay::TUTORIAL_LAST_STEP[0]));
    const bool toured = std::find(player.tutorialSteps.begin(), player.tutorialSteps.end(), last) != player.tutorialSteps.end();
    if (t.page != 0 || t.step != 0 || !toured || clicked) return ::testing::AssertionSuccess();
    clicked = true;
    const OE::Vec2 p(t.hintPos.x, t.hintPos.y + 0.04f * OE::D.h);
    in.move(p);
    if (!in.frame() || !in.clickAt(p)) return ::testing::AssertionFailure() << "the run ended";
    if (!t.finishing) return ::testing::AssertionFailure() << "the click above the button's text did not end the tutorial";
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(player.followTutorial(12000, atTheEnd));
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(HoldsReleased());
  std::vector<int> expected;
  for (int s = 0; s <= 17; s++) expected.push_back(s);
  expected.push_back(0);
  EXPECT_EQ(StepsOf(player, 0), expected) << "one tour";
}

// The park page saved and restored at every step it enters (the game left, then Play from the
// menu), and finished from the restored park: each restored step goes on where it plays, with
// the player in its area, as the unsaved park would.
TEST(TutorialRun, ParkPageSurvivesASaveAndRestoreAtEveryStep) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  ScriptedPlayer& player = run.player;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  std::vector<int> restored;
  bool boarding = false, underWay = false;
  auto restore = [&]() -> ::testing::AssertionResult {
    if (t.page != 0) return ::testing::AssertionSuccess();
    const OE::Int area = t.stepArea();
    // Tasks in progress when saved: the boarded tourist on its way to the boat, the boat out.
    if (t.step == 8) boarding = player.touristsIn(2) > 0;
    if (t.step == 10) underWay = GameScreen.world.boat.moving;
    auto r = LeaveAndPlayFromTheSave(in, player);
    if (!r) return r;
    if (GameScreen.player.selectedArea != area)
      return ::testing::AssertionFailure() << "restored in area " << GameScreen.player.selectedArea << ", the step plays in "
                                           << area;
    restored.push_back(int(t.step));
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(restore());  // step 0, as the task board left it
  ASSERT_TRUE(player.followTutorial(20000, restore));
  std::vector<int> expected;
  for (int s = 0; s <= 17; s++) expected.push_back(s);
  expected.push_back(0);
  EXPECT_EQ(restored, expected) << "a save and restore at every step, in order";
  EXPECT_TRUE(boarding) << "saved while a tourist walked to the boat";
  EXPECT_TRUE(underWay) << "saved with the boat under way";
  EXPECT_TRUE(HoldsReleased());
  EXPECT_EQ(player.feedings, 1);
}

// The park page followed with quick clicks only: every move, push and release of a click in one
// frame, as a person's click at a low frame rate gives them.
TEST(TutorialRun, ParkPageWithOneFrameClicks) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  run.in.oneFrameClicks = true;
  ASSERT_TRUE(run.player.followTutorial(12000));
  std::vector<int> expected;
  for (int s = 0; s <= 17; s++) expected.push_back(s);
  expected.push_back(0);
  EXPECT_EQ(StepsOf(run.player, 0), expected);
  EXPECT_EQ(run.player.feedings, 1);
  EXPECT_TRUE(HoldsReleased());
}

// The carried items at the pointer: the water can at the second watering, and at the feeding
// step the fruit picked from the tree, wherever the pointer moves; a save with the fruit carried
// gives it back to the tree, and the restored park is fed and finishes the page.
TEST(TutorialRun, CarriedFruitFollowsThePointerAndSurvivesARestore) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  ScriptedPlayer& player = run.player;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  bool carried = false, watered = false;
  // At the second watering the can taken from the well is drawn where the pointer is; the water
  // is then poured away by a click on the grass.
  auto atWatering = [&]() -> ::testing::AssertionResult {
    using SVGame::Gplay::Area;
    Area& park = GameScreen.world.areas[0];
    if (GameScreen.player.selectedArea != 0) return ::testing::AssertionFailure() << "not at the park's area";
    const OE::Vec2 w = OE::PosToScreen(park.well.position);
    const OE::Vec2 well(w.x + (park.wellLeftTopX + park.wellRightBottomX) / 2,
                        w.y + (park.wellLeftTopY + park.wellRightBottomY) / 2);
    const OE::Vec2 spot = player.quietSpot();
    in.move(spot);
    if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the run ended";
    const Picture without = in.game.shot();
    if (!in.clickAt(well) || !GameScreen.player.carryingWater) return ::testing::AssertionFailure() << "no water taken";
    in.move(spot);
    if (!in.frames(20) || !DrawnFrame(in)) return ::testing::AssertionFailure() << "the run ended";
    const SVGame::Sprite& can = GameScreen.player.waterCanSprite;
    const OE::Vec2 tl = can.screenTopLeft(), br = can.screenBottomRight();
    if (!(tl.x <= spot.x && spot.x <= br.x && br.y <= spot.y && spot.y <= tl.y))
      return ::testing::AssertionFailure() << "the can is at " << can.x << ", " << can.y << " (" << br.x - tl.x
                                           << " wide), the pointer at " << spot.x << ", " << spot.y;
    const auto [changed, all] = ChangedIn(without, in.game.shot(), tl, br);
    if (all == 0 || changed * 8 < all)
      return ::testing::AssertionFailure() << "the can is not drawn at the pointer: " << changed << " of " << all
                                           << " pixels changed there";
    watered = true;
    if (!in.clickAt(spot) || GameScreen.player.carryingWater) return ::testing::AssertionFailure() << "the water stays";
    return ::testing::AssertionSuccess();
  };
  auto atFeeding = [&]() -> ::testing::AssertionResult {
    if (t.page == 0 && t.step == 11 && !watered) return atWatering();
    if (t.page != 0 || t.step != 12 || carried) return ::testing::AssertionSuccess();
    using SVGame::Gplay::Plant;
    Plant& fruit = GameScreen.world.areas[0].plantSector()->plants[SVGame::Gplay::TUTORIAL_PLANT];
    auto r = in.until([&] { return fruit.hasFruit && ScriptedPlayer::Shown(fruit.fruitIcon) && fruit.fruitIcon.alphaDone; }, 600);
    if (!r) return r << " (the fruit on the tree)";
    if (GameScreen.player.selectedArea != 0) return ::testing::AssertionFailure() << "not at the park's area";
    // Two places to carry it to, away from the tree and from each other.
    const OE::Vec2 tree(fruit.fruitIcon.x, fruit.fruitIcon.y);
    std::vector<OE::Vec2> spots;
    for (float fy : {0.5f, -0.3f, 0.1f})
      for (float fx : {-0.6f, 0.6f, -0.2f, 0.2f}) {
        const OE::Vec2 p(fx * OE::D.w, fy * OE::D.h);
        if (player.clickable(p) && (p - tree).length() > 0.4f && (spots.empty() || (p - spots[0]).length() > 0.4f))
          spots.push_back(p);
      }
    if (spots.size() < 2) return ::testing::AssertionFailure() << "no room to carry the fruit";
    spots.resize(2);
    std::vector<Picture> without;
    for (const OE::Vec2& p : spots) {
      in.move(p);
      if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the run ended";
      without.push_back(in.game.shot());
    }
    if (!in.clickAt(tree) || GameScreen.player.carriedFruit != SVGame::Gplay::TUTORIAL_PLANT)
      return ::testing::AssertionFailure() << "the fruit was not picked up";
    for (size_t k = 0; k < spots.size(); k++) {
      in.move(spots[k]);
      if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the run ended";
      const OE::Vec2 tl = fruit.fruitIcon.screenTopLeft(), br = fruit.fruitIcon.screenBottomRight();
      const OE::Vec2 p = spots[k];
      if (!(tl.x <= p.x && p.x <= br.x && br.y <= p.y && p.y <= tl.y))
        return ::testing::AssertionFailure() << "the fruit is at " << fruit.fruitIcon.x << ", " << fruit.fruitIcon.y
                                             << ", the pointer at " << p.x << ", " << p.y;
      const auto [changed, all] = ChangedIn(without[k], in.game.shot(), tl, br);
      // The fruit's picture fills about a quarter of its square; the cursor is over it in both.
      if (all == 0 || changed * 8 < all)
        return ::testing::AssertionFailure() << "the fruit is not drawn at the pointer: " << changed << " of " << all
                                             << " pixels changed there";
    }
    carried = true;
    // The restored step fades in again from the page's first picture: not a step of the play.
    const size_t seen = player.tutorialSteps.size();
    r = LeaveAndPlayFromTheSave(in, player);
    if (!r) return r;
    player.tutorialSteps.resize(seen);
    // The level's objects were made again for the restore.
    const Plant& restoredTree = GameScreen.world.areas[0].plantSector()->plants[SVGame::Gplay::TUTORIAL_PLANT];
    if (GameScreen.player.carriedFruit != -1 || restoredTree.dragged || !restoredTree.hasFruit)
      return ::testing::AssertionFailure() << "the restored fruit is not back on the tree: carried " << GameScreen.player.carriedFruit
                                           << ", dragged " << int(restoredTree.dragged) << ", on the tree " << int(restoredTree.hasFruit);
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(player.followTutorial(12000, atFeeding));
  EXPECT_TRUE(watered);
  EXPECT_TRUE(carried);
  std::vector<int> expected;
  for (int s = 0; s <= 17; s++) expected.push_back(s);
  expected.push_back(0);
  EXPECT_EQ(StepsOf(player, 0), expected);
  EXPECT_EQ(player.feedings, 1);
  EXPECT_TRUE(HoldsReleased());
}

// The bar and vet pages saved and restored at every step they enter, and with the vet seated in
// the waiting boat; then, the tutorial over, with the vet riding to its patient. Each restored
// park goes on as the unsaved one would: the pages finish, the vet treats and comes home.
TEST(TutorialRun, BarAndVetPagesSurviveASaveAndRestore) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  ScriptedPlayer& player = run.player;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  SVGame::Gplay::Vet& vet = GameScreen.world.vet;
  SVGame::Gplay::Boat& boat = GameScreen.world.boat;

  // The park page skipped by its hint; the bar and the vet bought as one map visit does.
  ASSERT_TRUE(in.frames(30));
  in.move(t.hintPos);
  ASSERT_TRUE(in.frame());
  ASSERT_TRUE(in.clickAt(t.hintPos));
  ASSERT_TRUE(in.until([&] { return !t.enabled; }, 120));
  ASSERT_EQ(GameScreen.player.selectedArea, 5);
  GameScreen.world.bar.built = 1;
  vet.bought = 1;
  for (OE::Int page : {2, 3}) {
    t.enabled = 1;
    t.startPage(page);
    t.setStep(0);
  }

  std::vector<std::pair<int, int>> restored;
  bool seatedSaved = false;
  auto restore = [&]() -> ::testing::AssertionResult {
    const OE::Int area = t.stepArea();
    restored.emplace_back(int(t.page), int(t.step));
    auto r = LeaveAndPlayFromTheSave(in, player);
    if (!r) return r;
    if (GameScreen.player.selectedArea != area)
      return ::testing::AssertionFailure() << "restored in area " << GameScreen.player.selectedArea;
    if (t.page == 3 && t.step == 2 && !seatedSaved) {
      // The vet sat down in the boat, which waits to be sent.
      r = in.until([&] { return vet.state == 5; }, 1200);
      if (!r) return r << " (the vet sitting down)";
      seatedSaved = true;
      const OE::Int seat = vet.seat;
      r = LeaveAndPlayFromTheSave(in, player);
      if (!r) return r;
      if (vet.state != 5 || vet.seat != seat || seat < 0 || !boat.seatTaken[seat] || !boat.atStart)
        return ::testing::AssertionFailure() << "the restored vet is in state " << vet.state << " on seat " << vet.seat;
    }
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(restore());  // page 2 step 0
  ASSERT_TRUE(player.followTutorial(8000, restore));
  // The click that serves the drink also takes the vet page past its first step, so that step
  // never settles to be saved.
  EXPECT_EQ(restored, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {3, 1}, {3, 2}}));
  EXPECT_TRUE(seatedSaved);
  EXPECT_EQ(player.drinks, 1);
  EXPECT_EQ(player.vetCalls, 1);
  EXPECT_TRUE(HoldsReleased());
  EXPECT_FALSE(t.pendingBar || t.pendingVet);

  // The vet on the boat under way, saved and restored: it still reaches its patient, treats it
  // and walks home.
  ASSERT_TRUE(in.until([&] { return boat.moving && vet.state == 5; }, 300));
  ASSERT_TRUE(in.frames(60));
  ASSERT_EQ(vet.state, 5);
  const OE::Int target = vet.target;
  ASSERT_TRUE(LeaveAndPlayFromTheSave(in, player));
  EXPECT_EQ(vet.state, 5);
  EXPECT_EQ(vet.target, target);
  EXPECT_TRUE(boat.moving);
  ASSERT_TRUE(in.until([&] { return vet.state == 6; }, 6000)) << "the treatment at area " << target;
  ASSERT_TRUE(in.until([&] { return vet.state == 1; }, 9000)) << "the vet's way home";
}

// The perched parrot of the park page takes a click anywhere it is drawn: its head, both wing
// tips and its middle each count one click (the pixels the parrot covers are those that change
// when it is drawn at no size), and a fifth click chases it off.
TEST(TutorialRun, ThePerchedParrotTakesClicksWhereverItIsDrawn) {
  if (!InGameChild()) return RunInChild();
  NewGameRun run;
  ASSERT_TRUE(run.start(FirstStartReplay()));
  ReplayInput& in = run.in;
  SVGame::Gplay::Tutorial& t = GameScreen.tutorial;
  SVGame::Gplay::Parrot& parrot = GameScreen.world.areas[0].parrot;
  bool clicked = false;
  auto clickTheParrot = [&]() -> ::testing::AssertionResult {
    if (clicked || t.page != 0 || t.step != 15) return ::testing::AssertionSuccess();
    clicked = true;
    auto perched = in.until([&] { return parrot.state == 2; }, 600);
    if (!perched) return perched << " (the parrot perched)";
    in.move(run.player.quietSpot());
    in.game.step(1);
    // The same frame drawn three times: with the parrot, at no size, with it again; the pixels
    // of the first that change in the second but not in the third are the parrot's.
    auto draw = [] {
      OE::StateDraw();
      return ReadPicture(OE::TheRenderer.backBuffer.surface);
    };
    const Picture drawn = draw();
    parrot.body.setScale(OE::Vec(0, 0, 0));
    const Picture hidden = draw();
    parrot.body.setScale(OE::Vec(2, 2, 2));
    const Picture again = draw();
    if (drawn.w == 0 || drawn.w != hidden.w || drawn.h != hidden.h || drawn.w != again.w || drawn.h != again.h)
      return ::testing::AssertionFailure() << "no pictures";
    // The parrot's pixels: the topmost, leftmost and rightmost, and the one nearest their middle.
    struct Px {
      int x, y;
    };
    std::vector<Px> px;
    long sx = 0, sy = 0;
    for (int y = 0; y < drawn.h; y++)
      for (int x = 0; x < drawn.w; x++) {
        auto differ = [](const uint8_t* p, const uint8_t* q) {
          return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 48;
        };
        if (!differ(drawn.at(x, y), hidden.at(x, y)) || differ(drawn.at(x, y), again.at(x, y))) continue;
        px.push_back({x, y});
        sx += x, sy += y;
      }
    if (px.size() < 100) return ::testing::AssertionFailure() << "the parrot covers " << px.size() << " pixels";
    const Px mid{int(sx / long(px.size())), int(sy / long(px.size()))};
    Px top = px[0], left = px[0], right = px[0], middle = px[0];
    auto d2 = [&](const Px& a) { return (a.x - mid.x) * (a.x - mid.x) + (a.y - mid.y) * (a.y - mid.y); };
    for (const Px& p : px) {
      if (p.y < top.y) top = p;
      if (p.x < left.x) left = p;
      if (p.x > right.x) right = p;
      if (d2(p) < d2(middle)) middle = p;
    }
    auto toScreen = [&](const Px& p) {
      return OE::Vec2((float(p.x) + 0.5f) / float(drawn.w) * 2 * OE::D.w - OE::D.w,
                      OE::D.h - (float(p.y) + 0.5f) / float(drawn.h) * 2 * OE::D.h);
    };
    const std::pair<const char*, Px> targets[] = {{"head", top}, {"left wing", left}, {"right wing", right}, {"middle", middle}};
    OE::UInt expected = 0;
    for (const auto& target : targets) {
      if (!in.clickAt(toScreen(target.second))) return ::testing::AssertionFailure() << "the run ended";
      if (parrot.clicks != ++expected || parrot.state != 2)
        return ::testing::AssertionFailure() << "a click on the " << target.first << " at pixel " << target.second.x << ", "
                                             << target.second.y << ": " << parrot.clicks << " clicks, state " << parrot.state;
    }
    if (!in.clickAt(toScreen(top))) return ::testing::AssertionFailure() << "the run ended";
    if (parrot.state != 3) return ::testing::AssertionFailure() << "five clicks did not chase the parrot off";
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(run.player.followTutorial(12000, clickTheParrot));
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(HoldsReleased());
}
