// Replays of the game on the headless harness: each committed replay is pushed again frame for
// frame, the park's invariants and the ledger are checked after every frame, and the trace (one
// line per game second) must equal the committed one; a difference names the first differing
// second and its fields. Twenty frames after a replay's end, two round trips of the park through
// its save file must agree. The replays, their traces and the saves some of them start from are
// recorded and written only by `make traces` (the ReplayRecord tests with OE_WRITE_TRACES=1).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/state.h"
#include "game/frame/profiles.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/frame/state_map.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"
#include "tests/support/park_trace.h"
#include "tests/support/replay.h"
#include "tests/support/save_round_trip.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;
using SVGame::GameScreen;

namespace {

bool Writing() { return std::getenv("OE_WRITE_TRACES") != nullptr; }
std::string Beside(const std::string& name) { return std::string(OE_TEST_DIR) + "/" + name; }

// Saves a recording run stores: the file the child copied in its user folder, and the name
// beside the test it is stored under.
using Kept = std::vector<std::pair<std::string, std::string>>;

// The test program's side of a run: a sandbox whose user folder holds the 640 x 400 window's
// settings and, for a run from a stored save (a file beside the test), the profile "Tester"
// with that save as its save file; then the test in its child. The saves in `kept` that the
// child left are stored beside the test, also when it stopped early (make traces).
void RunSandbox(const std::string& save = "", const Kept& kept = {}) {
  GameSandbox box;
  box.write("home/Savanora/Config.dat", Config(ConfigValues()));
  if (!save.empty()) {
    const std::string bytes = ReadFile(Beside(save));
    ASSERT_FALSE(bytes.empty()) << save << " is not beside the test (make traces stores it)";
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Tester"}));
    box.write("home/Savanora/Tester.sav", bytes);
  }
  const auto ran = box.run();
  if (!kept.empty()) {
    // The recording's account of how far it got.
    std::istringstream out(box.output);
    for (std::string line; std::getline(out, line);)
      if (line.rfind("task ", 0) == 0 || line.rfind("map ", 0) == 0 || line.rfind("the campaign", 0) == 0)
        std::printf("%s\n", line.c_str());
  }
  for (const auto& k : kept) {
    const std::string bytes = ReadFile(box.gameFile(k.first));
    if (bytes.empty()) continue;
    std::ofstream(Beside(k.second), std::ios::binary | std::ios::trunc) << bytes;
    std::printf("stored %s\n", k.second.c_str());
  }
  ASSERT_TRUE(ran);
}

// The child's side of storing a save: the profile's save as the game last wrote it, copied in
// the user folder to `as`.
void KeepSave(const std::string& as) {
  std::ofstream(UserGameFile(as), std::ios::binary | std::ios::trunc) << ReadFile(UserGameFile("Tester.sav"));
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
    if (replay) in.record.save = replay->save;
    trace = TraceWriter(game.stepMs);
    in.afterFrame = [this] {
      const auto held = ParkInvariantsHold(GameScreen.world);
      ASSERT_TRUE(held) << "frame " << game.frames;
      const auto books = ledger.afterFrame();
      ASSERT_TRUE(books) << "frame " << game.frames;
      trace.afterFrame(game.frames);
    };
  }
  // A run that stopped early still deletes the game before the program's exit.
  ~CheckedRun() { game.stop(); }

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

// A start from the stored save: the intro skipped with Enter, Play in the menu (stage 5 loads
// the profile's save), the game screen.
::testing::AssertionResult Resume(ReplayInput& in) {
  auto r = SkipIntro(in);
  if (r && SVGame::Menu.nameWindow.visible) return ::testing::AssertionFailure() << "the menu asks for a name";
  if (!r) return r;
  // The game screen fades in.
  in.clickAt(SVGame::Menu.playPos);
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
  // The game is deleted with the run; the loaded level stays in the game screen's globals until
  // the program's exit, so the live-block count of the delete is not compared.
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
  ASSERT_TRUE(PlayFirstStart(run.in, "Tester"));
  ASSERT_TRUE(run.in.frames(31));
  run.write("new_game");
}

// The first start replayed: the same frames, the profile file holding "Tester", the opening
// story seen, the game screen reached, and the trace of every second as committed.
TEST(Replays, NewGameReachesTheGameScreen) {
  PlayCommitted("new_game", false, [] {
    EXPECT_EQ(SVGame::CutScene.seen, 1);
    EXPECT_EQ(ReadFile(UserGameFile("Profiles.dat")), ProfilesFile(0, {"Tester"}));
  });
}

namespace {

// Frames a task may take at most: its time limit is at most 17 game minutes (31,000 frames).
constexpr int TASK_FRAMES = 32000;
constexpr int TASK0_FRAMES = 1800;      // task 0 after the tutorial: one game minute
constexpr int MAP_TASK_FRAMES = 1800;   // task 1 after the map visit: one game minute
constexpr int MIDDLE_FRAMES = 5460;     // task 5 from its stored save: three game minutes

// On the map screen: the park page (the arrows), the offer of icon `icon` opened (the panel's
// action `action`) and bought with the panel's action button; the map acts on the panel's click
// in the frame after it.
::testing::AssertionResult MapBuyOnTheParkPage(ReplayInput& in, int icon, int action, const char* what) {
  SVGame::StateMap& m = SVGame::MapScreen;
  auto r = MapPage(in, SVGame::StateMap::PARK_PAGE);
  if (!r) return r;
  const SVGame::Sprite& offer = m.upgradeIcons[icon];
  in.clickAt(OE::Vec2(offer.x, offer.y));
  if (m.action != action || !m.mapPanel.visible)
    return ::testing::AssertionFailure() << "the offer of " << what << " did not open";
  r = in.until([&] { return m.mapPanel.panel.alphaDone; }, 60);
  if (!r) return r << " (the panel's fade)";
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  const OE::Int before = m.cash;
  in.clickAt(OE::Vec2(m.mapPanel.actionButton.x, m.mapPanel.actionButton.y));
  r = in.until([&] { return m.cash != before; }, 3);
  if (!r) return r << " (" << what << " not bought with " << before << ")";
  return r;
}

// Building b (0 souvenir stall, 1 bar, 2 vet) bought on the park page; the panel closes.
::testing::AssertionResult MapBuyBuilding(ReplayInput& in, int b) {
  SVGame::StateMap& m = SVGame::MapScreen;
  auto r = MapBuyOnTheParkPage(in, 21 + b, 5 + b, "the building");
  if (!r) return r;
  return in.until([&] { return !m.mapPanel.visible && m.mapPanel.panel.alphaDone; }, 120);
}

// The boat's next level bought on the park page; the panel (filled again with the level after)
// closed.
::testing::AssertionResult MapBuyBoat(ReplayInput& in) {
  SVGame::StateMap& m = SVGame::MapScreen;
  auto r = MapBuyOnTheParkPage(in, 15 + int(m.boatStep) + 1, 4, "the boat");
  if (!r) return r;
  if (m.mapPanel.visible) {
    if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
    in.clickAt(OE::Vec2(m.mapPanel.closeButton.x, m.mapPanel.closeButton.y));
  }
  return in.until([&] { return !m.mapPanel.visible && m.mapPanel.panel.alphaDone; }, 120);
}

// On the map screen: the page of area a (the arrows), the offer of its next level opened, its
// action button clicked and the panel closed; the offer costs more than the cash, so nothing
// is bought or charged.
::testing::AssertionResult MapRefusedOffer(ReplayInput& in, OE::Int a) {
  SVGame::StateMap& m = SVGame::MapScreen;
  auto r = MapPage(in, OE::UInt(a));
  if (!r) return r;
  const SVGame::Gplay::Area& area = *m.area(a);
  const OE::Int next = area.currentLevel + 1;
  if (next >= area.levels.count || area.levels[next].price <= m.cash)
    return ::testing::AssertionFailure() << "area " << a << "'s next level is not an offer beyond the cash";
  const SVGame::Sprite& offer = m.upgradeIcons[m.pageAreaActive ? next : 0];
  in.clickAt(OE::Vec2(offer.x, offer.y));
  if (m.action != 1 || !m.mapPanel.visible) return ::testing::AssertionFailure() << "the offer did not open";
  r = in.until([&] { return m.mapPanel.panel.alphaDone; }, 60);
  if (!r) return r << " (the panel's fade)";
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  const OE::Int cash = m.cash, level = area.currentLevel;
  const bool active = area.active;
  in.clickAt(OE::Vec2(m.mapPanel.actionButton.x, m.mapPanel.actionButton.y));
  if (!in.frames(10)) return ::testing::AssertionFailure() << "the loop ended";
  if (m.dropping || m.cash != cash || area.currentLevel != level || bool(area.active) != active)
    return ::testing::AssertionFailure() << "an offer beyond the cash was bought";
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  in.clickAt(OE::Vec2(m.mapPanel.closeButton.x, m.mapPanel.closeButton.y));
  return in.until([&] { return !m.mapPanel.visible && m.mapPanel.panel.alphaDone; }, 120);
}

// What a map visit buys while the cash allows, first to last: the vet (from task 5), the bar
// (from task 4), the boat's next level, the first area that may be opened, the next level of
// the first open area; one boat level and one level per area and visit, and from task 3 no
// area until the bar and the vet are bought (the cash is kept for them). Nothing affordable is no failure; `bought` counts the purchases.
::testing::AssertionResult BuyWhatTheCashAllows(ReplayInput& in, int& bought) {
  SVGame::StateMap& m = SVGame::MapScreen;
  const SVGame::Gplay::World& w = GameScreen.world;
  bought = 0;
  bool boughtBoat = false;
  for (int round = 0; round < 8; round++) {
    const OE::Int task = m.taskIndex();
    ::testing::AssertionResult r = ::testing::AssertionSuccess();
    if (task >= 5 && !w.vet.bought && m.cash >= SVGame::StateMap::BUILDING_PRICE[2]) {
      r = MapBuyBuilding(in, 2);
    } else if (task >= 4 && !w.bar.built && m.cash >= SVGame::StateMap::BUILDING_PRICE[1]) {
      r = MapBuyBuilding(in, 1);
    } else if (!boughtBoat && m.boatStep < 2 && m.cash >= SVGame::StateMap::BOAT_PRICE[m.boatStep]) {
      r = MapBuyBoat(in);
      boughtBoat = true;
    } else {
      OE::Int pick = -1;
      for (int pass = 0; pass < 2 && pick < 0; pass++)
        for (OE::Int a = 0; a < SVGame::StateMap::AREAS && pick < 0; a++) {
          const SVGame::Gplay::Area* area = m.area(a);
          if (!area || !m.mayVisit(a) || m.boughtThisVisit[a] || bool(area->active) != (pass == 1)) continue;
          if (task >= 3 && !(w.bar.built && w.vet.bought)) continue;  // saving for the bar and the vet
          const OE::Int next = area->currentLevel + 1;
          if (next < area->levels.count && next <= 2 && area->levels[next].price <= m.cash) pick = a;
        }
      if (pick < 0) return ::testing::AssertionSuccess();
      r = MapBuyNextLevel(in, pick);
    }
    if (!r) return r;
    bought++;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Recorded: the first start, the task board clicked away, the tutorial followed to its end and
// a minute of task 0 played by the scripted player.
TEST(ReplayRecord, TaskZero) {
  if (!InGameChild()) {
    if (!Writing()) GTEST_SKIP() << "make traces records this replay";
    return RunSandbox();
  }
  CheckedRun run;
  ASSERT_TRUE(run.game.start());
  ReplayInput& in = run.in;
  ASSERT_TRUE(PlayFirstStart(in, "Tester"));
  ScriptedPlayer player(in);
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ASSERT_TRUE(player.followTutorial(TASK_FRAMES));
  ASSERT_TRUE(player.actFor(TASK0_FRAMES));
  run.write("task0");
}

// Task 0 replayed: the trace of every second as committed (the park's fields, and the save's
// bytes every ten seconds), the invariants and the ledger after every frame.
TEST(Replays, TaskZeroPlaysTheSame) {
  PlayCommitted("task0", true, [] {
    EXPECT_EQ(GameScreen.player.currentTask, 0);
    EXPECT_FALSE(GameScreen.tutorial.enabled);
  });
}

// Recorded (make traces) and not committed as a replay: a new game played by the scripted
// player to its end: the tutorial followed, every task played to its end with a map visit after
// each but the last that buys what the cash allows, then the closing story and the menu. The
// save the game wrote as task 0's board showed is stored as "map_visit.sav", the one the level
// start of task 5 writes as "task5.sav". Where the player fails, the run fails after storing
// the saves it reached.
TEST(ReplayRecord, SavesOfTheCampaign) {
  if (!InGameChild()) {
    if (!Writing()) GTEST_SKIP() << "make traces records this run";
    return RunSandbox("", {{"kept_map.sav", "map_visit.sav"}, {"kept5.sav", "task5.sav"}});
  }
  CheckedRun run;
  ASSERT_TRUE(run.game.start());
  ReplayInput& in = run.in;
  ASSERT_TRUE(PlayFirstStart(in, "Tester"));
  ScriptedPlayer player(in);
  const OE::Int tasks = GameScreen.player.tasks.count;
  for (OE::Int t = 0; t < tasks; t++) {
    ASSERT_EQ(GameScreen.player.currentTask, t);
    if (t == 5) KeepSave("kept5.sav");
    const auto played = player.playTask(TASK_FRAMES);
    std::printf("task %d: %s at frame %d, cash %d, earnings %d\n", int(t), played ? "done" : "not done",
                run.game.frames, int(GameScreen.player.cash), int(GameScreen.player.earnings));
    std::printf("task %d play: goal %d; %d boardings, %d trips, %d feedings, %d waterings, %d plantings, "
                "%d chases, %d drinks, %d vet calls; moods %d/%d/%d\n",
                int(t), int(GameScreen.player.taskCashGoal()), player.boardings, player.trips, player.feedings,
                player.waterings, player.plantings, player.chases, player.drinks, player.vetCalls,
                int(SVGame::Gplay::MoodCount[0]), int(SVGame::Gplay::MoodCount[1]), int(SVGame::Gplay::MoodCount[2]));
    if (!played) {
      // The player's reach is the recording's limit: the saves reached so far are stored.
      std::printf("the campaign ends in task %d: %s\n", int(t), played.message());
      FAIL() << "the scripted player did not finish task " << t;
    }
    if (t == 0) KeepSave("kept_map.sav");
    if (t == tasks - 1) { EXPECT_TRUE(GameScreen.gameCompleted) << "the last task done finishes the game"; }
    ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_DONE));
    if (t == tasks - 1) break;
    ASSERT_TRUE(MapSettled(in));
    const OE::Int cash = SVGame::MapScreen.cash;
    int bought = 0;
    ASSERT_TRUE(BuyWhatTheCashAllows(in, bought)) << "the map visit before task " << t + 1;
    std::printf("map before task %d: %d bought with %d, %d left\n", int(t + 1), bought, int(cash),
                int(SVGame::MapScreen.cash));
    ASSERT_TRUE(MapBack(in));
  }
  // The last task's board: the finished game, its closing story, the menu.
  ASSERT_TRUE(in.until(InCutScene, 60));
  ASSERT_TRUE(ClosingStoryToTheMenu(in));
  std::printf("the campaign ends with the game finished at frame %d\n", run.game.frames);
}

// Recorded: from the save written at task 0's end, Play; the task-done board clicked; on the
// map screen what the cash allows bought (an area's level: the drop and the shake) or, when
// nothing is, the offer of area 0's next level tried and closed; the back button; task 1's
// board clicked away and a minute of task 1 played.
TEST(ReplayRecord, MapVisit) {
  if (!InGameChild()) {
    if (!Writing()) GTEST_SKIP() << "make traces records this replay";
    if (ReadFile(Beside("map_visit.sav")).empty()) GTEST_SKIP() << "no map_visit.sav: task 0 was not completed";
    return RunSandbox("map_visit.sav");
  }
  CheckedRun run;
  run.in.record.save = "map_visit.sav";
  ASSERT_TRUE(run.game.start());
  ReplayInput& in = run.in;
  ASSERT_TRUE(Resume(in));
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_DONE));
  ASSERT_TRUE(MapSettled(in));
  int bought = 0;
  ASSERT_TRUE(BuyWhatTheCashAllows(in, bought));
  std::printf("map visit: %d bought, cash %d\n", bought, int(SVGame::MapScreen.cash));
  if (!bought) {
    ASSERT_TRUE(MapRefusedOffer(in, 0));
  }
  ASSERT_TRUE(MapBack(in));
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ScriptedPlayer player(in);
  ASSERT_TRUE(player.actFor(MAP_TASK_FRAMES));
  run.write("map_visit");
}

