// Tourists through the world's frames: one at a time from the gate, the queue and giving up,
// a boat trip with looking and paying, leaving the boat in seat order, the souvenir stall's
// rule, queue places over a long run, the bubbles and the seat, and a saved game's re-entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/graphics/image.h"
#include "engine/math/matrix.h"
#include "tests/game/park/harbour_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

using park_test::Harbour;

TEST_F(Harbour, GateSendsOneTouristAtATimeAndTheQueueLinesUp) {
  activate({2});
  Int frame = 0;
  Int left[WORLD_TOURISTS], arrived[WORLD_TOURISTS];
  for (Int i = 0; i < WORLD_TOURISTS; i++) left[i] = arrived[i] = -1;
  ASSERT_TRUE(runUntil([&] { return waiting(3); }, 2000, [&] {
    frame++;
    EXPECT_LE(countState(1), 1) << "frame " << frame;
    EXPECT_TRUE(placesUnique());
    for (Int i = 0; i < WORLD_TOURISTS; i++) {
      if (tourist(i).state == 1 && left[i] < 0) left[i] = frame;
      if (tourist(i).state == 4 && arrived[i] < 0) arrived[i] = frame;
    }
  }));
  // In list order, each leaving once the one before has reached its place, at the latest one
  // pause (TouristNextTime = 2 s) and a frame later.
  EXPECT_EQ(left[0], 1);
  for (Int i = 1; i < 3; i++) {
    EXPECT_GT(left[i], arrived[i - 1]);
    EXPECT_LE(left[i], arrived[i - 1] + 21);
  }
  for (Int i = 0; i < 3; i++) {
    const Tourist& t = tourist(i);
    EXPECT_EQ(t.queuePlace, UInt(i + 1));
    // Places 8 apart along x, 0.2 higher each, from the queue origin (-4, 0, -348).
    EXPECT_NEAR(t.body.position.x, -4 + 8.f * float(i + 1), 1e-3f);
    EXPECT_NEAR(t.body.position.y, 0.2f * float(i + 1), 1e-3f);
    EXPECT_NEAR(t.body.position.z, -348, 1e-3f);
    EXPECT_EQ(t.wish, 2);  // the only active area
    EXPECT_EQ(t.firstWish, 2);
    EXPECT_EQ(t.wishBubbleUp, 1);
  }
}

TEST_F(Harbour, GivingUpMovesTheQueueUpAndWaitsTwiceThePauseAtTheGate) {
  activate({0});
  ASSERT_TRUE(runUntil([&] { return waiting(3); }));
  Tourist& first = tourist(0);
  ASSERT_EQ(first.queuePlace, 1u);
  ASSERT_EQ(first.mood, 2u);
  // Out of patience in a second: past 7/8 of it at once.
  Level.TouristQueueTime = Int(first.queueTimer) + 1000;
  frames(1);
  EXPECT_EQ(first.mood, 1u);
  EXPECT_EQ(first.state, 4);
  ASSERT_TRUE(runUntil([&] { return first.state == 3; }, 20));
  Level.TouristQueueTime = 600000;
  EXPECT_EQ(first.queuePlace, 6u);
  EXPECT_EQ(first.wishBubbleUp, 0);
  EXPECT_EQ(MoodCount[0], 1);
  EXPECT_EQ(tourist(1).queuePlace, 1u);
  EXPECT_EQ(tourist(2).queuePlace, 2u);
  EXPECT_TRUE(placesUnique());
  // The two behind walk up to places 1 and 2.
  ASSERT_TRUE(runUntil([&] { return tourist(1).state == 4 && tourist(2).state == 4; }, 100));
  EXPECT_NEAR(tourist(1).body.position.x, 4, 1e-3f);
  EXPECT_NEAR(tourist(2).body.position.x, 12, 1e-3f);

  ASSERT_TRUE(runUntil([&] { return first.state == 0; }, 300));
  EXPECT_EQ(first.pauseLimit, UInt(2 * Level.TouristNextTime));
  // Nobody walks to the queue now, and still it stays at the gate for the whole pause.
  tourist(3).frozen = tourist(4).frozen = tourist(5).frozen = 1;
  for (Int i = 3; i < 6; i++) tourist(i).state = 0;
  Int frames = 0;
  ASSERT_TRUE(runUntil([&] { return first.state == 1; }, 100, [&] { frames++; }));
  EXPECT_EQ(frames, 41);  // 40 frames of 100 ms, then it goes
}

