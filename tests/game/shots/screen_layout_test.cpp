// Every game screen and window measured at five screen sizes (4:3, 5:4, 16:10, 16:9 twice) on
// the headless game with the shipped data: each text line's rectangle (from the text
// measuring functions, recorded as it is drawn) lies inside the screen, its clip and the
// frame that holds it (window, board, panel, story frame), crosses no line or icon of that
// frame and overlaps no other text, and has a contrast of at least 4.5 : 1 against what is
// drawn around it on the rendered picture. The opening story's captions are pictures of text:
// their sprites must lie inside the story's frame picture and the screen. Full-screen
// pictures keep their aspect (the intro's splashes measured on the picture). The heads-up
// display's buttons, a long queue's icons and a cash change's note, frame by frame, keep clear
// of each other. The task board says what the task's rule asks. The menu, the
// story, the task board and the game screen at 5:4 and 16:9 are compared with references
// that only make references writes.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/app/state.h"
#include "game/frame/hud.h"
#include "game/frame/localization.h"
#include "game/frame/settings.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_map.h"
#include "game/frame/state_menu.h"
#include "game/park/area.h"
#include "game/park/game_loader.h"
#include "game/park/player.h"
#include "game/park/tutorial.h"
#include "platform/os/event_inject.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"
#include "tests/support/text_layout.h"

using namespace TestSupport;
using SVGame::CutScene;
using SVGame::GameScreen;
using SVGame::MapScreen;
using SVGame::Menu;
using SVGame::Sprite;

namespace {

struct Size {
  int w, h;
};
constexpr Size SIZES[] = {{1024, 768}, {1280, 1024}, {1280, 800}, {1920, 1080}, {1280, 720}};
// Every text a player reads: 14 pixels tall at 1280 x 1024, the same share of the height at
// every size.
constexpr double LEAST_TEXT_HEIGHT = 0.014;
// Texts over the moving park and the pop-up's choices: 4.5 : 1 with a margin, as the picture
// behind them changes.
constexpr double CLEAR_CONTRAST = 5.5;

// A text's strokes are solid where the picture shows its colour (within 40 per channel) on a
// 3 x 3 block of pixels somewhere in each of its letters' cells: outline glyphs a pixel wide
// hold none.
bool SolidStrokes(const Picture& shot, const DrawnText& t) {
  auto px = [&](float x) { return int((x + OE::D.w) / (2 * OE::D.w) * float(shot.w)); };
  auto py = [&](float y) { return int((OE::D.h - y) / (2 * OE::D.h) * float(shot.h)); };
  auto ink = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= shot.w || y >= shot.h) return false;
    const uint8_t* p = shot.at(x, y);
    return std::abs(p[0] - int(t.color.r)) <= 40 && std::abs(p[1] - int(t.color.g)) <= 40 &&
           std::abs(p[2] - int(t.color.b)) <= 40;
  };
  for (int y = py(t.rect.max.y); y <= py(t.rect.min.y); y++)
    for (int x = px(t.rect.min.x); x <= px(t.rect.max.x); x++) {
      bool block = true;
      for (int k = 0; k < 9 && block; k++) block = ink(x + k % 3 - 1, y + k / 3 - 1);
      if (block) return true;
    }
  return false;
}

bool InIntro() { return OE::CurrentState == &SVGame::Intro.state; }
bool InGame() { return OE::CurrentState == &GameScreen.state; }
bool InMenu() { return OE::CurrentState == &Menu.state; }
bool InCutScene() { return OE::CurrentState == &CutScene.state; }
bool InMap() { return OE::CurrentState == &MapScreen.state; }

OE::Rect SpriteRect(const Sprite& s) {
  const OE::Vec2 tl = s.screenTopLeft(), br = s.screenBottomRight();
  return OE::Rect(tl.x, br.y, br.x, tl.y);
}

// A rectangle given as fractions of a sprite's (0..1 from its left and top edges).
OE::Rect PartOf(const Sprite& s, float x0, float y0, float x1, float y1) {
  const OE::Rect r = SpriteRect(s);
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  return OE::Rect(r.min.x + x0 * w, r.max.y - y1 * h, r.min.x + x1 * w, r.max.y - y0 * h);
}

// A picture of text drawn as a sprite, held like a text line (its colours are its own).
DrawnText PictureText(const std::string& name, const Sprite& s) {
  DrawnText t;
  t.text = name;
  t.rect = SpriteRect(s);
  t.measureContrast = false;
  return t;
}

class Screens {
 public:
  GameHarness game;
  TextRecorder recorder;
  std::string size;
  std::vector<std::string> failures;

  // One drawn frame; its texts recorded.
  bool drawn() {
    recorder.clear();
    game.drawEvery = 1;
    const bool ok = game.step(1);
    game.drawEvery = 1000;
    return ok;
  }

  // The texts of the last drawn frame that `keep` picks.
  template <typename Pick>
  std::vector<DrawnText> texts(Pick keep) const {
    std::vector<DrawnText> out;
    for (const DrawnText& t : recorder.texts())
      if (keep(t)) out.push_back(t);
    return out;
  }
  std::vector<DrawnText> texts() const { return recorder.texts(); }

