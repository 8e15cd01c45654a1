// The shipped park as the player reaches it: on the 640 x 400 game screen, at each area's view
// point and at every level, the well and every plant bed lie where a click reaches them: on the
// screen, out of the camera's edge-scroll zones and clear of the heads-up display's buttons and
// panel (the scripted player's own test of a click target). A bed the player cannot click is a
// bed that withers unwatered, and the campaign's earnings fall behind its goals.

#include <string>

#include "game/frame/state_game.h"
#include "game/park/area.h"
#include "game/park/area_sector.h"
#include "game/park/world.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;
using SVGame::GameScreen;

TEST(ViewPointReach, TheWellAndEveryBedCanBeClickedAtEachArea) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    ASSERT_TRUE(box.run());
    return;
  }
  GameHarness game;
  game.drawEvery = 1000;
  ReplayInput in(game);
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(PlayFirstStart(in, "Tester"));
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  // The tutorial left at its first step by a click on its hint.
  SVGame::Gplay::Tutorial& tutorial = GameScreen.tutorial;
  ASSERT_TRUE(in.frames(30));
  ASSERT_TRUE(in.clickAt(tutorial.hintPos));
  ASSERT_TRUE(in.until([&] { return !tutorial.enabled; }, 300));

  ScriptedPlayer player(in);
  SVGame::Gplay::World& w = GameScreen.world;
  ASSERT_EQ(w.areas.count, 5);
  for (int level = 0; level < 3; level++) {
    for (OE::Int a = 0; a < w.areas.count; a++)
      while (!w.areas[a].active || w.areas[a].currentLevel < level) ASSERT_TRUE(w.areas[a].upgrade());
    for (OE::Int a = 0; a < w.areas.count; a++) {
      SCOPED_TRACE("area " + std::to_string(a) + " at level " + std::to_string(level + 1));
      GameScreen.focusArea(a);
      ASSERT_TRUE(in.until([] { return GameScreen.camera.arrived; }, 600));
      ASSERT_TRUE(DrawnFrame(in));
      const SVGame::Gplay::Area& area = w.areas[a];
      const OE::Vec2 well = player.project(area.well.position);
      const OE::Vec2 wellCentre(well.x + (area.wellLeftTopX + area.wellRightBottomX) / 2,
                                well.y + (area.wellLeftTopY + area.wellRightBottomY) / 2);
      EXPECT_TRUE(player.clickable(wellCentre)) << "the well at " << wellCentre.x << " " << wellCentre.y;
      const SVGame::Gplay::AreaSector* beds = area.plantSector();
      ASSERT_NE(beds, nullptr);
      for (OE::Int u = 0; u < beds->points.count; u++) {
        OE::Vec2 tl, br;
        beds->pointRect(u, tl, br);
        const OE::Vec2 centre = (tl + br) * 0.5f;
        EXPECT_TRUE(player.clickable(centre)) << "bed " << u << " at " << centre.x << " " << centre.y;
      }
    }
  }
  (void)game.stop();
}
