// The game screen on the headless game with the shipped level: play from the menu loads the
// level and its save and starts the task with its board; the save written at the level start
// reads back into the same bytes; after minutes of play the first round trip changes only the
// fields that the creatures' re-entry derives anew, and the second changes nothing; a save that
// cannot be written is told to the player.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/app/mouse.h"
#include "engine/gui/gui.h"
#include "game/frame/messages.h"
#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/startup.h"
#include "game/frame/state_game.h"
#include "game/frame/state_menu.h"
#include "game/park/game_loader.h"
#include "platform/os/key_codes.h"
#include "platform/os/utf.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"

using namespace TestSupport;
using SVGame::GameScreen;
using SVGame::Menu;
using SVGame::Profiles;

namespace {

bool InGame() { return OE::CurrentState == &GameScreen.state; }

std::string U8(const OE::Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

std::string SaveNow(const char* name) {
  return ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/" + name);
}

// The game started with the profile "Ann" (the opening story seen), the intro skipped and play
// clicked: loading stage 5 and the level's start.
::testing::AssertionResult StartInGame(GameHarness& game) {
  game.drawEvery = 50;
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  game.tapKey(OS::DIK_RETURN, 1);
  auto r = game.runUntil([] { return OE::CurrentState == &Menu.state; }, 20);
  if (!r) return r;
  SVGame::CutScene.seen = 1;
  game.movePointer(Menu.playPos.x, Menu.playPos.y, 1);
  game.click(0, 2);
  return game.runUntil(InGame, 20);
}

// The level loaded again as the menu does (stage 5 from the save file, or from `from` in the
// profile's folder) and saved to `name`.
std::string ReloadAndSave(GameHarness& game, const char* name, const char* from = nullptr) {
  GameScreen.clear();
  OE::Int status = 0;
  EXPECT_TRUE(SVGame::LoadStage(&status, 5, from ? Profiles.folder + from : Profiles.saveFile()));
  EXPECT_TRUE(SVGame::GameLoader::createSaveData(Profiles.folder + name));
  game.step(1);
  return SaveNow(name);
}


// ---------------------------------------------------------------- the save's fields by place

// One stored value: its place in the file, its kind (b u8, i i32, f f32, v three f32) and name,
// and the record it belongs to (area, tourist or task; slot within the area).
struct Field {
  size_t at = 0;
  char kind = 'i';
  std::string name;
  int record = -1, slot = -1;
  size_t size() const { return kind == 'b' ? 1 : kind == 'v' ? 12 : 4; }
};

// The save's values in file order, for the loaded level's counts of tasks, items and tourists.
struct Layout {
  std::vector<Field> fields;
  size_t at = 0;
  int record = -1, slot = -1;
  void add(char kind, const std::string& name) {
    Field f;
    f.at = at, f.kind = kind, f.name = name, f.record = record, f.slot = slot;
    at += f.size();
    fields.push_back(f);
  }
  void path(const std::string& owner, const char* order) {
    for (const char* c = order; *c; c++) {
      if (*c == 'L') add('f', owner + " path length");
      if (*c == 'D') add('f', owner + " path distance");
      if (*c == 'S') add('i', owner + " path segment");
      if (*c == 'E') add('b', owner + " path end");
      if (*c == 'P') add('i', owner + " path point");
    }
  }
  const Field* find(size_t byte) const {
    for (const Field& f : fields)
      if (byte >= f.at && byte < f.at + f.size()) return &f;
    return nullptr;
  }
};

Layout SaveLayout(const SVGame::SaveData& d) {
  static const int kAnimalSlots[5] = {7, 5, 5, 5, 6};
  Layout l;
  l.add('b', "game completed"), l.add('b', "level ended");
  l.add('i', "attempt counter"), l.add('i', "task index");
  for (int t = 0; t < d.tasks.count; t++) {
    l.record = t;
    l.add('b', "task goal reached"), l.add('b', "task in time"), l.add('i', "task elapsed");
    for (int i = 0; i < d.tasks[t].items.count; i++) l.add('b', "task item done"), l.add('i', "task item value");
  }
  l.record = -1;
  l.add('i', "earned"), l.add('i', "cash");
  l.add('b', "bar built"), l.add('i', "bar panel timer"), l.add('b', "souvenir stall built"), l.add('b', "vet built");
  l.add('v', "vet position"), l.add('v', "vet rotation"), l.add('i', "vet state"), l.add('i', "vet sub-state");
  l.add('i', "vet target area"), l.add('i', "vet target sector"), l.add('i', "vet target animal");
  l.path("vet", "DLSP");
  for (int k = 0; k < 5; k++) {
    l.record = k;
    l.add('i', "area level"), l.add('b', "area active");
    l.add('b', "worker hired"), l.add('b', "worker service"), l.add('b', "worker feeding");
    l.add('v', "worker position"), l.add('i', "worker state"), l.add('i', "worker work kind");
    l.add('i', "worker idle timer"), l.add('i', "worker target plant"), l.add('i', "worker target animal");
    l.path("worker", "LDSEP");
    l.add('i', "parrot state"), l.add('i', "parrot wait"), l.add('i', "parrot timer");
    l.add('i', "parrot target plant"), l.add('b', "parrot visiting");
    l.add('v', "parrot position"), l.add('v', "parrot target point");
    l.add('i', "hyena state"), l.add('b', "hyena visiting"), l.add('i', "hyena wait"), l.add('i', "hyena timer");
    l.add('i', "hyena target animal"), l.add('b', "hyena chased"), l.add('v', "hyena position");
    l.path("hyena", "DLSP");
    l.add('b', "animal-returned latch");
  }
  for (int k = 0; k < 5; k++) {
    l.record = k, l.slot = -1;
    l.add('i', "animals outside");
    for (int j = 0; j < kAnimalSlots[k]; j++) {
      l.slot = j;
      l.add('i', "animal state"), l.add('i', "animal mood"), l.add('i', "animal outside path");
      l.add('b', "animal paused"), l.add('i', "animal pause length"), l.add('i', "animal pause timer");
      l.add('i', "animal food requests"), l.add('b', "animal needs the vet"), l.add('i', "animal progress timer");
      l.path("animal", "LDSEP");
      l.add('v', "animal position"), l.add('v', "animal rotation");
    }
  }
  for (int k = 0; k < 5; k++) {
    l.record = k;
    for (int j = 0; j < 5; j++) {
      l.slot = j;
      l.add('i', "plant stage"), l.add('b', "plant care"), l.add('b', "plant selected");
      l.add('b', "plant remembered"), l.add('i', "plant counter"), l.add('b', "plant icon refresh");
      l.add('i', "plant icon timer");
      for (int r = 0; r < 3; r++)
        l.add('i', "plant record mesh"), l.add('i', "plant record timer"), l.add('i', "plant record time");
      l.add('v', "plant position");
    }
  }
  l.record = l.slot = -1;
  l.add('i', "rating happy"), l.add('i', "rating neutral"), l.add('i', "rating unhappy");
  for (int t = 0; t < d.tourists.count; t++) {
    l.record = t;
    l.add('v', "tourist position"), l.add('v', "tourist rotation"), l.add('i', "tourist state");
    l.add('i', "tourist sub-state"), l.add('i', "tourist queue position"), l.add('v', "tourist walk target");
    l.add('i', "tourist seat"), l.add('i', "tourist start delay"), l.add('i', "tourist delay timer");
    l.add('i', "tourist spare"), l.add('i', "tourist queue waiting"), l.add('i', "tourist wanted area");
    l.add('i', "tourist first wanted area"), l.add('b', "tourist mood icon hidden");
    l.add('i', "tourist satisfaction"), l.add('b', "tourist leaving"), l.add('b', "tourist paid");
    l.add('b', "tourist extra purchase"), l.add('b', "tourist active");
  }
  l.record = -1;
  l.add('b', "boat shown"), l.add('i', "boat seat count");
  for (int s = 0; s < 4; s++) l.add('b', "boat seat taken"), l.add('i', "boat seat destination");
  l.add('b', "boat docked"), l.add('i', "boat path index"), l.add('b', "boat halted");
  l.add('b', "boat circuit finished"), l.add('b', "boat under way"), l.add('i', "boat level");
  l.add('b', "boat slowing"), l.add('b', "boat speeding"), l.add('f', "boat speed"), l.add('f', "boat volume");
  l.path("boat", "LDSEP");
  l.add('v', "boat position"), l.add('v', "boat rotation");
  l.add('b', "cut-scene seen"), l.add('b', "tutorial enabled"), l.add('i', "tutorial page");
  l.add('i', "tutorial step");
  for (int p = 0; p < 3; p++) l.add('b', "tutorial pending");
  return l;
}

std::string Value(const std::string& bytes, const Field& f) {
  const char* p = bytes.data() + f.at;
  auto f32 = [](const char* q) {
    float v;
    std::memcpy(&v, q, 4);
    return std::to_string(v);
  };
  if (f.kind == 'b') return std::to_string(int(static_cast<unsigned char>(*p)));
  if (f.kind == 'f') return f32(p);
  if (f.kind == 'v') return "(" + f32(p) + ", " + f32(p + 4) + ", " + f32(p + 8) + ")";
  int32_t v;
  std::memcpy(&v, p, 4);
  return std::to_string(v);
}

// A field that the load derives anew, with the rule it comes from and the test of the change
// (the record's values before and after the round trip).
struct Rederived {
  const char* field;
  const char* rule;
  std::function<bool(const Field&, const SVGame::SaveData& before, const SVGame::SaveData& after)> allows;
};

bool In(int v, std::initializer_list<int> set) {
  for (int s : set)
    if (v == s) return true;
  return false;
}

const std::vector<Rederived>& RederivedFields() {
  using D = SVGame::SaveData;
  static const std::vector<Rederived> rules = {
      {"tourist state", "tourist re-entry: states 2, 5, 6 and 9 sit on their seat as state 7",
       [](const Field& f, const D& b, const D& a) {
         return In(b.tourists[f.record].state, {2, 5, 6, 9}) && a.tourists[f.record].state == 7;
       }},
      {"tourist position", "tourist re-entry: states 2, 5, 6, 7 and 9 put the body on its seat",
       [](const Field& f, const D& b, const D&) { return In(b.tourists[f.record].state, {2, 5, 6, 7, 9}); }},
      {"tourist rotation", "tourist re-entry: states 2, 5, 6, 7 and 9 put the body on its seat",
       [](const Field& f, const D& b, const D&) { return In(b.tourists[f.record].state, {2, 5, 6, 7, 9}); }},
      {"tourist mood icon hidden",
       "tourist re-entry: bubbles hidden in states 2, 3, 5 to 11 (the flag set), both shown in state 4 (cleared)",
       [](const Field& f, const D& b, const D& a) {
         const int s = b.tourists[f.record].state, hidden = a.tourists[f.record].moodHidden;
         return (In(s, {2, 3, 5, 6, 7, 8, 9, 10, 11}) && hidden == 1) || (s == 4 && hidden == 0);
       }},
      {"tourist queue position", "tourist re-entry: state 1 takes its queue place again",
       [](const Field& f, const D& b, const D&) { return b.tourists[f.record].state == 1; }},
      {"tourist satisfaction", "tourist re-entry: state 1 sets mood 2",
       [](const Field& f, const D& b, const D& a) {
         return b.tourists[f.record].state == 1 && a.tourists[f.record].mood == 2;
       }},
      {"tourist walk target", "tourist re-entry: state 12 walks to its position - (120, 0, 0)",
       [](const Field& f, const D& b, const D& a) {
         const SVGame::SaveTourist& t = a.tourists[f.record];
         return b.tourists[f.record].state == 12 && t.target.x == b.tourists[f.record].position.x - 120 &&
                t.target.y == b.tourists[f.record].position.y && t.target.z == b.tourists[f.record].position.z;
       }},
      {"vet state", "vet re-entry: state 1 (at home) becomes state 0 (starts at home again)",
       [](const Field&, const D& b, const D& a) { return b.vetState == 1 && a.vetState == 0; }},
      {"vet path length", "vet re-entry: states 2 to 9 rebuild the path (onto the seat, away, home)",
       [](const Field&, const D& b, const D&) { return b.vetState >= 2 && b.vetState <= 9; }},
      {"worker position", "assistant re-entry: state 1 stands at home",
       [](const Field& f, const D& b, const D&) { return b.areas[f.record].workerState == 1; }},
      {"worker idle timer", "assistant re-entry: state 2 sets the timer to 0",
       [](const Field& f, const D& b, const D& a) {
         return b.areas[f.record].workerState == 2 && a.areas[f.record].workerTimer == 0;
       }},
      {"worker work kind", "assistant re-entry: state 2 sets the last job to 1",
       [](const Field& f, const D& b, const D& a) {
         return b.areas[f.record].workerState == 2 && a.areas[f.record].workKind == 1;
       }},
      {"worker path length", "assistant re-entry: states 2 and 5 rebuild the path (to the plant, back)",
       [](const Field& f, const D& b, const D&) { return In(b.areas[f.record].workerState, {2, 5}); }},
      {"hyena position", "hyena restore: state 2 stands at its target animal",
       [](const Field& f, const D& b, const D&) { return b.areas[f.record].hyenaState == 2; }},
      {"hyena path length", "hyena restore: state 3 rebuilds the path back",
       [](const Field& f, const D& b, const D&) { return b.areas[f.record].hyenaState == 3; }},
  };
  return rules;
}

}  // namespace

TEST(GameScreen, PlayStartsTheTaskAndItsSaveReadsBackTheSame) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    ASSERT_TRUE(box.run());
    return;
  }
  GameHarness game;
  // The reader's reasons for a rejected save show in the log.
  SVGame::SetMessageSink([](const OE::Str& t) { std::printf("message: %s\n", OS::Utf16ToUtf8(t.data ? t.data : u"").c_str()); });
  ASSERT_TRUE(StartInGame(game));
  EXPECT_TRUE(GameScreen.taskStartBoard);
  EXPECT_EQ(GameScreen.board.current, SVGame::BOARD_TASK_START);
  EXPECT_EQ(GameScreen.world.areas.count, 5);
  EXPECT_EQ(GameScreen.world.areas[0].animalSector()->animals.count, 7) << "the save reader made the animals";
  const std::string start = SaveNow("Ann.sav");
  ASSERT_EQ(start.size(), size_t(SVGame::SaveFileSize(GameScreen)));

  // The start board takes a click once it has come in; then the park runs.
  ASSERT_TRUE(game.runUntil([] { return GameScreen.board.idle(); }, 60));
  game.click(0, 0);
  ASSERT_TRUE(game.step(3));
  EXPECT_FALSE(GameScreen.taskStartBoard);

  // The tutorial ended by its hint, three minutes of the scripted player, then two round trips:
  // the second changes nothing.
  ASSERT_TRUE(GameScreen.player.task());
  GameScreen.player.task()->timeLimit = 3600000;
  ReplayInput in(game);
  const SVGame::Gplay::Tutorial& tutorial = GameScreen.tutorial;
  ASSERT_TRUE(tutorial.enabled);
  ASSERT_TRUE(in.frames(30));
  ASSERT_TRUE(in.clickAt(tutorial.hintPos));
  ASSERT_TRUE(in.until([&] { return !tutorial.enabled; }, 300)) << "the hint ends the tutorial";
  ScriptedPlayer player(in);
  const int from = game.frames;
  while (game.frames - from < 180000 / game.stepMs) ASSERT_TRUE(player.act());
  std::printf("waterings %d feedings %d plantings %d boardings %d trips %d\n", player.waterings, player.feedings,
              player.plantings, player.boardings, player.trips);
  ASSERT_TRUE(InGame());
  ASSERT_FALSE(GameScreen.taskDoneBoard) << "still in the task";
  ASSERT_TRUE(SVGame::GameLoader::createSaveData(Profiles.saveFile()));
  const std::string played = SaveNow("Ann.sav");
  const std::string first = ReloadAndSave(game, "first.sav");
  const std::string second = ReloadAndSave(game, "second.sav", "first.sav");

  // Each round trip's differences, field by field: the first's against the fields the load
  // derives anew, the second's against none.
  ASSERT_EQ(played.size(), first.size());
  SVGame::SaveData before, after;
  ASSERT_TRUE(SVGame::DecodeSave(GameScreen, reinterpret_cast<const OE::Byte*>(played.data()), OE::Long(played.size()), before));
  ASSERT_TRUE(SVGame::DecodeSave(GameScreen, reinterpret_cast<const OE::Byte*>(first.data()), OE::Long(first.size()), after));
  const Layout layout = SaveLayout(before);
  ASSERT_EQ(layout.at, played.size()) << "the layout covers the file";
  std::printf("fields the load derives anew:\n");
  for (const Rederived& r : RederivedFields()) std::printf("  %-26s %s\n", r.field, r.rule);
  auto changes = [&](const char* trip, const std::string& a, const std::string& b, bool derived) {
    std::set<size_t> seen;
    int changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
      if (a[i] == b[i]) continue;
      const Field* f = layout.find(i);
      if (!f || !seen.insert(f->at).second) continue;
      changed++;
      const Rederived* rule = nullptr;
      if (derived)
        for (const Rederived& r : RederivedFields())
          if (f->name == r.field && r.allows(*f, before, after)) rule = &r;
      const std::string slot = f->slot >= 0 ? "." + std::to_string(f->slot) : "";
      std::printf("  %s changed %s [%d%s] %s -> %s%s\n", trip, f->name.c_str(), f->record, slot.c_str(),
                  Value(a, *f).c_str(), Value(b, *f).c_str(), rule ? "" : "  (not derived)");
      EXPECT_TRUE(rule) << trip << ": " << f->name << " [" << f->record << slot << "] changed by the load: "
                        << Value(a, *f) << " -> " << Value(b, *f);
    }
    std::printf("%d fields changed by the %s round trip after play\n", changed, trip);
  };
  changes("first", played, first, true);
  changes("second", first, second, false);
  EXPECT_EQ(second, first);

  // The level start's save read back gives the same bytes.
  std::ofstream(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/start.sav", std::ios::binary) << start;
  EXPECT_EQ(ReloadAndSave(game, "again.sav", "start.sav"), start) << "save, clear, stage 5, save";
  // The loaded level stays in the game screen's globals until the program's exit, so the
  // live-block count of the delete is not compared here.
  game.stop();
}

