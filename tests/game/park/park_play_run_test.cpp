// Five game minutes of the park played through pushed input on the headless game: a scripted
// player boards queued tourists, sends the boat, waters plants and feeds hungry animals. The
// cash and the task's earnings must equal a ledger of every paying tourist; every frame the
// park's invariants must hold (tests/support/park_checks.h: the boat's taken seats equal its
// passengers, the queue places are 1..n, the outside counts and routes agree); a summary
// per minute must equal the committed trace, which only `make references` writes
// (OE_WRITE_REFERENCES=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/scalar.h"
#include "engine/mesh/mesh.h"
#include "tests/game/park/park_play.h"
#include "tests/support/park_checks.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

constexpr int RUN_MINUTES = 5;
constexpr int FRAMES_PER_MINUTE = 600;  // 100 ms frames
// Area 0 is moved next to the harbour so that one view holds both.
const Vec AREA_OFFSET(0, 0, -300);

std::string TracePath() { return std::string(OE_TEST_DIR) + "/park_play_trace.txt"; }

// What the tourists paid, by the economy's formula, added up before the player takes it.
Int Ledger = 0;
Int Payments = 0;

void Book() {
  World& w = GameScreen.world;
  const Gplay::Player& p = GameScreen.player;
  const UInt price = p.ticketPrice;
  for (Int i = 0; i < w.tourists.count; i++) {
    const Tourist& t = w.tourists[i];
    if (t.paidTicket) {
      UInt pay = (price >> 1) * UInt(p.currentTask) + (t.mood + 1) * price;
      if (t.firstWish >= 0 && t.firstWish <= 4 && w.areas[t.firstWish].activeAnimals() > 0) {
        const UInt q = UInt(Floor(float(price) * 0.25f));
        pay += q * UInt(w.areas[t.firstWish].countOutsideBasic()) + 2 * q * UInt(w.areas[t.firstWish].countOutsideTop());
      }
      Ledger += Int(pay);
      Payments++;
    }
    if (t.boughtSouvenir) Ledger += 50;
  }
}

class Script {
 public:
  park_test::ParkPlay& park;
  World& w = GameScreen.world;
  Boat& boat = GameScreen.world.boat;
  int trips = 0, feedings = 0, waterings = 0, boardings = 0;

  explicit Script(park_test::ParkPlay& p) : park(p) {}

  Int inState(Int s) const {
    Int n = 0;
    for (Int i = 0; i < w.tourists.count; i++) n += w.tourists[i].state == s;
    return n;
  }
  Int seated() const {
    Int n = 0;
    for (Int s = 0; s < BOAT_SEATS; s++) n += boat.seatTaken[s];
    return n;
  }

  // One frame with the park's invariants (seats and passengers, queue places among them).
  void frame() {
    park.game.step(1);
    ASSERT_TRUE(TestSupport::ParkInvariantsHold(w)) << "frame " << park.game.frames;
  }
  void frames(int n) {
    for (int i = 0; i < n && !::testing::Test::HasFatalFailure(); i++) frame();
  }
  void clickAt(const Vec2& s) {
    park.game.movePointer(s.x, s.y);
    park.game.button(0, true, 1);
    park.game.button(0, false, 2);
    frames(3);
  }

  // The next action of the player, or a frame of waiting.
  void act() {
    Gplay::Player& p = park.player;
    AreaSector& plants = park.plants();
    AreaSector& animals = park.animals();
    for (Int u = 0; u < plants.plants.count; u++) {
      Plant& pl = plants.plants[u];
      if (!pl.careNeeded || pl.careIcon.screenWidth() <= 0) continue;
      clickAt(park.screen(park.area().well.position));
      clickAt(Vec2(pl.careIcon.x, pl.careIcon.y));
      if (!pl.careNeeded) waterings++;
      if (p.carryingWater) clickAt(Vec2(1.5f, 0.9f));  // poured away
      return;
    }
    for (Int i = 0; i < animals.animals.count; i++) {
      Animal& a = animals.animals[i];
      if (a.foodRequests == 0 || a.state != 2) continue;
      for (Int u = 0; u < plants.plants.count; u++) {
        Plant& pl = plants.plants[u];
        if (!pl.hasFruit || pl.parrotOn || pl.dragged || pl.flyBack || pl.fruitIcon.screenWidth() <= 0) continue;
        const UInt before = a.foodRequests;
        clickAt(Vec2(pl.fruitIcon.x, pl.fruitIcon.y));
        if (p.carriedFruit < 0) return;
        park.game.movePointer(park.screen(a.body.position).x, park.screen(a.body.position).y);
        frames(1);
        clickAt(park.screen(a.body.position));
        if (a.foodRequests < before) feedings++;
        return;
      }
    }
    if (boat.atStart && !boat.isFull() && inState(2) == 0) {
      for (Int i = 0; i < w.tourists.count; i++) {
        Tourist& t = w.tourists[i];
        if (t.state != 4 || t.wishBubble.screenWidth() <= 0.05f) continue;
        clickAt(Vec2(t.wishBubble.x, t.wishBubble.y));
        if (t.state == 2) boardings++;
        return;
      }
    }
    if (boat.atStart && seated() > 0 && inState(2) + inState(5) + inState(6) == 0 &&
        (boat.isFull() || inState(4) == 0)) {
      clickAt(park.screen(boat.body.position + boat.body.mesh()->box.center()));
      if (boat.moving) trips++;
      return;
    }
    frame();
  }
};

