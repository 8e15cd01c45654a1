/*
 * Turns the running park into a flat binary save file and back. Saving collects the game's objects
 * into a SaveData record, encodes it and replaces the file. Loading checks the file's size,
 * decodes the bytes into a record, checks its values against the loaded level and only then
 * applies them to the park. One template, Transfer, defines the order of the bytes for both
 * directions. The file holds no counts, so a save fits only a level with the same tasks, items and
 * tourists, and that level must be loaded before any of these steps.
 */
#include "game/frame/save_file.h"

#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "game/frame/messages.h"
#include "game/frame/state_game.h"
#include "game/frame/text_write.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "game/park/park_steps.h"

namespace SVGame {

using namespace OE;
using namespace SVGame::Gplay;

namespace {

// The three transfers over one record: bytes out, bytes in, and the size.
struct Put {
  // Refers to the caller's array and appends to it; the members take plain references only so that
  // Transfer can call Put and Get alike.
  _Memc<Byte>& out;
  void u8(Byte& v) { out.add(v); }
  void i32(Int& v) {
    // The lowest byte goes first, whatever the machine's own order: 258 is stored as 2, 1, 0, 0.
    // The unsigned copy keeps the shifts well defined for negative numbers.
    const UInt u = UInt(v);
    for (Int k = 0; k < 4; k++) out.add(Byte(u >> (8 * k)));
  }
  void f32(float& v) {
    // The float's bits are carried over unchanged as an integer, so a value comes back exactly as
    // it was saved.
    Int i;
    std::memcpy(&i, &v, 4);
    i32(i);
  }
  void vec(Vec& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
};

// Reads from a buffer it does not own. p moves on with each value read and left counts the bytes
// still unread. Once a read runs short, ok stays false, so the caller can test it once at the end
// instead of after each value.
struct Get {
  const Byte* p;
  Long left;
  Bool ok = true;
  Bool take(Int n) {
    // A short read consumes nothing and leaves an integer or byte as it was.
    if (left < n) {
      ok = false;
      return false;
    }
    left -= n;
    return true;
  }
  void u8(Byte& v) {
    if (take(1)) v = *p++;
  }
  void i32(Int& v) {
    if (!take(4)) return;
    // The bytes are widened to unsigned before shifting, because a top byte of 128 or more would
    // not fit a signed integer after a shift by 24.
    v = Int(UInt(p[0]) | UInt(p[1]) << 8 | UInt(p[2]) << 16 | UInt(p[3]) << 24);
    p += 4;
  }
  void f32(float& v) {
    // The zero matters when the read fails: the float then becomes 0 instead of taking undefined
    // bits.
    Int i = 0;
    i32(i);
    std::memcpy(&v, &i, 4);
  }
  void vec(Vec& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
};

// A path's stored members in the two orders their owners use.
template <class IO>
void PathWithEnd(IO& io, SavePath& p) {
  // This form takes 17 bytes: four values of 4 bytes and the end flag. It serves the workers, the
  // animals and the boat.
  io.f32(p.length);
  io.f32(p.distance);
  io.i32(p.segment);
  io.u8(p.end);
  io.i32(p.point);
}
template <class IO>
void PathWithoutEnd(IO& io, SavePath& p) {
  // This form takes 16 bytes, with distance ahead of length and no end flag. It serves the vet and
  // the hyenas, whose flag keeps the record's own value after loading.
  io.f32(p.distance);
  io.f32(p.length);
  io.i32(p.segment);
  io.i32(p.point);
}

// The file's values in the file's order.
template <class IO>
void Transfer(IO& io, SaveData& d) {
  // The order and width of these calls are the file format. Adding, removing or moving one makes
  // existing saves unreadable or, if the size happens to stay the same, misread. A change in size
  // must also go into the constants that SaveFileSize adds up.
  io.u8(d.gameCompleted);
  io.u8(d.levelEnded);
  io.i32(d.retries);
  io.i32(d.task);
  // The counts come from the record and not from the file, so Shape must have sized the lists
  // before this runs in either direction.
  for (Int t = 0; t < d.tasks.count; t++) {
    SaveTask& task = d.tasks[t];
    io.u8(task.goalReached);
    io.u8(task.inTime);
    io.i32(task.elapsed);
    for (Int i = 0; i < task.items.count; i++) {
      io.u8(task.items[i].done);
      io.i32(task.items[i].value);
    }
  }
  io.i32(d.earned);
  io.i32(d.cash);

  io.u8(d.barBuilt);
  io.i32(d.barTimer);
  io.u8(d.souvenirsBuilt);
  io.u8(d.vetBuilt);
  io.vec(d.vetPosition);
  io.vec(d.vetRotation);
  io.i32(d.vetState);
  io.i32(d.vetSubState);
  io.i32(d.vetArea);
  io.i32(d.vetSector);
  io.i32(d.vetAnimal);
  PathWithoutEnd(io, d.vetPath);

  for (SaveArea& a : d.areas) {
    io.i32(a.level);
    io.u8(a.active);
    io.u8(a.hired);
    io.u8(a.service);
    io.u8(a.feeding);
    io.vec(a.workerPosition);
    io.i32(a.workerState);
    io.i32(a.workKind);
    io.i32(a.workerTimer);
    io.i32(a.workerPlant);
    io.i32(a.workerAnimal);
    PathWithEnd(io, a.workerPath);
    io.i32(a.parrotState);
    io.i32(a.parrotWait);
    io.i32(a.parrotTimer);
    io.i32(a.parrotPlant);
    io.u8(a.parrotVisiting);
    io.vec(a.parrotPosition);
    io.vec(a.parrotTarget);
    io.i32(a.hyenaState);
    io.u8(a.hyenaVisiting);
    io.i32(a.hyenaWait);
    io.i32(a.hyenaTimer);
    io.i32(a.hyenaAnimal);
    io.u8(a.hyenaChased);
    io.vec(a.hyenaPosition);
    PathWithoutEnd(io, a.hyenaPath);
    io.u8(a.wentBack);
  }

  // The animals follow in a pass of their own after the general data of all areas. Just the first
  // AREA_ANIMALS[k] slots of an area are stored, so the bytes per area depend on its index but not
  // on how many animals are alive.
  for (Int k = 0; k < SAVE_AREAS; k++) {
    SaveArea& a = d.areas[k];
    io.i32(a.outside);
    for (Int j = 0; j < AREA_ANIMALS[k]; j++) {
      SaveAnimal& x = a.animals[j];
      io.i32(x.state);
      io.i32(x.mood);
      io.i32(x.pathIndex);
      io.u8(x.paused);
      io.i32(x.pauseLength);
      io.i32(x.pauseTimer);
      io.i32(x.food);
      io.u8(x.vet);
      io.i32(x.progress);
      PathWithEnd(io, x.path);
      io.vec(x.position);
      io.vec(x.rotation);
    }
  }

  for (SaveArea& a : d.areas) {
    // All plant slots are stored, used or not, which keeps the size independent of the number of
    // beds in the level.
    for (SavePlant& p : a.plants) {
      io.i32(p.stage);
      io.u8(p.care);
      io.u8(p.selected);
      io.u8(p.remembered);
      io.i32(p.counter);
      io.u8(p.iconRefresh);
      io.i32(p.iconTimer);
      for (auto& r : p.records)
        for (Int& v : r) io.i32(v);
      io.vec(p.position);
    }
  }

  for (Int& r : d.ratings) io.i32(r);

  for (Int t = 0; t < d.tourists.count; t++) {
    SaveTourist& x = d.tourists[t];
    io.vec(x.position);
    io.vec(x.rotation);
    io.i32(x.state);
    io.i32(x.subState);
    io.i32(x.queuePlace);
    io.vec(x.target);
    io.i32(x.seat);
    io.i32(x.delay);
    io.i32(x.delayTimer);
    io.i32(x.spare);
    io.i32(x.queueTimer);
    io.i32(x.wish);
    io.i32(x.firstWish);
    io.u8(x.moodHidden);
    io.i32(x.mood);
    io.u8(x.leaving);
    io.u8(x.paid);
    io.u8(x.extra);
    io.u8(x.active);
  }

  SaveBoat& b = d.boat;
  io.u8(b.shown);
  io.i32(b.seatCount);
  // Four seats are fixed in the format, while CollectSave and ApplySave run to BOAT_SEATS; the two
  // numbers belong together.
  for (Int s = 0; s < 4; s++) {
    io.u8(b.seatTaken[s]);
    io.i32(b.seatArea[s]);
  }
  io.u8(b.docked);
  io.i32(b.pathIndex);
  io.u8(b.halted);
  io.u8(b.finished);
  io.u8(b.underWay);
  io.i32(b.level);
  io.u8(b.slowing);
  io.u8(b.speeding);
  io.f32(b.speed);
  io.f32(b.volume);
  PathWithEnd(io, b.path);
  io.vec(b.position);
  io.vec(b.rotation);

  io.u8(d.cutSceneSeen);
  io.u8(d.tutorialEnabled);
  io.i32(d.tutorialPage);
  io.i32(d.tutorialStep);
  for (Byte& f : d.tutorialPending) io.u8(f);
}

// Takes just the progress along the path. The points and samples are not saved; they have to come
// from the owner's path when the progress is put back.
SavePath PathOf(const Path& p) {
  SavePath s;
  s.length = p.length;
  s.distance = p.distance;
  s.segment = p.segment;
  s.end = p.atEnd;
  s.point = p.sampleIndex;
  return s;
}

// The saved progress put back on a path. A path rebuilt for its owner keeps its own length
// and the progress stays within it; a path that was not rebuilt takes the values as saved.
void PutProgress(Path& p, const SavePath& s) {
  p.distance = s.distance;
  p.atEnd = s.end;
  // No samples means that the path was not rebuilt, so there is nothing to limit the indexes
  // against.
  if (p.samples.count == 0) {
    p.length = s.length;
    p.segment = s.segment;
    p.sampleIndex = s.point;
    return;
  }
  // The segment may equal the number of points, but sampleIndex has to name an existing sample:
  // with 20 samples a saved 25 becomes 19.
  p.segment = s.segment < 0 ? 0 : s.segment > p.points.count ? p.points.count : s.segment;
  p.sampleIndex = s.point < 0 ? 0 : s.point >= p.samples.count ? p.samples.count - 1 : s.point;
}

// The shown stage's position; a plant without a shown stage model gives that of any of its
// models (they all stand together), else the origin.
Vec PlantPosition(const Plant& p) {
  if (const ObjStatic* m = p.currentModel()) return m->position;
  // The first stage that has a model supplies the position.
  for (Int r = 0; r < p.states.count; r++)
    if (p.states[r].meshes.count) return p.states[r].meshes[0].position;
  return Vec(0, 0, 0);
}

// Shapes the record's lists to the loaded level's counts.
void Shape(const StateGame& g, SaveData& d) {
  // Clearing first drops the tasks of an earlier use of the record. Each new task then gets as
  // many items as the level's task of the same index.
  d.tasks.clear();
  for (Int t = 0; t < g.player.tasks.count; t++) d.tasks.addNew()->items.setCount(g.player.tasks[t].items.count);
  d.tourists.setCount(g.world.tourists.count);
}

Bool InRange(Int v, Int lo, Int hi) { return v >= lo && v <= hi; }

}  // namespace

Int SaveFileSize(const StateGame& g) {
  Int items = 0;
  // Items are counted over all tasks because tasks may differ in length. Transfer moves 6 bytes
  // for a task itself, 5 for an item and 85 for a tourist, and the constants must agree with that.
  for (Int t = 0; t < g.player.tasks.count; t++) items += g.player.tasks[t].items.count;
  return SAVE_FIXED_BYTES + SAVE_TASK_BYTES * g.player.tasks.count + SAVE_ITEM_BYTES * items +
         SAVE_TOURIST_BYTES * g.world.tourists.count;
}

void CollectSave(const StateGame& g, SaveData& d) {
  // The lists need their sizes before the loops below index into them.
  Shape(g, d);
  const Player& pl = g.player;
  const World& w = g.world;
  d.gameCompleted = g.gameCompleted;
  d.levelEnded = g.levelEnded;
  d.retries = pl.retries;
  d.task = pl.currentTask;
  for (Int t = 0; t < pl.tasks.count; t++) {
    const Task& task = pl.tasks[t];
    SaveTask& s = d.tasks[t];
    s.goalReached = task.goalReached;
    s.inTime = task.inTime;
    s.elapsed = Int(task.elapsed);
    for (Int i = 0; i < task.items.count; i++) {
      s.items[i].done = task.items[i].done;
      s.items[i].value = task.items[i].value;
    }
  }
  d.earned = pl.earnings;
  d.cash = pl.cash;

  d.barBuilt = w.bar.built;
  d.barTimer = Int(w.bar.timer);
  d.souvenirsBuilt = w.souvenirsBuilt;
  const Vet& vet = w.vet;
  d.vetBuilt = vet.bought;
  d.vetPosition = vet.person.position;
  d.vetRotation = vet.person.rotation;
  d.vetState = vet.state;
  // Several record fields are named differently from what they hold: vetSubState takes the leave
  // step, vetArea the seat, vetSector the target and vetAnimal the area searched from. ApplySave
  // and the ranges in CheckSave follow the same pairing, so change all three together.
  d.vetSubState = vet.leaveStep;
  d.vetArea = vet.seat;
  d.vetSector = vet.target;
  d.vetAnimal = vet.searchFrom;
  d.vetPath = PathOf(vet.path);

  for (Int k = 0; k < SAVE_AREAS; k++) {
    SaveArea& s = d.areas[k];
    // Areas 0 and 4 are open from the start.
    s.active = k == 0 || k == 4;
    // For an area the world lacks, just the active flag is set; the rest of its slot stays as it
    // was in the record.
    if (k >= w.areas.count) continue;
    const Area& a = w.areas[k];
    s.level = a.currentLevel;
    // The flag is added to the one set above, so areas 0 and 4 are saved as active even if their
    // own flag is clear.
    s.active |= a.active;
    const Assistant& h = a.assistant;
    s.hired = h.hired;
    s.service = h.plantCare;
    s.feeding = h.feeds;
    s.workerPosition = h.body.position;
    s.workerState = h.state;
    s.workKind = h.lastJob;
    s.workerTimer = Int(h.timer);
    s.workerPlant = h.targetPlant;
    s.workerAnimal = h.targetAnimal;
    s.workerPath = PathOf(h.path);
    const Parrot& pa = a.parrot;
    s.parrotState = pa.state;
    s.parrotWait = Int(pa.waitLimit);
    s.parrotTimer = Int(pa.timer);
    s.parrotPlant = pa.targetPlant;
    s.parrotVisiting = pa.visiting;
    s.parrotPosition = pa.body.position;
    s.parrotTarget = pa.flyTarget;
    const Hyena& hy = a.hyena;
    s.hyenaState = hy.state;
    s.hyenaVisiting = hy.active;
    s.hyenaWait = Int(hy.waitLimit);
    s.hyenaTimer = Int(hy.timer);
    s.hyenaAnimal = hy.targetAnimal;
    s.hyenaChased = hy.chased;
    s.hyenaPosition = hy.body.position;
    s.hyenaPath = PathOf(hy.path);
    s.wentBack = a.wentBack;
    // This counter is kept outside the area. CheckSave later compares it with the number of
    // animals whose state is 1 to 3.
    s.outside = AnimalsOutside[k];

    if (const AreaSector* sector = a.animalSector())
      for (Int j = 0; j < AREA_ANIMALS[k] && j < sector->animals.count; j++) {
        const Animal& x = sector->animals[j];
        SaveAnimal& o = s.animals[j];
        o.state = x.state;
        o.mood = x.mood;
        o.pathIndex = x.pathIndex;
        o.paused = x.paused;
        o.pauseLength = Int(x.timerLimit);
        o.pauseTimer = Int(x.timer);
        o.food = Int(x.foodRequests);
        o.vet = x.vetFlag;
        o.progress = Int(x.sickTimer);
        o.path = PathOf(x.path);
        o.position = x.body.position;
        o.rotation = x.body.rotation;
      }
    if (const AreaSector* sector = a.plantSector())
      for (Int j = 0; j < SAVE_PLANT_SLOTS && j < sector->plants.count; j++) {
        // Here too the record's names differ: selected holds hasFruit, remembered holds exhausted,
        // and the icon fields hold the regrowth flag and timer. ApplySave reverses the same pairs.
        const Plant& x = sector->plants[j];
        SavePlant& o = s.plants[j];
        o.stage = x.state;
        o.care = x.careNeeded;
        o.selected = x.hasFruit;
        o.remembered = x.exhausted;
        o.counter = Int(x.harvestCount);
        o.iconRefresh = x.regrowRunning;
        o.iconTimer = Int(x.regrowTimer);
        // Records beyond the plant's own stages keep what the record had, but are still written to
        // the file.
        for (Int r = 0; r < SAVE_PLANT_RECORDS && r < x.states.count; r++) {
          o.records[r][0] = Int(x.states[r].stage);
          o.records[r][1] = Int(x.states[r].timer);
          o.records[r][2] = Int(x.states[r].time);
        }
        o.position = PlantPosition(x);
      }
  }

  // The ratings are stored in reverse order: mood 2 first, mood 0 last. ApplySave turns them round
  // again.
  d.ratings[0] = MoodCount[2];
  d.ratings[1] = MoodCount[1];
  d.ratings[2] = MoodCount[0];

  for (Int t = 0; t < w.tourists.count; t++) {
    const Tourist& x = w.tourists[t];
    SaveTourist& o = d.tourists[t];
    o.position = x.body.position;
    o.rotation = x.body.rotation;
    o.state = x.state;
    o.subState = x.leaveStep;
    o.queuePlace = Int(x.queuePlace);
    o.target = x.exitTarget;
    o.seat = x.seat;
    o.delay = Int(x.pauseLimit);
    o.delayTimer = Int(x.pauseTimer);
    // No field of the tourist belongs to this one. It is written as zero to hold its place in the
    // format, and ApplySave does not read it.
    o.spare = 0;
    o.queueTimer = Int(x.queueTimer);
    o.wish = x.wish;
    o.firstWish = x.firstWish;
    o.moodHidden = x.wishBubbleUp;
    o.mood = Int(x.mood);
    o.leaving = x.leaving;
    o.paid = x.paidTicket;
    o.extra = x.boughtSouvenir;
    o.active = x.goAhead;
  }

  const Boat& b = w.boat;
  SaveBoat& o = d.boat;
  o.shown = b.placed;
  o.seatCount = Int(b.seatCount);
  for (Int s = 0; s < BOAT_SEATS; s++) {
    o.seatTaken[s] = b.seatTaken[s];
    o.seatArea[s] = b.seatStop[s];
  }
  // The names cross here: the record's docked holds the boat's unloading flag, and its halted
  // holds the boat's docked flag. ApplySave crosses them back, so pairing equal names on one side
  // alone would swap the two flags.
  o.docked = b.unloading;
  o.pathIndex = b.stop;
  o.halted = b.docked;
  o.finished = b.atStart;
  o.underWay = b.moving;
  o.level = b.level;
  o.slowing = b.braking;
  o.speeding = b.accelerating;
  o.speed = b.speed;
  o.volume = b.volume;
  o.path = PathOf(b.route);
  o.position = b.body.position;
  o.rotation = b.body.rotation;

  d.cutSceneSeen = CutScene.seen;
  d.tutorialEnabled = g.tutorial.enabled;
  d.tutorialPage = g.tutorial.page;
  // A step the tutorial is fading to is where it stands.
  d.tutorialStep = g.tutorial.nextStep ? g.tutorial.nextStep : g.tutorial.step;
  d.tutorialPending[0] = g.tutorial.pendingSouvenir;
  d.tutorialPending[1] = g.tutorial.pendingBar;
  d.tutorialPending[2] = g.tutorial.pendingVet;
}

// The record is not const only because Transfer takes references that Get must write through; Put
// leaves the values alone. The array is emptied first, so a buffer can be used again.
void EncodeSave(SaveData& d, _Memc<Byte>& bytes) {
  bytes.clear();
  Put put{bytes};
  Transfer(put, d);
}

Bool DecodeSave(const StateGame& g, const Byte* bytes, Long size, SaveData& d) {
  // Tested before the record is touched. A file from a level with, say, one more tourist is 85
  // bytes longer and is refused here.
  if (size != SaveFileSize(g)) return false;
  Shape(g, d);
  Get get{bytes, size};
  Transfer(get, d);
  // Both tests together demand that the format used up the buffer exactly: no read ran short and
  // no byte is left over.
  return get.ok && get.left == 0;
}

// Tests a decoded record against the loaded level without changing either, and stops at the first
// value that does not fit. why may be null; otherwise it receives a short name of the failing
// field. ApplySave uses many of these numbers as indexes or converts them to unsigned, so a new
// field used in that way needs its test here.
Bool CheckSave(const StateGame& g, const SaveData& d, Str* why) {
  const World& w = g.world;
  auto fail = [&](const char* field) {
    if (why) *why = Str(field);
    return false;
  };
  // The upper bound is inclusive: with 8 tasks the index 8, one past the last, is accepted.
  if (!InRange(d.task, 0, g.player.tasks.count)) return fail("task index");
  if (d.retries < 0) return fail("attempt counter");
  for (Int t = 0; t < d.tasks.count; t++)
    if (d.tasks[t].elapsed < 0) return fail("task elapsed time");
  if (d.barTimer < 0) return fail("bar timer");
  if (!InRange(d.vetState, 0, 9)) return fail("vet state");
  if (!InRange(d.vetSubState, 0, 4)) return fail("vet sub-state");
  // -1 is accepted here and stands outside the seat indexes, which run from 0 to BOAT_SEATS - 1.
  if (!InRange(d.vetArea, -1, BOAT_SEATS - 1)) return fail("vet seat");
  if (!InRange(d.vetSector, 0, 5)) return fail("vet target");
  if (!InRange(d.vetAnimal, 0, 5)) return fail("vet search area");
  if (d.vetPath.segment < 0 || d.vetPath.point < 0) return fail("vet path");

  Int busy = 0;  // areas with a pest
  for (Int k = 0; k < SAVE_AREAS; k++) {
    const SaveArea& s = d.areas[k];
    const Area* a = k < w.areas.count ? &w.areas[k] : nullptr;
    // An area without levels counts as having one, so that only level 0 passes for it.
    const Int levels = a && a->levels.count ? a->levels.count : 1;
    if (!InRange(s.level, 0, levels - 1) || s.level > 2) return fail("area level");
    // The level test above has to come first, as the saved number indexes the level list here.
    const AreaLevel* level = a && a->levels.count ? &a->levels[s.level] : nullptr;
    const AreaSector* animals = level ? level->animalSector() : nullptr;
    const AreaSector* plants = level ? level->plantSector() : nullptr;
    // When the level has no such sector the count is 0, and the ranges below shrink to -1 .. -1: a
    // worker, parrot or hyena can then have no target at all.
    const Int plantCount = plants ? plants->points.count : 0;
    const Int animalCount = animals ? AREA_ANIMALS[k] : 0;
    const Int routes = animals ? animals->outsidePaths.count : 0;
    if (!InRange(s.workerState, 0, 5)) return fail("worker state");
    if (!InRange(s.workKind, 0, 2)) return fail("worker work kind");
    if (s.workerTimer < 0) return fail("worker timer");
    if (!InRange(s.workerPlant, -1, plantCount - 1)) return fail("worker plant");
    if (!InRange(s.workerAnimal, -1, animalCount - 1)) return fail("worker animal");
    if (s.workerPath.segment < 0 || s.workerPath.point < 0) return fail("worker path");
    if (!InRange(s.parrotState, 0, 3)) return fail("parrot state");
    if (s.parrotWait < 0 || s.parrotTimer < 0) return fail("parrot wait");
    if (!InRange(s.parrotPlant, -1, plantCount - 1)) return fail("parrot plant");
    if (!InRange(s.hyenaState, 0, 3)) return fail("hyena state");
    if (s.hyenaWait < 0 || s.hyenaTimer < 0) return fail("hyena wait");
    if (!InRange(s.hyenaAnimal, -1, animalCount - 1)) return fail("hyena animal");
    if (s.hyenaPath.segment < 0 || s.hyenaPath.point < 0) return fail("hyena path");
    if (!InRange(s.outside, 0, AREA_ANIMALS[k])) return fail("animals outside");
    Int out = 0, sick = 0;
    for (Int j = 0; j < AREA_ANIMALS[k]; j++) {
      const SaveAnimal& x = s.animals[j];
      if (!InRange(x.state, 0, 3)) return fail("animal state");
      if (!InRange(x.mood, 0, 2)) return fail("animal mood");
      if (!InRange(x.pathIndex, -1, routes - 1)) return fail("animal route");
      if (x.pauseLength < 0 || x.pauseTimer < 0 || x.food < 0 || x.progress < 0) return fail("animal timer");
      if (x.path.segment < 0 || x.path.point < 0) return fail("animal path");
      // Compares each animal with the ones before it, so two animals cannot hold the same outside
      // route. -1 is exempt and may occur many times.
      for (Int i = 0; i < j; i++)
        if (x.pathIndex >= 0 && s.animals[i].pathIndex == x.pathIndex) return fail("animal route held twice");
      out += x.state >= 1 && x.state <= 3;
      sick += x.vet != 0;
    }
    // The count the game keeps of the animals out, its level's limit, one sick animal at most.
    if (s.outside != out) return fail("animals outside count");
    if (out > Area::OutsideLimit(k, s.level)) return fail("animals outside limit");
    if (sick > 1) return fail("sick animals");
    // The or adds at most 1 per area, even when a hyena and a parrot are both there. A hyena in
    // state 3 no longer counts. More than two such areas fail the test after the loop.
    busy += (s.hyenaVisiting && s.hyenaState != 3) || s.parrotVisiting;
    for (const SavePlant& p : s.plants) {
      if (!InRange(p.stage, 0, 2)) return fail("plant stage");
      if (!InRange(p.counter, 0, 5)) return fail("plant counter");
      if (p.iconTimer < 0) return fail("plant icon timer");
      for (const auto& r : p.records)
        if (r[0] < 0 || r[1] < 0 || r[2] < 0) return fail("plant stage record");
    }
  }

  if (busy > 2) return fail("areas busy with a pest");

  for (const Int r : d.ratings)
    if (r < 0) return fail("rating count");
  Int queued = 0, passengers = 0;
  for (Int t = 0; t < d.tourists.count; t++) {
    const SaveTourist& x = d.tourists[t];
    if (!InRange(x.state, 0, 12)) return fail("tourist state");
    // 1 to 5 queued, 6 not queued, 0 once boarded.
    if (!InRange(x.queuePlace, 0, 6)) return fail("tourist queue place");
    if (!InRange(x.seat, 0, BOAT_SEATS - 1)) return fail("tourist seat");
    if (x.delay < 0 || x.delayTimer < 0 || x.queueTimer < 0) return fail("tourist timer");
    if (!InRange(x.wish, -1, 5) || !InRange(x.firstWish, -1, 5)) return fail("tourist wish");
    if (!InRange(x.mood, 0, 2)) return fail("tourist satisfaction");
    // States 1 and 4 form the queue; 2 and 5 to 9 count as passengers. Both sums are compared
    // below with the queue places and the taken seats.
    queued += x.state == 1 || x.state == 4;
    passengers += x.state == 2 || InRange(x.state, 5, 9);
  }
  // The queue (walking to it or waiting) holds the places 1 to n once each.
  for (Int place = 1; place <= queued; place++) {
    // With three tourists queued, the places 1, 2, 3 pass. The places 1, 1, 3 fail at once,
    // because place 1 has two holders.
    Int holders = 0;
    for (Int t = 0; t < d.tourists.count; t++)
      holders += (d.tourists[t].state == 1 || d.tourists[t].state == 4) && d.tourists[t].queuePlace == place;
    if (holders != 1) return fail("tourist queue places");
  }

  const SaveBoat& b = d.boat;
  if (!InRange(b.seatCount, 0, BOAT_SEATS)) return fail("boat seat count");
  // A seat is taken by a passenger or by the bought vet from stepping in to leaving the boat.
  Int taken = 0;
  for (const Byte s : b.seatTaken) taken += s != 0;
  // Two passengers and a bought vet in state 3 require exactly three taken seats; a vet in state 1
  // would require two.
  if (taken != passengers + (d.vetBuilt && InRange(d.vetState, 2, 7))) return fail("boat seats taken");
  for (const Int s : b.seatArea)
    if (!InRange(s, -1, 5)) return fail("boat seat destination");
  if (!InRange(b.pathIndex, -1, 5)) return fail("boat stop");
  if (!InRange(b.level, 0, 3)) return fail("boat level");
  // The point count itself is allowed, as in PutProgress. For the samples below, an empty list
  // leaves 0 as the one valid index.
  if (!InRange(b.path.segment, 0, w.boat.route.points.count)) return fail("boat route segment");
  if (!InRange(b.path.point, 0, w.boat.route.samples.count ? w.boat.route.samples.count - 1 : 0))
    return fail("boat route point");

  // The page has to be in range before it selects the last step on the next line.
  if (!InRange(d.tutorialPage, 0, TUTORIAL_RUN_PAGES - 1)) return fail("tutorial page");
  if (!InRange(d.tutorialStep, 0, TUTORIAL_LAST_STEP[d.tutorialPage])) return fail("tutorial step");
  return true;
}

namespace {

// The animal slots of area k and one plant per bed point in a level's sectors, fresh from the
// area's templates and linked to their own sector.
void FillLevel(Area& a, Int k, AreaLevel& level) {
  if (AreaSector* sector = level.animalSector()) {
    // Whatever the sector held is dropped, so filling a level twice does not double its creatures.
    // Without a template the list stays empty.
    sector->animals.clear();
    if (a.animalTemplates.count > 0)
      for (Int j = 0; j < AREA_ANIMALS[k]; j++) {
        // The first half, middle slot included, comes from template 0 and the rest from template
        // 1. With 5 animals, 5 / 2 is 2: slots 0 to 2 use the first template, slots 3 and 4 the
        // second. With a single template all slots use it.
        const Animal& model =
            j <= AREA_ANIMALS[k] / 2 || a.animalTemplates.count < 2 ? a.animalTemplates[0] : a.animalTemplates[1];
        sector->animals.addNew()->copyFrom(model);
      }
    // A second loop, so the list is complete before its address is handed to the animals and
    // resetState runs.
    for (Int j = 0; j < sector->animals.count; j++) {
      Animal& x = sector->animals[j];
      x.area = &a;
      x.index = j;
      x.areaIndex = k;
      x.sectorAnimals = &sector->animals;
      x.outsidePaths = &sector->outsidePaths;
      // The icon lists may be shorter than expected, so each index is tested and an icon that is
      // not there leaves the template's value.
      if (AnimalIcons.count > 0) x.hungerIcon = AnimalIcons[0];
      if (AnimalIcons.count > 1) x.vetIcon = AnimalIcons[1];
      if (AnimalIcons.count > 2) x.thirdIcon = AnimalIcons[2];
      if (k < GfxFruits.count) x.fruitIcon = GfxFruits[k];
      if (ActionIcons.count > 2) x.actionIcon = ActionIcons[2];
      x.resetState();
    }
    // The new animals hold no route yet, so marks left from earlier use are cleared.
    for (Int u = 0; u < sector->outsidePaths.count; u++) sector->outsidePaths[u].occupied = 0;
  }
  if (AreaSector* sector = level.plantSector()) {
    sector->plants.clear();
    if (a.plantTemplates.count > 0)
      for (Int j = 0; j < sector->points.count; j++) {
        Plant& p = *sector->plants.addNew();
        p.copyFrom(a.plantTemplates[0]);
        p.areaIndex = k;
        if (k < GfxFruits.count) p.fruitIcon = GfxFruits[k];
        if (ActionIcons.count > 1) p.careIcon = ActionIcons[1];
      }
  }
}

}  // namespace

Bool ApplySave(StateGame& g, const SaveData& d) {
  Player& pl = g.player;
  World& w = g.world;

  // Scenery is reloaded by its own name before any saved value is applied, so a failure here
  // leaves the player, vet and areas as they were.
  for (Int i = 0; i < w.scenery.count; i++)
    if (w.scenery[i].name.length && !w.scenery[i].load(w.scenery[i].name)) return false;

  g.gameCompleted = d.gameCompleted;
  g.levelEnded = d.levelEnded;
  pl.retries = d.retries;
  pl.currentTask = d.task;
  for (Int t = 0; t < d.tasks.count; t++) {
    Task& task = pl.tasks[t];
    task.goalReached = d.tasks[t].goalReached;
    task.inTime = d.tasks[t].inTime;
    // The saved timers are signed and the game's are unsigned. CheckSave has refused negative
    // values, which would otherwise turn into huge times.
    task.elapsed = UInt(d.tasks[t].elapsed);
    for (Int i = 0; i < task.items.count; i++) {
      task.items[i].done = d.tasks[t].items[i].done;
      task.items[i].value = d.tasks[t].items[i].value;
    }
  }
  pl.earnings = d.earned;
  pl.cash = d.cash;
  pl.world = &w;
  // Runs after the current task and the world pointer are back in place.
  pl.applyLevelSettings();

  w.bar.built = d.barBuilt;
  w.bar.timer = UInt(d.barTimer);
  w.souvenirsBuilt = d.souvenirsBuilt;
  Vet& vet = w.vet;
  vet.bought = d.vetBuilt;
  vet.person.setPosition(d.vetPosition);
  vet.person.setRotation(d.vetRotation);
  vet.state = d.vetState;
  vet.leaveStep = d.vetSubState;
  vet.seat = d.vetArea;
  vet.target = d.vetSector;
  vet.searchFrom = d.vetAnimal;
  vet.boat = &w.boat;
  vet.hover = 0;
  // The state is restored first and the path progress after it, so the saved progress has the last
  // word over anything restoreState did to the path.
  vet.restoreState();
  PutProgress(vet.path, d.vetPath);

  for (Int k = 0; k < SAVE_AREAS && k < w.areas.count; k++) {
    const SaveArea& s = d.areas[k];
    Area& a = w.areas[k];
    // Set before level() is called, so that the building loaded and the level applied are those of
    // the save.
    a.currentLevel = s.level;
    if (AreaLevel* level = a.level())
      if (level->building.name.length && !level->building.load(level->building.name)) return false;
    a.index = k;
    a.active = s.active;
    a.applyLevel();

    Assistant& h = a.assistant;
    h.hired = s.hired;
    h.plantCare = s.service;
    h.feeds = s.feeding;
    h.body.setPosition(s.workerPosition);
    h.state = s.workerState;
    h.lastJob = s.workKind;
    h.timer = UInt(s.workerTimer);
    h.targetPlant = s.workerPlant;
    h.targetAnimal = s.workerAnimal;

    Parrot& pa = a.parrot;
    pa.area = &a;
    pa.state = s.parrotState;
    pa.waitLimit = UInt(s.parrotWait);
    pa.timer = UInt(s.parrotTimer);
    pa.targetPlant = s.parrotPlant;
    pa.visiting = s.parrotVisiting;
    pa.body.setPosition(s.parrotPosition);
    pa.flyTarget = s.parrotTarget;

    Hyena& hy = a.hyena;
    hy.area = &a;
    hy.state = s.hyenaState;
    hy.active = s.hyenaVisiting;
    hy.waitLimit = UInt(s.hyenaWait);
    hy.timer = UInt(s.hyenaTimer);
    hy.targetAnimal = s.hyenaAnimal;
    hy.chased = s.hyenaChased;
    hy.body.setPosition(s.hyenaPosition);
    a.wentBack = s.wentBack;

    // The living animals and plants of every level, made from the area's templates: an upgrade
    // hands the current level's creatures over to the same slots of the next level.
    for (Int l = 0; l < a.levels.count; l++) FillLevel(a, k, a.levels[l]);
    // The parrot re-enters its state only after FillLevel has made the plants that its target
    // index refers to.
    pa.restoreState();
  }

  // Animals come in a separate pass after all areas have been set up and filled, because FillLevel
  // would reset any animal restored earlier.
  for (Int k = 0; k < SAVE_AREAS && k < w.areas.count; k++) {
    const SaveArea& s = d.areas[k];
    Area& a = w.areas[k];
    AnimalsOutside[k] = s.outside;
    if (AreaSector* sector = a.animalSector())
      for (Int j = 0; j < sector->animals.count && j < AREA_ANIMALS[k]; j++) {
        const SaveAnimal& o = s.animals[j];
        Animal& x = sector->animals[j];
        x.state = o.state;
        x.mood = o.mood;
        x.pathIndex = o.pathIndex;
        x.paused = o.paused;
        x.timerLimit = UInt(o.pauseLength);
        x.timer = UInt(o.pauseTimer);
        x.foodRequests = UInt(o.food);
        x.vetFlag = o.vet;
        x.sickTimer = UInt(o.progress);
        // restoreState works on the fields set above. Path progress, position and rotation follow
        // it, so that the saved placing wins.
        x.restoreState();
        PutProgress(x.path, o.path);
        x.body.setPosition(o.position);
        x.body.setRotation(o.rotation);
      }
  }

  // The third pass starts when the animals of all areas are back. Within an area the plants come
  // first, then the worker and the hyena that may be heading for them.
  for (Int k = 0; k < SAVE_AREAS && k < w.areas.count; k++) {
    Area& a = w.areas[k];
    if (AreaSector* sector = a.plantSector())
      for (Int j = 0; j < sector->plants.count && j < SAVE_PLANT_SLOTS; j++) {
        const SavePlant& o = d.areas[k].plants[j];
        Plant& p = sector->plants[j];
        p.state = o.stage;
        p.careNeeded = o.care;
        p.hasFruit = o.selected;
        p.exhausted = o.remembered;
        p.harvestCount = UInt(o.counter);
        p.regrowRunning = o.iconRefresh;
        p.regrowTimer = UInt(o.iconTimer);
        for (Int r = 0; r < SAVE_PLANT_RECORDS && r < p.states.count; r++) {
          p.states[r].stage = UInt(o.records[r][0]);
          p.states[r].timer = UInt(o.records[r][1]);
          p.states[r].time = UInt(o.records[r][2]);
        }
        // The stage models are put at the saved spot before the plant re-enters its state.
        p.placeStages(o.position);
        p.restoreState();
      }

    // The worker and the hyena need the level's animals and plants back first.
    const SaveArea& s = d.areas[k];
    Assistant& h = a.assistant;
    h.area = &a;
    // The progress is put on the path twice. The first call gives restoreState the saved values to
    // start from; the second sets them again in case restoreState rebuilt or reset the path.
    PutProgress(h.path, s.workerPath);
    h.restoreState();
    PutProgress(h.path, s.workerPath);
    Hyena& hy = a.hyena;
    hy.icon.alpha = 180;
    hy.icon.color.a = 180;
    // In state 3 the way back has to be built first, so its progress is put on further down.
    if (hy.state != 3) PutProgress(hy.path, s.hyenaPath);
    if (hy.state == 2) {
      hy.placeAtTarget();
      PlayClip(hy.body, 1, 0, true);
    } else if (hy.state == 3) {
      hy.buildPathBack();
      PutProgress(hy.path, s.hyenaPath);
      const AreaSector* sector = a.animalSector();
      const Int t = hy.targetAnimal;
      // Clip 0 of the target animal sets the pace, doubled on the next line: a speed of 1.5 gives
      // 3. Without a valid target the speed is 0.
      const float walk = sector && t >= 0 && t < sector->animals.count ? ClipSpeed(sector->animals[t].body, 0) : 0;
      PlayClip(hy.body, 0, 2 * walk, true);
    }
  }

  MoodCount[2] = d.ratings[0];
  MoodCount[1] = d.ratings[1];
  MoodCount[0] = d.ratings[2];

  for (Int t = 0; t < d.tourists.count && t < w.tourists.count; t++) {
    const SaveTourist& o = d.tourists[t];
    Tourist& x = w.tourists[t];
    x.body.setPosition(o.position);
    // This loop only copies values and links the tourist to the boat and the world; no state is
    // entered yet.
    x.body.setRotation(o.rotation);
    x.state = o.state;
    x.leaveStep = o.subState;
    x.queuePlace = UInt(o.queuePlace);
    x.exitTarget = o.target;
    x.seat = o.seat;
    x.pauseLimit = UInt(o.delay);
    x.pauseTimer = UInt(o.delayTimer);
    x.queueTimer = UInt(o.queueTimer);
    x.wish = o.wish;
    x.firstWish = o.firstWish;
    x.wishBubbleUp = o.moodHidden;
    x.mood = UInt(o.mood);
    x.leaving = o.leaving;
    x.paidTicket = o.paid;
    x.boughtSouvenir = o.extra;
    x.goAhead = o.active;
    x.boat = &w.boat;
    x.world = &w;
  }
  // Every tourist is back before any re-enters its state: queue places count the others.
  for (Int t = 0; t < d.tourists.count && t < w.tourists.count; t++) w.tourists[t].restoreState(d.tourists[t].state);

  Boat& b = w.boat;
  const SaveBoat& o = d.boat;
  // Level 0 needs no call. For other levels it is made before the saved fields are copied, so that
  // they replace whatever it sets.
  if (o.level != 0) b.setLevel(o.level);
  b.placed = o.shown;
  b.seatCount = UInt(o.seatCount);
  for (Int s = 0; s < BOAT_SEATS; s++) {
    b.seatTaken[s] = o.seatTaken[s];
    b.seatStop[s] = o.seatArea[s];
  }
  b.unloading = o.docked;
  b.stop = o.pathIndex;
  b.docked = o.halted;
  b.atStart = o.finished;
  b.moving = o.underWay;
  b.braking = o.slowing;
  b.accelerating = o.speeding;
  b.speed = o.speed;
  b.volume = o.volume;
  // The route is the level's own and is not rebuilt here. CheckSave has tested both indexes
  // against this same route.
  PutProgress(b.route, o.path);
  b.body.setPosition(o.position);
  b.body.setRotation(o.rotation);

  CutScene.seen = d.cutSceneSeen;
  // The tutorial takes its values in one call, the three pending flags in the order souvenir, bar,
  // vet, as CollectSave stored them.
  g.tutorial.restore(d.tutorialEnabled, d.tutorialPage, d.tutorialStep, d.tutorialPending[0], d.tutorialPending[1],
                     d.tutorialPending[2]);
  return true;
}

// ---------------------------------------------------------------- the two operations

Bool GameLoader::createSaveData(const Str& path) {
  // Without a running game screen there is nothing to save, and the file is not touched.
  StateGame* g = StateGame::self;
  if (!g) return false;
  SaveData d;
  CollectSave(*g, d);
  _Memc<Byte> bytes;
  EncodeSave(d, bytes);
  // The whole file is built in memory first, so the write is a single step with one result to
  // test.
  if (!WriteBytesReplacing(path, bytes.elements(), bytes.count)) {
    DropMessage(Str("<GameLoader::createSaveData()> Can't write file ") + path);
    return false;
  }
  return true;
}

namespace {

// The file read whole, decoded and checked; false leaves the park as it was. missing is set
// when the file does not open.
Bool ReadSave(StateGame& g, const Str& path, SaveData& d, Bool& missing) {
  missing = false;
  File f;
  // An empty path counts as missing without an attempt to open it. missing separates this case
  // from a damaged file, which must not be replaced by a new save.
  if (!path.length || !f.openReadOS(path)) {
    missing = true;
    return false;
  }
  // The size expected from the level, not the one the file reports, decides how much memory is
  // taken and how much is read.
  const Long expected = SaveFileSize(g);
  if (Long(f.size) != expected) {
    DropMessage(Str("<GameLoader::loadSaveData()> Wrong size of the save file: ") + path);
    return false;
  }
  _Memc<Byte> bytes;
  bytes.setCount(Int(expected));
  // Decoding runs only if the whole block was read.
  if (!f.get(bytes.elements(), Int(expected)) || !DecodeSave(g, bytes.elements(), expected, d)) {
    DropMessage(Str("<GameLoader::loadSaveData()> Can't read the save file: ") + path);
    return false;
  }
  Str why;
  if (!CheckSave(g, d, &why)) {
    DropMessage(Str("<GameLoader::loadSaveData()> Value out of range (") + why + "): " + path);
    return false;
  }
  return true;
}

}  // namespace

// The ordinary way in: a save that is not there yet is created from the level as loaded.
Bool GameLoader::loadSaveData(const Str& path) { return LoadSave(path, true); }

// Tries the save and then its copy. A missing save is created by the first call, so the copy is
// turned to when the save exists but cannot be used, or when creating it failed. The copy itself
// is not created when missing, and it is skipped if it is empty or the same path, since the same
// file would be read again.
Bool LoadSaveOrCopy(const Str& save, const Str& copy) {
  if (GameLoader::loadSaveData(save)) return true;
  if (!copy.length || EqualPath(copy.data, save.data)) return false;
  return LoadSave(copy, false);
}

Bool LoadSave(const Str& path, Bool createMissing) {
  StateGame* g = StateGame::self;
  if (!g) return false;
  SaveData d;
  Bool missing = false;
  if (!ReadSave(*g, path, d, missing)) {
    // A file that exists but fails its checks ends here, so its contents are not overwritten.
    if (!missing || !createMissing) return false;
    // No save yet: the level as loaded becomes the save, read back at once.
    DropMessage(Str("Can't load file for reading: ") + path);
    if (!GameLoader::createSaveData(path)) return false;
    // A second record keeps the values of the failed read out of the new one. Reading the file
    // back puts it through the same size and range tests as any other save before it is applied.
    SaveData fresh;
    if (!ReadSave(*g, path, fresh, missing)) {
      if (missing) DropMessage(Str("Can't load file for reading: ") + path);
      return false;
    }
    return ApplySave(*g, fresh);
  }
  return ApplySave(*g, d);
}

}  // namespace SVGame