  void check(const std::string& screen, const std::vector<DrawnText>& list, const std::vector<LayoutFrame>& frames = {},
             const std::vector<LayoutMark>& marks = {}, double minContrast = 4.5) {
    const Picture shot = game.shot();
    const std::string name = screen + " at " + size;
    if (list.empty()) failures.push_back(name + ": no text was drawn");
    for (const std::string& f : CheckLayout(name, shot, list, frames, marks, minContrast, LEAST_TEXT_HEIGHT))
      failures.push_back(f);
    // The pictures kept as references at 5:4 and 16:9.
    static const char* const KEPT[] = {"menu", "story step 4", "task board", "game screen"};
    const char* ratio = size == "1280x1024" ? "5x4" : size == "1280x720" ? "16x9" : nullptr;
    for (const char* k : KEPT)
      if (ratio && screen == k) {
        std::string file = std::string(OE_TEST_DIR "/") + k + "_" + ratio + ".png";
        for (size_t i = std::string(OE_TEST_DIR).size() + 1; i < file.size(); i++)
          if (file[i] == ' ') file[i] = '_';
        EXPECT_TRUE(MatchesReference(shot, file)) << name;
      }
    if (std::getenv("OE_LAYOUT_SHOTS")) {
      std::string file = std::string(OE_BINARY_DIR "/layout_") + screen + "_" + size + ".png";
      for (char& c : file)
        if (c == ' ') c = '_';
      WritePng(file, shot.rgba.data(), shot.w, shot.h);
    }
  }

  void click(OE::Vec2 p) {
    game.movePointer(p.x, p.y);
    game.click(0, 1);
    game.step(3);
  }
  // The pointer parked in a corner, away from every caption.
  void pointerAway() { game.movePointer(-OE::D.w + 0.01f, -OE::D.h + 0.01f); }
};

bool IsCaption(const DrawnText& t) {
  return t.style == &Menu.playStyle || t.style == &Menu.optionsStyle || t.style == &Menu.creditsStyle ||
         t.style == &Menu.quitStyle || t.style == &Menu.welcomeStyle;
}

// A menu window opened by its caption, faded in; its texts inside it.
void CheckMenuWindow(Screens& s, const std::string& name, OE::Vec2 caption, const OE::Window& w, const OE::Byte& visible) {
  s.click(caption);
  ASSERT_TRUE(visible) << name;
  ASSERT_TRUE(s.game.step(40));
  s.pointerAway();
  ASSERT_TRUE(s.drawn());
  const OE::Rect r = w.rect;
  s.check(name, s.texts([](const DrawnText& t) { return !IsCaption(t); }),
          {{name + " window", r, [](const DrawnText&) { return true; }, 0.03f}});
}

// The menu's picture keeps its aspect: the sun's disc (its palest pixels) is round.
// The hills hide its lower half: the radius follows from the chords of two rows below its top
// (c = 2 sqrt(2 r d - d * d) at depth d), which agree for a circle and part for an ellipse.
void SunIsRound(Screens& s) {
  const Picture p = s.game.shot();
  auto chord = [&](int y) {
    int n = 0;
    for (int x = p.w / 2; x < p.w; x++) {
      const uint8_t* c = p.at(x, y);
      n += c[0] >= 245 && c[1] >= 228 && c[2] >= 165;  // the disc; its glow is far less blue
    }
    return n;
  };
  int top = -1;
  for (int y = p.h / 8; y < p.h * 3 / 4 && top < 0; y++)
    if (chord(y) > 2) top = y;
  ASSERT_GE(top, 0) << "no sun at " << s.size;
  auto radius = [&](int d) {
    const float c = float(chord(top + d));
    return (c * c / 4 + float(d * d)) / (2.0f * float(d));
  };
  const int d1 = std::max(4, p.h / 80), d2 = p.h / 20;
  const float r1 = radius(d1), r2 = radius(d2);
  EXPECT_NEAR(r1 / r2, 1.0f, 0.06f) << "the sun's radius is " << r1 << " pixels from the chord " << d1
                                   << " below its top and " << r2 << " from the chord " << d2 << " below at "
                                   << s.size;
}

