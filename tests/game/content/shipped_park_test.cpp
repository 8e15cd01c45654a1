// The shipped park: the level loader fills it from the built packs with no complaint, and its
// routes, stops and camera agree with the places the game fixes.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/pak.h"
#include "engine/mesh/mesh.h"
#include "game/frame/messages.h"
#include "game/frame/state_game.h"
#include "game/frame/game_camera.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "game/park/path.h"
#include "game/frame/frame_time.h"
#include "game/park/world.h"
#include "platform/os/utf.h"
#include "tests/support/game_harness.h"
#include "tests/support/park_checks.h"

using namespace TestSupport;

namespace {

std::vector<std::string> Messages;
void Collect(const OE::Str& text) { Messages.push_back(OS::Utf16ToUtf8(text.data ? text.data : u"")); }

// The shipped park loaded into the game screen, the loader's messages in Messages.
bool LoadCollectingMessages() {
  SVGame::SetMessageSink(Collect);
  const bool loaded = SVGame::GameLoader::load(SVGame::GameScreen);
  SVGame::SetMessageSink(nullptr);
  return loaded;
}

// Description files made by the park's other content: any the shipped pack lacks, the sandbox's
// pack gets in a plain form so that the whole load runs.
void AddMissingDescriptions(GameSandbox& box) {
  OE::Pak shipped;
  ASSERT_TRUE(shipped.load(OE::Str(OE_BINARY_DIR "/Data/Desc.pak")));
  auto has = [&](const std::string& name) { return shipped.find(OE::Str(name.c_str()).data) != nullptr; };
  auto list = [](int n) {
    std::string t;
    for (int i = 0; i < n; i++) t += "Sprite { Frames 1 }\n";
    return t;
  };
  std::vector<std::pair<std::string, std::string>> files = {
      {"Desc/Tasks.dat", "EarnCash 1000 Time 600000 Task 0 TaskStr \"Feed the monkeys\" AvailableArea 0\n"},
      {"Desc/LevelSetts.dat", "TouristNextTime 8000 TouristQueueTime 60000 TicketPrice 20\n"},
      {"Desc/ActionIcons.dat", list(7)}};
  for (const char* l : {"HudGfx", "MoodIcons", "GpsSprites", "PlantIcons", "AnimalIcons", "GfxFruits", "TouristIcons",
                        "BoardSprites", "Tutorial0", "Tutorial1", "Tutorial2", "Tutorial3", "Tutorial4", "Tutorial5"})
    files.push_back({std::string("Desc/") + l + ".dat", list(6)});
  bool any = false;
  for (const auto& [name, text] : files)
    if (!has(name)) {
      box.write("overlay/" + name, text);
      any = true;
    }
  if (any) {
    ASSERT_TRUE(box.changeDescPak("overlay", {}));
  }
}

float XZDist(const OE::Vec& a, const OE::Vec& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The curve's length along segment s (from point s to point s + 1), from its samples.
float SegmentLength(const SVGame::Gplay::Path& p, OE::Int s) {
  float from = -1, to = -1;
  for (OE::Int u = 0; u < p.samples.count; u++) {
    if (from < 0 && p.samples[u].segment == s) from = u > 0 ? p.samples[u - 1].distance : 0;
    if (p.samples[u].segment == s) to = p.samples[u].distance;
  }
  return from < 0 ? 0 : to - from;
}

// The triangles of a model's parts of that name, in the model's frame.
std::vector<std::array<OE::Vec, 3>> PartTriangles(const OE::Mesh& mesh, const char* name) {
  std::vector<std::array<OE::Vec, 3>> tris;
  for (OE::Int p = 0; p < mesh.parts.count; p++) {
    if (std::string(mesh.parts[p].name) != name) continue;
    OE::MeshBase b;
    b.create(mesh.parts[p].render);
    for (OE::Int t = 0; t < b.tris; t++) tris.push_back({b.vtxPos[b.triInd[t].x], b.vtxPos[b.triInd[t].y], b.vtxPos[b.triInd[t].z]});
    for (OE::Int q = 0; q < b.quads; q++) {
      const OE::VecI4& i = b.quadInd[q];
      tris.push_back({b.vtxPos[i.x], b.vtxPos[i.y], b.vtxPos[i.z]});
      tris.push_back({b.vtxPos[i.x], b.vtxPos[i.z], b.vtxPos[i.w]});
    }
  }
  return tris;
}

// How far a ray goes from `from` along `dir` (unit) before it meets one of the triangles; -1
// when it meets none.
float RayHit(const std::vector<std::array<OE::Vec, 3>>& tris, const OE::Vec& from, const OE::Vec& dir) {
  float best = -1;
  for (const auto& t : tris) {
    const OE::Vec e1 = t[1] - t[0], e2 = t[2] - t[0], p = OE::Cross(dir, e2);
    const float det = OE::Dot(e1, p);
    if (std::fabs(det) < 1e-8f) continue;
    const OE::Vec s = from - t[0], q = OE::Cross(s, e1);
    const float u = OE::Dot(s, p) / det, v = OE::Dot(dir, q) / det, d = OE::Dot(e2, q) / det;
    if (u < 0 || v < 0 || u + v > 1 || d <= 0) continue;
    if (best < 0 || d < best) best = d;
  }
  return best;
}

// A point of the world in the frame of an object drawn with that matrix (rotation and
// translation only).
OE::Vec IntoFrame(const OE::Matrix& m, const OE::Vec& p) {
  const OE::Vec d = p - m.pos;
  return OE::Vec(OE::Dot(d, m.x) / OE::Dot(m.x, m.x), OE::Dot(d, m.y) / OE::Dot(m.y, m.y), OE::Dot(d, m.z) / OE::Dot(m.z, m.z));
}

OE::Vec Unit(const OE::Vec& v) {
  const float l = std::sqrt(OE::Dot(v, v));
  return l > 0 ? v * (1 / l) : v;
}

// The test again in a child, in a sandbox holding the shipped park.
void RunShippedParkSandbox() {
  GameSandbox box;
  AddMissingDescriptions(box);
  EXPECT_TRUE(box.run()) << box.output;
}

bool InBounds(const SVGame::GameCameraMode& m, float x, float z) {
  return x >= m.boundLeft && x <= m.boundRight && z >= m.boundBottom && z <= m.boundTop;
}

}  // namespace

TEST(ShippedPark, LoadsWholeWithNoComplaint) {
  if (!InGameChild()) return RunShippedParkSandbox();
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(LoadCollectingMessages());
  // The camera's count is the loader's only message on success.
  for (const std::string& m : Messages) EXPECT_EQ(m.rfind("Camera modes loaded: ", 0), 0u) << m;

  SVGame::Gplay::World& w = SVGame::GameScreen.world;
  EXPECT_GE(w.scenery.count, 1);
  EXPECT_GE(SVGame::HumanModels.count, 3);
  EXPECT_EQ(w.tourists.count, 6);
  ASSERT_EQ(w.areas.count, 5);
  const int routes[5] = {7, 5, 5, 5, 6};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    SVGame::Gplay::Area& a = w.areas[i];
    ASSERT_EQ(a.levels.count, 3);
    for (int l = 0; l < 3; l++) {
      ASSERT_EQ(a.levels[l].sectors.count, 2);
      EXPECT_EQ(a.levels[l].sectors[0].type, 0);
      EXPECT_EQ(a.levels[l].sectors[1].type, 1);
      EXPECT_EQ(a.levels[l].sectors[1].points.count, 5);
      EXPECT_EQ(a.levels[l].sectors[1].iconTopLeft.count, 5);
      EXPECT_GT(a.levels[l].price, 0);
    }
    EXPECT_GE(a.animalTemplates.count, 1);
    EXPECT_LE(a.animalTemplates.count, 2);
    for (int t = 0; t < a.animalTemplates.count; t++) {
      EXPECT_GT(a.animalTemplates[t].speed, 0);
      EXPECT_EQ(a.animalTemplates[t].body.clips.count, 5);
    }
    ASSERT_EQ(a.plantTemplates.count, 1);
    ASSERT_EQ(a.plantTemplates[0].states.count, 3);
    EXPECT_GE(a.plantTemplates[0].states[0].meshes.count, 3);
    EXPECT_EQ(a.plantTemplates[0].states[1].meshes.count, a.plantTemplates[0].states[0].meshes.count);
    EXPECT_EQ(a.plantTemplates[0].states[2].meshes.count, 1);
    EXPECT_EQ(a.assistant.body.clips.count, 4);
    EXPECT_NE(a.harbour.mesh, nullptr);
    EXPECT_NE(a.well.mesh, nullptr);
    EXPECT_NE(a.parrot.body.object, nullptr);
    EXPECT_NE(a.hyena.body.object, nullptr);
    // Every level shares the routes: enough for the area's animals, each a walk of a couple of
    // units at least (from its stall to its spot).
    const auto& paths = a.levels[0].sectors[0].outsidePaths;
    EXPECT_GE(paths.count, routes[i]);
    for (int p = 0; p < paths.count; p++) {
      EXPECT_GE(paths[p].points.count, 4);
      SVGame::Gplay::Path route;
      route.points = paths[p].points;
      route.buildSamples();
      EXPECT_GE(route.length, 2.0f) << "route " << p;
    }
  }
  for (OE::Int i = 0; i < SVGame::HumanModels.count; i++) EXPECT_EQ(SVGame::HumanModels[i].clips.count, 8);

