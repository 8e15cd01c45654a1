// What a player sees of the shipped park on a 1280 x 1024 screen: from each area's view point,
// at every level, each animal of the area anywhere on the routes it walks stands fully on the
// screen and at least 8 % of its height tall, and each plant bed in each of its looks is on the
// screen and at least 1 % tall; from the overview, the harbour's view point, the first five
// places of the harbour's queue are fully on the screen, where the player boards the visitors,
// and every visitor seen in the queue stands at least 5 % of the screen's height tall; a
// visitor on the walkway stands upright on the screen out to its side edges, also on a 1280 x
// 800 screen, and one walking anywhere on the promenade keeps its legs under it. In ten
// minutes of play no animal that is out steps past its fence, into another or into its area's
// building.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/math/box.h"
#include "engine/math/matrix.h"
#include "engine/math/random.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/skeleton.h"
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
#include "game/park/world_object.h"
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

// A convex outline in x and z (world x, world z): an animal's box seen from above.
struct Footprint {
  Vec2 corners[4];

  Footprint(const Mesh& m, const Matrix& world) {
    for (int c = 0; c < 4; c++) {
      const Vec p = Vec((c == 1 || c == 2) ? m.box.max.x : m.box.min.x, 0, c >= 2 ? m.box.max.z : m.box.min.z) * world;
      corners[c] = Vec2(p.x, p.z);
    }
  }
  // Whether the outline and the points (a triangle or an edge seen from above) overlap: no axis
  // of either separates them.
  static bool Separated(const Vec2* a, int na, const Vec2* b, int nb, const Vec2& axis) {
    float a0 = 1e30f, a1 = -1e30f, b0 = 1e30f, b1 = -1e30f;
    for (int i = 0; i < na; i++) a0 = std::min(a0, Dot(a[i], axis)), a1 = std::max(a1, Dot(a[i], axis));
    for (int i = 0; i < nb; i++) b0 = std::min(b0, Dot(b[i], axis)), b1 = std::max(b1, Dot(b[i], axis));
    return a1 <= b0 || b1 <= a0;
  }
  static bool Overlap(const Vec2* a, int na, const Vec2* b, int nb) {
    for (const auto& [p, n] : {std::pair(a, na), std::pair(b, nb)})
      for (int i = 0; i < n; i++) {
        const Vec2 e = p[(i + 1) % n] - p[i];
        const Vec2 axis(-e.y, e.x);
        if (axis.x * axis.x + axis.y * axis.y < 1e-12f) continue;
        if (Separated(a, na, b, nb, axis)) return false;
      }
    return true;
  }
  bool meets(const Footprint& o) const { return Overlap(corners, 4, o.corners, 4); }
  bool meets(const Vec2* tri) const { return Overlap(corners, 4, tri, 3); }
};

// What of a level's building stands above its ground (its triangles reaching higher than 0.15
// over the building's base), seen from above, in buckets of a unit.
struct Standing {
  std::vector<std::array<Vec2, 3>> tris;
  std::map<std::pair<int, int>, std::vector<size_t>> buckets;

  bool take(const SVGame::ObjStatic& building) {
    const Mesh* m = building.mesh;
    if (!m) return false;
    const Matrix world = SVGame::ObjectMatrix(building.position, building.rotation, building.scale);
    for (Int p = 0; p < m->parts.count; p++) {
      MeshBase b;
      b.create(m->parts[p].render);
      for (Int t = 0; t < b.tris; t++) {
        const VecI& i = b.triInd[t];
        const Vec v[3] = {b.vtxPos[i.x], b.vtxPos[i.y], b.vtxPos[i.z]};
        if (std::max(v[0].y, std::max(v[1].y, v[2].y)) < 0.15f) continue;
        std::array<Vec2, 3> tri;
        int x0 = 1 << 30, x1 = -(1 << 30), z0 = 1 << 30, z1 = -(1 << 30);
        for (int k = 0; k < 3; k++) {
          const Vec wv = v[k] * world;
          tri[size_t(k)] = Vec2(wv.x, wv.z);
          x0 = std::min(x0, int(std::floor(wv.x))), x1 = std::max(x1, int(std::floor(wv.x)));
          z0 = std::min(z0, int(std::floor(wv.z))), z1 = std::max(z1, int(std::floor(wv.z)));
        }
        tris.push_back(tri);
        for (int z = z0; z <= z1; z++)
          for (int x = x0; x <= x1; x++) buckets[{x, z}].push_back(tris.size() - 1);
      }
    }
    return !tris.empty();
  }
  bool meets(const Footprint& f) const {
    float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
    for (const Vec2& c : f.corners) x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), z0 = std::min(z0, c.y), z1 = std::max(z1, c.y);
    std::set<size_t> seen;
    for (int z = int(std::floor(z0)); z <= int(std::floor(z1)); z++)
      for (int x = int(std::floor(x0)); x <= int(std::floor(x1)); x++) {
        auto it = buckets.find({x, z});
        if (it == buckets.end()) continue;
        for (size_t t : it->second)
          if (seen.insert(t).second && f.meets(tris[t].data())) return true;
      }
    return false;
  }
};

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