// The intro's splashes, each at its full show. They are pictures of text fitted to the screen:
// what the rendered frame shows that is not black (the picture's bounds) must lie inside the
// screen with the picture's own aspect, letterboxed and never stretched, and no text is drawn.
void IntroScreens(Screens& s) {
  SVGame::StateIntro& intro = SVGame::Intro;
  ASSERT_TRUE(s.game.runUntil(InIntro, 20));
  ASSERT_GT(intro.splashes.count, 0);
  for (int k = 0; k < intro.splashes.count; k++) {
    const std::string name = "intro splash " + std::to_string(k) + " at " + s.size;
    // A splash is fully shown when the next begins to fade in.
    ASSERT_TRUE(s.game.runUntil([&] { return intro.showing == k + 1; }, 300)) << name;
    ASSERT_TRUE(s.drawn());
    EXPECT_TRUE(s.texts().empty()) << name << ": a text over the splash";
    const Picture shot = s.game.shot();
    ASSERT_FALSE(shot.rgba.empty());
    int x0 = shot.w, y0 = shot.h, x1 = -1, y1 = -1;
    for (int y = 0; y < shot.h; y++)
      for (int x = 0; x < shot.w; x++) {
        const uint8_t* c = shot.at(x, y);
        if (std::max({c[0], c[1], c[2]}) <= 8) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    ASSERT_GE(x1, x0) << name << ": nothing drawn";
    // The picture fitted to the screen: its full width or its full height, centred.
    const OE::Image& image = *intro.splashes[k].image;
    const double k0 = double(image.w) / double(image.h);
    const double fw = std::min(double(shot.w), k0 * shot.h), fh = fw / k0;
    const double fx = (shot.w - fw) / 2, fy = (shot.h - fh) / 2;
    EXPECT_NEAR(x0, fx, 2.0) << name;
    EXPECT_NEAR(x1 + 1, fx + fw, 2.0) << name;
    EXPECT_NEAR(y0, fy, 2.0) << name;
    EXPECT_NEAR(y1 + 1, fy + fh, 2.0) << name;
    EXPECT_NEAR(double(x1 + 1 - x0) / double(y1 + 1 - y0), k0, 0.01 * k0) << name << ": the splash is stretched";
  }
  ASSERT_TRUE(s.game.runUntil(InMenu, 300)) << "the intro ends in the menu";
}

void MenuScreens(Screens& s) {
  s.pointerAway();
  ASSERT_TRUE(s.game.step(30));
  ASSERT_TRUE(s.drawn());
  s.check("menu", s.texts());
  SunIsRound(s);
  // The four captions stand in one column.
  const std::vector<DrawnText> captions = s.texts(IsCaption);
  int column = 0;
  for (const DrawnText& t : captions) {
    if (t.style == &Menu.welcomeStyle) continue;
    const float x = 0.5f * (t.rect.min.x + t.rect.max.x), play = Menu.playPos.x;
    EXPECT_NEAR(x, play, 0.01f) << "\"" << t.text << "\" is off the play caption's column at " << s.size;
    column++;
  }
  EXPECT_EQ(column, 4) << s.size;

  CheckMenuWindow(s, "options", Menu.optionsPos, Menu.optionsWindow, Menu.optionsWindow.visible);
  Menu.optionsWindow.visible = 0;
  Menu.optionsWindow.fadeOut();
  ASSERT_TRUE(s.game.step(40));
  CheckMenuWindow(s, "credits", Menu.creditsPos, Menu.creditsWindow, Menu.creditsWindow.visible);
  Menu.creditsWindow.visible = 0;
  Menu.creditsWindow.fadeOut();
  ASSERT_TRUE(s.game.step(40));
  CheckMenuWindow(s, "profiles", OE::Vec2(0, 0.95f - 0.01f), Menu.profilesWindow.window, Menu.profilesWindow.visible);
  Menu.profilesWindow.visible = 0;
  Menu.profilesWindow.window.fadeOut();
  ASSERT_TRUE(s.game.step(40));
}

// The painted border of a story frame picture, its four sides.
std::vector<LayoutMark> FrameBorder(const Sprite& frame) {
  return {{"the frame's top border", PartOf(frame, 0, 0, 1, 0.045f)},
          {"the frame's bottom border", PartOf(frame, 0, 0.955f, 1, 1)},
          {"the frame's left border", PartOf(frame, 0, 0, 0.034f, 1)},
          {"the frame's right border", PartOf(frame, 0.966f, 0, 1, 1)}};
}

// Scene 0 step by step: the frame picture and the captions shown with it.
void StoryScreens(Screens& s) {
  ASSERT_TRUE(InCutScene());
  SVGame::StateCutScene& c = CutScene;
  for (int step = 0; step <= 11; step++) {
    ASSERT_TRUE(s.game.runUntil([&] { return c.steps[0].step == step && !c.steps[0].transition; }, 200)) << step;
    // The first step waits for the screen's fade from the menu.
    ASSERT_TRUE(s.game.step(step == 0 ? 30 : 5));
    ASSERT_TRUE(s.drawn());
    const Sprite& frame = c.scene0[step <= 3 ? 0 : 7];
    std::vector<DrawnText> list = s.texts();
    static const std::vector<std::vector<int>> CAPTIONS = {{3}, {4}, {5}, {6}, {9}, {11}, {12}, {13}, {14}, {15}, {16}, {18}};
    for (int k : CAPTIONS[size_t(step)])
      list.push_back(PictureText("caption A" + std::to_string(k), c.scene0[k]));
    if (step == 2) {
      // The old park's sign, painted on its picture: read like a text, in its cream paint.
      DrawnText sign;
      sign.text = "the old park's sign";
      sign.rect = PartOf(c.scene0[2], 0.3f, 0.167f, 0.7f, 0.283f);
      sign.color = OE::Color(0xf4, 0xe4, 0xc0, 255);
      list.push_back(sign);
    }
    // The frame picture's field, inside its painted border, which no text crosses.
    const OE::Rect fr = PartOf(frame, 0.034f, 0.045f, 0.966f, 0.955f);
    s.check("story step " + std::to_string(step), list,
            {{"story frame", fr, [](const DrawnText& t) { return !t.measureContrast; }, 0.0f}},
            FrameBorder(frame));
    if (step < 11) {
      s.pointerAway();
      s.game.click(0, 1);
      ASSERT_TRUE(s.game.step(2));
    }
  }
  s.game.click(0, 1);
  ASSERT_TRUE(s.game.runUntil(InGame, 200));
}

bool BoardStyle(const DrawnText& t) {
  return t.style == &GameScreen.board.titleStyle || t.style == &GameScreen.board.textStyle;
}

void CheckBoard(Screens& s, const std::string& name, OE::Int b) {
  SVGame::GameBoard& board = GameScreen.board;
  ASSERT_TRUE(s.game.runUntil([&] { return board.current == b && board.active && board.idle(); }, 300)) << name;
  ASSERT_TRUE(s.game.step(5));
  ASSERT_TRUE(s.drawn());
  const Sprite& sp = *board.currentSprite();
  // The board picture's inner field, inside its painted border, and its decorative rule.
  std::vector<LayoutMark> marks;
  if (b == 0) marks.push_back({"the board's rule", PartOf(sp, 0.16f, 0.76f, 0.84f, 0.81f)});
  std::vector<DrawnText> list = s.texts(BoardStyle);
  // A line beside a picture starts at its edge: a text may touch a picture, not cross it.
  auto picture = [](const std::string& what, const Sprite& p) {
    DrawnText t = PictureText(what, p);
    t.rect.extend(-0.002f);
    return t;
  };
  if (b == 1) {
    // The task-done board's hearts, and the pictures beside its lines: the rating's icon, and
    // the bonus board beside the happy-animals line. The pictures lie on the board too.
    marks.push_back({"the left heart", PartOf(sp, 0.08f, 0.8f, 0.16f, 0.9f)});
    marks.push_back({"the right heart", PartOf(sp, 0.84f, 0.8f, 0.92f, 0.9f)});
    list.push_back(picture("the rating icon", board.icon));
    if (board.lines[2].length && board.sprites.count > 3) list.push_back(picture("the bonus board", board.sprites[3]));
  }
  if (b == 2) {
    // The time-up board's crosses and its icon, below its two lines and above the last.
    marks.push_back({"the left cross", PartOf(sp, 0.08f, 0.86f, 0.14f, 0.945f)});
    marks.push_back({"the right cross", PartOf(sp, 0.86f, 0.86f, 0.92f, 0.945f)});
    list.push_back(picture("the icon", board.icon));
  }
  auto held = [](const DrawnText& t) { return BoardStyle(t) || !t.measureContrast; };
  s.check(name, list, {{"board", PartOf(sp, 0.06f, 0.08f, 0.94f, 0.92f), held, 0.0f}}, marks);
}

// The task completed as a player completes it, its goal earned in time: the task-done board
// with every bonus line the game writes (the rating's, the earnings', the happy animals' beside
// the bonus board, the time's).
void TaskDoneBoard(Screens& s) {
  SVGame::Gplay::Player& p = GameScreen.player;
  p.earnings = 4 * p.taskCashGoal();
  ASSERT_TRUE(s.game.runUntil([] { return GameScreen.taskDoneBoard != 0; }, 60)) << "the task is not completed";
  const SVGame::GameBoard& board = GameScreen.board;
  ASSERT_EQ(board.current, SVGame::BOARD_TASK_DONE);
  for (int i = 0; i < 4; i++) EXPECT_GT(board.lines[i].length, 0) << "bonus line " << i << " at " << s.size;
  CheckBoard(s, "task-done board", SVGame::BOARD_TASK_DONE);
}

// The task board's lines say what the task asks: its amount from the visitors and the park's
// upkeep on top, the two adding up to the goal the heads-up display counts towards.
void TaskBoardSaysTheRule(Screens& s) {
  const SVGame::Gplay::Task* t = GameScreen.player.task();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->cashGoals.count, 2);
  const int earn = t->cashGoals[0], upkeep = t->cashGoals[1];
  EXPECT_EQ(earn, 500) << "the first task's EarnCash";
  EXPECT_GT(upkeep, 0);
  EXPECT_EQ(earn + upkeep, GameScreen.player.taskCashGoal());
  std::vector<std::string> lines;
  for (const DrawnText& d : s.texts(BoardStyle)) lines.push_back(d.text);
  const std::vector<std::string> expected = {"Your task", "Earn " + std::to_string(earn) + " coins from the visitors",
                                             "Earn " + std::to_string(upkeep) + " coins more for the park's upkeep",
                                             "Click to continue"};
  EXPECT_EQ(lines, expected);
}

