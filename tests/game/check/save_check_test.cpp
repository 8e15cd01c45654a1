// The save file attacked on the real game: round trips through loading stage 5 give the same
// bytes the second time as the first, and seeded mutations of a real save (bit flips,
// truncations, 32-bit fields set to their type's extremes) are either rejected, leaving the
// loaded park untouched, or give a park whose invariants hold for the frames after.

#include <cstdint>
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

using namespace TestSupport;
using SVGame::GameScreen;

namespace {

constexpr int MUTATIONS = 1000;
constexpr int FRAMES_AFTER = 300;

OE::Str Path(const char* name) { return SVGame::Profiles.folder + name; }

}  // namespace

TEST(SaveChecks, RoundTripsAgreeAndMutatedSavesAreRejectedOrPlayable) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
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
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(in.play(r));
  ASSERT_EQ(OE::CurrentState, &GameScreen.state);
  ASSERT_TRUE(in.frames(20));

  // Round trips: saved, cleared, stage 5, saved; twice.
  std::string first;
  ASSERT_TRUE(SaveRoundTripsAgree(&first));

  std::mt19937 random(2026);
  int rejected = 0, accepted = 0;
  in.afterFrame = [&] { ASSERT_TRUE(ParkInvariantsHold(GameScreen.world)) << "frame " << game.frames; };
  for (int m = 0; m < MUTATIONS && !::testing::Test::HasFatalFailure(); m++) {
    std::string bytes = first;
    const size_t at = random() % bytes.size();
    std::string kind;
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
    std::ofstream(UserGameFile("mutant.sav"), std::ios::binary | std::ios::trunc) << bytes;
    const std::string before = ParkSaveBytes();
    if (!SVGame::LoadSave(Path("mutant.sav"), false)) {
      rejected++;
      ASSERT_EQ(ParkSaveBytes(), before) << kind << ": rejected, but the park changed";
      continue;
    }
    accepted++;
    ASSERT_TRUE(in.frames(FRAMES_AFTER)) << kind;
    ASSERT_TRUE(SVGame::LoadSave(Path("first.sav"), false)) << "the unchanged save after " << kind;
  }
  std::printf("%d mutations: %d rejected, %d accepted and played\n", MUTATIONS, rejected, accepted);
  game.stop();
}