// Recorded: from the stored save at the start of task 5 (the bar and the vet bought), Play;
// the task's board clicked away, three minutes of the scripted player.
TEST(ReplayRecord, MiddleTask) {
  if (!InGameChild()) {
    if (!Writing()) GTEST_SKIP() << "make traces records this replay";
    if (ReadFile(Beside("task5.sav")).empty()) GTEST_SKIP() << "no task5.sav: the campaign did not reach task 5";
    return RunSandbox("task5.sav");
  }
  CheckedRun run;
  run.in.record.save = "task5.sav";
  ASSERT_TRUE(run.game.start());
  ReplayInput& in = run.in;
  ASSERT_TRUE(Resume(in));
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ScriptedPlayer player(in);
  ASSERT_TRUE(player.actFor(MIDDLE_FRAMES));
  run.write("task5");
}

// Task 5 replayed from the stored save of the campaign (the bar and the vet bought; animals
// fall sick from this task on): the trace of every second as committed, the invariants and the
// ledger after every frame.
TEST(Replays, MiddleTaskPlaysTheSame) {
  PlayCommitted("task5", true, [] {
    EXPECT_EQ(GameScreen.player.currentTask, 5);
    EXPECT_TRUE(GameScreen.world.bar.built);
    EXPECT_TRUE(GameScreen.world.vet.bought);
  });
}

// The map visit replayed from the save task 0's end wrote: the task-done board, the map screen
// (a purchase the cash allows, else an offer beyond it that charges nothing), task 1 started
// with the visit's cash; its trace (the map screen's fields, then the park's) as committed.
TEST(Replays, MapVisitPlaysTheSame) {
  PlayCommitted("map_visit", true, [] {
    EXPECT_EQ(GameScreen.player.currentTask, 1);
    EXPECT_FALSE(GameScreen.taskStartBoard);
  });
}
