// The park's tasks and level settings as the build packed them, read with the level loader's
// own reader: the areas each task opens, and the balance of every task's goal against what its
// tourists can pay.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/core/pak.h"
#include "engine/core/xml.h"
#include "engine/graphics/image_cache.h"
#include "game/park/animal.h"
#include "game/park/game_loader.h"
#include "game/park/player.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

namespace {

class ParkContent : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    // The reader loads the selection model: its shaders are made on the real device.
    D3DDevice = watch->real;
    ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Desc.pak")));
  }
  void TearDown() override {
    LoadedPaks.clear();
    DrawTest::TearDown();
  }
};

// Tasks and level settings; the selection object the reader loads last is the park's model
// and not needed here.
void ReadPlayerData(SVGame::Gplay::Player& player) { SVGame::GameLoader::loadPlayerData(player); }

}  // namespace

// The first save makes areas 0 and 4 active; the others open task by task and stay open.
TEST_F(ParkContent, AreasOpenTaskByTask) {
  SVGame::Gplay::Player player;
  ReadPlayerData(player);
  ASSERT_EQ(player.tasks.count, 9);
  std::set<Int> open;
  for (Int i = 0; i < player.tasks.count; i++) {
    std::set<Int> now;
    for (Int k = 0; k < player.tasks[i].availableAreas.count; k++) now.insert(player.tasks[i].availableAreas[k]);
    EXPECT_TRUE(std::includes(now.begin(), now.end(), open.begin(), open.end())) << "task " << i;
    open = now;
    if (i == 0) {
      EXPECT_EQ(open, (std::set<Int>{1, 5}));
    }
  }
  EXPECT_EQ(open, (std::set<Int>{1, 2, 3, 4, 5}));
}

// Every task: a tourist leaves the gate every TouristNextTime through the whole time limit and
// pays the task's best (mood 2, the best open area with every animal of its top level out).
// The goal (the task's cash plus the least maintenance: areas 0 and 4 at their first level and
// the first boat; and the most: every open area at the highest level its upgrade task allows,
// the largest boat and every building offered) lies between 10 % and 60 % of that income, and rises task by task. The
// areas' maintenance comes from the world file.
TEST_F(ParkContent, EveryGoalIsBetweenATenthAndThreeFifthsOfTheBestIncome) {
  SVGame::Gplay::Player player;
  ReadPlayerData(player);
  ASSERT_EQ(player.tasks.count, 9);
  ASSERT_EQ(player.settings.count, 9);

  Int maintenance[SVGame::PARK_AREAS][3] = {}, fromTask[SVGame::PARK_AREAS][3] = {};
  XmlDocument world;
  ASSERT_TRUE(world.load(u"Desc/World.dat"));
  XmlElement* data = world.findElement(u"data");
  ASSERT_TRUE(data);
  Int a = 0;
  for (Int i = 0; i < data->children.count && a < SVGame::PARK_AREAS; i++) {
    XmlElement& area = data->children[i];
    if (!Equal(area.name.data, u"area")) continue;
    Int l = 0;
    for (Int k = 0; k < area.children.count && l < 3; k++) {
      XmlElement& level = area.children[k];
      if (!Equal(level.name.data, u"level")) continue;
      XmlElement* from = level.findElement(u"from");
      XmlAttribute* m = from ? from->findAttribute(u"maintenance") : nullptr;
      XmlAttribute* t = from ? from->findAttribute(u"task") : nullptr;
      ASSERT_TRUE(m && t) << "area " << a << " level " << l;
      maintenance[a][l] = TextToInt(m->value.data);
      fromTask[a][l] = TextToInt(t->value.data);
      l++;
    }
    a++;
  }
  ASSERT_EQ(a, SVGame::PARK_AREAS);

  Long lastGoal = 0;
  for (Int i = 0; i < player.tasks.count; i++) {
    SCOPED_TRACE("task " + std::to_string(i));
    const SVGame::Gplay::Task& task = player.tasks[i];
    const SVGame::Gplay::LevelSettings& s = player.settings[i];
    const Long ticket = s.TicketPrice, q = Long(ticket * 0.25);
    Long bestBonus = 0, openMost = 0;
    for (Int k = 0; k < task.availableAreas.count; k++) {
      const Int idx = task.availableAreas[k] - 1;
      const Int t = SVGame::Gplay::AREA_ANIMALS[idx], basic = t / 2 + 2, top = t - basic;
      bestBonus = std::max(bestBonus, q * basic + 2 * q * top);
      Int level = 0;
      while (level < 2 && fromTask[idx][level + 1] <= i) level++;
      openMost += maintenance[idx][level];
    }
    const Long pay = (ticket >> 1) * i + 3 * ticket + bestBonus;
    const Long income = Long(task.timeLimit / UInt(s.TouristNextTime)) * pay;
    const Long least = task.cashGoals[0] + maintenance[0][0] + maintenance[4][0] + 250;
    const Long most = task.cashGoals[0] + openMost + 750 + (i >= 3 ? 200 : 0) + (i >= 4 ? 150 : 0) + (i >= 5 ? 500 : 0);
    EXPECT_GE(least * 10, income) << least << " of " << income;
    EXPECT_LE(most * 10, income * 6) << most << " of " << income;
    EXPECT_GT(least, lastGoal);
    lastGoal = least;
  }
}
