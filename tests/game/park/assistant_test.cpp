// The area assistant: the alternation of its work, no plant work while the parrot visits, no
// feeding without the service, a plant the player tended first, the walk there and back, and
// the turn towards the plants without a spot point.
#include <gtest/gtest.h>

#include <vector>

#include "game/park/area.h"
#include "tests/game/park/creature_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

class Helper : public park_test::Creatures {
 protected:
  void SetUp() override {
    Creatures::SetUp();
    build(0, 1, 1, 1);
    hire(area, 1);
  }
  // Both kinds of work waiting.
  void raiseWork() {
    plant(0).setNeedIcon(1);
    animal(0).foodRequests = 1;
  }
};

TEST_F(Helper, WorkAlternatesBetweenAnimalsAndPlants) {
  std::vector<Int> jobs;
  Int last = 0;
  raiseWork();
  for (Int f = 0; f < 3000 && jobs.size() < 4; f++) {
    assistantFrames(1);
    const Int job = area.assistant.state == 2 ? 1 : area.assistant.state == 4 ? 2 : 0;
    if (job && job != last) jobs.push_back(job);
    if (job) last = job;
    if (area.assistant.state == 1) {
      last = 0;
      raiseWork();
    }
  }
  // Nothing done before: an animal first; then plants and animals take turns.
  EXPECT_EQ(jobs, (std::vector<Int>{2, 1, 2, 1}));
  EXPECT_EQ(area.assistant.lastJob, 1);
}

TEST_F(Helper, FindsWorkOnlyWhereItMay) {
  struct Case {
    const char* what;
    Byte feeds, parrotVisiting, plantAsks, animalAsks;
    Int kind;
    bool found;
  } cases[] = {
      {"plant", 1, 0, 1, 0, 1, true},
      {"plant while the parrot visits", 1, 1, 1, 1, 1, false},
      {"animal while the parrot visits", 1, 1, 1, 1, 2, true},
      {"animal without the feeding service", 0, 0, 0, 1, 2, false},
      {"plant without the feeding service", 0, 0, 1, 1, 1, true},
      {"no plant asks", 1, 0, 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    Assistant& h = area.assistant;
    h.state = 1;
    h.feeds = c.feeds;
    area.parrot.visiting = c.parrotVisiting;
    plant(0).setNeedIcon(c.plantAsks);
    animal(0).foodRequests = c.animalAsks;
    EXPECT_EQ(h.findWork(c.kind), c.found) << c.what;
    EXPECT_EQ(h.state, c.found ? (c.kind == 1 ? 2 : 4) : 1) << c.what;
  }
}

TEST_F(Helper, TendsThePlantAndWalksHome) {
  Assistant& h = area.assistant;
  h.homeRotation = Vec(0, 1.5f, 0);
  plant(0).setNeedIcon(1);
  const UInt stage = plant(0).current->stage;
  assistantFrames(1);
  ASSERT_EQ(h.state, 1);
  EXPECT_FLOAT_EQ(h.body.position.z, -30);
  assistantFrames(200);
  ASSERT_EQ(h.state, 2) << "the first search after 20 s finds the plant";
  // 20 units from home to the plant's spot point at 20 per second.
  assistantFrames(9);
  EXPECT_EQ(h.state, 2);
  assistantFrames(2);
  ASSERT_EQ(h.state, 3);
  EXPECT_EQ(h.body.current, 2);
  assistantFrames(10);
  EXPECT_EQ(plant(0).careNeeded, 0) << "tended when the work ended";
  EXPECT_EQ(plant(0).current->stage, stage + 1);
  EXPECT_EQ(h.state, 5);
  assistantFrames(20);
  EXPECT_EQ(h.state, 1);
  EXPECT_NEAR(h.body.position.z, -30, 1e-3f);
  EXPECT_FLOAT_EQ(h.body.rotation.y, 1.5f);
}

TEST_F(Helper, APlantTendedFirstByThePlayerIsLeftAlone) {
  Assistant& h = area.assistant;
  plant(0).setNeedIcon(1);
  h.state = 1;
  h.lastJob = 2;
  h.timer = 20000;
  assistantFrames(1);
  ASSERT_EQ(h.state, 2);
  plant(0).tend();  // the player was quicker
  const UInt stage = plant(0).current->stage;
  for (Int f = 0; f < 20 && h.state == 2; f++) assistantFrames(1);
  ASSERT_EQ(h.state, 3);
  EXPECT_NE(h.body.current, 2) << "no work starts";
  assistantFrames(1);
  EXPECT_EQ(h.state, 5) << "walks back at once";
  EXPECT_EQ(plant(0).current->stage, stage);
  EXPECT_EQ(h.targetPlant, -1);
}

TEST_F(Helper, FacingThePlantsNeedsASpotPoint) {
  Assistant& h = area.assistant;
  h.body.setRotation(Vec(0, 0.7f, 0));
  plants().points.clear();
  h.faceTarget();
  EXPECT_FLOAT_EQ(h.body.rotation.y, 0.7f);
  plants().points.add(Vec(10, 0, -30));
  h.faceTarget();
  EXPECT_NEAR(h.body.rotation.y, 3.14159f / 2, 1e-4f);
}

}  // namespace
