// Replays of the game on the headless harness: each committed replay is pushed again frame for
// frame, the park's invariants and the ledger are checked after every frame, and the trace (one
// line per game second) must equal the committed one; a difference names the first differing
// second and its fields. The replays and traces are recorded and written only by `make traces`
// (the ReplayRecord tests with OE_WRITE_TRACES=1).

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "engine/app/state.h"
#include "game/frame/profiles.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"
#include "tests/support/park_trace.h"
#include "tests/support/replay.h"
#include "tests/support/save_round_trip.h"
#include "tests/support/scripted_player.h"

using namespace TestSupport;
using SVGame::Menu;

namespace {

bool Writing() { return std::getenv("OE_WRITE_TRACES") != nullptr; }
std::string Beside(const std::string& name) { return std::string(OE_TEST_DIR) + "/" + name; }

bool InMenu() { return OE::CurrentState == &Menu.state; }
bool InCutScene() { return OE::CurrentState == &SVGame::CutScene.state; }
bool InGame() { return OE::CurrentState == &SVGame::GameScreen.state; }

// The test program's side of a run: a sandbox whose user folder holds the 640 x 400 window's
// settings and, for a run from a stored save (a file beside the test), the profile "Tester"
// with that save as its save file; then the test in its child. `keep` names the file beside
// the test that gets the save the child left (make traces).
void RunSandbox(const std::string& save = "", const std::string& keep = "") {
  GameSandbox box;
  box.write("home/Savanora/Config.dat", Config(ConfigValues()));
  if (!save.empty()) {
    const std::string bytes = ReadFile(Beside(save));
    ASSERT_FALSE(bytes.empty()) << save << " is not beside the test (make traces stores it)";
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Tester"}));
    box.write("home/Savanora/Tester.sav", bytes);
  }
  ASSERT_TRUE(box.run());
  if (keep.empty()) return;
  const std::string left = ReadFile(box.gameFile("Tester.sav"));
  ASSERT_FALSE(left.empty()) << "the run left no save";
  std::ofstream(Beside(keep), std::ios::binary | std::ios::trunc) << left;
}

// A run of the game with its per-frame checks: the park's invariants, the ledger and the trace.
class CheckedRun {
 public:
  GameHarness game;
  ReplayInput in{game};
  ParkLedger ledger;
  TraceWriter trace{33};

  explicit CheckedRun(const Replay* replay = nullptr) {
    game.drawEvery = 30;
    if (replay) game.seed = replay->seed, game.stepMs = replay->stepMs;
    in.record.seed = game.seed;
    in.record.stepMs = game.stepMs;
    trace = TraceWriter(game.stepMs);
    in.afterFrame = [this] {
      const auto held = ParkInvariantsHold(SVGame::GameScreen.world);
      ASSERT_TRUE(held) << "frame " << game.frames;
      const auto books = ledger.afterFrame();
      ASSERT_TRUE(books) << "frame " << game.frames;
      trace.afterFrame(game.frames);
    };
  }

  // The replay and its trace beside the test (make traces).
  void write(const std::string& name) {
    const std::string replay = WriteReplay(in.recorded());
    Replay back;
    std::string why;
    ASSERT_TRUE(ReadReplay(replay, back, &why)) << why;
    std::ofstream(Beside(name + ".replay"), std::ios::binary | std::ios::trunc) << replay;
    std::ofstream(Beside(name + ".trace"), std::ios::binary | std::ios::trunc) << trace.text;
  }

