// The harbour for the tourist and boat tests: a park world with five areas (two animals each,
// inside), six tourists of one look whose one-shot clips are short, the boat on a straight
// route of 14 points with the areas' stops (area 4 first along the route, the pier approach
// at segment 8, the end at segment 11), the main harbour and the souvenir stall where the
// loader puts them; the tourists' level values, the rating counters and the GPS panel's record
// put back afterwards. Frames run through the world's own update (fixed seed, 100 ms frames).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "game/frame/state_game.h"
#include "game/park/park_lists.h"
#include "game/park/world.h"
#include "tests/game/park/creature_fixture.h"

namespace park_test {

// Clip ends (seconds) of the test visitor: 0 walk, 1 stand, 2 step in, 3 settle, 4 and 5
// stand up, 6 seated, 7 look.
constexpr float VISITOR_CLIP_END[8] = {1, 0.5f, 0.3f, 0.3f, 0.3f, 0.3f, 1, 0.6f};
// Route point of each area's stop.
constexpr OE::Int HARBOUR_STOPS[5] = {6, 5, 4, 3, 2};
constexpr OE::Int HARBOUR_ROUTE_POINTS = 14;

class Harbour : public ::testing::Test, public AreaBuilder {
 protected:
  SVGame::Gplay::World world;
  std::optional<CreatureWorld> values;
  OE::Int savedMoods[3] = {0, 0, 0};
  SVGame::Gplay::HudGps savedGps = SVGame::GameScreen.hud.gps;
  OE::Str visitor;

  void SetUp() override {
    using namespace SVGame::Gplay;
    values.emplace();
    Level.TouristNextTime = 2000;
    Level.TouristQueueTime = 600000;  // patient unless a test says otherwise
    for (int i = 0; i < 3; i++) {
      savedMoods[i] = MoodCount[i];
      MoodCount[i] = 0;
    }
    SVGame::GameScreen.hud.gps = HudGps();
    world.areas.addCount(5);
    for (OE::Int i = 0; i < 5; i++) {
      build(world.areas[i], i, 2, 2, 0);
      world.areas[i].active = 0;
    }
    visitor = files.animated("visitor", OE::Vec4(0.9f, 0.1f, 0.3f, 1));
    SVGame::ObjAnim& look = *SVGame::HumanModels.addNew();
    ASSERT_TRUE(look.load(visitor));
    for (float end : VISITOR_CLIP_END) look.clips.add(SVGame::AnimClip{0, end, 1, visitor + u".anim"});
    Boat& boat = world.boat;
    for (OE::Int i = 0; i < HARBOUR_ROUTE_POINTS; i++) boat.route.points.add(OE::Vec(20.f * float(i) - 100, 0, -370));
    boat.route.buildSamples();
    for (OE::Int s : HARBOUR_STOPS) boat.stopPoints.add(s);
    ASSERT_TRUE(boat.setLevel(1));
    world.souvenirs.setPosition(OE::Vec(-38, 6, -338));
    world.init();
  }
  void TearDown() override {
    world.clear();
    for (int i = 0; i < 3; i++) SVGame::Gplay::MoodCount[i] = savedMoods[i];
    SVGame::GameScreen.hud.gps = savedGps;
    values.reset();
  }

  SVGame::Gplay::Tourist& tourist(OE::Int i) { return world.tourists[i]; }
  SVGame::Gplay::Boat& boat() { return world.boat; }

  void activate(std::initializer_list<OE::Int> areas) {
    for (OE::Int a : areas) world.areas[a].active = 1;
  }
  // Puts one animal of the area outside for as long as the test runs.
  void animalOut(OE::Int area) {
    SVGame::Gplay::Animal& a = world.areas[area].animalSector()->animals[0];
    a.state = 2;
    a.hungerHold = 1;
  }

  // World frames until the condition holds (checked after each frame, and `each` run after
  // each); false when it did not within the limit.
  bool runUntil(const std::function<bool()>& done, OE::Int limit = 5000,
                const std::function<void()>& each = nullptr) {
    for (OE::Int i = 0; i < limit; i++) {
      world.update();
      if (each) each();
      if (done()) return true;
    }
    return false;
  }
  void frames(OE::Int n, const std::function<void()>& each = nullptr) {
    runUntil([] { return false; }, n, each);
  }

  // The player's boarding click on a queued tourist: a seat of the boat with its wish.
  void board(SVGame::Gplay::Tourist& t) {
    ASSERT_FALSE(boat().isFull());
    const OE::UInt seat = boat().takeSeat(t.wish);
    t.arrive(&boat(), OE::Int(seat));
  }

  // The queued tourists (walking to the queue or waiting in it).
  std::vector<SVGame::Gplay::Tourist*> queued() {
    std::vector<SVGame::Gplay::Tourist*> q;
    for (OE::Int i = 0; i < world.tourists.count; i++)
      if (world.tourists[i].state == 1 || world.tourists[i].state == 4) q.push_back(&world.tourists[i]);
    return q;
  }
  // The queue places are exactly 1..n.
  ::testing::AssertionResult placesUnique() {
    std::vector<SVGame::Gplay::Tourist*> q = queued();
    std::vector<bool> seen(q.size() + 1, false);
    for (SVGame::Gplay::Tourist* t : q) {
      if (t->queuePlace < 1 || t->queuePlace > q.size() || seen[t->queuePlace])
        return ::testing::AssertionFailure() << "tourist " << t->index << " at place " << t->queuePlace << " of "
                                             << q.size();
      seen[t->queuePlace] = true;
    }
    return ::testing::AssertionSuccess();
  }
  OE::Int countState(OE::Int s) {
    OE::Int n = 0;
    for (OE::Int i = 0; i < world.tourists.count; i++)
      if (world.tourists[i].state == s) n++;
    return n;
  }
  // Waiting in the queue: state 4.
  bool waiting(OE::Int n) { return countState(4) >= n; }
};

}  // namespace park_test