// A visitor walking anywhere on the promenade that a 1280 x 1024 or a 1280 x 800 screen shows
// from the overview, in any direction, keeps its legs under it: through the whole walk each
// foot (where its leg's bone meets the floor) lies on the screen less far out from the upright
// through its hip than that upright is long, so the legs never spread past a right angle. The
// steep view shortens the upright and keeps a stride's length across it: a wide stride laid the
// legs flat, out to the screen's sides.
TEST(ParkView, WalkingVisitorsKeepTheirLegsUnderThemOutToTheScreenEdges) {
  if (RanInSandbox()) return;
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(SVGame::GameLoader::load(SVGame::GameScreen));
  ASSERT_GE(SVGame::HumanModels.count, 1);
  constexpr float MOST_OUT = 1;
  constexpr int PHASES = 16, HEADINGS = 8;
  constexpr Int CLIP_WALK = 0;
  constexpr float WALK_CLIP_SPEED = 1.5f;
  const float saveDelta = SVGame::FrameDelta;
  for (Int h = 0; h < SVGame::HumanModels.count; h++) {
    SCOPED_TRACE("visitor look " + std::to_string(h));
    SVGame::ObjAnim body = SVGame::HumanModels[h];
    ASSERT_NE(body.skeleton, nullptr);
    ASSERT_GT(body.clips.count, CLIP_WALK);
    const SVGame::AnimClip walk = body.clips[CLIP_WALK];
    ASSERT_GT(walk.end, walk.start);
    const Skeleton& bind = *body.skeleton->skeleton;
    const Int legs[2] = {bind.findBoneI("LegL"), bind.findBoneI("LegR")};
    ASSERT_GE(legs[0], 0);
    ASSERT_GE(legs[1], 0);
    float worst = 0;
    std::string worstAt;
    for (const float aspect : {1280.0f / 1024.0f, 1280.0f / 800.0f}) {
      ViewAsScreen(aspect);
      SVGame::GameScreen.camera.reset();
      ViewFrom(Vec(SVGame::OVERVIEW_X, SVGame::OVERVIEW_Y, SVGame::OVERVIEW_Z), SVGame::OVERVIEW_YAW,
               SVGame::OVERVIEW_PITCH);
      const Rect r = DisplayView.screenRect;
      // The promenade, where the visitors walk from the gate to the queue, the boat, the shop
      // and out.
      for (float z = -372; z <= -296; z += 4)
        for (float x = -170; x <= 125; x += 4) {
          const Vec at(x, 0.4f, z);
          Vec2 s;
          if (!PosToScreen(at, s) || s.x < r.min.x || s.x > r.max.x || s.y < r.min.y || s.y > r.max.y) continue;
          for (int k = 0; k < HEADINGS; k++) {
            body.setPosition(at);
            body.setRotation(Vec(0, 6.2831853f * float(k) / HEADINGS, 0));
            body.play(CLIP_WALK, WALK_CLIP_SPEED);
            SVGame::FrameDelta = (walk.end - walk.start) / PHASES / WALK_CLIP_SPEED;
            for (int p = 0; p < PHASES; p++) {
              body.update();
              for (const Int leg : legs) {
                const SkelBone& b = bind.bones[leg];
                const float reach = b.pos.y / -b.dir.y;
                const Matrix& m = body.skeleton->bone(leg).matrix;
                const Vec hip = b.pos * m, foot = (b.pos + b.dir * reach) * m;
                Vec2 sh, sf, su;
                ASSERT_TRUE(PosToScreen(hip, sh) && PosToScreen(foot, sf) && PosToScreen(hip - Vec(0, reach, 0), su));
                const Vec2 l = sf - sh, u = su - sh;
                const float out = std::fabs(l.x * u.y - l.y * u.x) / (u.x * u.x + u.y * u.y);
                if (out > worst)
                  worst = out, worstAt = "at x " + std::to_string(x) + " z " + std::to_string(z) + ", heading " +
                                             std::to_string(k) + "/8, phase " + std::to_string(p) + "/16, aspect " +
                                             std::to_string(aspect);
              }
            }
          }
        }
    }
    EXPECT_LE(worst, MOST_OUT) << "a foot out from the upright " << worstAt;
  }
  SVGame::FrameDelta = saveDelta;
  D.viewRect(nullptr);
  SVGame::GameScreen.world.clear();
  (void)game.stop();
}

