// Ten game minutes of a park without a player: two areas loaded from a description tree, their
// animals and plants made from the templates as the save reader makes them, run with a fixed
// seed. Every frame the park's invariants must hold (tests/support/park_checks.h: outside
// counts, routes, sick animals, busy areas); a summary per minute must equal the committed trace, which only `make references`
// writes (OE_WRITE_REFERENCES=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "tests/game/park/creature_fixture.h"
#include "tests/game/park/loader_fixture.h"
#include "tests/support/park_checks.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

// The run is 10 x 600 = 6000 frames. Each frame updates the areas, checks the invariants and
// compares flags with the frame before to count events. Every 600th frame turns the counts into
// one trace line per area, 20 lines in all, which are written out or compared at the end.
constexpr Int RUN_AREAS = 2;
constexpr Int RUN_MINUTES = 10;
constexpr Int FRAMES_PER_MINUTE = 600;  // 100 ms frames

std::string TracePath() { return std::string(OE_TEST_DIR) + "/park_run_trace.txt"; }

// Three routes away from the enclosure per area file (a zero point ends a route).
std::string Routes() {
  // r = 0, 1, 2 puts the routes at x = 5, 15 and 25, each with points at z = 1, 2, 20 and 21. As x
  // is never 0, no real point can be taken for the end mark.
  std::string t;
  for (int r = 0; r < 3; r++) {
    const std::string x = std::to_string(5 + 10 * r);
    t += x + " 0 1  " + x + " 0 2  " + x + " 0 20  " + x + " 0 21  0 0 0\n";
  }
  return t;
}

class ParkRun : public park_test::LoaderTree {
 protected:
  std::optional<park_test::CreatureWorld> values;

  void SetUp() override {
    LoaderTree::SetUp();
    for (const char* p : {"PathMonkey", "PathHippo", "PathBird", "PathGiraffe", "PathZebra"})
      write(std::string("Desc/Path/") + p + ".dat", Routes());
  }
  // The world and the icons are emptied while values still exists, and the base class is torn down
  // last.
  void TearDown() override {
    GameScreen.world.clear();
    ActionIcons.clear();
    values.reset();
    LoaderTree::TearDown();
  }

  // The save reader's making of a fresh park: animals and plants from the templates (the
  // plants planted), the pests reset, the assistant of the second area hired with feeding.
  void makeLivingPark() {
    World& w = GameScreen.world;
    for (Int i = 0; i < RUN_AREAS; i++) {
      Area& area = w.areas[i];
      area.index = i;
      area.active = 1;
      area.applyLevel();
      // This count lives outside the world, so it is zeroed by hand before the animals are
      // restored.
      AnimalsOutside[i] = 0;
      ASSERT_GT(area.animalTemplates.count, 0);
      Animal& model = area.animalTemplates[0];
      model.body.clips.clear();
      for (float end : park_test::ANIMAL_CLIP_END)
        model.body.clips.add(AnimClip{0, end, 1, model.body.name + u".anim"});
      AreaSector& animals = *area.animalSector();
      for (Int u = 0; u < AREA_ANIMALS[i]; u++) {
        Animal& a = *animals.animals.addNew();
        // The first half, rounded up, comes from template 0 and the rest from template 1: of 5
        // animals, 0 to 2 and then 3 and 4. With a single template all use it.
        a.copyFrom(u <= AREA_ANIMALS[i] / 2 || area.animalTemplates.count < 2 ? model : area.animalTemplates[1]);
      }
      // A second pass, so that resetState and restoreState run with the list at its full size and
      // with each animal's links already set.
      for (Int u = 0; u < animals.animals.count; u++) {
        Animal& a = animals.animals[u];
        a.area = &area;
        a.index = u;
        a.areaIndex = i;
        a.sectorAnimals = &animals.animals;
        a.outsidePaths = &animals.outsidePaths;
        a.resetState();
        a.restoreState();
      }
      Plant& seed = area.plantTemplates[0];
      // State 1 gets 25000 to 30000 and the others 8000 to 13000, set on the template before the
      // plants are copied from it.
      for (Int r = 0; r < seed.states.count; r++) {
        seed.states[r].minTime = r == 1 ? 25000 : 8000;
        seed.states[r].maxTime = seed.states[r].minTime + 5000;
      }
      AreaSector& plants = *area.plantSector();
      for (Int k = 0; k < plants.points.count; k++) plants.plants.addNew()->copyFrom(seed);
      for (Int k = 0; k < plants.plants.count; k++) {
        plants.plants[k].areaIndex = i;
        plants.plants[k].restoreState();
        plants.clickPlant(k, Vec(0, 0, 0));
      }
      area.parrot.reset();
      area.hyena.reset();
    }
    Assistant& helper = w.areas[1].assistant;
    helper.body.clips.clear();
    for (float end : {1.f, 1.f, 0.5f, 0.5f}) helper.body.clips.add(AnimClip{0, end, 1, helper.body.name + u".anim"});
    helper.hired = helper.plantCare = helper.feeds = 1;
  }
};

// The arrays are a snapshot of how many animals and plants are in each state at the minute's last
// frame, indexed by state. The other fields count events over the whole minute.
struct Minute {
  Int animals[4] = {0, 0, 0, 0}, plants[3] = {0, 0, 0};
  Int harvests = 0, sickCalls = 0, parrotVisits = 0, hyenaVisits = 0;
};

