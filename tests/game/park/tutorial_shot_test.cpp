// The tutorial drawn on the off-screen display with the shipped panel, arrows and park-page
// pictures: step 3 of the park page with its arrow on a bed and the panel at the lower left,
// compared with a reference that only make references writes.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/pak.h"
#include "engine/graphics/image_cache.h"
#include "game/frame/frame_time.h"
#include "game/frame/state_game.h"
#include "game/frame/settings.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/game/park/creature_fixture.h"
#include "tests/game/park/shot_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

class TutorialShot : public park_test::ShotTest<DrawTest> {
 protected:
  std::optional<park_test::CreatureWorld> saved;
  Tutorial& t = GameScreen.tutorial;

  void SetUp() override {
    ShotTest::SetUp();
    if (HasFatalFailure()) return;
    saved.emplace();
    ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Desc.pak")));
    t.clear();
    ASSERT_TRUE(LoadSpriteList(u"Desc/Tutorial0.dat", t.frame));
    ASSERT_TRUE(LoadSpriteList(u"Desc/Tutorial1.dat", t.pages[0]));
    ASSERT_EQ(t.pages[0].count, 18);
    // Area 0 with its bed 4 at (0.4, -0.3) on the screen of the creature view.
    World& w = GameScreen.world;
    Area& a = *w.areas.addNew();
    AreaLevel& l = *a.levels.addNew();
    l.sectors.addCount(2);
    l.sectors[1].type = SECTOR_PLANTS;
    for (Int i = 0; i < 5; i++) l.sectors[1].points.add(Vec(10.0f * float(i), -30, 0));
  }
  void TearDown() override {
    t.restore(1, 0, 0, 0, 0, 0);
    t.releaseHolds();
    t.clear();
    t.reset();
    GameScreen.hud.tutorialArea = -1;
    GameScreen.world.areas.clear();
    LoadedPaks.clear();
    saved.reset();
    ShotTest::TearDown();
  }
  // Park page step 3 restored and faded in, then drawn over green.
  TestSupport::Picture shot() {
    t.restore(1, 0, 3, 0, 0, 0);
    for (int i = 0; i < 6; i++) t.update();
    D.clear(Color(40, 110, 40, 255));
    D.alpha(ALPHA_BLEND);
    t.draw();
    TheDrawBatch.flush();
    return TestSupport::ReadPicture(TheRenderer.backBuffer.surface);
  }
};

}  // namespace

TEST_F(TutorialShot, ParkPageStepThreeMatchesTheReference) {
  const TestSupport::Picture got = shot();
  ASSERT_EQ(t.step, 3);
  ASSERT_EQ(t.arrow, 1);
  // The arrow's tip half an arrow below its centre, on the bed.
  const Sprite& arrow = t.frame[1];
  EXPECT_NEAR(arrow.x, 0.4f, 1e-5f);
  EXPECT_NEAR(arrow.y - t.arrowBob - 0.5f * arrow.screenHeight(), -0.3f, 1e-5f);
  // The panel's left edge a quarter of its width in from the screen's, its centre 0.9 of the
  // half height down; the step's picture right of the panel's centre, its bottom on it.
  const Sprite& panel = t.frame[0];
  EXPECT_NEAR(panel.screenTopLeft().x + D.w, 0.25f * panel.screenWidth(), 1e-5f);
  EXPECT_NEAR(panel.y, -0.9f * D.h, 1e-5f);
  const Sprite& pic = t.pages[0][3];
  EXPECT_NEAR(pic.screenTopLeft().x, panel.x, 1e-5f);
  EXPECT_NEAR(pic.screenBottomRight().y, panel.y, 1e-5f);
  EXPECT_EQ(pic.color.a, 255);
  EXPECT_TRUE(TestSupport::MatchesReference(got, OE_TEST_DIR "/tutorial_shot.png"));
}
