// The vet: booking the highest area with a sick animal (area 0 when none), healing every sick
// animal of each area the boat stops at, riding home, leaving the boat in its seat's turn while
// the tourists behind it wait, and walking home again.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "game/park/tutorial.h"
#include "tests/game/park/harbour_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

// Clip ends (seconds) of the test vet: 0 walk, 1 stand, 2 step in, 3 settle, 4 seated,
// 5 treat, 6 and 7 stand up.
constexpr float VET_CLIP_END[8] = {1, 1, 0.3f, 0.3f, 1, 0.5f, 0.3f, 0.3f};

// The fixture adds a bought vet to the harbour world, with a loaded model whose clips are at most
// a second long. A test marks animals sick, clicks the vet through callVet, sends the boat itself
// with depart, and then watches vet().state through runUntil, checking the boat's seat fields
// against it.
class VetRide : public park_test::Harbour {
 protected:
  Str vetModel;

  void SetUp() override {
    Harbour::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the vet would be set up on a half-built world.
    if (HasFatalFailure()) return;
    Vet& v = world.vet;
    vetModel = files.animated("vet", Vec4(1, 1, 1, 1));
    ASSERT_TRUE(v.person.load(vetModel));
    // The clips are added in the order of VET_CLIP_END, so a clip's index is its index in that
    // table. They share one animation file and differ only in their ends.
    for (float end : VET_CLIP_END) v.person.clips.add(AnimClip{0, end, 1, vetModel + u".anim"});
    v.bought = 1;
    v.boat = &world.boat;
    TheMouse.pos = Vec2(-5, -5);
    TheMouse.buttons[0] = 0;
  }

  Vet& vet() { return world.vet; }
  void sick(Int area, Int animal) {
    Animal& a = world.areas[area].animalSector()->animals[animal];
    a.vetFlag = 1;
    a.sicknessHold = 1;
  }
  // The flags are summed, so the result is a count of animals only while vetFlag is 0 or 1.
  Int sickIn(Int area) {
    Int n = 0;
    AreaSector& s = *world.areas[area].animalSector();
    for (Int i = 0; i < s.animals.count; i++) n += s.animals[i].vetFlag;
    return n;
  }
  // The player's click on the vet's icon at home.
  void callVet() {
    // The click takes two updates: one with the pointer on the icon and the button idle, then one
    // with the button released. The button is cleared afterwards so that a later update does not
    // see a second click. A failed assertion leaves only this helper, so callers check the vet's
    // state themselves.
    ASSERT_TRUE(runUntil([&] { return vet().state == 1; }, 10));
    TheMouse.pos = Vec2(vet().icon.x, vet().icon.y);
    world.update();
    TheMouse.buttons[0] = KEY_RELEASED;
    world.update();
    TheMouse.buttons[0] = 0;
    TheMouse.pos = Vec2(-5, -5);
  }
};

