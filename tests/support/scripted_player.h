#pragma once

// A scripted player on the headless game (game_harness.h). It acts only through pushed input
// (pointer moves, clicks, keys, typed text), finds its targets from the game's own objects
// (world positions projected with the engine's projection, sprite and GUI rectangles), and
// records what it pushes as a replay (replay.h) that plays the same run again.
//
// ReplayInput is the input side: every event goes to the harness and into the replay, and every
// frame runs through it (one logic frame, drawn only as the harness's drawEvery says) followed
// by the run's own per-frame checks. ScriptedPlayer is the careful player of the park: each
// act() does the first thing on its list that is due, or waits one frame.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/display.h"
#include "engine/gui/gui_obj.h"
#include "engine/gui/window.h"
#include "engine/math/vec.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "game/frame/hud.h"
#include "game/frame/localization.h"
#include "game/frame/state_game.h"
#include "game/park/area_sector.h"
#include "game/park/park_steps.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"
#include "platform/os/event_inject.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"
#include "tests/support/replay.h"

namespace TestSupport {

// The screen centre of a widget in a window (the window's client origin plus the widget's
// rectangle).
inline OE::Vec2 WidgetCentre(const OE::GuiObj& o) {
  const auto* w = static_cast<const OE::Window*>(o.parent);
  const OE::Vec2 origin(w->client.min.x, w->client.max.y);
  return origin + (o.rect.min + o.rect.max) * 0.5f;
}

class ReplayInput {
 public:
  GameHarness& game;
  Replay record;                  // what was pushed, frames counted from the harness's start
  std::function<void()> afterFrame;  // the run's checks, after every frame

  explicit ReplayInput(GameHarness& g) : game(g) {
    record.seed = g.seed;
    record.stepMs = g.stepMs;
  }

  // ---- input for the frame about to run, or `inFrames` frames later
  void move(OE::Vec2 p, int inFrames = 0) {
    game.movePointer(p.x, p.y, inFrames);
    ReplayEvent e;
    e.kind = ReplayEvent::Move, e.x = p.x, e.y = p.y;
    add(e, inFrames);
  }
  void button(int b, bool down, int inFrames = 0) {
    game.button(b, down, inFrames);
    ReplayEvent e;
    e.kind = ReplayEvent::Button, e.code = b, e.down = down;
    add(e, inFrames);
  }
  void key(int scanCode, bool down, int inFrames = 0) {
    game.key(scanCode, down, inFrames);
    ReplayEvent e;
    e.kind = ReplayEvent::Key, e.code = scanCode, e.down = down;
    add(e, inFrames);
  }
  void text(const std::string& typed, int inFrames = 0) {
    ReplayEvent e;
    e.kind = ReplayEvent::Text, e.text = typed;
    add(e, inFrames);
    texts_.push_back(record.events.back());
  }
  void tapKey(int scanCode, int inFrames = 0) {
    key(scanCode, true, inFrames);
    key(scanCode, false, inFrames + 1);
  }
  // The frame about to run (`inFrames` frames later) drawn whatever drawEvery says: a draw places
  // the sprites and widgets that later clicks hit.
  void draw(int inFrames = 0) {
    game.drawFrames.insert(game.frames + 1 + inFrames);
    ReplayEvent e;
    e.kind = ReplayEvent::Draw;
    add(e, inFrames);
  }
  // Clicks as a person makes them. By default the pointer moves to p, the button is pushed in
  // the next frame and released in the one after. With oneFrameClicks the move, the push and
  // the release all fall into one frame, as a quick click (or a slow frame) gives them.
  bool oneFrameClicks = false;
  // The click at p queued; the frames it needs.
  int queueClick(OE::Vec2 p) {
    move(p);
    if (oneFrameClicks) {
      button(0, true);
      button(0, false);
      return 2;
    }
    button(0, true, 1);
    button(0, false, 2);
    return 3;
  }
  bool clickAt(OE::Vec2 p) { return frames(queueClick(p)); }