  // The boat: level 1 with its wake; the stops in descending area order; the pier by the
  // landing; the end back at the start.
  SVGame::Gplay::Boat& boat = w.boat;
  EXPECT_EQ(boat.level, 1);
  const OE::Int n = boat.route.points.count;
  ASSERT_GE(n, 12);
  ASSERT_EQ(boat.stopPoints.count, 5);
  for (int i = 0; i < 4; i++) EXPECT_GT(boat.stopPoints[i], boat.stopPoints[i + 1]) << "area " << i;
  EXPECT_GT(boat.stopPoints[4], 1);
  EXPECT_LT(boat.stopPoints[0], n - 6);
  for (int i = 0; i < 5; i++) EXPECT_LT(XZDist(boat.route.points[boat.stopPoints[i]], w.areas[i].harbour.position), 20.0f);
  EXPECT_LT(XZDist(boat.route.points[n - 5], w.harbour.position), 25.0f) << "the pier by the landing";
  EXPECT_LT(XZDist(boat.route.points[n - 2], boat.route.points[0]), 0.5f) << "the curve's end at the start";
  // No frame up to the game's longest (0.1 s) carries the fastest boat over a segment on which
  // it starts braking, for the pier or the end.
  const float longestStep = 0.1f * SVGame::Gplay::BOAT_TOP_SPEED[2];
  for (OE::Int s : {n - 6, n - 3}) EXPECT_GT(SegmentLength(boat.route, s), longestStep) << "segment " << s;
  EXPECT_LT(XZDist(boat.route.points[0], w.queueOrigin), 12.0f) << "the start beside the queue";

