// The heads-up display, its GPS panel and the pause pop-up without a display: the clock, the
// cash-change note, the buttons under the tutorial's holds, the warning, the route layout and
// the pop-up's choices. Sprites carry a small image so that their rectangles have a size.

#include <vector>

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/app/sound.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "frame_fixture.h"
#include "game/frame/frame_time.h"
#include "game/frame/hud.h"
#include "game/frame/localization.h"
#include "game/frame/message_popup.h"
#include "game/frame/settings.h"
#include "game/frame/sound_mgr.h"
#include "platform/os/key_codes.h"
#include "tests/engine/app/sound_fixtures.h"

using namespace SVGame;
using namespace SVGame::Gplay;
using namespace frame_test;

namespace {

std::vector<HudEvent> Events;
void Record(HudEvent* e) { Events.push_back(*e); }

// A screen of 1920 x 1200 pixels (screen scale 1) spanning 1.6 x 1 units, texts "T<i>", and
// the mouse and frame time put back after each test.
class HudTest : public FrameTest {
 protected:
  GameSettings savedSettings = Settings;
  OE::Int resW = OE::D.resW, resH = OE::D.resH;
  float w = OE::D.w, h = OE::D.h;
  float savedDelta = FrameDelta;
  OE::UInt savedMs = FrameMs;

  void SetUp() override {
    FrameTest::SetUp();
    Settings.screenWidth = OE::D.resW = 1920;
    Settings.screenHeight = OE::D.resH = 1200;
    OE::D.w = 1.6f, OE::D.h = 1;
    OE::Image img;
    img.createSoft(64, 32, OE::IMAGE_R8G8B8A8);
    ASSERT_TRUE(img.save(path("small.gfx")));
    img.createSoft(1200, 64, OE::IMAGE_R8G8B8A8);
    ASSERT_TRUE(img.save(path("route.gfx")));
    Localization::table.clear();
    for (int i = 0; i < 60; i++) Localization::table.addNew()->text = S("T" + std::to_string(i));
    FrameDelta = 0.02f;
    FrameMs = 20;
    Events.clear();
    TheMouseReset();
  }
  void TearDown() override {
    TheMouseReset();
    OE::TheKeyboard.states[OS::DIK_ESCAPE] = 0;
    Localization::table.clear();
    Settings = savedSettings;
    OE::D.resW = resW, OE::D.resH = resH, OE::D.w = w, OE::D.h = h;
    FrameDelta = savedDelta;
    FrameMs = savedMs;
    FrameTest::TearDown();
  }
  static void TheMouseReset() {
    OE::TheMouse.pos = OE::Vec2(-5, -5);
    OE::TheMouse.buttons[0] = 0;
  }

