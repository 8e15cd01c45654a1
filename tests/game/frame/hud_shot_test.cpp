// The heads-up display and the pause pop-up drawn on the off-screen display with the game's own
// pictures and font from the data pack, compared with references that only make references
// writes: the HUD after a level's fade-in with a cash note on its way, status icons, waiting
// tourists and the time warning; the opened pop-up over it.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/mouse.h"
#include "engine/core/pak.h"
#include "engine/graphics/image_cache.h"
#include "engine/gui/gui.h"
#include "game/frame/frame_time.h"
#include "game/frame/hud.h"
#include "game/frame/localization.h"
#include "game/frame/message_popup.h"
#include "game/frame/settings.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;
using namespace SVGame;

namespace {

class HudShot : public DrawTest {
 protected:
  GameSettings savedSettings = Settings;
  TextStyle savedGame = GameTextStyle, savedGui = TheGui.textStyles[GUI_TS_BUTTON];
  float savedDelta = FrameDelta;
  UInt savedMs = FrameMs;
  Gplay::Hud hud;

  void prepare() override {
    D.resW = 640;
    D.resH = 400;
  }
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    Settings.screenWidth = UInt(D.resW);
    Settings.screenHeight = UInt(D.resH);
    if (!LoadedPaks.find(u"Desc/HudGfx.dat")) {
      ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Desc.pak")));
    }
    Localization::table.del();
    for (Int i = 0; i < 60; i++) Localization::table.addNew()->text = Str("T") + i;
    Localization::table[4].text = " $";
    // The styles the HUD copies, as the menu and the strings file leave them.
    GameTextStyle = TextStyle();
    TheGui.textStyles[GUI_TS_BUTTON] = TextStyle();
    FrameDelta = 0.02f;
    FrameMs = 20;
    TheMouse.pos = Vec2(-5, -5);
    TheMouse.buttons[0] = 0;
  }
  void TearDown() override {
    hud.shut();
    hud.graphics.clear();
    hud.moodIcons.clear();
    hud.gps.sprites.clear();
    hud.gps.busyIcons.clear();
    hud.gps.foodIcons.clear();
    hud.gps.careIcons.clear();
    hud.gps.vetIcons.clear();
    hud.font.del();
    Localization::table.del();
    Images.del();
    GameTextStyle = savedGame;
    TheGui.textStyles[GUI_TS_BUTTON] = savedGui;
    Settings = savedSettings;
    FrameDelta = savedDelta;
    FrameMs = savedMs;
    DrawTest::TearDown();
    // The game's pack unmounted again; the engine's stays for the display tests after.
    LoadedPaks.clear();
    MountEnginePak();
  }

  // A level of five areas on a route of 1000 (area 3 not bought), the boat a third of the way,
  // stopped at area 1, after the fade-in: 4 minutes 59 seconds left, a cash change in its
  // pause, food wanted in area 1, the vet in area 2, two waiting tourists, the time warning.
  void level() {
    ASSERT_TRUE(hud.load());
    hud.init();
    hud.gps.trackLength = 1000;
    for (Int a = 0; a < 5; a++) hud.gps.addEntry(float(a) * 200 + 50, a != 3, hud.graphics[a]);
    hud.gps.placeEntry(1);
    hud.showLevelStart();
    hud.timeLimit = 300000;
    hud.timeElapsed = 1000;
    hud.gps.boatPos = 330;
    hud.waitingTourists = 2;
    hud.rating = 1;
    hud.addMessage(0, 0, 9000);
    for (Int f = 0; f < 120; f++) {
      if (f == 60) hud.showTimeWarning();
      hud.gps.showAreaIcon(Gplay::GPS_ICON_FOOD, 1);
      hud.gps.showAreaIcon(Gplay::GPS_ICON_VET, 2);
      for (Int a = 0; a < 5; a++) hud.gps.texts[a] = a;
      hud.addMessage(f < 60 ? 0 : 1250, f < 60 ? 0 : 1250, 9000);
      hud.update();
    }
    ASSERT_EQ(hud.levelStart, 0);
    ASSERT_EQ(hud.deltaStage, 2) << "the note waits under the top edge";
  }
};

}  // namespace

TEST_F(HudShot, LevelHudMatchesTheReference) {
  level();
  if (HasFatalFailure()) return;
  D.alpha(ALPHA_BLEND);
  D.clear(Color(70, 110, 60, 255));
  hud.draw();
  TheDrawBatch.flush();
  EXPECT_TRUE(TestSupport::MatchesReference(TestSupport::ReadPicture(TheRenderer.backBuffer.surface),
                                            OE_TEST_DIR "/hud_shot.png"));
}

TEST_F(HudShot, OpenPopupMatchesTheReference) {
  level();
  if (HasFatalFailure()) return;
  _Memc<Sprite> boards;
  ASSERT_TRUE(LoadSpriteList(u"Desc/BoardSprites.dat", boards));
  ASSERT_GT(boards.count, 0);
  MessagePopup popup;
  static_cast<Sprite&>(popup) = boards[0];
  popup.resumeStyle = popup.quitStyle = popup.saveStyle = hud.goalStyle;
  popup.open();
  for (Int f = 0; f < 40; f++) popup.update();
  ASSERT_EQ(popup.opening, 0);
  // The mouse on the middle choice lights it.
  TheMouse.pos = popup.quitPos;
  popup.update();
  D.alpha(ALPHA_BLEND);
  D.clear(Color(70, 110, 60, 255));
  hud.draw();
  popup.draw();
  TheDrawBatch.flush();
  EXPECT_TRUE(TestSupport::MatchesReference(TestSupport::ReadPicture(TheRenderer.backBuffer.surface),
                                            OE_TEST_DIR "/popup_shot.png"));
}
