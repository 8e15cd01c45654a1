// The save file: byte for byte as its layout over a small park whose fields all differ, read
// back into a fresh park; every truncation and a table of out-of-range values and of values
// that break the park's relations rejected with the park untouched; a missing file written
// fresh; the backup copy of stage 5; writes that fail part-way or are killed during the pause
// keep the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/frame_clock.h"
#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/startup.h"
#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "tests/game/frame/frame_fixture.h"
#include "tests/game/frame/save_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;
using frame_test::Bytes;

namespace {

// The file as the layout describes it, value by value.
struct Table {
  Bytes b;
  void u8(Int v) { b.push_back(Bytes::value_type(v)); }
  // Low byte first, whatever the machine's own order. The cast to unsigned keeps the shifts free
  // of sign bits: -2 becomes FE FF FF FF.
  void i32(Int v) {
    for (int k = 0; k < 4; k++) b.push_back(Bytes::value_type(UInt(v) >> (8 * k)));
  }
  // Stores the float's bit pattern rather than a converted number: 0.25 is 3E800000 in
  // hexadecimal, so 00 00 80 3E in the file.
  void f32(float v) {
    Int i;
    std::memcpy(&i, &v, 4);
    i32(i);
  }
  void vec(const Vec& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
};

using save_test::NoSleep;

// Runs on the global GameScreen, so whatever a test leaves behind would reach the next one; SetUp
// builds the park anew and TearDown clears it together with the counters kept outside it.
class SaveFile : public frame_test::FrameTest {
 protected:
  StateGame& g = GameScreen;
  // Starts above the small flags and indexes used in the table, so that two fields swapped by the
  // writer or the reader show up as different bytes.
  Int next = 10;  // distinct values

  void SetUp() override {
    FrameTest::SetUp();
    // The test's time source records sleeps in Slept(), which lets a test prove that saving
    // doesn't wait.
    SetTimeSource(&NoSleep::kSource);
    NoSleep::Slept() = 0;
    buildPark();
  }
  void TearDown() override {
    g.clear();
    // These counters are globals of their own and are part of the save, so they go back to zero
    // here.
    MoodCount[0] = MoodCount[1] = MoodCount[2] = 0;
    for (Int& o : AnimalsOutside) o = 0;
    SetTimeSource(nullptr);
    FrameTest::TearDown();
  }

  Int n() { return next++; }
  // The quarter is exact in binary, so the value survives the round trip unchanged, and it would
  // be lost if the field were stored as an integer.
  float f() { return float(next++) + 0.25f; }
  // C++ doesn't fix the order in which the three arguments are evaluated, so x may not get the
  // lowest number. The table therefore takes its components from the stored vector.
  Vec v() { return Vec(f(), f(), f()); }

  void buildPark() { save_test::BuildSavePark(g); }

