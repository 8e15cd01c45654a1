// Task 0 played as at a real window on this machine, whose frames take 67 to 100 ms on the
// software device and vary: a first start, the task board, the tutorial's park page followed to
// its end, the task played to its end, the map screen buying area 0's next level and task 1
// started; the boat makes at least three tours, goes bow first and stays inside the basin, and
// lies at its dock after each. The task's clock keeps the frames' time whenever nothing pauses
// it, and no frame is held by a sleep on the main thread (the level's load, the saves).

#include <cmath>
#include <cstdio>
#include <string>

#include "game/frame/frame_time.h"
#include "game/frame/state_game.h"
#include "game/frame/state_map.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"
#include "tests/support/replay.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;
using SVGame::GameScreen;

namespace {

void RunInChild() {
  GameSandbox box;
  box.write("home/Savanora/Config.dat", Config(ConfigValues()));
  EXPECT_TRUE(box.run());
  // The run's figures.
  for (size_t at = box.output.find("steps "); at != std::string::npos; at = box.output.find("steps ", at + 1))
    std::printf("%s\n", box.output.substr(at, box.output.find('\n', at) - at).c_str());
}

// The boat's tours: each return to the route's start counted, its pose then compared with the
// dock's (the route's first point, unturned); on the way the boat is watched frame by frame
// (BoatWatch), and it comes from the pier to its dock within a few seconds.
struct TourWatch {
  int tours = 0, offDock = 0, faults = 0;
  bool wasHome = true;
  BoatWatch watch;
  long long sinceUnloading = -1, longestHome = 0;  // ms from the pier's unloading to the dock
  void afterFrame(int stepMs) {
    if (!InGame() && !InMap()) return;
    const SVGame::Gplay::Boat& b = GameScreen.world.boat;
    const ::testing::AssertionResult ok = watch.afterFrame(b, SVGame::FrameDelta);  // the game's (smoothed) step
    if (!ok && faults++ == 0) ADD_FAILURE() << ok.message();
    if (b.unloading) sinceUnloading = 0;
    else if (sinceUnloading >= 0) sinceUnloading += stepMs;
    const bool home = b.atStart && !b.moving;
    if (home && !wasHome && b.route.points.count > 0) {
      tours++;
      if (sinceUnloading > longestHome) longestHome = sinceUnloading;
      sinceUnloading = -1;
      const OE::Vec d = b.route.points[0];
      if (std::hypot(b.body.position.x - d.x, b.body.position.z - d.z) > 0.01f || b.body.rotation.y != 0) {
        offDock++;
        ADD_FAILURE() << "tour " << tours << " ended at " << b.body.position.x << ", " << b.body.position.z
                      << " turned " << b.body.rotation.y << ", the dock is at " << d.x << ", " << d.z;
      }
    }
    wasHome = home;
  }
};

// thinkMs: game time the player takes between actions, as a person at the window does; such a
// player sends the boat five seconds after its last passenger sat down.
void PlayTaskZero(int stepMs, int stepMaxMs, int thinkMs = 0) {
  if (!InGameChild()) return RunInChild();
  GameHarness game;
  game.stepMs = stepMs, game.stepMaxMs = stepMaxMs, game.stepSeed = 7;
  game.drawEvery = 30;
  ReplayInput in(game);
  ParkLedger ledger;
  TourWatch boat;
  // The task clock against the frames' time, over the frames in which nothing paused it.
  long long clockExpected = 0, clockSeen = 0;
  OE::UInt lastElapsed = 0;
  OE::Int lastTask = -1;
  bool wasRunning = false;
  in.afterFrame = [&] {
    ASSERT_TRUE(ledger.afterFrame()) << "frame " << game.frames;
    if (!InGame()) {
      lastTask = -1, wasRunning = false;
      return;
    }
    ASSERT_TRUE(ParkInvariantsHold(GameScreen.world)) << "frame " << game.frames;
    boat.afterFrame(game.lastStepMs);
    const SVGame::Gplay::Task* t = GameScreen.player.task();
    const bool running = t && !GameScreen.player.timerPaused && !GameScreen.paused && !GameScreen.popup.visible &&
                         !GameScreen.taskStartBoard && !GameScreen.taskDoneBoard && t->elapsed < t->timeLimit;
    if (t && lastTask == GameScreen.player.currentTask && running && wasRunning) {
      clockExpected += game.lastStepMs;
      clockSeen += OE::Int(t->elapsed) - OE::Int(lastElapsed);
    }
    wasRunning = running;
    lastTask = t ? GameScreen.player.currentTask : -1;
    lastElapsed = t ? t->elapsed : 0;
  };
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(in.frames(10));
  ASSERT_TRUE(PlayFirstStart(in, "Tester"));
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ASSERT_TRUE(in.until([] { return !GameScreen.taskStartBoard && GameScreen.board.idle(); }, 300));
  ASSERT_TRUE(GameScreen.tutorial.enabled);

  ScriptedPlayer player(in);
  if (thinkMs) player.thinkMs = thinkMs, player.boatWaitFrames = 5000 / stepMs;
  ASSERT_TRUE(player.followTutorial(12000 * 33 / stepMs));
  for (int step = 0; step <= SVGame::Gplay::TUTORIAL_LAST_STEP[0]; step++)
    EXPECT_NE(std::find(player.tutorialSteps.begin(), player.tutorialSteps.end(), std::make_pair(0, step)),
              player.tutorialSteps.end())
        << "page 0 step " << step << " was not entered";
  const int tutorialTours = boat.tours;
  ASSERT_TRUE(player.playTask(18200 * 33 / stepMs));
  const SVGame::Gplay::Task& task0 = *GameScreen.player.task();
  EXPECT_LT(task0.elapsed, task0.timeLimit);
  std::printf("steps %d-%d ms, %d ms between actions: %d frames, %lld ms of clock, %d boat tours (%d in the "
              "tutorial, the longest %lld ms from the pier), %d boardings, %d angry visitors, %u ms left, "
              "%d coins carried\n",
              stepMs, stepMaxMs ? stepMaxMs : stepMs, thinkMs, game.frames, game.clockMs, boat.tours, tutorialTours,
              boat.longestHome, player.boardings, int(SVGame::Gplay::MoodCount[0]),
              unsigned(task0.timeLimit - task0.elapsed), int(GameScreen.carryCash));
  EXPECT_GE(boat.tours, 3);
  EXPECT_EQ(boat.offDock, 0);
  EXPECT_EQ(boat.faults, 0) << "frames the boat went astray";
  EXPECT_LT(boat.longestHome, 8000) << "ms from the pier to the dock";
  EXPECT_GT(clockExpected, 60000) << "a minute of running task clock at least";
  EXPECT_EQ(clockSeen, clockExpected) << "the task clock against the frames' time";

  // The map screen: area 0's next level bought; back, task 1 starts.
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_DONE));
  ASSERT_TRUE(in.until(InMap, 120));
  ASSERT_TRUE(MapSettled(in));
  const SVGame::Gplay::Area& area0 = GameScreen.world.areas[0];
  const int level = area0.currentLevel + 1;
  ASSERT_LT(level, area0.levels.count);
  ASSERT_LE(area0.levels[level].price, SVGame::MapScreen.cash) << "task 0 leaves the cash for area 0's next level";
  ASSERT_TRUE(MapBuyNextLevel(in, 0));
  EXPECT_EQ(GameScreen.world.areas[0].currentLevel, level);
  ASSERT_TRUE(MapBack(in));
  EXPECT_EQ(GameScreen.player.currentTask, 1);
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ASSERT_TRUE(in.frames(30));
  EXPECT_FALSE(GameScreen.taskStartBoard);
  // The level's load, its saves at the start and the end of the task and the map visit ran
  // without blocking a frame: nothing slept on the main thread.
  for (const GameHarness::Sleep& s : game.sleeps)
    ADD_FAILURE() << "the main thread slept " << s.ms << " ms in frame " << s.frame;
  // The game screen keeps what the level load made until the program ends: only the delete.
  (void)game.stop();
}

}  // namespace

TEST(FrameTimes, TaskZeroAt67MsFrames) { PlayTaskZero(67, 0); }
TEST(FrameTimes, TaskZeroAt100MsFrames) { PlayTaskZero(100, 0); }
TEST(FrameTimes, TaskZeroAtFramesOf10To100Ms) { PlayTaskZero(10, 100); }
TEST(FrameTimes, TaskZeroAtFramesOf60To100Ms) { PlayTaskZero(60, 100); }
// A person's pace at the window: two seconds between actions. The queue's visitors wait out
// the boat's tours, and the task's win still pays for area 0's next level.
TEST(FrameTimes, TaskZeroAtAPersonsPace) { PlayTaskZero(67, 0, 2000); }
