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

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/gui_obj.h"
#include "engine/gui/window.h"
#include "engine/math/vec.h"
#include "engine/render/camera.h"
#include "game/frame/hud.h"
#include "game/frame/state_game.h"
#include "game/park/area_sector.h"
#include "game/park/world.h"
#include "platform/os/event_inject.h"
#include "tests/support/game_harness.h"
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
  // The pointer to p, the button pushed in the next frame and released in the one after; three
  // frames run.
  bool clickAt(OE::Vec2 p) {
    move(p);
    button(0, true, 1);
    button(0, false, 2);
    return frames(3);
  }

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

// The careful player of the park.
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
    FOCUS = 128,  // go to another area (its GPS panel button) when the shown one needs nothing
    ALL = 255,
  };

  ReplayInput& in;
  unsigned behaviours = ALL;
  // World to screen; by default the engine's projection with the camera the game set last.
  std::function<OE::Vec2(const OE::Vec&)> project = [](const OE::Vec& p) { return OE::PosToScreen(p); };

  int waterings = 0, feedings = 0, boardings = 0, trips = 0, plantings = 0, chases = 0, vetCalls = 0, focuses = 0;

  explicit ScriptedPlayer(ReplayInput& i) : in(i) {}

  SVGame::Gplay::World& world() const { return SVGame::GameScreen.world; }
  SVGame::Gplay::Player& player() const { return SVGame::GameScreen.player; }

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

  // The first due action of the list (water, fruit, plant, pests, vet, board, boat), else one
  // frame of waiting; false when the run ended.
  bool act() {
    if ((behaviours & WATER) && water()) return ok();
    if ((behaviours & FRUIT) && fruit()) return ok();
    if ((behaviours & PLANT) && plant()) return ok();
    if ((behaviours & PESTS) && pests()) return ok();
    if ((behaviours & VET) && vet()) return ok();
    if ((behaviours & BOARD) && board()) return ok();
    if ((behaviours & BOAT) && boat()) return ok();
    if ((behaviours & FOCUS) && focus()) return ok();
    return in.frame();
  }

 private:
  bool ok() const { return !::testing::Test::HasFatalFailure(); }

  SVGame::Gplay::Area* area() const {
    const OE::Int a = player().selectedArea;
    return a >= 0 && a < 5 && a < world().areas.count ? &world().areas[a] : nullptr;
  }

  static bool Shown(const SVGame::Sprite& s) { return s.screenWidth() > 0; }

  // Something of the player's list is due in area i: a plant asks for care, a hungry animal
  // outside and a fruit to carry, or a withered bed the earnings pay for.
  bool needs(OE::Int i) const {
    using namespace SVGame::Gplay;
    if (i < 0 || i >= 5 || i >= world().areas.count || !world().areas[i].active) return false;
    const Area& a = world().areas[i];
    const AreaSector* plants = a.plantSector();
    const AreaSector* animals = a.animalSector();
    if (!plants) return false;
    bool fruit = false;
    for (OE::Int u = 0; u < plants->plants.count; u++) {
      const Plant& p = plants->plants[u];
      if (((behaviours & WATER) && p.careNeeded) ||
          ((behaviours & PLANT) && p.state == 2 && player().earnings >= a.replantPrice))
        return true;
      fruit = fruit || (p.hasFruit && !p.parrotOn);
    }
    if ((behaviours & FRUIT) && fruit && animals)
      for (OE::Int u = 0; u < animals->animals.count; u++)
        if (animals->animals[u].state == 2 && animals->animals[u].foodRequests > 0) return true;
    return false;
  }

  bool focus() {
    const OE::Int shown = player().selectedArea;
    if (needs(shown)) return false;
    SVGame::Gplay::HudGps& gps = SVGame::GameScreen.hud.gps;
    for (OE::Int i = 0; i < 5; i++) {
      if (i == shown || !needs(i)) continue;
      if (i >= gps.entries.count || i >= gps.entryActive.count || !gps.entryActive[i]) continue;
      SVGame::Sprite& button = gps.entries[i];
      if (!Shown(button)) continue;
      in.clickAt(OE::Vec2(button.x, button.y));
      if (player().selectedArea == i) focuses++;
      in.frames(30);  // the camera's flight
      return true;
    }
    return false;
  }

  bool water() {
    using namespace SVGame::Gplay;
    Area* a = area();
    AreaSector* plants = a ? a->plantSector() : nullptr;
    if (!plants) return false;
    for (OE::Int u = 0; u < plants->plants.count; u++) {
      Plant& p = plants->plants[u];
      if (!p.careNeeded || !Shown(p.careIcon)) continue;
      const OE::Vec2 w = project(a->well.position);
      const OE::Vec2 well(w.x + (a->wellLeftTopX + a->wellRightBottomX) / 2,
                          w.y + (a->wellLeftTopY + a->wellRightBottomY) / 2);
      in.clickAt(well);
      in.clickAt(OE::Vec2(p.careIcon.x, p.careIcon.y));
      if (!p.careNeeded) waterings++;
      // Water no plant took is poured away by a click off the plants: the well's own.
      if (player().carryingWater) in.clickAt(well);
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
      if (x.foodRequests == 0 || x.state != 2) continue;
      for (OE::Int u = 0; u < plants->plants.count; u++) {
        Plant& p = plants->plants[u];
        if (!p.hasFruit || p.parrotOn || p.dragged || p.flyBack || !Shown(p.fruitIcon)) continue;
        const OE::UInt before = x.foodRequests;
        in.clickAt(OE::Vec2(p.fruitIcon.x, p.fruitIcon.y));
        if (player().carriedFruit < 0) return true;
        in.move(project(x.body.position));
        in.frame();
        in.clickAt(project(x.body.position));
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
    if (!plants || player().carryingWater || player().earnings < a->replantPrice) return false;
    for (OE::Int u = 0; u < plants->plants.count && u < plants->points.count; u++) {
      if (plants->plants[u].state != 2) continue;
      OE::Vec2 tl, br;
      plants->pointRect(u, tl, br);
      if (br.x <= tl.x || tl.y <= br.y) continue;
      in.clickAt((tl + br) * 0.5f);
      if (plants->plants[u].state != 2) plantings++;
      return true;
    }
    return false;
  }

  bool pests() {
    using namespace SVGame::Gplay;
    for (OE::Int i = 0; i < world().areas.count; i++) {
      Area& a = world().areas[i];
      const bool parrot = a.parrot.state == 2, hyena = a.hyena.state == 2;
      if (!parrot && !hyena) continue;
      const OE::Int& state = parrot ? a.parrot.state : a.hyena.state;
      const OE::Vec& at = parrot ? a.parrot.body.position : a.hyena.body.position;
      for (int k = 0; k < 5 && state == 2; k++) in.clickAt(project(at));
      if (state != 2) chases++;
      return true;
    }
    return false;
  }

  bool vet() {
    using namespace SVGame::Gplay;
    Vet& v = world().vet;
    Boat& b = world().boat;
    if (!v.bought || v.state != 1 || !b.atStart || b.isFull() || v.targetAnimal() < 0 || !Shown(v.icon)) return false;
    in.clickAt(OE::Vec2(v.icon.x, v.icon.y));
    if (v.state == 2) vetCalls++;
    return true;
  }

  // Queued, its wish bubble shown, and its wished area has animals out.
  bool boardable(const SVGame::Gplay::Tourist& t) const {
    if (t.state != 4 || t.wishBubble.screenWidth() <= 0.05f) return false;
    return t.wish < 0 || t.wish >= world().areas.count || world().areas[t.wish].activeAnimals() > 0;
  }

  bool board() {
    using namespace SVGame::Gplay;
    Boat& b = world().boat;
    if (!b.atStart || b.isFull() || touristsIn(2) > 0 || world().vet.state == 2 || world().vet.state == 3) return false;
    for (OE::Int i = 0; i < world().tourists.count; i++) {
      Tourist& t = world().tourists[i];
      if (!boardable(t)) continue;
      in.clickAt(OE::Vec2(t.wishBubble.x, t.wishBubble.y));
      if (t.state == 2) boardings++;
      return true;
    }
    return false;
  }

  bool boat() {
    using namespace SVGame::Gplay;
    Boat& b = world().boat;
    if (!b.atStart || b.moving || seated() == 0 || touristsIn(2) + touristsIn(5) + touristsIn(6) > 0 ||
        world().vet.state == 2 || world().vet.state == 3)
      return false;
    // Not full: it waits while someone in the queue could still board.
    for (OE::Int i = 0; i < world().tourists.count && !b.isFull(); i++)
      if (boardable(world().tourists[i])) return false;
    const OE::Mesh* m = b.body.mesh();
    if (!m) return false;
    in.clickAt(project(b.body.position + m->box.center()));
    if (b.moving) trips++;
    return true;
  }
};

}  // namespace TestSupport
