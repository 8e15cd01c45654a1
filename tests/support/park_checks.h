#pragma once

// The park's invariants, checked after every frame of a run, and a ledger of the money the
// player may gain or lose by the park's own rules.
//
// Invariants, per area of the world: the outside count equals the animals walking out, outside
// or walking back and stays within the area's limit; a route is marked occupied exactly while
// one animal holds it (never two); at most one animal of a sector is sick. Over the park: at
// most two areas are busy with a pest; the queued tourists hold the places 1..n once each; the
// boat's taken seats equal its passengers (tourists boarding, seated, riding, looking or
// leaving) and the vet while it holds a seat.
//
// The ledger: between two frames cash and task earnings change only by the tickets and
// souvenirs of the tourists whose flags were raised at the end of the first (paid by the
// player in the second, by the ticket formula) and the beds planted in the second (their
// area's replant price, paid from the earnings). A change of task or screen starts the books
// afresh; the checks around those moments belong to the test that causes them.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/state.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh.h"
#include "game/frame/state_game.h"
#include "game/park/animal.h"
#include "game/park/world.h"

namespace TestSupport {

// Tourist states that hold a boat seat, and those of a queue.
inline bool IsPassenger(OE::Int s) { return s == 2 || (s >= 5 && s <= 9); }
inline bool IsQueued(OE::Int s) { return s == 1 || s == 4; }
// Vet states that hold a boat seat: walking to the boat .. leaving it.
inline bool VetHoldsSeat(OE::Int s) { return s >= 2 && s <= 7; }

// The park's invariants at this moment; the failure names the first that does not hold.
inline ::testing::AssertionResult ParkInvariantsHold(const SVGame::Gplay::World& w) {
  using namespace SVGame::Gplay;
  std::ostringstream why;
  OE::Int busy = 0;
  for (OE::Int i = 0; i < w.areas.count; i++) {
    const Area& area = w.areas[i];
    busy += area.busy() ? 1 : 0;
    const AreaSector* s = area.animalSector();
    if (!s || i >= 5) continue;
    OE::Int out = 0, sick = 0;
    for (OE::Int u = 0; u < s->animals.count; u++) {
      out += s->animals[u].state >= 1 && s->animals[u].state <= 3;
      sick += s->animals[u].vetFlag ? 1 : 0;
    }
    if (AnimalsOutside[i] != out)
      return ::testing::AssertionFailure() << "area " << i << ": outside count " << AnimalsOutside[i] << ", " << out
                                           << " animals out";
    if (out > AnimalsOutsideLimit[i])
      return ::testing::AssertionFailure() << "area " << i << ": " << out << " animals out, limit "
                                           << AnimalsOutsideLimit[i];
    if (sick > 1) return ::testing::AssertionFailure() << "area " << i << ": " << sick << " sick animals";
    for (OE::Int r = 0; r < s->outsidePaths.count; r++) {
      OE::Int holders = 0;
      for (OE::Int u = 0; u < s->animals.count; u++) holders += s->animals[u].pathIndex == r;
      if (holders > 1 || OE::Int(s->outsidePaths[r].occupied) != holders)
        return ::testing::AssertionFailure() << "area " << i << " route " << r << ": occupied "
                                             << int(s->outsidePaths[r].occupied) << ", held by " << holders;
    }
  }
  if (busy > 2) return ::testing::AssertionFailure() << busy << " areas busy with a pest";

  OE::Int queued = 0, passengers = 0;
  for (OE::Int i = 0; i < w.tourists.count; i++) {
    queued += IsQueued(w.tourists[i].state);
    passengers += IsPassenger(w.tourists[i].state);
  }
  std::vector<bool> seen(size_t(queued) + 1, false);
  for (OE::Int i = 0; i < w.tourists.count; i++) {
    const Tourist& t = w.tourists[i];
    if (!IsQueued(t.state)) continue;
    if (t.queuePlace < 1 || t.queuePlace > OE::UInt(queued) || seen[t.queuePlace])
      return ::testing::AssertionFailure() << "tourist " << i << " queued at place " << t.queuePlace << " of "
                                           << queued;
    seen[t.queuePlace] = true;
  }
  OE::Int taken = 0;
  for (OE::Int s = 0; s < BOAT_SEATS; s++) taken += w.boat.seatTaken[s] ? 1 : 0;
  const OE::Int vet = w.vet.bought && VetHoldsSeat(w.vet.state) ? 1 : 0;
  if (taken != passengers + vet)
    return ::testing::AssertionFailure() << taken << " seats taken, " << passengers << " passengers and " << vet
                                         << " vet";
  return ::testing::AssertionSuccess();
}

// The books between frames (see above).
class ParkLedger {
 public:
  int tickets = 0, souvenirs = 0, plantings = 0;  // counted since the start
  // The park is running (its player and world update); by default the game screen is current.
  bool (*running)() = [] { return OE::CurrentState == &SVGame::GameScreen.state; };

