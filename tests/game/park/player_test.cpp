// The player's economy: ticket income, the task clock with its warning and end, the goal, the
// bonuses and rating of a task, the maintenance goal and the level settings.
#include <gtest/gtest.h>

#include <string>

#include "game/frame/hud.h"
#include "game/frame/localization.h"
#include "game/park/player.h"
#include "game/park/world.h"
#include "platform/os/utf.h"
#include "tests/game/park/park_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

// An empty Str can have null data, which is replaced by an empty literal before the conversion.
std::string U8(const Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// Runs a Player against a small world and a hud of its own, without a game or a window. Tests set
// fields directly, call update or one of the player's methods, and read the results from the
// player, the hud and the flags on the tourists.
class Economy : public ::testing::Test {
 protected:
  World world;
  Hud hud;
  Player player;
  int timeUps = 0;

  // Static because the player keeps a plain function pointer; the fixture comes back through the
  // context pointer, and each call adds one to the count.
  static void TimeUp(void* self) { static_cast<Economy*>(self)->timeUps++; }

  void SetUp() override { fill(); }

  // Kept apart from SetUp so that a test can rebuild the world between cases. It empties the lists
  // but leaves cash, earnings, currentTask and retries as they are, so a test that depends on them
  // has to set them itself.
  void fill() {
    world.areas.clear();
    world.tourists.clear();
    player.tasks.clear();
    // Five areas at level 0 with seven animals in each animal sector, all inside.
    for (Int i = 0; i < 5; i++) {
      Area& a = *world.areas.addNew();
      a.index = i;
      AreaLevel& l = *a.levels.addNew();
      // Gives the areas 10, 20, 30, 40 and 50, so a sum shows which areas were counted.
      l.maintenance = 10 * (i + 1);
      l.sectors.addCount(2);
      l.sectors[0].type = SECTOR_ANIMALS;
      l.sectors[1].type = SECTOR_PLANTS;
      l.sectors[0].animals.addCount(7);
    }
    world.tourists.addCount(1);
    player.world = &world;
    player.hud = &hud;
    player.onTimeUp = TimeUp;
    player.timeUpContext = this;
    // The mood counts are global, so they are cleared before each test and again in TearDown to
    // keep them from leaking into other tests.
    MoodCount[0] = MoodCount[1] = MoodCount[2] = 0;
  }
  void TearDown() override { MoodCount[0] = MoodCount[1] = MoodCount[2] = 0; }

  // The goal becomes the first entry of cashGoals; buildTasks adds the maintenance as the second.
  Task& addTask(UInt limit, Int goal = 1000) {
    Task& t = *player.tasks.addNew();
    t.cashGoals.add(goal);
    t.timeLimit = limit;
    return t;
  }
  // State 2 means out of the enclosure here. It works on level 0 and sector 0, the animal sector
  // made by fill.
  void outside(Int area, std::initializer_list<Int> animals) {
    for (Int u : animals) world.areas[area].levels[0].sectors[0].animals[u].state = 2;
  }
};

// The ticket price is 20 in every case, and the rest of the pay depends on task, mood and animals.
// With task 2 and mood 2 the tourist pays 80, and the animals that are out raise it to 100. First
// wishes of -1 and 5 lie just outside the five areas, 0 to 4, and must add nothing rather than
// read past the list.
TEST_F(Economy, TicketIncome) {
  struct Case {
    const char* name;
    Int task;
    UInt mood;
    Int firstWish;
    bool animalsOut;
    Int pay;
  };
  const Case cases[] = {
      {"ticket only", 2, 2, 0, false, 80},
      {"two basic and one top animal out", 2, 2, 0, true, 100},
      {"first wish -1 gets no animal bonus", 2, 2, -1, true, 80},
      {"first wish 5 gets no animal bonus", 2, 2, 5, true, 80},
      {"task 0, unhappy", 0, 0, 0, false, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill();
    // Three tasks make index 2, the highest used by the cases, valid.
    for (Int i = 0; i < 3; i++) addTask(100000);
    player.currentTask = c.task;
    player.ticketPrice = 20;
    player.cash = player.earnings = 0;
    if (c.animalsOut) {
      outside(0, {0, 1, 6});  // area 0: the first 4 are basic, the rest top
      outside(3, {0, 1, 2, 3, 6});
    }
    Tourist& t = world.tourists[0];
    // The flag is a one-time message to the player: update pays for it and clears it, so the
    // second update finds nothing to pay.
    t.paidTicket = 1;
    t.mood = c.mood;
    t.firstWish = c.firstWish;
    park_test::FrameStep step(0.01f);
    player.update();
    EXPECT_EQ(player.cash, c.pay);
    EXPECT_EQ(player.earnings, c.pay);
    EXPECT_EQ(t.paidTicket, 0);
    player.update();
    EXPECT_EQ(player.cash, c.pay) << "paid once";
  }
  // After this the task list is empty, so the souvenir's 50 is paid without any task to look up.
  fill();
  world.tourists[0].boughtSouvenir = 1;
  player.cash = player.earnings = 0;
  player.update();
  EXPECT_EQ(player.cash, 50);
  EXPECT_EQ(world.tourists[0].boughtSouvenir, 0);
}

TEST_F(Economy, ClockWarnsAndEnds) {
  Task& t = addTask(100000, 600);
  // One frame of 1 ms brings the clock to 40000, which leaves exactly 60000 of the 100000. The
  // second try starts 1 ms earlier, ends with 60001 left and must stay silent, which pins the
  // limit from both sides.
  t.elapsed = 39999;
  player.earnings = 0;
  {
    park_test::FrameStep step(0.001f);  // 40000 elapsed: 60000 left
    player.update();
  }
  EXPECT_EQ(hud.timeElapsed, 40000u);
  EXPECT_EQ(hud.timeLimit, 100000u);
  EXPECT_EQ(hud.warned, 1) << "exactly 60000 ms left warns";
  EXPECT_EQ(t.goalReached, 0);

  // Cleared by hand, or the warning from the first try would still be seen.
  hud.warned = 0;
  t.elapsed = 39998;
  {
    park_test::FrameStep step(0.001f);  // 60001 left
    player.update();
  }
  EXPECT_EQ(hud.warned, 0);

  player.timerPaused = 1;
  {
    park_test::FrameStep step(0.05f);
    player.update();
  }
  EXPECT_EQ(t.elapsed, 39999u) << "a paused clock stands";
  player.timerPaused = 0;

  // 99990 plus 50 ms would be 100040, but the clock stops at 100000 and reports the end once.
  // Earnings of 600 equal the goal of 600, and that is enough to reach it. The task counts as
  // complete even though inTime is 0.
  t.elapsed = 99990;
  player.earnings = 600;
  {
    park_test::FrameStep step(0.05f);
    player.update();
  }
  EXPECT_EQ(t.elapsed, 100000u) << "never past the limit";
  EXPECT_EQ(t.inTime, 0);
  EXPECT_EQ(timeUps, 1);
  EXPECT_EQ(t.goalReached, 1);
  EXPECT_EQ(player.taskCashGoal(), 600);
  EXPECT_TRUE(player.isTaskComplete());
  t.items.addNew()->done = 0;
  EXPECT_FALSE(player.isTaskComplete()) << "an item is not done";
}

TEST_F(Economy, BonusesAndRating) {
  for (Int i = 0; i < 3; i++) addTask(100000);
  world.areas[0].active = 1;
  Task& t1 = player.tasks[1];
  // 59500 ms are left, of which 59 whole seconds count at 10 each: 590. The earnings bonus is half
  // of 301 rounded down, 150.
  t1.elapsed = 40500;
  player.currentTask = 1;
  player.earnings = 301;
  player.updateBonuses();
  EXPECT_EQ(player.careBonus, 200);
  EXPECT_EQ(player.earningsBonus, 150);
  EXPECT_EQ(player.timeBonus, 590) << "59 whole seconds left";

  player.currentTask = 2;
  player.updateBonuses();
  EXPECT_EQ(player.careBonus, 1300);

  // A retry removes the earnings and time bonuses but not the care bonus, which is still 1300
  // below.
  player.retries = 1;
  player.updateBonuses();
  EXPECT_EQ(player.earningsBonus, 0) << "a retried task";
  EXPECT_EQ(player.timeBonus, 0);

  outside(1, {0});
  // State 3 replaces the 2 just set before the player looks at it. One such animal wipes out the
  // whole care bonus, but only once its area is active.
  world.areas[1].levels[0].sectors[0].animals[0].state = 3;
  player.updateBonuses();
  EXPECT_EQ(player.careBonus, 1300) << "area 1 is not active";
  world.areas[1].active = 1;
  player.updateBonuses();
  EXPECT_EQ(player.careBonus, 0) << "an animal went back";

  struct Rating {
    Int unhappy, neutral, happy;
    Int rating;
  };
  // The expected rating is the mood with the highest count, and a tie goes to the happier one: 2,
  // 2, 1 gives 1, and 1, 4, 4 gives 2. With no tourists counted all three tie at 0, so the rating
  // is 2.
  const Rating ratings[] = {{0, 0, 0, 2}, {3, 3, 3, 2}, {2, 2, 1, 1}, {3, 1, 2, 0}, {1, 4, 4, 2}, {0, 2, 1, 1}};
  player.currentTask = 1;
  for (const Rating& r : ratings) {
    MoodCount[0] = r.unhappy;
    MoodCount[1] = r.neutral;
    MoodCount[2] = r.happy;
    player.rateTourists();
    EXPECT_EQ(player.rating, r.rating) << r.unhappy << r.neutral << r.happy;
    EXPECT_EQ(hud.rating, r.rating);
    // Comes to 2500 for rating 2, 1500 for rating 1 and nothing for rating 0.
    EXPECT_EQ(player.ratingBonus, 2 * (r.rating == 2 ? 1250 : r.rating == 1 ? 750 : 0));
  }
}

TEST_F(Economy, MaintenanceGoalAndItsLines) {
  auto& table = Localization::table;
  table.del();
  // Each text is its own index, T0 to T69, so the finished lines show which entries were used and
  // in what order.
  for (Int i = 0; i < 70; i++) table.addNew()->text = Str("T") + i;
  addTask(100000, 5000);
  world.areas[1].active = 1;  // maintenance 20
  world.areas[3].active = 1;  // maintenance 40
  world.boat.level = 1;
  world.bar.built = 1;
  player.buildTasks();
  const Task& t = player.tasks[0];
  ASSERT_EQ(t.cashGoals.count, 2);
  // Areas 1 and 3 give 20 and 40, and the boat and the bar add 400 together, 460 in all. With the
  // first goal of 5000 the task asks for 5460.
  EXPECT_EQ(t.cashGoals[1], 20 + 40 + 250 + 150);
  EXPECT_EQ(player.taskCashGoal(), 5460);
  const char* lines[3] = {"T66 5000T4 T67", "", "T66 460T4 T68"};
  ASSERT_EQ(t.texts.count, 3);
  for (Int i = 0; i < 3; i++) EXPECT_EQ(U8(t.texts[i]), lines[i]);

  player.taskGoalText();
  EXPECT_EQ(U8(hud.goalLine), "1. T16 5460 T17");
  table.del();
}

TEST_F(Economy, LevelSettingsReachTheCreatures) {
  // All fields start at zero, so a field that is not set below, such as AnimalSickTime, shows that
  // the whole record is taken over: its 120000 becomes 0.
  LevelSettings r{};
  r.TouristNextTime = 7000;
  r.AnimalHungryTime[4] = 30000;
  r.AnimalHungryTimeMax[4] = 40000;
  r.PlantStateTime[1] = 2000;
  r.PlantStateTimeMax[1] = 7000;
  r.HyenaWalkTimeMax = 99;
  r.TicketPrice = 25;
  player.settings.add(r);
  Plant& p = *world.areas[4].plantTemplates.addNew();
  // Three states are needed so that the times at index 1 have a state to go to.
  for (UInt id = 0; id < 3; id++) p.addState(id);
  // Level is global, so its values are kept here and put back at the end.
  const LevelValues saved = Level;
  EXPECT_EQ(Level.AnimalSickTime, 120000);
  EXPECT_EQ(Level.ParrotFlyTimeMin, 120000);
  player.applyLevelSettings();
  EXPECT_EQ(Level.TouristNextTime, 7000);
  EXPECT_EQ(Level.AnimalHungryTimeMax[4], 40000);
  EXPECT_EQ(Level.HyenaWalkTimeMax, 99);
  EXPECT_EQ(Level.AnimalSickTime, 0);
  EXPECT_EQ(p.states[1].minTime, 2000);
  EXPECT_EQ(p.states[1].maxTime, 7000);
  EXPECT_EQ(player.ticketPrice, 25u);

  player.currentTask = 1;  // no record: nothing changes
  // A marker unlike the 7000 in record 0: it would be overwritten if a missing record fell back to
  // the first one.
  Level.TouristNextTime = 1;
  player.applyLevelSettings();
  EXPECT_EQ(Level.TouristNextTime, 1);
  Level = saved;
}

}  // namespace
