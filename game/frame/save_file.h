#pragma once

// The save file: the park state a level needs to continue, as raw little-endian values in a
// fixed order without a header. The number of tasks, of each task's items and of the tourists
// come from the loaded level; the areas (5), their animal slots (7, 5, 5, 5, 6), plant slots
// (5) and each plant's growth records (3) are fixed. A file is read whole into a staging
// record and checked before anything of the park changes.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace SVGame {

class StateGame;

constexpr OE::Int SAVE_AREAS = 5;
constexpr OE::Int SAVE_ANIMAL_SLOTS = 7;  // the most of an area
constexpr OE::Int SAVE_PLANT_SLOTS = 5;
constexpr OE::Int SAVE_PLANT_RECORDS = 3;
// Bytes of the parts whose size does not depend on the level, of a task, of an item, of a
// tourist.
constexpr OE::Int SAVE_FIXED_BYTES = 4531;
constexpr OE::Int SAVE_TASK_BYTES = 6;
constexpr OE::Int SAVE_ITEM_BYTES = 5;
constexpr OE::Int SAVE_TOURIST_BYTES = 85;

struct SaveItem {
  OE::Byte done = 0;
  OE::Int value = 0;
};

struct SaveTask {
  OE::Byte goalReached = 0, inTime = 0;
  OE::Int elapsed = 0;
  OE::_Memc<SaveItem> items;
};

// The stored part of a path; each owner stores some of these members in its own order.
struct SavePath {
  float length = 0, distance = 0;
  OE::Int segment = 0;
  OE::Byte end = 0;
  OE::Int point = 0;
};

struct SaveAnimal {
  OE::Int state = 0, mood = 2, pathIndex = -1;
  OE::Byte paused = 0;
  OE::Int pauseLength = 0, pauseTimer = 0, food = 0;
  OE::Byte vet = 0;
  OE::Int progress = 0;
  SavePath path;
  OE::Vec position{0, 0, 0}, rotation{0, 0, 0};
};

struct SavePlant {
  OE::Int stage = 2;
  OE::Byte care = 0, selected = 0, remembered = 0;
  OE::Int counter = 0;
  OE::Byte iconRefresh = 0;
  OE::Int iconTimer = 0;
  OE::Int records[SAVE_PLANT_RECORDS][3] = {};  // mesh shown, timer, time
  OE::Vec position{0, 0, 0};
};

struct SaveArea {
  OE::Int level = 0;
  OE::Byte active = 0;
  OE::Byte hired = 0, service = 0, feeding = 0;
  OE::Vec workerPosition{0, 0, 0};
  OE::Int workerState = 0, workKind = 0, workerTimer = 0, workerPlant = -1, workerAnimal = -1;
  SavePath workerPath;
  OE::Int parrotState = 0, parrotWait = 0, parrotTimer = 0, parrotPlant = -1;
  OE::Byte parrotVisiting = 0;
  OE::Vec parrotPosition{0, 0, 0}, parrotTarget{0, 0, 0};
  OE::Int hyenaState = 0;
  OE::Byte hyenaVisiting = 0;
  OE::Int hyenaWait = 0, hyenaTimer = 0, hyenaAnimal = -1;
  OE::Byte hyenaChased = 0;
  OE::Vec hyenaPosition{0, 0, 0};
  SavePath hyenaPath;
  OE::Byte wentBack = 0;
  OE::Int outside = 0;
  SaveAnimal animals[SAVE_ANIMAL_SLOTS];
  SavePlant plants[SAVE_PLANT_SLOTS];
};

struct SaveTourist {
  OE::Vec position{0, 0, 0}, rotation{0, 0, 0};
  OE::Int state = 0, subState = 0, queuePlace = 0;
  OE::Vec target{0, 0, 0};
  OE::Int seat = 0, delay = 0, delayTimer = 0, spare = 0, queueTimer = 0, wish = 0, firstWish = 0;
  OE::Byte moodHidden = 0;
  OE::Int mood = 0;
  OE::Byte leaving = 0, paid = 0, extra = 0, active = 0;
};

struct SaveBoat {
  OE::Byte shown = 0;
  OE::Int seatCount = 0;
  OE::Byte seatTaken[4] = {};
  OE::Int seatArea[4] = {};
  OE::Byte docked = 0;
  OE::Int pathIndex = -1;
  OE::Byte halted = 0, finished = 0, underWay = 0;
  OE::Int level = 0;
  OE::Byte slowing = 0, speeding = 0;
  float speed = 0, volume = 0;
  SavePath path;
  OE::Vec position{0, 0, 0}, rotation{0, 0, 0};
};

struct SaveData {
  OE::Byte gameCompleted = 0, levelEnded = 0;
  OE::Int retries = 0, task = 0;
  OE::_Memc<SaveTask> tasks;
  OE::Int earned = 0, cash = 0;
  OE::Byte barBuilt = 0;
  OE::Int barTimer = 0;
  OE::Byte souvenirsBuilt = 0, vetBuilt = 0;
  OE::Vec vetPosition{0, 0, 0}, vetRotation{0, 0, 0};
  OE::Int vetState = 0, vetSubState = 0, vetArea = 0, vetSector = 0, vetAnimal = 0;
  SavePath vetPath;
  SaveArea areas[SAVE_AREAS];
  OE::Int ratings[3] = {0, 0, 0};  // tourists that left happy, neutral, unhappy
  OE::_Memc<SaveTourist> tourists;
  SaveBoat boat;
  OE::Byte cutSceneSeen = 0, tutorialEnabled = 0;
  OE::Int tutorialPage = 0, tutorialStep = 0;
  OE::Byte tutorialPending[3] = {0, 0, 0};  // souvenir stall, bar, vet pages
};

// The file's size for the loaded level's tasks, items and tourists.
OE::Int SaveFileSize(const StateGame& game);
// The record taken from the live park (empty slots hold the default values).
void CollectSave(const StateGame& game, SaveData& d);
// The file's bytes of the record.
void EncodeSave(SaveData& d, OE::_Memc<OE::Byte>& bytes);
// The record read from exactly the file's size for the level; false for any other size.
OE::Bool DecodeSave(const StateGame& game, const OE::Byte* bytes, OE::Long size, SaveData& d);
// Every state, index and count of the record fits the loaded level, and the record keeps what
// the park keeps between frames (the animals out and their count within the level's limit, a
// route held once, one sick animal an area, two pests at most, the queue's places, the boat's
// seats taken by its passengers and the vet); false names the first field that does not.
OE::Bool CheckSave(const StateGame& game, const SaveData& d, OE::Str* why = nullptr);
// The record put into the park (the meshes the save names are loaded); false when one fails.
OE::Bool ApplySave(StateGame& game, const SaveData& d);

// Reads a save into the park. A missing file is written fresh from the park and read back when
// createMissing is set; a damaged one is rejected, changing nothing.
OE::Bool LoadSave(const OE::Str& path, OE::Bool createMissing);
// Loading stage 5's save: the save file, or when it is rejected the backup copy (which must
// exist); false when neither loads.
OE::Bool LoadSaveOrCopy(const OE::Str& save, const OE::Str& copy);

}  // namespace SVGame