  // After every frame of the run.
  ::testing::AssertionResult afterFrame() {
    using namespace SVGame::Gplay;
    const Player& p = SVGame::GameScreen.player;
    const bool inPark = running();
    ::testing::AssertionResult r = ::testing::AssertionSuccess();
    if (started_ && inPark && wasInPark_ && p.currentTask == task_ && p.world) {
      // A raised flag is cleared only by the player's payment.
      OE::Int paid = 0;
      for (size_t i = 0; i < owed_.size() && i < size_t(p.world->tourists.count); i++) {
        const Tourist& t = p.world->tourists[OE::Int(i)];
        if (owed_[i].ticket >= 0 && !t.paidTicket) paid += owed_[i].ticket, tickets++;
        if (owed_[i].souvenir && !t.boughtSouvenir) paid += 50, souvenirs++;
      }
      OE::Int planted = 0;
      // Only beds of the sector seen a frame ago (the view may have moved to another area).
      if (const AreaSector* s = SelectedPlants(p); s && s == witheredSector_)
        for (OE::Int u = 0; u < s->plants.count && u < OE::Int(withered_.size()); u++)
          if (withered_[size_t(u)] && s->plants[u].state != 2) {
            planted += p.world->areas[p.selectedArea].replantPrice;
            plantings++;
          }
      if (p.cash != cash_ + paid || p.earnings != earnings_ + paid - planted)
        r = ::testing::AssertionFailure() << "cash " << cash_ << " -> " << p.cash << ", earnings " << earnings_
                                          << " -> " << p.earnings << "; the ledger gives " << paid << " paid and "
                                          << planted << " planted";
    }
    started_ = true;
    wasInPark_ = inPark;
    task_ = p.currentTask;
    cash_ = p.cash;
    earnings_ = p.earnings;
    owe(p);
    withered_.clear();
    witheredSector_ = SelectedPlants(p);
    if (const AreaSector* s = witheredSector_)
      for (OE::Int u = 0; u < s->plants.count; u++) withered_.push_back(s->plants[u].state == 2);
    return r;
  }

 private:
  struct Owed {
    OE::Int ticket = -1;  // the ticket's pay by the formula, -1 when not raised
    bool souvenir = false;
  };
  bool started_ = false, wasInPark_ = false;
  OE::Int task_ = 0, cash_ = 0, earnings_ = 0;
  std::vector<Owed> owed_;
  std::vector<bool> withered_;
  const SVGame::Gplay::AreaSector* witheredSector_ = nullptr;

  static const SVGame::Gplay::AreaSector* SelectedPlants(const SVGame::Gplay::Player& p) {
    if (!p.world || p.selectedArea < 0 || p.selectedArea >= 5 || p.selectedArea >= p.world->areas.count) return nullptr;
    return p.world->areas[p.selectedArea].plantSector();
  }