TEST_F(Harbour, TripStopsAtTheHighestWishFirstAndOnlyAnAnimalOutPays) {
  activate({1, 3});
  animalOut(3);  // area 1 has none out
  ASSERT_TRUE(runUntil([&] { return waiting(2); }));
  Tourist& a = tourist(0);
  Tourist& b = tourist(1);
  a.wish = a.firstWish = 3;
  b.wish = b.firstWish = 1;
  board(a);
  EXPECT_EQ(b.queuePlace, 1u);  // moved up
  ASSERT_TRUE(runUntil([&] { return b.state == 4; }, 100));
  board(b);
  EXPECT_EQ(a.seat, 0);
  EXPECT_EQ(b.seat, 1);
  EXPECT_EQ(a.queuePlace, 0u);
  // Walking, stepping in and settling, each state in turn, to the seat.
  std::vector<Int> states{a.state};
  ASSERT_TRUE(runUntil([&] { return a.state == 7 && b.state == 7; }, 600, [&] {
    if (a.state != states.back()) states.push_back(a.state);
  }));
  EXPECT_EQ(states, (std::vector<Int>{2, 5, 6, 7}));
  const Vec seat = boat().body.position + BoatSeatOffset(1, 0) + Vec(0, 0, -1);
  EXPECT_NEAR(Dist(a.body.position, seat), 0, 1e-3f);

  boat().depart();
  EXPECT_EQ(boat().stop, 3);
  struct Dock {
    Int stop;
    Byte unloading, atStart;
    float x;
    Byte paid[2];
    UInt mood[2];
  };
  std::vector<Dock> docks;
  Byte wasDocked = 0, wasUnloading = 0;
  float lastX = boat().body.position.x;
  ASSERT_TRUE(runUntil([&] { return docks.size() == 4; }, 3000, [&] {
    Boat& bt = boat();
    if (bt.docked && !wasDocked) docks.push_back({bt.stop, bt.unloading, bt.atStart, bt.body.position.x, {a.paidTicket, b.paidTicket}, {a.mood, b.mood}});
    // Moored while unloading: it does not move until both have left.
    if (bt.unloading && wasUnloading) {
      EXPECT_EQ(bt.body.position.x, lastX);
    }
    // Both stay seated while sailing to the pier.
    if (bt.moving && docks.size() < 3) {
      EXPECT_TRUE(a.state == 7 && b.state == 7);
    }
    wasDocked = bt.docked;
    wasUnloading = bt.unloading;
    lastX = bt.body.position.x;
  }));
  ASSERT_EQ(docks.size(), 4u);
  const float pointX[4] = {-40, 0, 80, 140};  // route points 3, 1's 5, the pier's 9, the end's 12
  const Int stops[4] = {3, 1, 5, 5};
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(docks[i].stop, stops[i]) << i;
    EXPECT_NEAR(docks[i].x, pointX[i], 0.15f) << i;  // braked onto the stop's point
  }
  EXPECT_EQ(docks[2].unloading, 1);
  EXPECT_EQ(docks[3].atStart, 1);
  // At the pier: the one who saw an animal owes a ticket and stays happy; the other lost a step.
  EXPECT_EQ(docks[2].paid[0], 1);
  EXPECT_EQ(docks[2].mood[0], 2u);
  EXPECT_EQ(docks[2].paid[1], 0);
  EXPECT_EQ(docks[2].mood[1], 1u);
  EXPECT_EQ(MoodCount[2], 1);
  EXPECT_EQ(MoodCount[1], 1);
  EXPECT_FALSE(boat().seatTaken[0] || boat().seatTaken[1]);
  // Walking out of the park, and back at the gate.
  EXPECT_EQ(a.state, 12);
  EXPECT_EQ(a.leaving, 1);
  ASSERT_TRUE(runUntil([&] { return a.state == 0; }, 400));
}