  // The trace equals the committed one.
  ::testing::AssertionResult matches(const std::string& name) const {
    const std::string committed = ReadFile(Beside(name + ".trace"));
    if (committed.empty()) return ::testing::AssertionFailure() << "no committed trace; make traces writes it";
    const std::string diff = FirstTraceDifference(committed, trace.text);
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ".trace differs at " << diff;
  }
};

// The committed replay, read.
::testing::AssertionResult Load(const std::string& name, Replay& r) {
  std::string why;
  if (ReadReplay(ReadFile(Beside(name + ".replay")), r, &why)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ".replay: " << why;
}

// The first start played: the intro skipped with Enter, "Tester" typed into the name window,
// Play, the opening story watched to its end.
::testing::AssertionResult FirstStart(ReplayInput& in) {
  in.tapKey(OS::DIK_RETURN, 1);
  auto r = in.until(InMenu, 30);
  if (!r) return r;
  if (!in.frames(2) || !Menu.nameWindow.visible) return ::testing::AssertionFailure() << "no name window";
  in.clickAt(WidgetCentre(Menu.nameWindow.nameLine));
  in.text("Tester");
  in.frames(2);
  in.clickAt(WidgetCentre(Menu.nameWindow.okButton));
  if (Menu.nameWindow.visible) return ::testing::AssertionFailure() << "the name was not taken";
  in.clickAt(Menu.playPos);
  r = in.until(InCutScene, 10);
  if (!r) return r;
  return in.until(InGame, 2500);
}

// A start from the stored save: the intro skipped with Enter, Play in the menu (stage 5 loads
// the profile's save), the game screen.
::testing::AssertionResult Resume(ReplayInput& in) {
  in.tapKey(OS::DIK_RETURN, 1);
  auto r = in.until(InMenu, 30);
  if (!r) return r;
  if (!in.frames(2) || Menu.nameWindow.visible) return ::testing::AssertionFailure() << "the menu asks for a name";
  in.clickAt(Menu.playPos);
  return in.until(InGame, 300);
}

constexpr int ROUND_TRIP_AFTER = 20;  // frames after a replay's end

// A committed replay played again: the test program makes the sandbox it starts from; the child
// pushes its events frame for frame with the checks after every frame, compares the trace with
// the committed one and runs `atEnd`; twenty frames later two round trips of the park through
// its save file must agree.
void PlayCommitted(const std::string& name, bool parkTraced, const std::function<void()>& atEnd) {
  Replay r;
  ASSERT_TRUE(Load(name, r));
  if (!InGameChild()) return RunSandbox(r.save);
  CheckedRun run(&r);
  if (!parkTraced) run.trace.parkShown = nullptr;
  ASSERT_TRUE(run.game.start());
  const auto played = run.in.play(r);
  EXPECT_TRUE(played);
  if (played) {
    EXPECT_TRUE(run.matches(name));
    atEnd();
    EXPECT_TRUE(InGame());
    if (InGame() && run.in.frames(ROUND_TRIP_AFTER)) {
      EXPECT_TRUE(SaveRoundTripsAgree());
    }
  }
  // The loaded level stays in the game screen's globals until the program's exit, so the
  // live-block count of the delete is not compared after a level was loaded.
  run.game.stop();
}

}  // namespace

// Recorded: the first start, the intro skipped with Enter, "Tester" typed into the name
// window, Play, the opening story watched to its end, one second of the game screen. Its trace
// follows the screens (the park's own replays trace the park).
TEST(ReplayRecord, NewGame) {
  if (!InGameChild()) {
    if (!Writing()) GTEST_SKIP() << "make traces records this replay";
    return RunSandbox();
  }
  CheckedRun run;
  run.trace.parkShown = nullptr;
  ASSERT_TRUE(run.game.start());
  ReplayInput& in = run.in;
  ASSERT_TRUE(FirstStart(in));
  ASSERT_TRUE(in.frames(31));
  run.write("new_game");
  // The loaded level stays in the game screen's globals until the program's exit, so the
  // live-block count of the delete is not compared after a level was loaded.
  run.game.stop();
}

// The first start replayed: the same frames, the profile file holding "Tester", the opening
// story seen, the game screen reached, and the trace of every second as committed.
TEST(Replays, NewGameReachesTheGameScreen) {
  PlayCommitted("new_game", false, [] {
    EXPECT_EQ(SVGame::CutScene.seen, 1);
    EXPECT_EQ(ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/Profiles.dat"),
              ProfilesFile(0, {"Tester"}));
  });
}

namespace {

constexpr int TASK0_FRAMES = 3600;  // two game minutes of the park after the tutorial's hint

// The task's start board shows and takes clicks.
bool BoardWaits() {
  const SVGame::GameBoard& b = SVGame::GameScreen.board;
  return SVGame::GameScreen.taskStartBoard && b.idle() && b.currentSprite() && b.currentSprite()->screenWidth() > 0;
}

}  // namespace

// Recorded: the first start, the task board clicked away, the tutorial ended at its first step
// by a click on its hint, then two minutes of task 0 played by the scripted player.
TEST(ReplayRecord, TaskZero) {
  if (!InGameChild()) {
    if (!Writing()) GTEST_SKIP() << "make traces records this replay";
    return RunSandbox();
  }
  CheckedRun run;
  ASSERT_TRUE(run.game.start());
  ReplayInput& in = run.in;
  ASSERT_TRUE(FirstStart(in));
  ASSERT_TRUE(in.until(BoardWaits, 300));
  const SVGame::Sprite& board = *SVGame::GameScreen.board.currentSprite();
  ASSERT_TRUE(in.clickAt(OE::Vec2(board.x, board.y)));
  ASSERT_TRUE(in.until([] { return !SVGame::GameScreen.taskStartBoard; }, 300));
  const SVGame::Gplay::Tutorial& tutorial = SVGame::GameScreen.tutorial;
  ASSERT_TRUE(tutorial.enabled);
  ASSERT_EQ(tutorial.step, 0);
  ASSERT_TRUE(in.frames(30));
  ASSERT_TRUE(in.clickAt(tutorial.hintPos));
  ASSERT_TRUE(in.until([&] { return !tutorial.enabled; }, 300)) << "the hint ends the tutorial";

  ScriptedPlayer player(in);
  const int start = run.game.frames;
  while (run.game.frames - start < TASK0_FRAMES) ASSERT_TRUE(player.act());
  std::printf("waterings %d feedings %d plantings %d boardings %d trips %d chases %d vet %d focuses %d\n",
              player.waterings, player.feedings, player.plantings, player.boardings, player.trips, player.chases,
              player.vetCalls, player.focuses);
  run.write("task0");
  run.game.stop();
}

// Task 0 replayed: the trace of every second as committed (the park's fields, and the save's
// bytes every ten seconds), the invariants and the ledger after every frame.
TEST(Replays, TaskZeroPlaysTheSame) {
  PlayCommitted("task0", true, [] {
    EXPECT_EQ(SVGame::GameScreen.player.currentTask, 0);
    EXPECT_FALSE(SVGame::GameScreen.tutorial.enabled);
  });
}