TEST_F(VetRide, BooksTheHighestSickAreaHealsEachAndRidesHome) {
  // Two animals in area 3 show that one stop heals more than one, and the one in area 1 gives a
  // second, lower area to book.
  sick(3, 0);
  sick(3, 1);
  sick(1, 1);
  Tutorial& tutorial = GameScreen.tutorial;
  // The tutorial belongs to the global GameScreen and outlives the fixture, so its values are kept
  // here and put back once the step has been checked.
  const Byte wasEnabled = tutorial.enabled;
  const Int wasPage = tutorial.page, wasStep = tutorial.step;
  tutorial.enabled = 1;  // the vet's page at step 1
  tutorial.finishing = 0;
  tutorial.page = 3;
  tutorial.step = 1;
  tutorial.nextStep = 0;
  callVet();
  ASSERT_EQ(vet().state, 2);
  EXPECT_EQ(vet().target, 3);
  // This one is fatal because the seat is used as an index in the next two checks.
  ASSERT_GE(vet().seat, 0);
  EXPECT_EQ(boat().seatTaken[vet().seat], 1);
  EXPECT_EQ(boat().seatStop[vet().seat], 3);
  EXPECT_EQ(tutorial.nextStep, 2) << "the running tutorial advances";
  tutorial.enabled = wasEnabled;
  tutorial.page = wasPage;
  tutorial.step = wasStep;
  tutorial.nextStep = 0;
  ASSERT_TRUE(runUntil([&] { return vet().state == 5; }, 600)) << "walked, stepped in and sat down";
  boat().depart();  // the player sends the boat

  std::vector<Int> treated;
  // The last state turns the state into edges: 5 to 6 records a stop once, and 6 to 5 marks the
  // end of a treatment. Without it, each call during state 6 would add the stop again.
  Int lastState = vet().state;
  ASSERT_TRUE(runUntil([&] { return vet().state == 7; }, 5000, [&] {
    if (vet().state == 6 && lastState != 6) {
      treated.push_back(boat().stop);
      EXPECT_TRUE(boat().docked) << "treats only at a stop";
    }
    if (lastState == 6 && vet().state == 5 && !treated.empty()) {
      EXPECT_EQ(sickIn(treated.back()), 0) << "every sick animal of the area healed";
      // After the first treatment the list is {3} and area 1 is booked; after the second it is {3,
      // 1} and nothing is left to heal, so the target is 5 and the seat has no stop (-1).
      if (treated.size() == 1) {
        EXPECT_EQ(sickIn(1), 1) << "area 1 waits";
        EXPECT_EQ(vet().target, 1) << "re-booked";
        EXPECT_EQ(boat().seatStop[vet().seat], 1);
      } else {
        EXPECT_EQ(vet().target, 5) << "home";
        EXPECT_EQ(boat().seatStop[vet().seat], -1);
      }
      EXPECT_TRUE(boat().moving) << "the boat goes on";
    }
    lastState = vet().state;
  }));
  EXPECT_EQ(treated, (std::vector<Int>{3, 1}));
  EXPECT_EQ(boat().stop, 5) << "leaves at the harbour";
  ASSERT_TRUE(runUntil([&] { return vet().state == 8; }, 200));
  EXPECT_EQ(boat().seatTaken[vet().seat], 0) << "its seat is free";
  ASSERT_TRUE(runUntil([&] { return vet().state == 1; }, 1000)) << "walked away and home";
  EXPECT_LT(Dist(vet().person.position, vet().home), 0.5f);
}

TEST_F(VetRide, WithNoSickAnimalItAsksForAreaZeroAndAClickNeedsTheBoatAtItsStart) {
  // A refused click leaves the vet in state 1, which is the state callVet waits for, so the three
  // clicks can follow each other in one test.
  boat().atStart = 0;  // away
  callVet();
  EXPECT_EQ(vet().state, 1) << "the boat is away";
  boat().atStart = 1;
  boat().setLevel(1);
  boat().takeSeat(2);
  boat().takeSeat(2);
  ASSERT_TRUE(boat().isFull());
  callVet();
  EXPECT_EQ(vet().state, 1) << "the boat is full";
  boat().reset();
  callVet();
  ASSERT_EQ(vet().state, 2);
  EXPECT_EQ(vet().target, 0);
  // Stop 0 is a real booking here, unlike the -1 of a seat with no stop.
  EXPECT_EQ(boat().seatStop[vet().seat], 0);
}
TEST_F(VetRide, LeavesTheBoatInItsSeatsTurnHoldingTheTouristsBehind) {
  ASSERT_TRUE(boat().setLevel(2));  // three seats: the vet on 0, tourists on 1 and 2
  // The vet is called before any tourist boards, which is what gives him seat 0.
  callVet();
  ASSERT_EQ(vet().seat, 0);
  ASSERT_TRUE(runUntil([&] { return waiting(2); }, 3000));
  Tourist* first = nullptr;
  Tourist* second = nullptr;
  // The conditional chooses the pointer to assign: the first match fills first, a later one fills
  // second.
  for (Int i = 0; i < world.tourists.count; i++)
    if (tourist(i).state == 4) (first ? second : first) = &tourist(i);
  board(*first);
  // The first tourist must be seated before the second boards, so that the seats come out as 1 and
  // 2.
  ASSERT_TRUE(runUntil([&] { return first->state == 7; }, 600));
  board(*second);
  ASSERT_EQ(first->seat, 1);
  ASSERT_EQ(second->seat, 2);
  ASSERT_TRUE(runUntil([&] { return second->state == 7 && vet().state == 5; }, 600));
  boat().depart();

  std::vector<Int> freed;
  // This copy of the seat flags lets the callback below notice a seat going from taken to free,
  // and record it once, in order.
  Byte taken[BOAT_SEATS];
  for (Int s = 0; s < BOAT_SEATS; s++) taken[s] = boat().seatTaken[s];
  Int heldFrames = 0;
  Vec held(0, 0, 0);
  ASSERT_TRUE(runUntil([&] { return vet().state == 8 && second->state != 9; }, 5000, [&] {
    for (Int s = 0; s < BOAT_SEATS; s++) {
      if (taken[s] && !boat().seatTaken[s]) freed.push_back(s);
      taken[s] = boat().seatTaken[s];
    }
    if (vet().state == 7 && vet().leaveStep == 4) {
      EXPECT_EQ(second->state, 9);
      EXPECT_EQ(second->goAhead, 0) << "held while the vet climbs out";
      // Every held frame is compared with the first one, not with the frame before, so a slow
      // drift would also be caught.
      if (heldFrames++ == 0) held = second->body.position;
      EXPECT_LT(Dist(second->body.position, held), 1e-4f);
      EXPECT_EQ(second->leaveStep, 0);
    }
  }));
  // With a single held frame the position would only have been compared with itself.
  EXPECT_GT(heldFrames, 1);
  EXPECT_EQ(freed, (std::vector<Int>{1, 0, 2})) << "seat 1, the vet's seat 0, then seat 2";
}