  // What each tourist's raised flags are worth now (the player's next update pays them with
  // the park as it is at this frame's end).
  void owe(const SVGame::Gplay::Player& p) {
    using namespace SVGame::Gplay;
    owed_.clear();
    if (!p.world) return;
    const World& w = *p.world;
    for (OE::Int i = 0; i < w.tourists.count; i++) {
      const Tourist& t = w.tourists[i];
      Owed o;
      if (t.paidTicket) {
        OE::UInt pay = (p.ticketPrice >> 1) * OE::UInt(p.currentTask) + (t.mood + 1) * p.ticketPrice;
        if (t.firstWish >= 0 && t.firstWish <= 4 && t.firstWish < w.areas.count &&
            w.areas[t.firstWish].activeAnimals() > 0) {
          const OE::UInt q = OE::UInt(OE::Floor(float(p.ticketPrice) * 0.25f));
          pay += q * OE::UInt(w.areas[t.firstWish].countOutsideBasic()) +
                 2 * q * OE::UInt(w.areas[t.firstWish].countOutsideTop());
        }
        o.ticket = OE::Int(pay);
      }
      o.souvenir = t.boughtSouvenir != 0;
      owed_.push_back(o);
    }
  }
};

// The boat watched frame by frame while it moves: it goes bow first (its model's +z) while it
// sails along its route, no corner of its hull's box lies more than 3 units past its dock
// towards the basin's end (the dock is the route's end, the way in runs from the pier's landing
// to it; the shipped basin ends 7 units past the dock), and it never
// leaps: in a frame it moves no further than the fastest boat sails and turns less than two
// radians (the route's sharp turns at the area stops and a turn about on the spot included).
struct BoatWatch {
  static constexpr float FASTEST = 60;  // units per second
  OE::Vec lastPosition{0, 0, 0};
  float lastHeading = 0;
  bool wasMoving = false, primed = false;

  ::testing::AssertionResult afterFrame(const SVGame::Gplay::Boat& b, float dt) {
    const OE::Int n = b.route.points.count;
    if (!b.body.object || n < 6) return ::testing::AssertionSuccess();
    const OE::Vec position = b.body.position, was = lastPosition;
    const float heading = b.body.rotation.y, wasHeading = lastHeading;
    const bool moved = primed && (wasMoving || b.moving);
    primed = true;
    wasMoving = b.moving;
    lastPosition = position;
    lastHeading = heading;
    if (!moved) return ::testing::AssertionSuccess();
    std::ostringstream at;
    at << " at " << position.x << ", " << position.z << " turned " << heading;
    const OE::Vec dock = b.route.points[n - 2], in = dock - b.route.points[n - 5];
    const float inLength = std::hypot(in.x, in.z);
    const OE::Mesh* m = b.body.mesh();
    const OE::Box box = m ? m->box : OE::Box{OE::Vec(0, 0, 0), OE::Vec(0, 0, 0)};
    for (float x : {box.min.x, box.max.x})
      for (float z : {box.min.z, box.max.z}) {
        const OE::Vec c = OE::Vec(x, 0, z) * b.body.object->matrix;
        const float beyond = ((c.x - dock.x) * in.x + (c.z - dock.z) * in.z) / inLength;
        if (beyond > 3) return ::testing::AssertionFailure() << "the hull " << beyond << " past the dock" << at.str();
      }
    const OE::Vec step = position - was;
    const float length = std::hypot(step.x, step.z);
    if (length > FASTEST * dt + 0.5f) return ::testing::AssertionFailure() << "a leap of " << length << at.str();
    const float turn = std::fabs(std::remainder(heading - wasHeading, 6.2831853f));
    if (turn > 2) return ::testing::AssertionFailure() << "a turn of " << turn << " in a frame" << at.str();
    const OE::Vec bow = b.body.object->matrix.z;
    if (b.moving && !b.turning && length > 0.05f &&
        (bow.x * step.x + bow.z * step.z) / std::hypot(bow.x, bow.z) / length < 0.7f)
      return ::testing::AssertionFailure() << "not bow first" << at.str();
    return ::testing::AssertionSuccess();
  }
};

}  // namespace TestSupport