bool HudStyle(const DrawnText& t) {
  const SVGame::Gplay::Hud& h = GameScreen.hud;
  return t.style == &h.earnedStyle || t.style == &h.goalStyle || t.style == &h.clockStyle;
}

void HudScreen(Screens& s) {
  SVGame::Gplay::Hud& h = GameScreen.hud;
  ASSERT_TRUE(s.game.runUntil([&] { return !h.levelStart && !GameScreen.board.active; }, 300));
  ASSERT_TRUE(s.game.step(10));
  ASSERT_TRUE(s.drawn());
  const Sprite& panel = h.graphics[SVGame::Gplay::HUD_GFX_PANEL];
  std::vector<LayoutMark> marks;
  // The two rules drawn between the panel's lines.
  const float m = h.earnedPos.y - (h.earnedPos.y - h.goalPos.y) * 0.55f;  // where the rules run
  marks.push_back({"the money rule", OE::Rect(h.earnedPos.x - 0.2f, m - 0.002f, h.earnedPos.x + 0.2f, m + 0.002f)});
  marks.push_back({"the clock rule", OE::Rect(h.clockX[0] - 0.04f, m - 0.002f, h.clockX[2] + 0.04f, m + 0.002f)});
  const std::vector<DrawnText> hud =
      s.texts([](const DrawnText& t) { return t.style != &GameScreen.tutorial.hintStyle; });
  s.check("game screen", hud, {{"money and time panel", SpriteRect(panel), HudStyle, 0.01f}}, marks);
  // The heads-up display's pictures and buttons, each clear of the others: the money panel, the
  // menu button, the mood button, the route bar (with the boat and the stop pointer on it) and
  // the area buttons.
  std::vector<std::pair<std::string, OE::Rect>> parts = {
      {"the money panel", SpriteRect(panel)},
      {"the menu button", SpriteRect(h.graphics[SVGame::Gplay::HUD_GFX_MENU])},
      {"the mood button", SpriteRect(h.moodIcon())},
      {"the route bar", SpriteRect(h.gps.sprite(0))}};
  for (int i = 0; i < h.gps.entries.count; i++)
    if (h.gps.entryActive[i]) parts.push_back({"area button " + std::to_string(i), SpriteRect(h.gps.entries[i])});
  EXPECT_GE(parts.size(), 6u) << "the first task's area buttons at " << s.size;
  for (size_t i = 0; i < parts.size(); i++)
    for (size_t j = i + 1; j < parts.size(); j++)
      if (RectsOverlap(parts[i].second, parts[j].second))
        s.failures.push_back("game screen at " + s.size + ": " + parts[i].first + " " + Describe(parts[i].second) +
                             " overlaps " + parts[j].first + " " + Describe(parts[j].second));
  // A long queue: every waiting tourist's icon clear of the buttons, the bar and the panel.
  const int queue = std::max<int>(10, GameScreen.world.tourists.count);
  Sprite icon = h.graphics[SVGame::Gplay::HUD_GFX_TOURIST];
  for (int i = 1; i <= queue; i++) {
    const OE::Vec2 p = h.touristIconPos(i);
    icon.x = p.x, icon.y = p.y;
    const OE::Rect r = SpriteRect(icon);
    for (const auto& part : parts)
      if (RectsOverlap(r, part.second))
        s.failures.push_back("game screen at " + s.size + ": waiting tourist " + std::to_string(i) + " " +
                             Describe(r) + " lies under " + part.first + " " + Describe(part.second));
  }
  // The area buttons with their food and care icons shown, at rest and under the pointer: each
  // icon clear of every button and of every count's plate; the counts solid and clear on their
  // plates.
  SVGame::Gplay::HudGps& gps = h.gps;
  // Each active area's button gets its icon from the park: a hungry animal (food) in the
  // first, a bed asking for care in the others.
  std::vector<int> active;
  for (int i = 0; i < gps.entries.count; i++)
    if (gps.entryActive[i]) active.push_back(i);
  auto food = [&](int i) { return !active.empty() && i == active[0]; };
  for (int i : active) {
    SVGame::Gplay::Area& a = GameScreen.world.areas[i];
    if (food(i)) {
      ASSERT_GT(a.animalSector()->animals.count, 0);
      a.animalSector()->animals[0].foodRequests = 1;
    } else {
      ASSERT_GT(a.plantSector()->plants.count, 0);
      a.plantSector()->plants[0].careNeeded = 1;
    }
  }
  for (int hover = -1; hover < gps.entries.count; hover++) {
    if (hover >= 0 && !gps.entryActive[hover]) continue;
    const std::string when = hover < 0 ? "at rest" : "with the pointer on area button " + std::to_string(hover);
    if (hover >= 0) s.game.movePointer(gps.entries[hover].x, gps.entries[hover].y);
    ASSERT_TRUE(s.game.step(40));
    ASSERT_TRUE(s.drawn());
    std::vector<std::pair<std::string, OE::Rect>> buttons;
    for (int i = 0; i < gps.entries.count; i++)
      if (gps.entryActive[i]) {
        buttons.push_back({"area button " + std::to_string(i), SpriteRect(gps.entries[i])});
        buttons.push_back({"the count of area button " + std::to_string(i), gps.countRect(i)});
      }
    for (int i = 0; i < gps.entries.count; i++) {
      if (!gps.entryActive[i]) continue;
      const Sprite& icon = food(i) ? gps.foodIcons[i] : gps.careIcons[i];
      const std::string what = std::string(food(i) ? "the food icon" : "the care icon") + " of area " + std::to_string(i);
      if (icon.color.a < 250) {
        s.failures.push_back("game screen at " + s.size + " " + when + ": " + what + " is not shown");
        continue;
      }
      for (const auto& b : buttons)
        if (RectsOverlap(SpriteRect(icon), b.second))
          s.failures.push_back("game screen at " + s.size + " " + when + ": " + what + " " + Describe(SpriteRect(icon)) +
                               " overlaps " + b.first + " " + Describe(b.second));
    }
    const std::vector<DrawnText> counts = s.texts([&](const DrawnText& t) { return t.style == &gps.textStyle; });
    EXPECT_FALSE(counts.empty()) << "no count drawn at " << s.size;
    s.check("area buttons " + when, counts, {}, {}, CLEAR_CONTRAST);
    const Picture shot = s.game.shot();
    for (const DrawnText& t : counts)
      if (t.color.a >= 250 && !SolidStrokes(shot, t))
        s.failures.push_back("game screen at " + s.size + " " + when + ": the count \"" + t.text + "\" " +
                             Describe(t.rect) + " is drawn in outlines, no stroke 3 pixels wide");
  }
  s.pointerAway();
  for (int i : active) {
    SVGame::Gplay::Area& a = GameScreen.world.areas[i];
    if (food(i))
      a.animalSector()->animals[0].foodRequests = 0;
    else
      a.plantSector()->plants[0].careNeeded = 0;
  }
  ASSERT_TRUE(s.game.step(40));
  ASSERT_TRUE(s.drawn());

  const std::string goal = "Goal: " + std::to_string(GameScreen.player.taskCashGoal()) + " coins";
  EXPECT_TRUE(std::any_of(hud.begin(), hud.end(), [&](const DrawnText& t) { return t.text == goal; })) << goal;

  // The tutorial's first step over the park: its picture and the hint that skips it.
  const SVGame::Gplay::Tutorial& tour = GameScreen.tutorial;
  ASSERT_TRUE(tour.enabled);
  std::vector<DrawnText> tutorial =
      s.texts([](const DrawnText& t) { return t.style == &GameScreen.tutorial.hintStyle; });
  const Sprite* picture = GameScreen.tutorial.picture(tour.step);
  ASSERT_NE(picture, nullptr);
  // The hint lies in the picture's bubble, below its words.
  s.check("tutorial", tutorial, {{"tutorial bubble", SpriteRect(*picture), [](const DrawnText&) { return true; }, 0.0f}});
  s.check("tutorial picture", {PictureText("tutorial picture", *picture)});

  // A cash change: its note, frame by frame through its drop and at rest, and its amount keep
  // clear of the route bar, the money panel, the menu button and the area buttons.
  GameScreen.player.cash += 65;
  const Sprite& note = h.graphics[SVGame::Gplay::HUD_GFX_NOTE];
  int frames = 0;
  bool shown = false;
  for (; frames < 120 && (!shown || h.deltaStage != 3); frames++) {
    ASSERT_TRUE(s.drawn());
    shown = shown || h.deltaStage == 2;
    std::vector<std::pair<std::string, OE::Rect>> drawn;
    if (h.deltas.count && note.color.a > 0) drawn.push_back({"the cash note", SpriteRect(note)});
    for (const DrawnText& t : s.texts([&](const DrawnText& t) { return t.style == &h.amountStyle && t.color.a > 0; }))
      drawn.push_back({"\"" + t.text + "\"", t.rect});
    for (const auto& d : drawn)
      for (const auto& part : parts)
        if (RectsOverlap(d.second, part.second))
          s.failures.push_back("game screen at " + s.size + ", frame " + std::to_string(frames) + " of a cash change (" +
                               std::to_string(h.deltaStage) + "): " + d.first + " " + Describe(d.second) +
                               " crosses " + part.first + " " + Describe(part.second));
    // At rest, the amount over the park reads clearly.
    if (h.deltaStage == 2 && h.deltaTimer > 500) {
      s.check("cash change over the park",
              s.texts([&](const DrawnText& t) { return t.style == &h.amountStyle && t.color.a > 0; }), {}, {},
              CLEAR_CONTRAST);
      break;
    }
  }
  EXPECT_TRUE(shown) << "no cash note shown at " << s.size;
}