// The user folder removed while the level runs: "save and leave" cannot write the save, and the
// menu it leaves for says so instead of passing the game off as saved.
TEST(GameScreen, SaveAndLeaveThatCannotWriteIsToldOverTheMenu) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    ASSERT_TRUE(box.run());
    return;
  }
  GameHarness game;
  ASSERT_TRUE(StartInGame(game));
  EXPECT_EQ(GameScreen.saveFailed, 0) << "the level start's saves were written";
  ASSERT_TRUE(game.runUntil([] { return GameScreen.board.idle(); }, 60));
  game.click(0, 0);
  ASSERT_TRUE(game.step(3));
  // The tutorial's first step refuses the pop-up: its hint ends the tutorial.
  ReplayInput in(game);
  const SVGame::Gplay::Tutorial& tutorial = GameScreen.tutorial;
  ASSERT_TRUE(in.frames(30));
  ASSERT_TRUE(in.clickAt(tutorial.hintPos));
  ASSERT_TRUE(in.until([&] { return !tutorial.enabled; }, 300));

  const std::string folder = std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora";
  std::filesystem::remove_all(folder);
  in.tapKey(OS::DIK_ESCAPE);
  const SVGame::MessagePopup& popup = GameScreen.popup;
  ASSERT_TRUE(in.until([&] { return popup.visible && !popup.opening && !popup.closing; }, 120));
  ASSERT_TRUE(in.clickAt(popup.savePos));
  ASSERT_TRUE(in.until([] { return OE::CurrentState == &Menu.state; }, 60));
  ASSERT_TRUE(in.frames(3));
  EXPECT_FALSE(std::filesystem::exists(folder + "/Ann.sav"));
  ASSERT_EQ(OE::TheGui.msgBoxes(), 1);
  EXPECT_EQ(U8(OE::TheGui.msgBoxAt(0)->message.text), "The game could not be saved.");
  EXPECT_EQ(GameScreen.saveFailed, 0) << "told once";
  game.stop();
}
