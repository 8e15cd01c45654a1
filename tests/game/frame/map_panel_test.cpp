// The map screen's panel on the off-screen display: show and hide only on a change, the
// buttons dead while the panel fades, the action button's click reported also when it is not
// drawn, and the level dots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/graphics/image_cache.h"
#include "game/frame/frame_time.h"
#include "game/frame/map_panel.h"
#include "game/frame/settings.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

namespace {

// Drives a real map panel one update at a time, with solid-colour pictures saved to disk, a fixed
// time step and a mouse whose state the tests write directly. The panel reads its input and timing
// from globals, so these are set before each update and the time step and settings are put back at
// the end. Two tests look at the panel's fields after each update; the last one draws and reads
// pixels back.
class MapPanelTest : public DrawTest {
 protected:
  std::string folder;
  SVGame::GameSettings savedSettings;
  float savedDelta = 0;
  // gtest builds a new fixture for each test, so no fade or mode carries over from one test to the
  // next.
  SVGame::MapPanel panel;

  void prepare() override {
    D.resW = 640;
    D.resH = 400;
  }
  void SetUp() override {
    DrawTest::SetUp();
    // A fatal failure in the base's SetUp returns only from that function, so it has to be checked
    // for here.
    if (HasFatalFailure()) return;
    folder = std::string(OE_BINARY_DIR) + "/test_tmp/game_frame/MapPanel";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    savedSettings = SVGame::Settings;
    savedDelta = SVGame::FrameDelta;
    SVGame::Settings.screenWidth = UInt(D.resW);
    SVGame::Settings.screenHeight = UInt(D.resH);
    // At 500 alpha units per second each update moves a fade by 50: 50, 100, 150, 200, 250, then
    // 255 in the sixth.
    SVGame::FrameDelta = 0.1f;
    panel.panel.image = image("panel.gfx", 128, 192, Color(240, 220, 180, 255));
    panel.messagePanel.image = image("message.gfx", 128, 64, Color(240, 220, 180, 255));
    panel.actionButton.image = image("action.gfx", 32, 16, Color(0, 200, 0, 255));
    panel.closeButton.image = image("close.gfx", 32, 16, Color(200, 0, 0, 255));
    panel.dotFull.image = image("full.gfx", 16, 16, Color(255, 0, 0, 255));
    panel.dotEmpty.image = image("empty.gfx", 16, 16, Color(0, 0, 255, 255));
    for (SVGame::Sprite* s : {&panel.panel, &panel.messagePanel, &panel.actionButton, &panel.closeButton,
                              &panel.dotFull, &panel.dotEmpty})
      s->right = s->bottom = 1;
    // Hidden at the start, as the map screen sets it up.
    panel.panel.color.a = 0;
    panel.messagePanel.color.a = 0;
    // The bottom left corner of the screen, away from the panel at the right edge.
    TheMouse.pos = Vec2(-D.w, -D.h);
    TheMouse.buttons[0] = 0;
  }
  void TearDown() override {
    TheMouse.buttons[0] = 0;
    // The panel member outlives TearDown, so its image handles are released by hand before the
    // image cache is emptied.
    for (SVGame::Sprite* s : {&panel.panel, &panel.messagePanel, &panel.actionButton, &panel.closeButton,
                              &panel.dotFull, &panel.dotEmpty, &panel.titlePicture})
      s->image.clear();
    Images.del();
    SVGame::Settings = savedSettings;
    SVGame::FrameDelta = savedDelta;
    DrawTest::TearDown();
  }
  ImagePtr image(const char* name, int w, int h, Color c) {
    Image img;
    MakeImage(img, w, h, [c](int, int) { return c; });
    const std::string path = folder + "/" + name;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(img.save(Str(path.c_str())));
    return ImagePtr(Str(path.c_str()));
  }
  // One frame of the panel with the pointer at p, released in this frame when click is set.
  void frame(Vec2 p, bool click) {
    TheMouse.pos = p;
    TheMouse.buttons[0] = click ? KEY_RELEASED : 0;
    panel.update();
    // The release must last one update only; otherwise a later direct panel.update() would see the
    // click again.
    TheMouse.buttons[0] = 0;
  }
  // Watches the information panel only, not the message panel. The limit of 20 frames ends the
  // loop if the fade never does, and a failed ASSERT leaves just this helper, not the calling
  // test.
  void fadeToEnd() {
    for (int i = 0; i < 20 && !panel.panel.alphaDone; i++) frame(Vec2(-D.w, -D.h), false);
    ASSERT_TRUE(panel.panel.alphaDone);
  }
};

}  // namespace

TEST_F(MapPanelTest, ShowAndHideActOnlyOnAChangeAndFadeTheModesPicture) {
  panel.hide();
  EXPECT_FALSE(panel.visible);
  EXPECT_FALSE(panel.panel.fadingOut);
  EXPECT_TRUE(panel.panel.alphaDone);

  panel.show();
  EXPECT_TRUE(panel.visible);
  EXPECT_TRUE(panel.panel.fadingIn);
  panel.update();
  EXPECT_EQ(panel.panel.color.a, 50) << "500 units per second over 0.1 s";
  // A fade begun again from 0 would give 50 after the next update instead of 100.
  panel.show();
  panel.update();
  EXPECT_EQ(panel.panel.color.a, 100) << "a second show does not restart the fade";
  fadeToEnd();
  EXPECT_EQ(panel.panel.color.a, 255);
  // 7 is a marker: a style that update writes loses it, one that update leaves alone keeps it.
  for (TextStyle& s : panel.styles) s.color.a = 7;
  panel.update();
  for (int i = 0; i < 4; i++) EXPECT_EQ(panel.styles[i].color.a, 255) << "style " << i;
  EXPECT_EQ(panel.styles[4].color.a, 7) << "the message style is the screen's";

  panel.hide();
  panel.update();
  EXPECT_EQ(panel.panel.color.a, 205);
  panel.hide();
  panel.update();
  EXPECT_EQ(panel.panel.color.a, 155) << "a second hide does not restart the fade";

  // In message mode the message panel fades and the information panel is left alone.
  fadeToEnd();
  // Set once the panel is hidden, so that the following show is a change and starts a fade.
  panel.messageMode = 1;
  panel.show();
  EXPECT_TRUE(panel.messagePanel.fadingIn);
  EXPECT_FALSE(panel.panel.fadingIn);
  EXPECT_EQ(panel.panel.color.a, 0);
}