void PopupScreen(Screens& s) {
  // The tutorial's first step holds the pop-up back: a click begins its tour.
  SVGame::Gplay::Tutorial& tour = GameScreen.tutorial;
  if (tour.enabled && tour.step == 0) {
    s.click(OE::Vec2(0.2f, -0.2f));
    ASSERT_TRUE(s.game.runUntil([&] { return tour.step == 1; }, 120));
  }
  s.game.tapKey(OS::DIK_ESCAPE);
  SVGame::MessagePopup& p = GameScreen.popup;
  ASSERT_TRUE(s.game.runUntil([&] { return p.visible && !p.opening && !p.closing; }, 120));
  ASSERT_TRUE(s.game.step(5));
  s.pointerAway();
  ASSERT_TRUE(s.drawn());
  auto popupText = [](const DrawnText& t) {
    const SVGame::MessagePopup& q = GameScreen.popup;
    return t.style == &q.resumeStyle || t.style == &q.quitStyle || t.style == &q.saveStyle;
  };
  s.check("pause pop-up", s.texts(popupText), {{"pop-up", SpriteRect(p), popupText, 0.01f}}, {}, CLEAR_CONTRAST);
  s.click(p.resumePos);
  ASSERT_TRUE(s.game.runUntil([&] { return !p.visible; }, 120));
}

