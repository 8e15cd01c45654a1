// The game played through its screens on the headless harness with the shipped data and a fixed
// seed, only by pushed input aimed at the game's own objects (scripted_screens.h and the
// scripted player): the first start, a second start in the same user folder, a task whose time
// runs out and its retry, and a finished game on a short test task list. At the checkpoints
// the park's numbers, the save file's size and its fields read back with the game's own reader,
// the user files' bytes, and pictures compared with references that only `make references`
// writes.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/frame/localization.h"
#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/state_game.h"
#include "game/frame/state_menu.h"
#include "platform/os/utf.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"
#include "engine/mesh/animated_skeleton.h"

using namespace TestSupport;
using SVGame::GameScreen;

namespace {

// The save's size for the shipped nine tasks of one item each: 5,041 bytes and 6 a task and 5
// an item.
constexpr size_t SAVE_BASE_BYTES = 5041;
constexpr size_t ShippedSaveBytes() { return SAVE_BASE_BYTES + 6 * 9 + 5 * 9; }

std::string UserFile(const std::string& name) { return std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/" + name; }
// Notes one child leaves for the next, beside the game's folder.
std::string NoteFile(const std::string& name) { return std::string(std::getenv("XDG_DATA_HOME")) + "/" + name; }

std::string U8(const OE::Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// What a checkpoint compares: the player's task, cash and earnings, the areas' levels and
// active flags, the boat's level and the tutorial's state.
struct Checkpoint {
  int task = 0, cash = 0, earnings = 0, boat = 0;
  int levels[5] = {}, active[5] = {};
  int tutorialOn = 0, tutorialPage = 0, tutorialStep = 0;

  std::string text() const {
    std::ostringstream o;
    o << "task " << task << " cash " << cash << " earnings " << earnings << " boat " << boat << " areas";
    for (int a = 0; a < 5; a++) o << " " << levels[a] << (active[a] ? "+" : "-");
    o << " tutorial " << tutorialOn << "/" << tutorialPage << "/" << tutorialStep;
    return o.str();
  }

  // The live park.
  static Checkpoint Live() {
    Checkpoint c;
    const auto& p = GameScreen.player;
    const auto& w = GameScreen.world;
    c.task = p.currentTask, c.cash = p.cash, c.earnings = p.earnings, c.boat = w.boat.level;
    for (int a = 0; a < 5 && a < w.areas.count; a++) c.levels[a] = w.areas[a].currentLevel, c.active[a] = w.areas[a].active;
    c.tutorialOn = GameScreen.tutorial.enabled, c.tutorialPage = GameScreen.tutorial.page;
    c.tutorialStep = GameScreen.tutorial.step;
    return c;
  }

  // The save record.
  static Checkpoint Saved(const SVGame::SaveData& d) {
    Checkpoint c;
    c.task = d.task, c.cash = d.cash, c.earnings = d.earned, c.boat = d.boat.level;
    for (int a = 0; a < 5; a++) c.levels[a] = d.areas[a].level, c.active[a] = d.areas[a].active;
    c.tutorialOn = d.tutorialEnabled, c.tutorialPage = d.tutorialPage, c.tutorialStep = d.tutorialStep;
    return c;
  }
};

// A save file of the user folder read with the game's own reader for the loaded level; its size
// is checked first.
::testing::AssertionResult ReadSave(const std::string& name, size_t size, SVGame::SaveData& d) {
  const std::string bytes = ReadFile(UserFile(name));
  if (bytes.size() != size) return ::testing::AssertionFailure() << name << " holds " << bytes.size() << " bytes, not " << size;
  if (!SVGame::DecodeSave(GameScreen, reinterpret_cast<const OE::Byte*>(bytes.data()), OE::Long(bytes.size()), d))
    return ::testing::AssertionFailure() << name << " does not decode";
  OE::Str why;
  if (!SVGame::CheckSave(GameScreen, d, &why)) return ::testing::AssertionFailure() << name << ": " << U8(why);
  return ::testing::AssertionSuccess();
}

// The save's checkpoint equals the live park's.
::testing::AssertionResult SaveHoldsThePark(const std::string& name, size_t size) {
  SVGame::SaveData d;
  auto r = ReadSave(name, size, d);
  if (!r) return r;
  const std::string saved = Checkpoint::Saved(d).text(), live = Checkpoint::Live().text();
  if (saved == live) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " holds " << saved << "; the park has " << live;
}

std::string Reference(const std::string& name) { return std::string(OE_TEST_DIR) + "/playthrough_" + name + ".png"; }

// Every visitor in the park is drawn standing: each bone's matrix keeps its up axis within 30
// degrees of the world's up and its placement's, whether the park runs or a board or the pop-up
// holds it.
::testing::AssertionResult VisitorsStandUpright() {
  const auto& w = GameScreen.world;
  for (int i = 0; i < w.tourists.count; i++) {
    const auto& t = w.tourists[i];
    if (t.state == 0 || !t.body.skeleton || !t.body.object) continue;
    const OE::Vec placed = t.body.object->matrix.y;
    if (placed.y < 0.99f * placed.length()) return ::testing::AssertionFailure() << "visitor " << i << " placed tilted";
    const OE::AnimatedSkeleton& sk = *t.body.skeleton;
    for (int b = -1; b < sk.bones.count; b++) {
      const OE::Vec up = sk.bone(b).matrix.y;
      const float len = up.length();
      if (!(len > 0) || up.y < 0.866f * len)
        return ::testing::AssertionFailure() << "visitor " << i << " (state " << int(t.state) << ") bone " << b << " up (" << up.x
                                             << ", " << up.y << ", " << up.z << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// A drawn frame compared with its reference.
::testing::AssertionResult Shot(ReplayInput& in, const std::string& name) {
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  return MatchesReference(in.game.shot(), Reference(name));
}

// The harness with the park's invariants and the ledger after every frame.
class CheckedGame {
 public:
  GameHarness game;
  ReplayInput in{game};
  ParkLedger ledger;

  CheckedGame() {
    game.drawEvery = 30;
    in.afterFrame = [this] {
      ASSERT_TRUE(ledger.afterFrame()) << "frame " << game.frames;
      if (InGame()) {
        ASSERT_TRUE(ParkInvariantsHold(GameScreen.world)) << "frame " << game.frames;
      }
    };
  }
};

// The task-done board's four lines: the rating bonus always, then the earnings, care and time
// bonuses when above 0 (each with its words), each " = +" amount and the currency;
// together they are what the carried cash adds to the cash over the task's goals.
void ExpectTaskDoneLines() {
  const SVGame::StateGame& g = GameScreen;
  const SVGame::Gplay::Task* t = g.player.task();
  ASSERT_TRUE(t);
  const std::string currency = U8(SVGame::Localization::text(4));
  long sum = 0;
  for (int i = 0; i < 4; i++) {
    const std::string line = U8(g.board.lines[i]);
    SCOPED_TRACE("line " + std::to_string(i) + ": " + line);
    if (line.empty()) {
      EXPECT_NE(i, 0) << "the rating line is always shown";
      continue;
    }
    const size_t at = line.find(" = +");
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(line.size(), currency.size());
    EXPECT_EQ(line.substr(line.size() - currency.size()), currency);
    const std::string word = line.substr(0, at);
    const std::string want = i == 0 ? "" : U8(SVGame::Localization::text(i == 1 ? 11 : 7 + i));
    EXPECT_EQ(word, want);
    sum += std::stol(line.substr(at + 4));
  }
  long goals = 0;
  for (OE::Int i = 0; i < t->cashGoals.count; i++) goals += t->cashGoals[i];
  EXPECT_EQ(long(g.carryCash), long(g.player.cash) + sum - goals) << "the carried cash";
}

// The cash of a retry, as the level start charges it: per earlier attempt the task's goal
// amounts while they last (0 at the first one larger than the cash), then a tenth of the second
// goal when the cash holds it; at least 500.
int RetryCash(int cash, const SVGame::Gplay::Task& t, int attempts) {
  const int second = t.cashGoals.count > 1 ? t.cashGoals[1] : 0;
  bool out = false;
  for (int a = 0; a < attempts && !out; a++) {
    for (OE::Int i = 0; i < t.cashGoals.count; i++) {
      if (t.cashGoals[i] > cash) {
        cash = 0, out = true;
        break;
      }
      cash -= t.cashGoals[i];
    }
    if (!out && cash >= second / 10) cash -= second / 10;
  }
  return cash < 500 ? 500 : cash;
}

void RunShippedSandbox(GameSandbox& box) {
  box.write("home/Savanora/Config.dat", Config(ConfigValues()));
}

}  // namespace

// Parts 1 to 3 in one user folder. The first start (a user folder holding only the 640 x 400
// window's settings): the intro skipped with Enter, "Tester" typed into the name window, Play
// (a fresh save), the opening story watched to its end, the task board clicked away, the
// tutorial's page 0 followed to its end, task 0 played to its end within its time, its board's
// lines, the map screen buying area 0's next level, back: task 1; Escape, "save and leave", quit. The second start, a new process: Play restores the same park and leaves
// the user files as they were; then the task's time runs out: the time-up board, a click, the
// menu restarts from the backup copy, and the task starts again under the retry rules.
TEST(Playthrough, FirstStartSecondStartAndTimeUp) {
  if (!InGameChild()) {
    GameSandbox box;
    RunShippedSandbox(box);
    ASSERT_TRUE(box.run({"OE_PART=1"}));
    const std::string profiles = ReadFile(box.gameFile("Profiles.dat"));
    const std::string config = ReadFile(box.gameFile("Config.dat"));
    EXPECT_EQ(profiles, ProfilesFile(0, {"Tester"}));
    EXPECT_EQ(config, Config(ConfigValues()));
    EXPECT_EQ(ReadFile(box.gameFile("Tester.sav")).size(), ShippedSaveBytes());
    EXPECT_EQ(ReadFile(box.gameFile("Tester_copy.sav")).size(), ShippedSaveBytes());
    ASSERT_TRUE(box.run({"OE_PART=2"}));
    EXPECT_EQ(ReadFile(box.gameFile("Profiles.dat")), profiles) << "the second start changed Profiles.dat";
    EXPECT_EQ(ReadFile(box.gameFile("Config.dat")), config) << "the second start changed Config.dat";
    return;
  }
  const std::string part = std::getenv("OE_PART");
  CheckedGame run;
  ReplayInput& in = run.in;
  GameHarness& game = run.game;
  ASSERT_TRUE(game.start());

  if (part == "1") {
    // The intro, the menu with the name window, the typed name.
    ASSERT_TRUE(in.frames(40));
    ASSERT_TRUE(InIntro());
    EXPECT_TRUE(Shot(in, "intro"));
    ASSERT_TRUE(SkipIntro(in));
    ASSERT_TRUE(SVGame::Menu.nameWindow.visible) << "a first start asks for a name";
    ASSERT_TRUE(TypeProfileName(in, "Tester"));
    EXPECT_TRUE(Shot(in, "name_window"));
    ASSERT_TRUE(AcceptProfileName(in));
    EXPECT_EQ(ReadFile(UserFile("Profiles.dat")), ProfilesFile(0, {"Tester"}));
    ASSERT_TRUE(in.frames(30));
    EXPECT_TRUE(Shot(in, "menu"));

    // Play: stage 5 writes a fresh save; the opening story is watched to its end.
    ASSERT_TRUE(ClickPlay(in));
    ASSERT_TRUE(InCutScene()) << "the opening story comes first";
    EXPECT_EQ(ReadFile(UserFile("Tester.sav")).size(), ShippedSaveBytes());
    ASSERT_TRUE(in.frames(400));
    EXPECT_TRUE(Shot(in, "cut_scene"));
    ASSERT_TRUE(WatchCutScene(in));
    ASSERT_TRUE(InGame());
    EXPECT_EQ(SVGame::CutScene.seen, 1);

    // Task 0 from its start: the board, then the tutorial's first step.
    const Checkpoint start = Checkpoint::Live();
    EXPECT_EQ(start.task, 0);
    EXPECT_EQ(start.cash, 500);
    EXPECT_EQ(start.boat, 1);
    EXPECT_EQ(start.active[0], 1);
    EXPECT_TRUE(SaveHoldsThePark("Tester.sav", ShippedSaveBytes()));
    EXPECT_TRUE(SaveHoldsThePark("Tester_copy.sav", ShippedSaveBytes()));
    ASSERT_TRUE(in.until([] { return BoardWaits(SVGame::BOARD_TASK_START); }, 300));
    EXPECT_TRUE(Shot(in, "task_board"));
    ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
    ASSERT_TRUE(in.until([] { return !GameScreen.taskStartBoard && GameScreen.board.idle(); }, 300));
    const SVGame::Gplay::Tutorial& tutorial = GameScreen.tutorial;
    ASSERT_TRUE(tutorial.enabled);
    ASSERT_EQ(tutorial.step, 0);
    ASSERT_TRUE(in.frames(60));
    EXPECT_TRUE(Shot(in, "tutorial_step"));

    // Escape is refused at the tutorial's first step.
    in.tapKey(OS::DIK_ESCAPE);
    ASSERT_TRUE(in.frames(5));
    EXPECT_FALSE(GameScreen.popup.visible) << "the tutorial's first step refuses the pop-up";

    // The tutorial's page 0 followed step by step to its end; the park with its HUD.
    ScriptedPlayer player(in);
    ASSERT_TRUE(player.followTutorial(6000));
    for (int step = 0; step <= SVGame::Gplay::TUTORIAL_LAST_STEP[0]; step++)
      EXPECT_NE(std::find(player.tutorialSteps.begin(), player.tutorialSteps.end(), std::make_pair(0, step)),
                player.tutorialSteps.end())
          << "page 0 step " << step << " was not entered";
    ASSERT_TRUE(in.frames(30));
    EXPECT_TRUE(Shot(in, "park"));

    // Task 0 played to its end within its time; the task-done board's lines.
    ASSERT_TRUE(player.playTask(18200));
    const SVGame::Gplay::Task& task0 = *GameScreen.player.task();
    EXPECT_LT(task0.elapsed, task0.timeLimit);
    ASSERT_TRUE(in.until([] { return BoardWaits(SVGame::BOARD_TASK_DONE); }, 120));
    ExpectTaskDoneLines();
    EXPECT_TRUE(SaveHoldsThePark("Tester.sav", ShippedSaveBytes()));
    const int carried = GameScreen.carryCash;

    // The map screen: the next level of area 0 bought (the building drops and lands with a
    // shake); back: task 1 starts with the cash left, and the save holds the task, the level and
    // the cash.
    ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_DONE));
    ASSERT_TRUE(in.until(InMap, 60));
    EXPECT_EQ(SVGame::MapScreen.cash, carried);
    const SVGame::Gplay::Area& area0 = GameScreen.world.areas[0];
    const int level = area0.currentLevel + 1;
    ASSERT_LT(level, area0.levels.count);
    const int price = area0.levels[level].price;
    ASSERT_LE(price, carried) << "task 0 leaves the cash for area 0's next level";
    ASSERT_TRUE(MapSettled(in));
    {
      bool landed = false;
      float shake = 0;
      const auto checks = in.afterFrame;
      in.afterFrame = [&] {
        if (checks) checks();
        landed = landed || SVGame::MapScreen.landed;
        shake = std::max(shake, GameScreen.camera.shakeIntensity[2]);
      };
      const auto bought = MapBuyNextLevel(in, 0);
      in.afterFrame = checks;
      ASSERT_TRUE(bought);
      EXPECT_TRUE(landed) << "the building did not land";
      EXPECT_GE(shake, 0.5f) << "the landing did not shake the camera";
    }
    EXPECT_EQ(area0.currentLevel, level);
    EXPECT_EQ(SVGame::MapScreen.cash, carried - price);
    ASSERT_TRUE(MapBack(in));
    EXPECT_EQ(GameScreen.player.currentTask, 1);
    EXPECT_EQ(GameScreen.player.cash, carried - price);
    {
      SVGame::SaveData d;
      ASSERT_TRUE(ReadSave("Tester.sav", ShippedSaveBytes(), d));
      EXPECT_EQ(d.task, 1);
      EXPECT_EQ(d.areas[0].level, level);
      EXPECT_EQ(d.cash, carried - price);
    }
    EXPECT_TRUE(SaveHoldsThePark("Tester.sav", ShippedSaveBytes()));
    ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
    ASSERT_TRUE(in.frames(60));

    // Escape, the pop-up, "save and leave": the save holds the park as it was left.
    ASSERT_TRUE(OpenPopup(in));
    EXPECT_TRUE(Shot(in, "popup"));
    EXPECT_TRUE(VisitorsStandUpright());
    const Checkpoint left = Checkpoint::Live();
    ASSERT_TRUE(ChoosePopup(in, SVGame::POPUP_SAVE_AND_LEAVE));
    ASSERT_TRUE(in.until(InMenu, 60));
    // Its fields are read back by the second start, which has the level loaded.
    EXPECT_EQ(ReadFile(UserFile("Tester.sav")).size(), ShippedSaveBytes());
    std::ofstream(NoteFile("part1.txt"), std::ios::binary | std::ios::trunc) << left.text();
    ASSERT_TRUE(in.frames(30));
    ASSERT_TRUE(ClickQuit(in));
    game.stop();
    return;
  }

  // ---- Part 2: the second start restores the park as the first start left it.
  const std::string left = ReadFile(NoteFile("part1.txt"));
  ASSERT_FALSE(left.empty());
  ASSERT_TRUE(SkipIntro(in));
  ASSERT_FALSE(SVGame::Menu.nameWindow.visible) << "the profile is known";
  ASSERT_TRUE(ClickPlay(in));
  ASSERT_TRUE(InGame()) << "the opening story was seen";
  EXPECT_EQ(Checkpoint::Live().text(), left);
  EXPECT_TRUE(SaveHoldsThePark("Tester.sav", ShippedSaveBytes()));
  EXPECT_EQ(GameScreen.player.retries, 0);

  // ---- Part 3: task 1's time runs out.
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  const SVGame::Gplay::Task& task = *GameScreen.player.task();
  const int taskIndex = GameScreen.player.currentTask;
  EXPECT_EQ(taskIndex, 1);
  const OE::UInt limit = task.timeLimit;
  ASSERT_GT(limit, task.elapsed);
  // Nobody plays: the park's logic alone, drawn rarely.
  game.drawEvery = 1000;
  for (int k = 0; k < 90; k++) {
    ASSERT_TRUE(in.frames(1));
    ASSERT_TRUE(VisitorsStandUpright()) << "frame " << k << " of the task";
  }
  ASSERT_TRUE(in.until([] { return GameScreen.levelEnded != 0; }, int((limit - task.elapsed) / 33) + 60));
  game.drawEvery = 30;
  ASSERT_TRUE(in.until([] { return BoardWaits(SVGame::BOARD_TIME_UP); }, 120));
  EXPECT_TRUE(Shot(in, "time_up"));
  EXPECT_TRUE(VisitorsStandUpright());
  SVGame::SaveData copy;
  ASSERT_TRUE(ReadSave("Tester_copy.sav", ShippedSaveBytes(), copy));
  const int expectedCash = RetryCash(copy.cash, task, 1);

  // A click: the menu reloads the backup copy and the task starts again.
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TIME_UP));
  ASSERT_TRUE(in.until(InMenu, 60));
  ASSERT_TRUE(in.until(InGame, 120));
  EXPECT_EQ(GameScreen.player.retries, 1);
  EXPECT_EQ(GameScreen.player.currentTask, taskIndex);
  EXPECT_EQ(GameScreen.player.cash, expectedCash) << "charged and raised to at least 500 (copy's cash " << copy.cash << ")";
  EXPECT_EQ(GameScreen.player.task()->timeLimit, limit + limit / 10) << "lengthened by a tenth";
  EXPECT_TRUE(GameScreen.taskStartBoard) << "the task starts again";
  EXPECT_FALSE(GameScreen.levelEnded);
  SVGame::SaveData again;
  ASSERT_TRUE(ReadSave("Tester.sav", ShippedSaveBytes(), again));
  EXPECT_EQ(again.retries, 1);
  EXPECT_EQ(again.cash, expectedCash);
  EXPECT_EQ(again.levelEnded, 0);
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ASSERT_TRUE(in.frames(30));
  game.stop();
}

namespace {

// The save's size for the short game's two tasks of one item each.
constexpr size_t ShortSaveBytes() { return SAVE_BASE_BYTES + 6 * 2 + 5 * 2; }

// A save of the user folder holds the finished game: the last task done, gameCompleted set.
void ExpectFinishedSave(const std::string& name) {
  SVGame::SaveData d;
  ASSERT_TRUE(ReadSave(name, ShortSaveBytes(), d));
  EXPECT_EQ(d.gameCompleted, 1) << name;
  EXPECT_EQ(d.task, 1) << name;
  ASSERT_EQ(d.tasks.count, 2) << name;
  EXPECT_EQ(d.tasks[1].goalReached, 1) << name;
}

}  // namespace

// Part 4, the finished game, on a short task list put over the shipped one (short_game/): the
// first start with the opening story skipped; task 0 done at once, its board's lines; the map
// screen visited, back: task 1 with the cash carried over and the save written at its start;
// board's click leads to the closing story and on to the menu. A second start with that save:
// Play leads to the closing story again, then the menu.
TEST(Playthrough, FinishedGame) {
  if (!InGameChild()) {
    GameSandbox box;
    RunShippedSandbox(box);
    box.write("overlay/Desc/Tasks.dat", ReadFile(std::string(OE_TEST_DIR) + "/short_game/Desc/Tasks.dat"));
    ASSERT_TRUE(box.changeDescPak("overlay", {}));
    ASSERT_TRUE(box.run({"OE_PART=4"}));
    const std::string save = ReadFile(box.gameFile("Tester.sav"));
    EXPECT_EQ(save.size(), ShortSaveBytes());
    ASSERT_TRUE(box.run({"OE_PART=5"}));
    EXPECT_EQ(ReadFile(box.gameFile("Tester.sav")), save) << "the closing story alone changes no save";
    return;
  }
  const std::string part = std::getenv("OE_PART");
  CheckedGame run;
  ReplayInput& in = run.in;
  ASSERT_TRUE(run.game.start());
  ASSERT_TRUE(SkipIntro(in));

  if (part == "5") {
    ASSERT_TRUE(ClickPlay(in));
    ASSERT_TRUE(ClosingStoryToTheMenu(in)) << "a finished game's save leads to the closing story";
    ASSERT_TRUE(ClickQuit(in));
    run.game.stop();
    return;
  }

  ASSERT_TRUE(TypeProfileName(in, "Tester"));
  ASSERT_TRUE(AcceptProfileName(in));
  ASSERT_TRUE(ClickPlay(in));
  ASSERT_TRUE(SkipCutScene(in));
  ASSERT_TRUE(in.until(InGame, 60));
  ASSERT_EQ(GameScreen.player.tasks.count, 2) << "the short task list";

  // Task 0: done in its first frame; the board's lines.
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ASSERT_TRUE(in.until([] { return GameScreen.taskDoneBoard != 0; }, 60));
  EXPECT_EQ(GameScreen.player.currentTask, 0);
  ExpectTaskDoneLines();
  EXPECT_FALSE(GameScreen.gameCompleted);
  EXPECT_TRUE(SaveHoldsThePark("Tester.sav", ShortSaveBytes()));
  const int carried = GameScreen.carryCash;

  // The map screen; back: task 1 starts with the cash left.
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_DONE));
  ASSERT_TRUE(in.until(InMap, 60));
  EXPECT_EQ(SVGame::MapScreen.cash, carried);
  ASSERT_TRUE(MapSettled(in));
  EXPECT_TRUE(Shot(in, "map"));
  ASSERT_TRUE(MapBack(in));
  EXPECT_EQ(GameScreen.player.currentTask, 1);
  EXPECT_EQ(GameScreen.player.cash, carried);
  EXPECT_TRUE(SaveHoldsThePark("Tester.sav", ShortSaveBytes())) << "the level start's save";

  // Task 1, the last: done; both saves hold the finished game.
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ASSERT_TRUE(in.until([] { return GameScreen.taskDoneBoard != 0; }, 60));
  ExpectTaskDoneLines();
  EXPECT_TRUE(GameScreen.gameCompleted);
  ExpectFinishedSave("Tester.sav");
  ExpectFinishedSave("Tester_copy.sav");

  // Its board's click: the finished game's board flag and the closing story, then the menu.
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_DONE));
  ASSERT_TRUE(in.until(InCutScene, 60));
  ASSERT_TRUE(ClosingStoryToTheMenu(in));
  ASSERT_TRUE(ClickQuit(in));
  run.game.stop();
}