TEST_F(MapPanelTest, ButtonsWaitForTheFadeAndTheActionClickIsReportedWhenNotDrawn) {
  panel.show();
  // The first update lays out the buttons, whose positions are read below, and brings the alpha to
  // 50.
  frame(Vec2(-D.w, -D.h), false);
  ASSERT_GT(panel.closeButton.screenWidth(), 0);
  // Layout: the panel at the right edge, the buttons in its lower part.
  EXPECT_FLOAT_EQ(panel.panel.x, D.w - 0.6f * panel.panel.screenWidth());
  EXPECT_FLOAT_EQ(panel.closeButton.x, panel.panel.x + 0.7f * panel.closeButton.screenWidth());
  // The button's centre is 1.2 of its heights above the panel's lower edge, which leaves 0.7 of a
  // height free beneath it.
  EXPECT_FLOAT_EQ(panel.actionButton.y,
                  1.2f * panel.actionButton.screenHeight() - 0.5f * panel.panel.screenHeight());
  const Vec2 close(panel.closeButton.x, panel.closeButton.y), action(panel.actionButton.x, panel.actionButton.y);

  // The second step of the fade, from 50 to 100, so the panel is still fading when the click
  // arrives.
  frame(close, true);
  EXPECT_TRUE(panel.visible) << "a click while the panel fades in is ignored";
  EXPECT_EQ(panel.closeButton.color.a, 100) << "the panel's alpha while it fades";
  fadeToEnd();

  panel.showAction = 0;
  frame(action, false);
  EXPECT_EQ(panel.actionButton.color.a, 255) << "lit under the pointer";
  EXPECT_FALSE(panel.clicked);
  frame(action, true);
  EXPECT_TRUE(panel.clicked) << "reported also while the button is not drawn";
  // The pointer stays on the button without a release; clicked is set anew by each update, so a
  // caller has to read it before the next one.
  frame(action, false);
  EXPECT_FALSE(panel.clicked) << "for one frame";
  // With the pointer elsewhere a button rests at 200, against 255 when lit.
  EXPECT_EQ(panel.closeButton.color.a, 200);

  frame(close, true);
  EXPECT_FALSE(panel.visible);
  EXPECT_TRUE(panel.panel.fadingOut);
  frame(action, true);
  EXPECT_FALSE(panel.clicked) << "nothing while it fades out";
}

TEST_F(MapPanelTest, LevelDotsAreFullUpToTheLevelThenEmpty) {
  panel.show();
  // Only at full alpha do the dots reach the screen in their pictures' exact colours.
  fadeToEnd();
  const float w = panel.dotFull.screenWidth();
  ASSERT_GT(w, 0);
  struct Case {
    int level;
    // Left to right; level counts from 0, so level 1 has two red dots and one blue.
    Color dots[3];
  } cases[] = {
      {0, {Color(255, 0, 0, 255), Color(0, 0, 255, 255), Color(0, 0, 255, 255)}},
      {1, {Color(255, 0, 0, 255), Color(255, 0, 0, 255), Color(0, 0, 255, 255)}},
      {2, {Color(255, 0, 0, 255), Color(255, 0, 0, 255), Color(255, 0, 0, 255)}},
  };
  for (const Case& c : cases) {
    panel.level = c.level;
    // Black is neither dot colour, so a dot that was not drawn fails the comparison.
    D.clear(Color(0, 0, 0, 255));
    D.alpha(ALPHA_BLEND);
    panel.draw();
    // Sprites still waiting in the batch would be absent from the pixels read next.
    TheDrawBatch.flush();
    read();
    // The row of the upgrade label, ending 0.38 panel widths right of its centre.
    const float pw = panel.panel.screenWidth(), ph = panel.panel.screenHeight();
    const float y = panel.panel.y + 0.12f * ph;
    const float x0 = panel.panel.x + 0.38f * pw - 3 * w;
    for (int i = 0; i < 3; i++) {
      // Maps -D.w..D.w to 0..640, so x = 0 gives column 320.
      const int px = int((x0 + float(i) * w + D.w) / (2 * D.w) * float(D.resW));
      // Rows count downwards while y grows upwards, hence D.h - y: the top edge gives row 0 and y
      // = 0 gives row 200.
      const int py = int((D.h - y) / (2 * D.h) * float(D.resH));
      const uint32_t got = rgb(px, py);
      const uint32_t want = (uint32_t(c.dots[i].r) << 16) | (uint32_t(c.dots[i].g) << 8) | c.dots[i].b;
      EXPECT_EQ(got, want) << "level " << c.level << ", dot " << i;
    }
  }
}