bool MapPanelText(const DrawnText& t) {
  return t.style >= &MapScreen.mapPanel.styles[0] && t.style <= &MapScreen.mapPanel.styles[4];
}

// The map as the task-done board's click leaves the park for it: the next task set, the cash the
// task left carried over, the park kept. Each task from the second to the eighth opens the map
// with its hint, whose lines lie in the message panel.
void MapAfterTask(Screens& s, int carried) {
  GameScreen.carryCash = carried;
  GameScreen.nextLevel();
  GameScreen.clearOnLeave = 0;
  MapScreen.game = &GameScreen;
  MapScreen.state.set(SVGame::StateMenu::FADE, true);
  ASSERT_TRUE(s.game.runUntil(InMap, 5));
  SVGame::MapPanel& p = MapScreen.mapPanel;
  const std::string hint = "map hint of task " + std::to_string(GameScreen.player.currentTask);
  ASSERT_TRUE(p.messageMode) << hint << ": none shown";
  ASSERT_TRUE(s.game.runUntil([&] { return p.messagePanel.alphaDone; }, 200)) << hint;
  s.pointerAway();
  ASSERT_TRUE(s.game.step(5));
  ASSERT_TRUE(s.drawn());
  s.check(hint, s.texts(), {{"message panel", SpriteRect(p.messagePanel), MapPanelText, 0.01f}});
  s.click(OE::Vec2(p.messagePanel.x, p.messagePanel.y));
  ASSERT_TRUE(s.game.runUntil([&] { return !p.messageMode && p.panel.alphaDone && p.messagePanel.alphaDone; }, 200))
      << hint;
}

