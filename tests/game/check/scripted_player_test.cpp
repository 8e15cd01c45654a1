// The scripted player on the park fixture of the park's tests (a test screen runs the park's
// frame in the game screen's order on a small area seen from a fixed camera): it waters, feeds
// and plants through pushed input alone while the invariants and the ledger hold every frame,
// and the replay it records, pushed again in a fresh game, gives the same trace.

#include <cstdlib>
#include <fstream>
#include <string>

#include "game/park/player.h"
#include "tests/game/park/park_play.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"
#include "tests/support/park_trace.h"
#include "tests/support/replay.h"
#include "tests/support/scripted_player.h"

using namespace TestSupport;

namespace {

constexpr int PLAY_FRAMES = 2400;  // four game minutes of 100 ms frames

bool OnPlayScreen() { return OE::CurrentState == &park_test::PlayState; }

// The fixture's area made to live: its animals start inside and walk out by the park's own
// rules, get hungry and walk back unfed; its plants grow and ask for care, the last bed starts
// withered.
void Awaken(park_test::ParkPlay& park) {
  using namespace SVGame::Gplay;
  Level.AnimalNext = 2000;
  for (int i = 0; i < 3; i++) Level.AnimalOutsideTime[i] = 3000;
  for (int i = 0; i < 5; i++) Level.AnimalHungryTime[i] = 8000, Level.AnimalHungryTimeMax[i] = 20000;
  for (OE::Int i = 0; i < park.animals().animals.count; i++) {
    Animal& a = park.animal(i);
    a.state = 0;
    a.hungerHold = a.sicknessHold = 0;
    a.timer = a.timerLimit = 0;
    a.body.setPosition(park.animals().outsidePaths[0].points[0]);
  }
  AnimalsOutside[0] = 0;
  for (OE::Int u = 0; u < park.plants().plants.count; u++) {
    Plant& p = park.plant(u);
    for (OE::Int k = 0; k < 3; k++) p.states[k].minTime = 6000, p.states[k].maxTime = 12000;
    p.current->time = OE::UInt(4000 + 3000 * u);
  }
  park.plant(park.plants().plants.count - 1).die();
  park.player.earnings = 300;
  park.player.cash = 300;
}

}  // namespace

TEST(ScriptedPlayer, CaresForTheFixtureParkAndItsReplayTracesTheSame) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    ASSERT_TRUE(box.run({"OE_CHECK_PASS=record"}));
    ASSERT_TRUE(box.run({"OE_CHECK_PASS=replay"}));
    EXPECT_EQ(ReadFile(box.file("replayed.trace")), ReadFile(box.file("fixture.trace")));
    return;
  }
  const bool replaying = std::string(std::getenv("OE_CHECK_PASS")) == "replay";
  park_test::ParkPlay park;
  ASSERT_TRUE(park.start());
  park.game.drawEvery = 1000;
  Awaken(park);

  ReplayInput in(park.game);
  ParkLedger ledger;
  ledger.running = OnPlayScreen;
  TraceWriter trace(park.game.stepMs);
  trace.parkShown = OnPlayScreen;
  in.afterFrame = [&] {
    ASSERT_TRUE(ParkInvariantsHold(park.world)) << "frame " << park.game.frames;
    ASSERT_TRUE(ledger.afterFrame()) << "frame " << park.game.frames;
    // The fixture's screen is not the game screen: its park lines are written here.
    trace.afterFrame(park.game.frames);
  };

  if (replaying) {
    Replay r;
    std::string why;
    ASSERT_TRUE(ReadReplay(ReadFile("fixture.replay"), r, &why)) << why;
    ASSERT_TRUE(in.play(r));
    std::ofstream("replayed.trace", std::ios::binary) << trace.text;
    const std::string diff = FirstTraceDifference(ReadFile("fixture.trace"), trace.text);
    EXPECT_EQ(diff, "");
  } else {
    ScriptedPlayer player(in);
    player.behaviours = ScriptedPlayer::WATER | ScriptedPlayer::FRUIT | ScriptedPlayer::PLANT;
    player.project = park_test::ParkPlay::screen;
    player.parkShown = OnPlayScreen;
    ASSERT_TRUE(player.actFor(PLAY_FRAMES));
    EXPECT_GT(player.waterings, 0);
    EXPECT_GT(player.feedings, 0);
    EXPECT_GT(player.plantings, 0);
    EXPECT_EQ(ledger.plantings, player.plantings);
    EXPECT_EQ(park.player.earnings, 300 - 50 * player.plantings) << "planting is paid from the earnings";
    EXPECT_EQ(park.player.cash, 300) << "and not from the cash";
    std::printf("waterings %d, feedings %d, plantings %d, events %zu\n", player.waterings, player.feedings,
                player.plantings, in.record.events.size());
    std::ofstream("fixture.replay", std::ios::binary) << WriteReplay(in.recorded());
    std::ofstream("fixture.trace", std::ios::binary) << trace.text;
  }
  park.stop();
}