  // A file written from the park (the profile's save names point into the test folder).
  Bytes save(const std::string& name = "park.sav") {
    // EXPECT rather than ASSERT, because the fatal form can't be used in a function that returns a
    // value.
    EXPECT_TRUE(GameLoader::createSaveData(path(name)));
    return frame_test::ReadBytes(file(name));
  }
};

TEST_F(SaveFile, ParkIsWrittenByteForByteAsTheLayoutAndReadBack) {
  // A first save of the empty park read back makes the level's animals and plants.
  ASSERT_TRUE(GameLoader::loadSaveData(path("fresh.sav")));
  EXPECT_TRUE(std::filesystem::exists(file("fresh.sav"))) << "a missing save is written fresh";
  World& w = g.world;
  // The loops below index these lists directly, so a wrong count has to stop the test here.
  ASSERT_EQ(w.areas[2].animalSector()->animals.count, 5);
  ASSERT_EQ(w.areas[4].animalSector()->animals.count, 6);
  ASSERT_EQ(w.areas[0].plantSector()->plants.count, 5);

  Table t;
  // From here on, a statement sets a field in the park and then appends the same value to the
  // table. The order of the statements is the order of the file, so moving one changes the
  // expected layout.
  g.gameCompleted = 1, t.u8(1);
  g.levelEnded = 0, t.u8(0);
  g.player.retries = n(), t.i32(g.player.retries);
  g.player.currentTask = 1, t.i32(1);
  for (Int k = 0; k < 2; k++) {
    Task& task = g.player.tasks[k];
    // The two flags are opposites and flip from one task to the next, so swapping them can't go
    // unnoticed.
    task.goalReached = Byte(k), t.u8(k);
    task.inTime = Byte(1 - k), t.u8(1 - k);
    task.elapsed = UInt(n()), t.i32(Int(task.elapsed));
    for (Int i = 0; i < task.items.count; i++) {
      task.items[i].done = Byte(i & 1), t.u8(i & 1);
      task.items[i].value = n(), t.i32(task.items[i].value);
    }
  }
  g.player.earnings = n(), t.i32(g.player.earnings);
  g.player.cash = -n(), t.i32(g.player.cash);

  w.bar.built = 1, t.u8(1);
  w.bar.timer = UInt(n()), t.i32(Int(w.bar.timer));
  w.souvenirsBuilt = 0, t.u8(0);
  w.vet.bought = 1, t.u8(1);
  w.vet.person.position = v(), t.vec(w.vet.person.position);
  w.vet.person.rotation = v(), t.vec(w.vet.person.rotation);
  // States whose re-entry keeps every saved field (the next test covers those it changes).
  w.vet.state = 0, t.i32(0);
  w.vet.leaveStep = 4, t.i32(4);
  w.vet.seat = 2, t.i32(2);
  w.vet.target = 3, t.i32(3);
  w.vet.searchFrom = 1, t.i32(1);
  // The order of the path fields depends on the owner: the vet and the hyena store distance before
  // length and have no end flag, while the assistant, the animals and the boat store length first
  // and include the flag.
  w.vet.path.distance = f(), t.f32(w.vet.path.distance);
  w.vet.path.length = f(), t.f32(w.vet.path.length);
  w.vet.path.segment = n(), t.i32(w.vet.path.segment);
  w.vet.path.sampleIndex = n(), t.i32(w.vet.path.sampleIndex);

  for (Int k = 0; k < 5; k++) {
    Area& a = w.areas[k];
    t.i32(0);                               // level
    a.active = Byte(k == 2), t.u8(k == 0 || k == 2 || k == 4);  // 0 and 4 always stored active
    Assistant& h = a.assistant;
    h.hired = 1, t.u8(1);
    h.plantCare = Byte(k & 1), t.u8(k & 1);
    h.feeds = Byte(1 - (k & 1)), t.u8(1 - (k & 1));
    h.body.position = v(), t.vec(h.body.position);
    h.state = 3, t.i32(3);
    h.lastJob = 1 + (k & 1), t.i32(1 + (k & 1));
    h.timer = UInt(n()), t.i32(Int(h.timer));
    h.targetPlant = k % 5, t.i32(k % 5);
    h.targetAnimal = 1, t.i32(1);
    h.path.length = f(), t.f32(h.path.length);
    h.path.distance = f(), t.f32(h.path.distance);
    h.path.segment = n(), t.i32(h.path.segment);
    h.path.atEnd = 1, t.u8(1);
    h.path.sampleIndex = n(), t.i32(h.path.sampleIndex);
    Parrot& p = a.parrot;
    p.state = 2, t.i32(2);
    p.waitLimit = UInt(n()), t.i32(Int(p.waitLimit));
    p.timer = UInt(n()), t.i32(Int(p.timer));
    p.targetPlant = 4, t.i32(4);
    p.visiting = Byte(k == 1), t.u8(k == 1);  // two areas busy with a pest, the most there are
    p.body.position = v(), t.vec(p.body.position);
    p.flyTarget = v(), t.vec(p.flyTarget);
    Hyena& y = a.hyena;
    y.state = 1, t.i32(1);
    y.active = Byte(k == 3), t.u8(k == 3);
    y.waitLimit = UInt(n()), t.i32(Int(y.waitLimit));
    y.timer = UInt(n()), t.i32(Int(y.timer));
    y.targetAnimal = 2, t.i32(2);
    y.chased = 0, t.u8(0);
    y.body.position = v(), t.vec(y.body.position);
    y.path.distance = f(), t.f32(y.path.distance);
    y.path.length = f(), t.f32(y.path.length);
    y.path.segment = n(), t.i32(y.path.segment);
    y.path.sampleIndex = n(), t.i32(y.path.sampleIndex);
    a.wentBack = Byte(k & 1), t.u8(k & 1);
  }

  for (Int k = 0; k < 5; k++) {
    // Has to equal the number of animals that are out in this area, here the first one; the reader
    // rejects a file in which they disagree.
    AnimalsOutside[k] = 1, t.i32(1);
    _Memc<Animal>& animals = w.areas[k].animalSector()->animals;
    for (Int j = 0; j < AREA_ANIMALS[k]; j++) {
      Animal& x = animals[j];
      // The first animal of each area walks out on the route; the others wait inside.
      const bool out = j == 0;
      x.state = out ? 2 : 0, t.i32(x.state);
      x.mood = j % 3, t.i32(x.mood);
      // A route may be held by one animal at a time; -1 means none, as for those waiting inside.
      x.pathIndex = out ? 0 : -1, t.i32(x.pathIndex);
      x.paused = Byte(j & 1), t.u8(j & 1);
      x.timerLimit = UInt(n()), t.i32(Int(x.timerLimit));
      x.timer = UInt(n()), t.i32(Int(x.timer));
      x.foodRequests = UInt(j % 2), t.i32(j % 2);
      // One sick animal per area, since the reader rejects two.
      x.vetFlag = Byte(out), t.u8(out);
      x.sickTimer = UInt(n()), t.i32(Int(x.sickTimer));
      if (out) {
        // The length has to come from the real route and can't be invented: the reader rebuilds
        // the path, and the second save must show the same length.
        x.path.rebuild(w.areas[k].animalSector()->outsidePaths[0].points, 1);
        x.path.distance = 3.5f;
        x.path.segment = 2;
        x.path.sampleIndex = 700;
      }
      t.f32(x.path.length);
      t.f32(x.path.distance);
      t.i32(x.path.segment);
      x.path.atEnd = 0, t.u8(0);
      t.i32(x.path.sampleIndex);
      x.body.position = v(), t.vec(x.body.position);
      x.body.rotation = v(), t.vec(x.body.rotation);
    }
  }

  for (Int k = 0; k < 5; k++) {
    _Memc<Plant>& plants = w.areas[k].plantSector()->plants;
    for (Int j = 0; j < 5; j++) {
      Plant& p = plants[j];
      p.state = j % 3, t.i32(p.state);
      p.pointCurrent();
      p.careNeeded = Byte(j & 1), t.u8(j & 1);
      p.hasFruit = 1, t.u8(1);
      p.exhausted = 0, t.u8(0);
      p.harvestCount = UInt(j), t.i32(j);
      p.regrowRunning = 1, t.u8(1);
      p.regrowTimer = UInt(n()), t.i32(Int(p.regrowTimer));
      for (Int r = 0; r < 3; r++) {
        p.states[r].stage = UInt(r & 1), t.i32(r & 1);
        p.states[r].timer = UInt(n()), t.i32(Int(p.states[r].timer));
        p.states[r].time = UInt(n()), t.i32(Int(p.states[r].time));
      }
      // Kept in a local because the position is set through placeStages() and not by assigning a
      // field.
      const Vec at = v();
      p.placeStages(at), t.vec(at);
    }
  }

  // The counters are stored from index 2 down to 0, the reverse of their order in memory.
  MoodCount[2] = n(), t.i32(MoodCount[2]);
  MoodCount[1] = n(), t.i32(MoodCount[1]);
  MoodCount[0] = n(), t.i32(MoodCount[0]);

  for (Int i = 0; i < 2; i++) {
    Tourist& x = w.tourists[i];
    x.body.position = v(), t.vec(x.body.position);
    x.body.rotation = v(), t.vec(x.body.rotation);
    x.state = i ? 0 : 8, t.i32(x.state);  // 8: looking from seat 3
    x.leaveStep = n(), t.i32(x.leaveStep);
    // Places 2 and 3 are accepted because neither tourist is queueing in states 8 and 0; among
    // those who are, the places have to start at 1.
    x.queuePlace = UInt(2 + i), t.i32(2 + i);
    x.exitTarget = v(), t.vec(x.exitTarget);
    // Tourist 0 is aboard on seat 3, so the boat below marks that seat as taken. Tourist 1 holds
    // seat 2 in state 0, which doesn't count as aboard, and seat 2 stays free.
    x.seat = 3 - i, t.i32(3 - i);
    x.pauseLimit = UInt(n()), t.i32(Int(x.pauseLimit));
    x.pauseTimer = UInt(n()), t.i32(Int(x.pauseTimer));
    t.i32(0);  // spare
    x.queueTimer = UInt(n()), t.i32(Int(x.queueTimer));
    x.wish = i, t.i32(i);
    x.firstWish = 4 - i, t.i32(4 - i);
    x.wishBubbleUp = Byte(i), t.u8(i);  // state 8 hides the wish bubble again
    x.mood = UInt(1 + i), t.i32(1 + i);
    x.leaving = Byte(i), t.u8(i);
    x.paidTicket = 1, t.u8(1);
    x.boughtSouvenir = Byte(1 - i), t.u8(1 - i);
    x.goAhead = 0, t.u8(0);
  }

  Boat& b = w.boat;
  b.placed = 1, t.u8(1);
  b.seatCount = 3, t.i32(3);
  for (Int s = 0; s < 4; s++) {
    b.seatTaken[s] = Byte(s == 3), t.u8(s == 3);  // the seat of the tourist looking
    // Runs from -1 to 2, so the value for no destination is covered too.
    b.seatStop[s] = s - 1, t.i32(s - 1);
  }
  b.unloading = 1, t.u8(1);
  b.stop = 5, t.i32(5);
  b.docked = 0, t.u8(0);
  b.atStart = 1, t.u8(1);
  b.moving = 0, t.u8(0);
  b.level = 2, t.i32(2);
  b.braking = 1, t.u8(1);
  b.accelerating = 0, t.u8(0);
  b.speed = f(), t.f32(b.speed);
  b.volume = 0.25f, t.f32(0.25f);
  // The boat's length is written as the level made it; the position along the route is what the
  // test chooses.
  t.f32(b.route.length);
  b.route.distance = 12.5f, t.f32(12.5f);
  b.route.segment = 1, t.i32(1);
  b.route.atEnd = 0, t.u8(0);
  b.route.sampleIndex = 1500, t.i32(1500);
  b.body.position = v(), t.vec(b.body.position);
  b.body.rotation = v(), t.vec(b.body.rotation);

  CutScene.seen = 1, t.u8(1);
  g.tutorial.enabled = 1, t.u8(1);
  g.tutorial.page = 2, t.i32(2);
  g.tutorial.step = 1, t.i32(1);
  g.tutorial.pendingSouvenir = 0, t.u8(0);
  g.tutorial.pendingBar = 1, t.u8(1);
  g.tutorial.pendingVet = 1, t.u8(1);

  // Counted from here, so that just the save below is measured and not the load at the start.
  NoSleep::Slept() = 0;
  const Bytes written = save();
  ASSERT_EQ(written.size(), size_t(SaveFileSize(g)));
  // Two tasks take 6 bytes each, their three items 5 each and the two tourists 85 each; the
  // remaining 4531 don't depend on the level's tasks and tourists. In all 4531 + 12 + 15 + 170 =
  // 4728. A new saved field changes one of these numbers.
  ASSERT_EQ(written.size(), size_t(4531 + 2 * 6 + 3 * 5 + 2 * 85));
  EXPECT_EQ(written, t.b);
  // A failed comparison of vectors this long prints just their beginning, so the loop names the
  // offset where they part.
  for (size_t i = 0; i < written.size() && i < t.b.size(); i++)
    if (written[i] != t.b[i]) {
      ADD_FAILURE() << "first difference at byte " << i;
      break;
    }
  EXPECT_EQ(NoSleep::Slept(), 0) << "the writer never blocks the frames";

  // Read back into a fresh park of the same level: written again, the same bytes.
  const Byte seen = CutScene.seen;
  buildPark();
  // This flag lives outside the park and buildPark() isn't relied on to reset it; cleared by hand,
  // it can be 1 afterwards only if the file brought it back.
  CutScene.seen = 0;
  ASSERT_TRUE(GameLoader::loadSaveData(path("park.sav")));
  EXPECT_EQ(CutScene.seen, seen);
  EXPECT_EQ(g.tutorial.page, 2);
  // After a load the saved step may still be waiting in nextStep, so that is looked at first and
  // the current step otherwise.
  EXPECT_EQ(g.tutorial.nextStep ? g.tutorial.nextStep : g.tutorial.step, 1);
  EXPECT_EQ(g.world.areas[2].animalSector()->animals[0].path.points.count, 5) << "the route was rebuilt";
  EXPECT_EQ(save("again.sav"), t.b);
}

// The reader re-enters saved states as the vet and the tourists do after a load: what they
// re-derive changes once, and a second round trip is byte for byte the first.
TEST_F(SaveFile, ReadBackReentersSavedStates) {
  World& w = g.world;
  w.vet.bought = 1;
  w.vet.state = 7;  // leaving the boat: waits for its turn again
  w.vet.leaveStep = 4;
  w.vet.seat = 2;
  w.tourists[0].state = 5;  // on the boat: seated again, the wish bubble hidden
  w.tourists[0].seat = 1;
  // Without both marks the reader would reject the file: someone aboard needs their seat taken,
  // and a taken seat needs someone on it.
  w.boat.seatTaken[1] = w.boat.seatTaken[2] = 1;  // the tourist's and the vet's
  w.tourists[0].queuePlace = 1;
  w.tourists[0].wish = 2;
  w.tourists[0].wishBubbleUp = 1;
  w.tourists[1].state = 4;  // waiting in the queue: the wish bubble shown
  // Both tourists have place 1, but the first is on the boat, so there is no clash in the queue.
  w.tourists[1].queuePlace = 1;
  w.tourists[1].wish = 3;
  w.tourists[1].wishBubbleUp = 0;
  const Bytes first = save();

  buildPark();
  ASSERT_TRUE(GameLoader::loadSaveData(path("park.sav")));
  EXPECT_EQ(w.vet.state, 7);
  // Stored as 4; going back into state 7 starts the leaving from its first step.
  EXPECT_EQ(w.vet.leaveStep, 1);
  EXPECT_EQ(w.vet.path.points.count, 4) << "the path onto its seat";
  // Stored as 5; being seated again moves the tourist on to 7.
  EXPECT_EQ(w.tourists[0].state, 7);
  EXPECT_EQ(w.tourists[0].wishBubbleUp, 0);
  EXPECT_EQ(w.tourists[1].state, 4);
  EXPECT_EQ(w.tourists[1].wishBubbleUp, 1);
  const Bytes second = save("second.sav");
  // The differences are the re-derived fields checked above. Loading this second file has nothing
  // left to change, which is why the third save below must equal it.
  EXPECT_NE(second, first);

  buildPark();
  ASSERT_TRUE(GameLoader::loadSaveData(path("second.sav")));
  EXPECT_EQ(save("third.sav"), second);
}

}  // namespace

namespace {

// Starts from one good save that fits the reader's rules, so that a test can spoil a single thing
// in it and know why it is rejected.
class SaveDamage : public SaveFile {
 protected:
  Bytes good;

