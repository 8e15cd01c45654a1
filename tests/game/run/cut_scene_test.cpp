// The cut-scene screen through the headless game with the shipped scene lists: the opening
// story by time and by clicks, the skip text, the closing story back to the menu, and lists
// too short for their scene.

#include <string>
#include <vector>

#include "engine/app/keyboard.h"
#include "game/frame/loading_note.h"
#include "game/frame/state_game.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_menu.h"
#include "platform/os/event_inject.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"

using namespace TestSupport;
using SVGame::CutScene;

namespace {

bool InCutScene() { return OE::CurrentState == &CutScene.state; }
bool InGame() { return OE::CurrentState == &SVGame::GameScreen.state; }
bool InMenu() { return OE::CurrentState == &SVGame::Menu.state; }

// The sandbox's player has a profile, whose saves a level's start writes (each holding the
// main thread for its pause).
void RunCutSceneSandbox(const std::vector<std::pair<std::string, std::string>>& files = {},
                        const std::vector<std::string>& env = {}) {
  GameSandbox box;
  ConfigValues v;
  v.width = 640, v.height = 400, v.fullScreen = false;
  box.write("home/Savanora/Config.dat", Config(v));
  box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
  for (const auto& f : files) box.write("overlay/" + f.first, f.second);
  if (!files.empty()) {
    ASSERT_TRUE(box.changeDescPak("overlay", {}));
  }
  EXPECT_TRUE(box.run(env));
}

// The game through the intro into the menu, then scene s started from there and entered.
::testing::AssertionResult StartScene(GameHarness& game, int s) {
  game.drawEvery = 50;
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  game.tapKey(OS::DIK_RETURN, 1);
  auto r = game.runUntil(InMenu, 20);
  if (!r) return r;
  // The pointer rests in the picture's middle, away from the skip text.
  game.movePointer(0, 0);
  CutScene.start(s);
  return game.runUntil(InCutScene, 3);
}

// As a new player comes to it: Play in the menu loads the level and, the story not yet seen,
// starts it; then it is put at its last caption.
::testing::AssertionResult StartLastCaptionFromMenu(GameHarness& game) {
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  game.tapKey(OS::DIK_RETURN, 1);
  auto r = game.runUntil(InMenu, 20);
  if (!r) return r;
  game.movePointer(SVGame::Menu.playPos.x, SVGame::Menu.playPos.y);
  game.click(0, 1);
  r = game.runUntil(InCutScene, 10);
  if (!r) return r;
  game.movePointer(0, 0);
  CutScene.steps[0].step = SVGame::StateCutScene::SCENE0_END;
  return game.step(10) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

bool IsColor(const OE::Color& c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b && c.a == 255; }

}  // namespace

// Without input each of the twelve steps lasts 5000 ms (its fade counted in), each fade ends
// within its 0.51 s, and the end of the last step sets seen and starts the level.
TEST(CutScene, OpeningStoryPlaysByTimeThenStartsTheLevel) {
  if (!InGameChild()) return RunCutSceneSandbox();
  // Room taken before the game starts, so that the live-block count leaves it out.
  std::vector<int> stepStarts, stepEnds;  // frames of each transition's start and end
  stepStarts.reserve(16), stepEnds.reserve(16);
  GameHarness game;
  ASSERT_TRUE(StartScene(game, 0));
  ASSERT_EQ(CutScene.scene0.count, 19);
  ASSERT_EQ(CutScene.scene1.count, 7);
  ASSERT_TRUE(CutScene.playable(0));
  EXPECT_EQ(CutScene.seen, 0);
  int step = 0, frame = 0;
  bool transition = false;
  // Frame by frame without drawing, until the screen is left.
  ASSERT_TRUE(game.runUntil(
      [&] {
        frame++;
        const SVGame::CutSceneSteps& s = CutScene.steps[0];
        if (s.transition && !transition) stepStarts.push_back(frame);
        if (!s.transition && transition) stepEnds.push_back(frame);
        if (!s.transition) {
          EXPECT_EQ(s.step, transition ? step + 1 : step) << "frame " << frame;
          step = s.step;
        }
        transition = s.transition;
        return !InCutScene();
      },
      2500));
  ASSERT_TRUE(game.step(2));
  EXPECT_TRUE(InGame());
  EXPECT_EQ(step, 11);
  ASSERT_EQ(stepStarts.size(), 11u);
  ASSERT_EQ(stepEnds.size(), 11u);
  const int period = (5000 + game.stepMs - 1) / game.stepMs;  // frames of one step
  for (size_t i = 0; i < stepStarts.size(); i++) {
    EXPECT_NEAR(stepStarts[i], int(i + 1) * period, 1) << "step " << i;
    const int fadeMs = (stepEnds[i] - stepStarts[i]) * game.stepMs;
    EXPECT_GE(fadeMs, 510);
    EXPECT_LE(fadeMs, 510 + 2 * game.stepMs);
  }
  EXPECT_NEAR(frame, 12 * period, 2) << "the last step's 5000 ms end the scene";
  EXPECT_EQ(CutScene.seen, 1);
  EXPECT_TRUE(SVGame::GameScreen.saveOnLeave) << "the level was started";
  EXPECT_EQ(CutScene.scene0.count, 0) << "the lists are emptied as the screen is left";
  EXPECT_EQ(CutScene.scene1.count, 0);
  EXPECT_TRUE(game.stop());
}

// A click steps at once, a click during the fade does nothing; the skip text turns cyan under
// the pointer, Escape over it does nothing and away from it skips; a completed game goes on
// to the closing story, whose last step returns to the menu and clears the game's level.
TEST(CutScene, ClicksSkipTextAndClosingStory) {
  if (!InGameChild()) return RunCutSceneSandbox();
  GameHarness game;
  ASSERT_TRUE(StartScene(game, 0));
  const SVGame::CutSceneSteps& s0 = CutScene.steps[0];

  game.click(0);
  ASSERT_TRUE(game.step(2));
  EXPECT_TRUE(s0.transition);
  EXPECT_EQ(s0.next, 1);
  EXPECT_LT(CutScene.timer, 100u) << "the timer restarts with the step";
  EXPECT_EQ(CutScene.scene0[4].color.a, 0) << "A4 fades in from 0";
  game.click(0);
  ASSERT_TRUE(game.runUntil([&] { return !s0.transition; }, 30));
  ASSERT_TRUE(game.step(10));
  EXPECT_EQ(s0.step, 1) << "the click during the fade was not kept";
  EXPECT_FALSE(s0.transition);
  EXPECT_EQ(CutScene.scene0[4].color.a, 255);

  // The skip text sits in the lower right corner of the picture frame.
  EXPECT_GT(CutScene.skipX, 0);
  EXPECT_LT(CutScene.skipY, 0);
  EXPECT_TRUE(IsColor(CutScene.textStyle.color, 255, 255, 255));
  game.movePointer(CutScene.skipX, CutScene.skipY);
  ASSERT_TRUE(game.step(2));
  EXPECT_TRUE(IsColor(CutScene.textStyle.color, 0, 255, 255));
  game.tapKey(OS::DIK_ESCAPE);
  ASSERT_TRUE(game.step(3));
  EXPECT_TRUE(InCutScene());
  EXPECT_EQ(CutScene.seen, 0);

  // Away from the text Escape skips; the completed game plays the closing story next.
  SVGame::GameScreen.gameCompleted = 1;
  CutScene.steps[1].step = 3;
  game.movePointer(0, 0);
  ASSERT_TRUE(game.step(2));
  EXPECT_TRUE(IsColor(CutScene.textStyle.color, 255, 255, 255));
  game.tapKey(OS::DIK_ESCAPE);
  ASSERT_TRUE(game.step(3));
  EXPECT_TRUE(InCutScene());
  EXPECT_EQ(CutScene.seen, 1);
  EXPECT_EQ(CutScene.scene, 1);
  EXPECT_EQ(CutScene.steps[1].step, 0) << "the closing story from its start";
  EXPECT_EQ(CutScene.scene0.count, 19) << "read once, not appended again";
  EXPECT_EQ(CutScene.scene1.count, 7);
  EXPECT_FALSE(SVGame::GameScreen.saveOnLeave) << "no level was started";

  // Five clicks, each after the fade before it, then one more at the last step.
  for (int k = 0; k < 5; k++) {
    game.click(0);
    ASSERT_TRUE(game.step(2));
    ASSERT_TRUE(CutScene.steps[1].transition) << "step " << k;
    ASSERT_TRUE(game.runUntil([] { return !CutScene.steps[1].transition; }, 30));
    EXPECT_EQ(CutScene.steps[1].step, k + 1);
  }
  EXPECT_TRUE(InCutScene());
  game.click(0);
  ASSERT_TRUE(game.step(3));
  EXPECT_TRUE(InMenu());
  EXPECT_EQ(CutScene.seen, 0) << "the game's level was cleared after the closing story";
  EXPECT_EQ(SVGame::GameScreen.gameCompleted, 0);
  EXPECT_EQ(CutScene.scene1.count, 0);
  EXPECT_TRUE(game.stop());
}

// The click on the last caption is answered at once: its frame shows the loading note over the
// caption before anything blocks; the level's start with its saves (the main thread's sleeps)
// comes in the next frame, whose picture, the fade's start, still shows the note.
TEST(CutScene, EndingClickShowsTheLoadingNoteBeforeTheLevelStarts) {
  if (!InGameChild()) return RunCutSceneSandbox();
  GameHarness game;
  ASSERT_TRUE(StartLastCaptionFromMenu(game));
  const Picture before = game.shot();
  const OE::Rect note = SVGame::LoadingNoteRect();
  const size_t sleeps = game.sleeps.size();

  game.click(0);
  ASSERT_TRUE(game.step(2));
  EXPECT_TRUE(InCutScene());
  EXPECT_EQ(game.sleeps.size(), sleeps) << "nothing blocked before the answer was drawn";
  EXPECT_FALSE(SVGame::GameScreen.saveOnLeave) << "the level has not started yet";
  EXPECT_GT(GameHarness::ShareChanged(before, game.shot(), note), 0.8) << "the note is drawn";
  const OE::Rect caption(-0.3f, 0.45f, 0.3f, 0.75f);
  EXPECT_LT(GameHarness::ShareChanged(before, game.shot(), caption), 0.01) << "the caption stays";

  ASSERT_TRUE(game.step(1));
  EXPECT_EQ(game.sleeps.size(), sleeps) << "the level's load and saves sleep nothing";
  EXPECT_TRUE(SVGame::GameScreen.saveOnLeave) << "the level was started";
  EXPECT_GT(GameHarness::ShareChanged(before, game.shot(), note), 0.8) << "the fade starts from the note";
  ASSERT_TRUE(game.step(1));
  EXPECT_TRUE(InGame());
  EXPECT_EQ(CutScene.seen, 1);
  // The loaded level stays in the game screen's globals until the program's exit, so the
  // live-block count of the delete is not compared here.
  game.stop();
}

// Input waiting when the level's start runs (made while the note's frame was drawn, handled by
// the frame that loads) does not reach the task board that comes up after it: neither a whole
// click nor a press released once the board stands; a click made after that closes the board.
TEST(CutScene, InputDuringTheLevelStartDoesNotReachTheTaskBoard) {
  if (!InGameChild()) {
    for (const char* input : {"click", "press"}) {
      SCOPED_TRACE(input);
      RunCutSceneSandbox({}, {std::string("OE_INPUT=") + input});
    }
    return;
  }
  const bool wholeClick = std::string(std::getenv("OE_INPUT")) == "click";
  GameHarness game;
  ASSERT_TRUE(StartLastCaptionFromMenu(game));
  int px = 0, py = 0;
  GameHarness::ToPixels(0, 0, px, py);
  game.click(0);
  ASSERT_TRUE(game.step(2));
  ASSERT_FALSE(SVGame::GameScreen.saveOnLeave) << "the level has not started yet";
  ASSERT_TRUE(OS::InjectMouseButton(0, true, px, py));
  if (wholeClick) {
    ASSERT_TRUE(OS::InjectMouseButton(0, false, px, py));
  }
  ASSERT_TRUE(game.runUntil(InGame, 10));
  SVGame::StateGame& g = SVGame::GameScreen;
  ASSERT_TRUE(game.runUntil([&] { return g.board.idle(); }, 100));
  ASSERT_TRUE(game.step(5));
  if (!wholeClick) {
    game.button(0, false);
    ASSERT_TRUE(game.step(5));
  }
  EXPECT_TRUE(g.taskStartBoard) << "the task board stays";
  EXPECT_TRUE(g.board.active);

  game.click(0);
  ASSERT_TRUE(game.step(3));
  EXPECT_FALSE(g.taskStartBoard) << "a click after the load closes it";
  game.stop();  // the loaded level stays in the globals (as above)
}

// A list shorter than its scene: the scene is passed over as a skip (seen set and the level
// started; the closing story back to the menu), with nothing drawn from the short list.
TEST(CutScene, ShortListsAreSkipped) {
  const std::string twoSprites =
      "Sprite\n{\n Image = Image/Park/Scene/A00Frame.gfx\n Tw 1\n Th 1\n}\nSprite\n{\n Image = Image/Park/Scene/A00Frame.gfx\n Tw 1\n "
      "Th 1\n}\n";
  if (!InGameChild())
    return RunCutSceneSandbox({{"Desc/Cut-scene/Scene01.dat", twoSprites}, {"Desc/Cut-scene/Scene02.dat", twoSprites}});
  GameHarness game;
  ASSERT_TRUE(StartScene(game, 0));
  EXPECT_EQ(CutScene.scene0.count, 2);
  ASSERT_TRUE(game.step(3));
  EXPECT_TRUE(InGame());
  EXPECT_EQ(CutScene.seen, 1);
  EXPECT_TRUE(SVGame::GameScreen.saveOnLeave) << "the level was started";

  CutScene.start(1);
  ASSERT_TRUE(game.runUntil(InMenu, 5));
  EXPECT_TRUE(game.stop());
}

// The opening story halfway through its first cross-fade: A3 fading out over A0 and A1, A4
// fading in, and the skip text.
TEST(CutSceneShots, MidTransitionMatchesItsReference) {
  if (!InGameChild()) return RunCutSceneSandbox();
  GameHarness game;
  ASSERT_TRUE(StartScene(game, 0));
  ASSERT_TRUE(game.step(20));
  game.click(0);
  ASSERT_TRUE(game.step(2 + 8));
  ASSERT_TRUE(CutScene.steps[0].transition);
  EXPECT_GT(CutScene.scene0[4].color.a, 60);
  EXPECT_LT(CutScene.scene0[4].color.a, 200);
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/cut_scene_fade.png"));
  EXPECT_TRUE(game.stop());
}
