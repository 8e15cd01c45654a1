// What a player sees of the shipped park on a 1280 x 1024 screen: from each area's view point,
// at every level, each animal of the area anywhere on the routes it walks stands fully on the
// screen and at least 8 % of its height tall, and each plant bed in each of its looks is on the
// screen and at least 1 % tall; from the overview, the harbour's view point, the first five
// places of the harbour's queue are fully on the screen, where the player boards the visitors,
// and every visitor seen in the queue stands at least 5 % of the screen's height tall; a
// visitor on the walkway stands upright on the screen out to its side edges, also on a 1280 x
// 800 screen. In ten minutes of play no animal that is out steps past its fence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/math/box.h"
#include "engine/math/matrix.h"
#include "engine/math/random.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "game/frame/game_camera.h"
#include "game/frame/save_file.h"
#include "game/frame/settings.h"
#include "game/frame/state_game.h"
#include "game/park/animal.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "game/park/path.h"
#include "game/park/player.h"
#include "game/park/world.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"

using namespace TestSupport;
using namespace OE;

namespace {

constexpr float ANIMAL_SHARE = 0.08f, VISITOR_SHARE = 0.05f, PLANT_SHARE = 0.01f;
// The narrowest screen looked at: 1280 x 1024.
constexpr float ASPECT = 1280.0f / 1024.0f;
// A screen of the aspect as the view's rectangle in the middle of the off-screen target, the
// game's lens on it: its screen rectangle is centred, as high as the target's.
void ViewAsScreen(float aspect) {
  const int w2 = std::min(D.resW, int(std::lround(float(D.resH) * aspect))) / 2;
  const int h2 = int(std::lround(float(w2) / aspect));
  D.view(RectI(D.resW / 2 - w2, D.resH / 2 - h2, D.resW / 2 + w2, D.resH / 2 + h2), D.viewNear, D.viewFar, D.viewFov,
         D.viewMode);
}
float HalfWidth() { return DisplayView.screenRect.max.x; }
// Visitors at the front of the queue, where the player clicks them, stand fully on the screen.
constexpr Int QUEUE_FRONT = 5;

// The screen rectangle of a model's box placed by a world matrix; `inFront` false when a corner
// lies behind the camera.
struct Shot {
  Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
  bool inFront = true;