  void SetUp() override {
    SaveFile::SetUp();
    // The file doesn't exist yet, so this writes it fresh and fills the park with its animals; the
    // lines below need animals[0] to be there.
    ASSERT_TRUE(GameLoader::loadSaveData(path("good.sav")));
    // A park in play: a tourist queued, an animal outside on its route, the tutorial at page 2.
    World& w = g.world;
    w.tourists[0].state = 4;
    w.tourists[0].queuePlace = 1;
    Animal& x = w.areas[1].animalSector()->animals[0];
    x.state = 2;
    x.pathIndex = 0;
    // Goes with the animal put in state 2 above; without it the good save itself would be
    // rejected.
    AnimalsOutside[1] = 1;
    x.path.rebuild(w.areas[1].animalSector()->outsidePaths[0].points, 1);
    g.tutorial.page = 2;
    g.tutorial.step = 1;
    // Overwrites the fresh file, so good.sav on disk and the bytes in memory are the same from
    // here on.
    good = save("good.sav");
  }
  // The park is as the good save left it.
  void expectUntouched() { EXPECT_EQ(save("check.sav"), good) << "the park changed"; }
  // Decodes the good bytes, lets the caller change the values and encodes them again. The file
  // keeps its proper length, so a rejection comes from the changed values and not from the size
  // check.
  Bytes damaged(const std::function<void(SaveData&)>& change) {
    SaveData d;
    EXPECT_TRUE(DecodeSave(g, good.data(), Long(good.size()), d));
    change(d);
    _Memc<Byte> bytes;
    EncodeSave(d, bytes);
    return Bytes(bytes.elements(), bytes.elements() + bytes.count);
  }
};

TEST_F(SaveDamage, EveryTruncationAndAnOverlongFileAreRejected) {
  // Goes one past the full size: the lengths below it are cuts, the full length is skipped as
  // valid, and the last round adds a zero byte to the whole file.
  for (size_t length = 0; length <= good.size() + 1; length++) {
    if (length == good.size()) continue;
    Bytes b(good.begin(), good.begin() + std::min(length, good.size()));
    if (length > good.size()) b.push_back(0);
    frame_test::WriteBytes(file("cut.sav"), b);
    ASSERT_FALSE(GameLoader::loadSaveData(path("cut.sav"))) << "length " << length;
    ASSERT_EQ(frame_test::ReadBytes(file("cut.sav")), b) << "a rejected file is not overwritten";
  }
  expectUntouched();
}

// The first group breaks the range of a single value, often by one: plant 5 where the indexes end
// at 4, or task 3 where 2 still passes. The second group keeps values in range but makes two parts
// of the park contradict each other. A new rule in the reader needs a row here.
TEST_F(SaveDamage, OutOfRangeValuesAreRejected) {
  struct Case {
    const char* field;
    std::function<void(SaveData&)> change;
  };
  const Case cases[] = {
      {"task index past the count", [](SaveData& d) { d.task = 3; }},
      {"negative attempt counter", [](SaveData& d) { d.retries = -1; }},
      {"negative elapsed time", [](SaveData& d) { d.tasks[1].elapsed = -1; }},
      {"negative bar timer", [](SaveData& d) { d.barTimer = -5; }},
      {"vet state", [](SaveData& d) { d.vetState = 10; }},
      {"vet sub-state", [](SaveData& d) { d.vetSubState = 5; }},
      {"vet seat", [](SaveData& d) { d.vetArea = 4; }},
      {"vet target", [](SaveData& d) { d.vetSector = 6; }},
      {"vet search area", [](SaveData& d) { d.vetAnimal = -1; }},
      {"area level", [](SaveData& d) { d.areas[3].level = 1; }},
      {"worker state", [](SaveData& d) { d.areas[0].workerState = 6; }},
      {"worker work kind", [](SaveData& d) { d.areas[0].workKind = 3; }},
      {"worker plant", [](SaveData& d) { d.areas[1].workerPlant = 5; }},
      {"worker animal", [](SaveData& d) { d.areas[0].workerAnimal = 7; }},
      {"negative worker timer", [](SaveData& d) { d.areas[2].workerTimer = -1; }},
      {"parrot state", [](SaveData& d) { d.areas[2].parrotState = 4; }},
      {"parrot plant", [](SaveData& d) { d.areas[2].parrotPlant = -2; }},
      {"hyena state", [](SaveData& d) { d.areas[3].hyenaState = -1; }},
      {"hyena animal", [](SaveData& d) { d.areas[1].hyenaAnimal = 5; }},
      {"negative path point", [](SaveData& d) { d.areas[4].hyenaPath.point = -1; }},
      {"animals outside", [](SaveData& d) { d.areas[0].outside = 8; }},
      {"animal state", [](SaveData& d) { d.areas[4].animals[5].state = 4; }},
      {"animal mood", [](SaveData& d) { d.areas[1].animals[1].mood = 3; }},
      {"animal route", [](SaveData& d) { d.areas[1].animals[0].pathIndex = 1; }},
      {"negative food requests", [](SaveData& d) { d.areas[1].animals[2].food = -1; }},
      {"plant stage", [](SaveData& d) { d.areas[2].plants[4].stage = 3; }},
      {"plant counter", [](SaveData& d) { d.areas[2].plants[0].counter = 6; }},
      {"negative plant record", [](SaveData& d) { d.areas[2].plants[1].records[2][1] = -1; }},
      {"tourist state", [](SaveData& d) { d.tourists[1].state = 13; }},
      {"tourist queue place", [](SaveData& d) { d.tourists[0].queuePlace = 7; }},
      {"tourist seat", [](SaveData& d) { d.tourists[0].seat = 4; }},
      {"tourist wish", [](SaveData& d) { d.tourists[1].wish = 6; }},
      {"tourist satisfaction", [](SaveData& d) { d.tourists[1].mood = 3; }},
      {"boat seat count", [](SaveData& d) { d.boat.seatCount = 5; }},
      {"boat seat destination", [](SaveData& d) { d.boat.seatArea[3] = 6; }},
      {"boat stop", [](SaveData& d) { d.boat.pathIndex = -2; }},
      {"boat level", [](SaveData& d) { d.boat.level = 4; }},
      {"boat route point", [](SaveData& d) { d.boat.path.point = 1 << 20; }},
      {"tutorial page", [](SaveData& d) { d.tutorialPage = 4; }},
      {"tutorial step past its page", [](SaveData& d) { d.tutorialStep = 2; }},
      {"negative rating count", [](SaveData& d) { d.ratings[1] = -1; }},
      // Values in range that break what the park keeps between frames.
      {"outside count without the animal out", [](SaveData& d) { d.areas[1].outside = 0; }},
      {"outside count past the animals out", [](SaveData& d) { d.areas[2].outside = 1; }},
      {"more animals out than the level allows",
       [](SaveData& d) {
         // Animals 1 to 3 join animal 0 outside, and the count is raised to 4 to match. The two
         // agree, so the level's limit is what rejects the file.
         for (Int j = 1; j < 4; j++) d.areas[1].animals[j].state = 3;
         d.areas[1].outside = 4;
       }},
      {"a route held twice", [](SaveData& d) { d.areas[1].animals[1].pathIndex = 0; }},
      {"two sick animals", [](SaveData& d) { d.areas[2].animals[0].vet = d.areas[2].animals[3].vet = 1; }},
      {"three areas busy with a pest",
       [](SaveData& d) {
         // Two parrots and a hyena make three busy areas, one more than the two the reader
         // accepts.
         d.areas[0].parrotVisiting = d.areas[2].parrotVisiting = 1;
         d.areas[4].hyenaVisiting = 1;
       }},
      {"two tourists at queue place 1", [](SaveData& d) { d.tourists[1].state = 1, d.tourists[1].queuePlace = 1; }},
      {"a queue starting at place 2", [](SaveData& d) { d.tourists[0].queuePlace = 2; }},
      {"a seat taken by nobody", [](SaveData& d) { d.boat.seatTaken[2] = 1; }},
      {"a passenger without a seat", [](SaveData& d) { d.tourists[1].state = 6; }},
      {"the vet aboard without a seat", [](SaveData& d) { d.vetBuilt = 1, d.vetState = 5; }},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since the check below is the same line for the
    // whole table.
    SCOPED_TRACE(c.field);
    frame_test::WriteBytes(file("bad.sav"), damaged(c.change));
    EXPECT_FALSE(GameLoader::loadSaveData(path("bad.sav")));
  }
  // Nothing restores the park between the cases, so one comparison after the loop is enough to
  // cover them.
  expectUntouched();

  // A pest leaving (the hyena walking back) keeps its area free; the vet aboard with its seat.
  frame_test::WriteBytes(file("fine.sav"), damaged([](SaveData& d) {
    // The same three areas as in the rejected case, but hyena state 3 takes area 4 out of the
    // count and leaves two. The vet is in state 5 as in the last rejected case, this time with
    // seat 0 marked as taken.
    d.areas[0].parrotVisiting = d.areas[2].parrotVisiting = 1;
    d.areas[4].hyenaVisiting = 1, d.areas[4].hyenaState = 3;
    d.vetBuilt = 1, d.vetState = 5, d.vetArea = 0, d.boat.seatTaken[0] = 1;
  }));
  EXPECT_TRUE(GameLoader::loadSaveData(path("fine.sav")));

  // The task index equal to the count is a finished game.
  frame_test::WriteBytes(file("done.sav"), damaged([](SaveData& d) { d.task = 2; }));
  EXPECT_TRUE(GameLoader::loadSaveData(path("done.sav")));
  EXPECT_EQ(g.player.currentTask, 2);
}

TEST_F(SaveDamage, StageFiveFallsBackOnTheBackupCopy) {
  const Bytes bad = damaged([](SaveData& d) { d.boat.level = 9; });
  // A valid file with a cash amount found nowhere else, so the amount in the park tells which of
  // the two files was loaded.
  const Bytes copy = damaged([](SaveData& d) { d.cash = 4321; });
  frame_test::WriteBytes(file("p.sav"), bad);
  frame_test::WriteBytes(file("p_copy.sav"), copy);
  EXPECT_TRUE(LoadSaveOrCopy(path("p.sav"), path("p_copy.sav")));
  EXPECT_EQ(g.player.cash, 4321);
  EXPECT_EQ(frame_test::ReadBytes(file("p.sav")), bad) << "the rejected save is left as it was";

  // A marker: both files fail from here on, so the cash has to stay at 1 to the end of the test.
  g.player.cash = 1;
  frame_test::WriteBytes(file("p_copy.sav"), bad);
  EXPECT_FALSE(LoadSaveOrCopy(path("p.sav"), path("p_copy.sav")));
  std::filesystem::remove(file("p_copy.sav"));
  // loadSaveData() alone would write a missing file fresh and succeed; the fallback must not, or a
  // new game would pass for the player's backup.
  EXPECT_FALSE(LoadSaveOrCopy(path("p.sav"), path("p_copy.sav"))) << "a missing copy is not made up";
  EXPECT_FALSE(std::filesystem::exists(file("p_copy.sav")));
  EXPECT_EQ(g.player.cash, 1);
}

TEST_F(SaveDamage, FailedWritesKeepTheOldFile) {
  // The temporary name taken by a folder, and a temporary on a full disk.
  std::filesystem::create_directory(file("good.sav.tmp"));
  // Differs from the 500 in the old save, so a write that got through would show in the file's
  // bytes.
  g.player.cash = 777;
  EXPECT_FALSE(GameLoader::createSaveData(path("good.sav")));
  EXPECT_EQ(frame_test::ReadBytes(file("good.sav")), good);
  // The folder has to go first, because symlink() fails when the name is already taken.
  std::filesystem::remove(file("good.sav.tmp"));
  // /dev/full can be opened but refuses data as a full disk does, so this fails while writing,
  // where the folder above already fails at opening.
  ASSERT_EQ(symlink("/dev/full", file("good.sav.tmp").c_str()), 0);
  EXPECT_FALSE(GameLoader::createSaveData(path("good.sav")));
  EXPECT_EQ(frame_test::ReadBytes(file("good.sav")), good);
  // symlink_status looks at the link itself and not at /dev/full behind it, so this shows that the
  // failed save removed its temporary file.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file("good.sav.tmp"))));

  // (A writer killed at any of its system calls: tests/game/frame/save_kill_test.cpp.)
  EXPECT_TRUE(GameLoader::loadSaveData(path("good.sav")));
  // The load replaces the 777 held in memory, which proves that the old file is still readable as
  // well as unchanged.
  EXPECT_EQ(g.player.cash, 500) << "the old save's cash";
}

}  // namespace