  Sprite image(const char* file) {
    Sprite s;
    s.image = OE::ImagePtr(path(file));
    s.right = s.bottom = 1;
    return s;
  }
  // A HUD as loading stage 5 and a level start leave it: 16 graphics, 3 mood icons, the route
  // panel, boat and pointer; a route of 1000 with five buttons, area 3 not bought.
  void level(Hud& hud) {
    for (int i = 0; i < 16; i++) hud.graphics.add(image("small.gfx"));
    for (int i = 0; i < 3; i++) hud.moodIcons.add(image("small.gfx"));
    hud.gps.sprites.add(image("route.gfx"));
    hud.gps.sprites.add(image("small.gfx"));
    hud.gps.sprites.add(image("small.gfx"));
    hud.eventCallback = Record;
    hud.init();
    hud.gps.trackLength = 1000;
    for (int a = 0; a < 5; a++) hud.gps.addEntry(float(a) * 200, a != 3, hud.graphics[a]);
  }
  void frames(Hud& hud, int n) {
    for (int i = 0; i < n; i++) hud.update();
  }
  static void Release(bool on) { OE::TheMouse.buttons[0] = on ? OE::KEY_RELEASED : 0; }
};

TEST_F(HudTest, ClockTextsAndColour) {
  const struct {
    OE::UInt limit, elapsed;
    const char *h, *m, *s;
    bool red;
  } cases[] = {
      {100000, 39000, "00:", "01:", "01", false},   // a minute and a second left
      {100000, 40001, "00:", "00:", "59", true},    // a millisecond less than a minute
      {100000, 100000, "00:", "00:", "00", true},   // the limit reached, not passed
      {100000, 100001, "00:", "00:", "00", false},  // past the limit
      {3723000, 0, "01:", "02:", "03", false},
      {0, 0, "00:", "00:", "00", false},  // no task started yet: no last minute
  };
  Hud hud;
  level(hud);
  for (const auto& c : cases) {
    hud.timeLimit = c.limit;
    hud.timeElapsed = c.elapsed;
    hud.updateTimeText();
    EXPECT_EQ(U(hud.clockText[0]) + U(hud.clockText[1]) + U(hud.clockText[2]), std::string(c.h) + c.m + c.s)
        << c.limit << " " << c.elapsed;
    EXPECT_EQ(hud.clockStyle.color.r, c.red ? 255 : 50) << c.limit << " " << c.elapsed;
  }
  const Sprite& panel = hud.graphics[HUD_GFX_PANEL];
  EXPECT_FLOAT_EQ(hud.clockX[1], panel.x + 0.2f * panel.screenWidth());
  EXPECT_NEAR(hud.clockX[2] - hud.clockX[0], 0.16f, 1e-6f);
}

TEST_F(HudTest, CashChangesQueueAndShowInTurn) {
  Hud hud;
  level(hud);
  // The level opens with cash (the start's, or what the last task carried): that amount is no
  // change and gets no note, at the first level and after the next level's init alike.
  hud.addMessage(0, 500, 900);
  EXPECT_EQ(hud.deltas.count, 0) << "the opening cash shown as a change";
  hud.addMessage(0, 630, 900);
  ASSERT_EQ(hud.deltas.count, 1);
  EXPECT_EQ(hud.deltas[0], 130);
  hud.init();
  hud.addMessage(0, 300, 900);
  EXPECT_EQ(hud.deltas.count, 0) << "the next level's opening cash shown as a change";
  EXPECT_EQ(hud.cash, 300);

  for (OE::Int c : {0, 100, 100, 50, 80}) hud.addMessage(7, c, 900);
  ASSERT_EQ(hud.deltas.count, 4) << "no change is never queued";
  hud.deltas.remove(0, true);  // the -300 to 0 of this table's start
  EXPECT_EQ(hud.deltas[0], 100);
  EXPECT_EQ(hud.deltas[1], -50);
  EXPECT_EQ(hud.deltas[2], 30);
  EXPECT_EQ(hud.earned, 7);
  EXPECT_EQ(hud.goal, 900);
  // The goal line one line of its (the earned line's) size below.
  EXPECT_EQ(hud.goalStyle.size.y, hud.earnedStyle.size.y);
  EXPECT_FLOAT_EQ(hud.goalPos.y, hud.earnedPos.y - 0.07f * SVGame::PictureScale());

  // Each note: its drop (500 ms), a pause of one second, then the flight to the goal line.
  std::vector<std::string> shown;
  int framesOfFirst = 0;
  for (int f = 0; f < 1000 && hud.deltas.count; f++) {
    const OE::Int before = hud.deltas.count;
    const OE::Int stage = hud.deltaStage;
    hud.updateInfoPanel();
    if (stage == 0) shown.push_back(U(hud.deltaText));
    const Sprite& panel = hud.graphics[HUD_GFX_PANEL];
    if (hud.deltaStyle.color.a > 0) {
      const bool overPanel = std::fabs(hud.deltaPos.x - panel.x) < 0.5f * panel.screenWidth() &&
                             std::fabs(hud.deltaPos.y - panel.y) < 0.5f * panel.screenHeight() + hud.deltaStyle.size.y;
      ASSERT_FALSE(overPanel) << "the amount shown over the money panel, frame " << f;
    }
    if (before == 3) framesOfFirst++;
    if (hud.deltaStage == 1 || hud.deltaStage == 2) {
      // Dropping and at rest, the note and its amount lie under the route bar.
      const Sprite& n = hud.graphics[HUD_GFX_NOTE];
      const Sprite& bar = hud.gps.sprites[0];
      const float barBottom = bar.y - 0.5f * bar.screenHeight();
      ASSERT_LE(n.y + 0.5f * n.screenHeight(), barBottom + 1e-5f) << "the note over the route bar, frame " << f;
      ASSERT_LE(hud.deltaPos.y + 0.5f * hud.deltaStyle.size.y, barBottom) << "its amount over the bar, frame " << f;
    }
    if (stage == 1 && hud.deltaStage == 2) {
      // At rest clear of the route bar and of the mood button under its left end.
      const Sprite& n = hud.graphics[HUD_GFX_NOTE];
      const Sprite& bar = hud.gps.sprites[0];
      const Sprite& mood = hud.moodIcons[0];
      EXPECT_NEAR(n.y, hud.noteRestY(), 1e-4f);
      EXPECT_LT(n.y + 0.5f * n.screenHeight(), bar.y - 0.5f * bar.screenHeight());
      EXPECT_LT(n.y + 0.5f * n.screenHeight(), mood.y - 0.5f * mood.screenHeight());
    }
  }
  EXPECT_EQ(hud.deltas.count, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"+100T4", "-50T4", "+30T4"}));
  // 25 frames of drop, 50 of pause, then a flight of under two seconds.
  EXPECT_GT(framesOfFirst, 75);
  EXPECT_LT(framesOfFirst, 175);
  const Sprite& note = hud.graphics[HUD_GFX_NOTE];
  EXPECT_NEAR(note.x, hud.goalPos.x, 0.01f);
  EXPECT_NEAR(note.y, hud.goalPos.y, 0.01f);
}

