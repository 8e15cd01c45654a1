// The game screen's level flow: a retried task's charges and longer limit, the completed-task
// board with its bonus lines and carried cash, Escape offered to the tutorial, the paused
// world, the finished-game board of a save past the last task, and the HUD events.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/app/state.h"
#include "engine/core/frame_clock.h"
#include "game/frame/frame_time.h"
#include "game/frame/localization.h"
#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/state_game.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"
#include "tests/game/frame/frame_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

// A clock that moves 33 ms per frame; sleeps are counted, not slept.
struct FakeTime {
  static UInt& Ms() {
    static UInt ms = 1000;
    return ms;
  }
  static std::vector<Int>& Sleeps() {
    static std::vector<Int> s;
    return s;
  }
  static Bool Frequency(ULong&) { return false; }
  static ULong Counter() { return 0; }
  static UInt Milliseconds() { return Ms(); }
  static void Sleep(Int ms) { Sleeps().push_back(ms); }
  static constexpr TimeSource kSource = {Frequency, Counter, Milliseconds, Sleep};
};

// The step the tutorial is at or fading to.
Int StepAhead(const Tutorial& t) { return t.nextStep ? t.nextStep : t.step; }

class GameFlow : public frame_test::FrameTest {
 protected:
  StateGame& g = GameScreen;

  void SetUp() override {
    FrameTest::SetUp();
    // The active profile's save files in the test folder.
    Profiles.folder = path("");
    Profile& ann = *Profiles.profiles.addNew();
    ann.name = u"Ann";
    ann.saveFile = u"Ann.sav";
    ann.saveFileCopy = u"Ann_copy.sav";
    Profiles.active = 0;
    SetTimeSource(&FakeTime::kSource);
    FakeTime::Sleeps().clear();
    g.clear();
    g.taskStartBoard = g.taskDoneBoard = g.allTasksDoneBoard = g.levelEnded = 0;
    g.paused = 0;
    g.writeSaveCopy = 1;
    g.board.active = 0;
    g.board.showing = g.board.hiding = 0;
    g.board.clickArmed = 0;
    g.tutorial.enabled = 0;
    MoodCount[0] = MoodCount[1] = MoodCount[2] = 0;
    g.player.world = &g.world;
    g.player.retries = 0;
    g.player.retryPending = 0;
    release();
  }
  void TearDown() override {
    release();
    g.clear();
    g.player.retries = 0;
    g.player.retryPending = 0;
    g.taskStartBoard = g.taskDoneBoard = g.allTasksDoneBoard = g.levelEnded = 0;
    g.paused = 0;
    Menu.restartFromCopy = 0;
    RequestedState = CurrentState;
    SetTimeSource(nullptr);
    Profiles.profiles.clear();
    Profiles.active = -1;
    Profiles.folder.clear();
    FrameTest::TearDown();
  }

  static void release() {
    TheKeyboard.states[OS::DIK_ESCAPE] = 0;
    TheMouse.buttons[0] = 0;
  }
  // One frame of the screen with the time moved on.
  void frame() {
    FakeTime::Ms() += 33;
    Clock.delta = 0.033f;
    g.update();
    release();
  }
  Task& addTask(std::vector<Int> goals, UInt limit) {
    Task& t = *g.player.tasks.addNew();
    for (Int v : goals) t.cashGoals.add(v);
    t.timeLimit = limit;
    return t;
  }
};

