// The park's frame on this machine: the first level of a new game at 1280 x 720 in the medium
// graphics profile on the offscreen device (the software GL device), seen at the level's start
// (the task board clicked away) and from each area's view point as its GPS button flies there,
// then from each view point again with every area built to its last level.
// Each view gives the game screen's whole frame (park, heads-up display, cursor) beside the
// empty frame of the same renderer settings (camera, sun, sky and sea, nothing drawn into it):
// milliseconds, device draws and triangles per frame, best of three runs of 10 frames. The
// game runs headless (tests/support/game_harness.h) in a child with a fresh user folder and the
// build folder's packs, once with the sun's shadows off and once with them on.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/frame/state_cut_scene.h"
#include "game/frame/define_globals.h"
#include "game/frame/settings.h"
#include "game/frame/state_game.h"
#include "game/park/world.h"
#include "tests/support/frame_count.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;

namespace {

constexpr int FRAMES = 10, RUNS = 3;
constexpr double MAX_DRAWS = 400, MAX_TRIANGLES = 300000;

void Row(const char* view, bool shadows, const FrameCount& park, const FrameCount& empty) {
  const bool met = park.draws <= MAX_DRAWS && park.triangles <= MAX_TRIANGLES;
  std::printf("ROW | park frame, %s, medium, shadows %s, %dx%d | %.1f ms, %.0f draws, %.0f triangles | "
              "empty frame %.1f ms, %.0f draws, %.0f triangles | %.2f | <= %.0f draws, <= %.0f triangles | %s | \n",
              view, shadows ? "on" : "off", int(OE::D.resW), int(OE::D.resH), park.ms, park.draws, park.triangles,
              empty.ms, empty.draws, empty.triangles, empty.ms > 0 ? park.ms / empty.ms : 0.0, MAX_DRAWS,
              MAX_TRIANGLES, met ? "met" : "not met");
  std::fflush(stdout);
}

void RunChild() {
  GameHarness game;
  game.drawEvery = 1000;
  ReplayInput in(game);
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(ToTheFirstTask(in));
  const bool shadows = SVGame::Settings.shadows;
  Row("level start", shadows, CountFrames(FRAMES, RUNS), CountEmptyFrames(FRAMES, RUNS));
  auto viewPoints = [&](const std::string& when) {
    for (OE::Int a = 0; a < 5; a++) {
      SVGame::GameScreen.focusArea(a);
      ASSERT_TRUE(in.until([] { return SVGame::GameScreen.camera.arrived; }, 600));
      const std::string view = when + "area " + std::to_string(a) + "'s view point";
      Row(view.c_str(), shadows, CountFrames(FRAMES, RUNS), CountEmptyFrames(FRAMES, RUNS));
    }
  };
  viewPoints("");
  // Again with every area built to its last level.
  SVGame::Gplay::World& w = SVGame::GameScreen.world;
  for (OE::Int a = 0; a < w.areas.count; a++)
    while (!w.areas[a].active || w.areas[a].currentLevel < 2) ASSERT_TRUE(w.areas[a].upgrade()) << "area " << a;
  ASSERT_TRUE(in.frames(2));
  viewPoints("last level, ");
  (void)game.stop();
}

}  // namespace

TEST(ParkFrame, LevelStartAndViewPoints) {
  if (InGameChild()) {
    RunChild();
    return;
  }
  for (bool shadows : {false, true}) {
    GameSandbox box;
    ConfigValues v;
    v.width = 1280, v.height = 720, v.gfxProfile = 1, v.shadows = shadows;
    box.write("home/Savanora/Config.dat", Config(v));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Bench"}));
    // A desktop larger than the window, so that the window is not cut down to it.
    ASSERT_EQ(box.start({"OE_OFFSCREEN_DESKTOP=2560x1600"}), 0) << box.output;
    for (size_t at = box.output.find("ROW |"); at != std::string::npos; at = box.output.find("ROW |", at + 1))
      std::printf("%s\n", box.output.substr(at, box.output.find('\n', at) - at).c_str());
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(brief, true);
  return RUN_ALL_TESTS();
}