TEST_F(HudTest, ButtonsUnderTheTutorialsHolds) {
  enum Target { MENU, MOOD, AREA2 };
  const struct {
    Target target;
    OE::Byte menuLock, gpsLock;
    OE::Int area;  // tutorialArea
    bool released;
    std::vector<std::pair<int, int>> events;
  } cases[] = {
      {MENU, 0, 0, -1, true, {{3, 0}}},
      {MENU, 1, 0, -1, true, {}},
      {MENU, 0, 1, -1, true, {{3, 0}}},
      {MOOD, 0, 0, -1, true, {{2, 0}}},
      {MOOD, 0, 0, 100, true, {{2, 0}}},
      {MOOD, 0, 0, 2, true, {}},
      {MOOD, 1, 0, -1, true, {}},
      {AREA2, 0, 0, -1, false, {{8, 0}}},
      {AREA2, 0, 0, -1, true, {{8, 0}, {1, 2}}},
      {AREA2, 0, 0, 2, true, {{8, 0}, {1, 2}}},
      {AREA2, 0, 0, 100, true, {{8, 0}, {1, 2}}},
      {AREA2, 0, 0, 4, true, {{8, 0}}},  // another area allowed: only the hover
      {AREA2, 0, 1, -1, true, {}},
      {AREA2, 1, 0, -1, true, {}},
  };
  for (const auto& c : cases) {
    Hud hud;
    level(hud);
    // The mood icon sits where GPS button 0 is; move button 0 off it.
    hud.gps.entries[0].y -= 1;
    hud.tutorialMenuLock = c.menuLock;
    hud.tutorialGpsLock = c.gpsLock;
    hud.tutorialArea = c.area;
    hud.moodPressed = 0;
    const Sprite& s = c.target == MENU ? hud.graphics[HUD_GFX_MENU]
                      : c.target == MOOD ? hud.moodIcons[0]
                                         : hud.gps.entries[2];
    TheMouseReset();
    OE::TheMouse.pos = OE::Vec2(s.x, s.y);
    frames(hud, 1);  // the GPS panel finds the button under the mouse
    Events.clear();
    Release(c.released);
    frames(hud, 1);
    std::vector<std::pair<int, int>> got;
    for (const HudEvent& e : Events) got.emplace_back(e.code, e.arg);
    EXPECT_EQ(got, c.events) << "target " << c.target << " locks " << int(c.menuLock) << int(c.gpsLock)
                             << " area " << c.area;
    if (c.target == MOOD && !c.events.empty()) {
      EXPECT_EQ(hud.moodPressed, 1);
    }
    if (c.target == AREA2 && c.events.size() == 2) {
      EXPECT_EQ(hud.gps.selected, 2);
      EXPECT_EQ(hud.moodPressed, 0);
    }
  }
}

TEST_F(HudTest, ButtonsWaitForTheLevelStart) {
  Hud hud;
  level(hud);
  hud.showLevelStart();
  OE::TheMouse.pos = OE::Vec2(hud.graphics[HUD_GFX_MENU].x, hud.graphics[HUD_GFX_MENU].y);
  Release(true);
  int waited = 0;
  while (hud.levelStart && waited < 100) {
    hud.update();
    waited++;
  }
  EXPECT_TRUE(Events.empty());
  EXPECT_GE(waited, 42) << "the panel fades in at 300 per second";
  hud.update();
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].code, 3);
}

