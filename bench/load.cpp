// The game's load times on this machine: from the program's start to the menu drawn, and from
// Play on the menu to the park's first frame with a new profile. The game runs headless on the
// offscreen device (tests/support/game_harness.h) in a fresh child process and user folder per
// run, with the shipped packs of the build folder; the intro is skipped with Enter, a profile
// name typed and taken, Play clicked and the opening story skipped with a click, as a player
// would. Every frame is drawn. The times are the real clock's (CLOCK_MONOTONIC, shared by the
// processes); the start is taken in the parent just before the child is spawned, so it holds
// the program's loading and its globals' construction too. Best of five runs.

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/frame/define_globals.h"
#include "game/frame/state_menu.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;

namespace {

constexpr int RUNS = 5;
constexpr double GOAL_MS = 2000;

long long NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The marks one run's child prints, in the real clock's nanoseconds.
struct Marks {
  long long spawn = 0;     // parent: just before the spawn
  long long created = 0;   // the application created (the menu's and the intro's data loaded)
  long long menu = 0;      // the end of the menu's first drawn frame
  long long play = 0;      // the start of the frame in which Play's button is released
  long long story = 0;     // the end of the opening story's first drawn frame
  long long skip = 0;      // the start of the frame in which the story's skip is released
  long long park = 0;      // the end of the park's first drawn frame

  double ms(long long from, long long to) const { return double(to - from) / 1e6; }
  double toMenu() const { return ms(spawn, menu); }
  double toPark() const { return ms(play, park); }
};

bool ReadMark(const std::string& out, const char* name, long long& v) {
  const std::string key = std::string("LOADMARK ") + name + " ";
  const size_t at = out.find(key);
  if (at == std::string::npos) return false;
  v = std::atoll(out.c_str() + at + key.size());
  return v > 0;
}

void PrintMark(const char* name, long long v) { std::printf("LOADMARK %s %lld\n", name, v); }

// The child: the game from its create to the park's first frame.
void RunChild() {
  GameHarness game;
  game.drawEvery = 1;
  ReplayInput in(game);
  long long menuDrawn = 0;
  in.afterFrame = [&] {
    if (!menuDrawn && InMenu() && game.lastDrawn) menuDrawn = NowNs();
  };
  ASSERT_TRUE(game.start());
  PrintMark("created", NowNs());
  std::printf("LOADSIZE %dx%d\n", int(OE::D.resW), int(OE::D.resH));
  ASSERT_TRUE(SkipIntro(in));
  ASSERT_GT(menuDrawn, 0);
  PrintMark("menu", menuDrawn);
  ASSERT_TRUE(SVGame::Menu.nameWindow.visible) << "a new user folder asks for a name";
  ASSERT_TRUE(TypeProfileName(in, "Tester"));
  ASSERT_TRUE(AcceptProfileName(in));
  ASSERT_TRUE(in.until([] { return SVGame::Menu.loadStatus == 0 && !SVGame::Menu.windowOpen(); }, 300));
  ASSERT_TRUE(in.frames(2));

  // Play: the pointer moved, the button pushed, then released in the marked frame.
  in.move(SVGame::Menu.playPos);
  ASSERT_TRUE(in.frame());
  in.button(0, true);
  ASSERT_TRUE(in.frame());
  in.button(0, false);
  PrintMark("play", NowNs());
  ASSERT_TRUE(in.until([] { return InCutScene() || InGame(); }, 10));
  ASSERT_TRUE(InCutScene()) << "a new profile sees the opening story";
  PrintMark("story", NowNs());

  // The story's skip text clicked (placed by the drawn frame above).
  in.move(OE::Vec2(SVGame::CutScene.skipX, SVGame::CutScene.skipY));
  ASSERT_TRUE(in.frame());
  in.button(0, true);
  ASSERT_TRUE(in.frame());
  in.button(0, false);
  PrintMark("skip", NowNs());
  ASSERT_TRUE(in.until(InGame, 120));
  ASSERT_TRUE(game.lastDrawn);
  PrintMark("park", NowNs());
  std::fflush(stdout);
  // The delete's live-block count is the tests' concern, not this run's.
  (void)game.stop();
}

}  // namespace

TEST(LoadTimes, MenuAndPark) {
  if (InGameChild()) {
    RunChild();
    return;
  }
  std::vector<Marks> runs;
  std::string size = "?";
  for (int i = 0; i < RUNS; i++) {
    GameSandbox box;
    Marks m;
    m.spawn = NowNs();
    ASSERT_EQ(box.start(), 0) << box.output;
    const std::string& out = box.output;
    ASSERT_TRUE(ReadMark(out, "created", m.created) && ReadMark(out, "menu", m.menu) && ReadMark(out, "play", m.play) &&
                ReadMark(out, "story", m.story) && ReadMark(out, "skip", m.skip) && ReadMark(out, "park", m.park))
        << out;
    runs.push_back(m);
    const size_t at = out.find("LOADSIZE ");
    if (at != std::string::npos) size = out.substr(at + 9, out.find('\n', at) - at - 9);
    std::printf("run %d: create %.0f ms, menu drawn %.0f ms; Play to the story %.0f ms, skip to the park's first "
                "frame %.0f ms, Play to the park %.0f ms\n",
                i + 1, m.ms(m.spawn, m.created), m.toMenu(), m.ms(m.play, m.story), m.ms(m.skip, m.park), m.toPark());
  }
  auto best = [&](double (Marks::*f)() const) {
    double b = 1e300;
    for (const Marks& m : runs) b = std::min(b, (m.*f)());
    return b;
  };
  const double menu = best(&Marks::toMenu), park = best(&Marks::toPark);
  std::printf("ROW | game load: the program's start to the menu drawn, %s, best of %d | %.0f ms | | | <= %.0f ms | %s | \n",
              size.c_str(), RUNS, menu, GOAL_MS, menu <= GOAL_MS ? "met" : "not met");
  std::printf("ROW | game load: Play to the park's first frame, new profile, story skipped, best of %d | %.0f ms | | | "
              "<= %.0f ms | %s | \n",
              RUNS, park, GOAL_MS, park <= GOAL_MS ? "met" : "not met");
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(brief, true);
  return RUN_ALL_TESTS();
}
