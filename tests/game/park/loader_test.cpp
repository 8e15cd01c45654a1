// The level loader on a small description tree: what a whole load fills, where a damaged or
// missing file stops it, the word and path files, the camera modes, and a retry after a failure.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/chars.h"
#include "engine/mesh/mesh.h"
#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "tests/game/park/loader_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;
using park_test::LoaderTree;

namespace {

// A Str without data becomes an empty string, so comparing an unset name fails or passes as text
// instead of reading a null pointer.
std::string U8(const Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// Runs the loader against the suite's shared folder. LoaderTree rewrites the description files
// before each test, but models, font and particles stay as the last test left them, so a test that
// removes one of those has to call restore().
class Loader : public LoaderTree {
 protected:
  // New for each test, unlike the global lists that the loader fills as well.
  StateGame game;

  void TearDown() override {
    // The world is emptied first, while the data folder and the message sink are still set; the
    // base class resets both.
    game.world.clear();
    ActionIcons.clear();
    LoaderTree::TearDown();
  }
};

// Loads the untouched descriptions and follows values from the text into the objects. Counts are
// asserted before an element is indexed, so a short list ends the test instead of being read past
// its end.
TEST_F(Loader, WholeLevelFillsTheGameObjects) {
  ASSERT_TRUE(GameLoader::load(game));
  World& w = game.world;

  // The world file: scenery by name only, the human models, five areas.
  ASSERT_EQ(w.scenery.count, 1);
  EXPECT_EQ(U8(w.scenery[0].name), "Obj/Ground.mesh");
  EXPECT_EQ(w.scenery[0].mesh, nullptr);
  EXPECT_EQ(w.scenery[0].position.z, 3);
  EXPECT_EQ(w.scenery[0].scale.x, 2);
  EXPECT_EQ(HumanModels.count, 2);
  ASSERT_EQ(w.areas.count, 5);
  EXPECT_EQ(w.tourists.count, WORLD_TOURISTS);  // the world's init ran

  // Area 2 is checked because its number differs from the defaults 0 and 1: a value taken from a
  // neighbour or never set would show.
  Area& a = w.areas[2];
  EXPECT_EQ(U8(a.name), "Area2");
  EXPECT_EQ(a.center.x, 2);
  EXPECT_FLOAT_EQ(a.yaw, 0.5f);
  ASSERT_EQ(a.levels.count, 1);
  AreaLevel& l = a.levels[0];
  EXPECT_EQ(l.upgradeTask, 2);
  EXPECT_EQ(l.maintenance, 30);
  EXPECT_EQ(U8(l.building.name), "Obj/Hut.mesh");
  EXPECT_EQ(l.building.mesh, nullptr);
  ASSERT_EQ(l.sectors.count, 2);
  // Sector 0 was read before "base", sector 1 after it: only the second is shifted. The
  // five-attribute child adds nothing, the seven-attribute one a point and two offsets.
  ASSERT_EQ(l.sectors[0].points.count, 1);
  EXPECT_EQ(l.sectors[0].points[0].x, 1);
  EXPECT_EQ(l.sectors[0].points[0].z, 3);
  ASSERT_EQ(l.sectors[1].points.count, 2);
  // The base mesh stands at (100, 0, 50), so the point (1, 2, 3) becomes (101, 2, 53).
  EXPECT_EQ(l.sectors[1].points[0].x, 101);
  EXPECT_EQ(l.sectors[1].points[0].y, 2);
  EXPECT_EQ(l.sectors[1].points[0].z, 53);
  // One offset for two points: the offset lists grow only with seven-attribute children, so their
  // index is not the point's index. In "r", a to c are the point, d and e the top left (-1, 1), f
  // and g the bottom right (1, -1).
  ASSERT_EQ(l.sectors[1].iconTopLeft.count, 1);
  EXPECT_EQ(l.sectors[1].iconTopLeft[0].x, -1);
  EXPECT_EQ(l.sectors[1].iconBottomRight[0].y, -1);
  EXPECT_EQ(l.sectors[1].type, SECTOR_PLANTS);
  for (Int s = 0; s < 2; s++) {
    // The sectors hold plain pointers to their area's template lists. Adding areas can move the
    // earlier ones in memory, so a pointer taken while the list still grew would be left dangling.
    EXPECT_EQ(l.sectors[s].animalTemplates, &a.animalTemplates) << "linked after the areas moved";
    EXPECT_EQ(l.sectors[s].plantTemplates, &a.plantTemplates);
  }

  // Animal template: clips by attribute position; an "anim" without attributes adds none.
  ASSERT_EQ(a.animalTemplates.count, 1);
  Animal& lion = a.animalTemplates[0];
  EXPECT_EQ(lion.speed, 2);
  ASSERT_EQ(lion.body.clips.count, 1);
  EXPECT_EQ(U8(lion.body.clips[0].anim), "Anim/Animals/Lion.anim");
  // The entry gives only a file and a start, so end and speed keep 0.
  EXPECT_EQ(lion.body.clips[0].start, 1.5f);
  EXPECT_EQ(lion.body.clips[0].end, 0);
  EXPECT_EQ(lion.body.clips[0].speed, 0);
  // The file does give position (5, 0, 5) and a rotation; without a scale beside them the body
  // keeps its defaults.
  EXPECT_EQ(lion.body.position.x, 0) << "no scale: the transform is not applied";
  EXPECT_EQ(lion.body.rotation.y, 0);
  EXPECT_EQ(lion.body.scale.y, 1);

  // Plant: "states" 3.9 reads three entries (the fourth child is not a state); times in ms;
  // the stage without a mesh still counts.
  ASSERT_EQ(a.plantTemplates.count, 1);
  Plant& p = a.plantTemplates[0];
  ASSERT_EQ(p.states.count, 3);
  EXPECT_EQ(p.states[0].minTime, 4000);
  EXPECT_EQ(p.states[0].maxTime, 6000);
  ASSERT_EQ(p.states[0].meshes.count, 2);
  // Unlike the scenery and the level's building, which have only a name after the load.
  EXPECT_NE(p.states[0].meshes[0].mesh, nullptr) << "stage meshes load at once";
  EXPECT_EQ(p.states[0].meshes[1].mesh, nullptr);

  EXPECT_EQ(a.replantPrice, 30);
  EXPECT_EQ(a.waterPrice, 5);
  // The harbour element has no path, only a place, so the model comes from a name fixed in the
  // loader.
  EXPECT_NE(a.harbour.mesh, nullptr);
  EXPECT_EQ(a.harbour.position.z, 3);
  EXPECT_EQ(a.harbour.rotation.y, 1);
  EXPECT_EQ(a.well.position.x, 4);
  // Only "col_lty" is in the file; the missing partner stays 0.
  EXPECT_EQ(a.wellLeftTopX, 0);
  EXPECT_EQ(a.wellLeftTopY, 0.5f);
  EXPECT_EQ(a.assistant.home.x, 7);
  EXPECT_EQ(a.assistant.cellOffset.z, 2);
  // These back pointers lead into this very area and its first level, so they hold only while
  // neither list moves its elements.
  EXPECT_EQ(a.assistant.area, &a);
  EXPECT_EQ(a.assistant.plantSector, &l.sectors[1]);
  EXPECT_EQ(a.assistant.animalSector, &l.sectors[0]);
  EXPECT_EQ(a.parrot.area, &a);
  EXPECT_EQ(a.parrot.body.clips.count, 2);
  EXPECT_EQ(a.hyena.body.clips.count, 3);
  EXPECT_FLOAT_EQ(a.hyena.body.clips[2].end, 9.942f);
  // The test lists give sprite i a frame count of i, so the count tells which sprite was taken.
  // ActionIcons has seven sprites and the other lists four, so 6 means its last one.
  EXPECT_EQ(a.parrot.icon.frames, 6);
  EXPECT_EQ(a.hyena.icon.frames, 6);

  // Routes: one outside path per file in the animal sector; the boat's route and stops.
  EXPECT_EQ(l.sectors[0].outsidePaths.count, 1);
  EXPECT_EQ(l.sectors[0].outsidePaths[0].points.count, 4);
  EXPECT_EQ(w.boat.route.points.count, 5);
  // Samples are derived from the points; a route with points alone would not have been built.
  EXPECT_GT(w.boat.route.samples.count, 0);
  ASSERT_EQ(w.boat.stopPoints.count, 5);
  // Traced from BOAT_FILE: point 2 carries number 2 and sets stops[1] = 2, point 4 carries 5 and
  // sets stops[4] = 4. Areas whose number is absent keep 1.
  const Int stops[5] = {1, 2, 1, 1, 4};
  for (Int i = 0; i < 5; i++) EXPECT_EQ(w.boat.stopPoints[i], stops[i]) << i;
  EXPECT_EQ(w.boat.level, 1);

  // Built-in objects.
  EXPECT_EQ(w.bar.building.position.x, 24);
  EXPECT_EQ(w.vet.building.position.z, -310);
  EXPECT_EQ(w.vet.person.clips.count, 8);
  EXPECT_FLOAT_EQ(w.vet.person.clips[7].speed, 2.2f);
  // Checked for null first, since the comparisons below would also hold if all the ducks had no
  // mesh.
  ASSERT_NE(w.ducks[0].mesh, nullptr);
  for (Int i = 1; i < WORLD_DUCKS; i++) EXPECT_EQ(w.ducks[i].mesh, w.ducks[0].mesh);
  for (Int i = 1; i < WORLD_FISH; i++) EXPECT_EQ(w.fish[i].mesh, w.fish[0].mesh);
  EXPECT_EQ(w.bar.icon.frames, 3);
  EXPECT_EQ(w.vet.icon.frames, 4);

  // The other objects of the game screen.
  ASSERT_EQ(game.camera.modes.count, 1);
  EXPECT_EQ(game.player.tasks.count, 2);
  EXPECT_EQ(game.player.settings.count, 2);
  EXPECT_NE(game.player.mesh, nullptr);
  EXPECT_EQ(game.board.sprites.count, 4);
  EXPECT_EQ(game.board.textStyle.size.x, 0.05f);
  // The style borrows the board's own font by address.
  EXPECT_EQ(game.board.titleStyle.font, &game.board.font);
  EXPECT_EQ(game.tutorial.frame.count, 4);
  for (auto& page : game.tutorial.pages) EXPECT_EQ(page.count, 4);
  EXPECT_EQ(game.hud.moodIcons.count, 4);
}

// The bar's model and the bird's path file may be absent: the load goes on, where other missing
// files end it.
TEST_F(Loader, MissingOptionalModelsStillLoad) {
  remove("Obj/Bar.mesh");
  remove("Desc/Path/PathBird.dat");
  // The result is kept and asserted only after restore(), because a failed ASSERT leaves the test
  // at once and the later tests share this folder.
  const bool ok = GameLoader::load(game);
  restore();
  ASSERT_TRUE(ok);
  const Mesh* bar = game.world.bar.building.mesh;
  // Either outcome is accepted: no mesh at all, or a mesh without parts.
  EXPECT_TRUE(!bar || bar->parts.count == 0) << "the bar has nothing to draw";
  EXPECT_EQ(game.world.areas[3].levels[0].sectors[0].outsidePaths.count, 1) << "the hippo routes";
}

// Each case damages one file; the load fails with its message and leaves what it had filled.
struct Failure {
  const char* name;
  // Runs on freshly written descriptions, so one file differs from a sound tree.
  std::function<void()> damage;
  // A part of the expected text, looked for in all the messages of the load.
  const char* message;
  // Tells how far the load came: 0 is before the first area, 1 is within area 0, which is already
  // in the list when its entry is refused, and 5 is after the whole world file.
  Int areasAfter;  // areas in the world when the load stopped
};

// One game object goes through all the cases, so every load also has to discard what the failed
// one before it left behind; otherwise the area counts would add up.
TEST_F(Loader, FailuresStopAtTheirStep) {
  // Damaged areas are spliced into area 0, hence the count of 1. The numeric cases sit just
  // outside the accepted range: state id 3 where 0 to 2 exist, sector type 3, two states announced
  // with one entry.
  const Failure cases[] = {
      {"no action icons", [] { remove("Desc/ActionIcons.dat"); }, "Can't load Desc/ActionIcons.dat", 0},
      {"no tasks", [] { remove("Desc/Tasks.dat"); }, "Can't load file Desc/Tasks.dat", 5},
      {"no fish", [] { remove("Obj/Animal/Fish.mesh"); }, "Obj/Animal/Fish.mesh", 5},
      {"damaged boat particles", [] { write("Particle/Boat.particle", "PRTX"); }, "Particle/Boat.particle", 5},
      {"water without cash",
       [] { write("Desc/World.dat", park_test::WorldFile(5, "<prices><water/></prices>")); }, "water", 1},
      {"four areas", [] { write("Desc/World.dat", park_test::WorldFile(4)); }, "Park with 4 areas", 4},
      {"stop number 9", [] { write("Desc/Path/PathBoat.dat", "1 0 1 9 0 0 0 0"); }, "Stop number out of range: 9", 5},
      {"state id 3", [] { write("Desc/World.dat", park_test::WorldFile(5, "<plant states=\"1\"><s id=\"3\"/></plant>")); },
       "Plant state id out of range: 3", 1},
      {"states above the entries",
       [] { write("Desc/World.dat", park_test::WorldFile(5, "<plant states=\"2\"><s id=\"0\"/></plant>")); },
       "Plant has fewer states", 1},
      {"sector type 3",
       [] { write("Desc/World.dat", park_test::WorldFile(5, "<level><sector type=\"3\"><grid/></sector></level>")); },
       "Sector type out of range: 3", 1},
      {"one sector", [] { write("Desc/World.dat", park_test::WorldFile(5, "<level><sector type=\"0\"><grid/></sector></level>")); },
       "fewer than two sectors", 1},
      {"key before EarnCash", [] { write("Desc/Tasks.dat", "Time 100 EarnCash 5"); }, "Time before the first EarnCash", 5},
      {"setting before a record", [] { write("Desc/LevelSetts.dat", "TicketPrice 5"); }, "TicketPrice before the first", 5},
      {"TaskStr without Task", [] { write("Desc/Tasks.dat", "EarnCash 5 TaskStr \"x\""); }, "TaskStr before", 5},
      {"camera root", [] { write("Desc/Camera.dat", "<mode/>"); }, "Can't load file: Desc/Camera.dat", 0},
      {"camera attribute", [] { write("Desc/Camera.dat", "<camera><mode><position x=\"1\" y=\"2\"/></mode></camera>"); },
       "Camera: Can't find param: ", 0},
      {"no font", [] { remove("Fonts/WetPaint.font"); }, "Fonts/WetPaint.font", 0},
      {"no tutorial 3", [] { remove("Desc/Tutorial3.dat"); }, "Can't load Desc/Tutorial3.dat", 5},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings back what the previous case did to the descriptions. The messages are cleared too, so
    // an old one cannot satisfy this case.
    writeDescriptions();
    dropped.clear();
    c.damage();
    // EXPECT, not ASSERT: restore() has to run even if the load wrongly succeeds, or the following
    // cases would miss a model or the font.
    EXPECT_FALSE(GameLoader::load(game));
    restore();
    EXPECT_TRUE(droppedAny(c.message)) << (dropped.empty() ? std::string("no message") : dropped.back());
    EXPECT_EQ(game.world.areas.count, c.areasAfter);
    // The fish are loaded late, which pins the order of steps: the vet is ready before them, and
    // the world's init comes after them.
    if (std::string(c.name) == "no fish") {
      EXPECT_EQ(game.world.vet.person.clips.count, 8) << "the vet was set up";
      EXPECT_EQ(game.world.tourists.count, 0) << "the world's init did not run";
    }
  }
}

// The tasks are read after the world file, so the first attempt fails with five areas already
// filled. Had the second added to them there would be ten areas, four human models and doubled
// sprite lists.
TEST_F(Loader, RetryAfterAFailureStartsFromNothing) {
  remove("Desc/Tasks.dat");
  ASSERT_FALSE(GameLoader::load(game));
  write("Desc/Tasks.dat", park_test::TASKS_FILE);
  ASSERT_TRUE(GameLoader::load(game));
  EXPECT_EQ(game.world.areas.count, 5);
  EXPECT_EQ(game.world.areas[0].levels.count, 1);
  EXPECT_EQ(game.world.areas[0].levels[0].sectors[0].outsidePaths.count, 1);
  EXPECT_EQ(game.player.tasks.count, 2);
  EXPECT_EQ(game.player.settings.count, 2);
  EXPECT_EQ(game.camera.modes.count, 1);
  EXPECT_EQ(game.world.tourists.count, WORLD_TOURISTS);
  EXPECT_EQ(HumanModels.count, 2);
  // Global lists and lists owned by the game are checked together: each has to be emptied before
  // it is filled again.
  for (auto* list : {&PlantIcons, &AnimalIcons, &GfxFruits, &TouristIcons, &game.board.sprites, &game.tutorial.frame,
                     &game.hud.graphics})
    EXPECT_EQ(list->count, 4);
  EXPECT_EQ(ActionIcons.count, 7);
}

TEST_F(Loader, TaskAndSettingWords) {
  // The unknown word and its number are both passed over, and the Time after them still belongs to
  // the second record: 1000, then 2000, then 3000.
  write("Desc/Tasks.dat", park_test::TASKS_FILE + std::string("junk 77 Time 3000"));
  Gplay::Player& player = game.player;
  ASSERT_TRUE(GameLoader::loadPlayerData(player));
  ASSERT_EQ(player.tasks.count, 2);
  const Task& t = player.tasks[0];
  ASSERT_EQ(t.cashGoals.count, 1);
  EXPECT_EQ(t.cashGoals[0], 5000);
  EXPECT_EQ(t.timeLimit, 600000u);
  EXPECT_EQ(t.inTime, 1);
  ASSERT_EQ(t.items.count, 1);
  EXPECT_EQ(t.items[0].kind, 0);
  EXPECT_EQ(U8(t.items[0].text), "Feed them");
  // No word in the file sets value or done; both come out as 1.
  EXPECT_EQ(t.items[0].value, 1);
  EXPECT_EQ(t.items[0].done, 1);
  // A repeated AvailableArea adds an entry, while a repeated Time overwrites.
  ASSERT_EQ(t.availableAreas.count, 2);
  EXPECT_EQ(t.availableAreas[1], 1);
  // Lower case with "=", a second Time replacing the first, a word that is no key skipped.
  EXPECT_EQ(player.tasks[1].cashGoals[0], 100);
  EXPECT_EQ(player.tasks[1].timeLimit, 3000u);

  ASSERT_EQ(player.settings.count, 2);
  // The record is read as a plain run of Ints, so these checks depend on the order and size of its
  // fields: inserting a field moves every index after it.
  const Int* f = reinterpret_cast<const Int*>(&player.settings[0]);
  EXPECT_EQ(f[0], 1000);
  EXPECT_EQ(f[7], 30000);  // field 8
  // The file gives one number for the pair; this second field is expected 10000 above it, 30000 +
  // 10000.
  EXPECT_EQ(f[12], 40000);  // field 13
  EXPECT_EQ(f[20], 8000);  // field 21
  // For plant states the distance is 5000: 8000 + 5000.
  EXPECT_EQ(f[23], 13000);  // field 24
  EXPECT_EQ(player.settings[0].TicketPrice, 20);
  // The second record names neither key and gets zeros; nothing carries over from the record
  // before.
  EXPECT_EQ(player.settings[1].TicketPrice, 0);
  EXPECT_EQ(player.settings[1].AnimalHungryTimeMax[1], 0);
}

// Areas with the given level counts, two sectors each, as the loader leaves them.
void MakeAreas(World& w, std::initializer_list<Int> levels) {
  for (Int n : levels) {
    // The reference is used only until the next addNew, which may move the areas.
    Area& a = *w.areas.addNew();
    for (Int l = 0; l < n; l++) {
      AreaLevel& level = *a.levels.addNew();
      // The animal paths go to sector 0; sector 1 is there to show that it gets none.
      level.sectors.addCount(2);
    }
  }
}

TEST_F(Loader, AnimalPathFiles) {
  struct Case {
    const char* name;
    const char* text;
    // Its size is the number of paths; empty means that none is kept.
    std::vector<Int> pathPoints;  // points of each path of area 0
    // Whether the load reports a path that was too short. It still succeeds then.
    bool dropsShort;
  };
  // A path counts only once 0 0 0 closes it, so the points after the last terminator vanish. The
  // zero test is exact: with y at 0.001 the triple is an ordinary point. Line breaks at the end
  // start no further path.
  const Case cases[] = {
      {"the trailing point is dropped", "1 0 1 2 0 2 3 0 3 4 0 4 0 0 0 5 5 5", {4}, false},
      {"a line break after the terminator", "1 0 1 2 0 2 3 0 3 4 0 4 0 0 0\n", {4}, false},
      {"three points make no path", "1 0 1 2 0 2 3 0 3 0 0 0 5 5 5", {}, true},
      {"0 0.001 0 does not end a path", "1 0 1 0 0.001 0 3 0 3 4 0 4 0 0 0", {4}, false},
      {"two paths", "1 0 1 2 0 2 3 0 3 4 0 4 0 0 0 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 0 0 0\r\n\r\n", {4, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dropped.clear();
    World w;
    // Three levels in area 0, because the paths of one file have to reach every level, not just
    // the first.
    MakeAreas(w, {3, 1, 1, 1, 1});
    write("Desc/Path/PathMonkey.dat", c.text);
    ASSERT_TRUE(GameLoader::loadAnimalPaths(w));
    for (Int l = 0; l < 3; l++) {
      const auto& paths = w.areas[0].levels[l].sectors[0].outsidePaths;
      // Asserted, since the loop below uses the same index for pathPoints.
      ASSERT_EQ(paths.count, Int(c.pathPoints.size())) << "level " << l;
      for (Int i = 0; i < paths.count; i++) {
        EXPECT_EQ(paths[i].points.count, c.pathPoints[i]);
        EXPECT_EQ(paths[i].occupied, 0);
      }
      EXPECT_EQ(w.areas[0].levels[l].sectors[1].outsidePaths.count, 0);
    }
    EXPECT_EQ(droppedAny("fewer than four points"), c.dropsShort);
  }
  World w;
  MakeAreas(w, {1, 1, 1, 1, 1});
  // This file is not optional, unlike the bird's. The next test's SetUp writes it again.
  remove("Desc/Path/PathZebra.dat");
  dropped.clear();
  EXPECT_FALSE(GameLoader::loadAnimalPaths(w));
  EXPECT_TRUE(droppedAny("Can't open Desc/Path/PathZebra.dat"));
}

TEST_F(Loader, BoatRouteAndStops) {
  std::string text;
  // The x coordinates start at 1, so no point can be taken for the terminator. Point 7 is the stop
  // of area 1 and point 30 that of area 4.
  for (int i = 0; i < 31; i++) {
    const int n = i == 7 ? 2 : i == 30 ? 5 : 0;
    text += std::to_string(i + 1) + " 0 1 " + std::to_string(n) + "\n";
  }
  // The three coordinates alone end the route: the 3 here is not taken as a stop, and stops[2]
  // stays 1 below.
  write("Desc/Path/PathBoat.dat", text + "0 0 0 3\n");
  World w;
  ASSERT_TRUE(GameLoader::loadBoatPaths(w));
  ASSERT_EQ(w.boat.route.points.count, 31);
  const Int stops[5] = {1, 7, 1, 1, 30};
  for (Int i = 0; i < 5; i++) EXPECT_EQ(w.boat.stopPoints[i], stops[i]);

  // Without a terminator the route stays as it was.
  write("Desc/Path/PathBoat.dat", "1 0 1 0 2 0 2 0\n");
  // An unfinished route is no failure: the call succeeds and the 31 points of the earlier file
  // remain.
  ASSERT_TRUE(GameLoader::loadBoatPaths(w));
  EXPECT_EQ(w.boat.route.points.count, 31);
}

TEST_F(Loader, CameraModes) {
  GameCamera camera;
  ASSERT_TRUE(GameLoader::loadCamera(camera));
  ASSERT_EQ(camera.modes.count, 1);
  const GameCameraMode& m = camera.modes[0];
  EXPECT_EQ(m.zoomMax, 4) << "3.6 rounds to 4";
  EXPECT_EQ(m.zoomStep, 0);
  // The file's "step" lands here; zoomStep is a separate value that starts at 0.
  EXPECT_EQ(m.zoomStepSize, 5);
  // The file's position fills both startPos and pos; one coordinate of each is checked.
  EXPECT_EQ(m.startPos.z, -354);
  EXPECT_EQ(m.pos.y, 40);
  EXPECT_EQ(m.dist, 60);
  // Top is the larger number, as in the file: the bounds are not sorted.
  EXPECT_EQ(m.boundTop, -200);
  EXPECT_EQ(m.boundBottom, -400);
  EXPECT_EQ(m.scrollTime, 500);
  EXPECT_EQ(camera.currentMode, 0);
  // The sink receives ordinary notices as well as errors, so a message in "dropped" does not by
  // itself mean a failure.
  EXPECT_TRUE(droppedAny("Camera modes loaded: 1"));
}

}  // namespace