TEST_F(HudTest, ClosedWarningStaysClosedUntilTheNextLevel) {
  Hud hud;
  level(hud);
  hud.showTimeWarning();
  EXPECT_EQ(hud.warned, 1);
  frames(hud, 60);
  Sprite& close = hud.graphics[HUD_GFX_CLOSE];
  EXPECT_EQ(close.color.a, 255);
  EXPECT_LT(close.x, hud.graphics[HUD_GFX_WARNING].x);
  OE::TheMouse.pos = OE::Vec2(close.x, close.y);
  Release(true);
  hud.updateWarning();
  EXPECT_EQ(hud.warned, 0);
  EXPECT_EQ(hud.warningDismissed, 1);
  Release(false);
  hud.showTimeWarning();
  EXPECT_EQ(hud.warned, 0) << "closed for this level";
  hud.init();
  hud.showTimeWarning();
  EXPECT_EQ(hud.warned, 1) << "a new level warns again";
}

TEST_F(HudTest, GpsRouteButtonsAndPointer) {
  Hud hud;
  level(hud);
  HudGps& gps = hud.gps;
  const Sprite& panel = gps.sprites[0];
  const float left = panel.x - 0.5f * panel.screenWidth(), pw = panel.screenWidth();
  EXPECT_FLOAT_EQ(panel.y, 1.0f - 2 * panel.screenHeight());
  // The menu button in the bar's row, beside its right end (clear of it even grown 1.5 times
  // under the mouse) and on the screen.
  const Sprite& menu = hud.graphics[HUD_GFX_MENU];
  EXPECT_FLOAT_EQ(menu.y, panel.y);
  EXPECT_GT(menu.x - 0.75f * menu.screenWidth(), left + pw);
  EXPECT_LE(menu.x + 0.5f * menu.screenWidth(), OE::D.w);
  ASSERT_EQ(gps.entries.count, 5);
  ASSERT_EQ(gps.busyIcons.count, 5);
  for (int a = 0; a < 5; a++) {
    EXPECT_FLOAT_EQ(gps.entryOffsets[a], pw * float(a) / 5);
    EXPECT_FLOAT_EQ(gps.entries[a].x, left + gps.entryOffsets[a]);
    EXPECT_EQ(gps.entries[a].color.a, a == 3 ? 0 : 255);
    EXPECT_EQ(gps.vetIcons[a].color.a, 0);
  }

  // The boat icon from the left end to the right end; a route without length leaves it (and
  // new buttons) at the left end.
  const struct {
    float length, pos, x;
  } boats[] = {{1000, 0, left}, {1000, 1000, left + pw}, {1000, 250, left + pw / 4}, {0, 0, left}, {0, 30, left}};
  for (const auto& b : boats) {
    gps.trackLength = b.length;
    gps.boatPos = b.pos;
    gps.update();
    EXPECT_FLOAT_EQ(gps.sprites[1].x, b.x) << b.length << " " << b.pos;
  }
  gps.addEntry(500, 1, hud.graphics[0]);
  EXPECT_EQ(gps.entryOffsets[5], 0.0f);

  // The pointer at a button, past the last one at the left end, shown and hidden.
  gps.placeEntry(2);
  EXPECT_FLOAT_EQ(gps.sprites[2].x, gps.entries[2].x);
  EXPECT_FLOAT_EQ(gps.sprites[2].y, panel.y + panel.screenHeight());
  gps.placeEntry(6);
  EXPECT_FLOAT_EQ(gps.sprites[2].x, left);
  for (int i = 0; i < 20; i++) gps.update();
  EXPECT_EQ(gps.sprites[2].color.a, 255);
  gps.hideBoatIcon();
  for (int i = 0; i < 20; i++) gps.update();
  EXPECT_EQ(gps.sprites[2].color.a, 0);
  EXPECT_EQ(gps.sprites[2].scaleX, 0.0f);

  // Overlapping buttons: the highest-numbered active one is hovered; the unbought one never.
  gps.entries[1].x = gps.entries[3].x = gps.entries[2].x;
  gps.entries[1].y = gps.entries[3].y = gps.entries[2].y;
  OE::TheMouse.pos = OE::Vec2(gps.entries[2].x, gps.entries[2].y);
  gps.update();
  EXPECT_EQ(gps.hovered, 2);
  gps.entryActive[2] = 0;
  gps.update();
  EXPECT_EQ(gps.hovered, 1);
  OE::TheMouse.pos = OE::Vec2(-5, -5);
  gps.update();
  EXPECT_EQ(gps.hovered, -1);
}