  float height() const { return (max.y - min.y) / (2 * D.h); }
  bool inside() const {
    return inFront && min.x >= -HalfWidth() && max.x <= HalfWidth() && min.y >= -D.h && max.y <= D.h;
  }
  bool centreOn() const {
    const Vec2 c = (min + max) * 0.5f;
    return inFront && std::fabs(c.x) <= HalfWidth() && std::fabs(c.y) <= D.h;
  }
};

Shot Project(const Box& box, const Matrix& world) {
  Shot s;
  for (int i = 0; i < 8; i++) {
    const Vec local((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z);
    Vec2 p;
    if (!PosToScreen(local * world, p)) s.inFront = false;
    s.min.x = std::min(s.min.x, p.x), s.min.y = std::min(s.min.y, p.y);
    s.max.x = std::max(s.max.x, p.x), s.max.y = std::max(s.max.y, p.y);
  }
  return s;
}

std::string Where(const Shot& s) {
  return "screen box (" + std::to_string(s.min.x) + ", " + std::to_string(s.min.y) + ") - (" + std::to_string(s.max.x) +
         ", " + std::to_string(s.max.y) + "), screen half size " + std::to_string(D.w) + " x " + std::to_string(D.h);
}

// Points and headings along a route, about every half unit, as the animals walk it.
struct Pose {
  Vec at, rotation;
};
std::vector<Pose> Walk(const _Memc<Vec>& points) {
  SVGame::Gplay::Path path;
  for (Int i = 0; i < points.count; i++) path.points.add(points[i]);
  path.buildSamples();
  std::vector<Pose> out;
  float next = 0;
  for (Int i = 0; i < path.samples.count; i++)
    if (path.samples[i].distance >= next) {
      Pose p;
      p.at = path.evaluate(path.samples[i].parameter, &p.rotation);
      out.push_back(p);
      next += 0.5f;
    }
  return out;
}

// The camera where the game's flight to a point ends (flights jump with smooth flights off).
void ViewFrom(const Vec& at, float yaw, float pitch) {
  SVGame::GameCamera& cam = SVGame::GameScreen.camera;
  cam.inputBlocked = 1;
  cam.flyTo(at, yaw, pitch);
  cam.update();
}

// The level's fence: the widest reach of its building around the enclosure's centre.
float FenceRadius(const SVGame::Gplay::AreaLevel& level) {
  const Mesh* m = level.building.mesh;
  if (!m) return 0;
  return std::max(std::max(-m->box.min.x, m->box.max.x), std::max(-m->box.min.z, m->box.max.z));
}

// The parent's side: flights without easing.
bool RanInSandbox() {
  if (InGameChild()) return false;
  GameSandbox box;
  ConfigValues v;
  v.smoothCam = false;
  box.write("home/Savanora/Config.dat", Config(v));
  EXPECT_TRUE(box.run()) << box.output;
  return true;
}

}  // namespace

TEST(ParkView, AnimalsVisitorsAndBedsAreReadableFromTheViewPoints) {
  if (RanInSandbox()) return;
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(SVGame::GameLoader::load(SVGame::GameScreen));
  ViewAsScreen(ASPECT);
  ASSERT_NEAR(HalfWidth(), ASPECT * D.h, 0.01f);
  ASSERT_FALSE(SVGame::Settings.smoothCam);
  SVGame::Gplay::World& w = SVGame::GameScreen.world;
  ASSERT_EQ(w.areas.count, 5);
  for (Int a = 0; a < w.areas.count; a++) w.areas[a].index = a;

  for (int level = 0; level < 3; level++) {
    for (Int a = 0; a < w.areas.count; a++) ASSERT_TRUE(w.areas[a].upgrade());
    for (Int a = 0; a < w.areas.count; a++) {
      SCOPED_TRACE("area " + std::to_string(a) + " at level " + std::to_string(level + 1));
      SVGame::Gplay::Area& area = w.areas[a];
      ViewFrom(area.center, area.yaw, area.pitch);
      const SVGame::Gplay::AreaLevel& l = area.levels[area.currentLevel];
      const SVGame::Gplay::AreaSector& animals = l.sectors[0];
      ASSERT_GT(animals.outsidePaths.count, 0);
      // Every look of the area's animals at every place of every route, walking either way.
      for (Int t = 0; t < area.animalTemplates.count; t++) {
        const SVGame::ObjAnim& body = area.animalTemplates[t].body;
        const Mesh* mesh = body.mesh();
        ASSERT_NE(mesh, nullptr);
        float smallest = 1;
        for (Int r = 0; r < animals.outsidePaths.count; r++)
          for (const Pose& p : Walk(animals.outsidePaths[r].points))
            for (float turn : {0.0f, 3.14f}) {
              const Shot s = Project(mesh->box, SVGame::ObjectMatrix(p.at, p.rotation + Vec(0, turn, 0), body.scale));
              ASSERT_TRUE(s.inside()) << "animal look " << t << " on route " << r << " at " << p.at.x << " " << p.at.z
                                      << ": " << Where(s);
              smallest = std::min(smallest, s.height());
            }
        EXPECT_GE(smallest, ANIMAL_SHARE) << "animal look " << t;
      }
      // Every bed in each of its looks (growing, wilting, withered).
      const SVGame::Gplay::AreaSector& beds = l.sectors[1];
      ASSERT_EQ(area.plantTemplates.count, 1);
      const SVGame::Gplay::Plant& plant = area.plantTemplates[0];
      for (Int u = 0; u < beds.points.count; u++)
        for (Int st = 0; st < plant.states.count; st++)
          for (Int m = 0; m < plant.states[st].meshes.count; m++) {
            const Mesh* mesh = plant.states[st].meshes[m].mesh;
            ASSERT_NE(mesh, nullptr);
            const Shot s = Project(mesh->box, SVGame::ObjectMatrix(beds.points[u], Vec(0, 0, 0), Vec(1, 1, 1)));
            EXPECT_TRUE(s.centreOn()) << "bed " << u << " state " << st << " stage " << m << ": " << Where(s);
            EXPECT_GE(s.height(), PLANT_SHARE) << "bed " << u << " state " << st << " stage " << m;
          }
    }
  }

  // The overview: the visitors queue from the origin eastwards, walking in from the east.
  SVGame::GameScreen.camera.reset();
  ViewFrom(Vec(SVGame::OVERVIEW_X, SVGame::OVERVIEW_Y, SVGame::OVERVIEW_Z), SVGame::OVERVIEW_YAW,
           SVGame::OVERVIEW_PITCH);
  ASSERT_GE(SVGame::HumanModels.count, 3);
  Int seen = 0;
  for (Int h = 0; h < SVGame::HumanModels.count; h++) {
    const Mesh* mesh = SVGame::HumanModels[h].mesh();
    ASSERT_NE(mesh, nullptr);
    for (Int k = 1; k <= SVGame::Gplay::WORLD_TOURISTS; k++) {
      SCOPED_TRACE("visitor look " + std::to_string(h) + " at queue place " + std::to_string(k));
      const Vec at = w.queueOrigin + Vec(8.0f * float(k), 0.2f * float(k), 0);
      const Shot s = Project(mesh->box, SVGame::ObjectMatrix(at, Vec(0, -1.57f, 0), Vec(1, 1, 1)));
      if (k <= QUEUE_FRONT) {
        EXPECT_TRUE(s.inside()) << Where(s);
      }
      if (s.centreOn()) {
        seen++;
        EXPECT_GE(s.height(), VISITOR_SHARE) << Where(s);
      }
    }
  }
  EXPECT_GE(seen, QUEUE_FRONT * SVGame::HumanModels.count);
  D.viewRect(nullptr);
  w.clear();
  (void)game.stop();
}

// The overview's walkway, where the visitors walk in from the east and queue: a visitor standing
// anywhere on it that a 1280 x 1024 or a 1280 x 800 screen shows projects taller than wide (its
// feet-to-head line steeper than 45 degrees), out to the screen's side edges. Through a wide lens
// the steep view laid the ones near the sides flat.
TEST(ParkView, VisitorsOnTheWalkwayStandUprightOutToTheScreenEdges) {
  if (RanInSandbox()) return;
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(SVGame::GameLoader::load(SVGame::GameScreen));
  SVGame::Gplay::World& w = SVGame::GameScreen.world;
  ASSERT_GE(SVGame::HumanModels.count, 1);
  const Mesh* mesh = SVGame::HumanModels[0].mesh();
  ASSERT_NE(mesh, nullptr);
  const float tall = mesh->box.max.y;
  ASSERT_GT(tall, 1.0f);
  for (const float aspect : {1280.0f / 1024.0f, 1280.0f / 800.0f}) {
    SCOPED_TRACE("a screen of aspect " + std::to_string(aspect));
    ViewAsScreen(aspect);
    SVGame::GameScreen.camera.reset();
    ViewFrom(Vec(SVGame::OVERVIEW_X, SVGame::OVERVIEW_Y, SVGame::OVERVIEW_Z), SVGame::OVERVIEW_YAW,
             SVGame::OVERVIEW_PITCH);
    const Rect r = DisplayView.screenRect;
    int checked = 0, nearLeft = 0, nearRight = 0;
    for (float x = -150; x <= 150; x += 1) {
      const Vec feet(x, w.queueOrigin.y, w.queueOrigin.z);
      Vec2 f, h;
      if (!PosToScreen(feet, f) || !PosToScreen(feet + Vec(0, tall, 0), h)) continue;
      if (f.x < r.min.x || f.x > r.max.x || f.y < r.min.y || f.y > r.max.y) continue;
      checked++;
      const float edge = (r.max.x - r.min.x) * 0.05f;
      nearLeft += f.x < r.min.x + edge;
      nearRight += f.x > r.max.x - edge;
      EXPECT_GT(std::fabs(h.y - f.y), std::fabs(h.x - f.x))
          << "a visitor at x " << x << ": feet (" << f.x << ", " << f.y << "), head (" << h.x << ", " << h.y
          << ") of the screen (" << r.min.x << ", " << r.min.y << ") - (" << r.max.x << ", " << r.max.y << ")";
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(nearLeft, 0) << "the walkway reaches the left edge";
    EXPECT_GT(nearRight, 0) << "the walkway reaches the right edge";
  }
  D.viewRect(nullptr);
  w.clear();
  (void)game.stop();
}

// Ten minutes of the park with every area bought (a third of it at each level): the animals
// come out, get hungry, are not fed and walk back in, again and again; every frame each one that
// is out keeps its whole footprint inside its area's fence.
TEST(ParkView, AnimalsStayInsideTheirFenceForTenMinutes) {
  if (RanInSandbox()) return;
  using namespace SVGame::Gplay;
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(SVGame::GameLoader::load(SVGame::GameScreen));
  ASSERT_TRUE(SVGame::LoadSave(Str(u"Fresh.sav"), true));
  World& w = SVGame::GameScreen.world;
  ASSERT_EQ(w.areas.count, 5);
  Level.AnimalNext = 2000;
  for (int i = 0; i < 3; i++) Level.AnimalOutsideTime[i] = 3000;
  for (int i = 0; i < 5; i++) Level.AnimalHungryTime[i] = 8000, Level.AnimalHungryTimeMax[i] = 20000;

  constexpr int FRAMES_PER_LEVEL = 2000;  // 200 s of 100 ms frames
  std::vector<int> outFrames(5, 0);
  for (int level = 0; level < 3; level++) {
    // Bought (a fresh game may own an area already), then upgraded to this level.
    for (Int a = 0; a < w.areas.count; a++)
      while (!w.areas[a].active || w.areas[a].currentLevel < level) ASSERT_TRUE(w.areas[a].upgrade());
    for (int f = 0; f < FRAMES_PER_LEVEL; f++) {
      SVGame::FrameMs = 100;
      SVGame::FrameDelta = 0.1f;
      // The player keeps a bed of each area alive, so that the animals may come out.
      for (Int a = 0; a < w.areas.count; a++) {
        Area& area = w.areas[a];
        AreaSector* beds = area.plantSector();
        if (!area.hasLivingPlant() && beds && beds->plants.count) beds->clickPlant(0, Vec(0, 0, 0));
      }
      w.update();
      for (Int a = 0; a < w.areas.count; a++) {
        const Area& area = w.areas[a];
        const float fence = FenceRadius(area.levels[area.currentLevel]);
        ASSERT_GT(fence, 0);
        const Vec centre = area.levels[area.currentLevel].building.position;
        const AreaSector* s = area.animalSector();
        ASSERT_NE(s, nullptr);
        for (Int u = 0; u < s->animals.count; u++) {
          const Animal& animal = s->animals[u];
          if (animal.state == 0) continue;
          outFrames[size_t(a)]++;
          const Mesh* mesh = animal.body.mesh();
          ASSERT_NE(mesh, nullptr);
          const Matrix m = SVGame::ObjectMatrix(animal.body.position, animal.body.rotation, animal.body.scale);
          for (int c = 0; c < 4; c++) {
            const Vec foot = Vec((c & 1) ? mesh->box.max.x : mesh->box.min.x, 0,
                                 (c & 2) ? mesh->box.max.z : mesh->box.min.z) * m;
            ASSERT_LT(std::hypot(foot.x - centre.x, foot.z - centre.z), fence)
                << "area " << a << " level " << level + 1 << " animal " << u << " in state " << animal.state
                << " at frame " << f;
          }
        }
      }
    }
  }
  // Out for a good share of the run, in every area.
  for (int a = 0; a < 5; a++) EXPECT_GT(outFrames[size_t(a)], 3 * FRAMES_PER_LEVEL) << "area " << a;
  w.clear();
  (void)game.stop();
}