  // The camera can reach every area's view point and the overview.
  ASSERT_GE(SVGame::GameScreen.camera.modes.count, 1);
  const SVGame::GameCameraMode& m = SVGame::GameScreen.camera.modes[0];
  EXPECT_TRUE(InBounds(m, SVGame::OVERVIEW_X, SVGame::OVERVIEW_Z));
  for (int i = 0; i < 5; i++) EXPECT_TRUE(InBounds(m, w.areas[i].center.x, w.areas[i].center.z)) << "area " << i;
  EXPECT_GT(m.zoomMax, 0);
  EXPECT_GT(m.scrollSpeed, 0);

  // The game screen keeps what a load filled until the program ends, so the run's live-block
  // count says nothing about this content: only the delete is asked.
  SVGame::GameScreen.world.clear();
  (void)game.stop();
}

// The boat alone on the shipped route, levels 1 to 3, three tours each from where the last
// left it, at fixed frame steps and at steps drawn between 10 (or 60) and 100 ms: it stops at
// the areas asked for, highest first, unloads at the pier, turns about into its dock without
// its hull passing the dock or jumping, and lies at its dock after every tour.
TEST(ShippedPark, BoatToursEndAtItsDockAtEveryFrameStep) {
  if (!InGameChild()) return RunShippedParkSandbox();
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(LoadCollectingMessages());
  SVGame::Gplay::Boat& boat = SVGame::GameScreen.world.boat;
  const OE::Vec dock = boat.route.points[0];

  struct Steps {
    int fixedMs;  // 0: drawn from 10..100 ms with the seed
    unsigned seed;
    int leastMs = 10;  // drawn steps from this up to 100 ms
  } cases[] = {{33, 0}, {67, 0}, {70, 0}, {100, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5, 60}, {0, 6, 60}};
  for (const Steps& c : cases) {
    std::mt19937 draw(c.seed);
    std::uniform_int_distribution<int> ms(c.leastMs, 100);
    for (OE::Int level = 1; level <= 3; level++) {
      SCOPED_TRACE(testing::Message() << "step " << (c.fixedMs ? std::to_string(c.fixedMs) : "seed " + std::to_string(c.seed))
                                      << " ms, level " << level);
      boat.reset();
      ASSERT_TRUE(boat.setLevel(level));
      for (int tour = 0; tour < 3; tour++) {
        SCOPED_TRACE(tour);
        // Passengers asking for areas spread over the tours; the third tour's ask for none.
        std::set<OE::Int> asked;
        for (OE::UInt s = 0; s < boat.seatCount; s++) {
          const OE::Int area = tour == 2 ? 5 : OE::Int((s * 2 + tour) % 5);
          boat.takeSeat(area);
          if (area < 5) asked.insert(area);
        }
        boat.depart();
        std::vector<OE::Int> stops;
        bool unloaded = false, home = false;
        BoatWatch watch;
        (void)watch.afterFrame(boat, 0);
        for (int f = 0; f < 20000 && !home; f++) {
          const int step = c.fixedMs ? c.fixedMs : ms(draw);
          SVGame::FrameMs = OE::UInt(step);
          SVGame::FrameDelta = float(step) / 1000;
          boat.update();
          ASSERT_TRUE(watch.afterFrame(boat, SVGame::FrameDelta)) << "frame " << f;
          if (boat.unloading) {
            // Everyone leaves at the pier.
            for (OE::Int s = 0; s < SVGame::Gplay::BOAT_SEATS; s++) boat.seatTaken[s] = 0, boat.seatStop[s] = -1;
            unloaded = true;
          } else if (boat.docked && !boat.atStart && boat.stop >= 0 && boat.stop < 5) {
            // The lookers at an area stop have seen it; the boat sails on.
            stops.push_back(boat.stop);
            for (OE::Int s = 0; s < SVGame::Gplay::BOAT_SEATS; s++)
              if (boat.seatStop[s] == boat.stop) boat.seatStop[s] = -1;
            boat.depart();
          }
          home = boat.docked && boat.atStart;
        }
        ASSERT_TRUE(home) << "the boat still sails: segment " << boat.route.segment << " of "
                          << boat.route.points.count << ", moving " << int(boat.moving) << ", braking "
                          << int(boat.braking) << ", at the end " << int(boat.route.atEnd);
        EXPECT_TRUE(unloaded);
        EXPECT_TRUE(std::is_sorted(stops.rbegin(), stops.rend()) && std::adjacent_find(stops.begin(), stops.end()) == stops.end())
            << "the areas highest first, once each";
        EXPECT_EQ(stops.size(), asked.size());
        EXPECT_LT(XZDist(boat.body.position, dock), 0.01f) << "at the dock";
        EXPECT_EQ(boat.body.rotation.y, 0) << "facing as at the level's start";
        EXPECT_FALSE(boat.moving);
      }
    }
  }
  SVGame::GameScreen.world.clear();
  (void)game.stop();
}

