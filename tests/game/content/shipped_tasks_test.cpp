// The shipped packs as the level loader fills the game screen from them: the nine tasks with
// their level settings, the heads-up display's lists, the boards and the tutorial's pictures.
#include <gtest/gtest.h>

#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "tests/support/game_harness.h"

using namespace TestSupport;

TEST(ShippedTasks, TheWholeLoadHoldsNineTasksAndEveryPicture) {
  if (!InGameChild()) {
    GameSandbox box;
    EXPECT_TRUE(box.run()) << box.output;
    return;
  }
  GameHarness game;
  ASSERT_TRUE(game.start());
  SVGame::StateGame& g = SVGame::GameScreen;
  ASSERT_TRUE(SVGame::GameLoader::load(g));
  EXPECT_EQ(g.player.tasks.count, 9);
  ASSERT_EQ(g.player.settings.count, 9);
  // Every wait the level settings drive is non-zero, and so is the ticket price.
  for (int i = 0; i < g.player.settings.count; i++) {
    const OE::Int* field = reinterpret_cast<const OE::Int*>(&g.player.settings[i]);
    for (size_t k = 0; k < sizeof(SVGame::Gplay::LevelSettings) / sizeof(OE::Int); k++)
      EXPECT_GT(field[k], 0) << "record " << i << " field " << k;
  }
  EXPECT_EQ(g.hud.graphics.count, 16);
  EXPECT_EQ(g.hud.moodIcons.count, 6);
  EXPECT_EQ(g.hud.gps.sprites.count, 3);
  EXPECT_EQ(g.board.sprites.count, 4);
  EXPECT_EQ(SVGame::ActionIcons.count, 7);
  EXPECT_EQ(SVGame::GfxFruits.count, 5);
  EXPECT_EQ(g.tutorial.frame.count, 3);
  const int steps[SVGame::Gplay::TUTORIAL_PAGES] = {18, 1, 2, 3, 0};
  for (int p = 0; p < SVGame::Gplay::TUTORIAL_PAGES; p++) EXPECT_EQ(g.tutorial.pages[p].count, steps[p]) << p;
  // The bar's and the vet's icons are the drink and vet bubbles.
  EXPECT_TRUE(g.world.bar.icon.image);
  EXPECT_TRUE(g.world.vet.icon.image);
  // The application's delete, as the program always runs it: without it the sound device
  // outlives the globals that hold its channels. The game screen keeps what the load filled
  // until the program ends, so the live-block count is not asked.
  (void)game.stop();
}
