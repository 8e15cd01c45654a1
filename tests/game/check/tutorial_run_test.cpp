// The tutorial played on the real game screen: a new game reached by the committed first-start
// replay, the task board clicked away, then the scripted player follows the tutorial through
// pushed input alone while the park's invariants and the ledger hold after every frame.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/frame/state_game.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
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

std::string FirstStartReplay() { return std::string(OE_TEST_DIR) + "/new_game.replay"; }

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
  // does, a new task then starting at the overview): each builds and queues its page.
  ASSERT_TRUE(player.overview());
  ASSERT_EQ(GameScreen.player.selectedArea, 5);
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
  auto restore = [&]() -> ::testing::AssertionResult {
    if (t.page != 0) return ::testing::AssertionSuccess();
    const OE::Int area = t.stepArea();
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