TEST_F(VetRide, RestoreReappliesTheSavedState) {
  // A clip of -1 means that the clip and loop are not checked. For example, {3, 5, 4, true, true}
  // saves state 3 and expects state 5, clip 4 looping, and a path ending at the seat.
  struct Case {
    Int saved, state, clip;
    bool loop, seatPath;
  };
  // A vet stepping in or settling comes back seated (its seated clip never ends).
  const Case cases[] = {
      {1, 0, -1, false, false}, {2, 2, 4, true, true},  {3, 5, 4, true, true}, {4, 5, 4, true, true},
      {5, 5, 4, true, true},    {6, 6, 5, false, true}, {7, 7, 4, true, true}, {8, 8, 0, true, false},
      {9, 9, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Vet& v = vet();
    // These values differ from the expected results, so a pass shows that restoreState did the
    // work: leaveStep 4 must become 1 for state 7, hover must drop to 0, and current must leave -1
    // wherever a clip is expected.
    v.seat = 1;
    v.leaveStep = 4;
    v.hover = 1;
    v.person.setPosition(Vec(10, 1, -360));
    v.person.current = -1;
    v.state = c.saved;
    v.restoreState();
    EXPECT_EQ(v.state, c.state);
    EXPECT_EQ(v.hover, 0);
    if (c.clip >= 0) {
      EXPECT_EQ(v.person.current, c.clip);
      EXPECT_EQ(v.person.loop, c.loop ? 1 : 0);
    }
    if (c.saved == 7) { EXPECT_EQ(v.leaveStep, 1) << "waits for its turn again"; }
    // An empty path gives the origin, which avoids reading index -1.
    const Vec end = v.path.points.count ? v.path.points[v.path.points.count - 1] : Vec(0, 0, 0);
    const Vec seat = boat().body.position + BoatSeatOffset(boat().level, 1) + Vec(0, 0, -1);
    if (c.seatPath) { EXPECT_LT(Dist(end, seat), 1e-4f) << "the path onto its seat"; }
    // From the start at (10, 1, -360) the path away ends 120 lower in x, with y and z unchanged.
    if (c.saved == 8) { EXPECT_LT(Dist(end, Vec(-110, 1, -360)), 1e-4f) << "the path away"; }
    if (c.saved == 9) { EXPECT_LT(Dist(end, v.home + Vec(-10, 0, -10)), 1e-4f) << "the path home"; }
  }
}

}  // namespace