// A sprite's rectangle at the given scale.
OE::Rect At(const Sprite& s, float scale) {
  const float w = 0.5f * scale * s.screenWidth() / s.scaleX, h = 0.5f * scale * s.screenHeight() / s.scaleY;
  return OE::Rect(s.x - w, s.y - h, s.x + w, s.y + h);
}

bool RectsMeet(const OE::Rect& a, const OE::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The queue's icons start right of the mood button along the route bar's row and wrap into rows
// below before the first area button they would reach: none lies under a button at its full
// size, under its status icons or under the mood button, and none under another.
TEST_F(HudTest, WaitingTouristsKeepClearOfTheButtons) {
  Hud hud;
  level(hud);
  hud.gps.entryActive[1] = 0;  // the first button met is area 2's, room for a few icons
  for (int a = 0; a < 5; a++) hud.gps.entries[a].scaleX = hud.gps.entries[a].scaleY = 0.5f;
  const Sprite& route = hud.gps.sprites[0];
  Sprite& icon = hud.graphics[HUD_GFX_TOURIST];
  const OE::Vec2 first = hud.touristIconPos(1);
  EXPECT_FLOAT_EQ(first.x, route.x - 0.48f * route.screenWidth() + 1.5f * icon.screenWidth());
  EXPECT_FLOAT_EQ(first.y, route.y - 2 * route.screenHeight());
  for (int active1 : {0, 1}) {
    hud.gps.entryActive[1] = OE::Byte(active1);
    std::vector<std::pair<std::string, OE::Rect>> keep = {{"the mood button", At(hud.moodIcons[0], 1)}};
    for (int a = 0; a < 5; a++) {
      if (!hud.gps.entryActive[a]) continue;
      const Sprite& b = hud.gps.entries[a];
      keep.push_back({"area button " + std::to_string(a), At(b, 1)});
      // Its status icons, left of it at its full size.
      Sprite st = hud.graphics[HUD_GFX_BUSY];
      st.x = b.x - 0.8f * b.screenWidth() / b.scaleX;
      st.y = b.y + 0.3f * b.screenHeight() / b.scaleY;
      keep.push_back({"area " + std::to_string(a) + "'s status icon", At(st, 1)});
    }
    std::vector<OE::Rect> icons;
    int inFirstRow = 0;
    for (int i = 1; i <= 12; i++) {
      const OE::Vec2 p = hud.touristIconPos(i);
      icon.x = p.x, icon.y = p.y;
      const OE::Rect r = At(icon, 1);
      inFirstRow += p.y == first.y;
      for (const auto& k : keep) EXPECT_FALSE(RectsMeet(r, k.second)) << "icon " << i << " under " << k.first;
      for (const OE::Rect& o : icons) EXPECT_FALSE(RectsMeet(r, o)) << "icon " << i << " under another";
      icons.push_back(r);
    }
    EXPECT_EQ(inFirstRow, active1 ? 1 : 3);
  }
}

TEST_F(HudTest, StatusIconSoundOnlyWhenItAppears) {
  soundfx::Engine engine;
  std::filesystem::create_directories(root + "/Sound");
  const soundfx::Bytes wave = soundfx::Wave(soundfx::WaveSpec(), soundfx::TonePcm(8000, 16, 1, 8000, 440));
  WriteBytes(file("Sound/a.wav"), Bytes(wave.begin(), wave.end()));
  OE::SetDataFolder(path(""));
  OE::Sound& sound = Sounds.sounds[GPS_ICON_SOUND];
  sound.create(u"Sound/a.wav");

  Hud hud;
  level(hud);
  HudGps& gps = hud.gps;
  auto frames = [&](int n) {
    for (int i = 0; i < n; i++) gps.update();
  };
  auto showPlays = [&] {
    sound.stop();
    gps.showAreaIcon(GPS_ICON_FOOD, 1);
    return sound.playing();
  };
  EXPECT_TRUE(showPlays()) << "from transparent";
  // Shown again before the panel has updated (as during the HUD's level start).
  EXPECT_FALSE(showPlays()) << "already appearing";
  frames(40);
  EXPECT_EQ(gps.foodIcons[1].color.a, 255);
  EXPECT_FALSE(showPlays()) << "visible";
  gps.hideAreaIcon(GPS_ICON_FOOD, 1);
  frames(5);
  EXPECT_FALSE(showPlays()) << "not yet gone";
  gps.hideAreaIcon(GPS_ICON_FOOD, 1);
  frames(40);
  EXPECT_EQ(gps.foodIcons[1].color.a, 0);
  EXPECT_TRUE(showPlays()) << "from transparent again";
  sound.del();
  OE::SetDataFolder(u"");
}

class Popup : public HudTest {
 protected:
  MessagePopup popup;
  void SetUp() override {
    HudTest::SetUp();
    // A tall picture, as the board's, so that the three choices lie apart.
    static_cast<Sprite&>(popup) = image("small.gfx");
    popup.scaleX = popup.scaleY = 20;
  }
  OE::Int frame(bool release = false, bool escape = false) {
    Release(release);
    OE::TheKeyboard.states[OS::DIK_ESCAPE] = escape ? OE::KEY_RELEASED : 0;
    return popup.update();
  }
  // The mouse on a choice's text.
  void on(const OE::Vec2& p) { OE::TheMouse.pos = p; }
};

TEST_F(Popup, OpensDimmedAndTakesNoChoiceWhileMoving) {
  EXPECT_EQ(popup.dim, 100);
  popup.open();
  EXPECT_EQ(popup.dim, 0);
  // The three choices at one size.
  EXPECT_EQ(popup.resumeStyle.size.y, 0.065f);
  EXPECT_EQ(popup.quitStyle.size.y, 0.065f);
  EXPECT_EQ(popup.saveStyle.size.y, 0.065f);
  int n = 0;
  while (popup.opening && n < 100) {
    EXPECT_EQ(frame(true, true), POPUP_NOTHING) << "a click or Escape while opening";
    on(popup.resumePos);
    n++;
  }
  EXPECT_EQ(n, 25) << "the slide and the fade take 500 ms";
  EXPECT_EQ(popup.dim, 150);
  EXPECT_NEAR(popup.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(popup.resumePos.y, 0.2f * popup.screenHeight());

  // Escape and a click on resume together: one resume, then the closing takes no choice.
  on(popup.resumePos);
  EXPECT_EQ(frame(true, true), POPUP_RESUME);
  EXPECT_EQ(popup.closing, 1);
  n = 0;
  while (popup.visible && n < 100) {
    EXPECT_EQ(frame(true, true), POPUP_NOTHING);
    n++;
  }
  EXPECT_EQ(popup.visible, 0);
  EXPECT_EQ(n, 13) << "fades out at 1000 per second";
}

TEST_F(Popup, AChoiceShownTakesTheClick) {
  // Reopened and clicked after each number of frames: a choice drawn at all (its text's alpha
  // above 0) answers the click on it; while it slides in it is not drawn.
  for (int k = 1; k <= 30; k++) {
    popup.open();
    for (int i = 0; i < k; i++) frame();
    on(popup.resumePos);
    if (popup.resumeStyle.color.a == 0) {
      EXPECT_EQ(popup.opening, 1) << k << " frames";
      continue;
    }
    EXPECT_EQ(frame(true), POPUP_RESUME) << "clicked " << k << " frames after the opening";
    EXPECT_EQ(popup.closing, 1);
  }
}

TEST_F(Popup, ChoicesByPositionAndEscape) {
  const struct {
    int choice;  // 0 resume, 1 leave, 2 save; -1 none (Escape)
    OE::Int result;
    OE::Byte staysOpen;
  } cases[] = {{0, POPUP_RESUME, 0}, {1, POPUP_LEAVE, 1}, {2, POPUP_SAVE_AND_LEAVE, 1}, {-1, POPUP_RESUME, 0}};
  for (const auto& c : cases) {
    popup.open();
    for (int i = 0; i < 30; i++) frame();
    ASSERT_EQ(popup.opening, 0);
    const OE::Vec2 at = c.choice == 0 ? popup.resumePos : c.choice == 1 ? popup.quitPos : popup.savePos;
    on(c.choice < 0 ? OE::Vec2(-5, -5) : at);
    EXPECT_EQ(frame(false), POPUP_NOTHING) << "hover only";
    if (c.choice == 1) {
      EXPECT_EQ(popup.quitStyle.color.g, 30) << "highlighted";
    }
    EXPECT_EQ(frame(c.choice >= 0, c.choice < 0), c.result) << c.choice;
    EXPECT_EQ(popup.closing, c.staysOpen ? 0 : 1) << c.choice;
    EXPECT_EQ(popup.visible, 1);
  }
}

}  // namespace