TEST_F(Harbour, WithoutActiveAreasFourGoStraightToThePierAndLeaveInSeatOrder) {
  ASSERT_TRUE(boat().setLevel(3));
  std::vector<Tourist*> q;
  for (Int k = 0; k < 4; k++) {
    Tourist* first = nullptr;
    ASSERT_TRUE(runUntil([&] {
      for (Tourist* t : queued())
        if (t->state == 4 && t->queuePlace == 1) first = t;
      return first != nullptr;
    }));
    EXPECT_EQ(first->wish, 5);
    board(*first);
    q.push_back(first);
  }
  EXPECT_TRUE(boat().isFull());
  ASSERT_TRUE(runUntil([&] { return countState(7) == 4; }, 600));
  boat().depart();
  EXPECT_EQ(boat().stop, 5);
  std::vector<Int> freed;
  Byte taken[BOAT_SEATS];
  for (Int s = 0; s < BOAT_SEATS; s++) taken[s] = boat().seatTaken[s];
  Int firstDock = -1;
  std::vector<Tourist*> walkedOut;
  ASSERT_TRUE(runUntil([&] { return freed.size() == 4; }, 3000, [&] {
    if (boat().docked && firstDock < 0) firstDock = boat().unloading;
    Int stepping = 0;
    for (Tourist* t : q)
      if (t->state == 9 && t->leaveStep == 2) stepping++;
    EXPECT_LE(stepping, 1);
    for (Tourist* t : q)
      if (t->state == 12 && std::find(walkedOut.begin(), walkedOut.end(), t) == walkedOut.end()) walkedOut.push_back(t);
    for (Int s = 0; s < BOAT_SEATS; s++) {
      if (taken[s] && !boat().seatTaken[s]) freed.push_back(s);
      taken[s] = boat().seatTaken[s];
    }
  }));
  EXPECT_EQ(firstDock, 1) << "the first stop is the pier";
  EXPECT_EQ(freed, (std::vector<Int>{1, 0, 3, 2}));
  EXPECT_EQ(walkedOut.size(), 4u);  // straight out: the stall is not built
  EXPECT_EQ(MoodCount[2], 4);
}

TEST_F(Harbour, SouvenirStallTakesOnlyHappyTouristsOneAtATimeFourInTen) {
  Tourist& t = tourist(0);
  // A tourist on the landing step with seat 0 taken.
  auto land = [&](UInt mood) {
    t.state = 9;
    t.leaveStep = 3;
    t.goAhead = 1;
    t.mood = mood;
    t.boat = &boat();
    t.seat = 0;
    boat().seatTaken[0] = 1;
    t.update();
    EXPECT_EQ(boat().seatTaken[0], 0);
    EXPECT_EQ(boat().seatStop[0], -1);
    return t.state;
  };
  struct Row {
    UInt mood;
    Byte built;
    Int otherState;
    bool mayShop;
  } rows[] = {{2, 1, 0, true}, {1, 1, 0, false}, {0, 1, 0, false},
              {2, 0, 0, false}, {2, 1, 10, false}, {2, 1, 11, false}};
  for (const Row& r : rows) {
    world.souvenirsBuilt = r.built;
    tourist(1).state = r.otherState;
    Int shopped = 0;
    for (Int i = 0; i < 1000; i++) shopped += land(r.mood) == 10;
    if (r.mayShop) {
      EXPECT_GT(shopped, 340);
      EXPECT_LT(shopped, 460);
    } else {
      EXPECT_EQ(shopped, 0) << "mood " << r.mood << " built " << int(r.built) << " other " << r.otherState;
    }
  }
  // The walk out of the stall: it bought a souvenir.
  tourist(1).state = 0;
  world.souvenirsBuilt = 1;
  while (land(2) != 10) {
  }
  ASSERT_TRUE(runUntil([&] { return t.state == 12; }, 300));
  EXPECT_EQ(t.boughtSouvenir, 1);
  EXPECT_EQ(t.exitTarget.y, 1);
}

TEST_F(Harbour, QueuePlacesStayOneToNThroughBoardingAndGivingUp) {
  activate({0, 1, 2, 3, 4});
  for (Int a = 0; a < 5; a++) animalOut(a);
  Level.TouristQueueTime = 25000;
  ASSERT_TRUE(boat().setLevel(2));
  Int frame = 0, trips = 0;
  frames(3000, [&] {
    frame++;
    ASSERT_TRUE(placesUnique()) << "frame " << frame;
    Boat& b = boat();
    if (!b.atStart || b.moving) return;
    // Every 5 s the second in the queue (or the first) is seated.
    std::vector<Tourist*> q = queued();
    if (frame % 50 == 0 && !b.isFull())
      for (Tourist* t : q)
        if (t->state == 4 && t->queuePlace == (q.size() > 1 ? 2u : 1u)) {
          board(*t);
          break;
        }
    // Full, or nobody waits to board: off it goes once everybody sits.
    bool seated = b.isFull() || (b.seatTaken[0] && countState(4) == 0);
    for (Int i = 0; i < world.tourists.count; i++)
      if (world.tourists[i].boat && world.tourists[i].state >= 2 && world.tourists[i].state <= 6) seated = false;
    if (seated) {
      b.depart();
      trips++;
    }
  });
  EXPECT_GT(trips, 1);
  EXPECT_GT(MoodCount[0], 0) << "somebody gave up";
  EXPECT_GT(MoodCount[2], 0) << "somebody saw an animal";
}