// Ten minutes of the park with every area bought (a third of it at each level): the animals
// come out, get hungry, are mostly not fed and walk back in, again and again; now and then one
// on its way back is fed and turns about. Every frame each one that is out keeps its whole
// footprint inside its area's fence, clear of every other animal out in its area and of its
// area's buildings (the stalls, the trough, the rocks: whatever of the level's building stands
// above the ground).
TEST(ParkView, AnimalsKeepInsideTheirFenceApartAndOutOfTheirBuildingsForTenMinutes) {
  if (RanInSandbox()) return;
  using namespace SVGame::Gplay;
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(SVGame::GameLoader::load(SVGame::GameScreen));
  ASSERT_TRUE(SVGame::LoadSave(Str(u"Fresh.sav"), true));
  World& w = SVGame::GameScreen.world;
  ASSERT_EQ(w.areas.count, 5);
  SharedRandom.s0 = 0x9e3779b9u, SharedRandom.s1 = 0x7f4a7c15u, SharedRandom.s2 = 0x2545f491u;
  Level.AnimalNext = 2000;
  for (int i = 0; i < 3; i++) Level.AnimalOutsideTime[i] = 3000;
  for (int i = 0; i < 5; i++) Level.AnimalHungryTime[i] = 8000, Level.AnimalHungryTimeMax[i] = 20000;

  constexpr int FRAMES_PER_LEVEL = 2000;  // 200 s of 100 ms frames
  std::vector<int> outFrames(5, 0);
  int turned = 0;
  for (int level = 0; level < 3; level++) {
    // Bought (a fresh game may own an area already), then upgraded to this level.
    for (Int a = 0; a < w.areas.count; a++)
      while (!w.areas[a].active || w.areas[a].currentLevel < level) ASSERT_TRUE(w.areas[a].upgrade());
    std::vector<Standing> buildings;
    for (Int a = 0; a < w.areas.count; a++) {
      buildings.emplace_back();
      ASSERT_TRUE(buildings.back().take(w.areas[a].levels[w.areas[a].currentLevel].building)) << "area " << a;
    }
    for (int f = 0; f < FRAMES_PER_LEVEL; f++) {
      SVGame::FrameMs = 100;
      SVGame::FrameDelta = 0.1f;
      // The player keeps a bed of each area alive, so that the animals may come out.
      for (Int a = 0; a < w.areas.count; a++) {
        Area& area = w.areas[a];
        AreaSector* beds = area.plantSector();
        if (!area.hasLivingPlant() && beds && beds->plants.count) beds->clickPlant(0, Vec(0, 0, 0));
      }
      // Every 7 s the first animal of an area on its way back is fed.
      if (f % 70 == 69)
        for (Int a = 0; a < w.areas.count; a++) {
          AreaSector* s = w.areas[a].animalSector();
          for (Int u = 0; s && u < s->animals.count; u++)
            if (s->animals[u].state == 3) {
              s->animals[u].feed();
              turned++;
              break;
            }
        }
      w.update();
      for (Int a = 0; a < w.areas.count; a++) {
        const Area& area = w.areas[a];
        const float fence = FenceRadius(area.levels[area.currentLevel]);
        ASSERT_GT(fence, 0);
        const Vec centre = area.levels[area.currentLevel].building.position;
        const AreaSector* s = area.animalSector();
        ASSERT_NE(s, nullptr);
        std::vector<Footprint> out;
        for (Int u = 0; u < s->animals.count; u++) {
          const Animal& animal = s->animals[u];
          if (animal.state == 0) continue;
          outFrames[size_t(a)]++;
          const Mesh* mesh = animal.body.mesh();
          ASSERT_NE(mesh, nullptr);
          const Footprint foot(*mesh, SVGame::ObjectMatrix(animal.body.position, animal.body.rotation, animal.body.scale));
          const std::string who = "area " + std::to_string(a) + " level " + std::to_string(level + 1) + " animal " +
                                  std::to_string(u) + " in state " + std::to_string(animal.state) + " at frame " +
                                  std::to_string(f);
          for (const Vec2& c : foot.corners) ASSERT_LT(std::hypot(c.x - centre.x, c.y - centre.z), fence) << who;
          ASSERT_FALSE(buildings[size_t(a)].meets(foot)) << who << " stands in the building";
          for (size_t o = 0; o < out.size(); o++)
            ASSERT_FALSE(out[o].meets(foot)) << who << " stands in the animal out before it (" << o << ")";
          out.push_back(foot);
        }
      }
    }
  }
  // Out for a good share of the run, in every area.
  for (int a = 0; a < 5; a++) EXPECT_GT(outFrames[size_t(a)], 3 * FRAMES_PER_LEVEL) << "area " << a;
  EXPECT_GT(turned, 20);
  w.clear();
  (void)game.stop();
}