  // One logic frame with the checks after it; false when the loop ended or a check failed
  // fatally.
  bool frame() {
    const int next = game.frames + 1;
    for (size_t i = 0; i < texts_.size(); i++)
      if (texts_[i].frame == next) OS::InjectText(texts_[i].text.c_str());
    if (!game.runUntil([] { return true; }, 1)) return false;
    if (afterFrame) afterFrame();
    return !::testing::Test::HasFatalFailure();
  }
  bool frames(int n) {
    for (int i = 0; i < n; i++)
      if (!frame()) return false;
    return true;
  }
  template <typename Pred>
  ::testing::AssertionResult until(Pred pred, int maxFrames) {
    for (int i = 0; i < maxFrames; i++) {
      if (!frame()) return ::testing::AssertionFailure() << "the run ended at frame " << game.frames;
      if (pred()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not within " << maxFrames << " frames (frame " << game.frames << ")";
  }

  // A recorded replay pushed again: every event queued for its frame, then the frames run to
  // the replay's end. Call right after the harness's start.
  ::testing::AssertionResult play(const Replay& r) {
    if (r.seed != game.seed || r.stepMs != game.stepMs)
      return ::testing::AssertionFailure() << "the harness runs another seed or step than the replay";
    for (const ReplayEvent& e : r.events) {
      const int inFrames = e.frame - game.frames - 1;
      if (inFrames < 0) return ::testing::AssertionFailure() << "an event of frame " << e.frame << " is past";
      switch (e.kind) {
        case ReplayEvent::Move: move(OE::Vec2(e.x, e.y), inFrames); break;
        case ReplayEvent::Button: button(e.code, e.down, inFrames); break;
        case ReplayEvent::Key: key(e.code, e.down, inFrames); break;
        case ReplayEvent::Text: text(e.text, inFrames); break;
        case ReplayEvent::Draw: draw(inFrames); break;
      }
    }
    while (game.frames < r.frames)
      if (!frame()) return ::testing::AssertionFailure() << "the run ended at frame " << game.frames;
    return ::testing::AssertionSuccess();
  }

  // The replay of what was pushed, lasting the frames run so far.
  Replay recorded() const {
    Replay r = record;
    r.frames = game.frames;
    return r;
  }

 private:
  std::vector<ReplayEvent> texts_;

  void add(ReplayEvent e, int inFrames) {
    e.frame = game.frames + 1 + inFrames;
    // Kept in frame order (an event queued for later goes after those queued before it for the
    // same frame, as the harness pushes them).
    auto at = record.events.end();
    while (at != record.events.begin() && (at - 1)->frame > e.frame) --at;
    record.events.insert(at, e);
  }
};

// The careful player of the park. Each act() does the first thing of its list that is due and
// can be done from what the screen shows, or moves the view to where something is due, or
// waits one frame. Targets come from the game's objects: world positions projected to the
// screen, sprite rectangles, the sectors' bed rectangles; a target off the screen, in the
// camera's edge-scroll zone or under a HUD button is not clicked (the view moves first).
class ScriptedPlayer {
 public:
  enum Behaviour : unsigned {
    WATER = 1,   // water a plant asking for care: the well, then the plant's care icon
    FRUIT = 2,   // carry a fruit to a hungry animal outside
    BOARD = 4,   // board a queued tourist whose wished area has animals out
    BOAT = 8,    // send the boat when its seats are taken (or nobody else waits)
    PLANT = 16,  // plant a withered bed when the task's earnings pay for it
    PESTS = 32,  // chase a perched parrot or a visiting hyena with five clicks
    VET = 64,    // send the vet when an animal is sick
    FOCUS = 128,  // move the view (GPS panel, overview button) to where something is due
    TUTORIAL = 256,  // follow the running tutorial page
    DRINK = 512,  // hand a drink from the bar to the queued tourist that waited longest
    ALL = 1023,
  };

  ReplayInput& in;
  unsigned behaviours = ALL;
  // World to screen; by default the engine's projection with the camera the game set last.
  std::function<OE::Vec2(const OE::Vec&)> project = [](const OE::Vec& p) { return OE::PosToScreen(p); };
  // The park is on the screen and takes the player's input; by default the game screen is current.
  std::function<bool()> parkShown = [] { return OE::CurrentState == &SVGame::GameScreen.state; };

  int waterings = 0, feedings = 0, boardings = 0, trips = 0, plantings = 0, chases = 0, vetCalls = 0, focuses = 0;
  int drinks = 0;
  // Frames the boat waits for more passengers after the last one sat down.
  int boatWaitFrames = 600;
  // Game time between one action and the next, as a person looks and moves the mouse.
  int thinkMs = 0;
  // Every (page, step) the tutorial entered while this player ran, in order.
  std::vector<std::pair<int, int>> tutorialSteps;

  explicit ScriptedPlayer(ReplayInput& i) : in(i) {}

  static SVGame::StateGame& screen() { return SVGame::GameScreen; }
  SVGame::Gplay::World& world() const { return SVGame::GameScreen.world; }
  SVGame::Gplay::Player& player() const { return SVGame::GameScreen.player; }
  SVGame::Gplay::Tutorial& tutorial() const { return SVGame::GameScreen.tutorial; }
  SVGame::Gplay::Hud& hud() const { return SVGame::GameScreen.hud; }

  OE::Int touristsIn(OE::Int state) const {
    OE::Int n = 0;
    for (OE::Int i = 0; i < world().tourists.count; i++) n += world().tourists[i].state == state;
    return n;
  }
  OE::Int seated() const {
    OE::Int n = 0;
    for (OE::Int s = 0; s < SVGame::Gplay::BOAT_SEATS; s++) n += world().boat.seatTaken[s];
    return n;
  }

  // One frame, noting the tutorial's steps.
  bool frame() {
    const bool more = in.frame();
    noteStep();
    return more;
  }
  bool frames(int n) {
    for (int i = 0; i < n; i++)
      if (!frame()) return false;
    return true;
  }
  bool clickAt(OE::Vec2 p) { return frames(in.queueClick(p)); }

  // The first due action of the list, else one frame of waiting; false when the run ended or
  // a check failed fatally.
  bool act() {
    noteStep();
    watchBoat();
    if (!parkShown()) return frame();
    if (OE::CurrentState == &screen().state &&
        (screen().taskStartBoard || screen().taskDoneBoard || screen().allTasksDoneBoard || screen().levelEnded ||
         screen().popup.visible || screen().paused))
      return frame();
    if ((behaviours & TUTORIAL) && tutorial().enabled) return tutorialAct();
    if (in.game.clockMs < readyAt_) return frame();
    if ((behaviours & PESTS) && pests()) return acted();
    if ((behaviours & FRUIT) && fruit()) return acted();
    if ((behaviours & VET) && vet()) return acted();
    if ((behaviours & BOARD) && board()) return acted();
    if ((behaviours & BOAT) && boat()) return acted();
    if ((behaviours & DRINK) && drink()) return acted();
    if ((behaviours & WATER) && water()) return acted();
    if ((behaviours & PLANT) && plant()) return acted();
    if ((behaviours & FOCUS) && focus()) return acted();
    return frame();
  }

  // act() for the next `n` frames; false when the run ended or a check failed fatally.
  bool actFor(int n) {
    const int end = in.game.frames + n;
    while (in.game.frames < end)
      if (!act()) return false;
    return true;
  }

  // Follows the running tutorial page by page to the tutorial's end: each step's arrow and
  // hold say what to do (the park page ends by a click on its hint when it is back at step 0
  // after its last step). Fails when the tutorial still runs after maxFrames. When given,
  // atEveryStep runs once at each step the tutorial enters, as soon as the step has settled.
  ::testing::AssertionResult followTutorial(int maxFrames,
                                            const std::function<::testing::AssertionResult()>& atEveryStep = {}) {
    const int end = in.game.frames + maxFrames;
    size_t handled = tutorialSteps.size();
    while (tutorial().enabled && in.game.frames < end) {
      noteStep();
      if (atEveryStep && tutorialSteps.size() > handled && !tutorial().finishing && tutorial().nextStep == 0) {
        auto r = atEveryStep();
        if (!r) return r << " (page " << tutorial().page << " step " << tutorial().step << ")";
        noteStep();
        handled = tutorialSteps.size();
        continue;
      }
      if (!tutorialAct()) return ::testing::AssertionFailure() << "the run ended at frame " << in.game.frames;
    }
    if (tutorial().enabled)
      return ::testing::AssertionFailure() << "the tutorial still runs at page " << tutorial().page << " step "
                                           << tutorial().step << " after " << maxFrames << " frames";
    return ::testing::AssertionSuccess();
  }

  // Plays the current task (a running tutorial followed first) until its completion board
  // shows; fails when the time runs out or after maxFrames.
  ::testing::AssertionResult playTask(int maxFrames) {
    const int end = in.game.frames + maxFrames;
    const OE::Int task = player().currentTask;
    while (in.game.frames < end) {
      if (screen().taskDoneBoard && player().currentTask == task) return ::testing::AssertionSuccess();
      if (screen().levelEnded)
        return ::testing::AssertionFailure() << "the time of task " << task << " ran out: earnings "
                                             << player().earnings << " of " << player().taskCashGoal() << ", "
                                             << boardings << " boardings, " << trips << " trips, " << waterings
                                             << " waterings, " << feedings << " feedings, " << plantings
                                             << " plantings, " << chases << " chases";
      if (screen().taskStartBoard) {
        if (!clickBoard()) return ::testing::AssertionFailure() << "the run ended at frame " << in.game.frames;
        continue;
      }
      if (!act()) return ::testing::AssertionFailure() << "the run ended at frame " << in.game.frames;
    }
    return ::testing::AssertionFailure() << "task " << task << " not completed within " << maxFrames
                                         << " frames: earnings " << player().earnings << " of "
                                         << player().taskCashGoal();
  }

  // The board showing is clicked away once it takes clicks.
  bool clickBoard() {
    const SVGame::GameBoard& b = screen().board;
    const SVGame::Sprite* s = b.currentSprite();
    if (!b.idle() || !s || s->screenWidth() <= 0) return frame();
    return clickAt(OE::Vec2(s->x, s->y));
  }

  // ---- what the screen shows

  // Within the screen and out of the camera's edge-scroll zones.
  static bool OnScreen(OE::Vec2 p) {
    float bx = 0.05f, by = 0.05f;
    if (const SVGame::GameCameraMode* m = SVGame::GameScreen.camera.mode()) bx = m->borderX, by = m->borderY;
    bx = std::max(bx, 0.01f) + 0.01f, by = std::max(by, 0.01f) + 0.01f;
    return std::fabs(p.x) < OE::D.w - bx && std::fabs(p.y) < OE::D.h - by;
  }
  static bool Shown(const SVGame::Sprite& s) { return s.screenWidth() > 0 && s.screenHeight() > 0; }
  static bool Inside(const SVGame::Sprite& s, OE::Vec2 p) {
    if (!Shown(s)) return false;
    const OE::Vec2 tl = s.screenTopLeft(), br = s.screenBottomRight();
    return tl.x <= p.x && p.x <= br.x && br.y <= p.y && p.y <= tl.y;
  }
  // A HUD button (the GPS panel's area buttons, the menu button, the overview button) lies
  // under the point: a click there would go to it.
  bool hudCovers(OE::Vec2 p) const {
    SVGame::Gplay::Hud& h = hud();
    for (OE::Int i = 0; i < h.gps.entries.count && i < h.gps.entryActive.count; i++)
      if (h.gps.entryActive[i] && Inside(h.gps.entries[i], p)) return true;
    return Inside(h.gfx(SVGame::Gplay::HUD_GFX_MENU), p) || Inside(h.moodIcon(), p) ||
           Inside(h.gps.sprite(0), p) || Inside(h.gfx(SVGame::Gplay::HUD_GFX_PANEL), p);
  }
  bool clickable(OE::Vec2 p) const { return OnScreen(p) && !hudCovers(p); }

  // ---- moving the view

  // The camera's flight ended (or a short while passed).
  bool settle() {
    for (int i = 0; i < 90 && !screen().camera.arrived; i++)
      if (!frame()) return false;
    return frames(2);
  }

  // Area a shown close up through its GPS panel button; false when the button cannot be used.
  bool goTo(OE::Int a) {
    SVGame::Gplay::HudGps& gps = hud().gps;
    if (a < 0 || a >= gps.entries.count || a >= gps.entryActive.count || !gps.entryActive[a]) return false;
    const SVGame::Sprite& button = gps.entries[a];
    if (!Shown(button)) return false;
    clickAt(hudPoint(button));
    if (player().selectedArea == a) focuses++;
    restPointer();
    return settle();
  }

  // Back to the overview of the harbour through the mood button.
  bool overview() {
    const SVGame::Sprite& mood = hud().moodIcon();
    if (!Shown(mood)) return false;
    clickAt(hudPoint(mood));
    restPointer();
    return settle();
  }

  // A point where a click changes nothing in the park: not on a HUD button, a bed, an icon,
  // the well, a tourist's bubble, the boat, a pest or the tutorial's hint.
  OE::Vec2 quietSpot() const {
    for (int gy = 0; gy <= 8; gy++)
      for (int gx = 0; gx <= 8; gx++) {
        const float fx = (gx % 2 ? -1.0f : 1.0f) * float((gx + 1) / 2) / 5.0f;
        const float fy = (gy % 2 ? -1.0f : 1.0f) * float((gy + 1) / 2) / 5.0f;
        const OE::Vec2 p(fx * OE::D.w, fy * OE::D.h);
        if (clickable(p) && quiet(p)) return p;
      }
    return OE::Vec2(0, 0);
  }

 private:
  bool ok() const { return !::testing::Test::HasFatalFailure(); }
  bool acted() {
    readyAt_ = in.game.clockMs + thinkMs;
    return ok();
  }
  long long readyAt_ = 0;

  void noteStep() {
    const SVGame::Gplay::Tutorial& t = tutorial();
    if (!t.enabled || t.finishing) return;
    const std::pair<int, int> now(int(t.page), int(t.step));
    if (tutorialSteps.empty() || tutorialSteps.back() != now) tutorialSteps.push_back(now);
  }

  SVGame::Gplay::Area* areaAt(OE::Int a) const {
    return a >= 0 && a < 5 && a < world().areas.count ? &world().areas[a] : nullptr;
  }
  SVGame::Gplay::Area* area() const { return areaAt(player().selectedArea); }

  // A point of a HUD button where the click reaches nothing of the park (the park sees every
  // click too: a button over the boat would also send the boat off); its centre when none.
  OE::Vec2 hudPoint(const SVGame::Sprite& s) const {
    const OE::Vec2 tl = s.screenTopLeft(), br = s.screenBottomRight();
    for (int k = 0; k < 26; k++) {
      const float fx = k == 0 ? 0.5f : 0.1f + 0.2f * float((k - 1) % 5);
      const float fy = k == 0 ? 0.5f : 0.1f + 0.2f * float((k - 1) / 5 % 5);
      const OE::Vec2 p(tl.x + (br.x - tl.x) * fx, br.y + (tl.y - br.y) * fy);
      if (quiet(p)) return p;
    }
    return OE::Vec2(s.x, s.y);
  }

  // The pointer off the HUD and out of the scroll zones, over nothing the player clicks.
  void restPointer() { in.move(quietSpot()); }

  bool quiet(OE::Vec2 p) const {
    using namespace SVGame::Gplay;
    const Tutorial& t = tutorial();
    if (t.enabled && t.page == 0 && t.step == 0 && overHint(p)) return false;
    if (const Area* a = area()) {
      if (const AreaSector* s = a->plantSector()) {
        for (OE::Int u = 0; u < s->points.count; u++) {
          OE::Vec2 tl, br;
          s->pointRect(u, tl, br);
          if (tl.x <= p.x && p.x <= br.x && br.y <= p.y && p.y <= tl.y) return false;
        }
        for (OE::Int u = 0; u < s->plants.count; u++)
          if (Inside(s->plants[u].careIcon, p) || Inside(s->plants[u].fruitIcon, p)) return false;
      }
      if (inWell(*a, p)) return false;
    }
    for (OE::Int i = 0; i < world().tourists.count; i++)
      if (Inside(world().tourists[i].wishBubble, p)) return false;
    OE::Vec2 tl, br;
    if (boatRect(tl, br) && tl.x <= p.x && p.x <= br.x && br.y <= p.y && p.y <= tl.y) return false;
    for (OE::Int i = 0; i < world().areas.count; i++) {
      const OE::Vec2 q = project(world().areas[i].parrot.body.position), h = project(world().areas[i].hyena.body.position);
      if ((q - p).length() < 0.18f || (h - p).length() < 0.18f) return false;
    }
    if (world().vet.bought && Inside(world().vet.icon, p)) return false;
    if (world().bar.built && Inside(world().bar.icon, p)) return false;
    return true;
  }

  bool overHint(OE::Vec2 p) const {
    const SVGame::Gplay::Tutorial& t = tutorial();
    const float halfW = 0.5f * t.hintStyle.textWidth(SVGame::Localization::text(SVGame::Gplay::TUTORIAL_HINT_TEXT));
    const float halfH = 0.5f * t.hintStyle.size.y;
    return std::fabs(p.x - t.hintPos.x) <= halfW + 0.02f && std::fabs(p.y - t.hintPos.y) <= halfH + 0.02f;
  }

  OE::Vec2 wellCentre(const SVGame::Gplay::Area& a) const {
    const OE::Vec2 w = project(a.well.position);
    return OE::Vec2(w.x + (a.wellLeftTopX + a.wellRightBottomX) / 2, w.y + (a.wellLeftTopY + a.wellRightBottomY) / 2);
  }
  bool inWell(const SVGame::Gplay::Area& a, OE::Vec2 p) const {
    const OE::Vec2 w = project(a.well.position);
    return w.x + a.wellLeftTopX <= p.x && p.x <= w.x + a.wellRightBottomX && w.y + a.wellRightBottomY <= p.y &&
           p.y <= w.y + a.wellLeftTopY;
  }

  // The boat's screen rectangle: its mesh box projected at its position.
  bool boatRect(OE::Vec2& tl, OE::Vec2& br) const {
    const SVGame::Gplay::Boat& b = world().boat;
    const OE::Mesh* m = b.body.mesh();
    if (!m) return false;
    return SVGame::Gplay::BoxScreenRect(
        m->box,
        [&](const OE::Vec& corner, OE::Vec2& s) {
          s = project(corner + b.body.position);
          return true;
        },
        tl, br);
  }
  // A point of the boat's rectangle that can be clicked: its centre, else a point of a grid.
  bool boatPoint(OE::Vec2& at) const {
    OE::Vec2 tl, br;
    if (!boatRect(tl, br)) return false;
    for (int k = 0; k < 25; k++) {
      const float fx = k == 0 ? 0.5f : 0.1f + 0.2f * float((k - 1) % 5);
      const float fy = k == 0 ? 0.5f : 0.1f + 0.2f * float((k - 1) / 5 % 5);
      const OE::Vec2 p(tl.x + (br.x - tl.x) * fx, br.y + (tl.y - br.y) * fy);
      if (clickable(p)) return at = p, true;
    }
    return false;
  }

  // A point of bed u's rectangle that the sector's hit test gives to u (an earlier bed's
  // rectangle may overlap it) and that can be clicked.
  bool bedPoint(const SVGame::Gplay::AreaSector& s, OE::Int u, OE::Vec2& at) const {
    OE::Vec2 tl, br;
    s.pointRect(u, tl, br);
    if (br.x <= tl.x || tl.y <= br.y) return false;
    for (int k = 0; k < 26; k++) {
      const float fx = k == 0 ? 0.5f : 0.1f + 0.2f * float((k - 1) % 5);
      const float fy = k == 0 ? 0.5f : 0.1f + 0.2f * float((k - 1) / 5 % 5);
      const OE::Vec2 p(tl.x + (br.x - tl.x) * fx, br.y + (tl.y - br.y) * fy);
      if (!clickable(p)) continue;
      bool earlier = false;
      for (OE::Int v = 0; v < u && !earlier; v++) {
        OE::Vec2 a, b;
        s.pointRect(v, a, b);
        earlier = a.x <= p.x && p.x <= b.x && b.y <= p.y && p.y <= a.y;
      }
      if (!earlier) return at = p, true;
    }
    return false;
  }

  // ---- the park's needs

  // Something of the player's list is due in area i: a pest to chase, a plant asking for
  // care, a hungry animal outside and a fruit to carry, a withered bed the earnings pay for.
  bool needs(OE::Int i) const {
    using namespace SVGame::Gplay;
    const Area* a = areaAt(i);
    if (!a || !a->active) return false;
    if ((behaviours & PESTS) && (a->parrot.state == 1 || a->parrot.state == 2 || a->hyena.state == 1 || a->hyena.state == 2))
      return true;
    const AreaSector* plants = a->plantSector();
    const AreaSector* animals = a->animalSector();
    if (!plants) return false;
    bool fruit = false;
    for (OE::Int u = 0; u < plants->plants.count; u++) {
      const Plant& p = plants->plants[u];
      if (((behaviours & WATER) && p.careNeeded) || ((behaviours & PLANT) && plantable(*a, u))) return true;
      fruit = fruit || (p.hasFruit && !p.parrotOn);
    }
    if ((behaviours & FRUIT) && fruit && animals)
      for (OE::Int u = 0; u < animals->animals.count; u++)
        if (animals->animals[u].state == 2 && animals->animals[u].foodRequests > 0) return true;
    return false;
  }

  // Bed u is withered and the earnings pay for it.
  bool plantable(const SVGame::Gplay::Area& a, OE::Int u) const {
    const SVGame::Gplay::AreaSector* s = a.plantSector();
    return s && u < s->plants.count && u < s->points.count && s->plants[u].state == 2 &&
           player().earnings >= a.replantPrice;
  }

  // The area most in need: pests first, then hungry animals, then the rest, lowest index
  // first among equals.
  OE::Int neediest() const {
    using namespace SVGame::Gplay;
    for (int pass = 0; pass < 3; pass++)
      for (OE::Int i = 0; i < 5; i++) {
        const Area* a = areaAt(i);
        if (!a || !a->active || !needs(i)) continue;
        const bool pest = a->parrot.state == 2 || a->hyena.state == 2;
        bool hungry = false;
        if (const AreaSector* s = a->animalSector())
          for (OE::Int u = 0; u < s->animals.count; u++)
            hungry = hungry || (s->animals[u].state == 2 && s->animals[u].foodRequests > 0);
        if ((pass == 0 && pest) || (pass == 1 && hungry) || pass == 2) return i;
      }
    return -1;
  }

  bool focus() {
    const OE::Int shown = player().selectedArea;
    // Tourists waiting for the boat are seen from the overview.
    if (shown != 5 && wantsHarbour()) return overview();
    if (needs(shown)) return false;
    const OE::Int next = neediest();
    if (next >= 0 && next != shown) return goTo(next);
    return false;
  }

  // Boarding or sending the boat is due and the view is elsewhere.
  bool wantsHarbour() const {
    if (!(behaviours & (BOARD | BOAT))) return false;
    return boardingDue() || departureDue();
  }

  // ---- the actions

  bool water() {
    using namespace SVGame::Gplay;
    Area* a = area();
    AreaSector* plants = a ? a->plantSector() : nullptr;
    if (!plants) return false;
    for (OE::Int u = 0; u < plants->plants.count; u++) {
      Plant& p = plants->plants[u];
      if (!p.careNeeded || !Shown(p.careIcon) || !clickable(OE::Vec2(p.careIcon.x, p.careIcon.y))) continue;
      if (player().wateringTarget >= 0 && player().wateringTarget != u) continue;
      const OE::Vec2 well = wellCentre(*a);
      if (!clickable(well)) return false;
      clickAt(well);
      clickAt(OE::Vec2(p.careIcon.x, p.careIcon.y));
      // Tended: the can is empty (it was not poured away, the icon took it).
      if (!player().carryingWater) waterings++;
      // Water no plant took is poured away by a click off the plants: the well's own.
      if (player().carryingWater) clickAt(well);
      return true;
    }
    return false;
  }

  bool fruit() {
    using namespace SVGame::Gplay;
    Area* a = area();
    AreaSector* animals = a ? a->animalSector() : nullptr;
    AreaSector* plants = a ? a->plantSector() : nullptr;
    if (!animals || !plants) return false;
    for (OE::Int i = 0; i < animals->animals.count; i++) {
      Animal& x = animals->animals[i];
      if (x.foodRequests == 0 || x.state != 2 || !clickable(project(x.body.position))) continue;
      for (OE::Int u = 0; u < plants->plants.count; u++) {
        Plant& p = plants->plants[u];
        if (!p.hasFruit || p.parrotOn || p.dragged || p.flyBack || !Shown(p.fruitIcon) ||
            !clickable(OE::Vec2(p.fruitIcon.x, p.fruitIcon.y)))
          continue;
        const OE::UInt before = x.foodRequests;
        clickAt(OE::Vec2(p.fruitIcon.x, p.fruitIcon.y));
        if (player().carriedFruit < 0) return true;
        in.move(project(x.body.position));
        frame();
        clickAt(project(x.body.position));
        if (x.foodRequests < before) feedings++;
        return true;
      }
    }
    return false;
  }

  bool plant() {
    using namespace SVGame::Gplay;
    Area* a = area();
    AreaSector* plants = a ? a->plantSector() : nullptr;
    if (!plants || player().carryingWater) return false;
    for (OE::Int u = 0; u < plants->plants.count && u < plants->points.count; u++) {
      if (!plantable(*a, u)) continue;
      OE::Vec2 at;
      if (!bedPoint(*plants, u, at)) continue;
      clickAt(at);
      if (plants->plants[u].state != 2) plantings++;
      restPointer();
      return true;
    }
    return false;
  }

  // Five clicks on a perched parrot or a visiting hyena of the shown area.
  bool pests() {
    using namespace SVGame::Gplay;
    Area* a = area();
    if (!a) return false;
    const bool parrot = a->parrot.state == 2, hyena = a->hyena.state == 2;
    if (!parrot && !hyena) return false;
    const OE::Int& state = parrot ? a->parrot.state : a->hyena.state;
    const OE::Vec& at = parrot ? a->parrot.body.position : a->hyena.body.position;
    if (!clickable(project(at))) return false;
    for (int k = 0; k < 6 && state == 2; k++) clickAt(project(at));
    if (state != 2) chases++;
    restPointer();
    return true;
  }

  bool vet() {
    using namespace SVGame::Gplay;
    Vet& v = world().vet;
    Boat& b = world().boat;
    if (!v.bought || v.state != 1 || !b.atStart || b.isFull() || v.targetAnimal() < 0 || touristsIn(2) > 0) return false;
    if (!Shown(v.icon) || !clickable(OE::Vec2(v.icon.x, v.icon.y))) return false;
    clickAt(OE::Vec2(v.icon.x, v.icon.y));
    if (v.state == 2) vetCalls++;
    restPointer();
    return true;
  }

  // Queued, its wish bubble up, and its wished area has animals out.
  bool boardable(const SVGame::Gplay::Tourist& t) const {
    if (t.state != 4 || !Shown(t.wishBubble)) return false;
    return t.wish < 0 || t.wish >= world().areas.count || world().areas[t.wish].activeAnimals() > 0;
  }
  bool boatTakesSeats() const {
    const SVGame::Gplay::Boat& b = world().boat;
    return b.atStart && !b.moving && !b.isFull() && touristsIn(2) == 0 && world().vet.state != 2 &&
           world().vet.state != 3;
  }
  bool boardingDue() const {
    if (!(behaviours & BOARD) || !boatTakesSeats()) return false;
    for (OE::Int i = 0; i < world().tourists.count; i++)
      if (boardable(world().tourists[i])) return true;
    return false;
  }
  // The boat leaves full; not full, it waits for more tourists (a seated passenger loses no
  // patience, and a trip takes about a minute), boatWaitFrames after the last passenger sat
  // down.
  bool departureDue() const {
    using namespace SVGame::Gplay;
    const Boat& b = world().boat;
    if (!(behaviours & BOAT) || !b.atStart || b.moving || seated() == 0 ||
        touristsIn(2) + touristsIn(5) + touristsIn(6) > 0 || world().vet.state == 2 || world().vet.state == 3)
      return false;
    const int waited = boatWaitFrom < 0 ? 0 : in.game.frames - boatWaitFrom;
    if (b.isFull()) return true;
    if (boardingDue()) return false;
    return waited >= boatWaitFrames;
  }

  int boatWaitFrom = -1;  // the frame the waiting boat took its first passenger

  // The wait counts while passengers sit and nobody is boarding.
  void watchBoat() {
    if (seated() == 0 || !world().boat.atStart || touristsIn(2) + touristsIn(5) + touristsIn(6) > 0)
      boatWaitFrom = -1;
    else if (boatWaitFrom < 0)
      boatWaitFrom = in.game.frames;
  }

  // Happy tourists first (they pay the most), and among them one wishing an area the boat
  // already stops at (the trip stays short); else the first in list order.
  bool board() {
    using namespace SVGame::Gplay;
    if (!boardingDue()) return false;
    const Boat& b = world().boat;
    for (int pass = 0; pass < 4; pass++)
    for (OE::Int i = 0; i < world().tourists.count; i++) {
      Tourist& t = world().tourists[i];
      if (!boardable(t)) continue;
      bool sameStop = false;
      for (OE::UInt k = 0; k < b.seatCount && k < OE::UInt(BOAT_SEATS); k++)
        sameStop = sameStop || (b.seatTaken[k] && b.seatStop[k] == t.wish);
      if ((pass == 0 || pass == 1) && t.mood < 2) continue;
      if ((pass == 0 || pass == 2) && !sameStop) continue;
      const OE::Vec2 at(t.wishBubble.x, t.wishBubble.y);
      if (!clickable(at)) continue;
      clickAt(at);
      if (t.state == 2) boardings++;
      restPointer();
      return true;
    }
    return false;
  }

  bool boat() { return departureDue() && sendBoat(); }

  // A click on the boat (false when no point of it can be clicked).
  bool sendBoat() {
    OE::Vec2 at;
    if (!boatPoint(at)) return false;
    clickAt(at);
    if (world().boat.moving) trips++;
    restPointer();
    return true;
  }

  // ---- the tutorial

  // One thing the running tutorial step asks for, or a frame of waiting.
  bool tutorialAct() {
    using namespace SVGame::Gplay;
    Tutorial& t = tutorial();
    noteStep();
    if (!t.enabled || t.finishing || t.nextStep != 0) return frame();
    switch (t.page) {
      case 0: return parkStep(t);
      case 1: return clickAt(quietSpot());
      case 2: return barStep(t);
      case 3: return vetStep(t);
      default: return frame();
    }
  }

  // Waits up to n frames for the tutorial to leave (page, step); true when it did.
  bool stepLeft(int n) {
    const OE::Int page = tutorial().page, step = tutorial().step;
    for (int i = 0; i < n; i++) {
      const SVGame::Gplay::Tutorial& t = tutorial();
      if (!t.enabled || t.page != page || t.step != step || t.nextStep != 0) return true;
      if (!frame()) return false;
    }
    return true;
  }

  bool parkStep(SVGame::Gplay::Tutorial& t) {
    using namespace SVGame::Gplay;
    Area* park = areaAt(0);
    Plant* bed = nullptr;
    if (AreaSector* s = park ? park->plantSector() : nullptr)
      if (TUTORIAL_PLANT < s->plants.count) bed = &s->plants[TUTORIAL_PLANT];
    switch (t.step) {
      case 0:
        // After the page's last step the hint ends the tutorial; before, a click goes on.
        if (seenStep(17)) {
          in.move(t.hintPos);
          frame();
          return clickAt(t.hintPos);
        }
        clickAt(quietSpot());
        return stepLeft(5);
      case 1: {
        // The pop-up through the menu button, closed again with Escape.
        const SVGame::Sprite& menu = hud().gfx(HUD_GFX_MENU);
        if (!Shown(menu)) return frame();
        clickAt(hudPoint(menu));
        for (int i = 0; i < 60 && screen().popup.visible && screen().popup.opening; i++) frame();
        if (screen().popup.visible) {
          in.tapKey(OS::DIK_ESCAPE);
          frames(2);
          for (int i = 0; i < 90 && screen().popup.visible; i++) frame();
        }
        restPointer();
        return stepLeft(5);
      }
      case 2:
      case 4:
        return goTo(t.step == 2 ? 0 : 4) ? stepLeft(5) : frame();
      case 3:
      case 5: {
        const OE::Int k = t.step == 3 ? 0 : 4;
        if (player().selectedArea != k) return goTo(k) || frame();
        Area* a = areaAt(k);
        AreaSector* s = a ? a->plantSector() : nullptr;
        OE::Vec2 at;
        if (!s || !bedPoint(*s, TUTORIAL_PLANT, at)) return frame();
        clickAt(at);
        if (s->plants[TUTORIAL_PLANT].state != 2) plantings++;
        restPointer();
        return stepLeft(5);
      }
      case 6:
        return overview() ? stepLeft(5) : frame();
      case 7: {
        Tourist* first = world().tourists.count ? &world().tourists[0] : nullptr;
        if (!first || first->state != 4 || !Shown(first->wishBubble) || !boatTakesSeats()) return frame();
        const OE::Vec2 at(first->wishBubble.x, first->wishBubble.y);
        if (!clickable(at)) return frame();
        clickAt(at);
        if (first->state == 2) boardings++;
        restPointer();
        return stepLeft(5);
      }
      case 9: {
        if (touristsIn(2) + touristsIn(5) + touristsIn(6) > 0 || !world().boat.atStart) return frame();
        if (!sendBoat()) return frame();
        return stepLeft(5);
      }
      case 10:
      case 11:
        if (player().selectedArea != 0) return goTo(0) || frame();
        if (!bed || !bed->careNeeded) return frame();
        return water() ? stepLeft(5) : frame();
      case 12:
        if (player().selectedArea != 0) return goTo(0) || frame();
        return fruit() ? stepLeft(5) : frame();
      case 15: {
        if (player().selectedArea != 0) return goTo(0) || frame();
        if (!park || park->parrot.state != 2) return frame();
        return pests() ? stepLeft(5) : frame();
      }
      default:  // 8, 13, 14, 16, 17: a click goes on
        clickAt(quietSpot());
        return stepLeft(5);
    }
  }

  bool seenStep(int s) const {
    for (const auto& p : tutorialSteps)
      if (p.first == 0 && p.second == s) return true;
    return false;
  }

  // The bar page: a click, then the drink carried from the bar to a queued tourist.
  bool barStep(SVGame::Gplay::Tutorial& t) {
    using namespace SVGame::Gplay;
    if (t.step == 0) {
      clickAt(quietSpot());
      return stepLeft(5);
    }
    if (player().selectedArea != 5) return overview() || frame();
    Bar& bar = world().bar;
    Tourist* to = nullptr;
    for (OE::Int i = 0; i < world().tourists.count && !to; i++) {
      Tourist& x = world().tourists[i];
      if (x.state == 4 && Shown(x.wishBubble) && clickable(OE::Vec2(x.wishBubble.x, x.wishBubble.y))) to = &x;
    }
    if (!bar.ready || !to || touristsIn(2) > 0 || !Shown(bar.icon)) return frame();
    switch (handDrink(*to)) {
      case Hand::NONE: return frame();
      case Hand::PICKED: return true;
      default: return stepLeft(5);
    }
  }

  enum class Hand { NONE, PICKED, HANDED };
  // The bar's drink picked up (when it is not carried yet) and handed to tourist `to`: NONE
  // when the icon cannot be clicked, PICKED when the click on it did not pick it up.
  Hand handDrink(const SVGame::Gplay::Tourist& to) {
    SVGame::Gplay::Bar& bar = world().bar;
    if (!bar.carried) {
      const OE::Vec2 icon(bar.icon.x, bar.icon.y);
      if (!clickable(icon)) return Hand::NONE;
      clickAt(icon);
      if (!bar.carried) return Hand::PICKED;
    }
    const OE::Vec2 at(to.wishBubble.x, to.wishBubble.y);
    in.move(at);
    frame();
    clickAt(at);
    if (bar.served || !bar.ready) drinks++;
    restPointer();
    return Hand::HANDED;
  }

  // At the harbour, a ready drink for the queued tourist that waited longest, once it waited
  // half its patience (its wait starts over, happy again); a drink carried with nobody to take
  // it is put back.
  bool drink() {
    using namespace SVGame::Gplay;
    Bar& bar = world().bar;
    if (!bar.built || !bar.ready || bar.served || player().selectedArea != 5 || !Shown(bar.icon)) return false;
    const Tourist* to = nullptr;
    for (OE::Int i = 0; i < world().tourists.count; i++) {
      const Tourist& x = world().tourists[i];
      if (x.state != 4 || !Shown(x.wishBubble) || 2 * OE::Int(x.queueTimer) < Level.TouristQueueTime) continue;
      if (!clickable(OE::Vec2(x.wishBubble.x, x.wishBubble.y))) continue;
      if (!to || x.queueTimer > to->queueTimer) to = &x;
    }
    if (to) return handDrink(*to) != Hand::NONE;
    if (!bar.carried) return false;
    clickAt(quietSpot());
    return true;
  }

  // The vet page: a click, the vet sent off from home, then the boat sent once the vet sits.
  bool vetStep(SVGame::Gplay::Tutorial& t) {
    using namespace SVGame::Gplay;
    Vet& v = world().vet;
    if (t.step == 0) {
      clickAt(quietSpot());
      return stepLeft(5);
    }
    if (player().selectedArea != 5) return overview() || frame();
    if (t.step == 1) {
      if (v.state != 1 || !world().boat.atStart || world().boat.isFull() || !Shown(v.icon)) return frame();
      const OE::Vec2 icon(v.icon.x, v.icon.y);
      if (!clickable(icon)) return frame();
      clickAt(icon);
      if (v.state == 2) vetCalls++;
      restPointer();
      return stepLeft(5);
    }
    if (v.state == 2 || v.state == 3 || touristsIn(2) + touristsIn(5) + touristsIn(6) > 0 || !world().boat.atStart)
      return frame();
    if (!sendBoat()) return frame();
    return stepLeft(5);
  }
};

// A new game on the game screen, reached by pushing the committed first-start replay
// ("new_game.replay" beside the test: the intro skipped, a profile named, Play, the opening
// story), then its task board clicked away: the tutorial waits at page 0 step 0. The park's
// invariants and the ledger are checked after every frame; logic frames, a draw every 30th.
class NewGameRun {
 public:
  GameHarness game;
  ReplayInput in{game};
  ParkLedger ledger;
  ScriptedPlayer player{in};

  // A run that stopped early still deletes the game before the program's exit.
  ~NewGameRun() { game.stop(); }

  ::testing::AssertionResult start(const std::string& firstStart) {
    Replay r;
    std::string why;
    if (!ReadReplay(ReadFile(firstStart), r, &why)) return ::testing::AssertionFailure() << firstStart << ": " << why;
    game.drawEvery = 30;
    game.seed = r.seed, game.stepMs = r.stepMs;
    in.record.seed = r.seed, in.record.stepMs = r.stepMs;
    in.afterFrame = [this] {
      ASSERT_TRUE(ParkInvariantsHold(SVGame::GameScreen.world)) << "frame " << game.frames;
      ASSERT_TRUE(ledger.afterFrame()) << "frame " << game.frames;
    };
    if (!game.start()) return ::testing::AssertionFailure() << "the game did not start";
    auto played = in.play(r);
    if (!played) return played;
    if (OE::CurrentState != &SVGame::GameScreen.state) return ::testing::AssertionFailure() << "not on the game screen";
    auto shown = in.until([] { return SVGame::GameScreen.taskStartBoard && SVGame::GameScreen.board.idle(); }, 300);
    if (!shown) return shown << " (the task board)";
    while (SVGame::GameScreen.taskStartBoard && game.frames < r.frames + 600)
      if (!player.clickBoard()) return ::testing::AssertionFailure() << "the run ended";
    if (SVGame::GameScreen.taskStartBoard) return ::testing::AssertionFailure() << "the task board stays";
    const SVGame::Gplay::Tutorial& t = SVGame::GameScreen.tutorial;
    if (!t.enabled || t.page != 0 || t.step != 0) return ::testing::AssertionFailure() << "the tutorial is not at its start";
    return ::testing::AssertionSuccess();
  }
};

}  // namespace TestSupport