TEST_F(ParkRun, TenMinutesWithoutAPlayerKeepTheParkConsistent) {
  ASSERT_TRUE(GameLoader::load(GameScreen));
  values.emplace();
  // Set after the load and after values is made, so these times stand whatever either of them
  // wrote to Level.
  Level.AnimalNext = 2000;
  Level.AnimalOutsideTime[0] = Level.AnimalOutsideTime[1] = Level.AnimalOutsideTime[2] = 4000;
  for (Int i = 0; i < 5; i++) {
    Level.AnimalHungryTime[i] = 15000;
    Level.AnimalHungryTimeMax[i] = 25000;
  }
  Level.AnimalSickTime = 60000;
  Level.AnimalToSickTime = 20000;
  Level.ParrotFlyTimeMin = 75000;
  Level.ParrotFlyTimeMax = 90000;
  Level.HyenaWalkTimeMin = 50000;
  Level.HyenaWalkTimeMax = 70000;
  GameScreen.player.currentTask = 5;
  // Seeded before the park is made, so draws during the making and during the frames continue one
  // sequence. Changing the order of making or updating can therefore change the trace.
  SharedRandom = Random{2026, 12, 15};
  makeLivingPark();

  World& w = GameScreen.world;
  std::ostringstream trace;
  Minute minute[RUN_AREAS];
  // The previous frame's flags. They start at zero, so a fruit already there in frame 1 is no
  // harvest, but a vet flag already up counts as a call.
  Byte hadFruit[RUN_AREAS][8] = {}, wasSick[RUN_AREAS][8] = {};
  Int parrotState[RUN_AREAS] = {}, hyenaState[RUN_AREAS] = {};
  // Counting from 1 makes f a multiple of 600 on the last frame of each minute, frame 6000
  // included.
  for (Int f = 1; f <= RUN_MINUTES * FRAMES_PER_MINUTE; f++) {
    for (Int i = 0; i < w.areas.count; i++) w.areas[i].update();

    ASSERT_TRUE(TestSupport::ParkInvariantsHold(w)) << "frame " << f;
    for (Int i = 0; i < RUN_AREAS; i++) {
      Area& area = w.areas[i];
      AreaSector& s = *area.animalSector();
      for (Int u = 0; u < s.animals.count; u++) {
        const Animal& a = s.animals[u];
        // Only the rise counts: a flag that stays up for 50 frames is one call.
        if (a.vetFlag && !wasSick[i][u]) minute[i].sickCalls++;
        wasSick[i][u] = a.vetFlag;
      }
      AreaSector& p = *area.plantSector();
      // hadFruit has room for eight plants per area; further plants still grow but add no
      // harvests.
      for (Int k = 0; k < p.plants.count && k < 8; k++) {
        // Any loss of the fruit counts, so one eaten by the parrot is a harvest here too.
        if (hadFruit[i][k] && !p.plants[k].hasFruit) minute[i].harvests++;
        hadFruit[i][k] = p.plants[k].hasFruit;
      }
      // A visit belongs to the minute in which state 1 is entered, even if it ends in a later one.
      if (area.parrot.state == 1 && parrotState[i] != 1) minute[i].parrotVisits++;
      if (area.hyena.state == 1 && hyenaState[i] != 1) minute[i].hyenaVisits++;
      parrotState[i] = area.parrot.state;
      hyenaState[i] = area.hyena.state;
    }

    if (f % FRAMES_PER_MINUTE) continue;
    for (Int i = 0; i < RUN_AREAS; i++) {
      Area& area = w.areas[i];
      Minute& m = minute[i];
      for (Int u = 0; u < area.animalSector()->animals.count; u++) m.animals[area.animalSector()->animals[u].state]++;
      for (Int k = 0; k < area.plantSector()->plants.count; k++) m.plants[area.plantSector()->plants[k].state]++;
      trace << "minute " << f / FRAMES_PER_MINUTE << " area " << i << ": animals";
      for (Int n : m.animals) trace << ' ' << n;
      trace << " plants";
      for (Int n : m.plants) trace << ' ' << n;
      trace << " parrot " << area.parrot.state << " hyena " << area.hyena.state << " assistant " << area.assistant.state
            << " harvests " << m.harvests << " sick " << m.sickCalls << " parrot visits " << m.parrotVisits
            << " hyena visits " << m.hyenaVisits << "\n";
      // Only the counts start again. The previous-frame flags carry over, so an animal sick across
      // the boundary is not called a second time.
      m = Minute();
    }
  }

  // The variable's presence decides, not its value: setting it to 0 also writes the trace.
  if (std::getenv("OE_WRITE_REFERENCES")) {
    // Binary mode, here and in the read below, keeps line ends as they are on every platform. The
    // temporary stream closes the file at the end of the statement.
    std::ofstream(TracePath(), std::ios::binary | std::ios::trunc) << trace.str();
    // The skip leaves the test, so a fresh trace is not compared with itself and the run is not
    // reported as passed.
    GTEST_SKIP() << "trace written";
  }
  std::ifstream in(TracePath(), std::ios::binary);
  ASSERT_TRUE(in) << "no committed trace: make references";
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(trace.str(), committed.str());
}

}  // namespace