TEST_F(GameFlow, RetriedTaskIsChargedPerAttemptAndGetsMoreTime) {
  struct Case {
    const char* what;
    Int retries;
    Byte pending;
    Int cash;
    Int cashAfter;
    UInt limitAfter;
  };
  // Goals 1000 and 400: an attempt costs 1400, then 40 when the cash still holds it.
  const Case cases[] = {
      {"two attempts paid in full", 2, 1, 5000, 5000 - 2 * 1440, 120000},
      {"the second attempt runs out, raised to 500", 2, 1, 3000, 500, 120000},
      {"the first goal is larger than the cash", 2, 1, 900, 500, 120000},
      {"no restore pending: only more time", 1, 0, 3000, 3000, 110000},
      {"no retry", 0, 1, 3000, 3000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.player.tasks.clear();
    Task& u = addTask({1000, 400}, 100000);
    g.player.currentTask = 0;
    g.player.retries = c.retries;
    g.player.retryPending = c.pending;
    g.player.cash = c.cash;
    g.world.boat.level = -1;  // the maintenance goal buildTasks appends is then 0
    StateGame::startLevel();
    g.world.boat.level = 1;
    ASSERT_EQ(u.cashGoals.count, 3);
    EXPECT_EQ(u.cashGoals[2], 0);
    EXPECT_EQ(g.player.cash, c.cashAfter);
    EXPECT_EQ(u.timeLimit, c.limitAfter);
    EXPECT_EQ(g.player.retryPending, c.retries > 0 ? 0 : c.pending);
    EXPECT_TRUE(g.taskStartBoard);
    EXPECT_EQ(g.board.current, BOARD_TASK_START);
    EXPECT_TRUE(g.clearOnLeave && g.saveOnLeave);
    EXPECT_EQ(g.focusedArea, 5);
  }
}

// A write that fails is kept until a later write of the same file succeeds: a save file or copy
// that cannot be replaced (a folder stands in its place) at the level start and on leaving.
TEST_F(GameFlow, FailedSaveWritesAreKeptUntilTheSameFileIsWritten) {
  addTask({1000}, 100000);
  const std::string save = file("Ann.sav"), copy = file("Ann_copy.sav");
  struct Case {
    const char* what;
    const std::string* blocked;  // null: nothing in the way
    bool leave;                  // the state's shut instead of a level start
    Byte failedAfter;
  };
  const Case cases[] = {
      {"level start, copy blocked", &copy, false, StateGame::SAVE_FAILED_COPY},
      {"level start, both written", nullptr, false, 0},
      {"leaving, save blocked", &save, true, StateGame::SAVE_FAILED_FILE},
      {"level start, copy blocked: the save's failure goes, the copy's comes", &copy, false, StateGame::SAVE_FAILED_COPY},
      {"leaving, save blocked again: both kept", &save, true, StateGame::SAVE_FAILED_FILE | StateGame::SAVE_FAILED_COPY},
  };
  g.saveFailed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.blocked) {
      unlink(c.blocked->c_str());  // the file an earlier case wrote
      ASSERT_EQ(mkdir(c.blocked->c_str(), 0755), 0);
    }
    if (c.leave) {
      g.saveOnLeave = 1;
      g.clearOnLeave = 0;
      g.shut();
    } else {
      g.writeSaveCopy = 1;
      StateGame::startLevel();
    }
    EXPECT_EQ(g.saveFailed, c.failedAfter);
    if (c.blocked) {
      ASSERT_EQ(rmdir(c.blocked->c_str()), 0);
    }
  }
  g.saveFailed = 0;
}