// An offer of the page opened by its button: the panel's title, lines, labels and values inside
// the panel, crossing none of its buttons, its title picture or its level dots; then closed.
void CheckOffer(Screens& s, const std::string& name, const Sprite& button) {
  SVGame::MapPanel& p = MapScreen.mapPanel;
  s.click(OE::Vec2(button.x, button.y));
  ASSERT_TRUE(p.visible) << name << ": its button opened no panel";
  ASSERT_TRUE(s.game.runUntil([&] { return p.panel.alphaDone; }, 60)) << name;
  s.pointerAway();
  ASSERT_TRUE(s.game.step(5));
  ASSERT_TRUE(s.drawn());
  std::vector<LayoutMark> marks = {{"the close button", SpriteRect(p.closeButton)}};
  if (p.showAction) marks.push_back({"the action button", SpriteRect(p.actionButton)});
  if (p.titleAsPicture) marks.push_back({"the title picture", SpriteRect(p.titlePicture)});
  if (p.showLevel) {
    // The row of dots as the panel draws it, right-aligned at the upgrade label's row.
    const float w = p.dotFull.screenWidth(), h = p.dotFull.screenHeight();
    const float first = p.panel.x + 0.38f * p.panel.screenWidth() - SVGame::MapPanel::LEVEL_DOTS * w;
    const float y = p.dotFull.y;
    marks.push_back({"the level dots", OE::Rect(first - 0.5f * w, y - 0.5f * h,
                                                first + (SVGame::MapPanel::LEVEL_DOTS - 0.5f) * w, y + 0.5f * h)});
  }
  s.check(name, s.texts(MapPanelText), {{"panel", SpriteRect(p.panel), MapPanelText, 0.01f}}, marks);
  s.click(OE::Vec2(p.closeButton.x, p.closeButton.y));
  ASSERT_TRUE(s.game.runUntil([&] { return !p.visible && p.panel.alphaDone; }, 60)) << name << ": not closed";
}

// The map between the tasks, each task's hint; at the eighth task (every area may be visited,
// the assistant, feeding and building buttons shown) each page with its offers: an area's next
// level, the assistant of an active area, the boat's next level and the three buildings.
void MapScreens(Screens& s) {
  const int carried = 25000;  // enough for every offer: each shows its buy button
  for (int task = 1; task <= 7; task++) {
    if (task > 1) {
      // Back to the park through the map's back button, which starts the task's level.
      s.click(OE::Vec2(MapScreen.upgradeIcons[10].x, MapScreen.upgradeIcons[10].y));
      ASSERT_TRUE(s.game.runUntil(InGame, 5)) << "the back button";
    }
    MapAfterTask(s, carried);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(GameScreen.player.currentTask, task);
  }
  std::vector<OE::UInt> pages;
  for (int i = 0; i < 6; i++) {
    s.pointerAway();
    ASSERT_TRUE(s.game.step(20));
    ASSERT_TRUE(s.drawn());
    const OE::UInt shown = MapScreen.currentPage;
    pages.push_back(shown);
    const std::string page = "map page " + std::to_string(shown);
    s.check(page, s.texts(), {}, {{"the cash icon", SpriteRect(MapScreen.upgradeIcons[11])}});
    if (shown < SVGame::StateMap::PARK_PAGE) {
      const SVGame::Gplay::Area* a = MapScreen.area(OE::Int(shown));
      ASSERT_NE(a, nullptr) << page;
      // The next level is offered while the area's level list holds one.
      const OE::Int next = MapScreen.pageAreaActive ? OE::Int(MapScreen.pageAreaLevel) + 1 : 0;
      const OE::Int listed = MapScreen.pageAreaActive ? next : 1;
      if (next <= 2 && listed < a->levels.count) CheckOffer(s, page + " level offer", MapScreen.upgradeIcons[next]);
      if (MapScreen.pageAreaActive) CheckOffer(s, page + " assistant offer", MapScreen.upgradeIcons[6]);
    } else {
      if (MapScreen.boatStep < 2) CheckOffer(s, page + " boat offer", MapScreen.upgradeIcons[16 + MapScreen.boatStep]);
      static const char* const BUILDINGS[] = {"stall", "bar", "vet"};
      for (int b = 0; b < 3; b++)
        CheckOffer(s, page + " " + BUILDINGS[b] + " offer", MapScreen.upgradeIcons[21 + b]);
    }
    if (::testing::Test::HasFatalFailure()) return;
    s.click(OE::Vec2(MapScreen.mapSprites[2].x, MapScreen.mapSprites[2].y));
  }
  // The right arrow visits every area (each may be visited at this task) and the park.
  EXPECT_EQ(pages, (std::vector<OE::UInt>{0, 1, 2, 3, 4, 5}));
}