// The passengers and the vet on the shipped boats: every seat of every level lies inside the
// hull, the seated person's legs clear of the gunwale's inner side and its arms (above the
// gunwale) not out over the water, and the seated person faces the bow, upright, on a boat
// turned anywhere.
TEST(ShippedPark, SeatedPeopleSitInsideTheGunwaleFacingTheBow) {
  if (!InGameChild()) return RunShippedParkSandbox();
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(LoadCollectingMessages());
  SVGame::Gplay::World& w = SVGame::GameScreen.world;
  SVGame::Gplay::Boat& boat = w.boat;
  ASSERT_GE(w.tourists.count, 1);
  SVGame::Gplay::Tourist& tourist = w.tourists[0];
  SVGame::Gplay::Vet& vet = w.vet;
  // Half the widest person (arms included) and half its legs' width, from the models.
  float half = 0, legs = 0;
  std::vector<const SVGame::ObjAnim*> people = {&vet.person, &tourist.body};
  for (OE::Int i = 0; i < SVGame::HumanModels.count; i++) people.push_back(&SVGame::HumanModels[i]);
  for (const SVGame::ObjAnim* p : people) {
    ASSERT_NE(p->mesh(), nullptr);
    EXPECT_EQ(p->scale.x, 1.0f);
    half = std::max({half, p->mesh()->box.max.x, -p->mesh()->box.min.x});
    const auto tris = PartTriangles(*p->mesh(), "Legs");
    ASSERT_FALSE(tris.empty()) << "a person has legs";
    for (const auto& t : tris)
      for (const OE::Vec& v : t) legs = std::max(legs, std::fabs(v.x));
  }
  EXPECT_GT(legs, 0.2f);
  EXPECT_GT(half, legs);

  for (OE::Int level = 1; level <= 3; level++) {
    ASSERT_TRUE(boat.setLevel(level));
    ASSERT_NE(boat.body.mesh(), nullptr);
    const auto hull = PartTriangles(*boat.body.mesh(), "Hull");
    ASSERT_FALSE(hull.empty()) << "level " << level << ": the boat has a hull";
    float outside = 0;  // the hull's half-width over all
    for (const auto& t : hull)
      for (const OE::Vec& v : t) outside = std::max(outside, std::fabs(v.x));
    for (float heading : {0.0f, 2.3f, -1.1f}) {
      boat.body.setPosition(OE::Vec(-10, -3, -300));
      boat.body.setRotation(OE::Vec(0, heading, 0));
      const OE::Matrix& bm = boat.body.object->matrix;
      for (OE::UInt seat = 0; seat < boat.seatCount; seat++) {
        tourist.boat = &boat;
        tourist.seat = OE::Int(seat);
        tourist.followSeat();
        vet.boat = &boat;
        vet.seat = OE::Int(seat);
        vet.followSeat();
        for (SVGame::ObjAnim* person : {&tourist.body, &vet.person}) {
          SCOPED_TRACE(testing::Message() << "level " << level << ", heading " << heading << ", seat " << seat
                                          << (person == &vet.person ? ", the vet" : ", a visitor"));
          const OE::Matrix& pm = person->object->matrix;
          const OE::Vec at = IntoFrame(bm, pm.pos);
          // Across the boat where the seated person's legs hang, below the gunwale's top.
          for (float up : {0.4f, 0.9f}) {
            const OE::Vec from(at.x, at.y + up, at.z);
            const float port = RayHit(hull, from, OE::Vec(-1, 0, 0)), starboard = RayHit(hull, from, OE::Vec(1, 0, 0));
            EXPECT_GE(port, legs) << "room to the left at " << at.x << ", " << at.z;
            EXPECT_GE(starboard, legs) << "room to the right at " << at.x << ", " << at.z;
          }
          EXPECT_LE(std::fabs(at.x) + half, outside) << "arms over the water at " << at.x << ", " << at.z;
          EXPECT_GT(OE::Dot(Unit(pm.z), Unit(bm.z)), 0.999f) << "facing the bow";
          EXPECT_GT(OE::Dot(Unit(pm.y), OE::Vec(0, 1, 0)), 0.999f) << "upright";
        }
      }
    }
  }
  tourist.boat = nullptr;
  vet.boat = nullptr;

  // A visitor walking from the gate to the queue stands upright and faces the way it walks.
  for (OE::Int i = 0; i < w.tourists.count; i++) w.tourists[i].placeAtStart();
  SVGame::FrameMs = 33;
  SVGame::FrameDelta = 0.033f;
  int walked = 0;
  for (int f = 0; f < 3000 && walked < 100; f++) {
    const OE::Vec before = tourist.body.position;
    tourist.update();
    const OE::Vec step = tourist.body.position - before;
    if (tourist.state != 1 || std::hypot(step.x, step.z) < 0.1f) continue;
    walked++;
    const OE::Matrix& pm = tourist.body.object->matrix;
    ASSERT_GT(OE::Dot(Unit(pm.y), OE::Vec(0, 1, 0)), 0.999f) << "upright, frame " << f;
    ASSERT_GT(OE::Dot(Unit(OE::Vec(pm.z.x, 0, pm.z.z)), Unit(OE::Vec(step.x, 0, step.z))), 0.95f) << "facing its way, frame " << f;
  }
  EXPECT_EQ(walked, 100) << "the visitor walked to the queue";
  SVGame::GameScreen.world.clear();
  (void)game.stop();
}
