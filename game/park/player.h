#pragma once

// The player: money, the task list with its goals and clock, the per-level settings that drive
// the creatures, the income from tourists and the bonuses of a finished task.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "game/frame/sprite.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class World;
class Hud;
class Area;

// One record of "Desc/LevelSetts.dat": 29 signed fields, times in ms.
struct LevelSettings {
  OE::Int TouristNextTime;
  OE::Int TouristQueueTime;
  OE::Int AnimalNext;
  OE::Int AnimalOutsideTime[3];
  OE::Int AnimalHungryTime[5];     // minimum per area index
  OE::Int AnimalHungryTimeMax[5];  // the key's value + 10000
  OE::Int AnimalSickTime;
  OE::Int AnimalToSickTime;
  OE::Int PlantStateTime[3];     // minimum of the plant's state records 0..2
  OE::Int PlantStateTimeMax[3];  // the key's value + 5000
  OE::Int ParrotFlyTimeMin;
  OE::Int ParrotFlyTimeMax;
  OE::Int HyenaWalkTimeMin;
  OE::Int HyenaWalkTimeMax;
  OE::Int TicketPrice;
};
static_assert(sizeof(LevelSettings) == 29 * 4, "29 plain 32-bit fields");

// The values the creatures read while a level runs (the plant times go into the templates and
// the ticket price into the player).
struct LevelValues {
  OE::Int TouristNextTime = 0;
  OE::Int TouristQueueTime = 0;
  OE::Int AnimalNext = 0;
  OE::Int AnimalOutsideTime[3] = {0, 0, 0};
  OE::Int AnimalHungryTime[5] = {0, 0, 0, 0, 0};
  OE::Int AnimalHungryTimeMax[5] = {0, 0, 0, 0, 0};
  OE::Int AnimalSickTime = 120000;
  OE::Int AnimalToSickTime = 30000;
  OE::Int ParrotFlyTimeMin = 120000;
  OE::Int ParrotFlyTimeMax = 150000;
  OE::Int HyenaWalkTimeMin = 120000;
  OE::Int HyenaWalkTimeMax = 150000;
};
extern constinit LevelValues Level;

// Tourists by the mood they left with: 0 unhappy, 1 neutral, 2 happy.
extern constinit OE::Int MoodCount[3];

struct TaskItem {
  OE::Int kind = 0;  // 0 counts feedings
  OE::Str text;
  OE::Int value = 0;
  OE::Byte done = 0;
};

struct Task {
  OE::_Memc<OE::Int> cashGoals;  // 0 the task's EarnCash, 1 the maintenance (buildTasks)
  OE::_Memc<OE::Str> texts;      // the task board's lines
  OE::Byte inTime = 1;
  OE::Byte goalReached = 0;
  OE::UInt timeLimit = 0;  // ms
  OE::UInt elapsed = 0;    // ms
  OE::_Memc<TaskItem> items;
  OE::_Memc<OE::Int> availableAreas;  // area numbers counted from 1

  OE::Int cashGoal() const;
};

// Boat values of the maintenance goal by boat level 0 to 3.
constexpr OE::Int BOAT_MAINTENANCE[4] = {10000, 250, 500, 750};
// Turn of the selection object, radians per second.
constexpr float SELECTION_TURN = 5.0f;
// Time left at which the HUD warns, ms.
constexpr OE::UInt TIME_WARNING_MS = 60000;

class Player : public ObjStatic {
 public:
  OE::Int retries = 0;
  OE::Byte retryPending = 0;
  OE::_Memc<Task> tasks;
  OE::_Memc<LevelSettings> settings;
  OE::Int currentTask = 0;
  World* world = nullptr;
  OE::Int selectedArea = 5;
  OE::Str tipText;
  OE::UInt ticketPrice = 0;
  OE::Int cash = 500;
  OE::Int earnings = 500;
  OE::Int carriedFruit = -1;
  Sprite tipSprite, waterCanSprite;
  OE::Byte tipShown = 0;
  OE::Byte showSelection = 0;
  OE::Byte inputBlocked = 0;
  OE::Byte boatBlocked = 0;
  OE::Int wateringTarget = -1;
  OE::Byte carryingWater = 0;
  OE::Byte timerPaused = 0;
  // Set by update when this frame's click picked up or dropped a fruit, or fetched or poured
  // water: the pests under the pointer do not count it.
  OE::Byte tookClick = 0;
  OE::Int rating = 0;
  OE::Int ratingBonus = 0, careBonus = 0, earningsBonus = 0, timeBonus = 0;

  // Where update reports the clock, the rating and the end of the time (the game screen's
  // HUD and level end); null leaves them out.
  Hud* hud = nullptr;
  void (*onTimeUp)(void* context) = nullptr;
  void* timeUpContext = nullptr;
  OE::Byte* goalFlag = nullptr;  // the game screen's goal flag

  Player() = default;
  ~Player() override;

  // A new game: task 0, cash 500, no tasks, flags and bonuses cleared.
  void reset();
  void nextTask();
  void applyLevelSettings();
  void buildTasks();
  void taskGoalText();
  OE::Int taskCashGoal() const;
  OE::Bool isTaskComplete() const;
  void update();
  void selectArea(OE::Int area);
  void clearSelection();
  void drawSelection();
  void countFeeding();
  void updateBonuses();
  void rateTourists();

  Task* task() const { return currentTask >= 0 && currentTask < tasks.count ? &tasks[currentTask] : nullptr; }

  // The harbour's clicks: a drink served to a queued tourist or the tourist boarded, and the
  // boat sent off.
  void updateTourists();
  // Fruit carried from a plant to a hungry animal; true when it acted.
  OE::Bool updateAnimalActions();
  // Water fetched at the well and poured on a plant asking for care; true when it acted.
  OE::Bool updateCareActions();
  // An empty bed planted for the area's replant price, the price shown beside the pointer.
  void updatePlantActions();

 private:
  // The selected area, null when none.
  Area* area() const;
  // The price tip fades out, when it was shown.
  void hideTip();
  void dropFruit();
  void payTourists();
};

}  // namespace SVGame::Gplay