// A first start: the profile-name window opens over the menu; its title, the typed name and
// its button lie inside it.
void NameWindowScreen(Screens& s) {
  SVGame::ProfileNameWindow& w = Menu.nameWindow;
  ASSERT_TRUE(w.visible) << "no profile: the name window opens";
  ASSERT_TRUE(s.game.step(40));
  s.click(WidgetCentre(w.nameLine));
  OS::InjectText("Zawadi");
  ASSERT_TRUE(s.game.step(20));
  s.pointerAway();
  ASSERT_TRUE(s.drawn());
  const std::vector<DrawnText> list = s.texts([](const DrawnText& t) { return !IsCaption(t); });
  s.check("profile name", list, {{"profile name window", w.rect, [](const DrawnText&) { return true; }, 0.03f}});
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const DrawnText& t) { return t.text == "Zawadi"; }))
      << "the typed name is drawn at " << s.size;
  s.click(WidgetCentre(w.okButton));
  ASSERT_FALSE(w.visible) << "the name is taken";
}

// The closing story step by step: each step's picture inside the story's frame and the screen.
void ClosingStoryScreens(Screens& s) {
  SVGame::StateCutScene& c = CutScene;
  // As the end of the opening story starts it for a completed game.
  c.steps[1] = SVGame::CutSceneSteps();
  c.start(1);
  ASSERT_TRUE(s.game.runUntil(InCutScene, 60));
  ASSERT_EQ(c.scene, 1);
  for (int step = 0; step <= SVGame::StateCutScene::SCENE1_END; step++) {
    ASSERT_TRUE(s.game.runUntil([&] { return c.steps[1].step == step && !c.steps[1].transition; }, 200)) << step;
    ASSERT_TRUE(s.game.step(step == 0 ? 30 : 5));
    ASSERT_TRUE(s.drawn());
    std::vector<DrawnText> list = s.texts();
    list.push_back(PictureText("picture B" + std::to_string(step + 1), c.scene1[step + 1]));
    s.check("closing story step " + std::to_string(step), list,
            {{"story frame", SpriteRect(c.scene1[0]), [](const DrawnText& t) { return !t.measureContrast; }, 0.0f}},
            FrameBorder(c.scene1[0]));
    if (step < SVGame::StateCutScene::SCENE1_END) {
      s.pointerAway();
      s.game.click(0, 1);
      ASSERT_TRUE(s.game.step(2));
    }
  }
}

}  // namespace

// Every screen on the way through a new game at each size: the menu and its windows, the
// opening story step by step, the task board, the park with its heads-up display, the pause
// pop-up, the task-done board with its bonus board and the time-up board, then the map screen
// between the tasks: each task's hint, each page and its offers.
TEST(ScreenLayout, EveryScreenAtFiveSizes) {
  if (!InGameChild()) {
    for (const Size& z : SIZES) {
      GameSandbox box;
      ConfigValues v;
      v.width = z.w, v.height = z.h;
      box.write("home/Savanora/Config.dat", Config(v));
      box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
      // A desktop larger than every size, so that none is cut down to it.
      EXPECT_TRUE(box.run({"OE_OFFSCREEN_DESKTOP=2560x1600"})) << z.w << " x " << z.h;
    }
    return;
  }
  Screens s;
  s.game.drawEvery = 1000;
  ASSERT_TRUE(s.game.start());
  s.size = std::to_string(OE::D.resW) + "x" + std::to_string(OE::D.resH);
  const std::vector<std::string> sizes = {"1024x768", "1280x1024", "1280x800", "1920x1080", "1280x720"};
  ASSERT_NE(std::find(sizes.begin(), sizes.end(), s.size), sizes.end()) << s.size;
  s.game.tapKey(OS::DIK_RETURN, 1);
  ASSERT_TRUE(s.game.runUntil(InMenu, 20));
  MenuScreens(s);
  s.click(Menu.playPos);
  ASSERT_TRUE(s.game.runUntil(InCutScene, 20));
  StoryScreens(s);
  CheckBoard(s, "task board", SVGame::BOARD_TASK_START);
  TaskBoardSaysTheRule(s);
  s.click(OE::Vec2(GameScreen.board.currentSprite()->x, GameScreen.board.currentSprite()->y));
  HudScreen(s);
  PopupScreen(s);
  TaskDoneBoard(s);
  GameScreen.board.show(2);
  CheckBoard(s, "time-up board", 2);
  GameScreen.board.hide();
  MapScreens(s);
  EXPECT_TRUE(s.failures.empty()) << Joined(s.failures);
  (void)s.game.stop();
}

// Off that path: the intro's splashes and the profile-name window of a first start (no profile
// yet), and the closing story that a completed game shows.
TEST(ScreenLayout, FirstStartAndClosingStoryAtFiveSizes) {
  if (!InGameChild()) {
    for (const Size& z : SIZES) {
      GameSandbox box;
      ConfigValues v;
      v.width = z.w, v.height = z.h;
      box.write("home/Savanora/Config.dat", Config(v));
      EXPECT_TRUE(box.run({"OE_OFFSCREEN_DESKTOP=2560x1600"})) << z.w << " x " << z.h;
    }
    return;
  }
  Screens s;
  s.game.drawEvery = 1000;
  ASSERT_TRUE(s.game.start());
  s.size = std::to_string(OE::D.resW) + "x" + std::to_string(OE::D.resH);
  IntroScreens(s);
  NameWindowScreen(s);
  ClosingStoryScreens(s);
  EXPECT_TRUE(s.failures.empty()) << Joined(s.failures);
  (void)s.game.stop();
}
