// What the park's frames cost the device in the medium graphics profile at 1280 x 720 with the
// game's default settings, and again with the sun's shadows on: at the first level's start and
// from each area's view point, then again with every area built to its last level, each frame
// of the game screen stays within 400 draws and 300,000 triangles, as the device counts them.
#include <gtest/gtest.h>

#include <string>

#include "game/frame/settings.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/park/world.h"
#include "tests/support/frame_count.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;

namespace {

constexpr double MAX_DRAWS = 400, MAX_TRIANGLES = 300000;

// The frame at the camera's rest: within the budget, and more than the empty frame draws.
void ExpectWithinBudget(const std::string& view) {
  SCOPED_TRACE(view);
  const FrameCount park = CountFrames(1), empty = CountEmptyFrames(1);
  EXPECT_LE(park.draws, MAX_DRAWS);
  EXPECT_LE(park.triangles, MAX_TRIANGLES);
  EXPECT_GT(park.draws, empty.draws + 20) << "the park draws";
}

void EveryViewPoint(ReplayInput& in, const std::string& when) {
  for (OE::Int a = 0; a < 5; a++) {
    SVGame::GameScreen.focusArea(a);
    ASSERT_TRUE(in.until([] { return SVGame::GameScreen.camera.arrived; }, 600));
    ExpectWithinBudget(when + ", area " + std::to_string(a) + "'s view point");
  }
}

// The game with the "Shadows" setting as given; the frames counted in the child, at the level's
// start and, when asked, again with every area at its last level.
void RunBudget(bool shadows, bool lastLevels) {
  if (!InGameChild()) {
    GameSandbox box;
    ConfigValues v;
    v.width = 1280, v.height = 720, v.gfxProfile = 1, v.shadows = shadows;
    box.write("home/Savanora/Config.dat", Config(v));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    EXPECT_TRUE(box.run({"OE_OFFSCREEN_DESKTOP=2560x1600"}));
    return;
  }
  GameHarness game;
  game.drawEvery = 1000;
  ReplayInput in(game);
  ASSERT_TRUE(game.start());
  ASSERT_EQ(SVGame::Settings.gfxProfile, 1);
  ASSERT_EQ(SVGame::Settings.shadows, shadows ? 1 : 0);
  ASSERT_TRUE(ToTheFirstTask(in));
  ExpectWithinBudget("level start");
  EveryViewPoint(in, "level start");
  if (!lastLevels) {
    (void)game.stop();
    return;
  }

  SVGame::Gplay::World& w = SVGame::GameScreen.world;
  ASSERT_EQ(w.areas.count, 5);
  for (OE::Int a = 0; a < w.areas.count; a++)
    while (!w.areas[a].active || w.areas[a].currentLevel < 2) ASSERT_TRUE(w.areas[a].upgrade()) << "area " << a;
  ASSERT_TRUE(in.frames(2));
  EveryViewPoint(in, "every area at its last level");
  (void)game.stop();
}

}  // namespace

TEST(ParkBudget, FramesStayWithinTheDrawAndTriangleBudget) { RunBudget(false, true); }

// The sun's shadow is drawn in six cascades, each drawing every caster it reaches: the
// scatter's tiles, plants, buildings, wells and harbours are one part each, far tiles and far
// plants cast with their far level of detail, the ground tiles only into the four near ones.
TEST(ParkBudget, FramesWithTheSunsShadowsStayWithinTheBudget) { RunBudget(true, true); }