void MoveArea(park_test::ParkPlay& park) {
  Area& a = park.area();
  for (Int r = 0; r < park.animals().outsidePaths.count; r++)
    for (Int k = 0; k < park.animals().outsidePaths[r].points.count; k++)
      park.animals().outsidePaths[r].points[k] += AREA_OFFSET;
  for (Int u = 0; u < park.plants().points.count; u++) {
    park.plants().points[u] += AREA_OFFSET;
    park.plant(u).placeStages(park.plants().points[u]);
  }
  for (Int i = 0; i < park.animals().animals.count; i++) {
    Animal& x = park.animal(i);
    x.state = 0;
    x.hungerHold = x.sicknessHold = 0;
    x.timer = x.timerLimit = 0;
    x.body.setPosition(park.animals().outsidePaths[0].points[0]);
  }
  a.well.setPosition(a.well.position + AREA_OFFSET);
}

TEST(ParkPlayRun, FiveMinutesOfPlayKeepTheBooks) {
  if (park_test::RanInSandbox()) return;
  park_test::ParkPlay park;
  ASSERT_TRUE(park.start());
  park.game.drawEvery = 1000;  // logic frames
  LevelValues& l = Level;
  l.TouristNextTime = 4000;
  l.TouristQueueTime = 90000;
  l.AnimalNext = 2000;
  for (int i = 0; i < 3; i++) l.AnimalOutsideTime[i] = 3000;
  for (int i = 0; i < 5; i++) {
    l.AnimalHungryTime[i] = 8000;
    l.AnimalHungryTimeMax[i] = 20000;
  }
  park.buildHarbour();
  MoveArea(park);
  for (Int u = 0; u < park.plants().plants.count; u++) {
    Plant& p = park.plant(u);
    for (Int k = 0; k < 3; k++) p.states[k].minTime = 6000, p.states[k].maxTime = 12000;
    p.current->time = 6000;
  }
  park.world.souvenirsBuilt = 1;
  Gplay::Player& player = park.player;
  player.ticketPrice = 20;
  player.cash = 500;
  player.earnings = 0;
  player.currentTask = 0;
  MoodCount[0] = MoodCount[1] = MoodCount[2] = 0;
  park_test::PlayCamera.setSpherical(Vec(-10, 0, -330), 0, -1.0f, 0, 160);
  Ledger = Payments = 0;
  park_test::BeforePlayer = Book;

  Script script(park);
  std::ostringstream trace;
  const int start = park.game.frames;
  for (int minute = 1; minute <= RUN_MINUTES; minute++) {
    while (park.game.frames - start < minute * FRAMES_PER_MINUTE) {
      script.act();
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    ASSERT_EQ(player.cash, 500 + Ledger) << "minute " << minute;
    ASSERT_EQ(player.earnings, Ledger) << "minute " << minute;
    trace << "minute " << minute << ": cash " << player.cash << " paid " << Payments << " happy " << MoodCount[2]
          << " neutral " << MoodCount[1] << " unhappy " << MoodCount[0] << " trips " << script.trips
          << " boarded " << script.boardings << " fed " << script.feedings << " watered " << script.waterings
          << "\n";
  }
  park_test::BeforePlayer = nullptr;
  EXPECT_GT(Payments, 0) << "tourists paid";
  EXPECT_GT(script.trips, 1);
  EXPECT_GT(script.feedings, 0);
  if (std::getenv("OE_WRITE_REFERENCES")) {
    std::ofstream(TracePath(), std::ios::binary | std::ios::trunc) << trace.str();
  } else {
    std::ifstream in(TracePath(), std::ios::binary);
    ASSERT_TRUE(in) << "no committed trace; `make references` writes it";
    std::stringstream committed;
    committed << in.rdbuf();
    EXPECT_EQ(trace.str(), committed.str());
  }
  MoodCount[0] = MoodCount[1] = MoodCount[2] = 0;
  {
    std::ostringstream gone;  // the test's own text is gone before the game's blocks are counted
    gone.swap(trace);
  }
  EXPECT_TRUE(park.stop());
}

}  // namespace