TEST_F(Harbour, BubblesQueueBarAndSeat) {
  Image img;
  ASSERT_TRUE(img.create(8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1));
  for (Int i = 0; i < 4; i++) TouristIcons.addNew()->image = &img;
  _Memc<Sprite>& hud = GameScreen.hud.graphics;
  const Int hudCount = hud.count;
  while (hud.count < 5) hud.addNew()->image = &img;
  Tourist& t = tourist(0);
  t.state = 4;
  t.queueHold = 1;
  // A wish bubble only for a wished area; -1 and 5 leave it down.
  for (Int wish : {-1, 5, 7, 2}) {
    t.wish = wish;
    t.setWishBubble(0);
    EXPECT_EQ(t.wishBubbleUp, wish == 2) << wish;
  }
  Level.TouristQueueTime = 40000;
  t.queueTimer = 10000;
  frames(10);
  EXPECT_EQ(t.wishBubble.color.a, 180);
  EXPECT_EQ(t.queueBar.max, 40000);
  EXPECT_EQ(t.queueBar.value, t.queueTimer);
  const Color c = t.queueBar.fillColor;
  EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{142, 171, 57, 180}));
  t.queueTimer = 60000;
  frames(1);
  EXPECT_EQ(t.queueBar.value, 40000);  // full
  // Highlighted: all four to 255; and back to 180.
  t.highlightBubbles(1);
  frames(5);
  for (Sprite* s : {&t.wishBubble, &t.wishIcon, &t.moodBubble, &t.moodFace}) EXPECT_EQ(s->color.a, 255);
  t.highlightBubbles(0);
  frames(5);
  for (Sprite* s : {&t.wishBubble, &t.wishIcon, &t.moodBubble, &t.moodFace}) EXPECT_EQ(s->color.a, 180);
  // Hidden: faded out.
  t.setWishBubble(1);
  frames(5);
  EXPECT_EQ(t.wishBubble.color.a, 0);
  EXPECT_EQ(t.wishBubbleUp, 0);

  // Seated on a turned boat: the seat's point in the boat model's own frame.
  ASSERT_TRUE(boat().body.load(visitor));
  boat().body.setRotation(Vec(0, 0.5f, 0));
  boat().body.setPosition(Vec(10, 0, -360));
  t.boat = &boat();
  t.seat = 1;
  t.followSeat();
  const Vec want = (BoatSeatOffset(1, 1) + Vec(0, 0, -1)) * boat().body.object->matrix;
  EXPECT_NEAR(Dist(t.body.position, want), 0, 1e-4f);
  EXPECT_NEAR(t.body.rotation.y, 0.5f, 1e-6f) << "facing the bow";

  for (Int i = 0; i < 4; i++) TouristIcons[i].image = nullptr;
  t.wishBubble.image = t.wishIcon.image = t.moodBubble.image = t.moodFace.image = nullptr;
  while (hud.count > hudCount) hud.removeLast();
}

TEST_F(Harbour, RestoreStateReentersBySavedState) {
  Tourist& t = tourist(0);
  t.boat = &boat();
  t.seat = 2;
  t.wish = 1;
  t.body.setPosition(Vec(5, 1, -300));
  for (Int saved : {2, 5, 6, 7, 9}) {
    t.restoreState(saved);
    EXPECT_EQ(t.state, 7) << saved;
    EXPECT_EQ(t.body.current, 6);
    EXPECT_NEAR(Dist(t.body.position, boat().body.position + BoatSeatOffset(1, 2) + Vec(0, 0, -1)), 0, 1e-4f);
  }
  t.state = 4;
  t.restoreState(4);
  EXPECT_EQ(t.state, 4);
  EXPECT_EQ(t.wishBubbleUp, 1);
  EXPECT_EQ(t.body.current, 1);
  t.body.setPosition(Vec(5, 1, -300));
  t.restoreState(12);
  EXPECT_EQ(t.state, 12);
  EXPECT_NEAR(Dist(t.exitTarget, Vec(-115, 1, -300)), 0, 1e-4f);
  t.restoreState(3);
  EXPECT_EQ(t.state, 3);
  ASSERT_TRUE(runUntil([&] { return t.state == 0; }, 300));
}

}  // namespace
