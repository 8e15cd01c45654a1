// The save file attacked on the real game: round trips through loading stage 5 give the same
// bytes the second time as the first, and seeded mutations of two real saves (the new game's
// and the one the game wrote as task 5 started: five areas, several levels, the bar and the
// vet) are either rejected, leaving the loaded park untouched, or give a park whose invariants
// hold while it runs for the frames after (the task's board clicked away, the world moving).
// The mutations are bit flips, truncations and 32-bit fields set to their type's extremes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/startup.h"
#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"
#include "tests/support/replay.h"
#include "tests/support/save_round_trip.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;
using SVGame::GameScreen;

namespace {

constexpr int MUTATIONS = 1000;  // in all, shared between the two saves
constexpr int FRAMES_AFTER = 300;

OE::Str Path(const std::string& name) { return SVGame::Profiles.folder + name.c_str(); }

// The park runs: the game screen without a board, the pop-up or the pause.
bool ParkRuns() {
  const SVGame::StateGame& g = GameScreen;
  return InGame() && !g.taskStartBoard && !g.taskDoneBoard && !g.allTasksDoneBoard && !g.levelEnded &&
         !g.popup.visible && !g.paused;
}

// The park of the user folder's `save` as the menu's Play starts it (cleared, loading stage 5,
// the level started), the task's board clicked away.
::testing::AssertionResult StartPark(ReplayInput& in, const std::string& save) {
  GameScreen.clear();
  OE::Int status = 0;
  if (!SVGame::LoadStage(&status, 5, Path(save))) return ::testing::AssertionFailure() << save << " did not load";
  SVGame::StateGame::startLevel();
  auto r = ClickBoard(in, SVGame::BOARD_TASK_START);
  if (r) r = in.until(ParkRuns, 120);
  return r << " (" << save << ")";
}

// Mutation m of a save's bytes, drawn from `random`; `kind` says what it did.
std::string Mutate(std::string bytes, int m, std::mt19937& random, std::string& kind) {
  const size_t at = random() % bytes.size();
  switch (m % 3) {
    case 0:
      bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
      kind = "bit flip at " + std::to_string(at);
      break;
    case 1:
      bytes.resize(at);
      kind = "truncated to " + std::to_string(at);
      break;
    default: {
      static const uint32_t extremes[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0u, 0x7Fu, 0xFFu};
      const uint32_t v = extremes[random() % 6];
      for (size_t k = 0; k < 4 && at + k < bytes.size(); k++) bytes[at + k] = char((v >> (8 * k)) & 0xFF);
      kind = "field at " + std::to_string(at) + " set to " + std::to_string(v);
      break;
    }
  }
  return bytes;
}

}  // namespace

TEST(SaveChecks, RoundTripsAgreeAndMutatedSavesAreRejectedOrPlayable) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    const std::string task5 = ReadFile(std::string(OE_TEST_DIR) + "/task5.sav");
    ASSERT_FALSE(task5.empty()) << "task5.sav is not beside the test (make traces stores it)";
    box.write("home/Savanora/task5.sav", task5);
    ASSERT_TRUE(box.run());
    return;
  }
  Replay r;
  std::string why;
  ASSERT_TRUE(ReadReplay(ReadFile(std::string(OE_TEST_DIR) + "/new_game.replay"), r, &why)) << why;
  GameHarness game;
  game.drawEvery = 1000;
  game.seed = r.seed, game.stepMs = r.stepMs;
  ReplayInput in(game);
  in.afterFrame = [&] { ASSERT_TRUE(ParkInvariantsHold(GameScreen.world)) << "frame " << game.frames; };
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(in.play(r));
  ASSERT_EQ(OE::CurrentState, &GameScreen.state);
  ASSERT_TRUE(in.frames(20));

  // Round trips (saved, cleared, stage 5, saved; twice) of the new game's park and of task 5's
  // stored save as stage 5 loads it; the first round trip's bytes are the save attacked.
  struct Base {
    std::string file, bytes;
    int rejected = 0, accepted = 0;
  } bases[2] = {{"new_game_base.sav", "", 0, 0}, {"task5_base.sav", "", 0, 0}};
  ASSERT_TRUE(SaveRoundTripsAgree(&bases[0].bytes)) << "the new game";
  GameScreen.clear();
  OE::Int status = 0;
  ASSERT_TRUE(SVGame::LoadStage(&status, 5, Path("task5.sav")));
  ASSERT_EQ(GameScreen.player.currentTask, 5);
  ASSERT_TRUE(SaveRoundTripsAgree(&bases[1].bytes)) << "task 5";
  for (const Base& b : bases) std::ofstream(UserGameFile(b.file), std::ios::binary | std::ios::trunc) << b.bytes;

  std::mt19937 random(2026);
  for (int half = 0; half < 2 && !::testing::Test::HasFatalFailure(); half++) {
    Base& base = bases[half];
    ASSERT_TRUE(StartPark(in, base.file));
    const int count = half == 0 ? MUTATIONS / 2 : MUTATIONS - MUTATIONS / 2;
    for (int m = 0; m < count && !::testing::Test::HasFatalFailure(); m++) {
      std::string kind;
      const std::string bytes = Mutate(base.bytes, m, random, kind);
      kind = base.file + ", " + kind;
      std::ofstream(UserGameFile("mutant.sav"), std::ios::binary | std::ios::trunc) << bytes;
      const std::string before = ParkSaveBytes();
      if (!SVGame::LoadSave(Path("mutant.sav"), false)) {
        base.rejected++;
        ASSERT_EQ(ParkSaveBytes(), before) << kind << ": rejected, but the park changed";
        continue;
      }
      base.accepted++;
      ASSERT_TRUE(in.frames(FRAMES_AFTER)) << kind;
      ASSERT_TRUE(SVGame::LoadSave(Path(base.file), false)) << "the unchanged save after " << kind;
      // A mutant that ended the task or the time left a board up: the park is started again.
      if (!ParkRuns()) {
        ASSERT_TRUE(StartPark(in, base.file)) << "after " << kind;
      }
    }
    std::printf("%s: %d mutations, %d rejected, %d accepted and played\n", base.file.c_str(), count, base.rejected,
                base.accepted);
  }
  game.stop();
}