// A first attempt done in time: each bonus line after the rating's says which bonus it is.
TEST_F(GameFlow, CompletedTaskNamesEachBonus) {
  Localization::table.clear();
  for (int i = 0; i < 30; i++) Localization::table.addNew()->text = Str(("T" + std::to_string(i)).c_str());
  addTask({3000}, 100000);
  g.player.world = &g.world;
  g.player.currentTask = 0;
  g.player.earnings = 3000;
  frame();
  Localization::table.clear();
  ASSERT_TRUE(g.taskDoneBoard);
  std::vector<std::string> lines;
  for (Int k = 0; k < 4; k++) lines.push_back(frame_test::U(g.board.lines[k]));
  EXPECT_EQ(lines[0].rfind(" = +", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "T11 = +1500T4") << "the earnings bonus";
  EXPECT_EQ(lines[2].rfind("T9 = +", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("T10 = +", 0), 0u) << lines[3];
}

TEST_F(GameFlow, CompletedTaskShowsItsBonusesAndCarriesTheCash) {
  struct Case {
    const char* what;
    Int tasks;
    Byte gameCompleted;
  };
  for (const Case& c : {Case{"a task before the last", 2, 0}, Case{"the last task", 1, 1}}) {
    SCOPED_TRACE(c.what);
    g.clear();
    g.taskDoneBoard = 0;
    for (Int i = 0; i < c.tasks; i++) addTask({3000}, 100000);
    g.player.world = &g.world;
    g.player.currentTask = c.gameCompleted ? c.tasks - 1 : 0;
    // A retry pays no earnings or time bonus; an animal that walked back costs the care bonus.
    g.world.areas.addCount(1);
    g.world.areas[0].active = 1;
    g.world.areas[0].wentBack = 1;
    g.player.retries = 1;
    g.player.retryPending = 1;
    g.player.earnings = 3000;
    g.player.cash = 100;
    frame();
    EXPECT_TRUE(g.taskDoneBoard);
    EXPECT_FALSE(g.taskStartBoard || g.allTasksDoneBoard);
    EXPECT_EQ(g.board.current, BOARD_TASK_DONE);
    const Int rating = (g.player.currentTask + 1) * 1250;  // rating 2
    EXPECT_NE(frame_test::U(g.board.lines[0]).find(" = +" + std::to_string(rating)), std::string::npos)
        << frame_test::U(g.board.lines[0]);
    for (Int k = 1; k < 4; k++) EXPECT_EQ(g.board.lines[k].length, 0) << "line " << k + 1;
    EXPECT_EQ(g.carryCash, 100 + rating - 3000);
    EXPECT_EQ(g.player.retries, 0);
    EXPECT_EQ(g.player.retryPending, 0);
    EXPECT_EQ(g.player.ratingBonus, 0);
    EXPECT_EQ(g.gameCompleted, c.gameCompleted);
    // The copy first, then the save; both hold the game-completed flag.
    const frame_test::Bytes save = frame_test::ReadBytes(file("Ann.sav"));
    const frame_test::Bytes copy = frame_test::ReadBytes(file("Ann_copy.sav"));
    ASSERT_EQ(save.size(), size_t(SaveFileSize(g)));
    EXPECT_EQ(copy, save);
    EXPECT_EQ(save[0], c.gameCompleted);
    struct stat a, b;
    ASSERT_EQ(stat(file("Ann_copy.sav").c_str(), &a), 0);
    ASSERT_EQ(stat(file("Ann.sav").c_str(), &b), 0);
    EXPECT_LE(a.st_mtim.tv_sec * 1000000000LL + a.st_mtim.tv_nsec, b.st_mtim.tv_sec * 1000000000LL + b.st_mtim.tv_nsec);
    EXPECT_TRUE(FakeTime::Sleeps().empty()) << "no write pauses";
    FakeTime::Sleeps().clear();
  }
}

TEST_F(GameFlow, EscapeIsOfferedToTheTutorialAndEndsTheFramesLogic) {
  Task& t = addTask({1000000}, 100000);
  g.tutorial.enabled = 1;
  g.tutorial.step = 0;
  TheKeyboard.states[OS::DIK_ESCAPE] = KEY_RELEASED;
  frame();
  EXPECT_FALSE(g.popup.visible) << "the tutorial refuses the pop-up at its first step";
  EXPECT_EQ(t.elapsed, 0u) << "the player did not run";

  g.tutorial.step = 1;
  TheKeyboard.states[OS::DIK_ESCAPE] = KEY_RELEASED;
  frame();
  EXPECT_TRUE(g.popup.visible);
  EXPECT_EQ(StepAhead(g.tutorial), 2);
  EXPECT_EQ(t.elapsed, 0u);

  // The pop-up covers the game while it opens, takes Escape once open and fades out.
  for (Int i = 0; i < 200 && g.popup.opening; i++) frame();
  ASSERT_FALSE(g.popup.opening);
  EXPECT_EQ(t.elapsed, 0u);
  TheKeyboard.states[OS::DIK_ESCAPE] = KEY_RELEASED;
  frame();
  EXPECT_TRUE(g.popup.closing) << "resumed";
  for (Int i = 0; i < 200 && g.popup.visible; i++) frame();
  ASSERT_FALSE(g.popup.visible);
  EXPECT_EQ(t.elapsed, 0u);
  frame();
  EXPECT_GT(t.elapsed, 0u);
}

TEST_F(GameFlow, PausedWorldStandsWhileTheHudRuns) {
  Task& t = addTask({1000000}, 100000);
  Gplay::HudEvent pause{5, 0}, resume{4, 0};
  StateGame::onHudEvent(&pause);
  EXPECT_TRUE(g.paused);
  EXPECT_TRUE(g.camera.inputBlocked);
  g.player.cash = 1234;
  frame();
  EXPECT_EQ(t.elapsed, 0u);
  EXPECT_EQ(g.hud.cash, 1234) << "the HUD's values are passed while paused";
  StateGame::onHudEvent(&resume);
  EXPECT_FALSE(g.paused);
  frame();
  EXPECT_GT(t.elapsed, 0u);
}

TEST_F(GameFlow, SavePastTheLastTaskOpensTheFinishedGameBoardAndAClickStartsTheEnding) {
  addTask({1000}, 100000);
  g.player.currentTask = 1;
  g.board.sprites.addNew();
  g.board.sprites.addCount(3);
  StateGame::startLevel();
  EXPECT_TRUE(g.allTasksDoneBoard);
  EXPECT_FALSE(g.taskStartBoard);
  EXPECT_EQ(g.board.current, BOARD_GAME_DONE);
  // The board opens (its slide takes 500 ms)...
  for (int i = 0; i < 40 && !g.board.idle(); i++) frame();
  ASSERT_TRUE(g.board.idle()) << "the board finished opening";
  // ...and a click on it starts the ending.
  const Int scene = CutScene.scene;
  CutScene.scene = -1;
  TheMouse.buttons[0] = KEY_PUSHED;
  frame();
  TheMouse.buttons[0] = KEY_RELEASED;
  frame();
  EXPECT_FALSE(g.allTasksDoneBoard);
  EXPECT_EQ(CutScene.scene, 1);
  CutScene.scene = scene;
}

TEST_F(GameFlow, TimeUpBoardLeavesForTheMenuToRetry) {
  Task& t = addTask({1000000}, 100);
  g.board.sprites.addCount(4);
  for (int i = 0; i < 5 && !g.levelEnded; i++) frame();
  ASSERT_TRUE(g.levelEnded);
  EXPECT_EQ(g.board.current, BOARD_TIME_UP);
  EXPECT_EQ(t.inTime, 0);
  for (int i = 0; i < 40 && !g.board.idle(); i++) frame();
  const UInt elapsed = t.elapsed;
  TheMouse.buttons[0] = KEY_RELEASED;  // a release without a press since the board came up
  frame();
  EXPECT_TRUE(g.levelEnded);
  TheMouse.buttons[0] = KEY_PUSHED;
  frame();
  TheMouse.buttons[0] = KEY_RELEASED;
  frame();
  EXPECT_FALSE(g.levelEnded);
  EXPECT_TRUE(Menu.restartFromCopy);
  EXPECT_FALSE(g.writeSaveCopy);
  EXPECT_TRUE(g.clearOnLeave);
  EXPECT_FALSE(g.saveOnLeave);
  EXPECT_EQ(RequestedState, &Menu.state);
  EXPECT_EQ(t.elapsed, elapsed) << "the clock stood while the board waited";
}

TEST_F(GameFlow, HudEventsFocusAndDeselectAreasUnderTheTutorial) {
  g.world.areas.addCount(5);
  g.world.areas[2].center = Vec(10, 20, 30);
  Gplay::HudEvent focus{1, 2}, back{2, 0}, menu{3, 0}, far{1, 7};
  StateGame::onHudEvent(&focus);
  EXPECT_EQ(g.focusedArea, 2);
  EXPECT_EQ(g.player.selectedArea, 2);
  EXPECT_EQ(g.camera.target.x, 10);
  StateGame::onHudEvent(&far);
  EXPECT_EQ(g.focusedArea, 5) << "an index past the areas deselects";
  EXPECT_EQ(g.player.selectedArea, 5);

  g.tutorial.enabled = 1;
  g.tutorial.step = 0;
  StateGame::onHudEvent(&menu);
  EXPECT_FALSE(g.popup.visible) << "refused at the tutorial's first step";
  g.tutorial.step = 4;
  StateGame::onHudEvent(&focus);
  EXPECT_EQ(StepAhead(g.tutorial), 5);
  g.tutorial.step = 6;
  g.tutorial.nextStep = 0;
  StateGame::onHudEvent(&back);
  EXPECT_EQ(StepAhead(g.tutorial), 7);
  EXPECT_EQ(g.focusedArea, 5);
}

}  // namespace
