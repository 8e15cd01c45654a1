// The height brush over the fixture world (3 x 3 areas of 32 m, 33 x 33 samples, one metre
// apart): each mode against samples computed by hand, the stroke rules, the seams, the objects
// on the ground, and the parallel passes giving the same heights with any number of workers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "editor/world/brush.h"
#include "editor/world/height_brush.h"
#include "editor/world/heightmap.h"
#include "editor/world/waypoint.h"
#include "engine/app/gpu_buffer.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "engine/math/scalar.h"
#include "tests/editor/world/terrain_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::thread::id MainThread;
Int OffThreadChanges = 0;

}  // namespace

class HeightBrushTest : public TerrainFixture {
 public:
  void SetUp() override {
    TerrainFixture::SetUp();
    if (HasFatalFailure()) return;
    HeightBrush.show();
    HeightBrush.threads = 0;
    HeightBrush.lastApplied = 0;
    MainThread = std::this_thread::get_id();
    OffThreadChanges = 0;
    WorldObjectChangedHook = [](const WorldObject&) { OffThreadChanges += std::this_thread::get_id() != MainThread; };
  }
  void TearDown() override {
    WorldObjectChangedHook = nullptr;
    HeightBrush.setMode(-1);
    HeightBrush.changedAreas.clear();
    HeightBrush.threads = 0;
    if (MainMenu.exists(u"Heightmap/Affect Objects")) MainMenu.set(u"Heightmap/Affect Objects", false, true);
    TerrainFixture::TearDown();
  }
  // One frame with the cursor at world (x, z) and the buttons held (pushed when newly held).
  void frame(float x, float z, Byte buttons) {
    input(x, z, buttons);
    HeightBrush.stroke();
    nextFrame();
  }
  void release() { frame(WorldEdit.cursorPos.x, WorldEdit.cursorPos.z, 0); }
};

TEST_F(HeightBrushTest, EachModeAgainstSamplesComputedByHand) {
  // The brush at (40, 40), radius 3 with a hard edge: weight 1 within 3 m.
  float mean = 0;
  Int count = 0;
  for (Int dz = -2; dz <= 2; dz++)
    for (Int dx = -2; dx <= 2; dx++)
      if (dx * dx + dz * dz < 9) mean += was(40 + dx, 40 + dz), count++;
  mean /= float(count);
  const float softAvg = (was(41, 42) + was(43, 42) + was(42, 41) + was(42, 43)) / 4;
  const float q0 = HeightBrush.noise[0].pixelF(40, 40), q1 = HeightBrush.noise[1].pixelF(40, 40);
  const struct {
    Int mode;
    Byte buttons;
    float strength;
    Int x, z;  // the sample checked
    std::function<float(HeightBrushTest&)> want;
  } cases[] = {
      {HEIGHT_DOWN_UP, RIGHT, 0.01f, 40, 40, [](HeightBrushTest& t) { return t.was(40, 40) + 0.01f; }},
      {HEIGHT_DOWN_UP, LEFT, 0.01f, 41, 40, [](HeightBrushTest& t) { return t.was(41, 40) - 0.01f; }},
      {HEIGHT_DOWN_UP, BOTH, 0.01f, 40, 41, [](HeightBrushTest& t) { return t.was(40, 41) - 0.01f; }},
      {HEIGHT_LEVEL, RIGHT, 1, 41, 40,
       [](HeightBrushTest& t) { return t.was(40, 40) + (t.was(41, 40) - t.was(40, 40)) * 0.5f; }},
      {HEIGHT_FLATTEN, RIGHT, 0.0001f, 42, 40,
       [](HeightBrushTest& t) {
         const float d = t.was(40, 40) - t.was(42, 40);
         return t.was(42, 40) + (d < -0.0001f ? -0.0001f : d > 0.0001f ? 0.0001f : d);
       }},
      {HEIGHT_AVERAGE, RIGHT, 1, 41, 40, [&](HeightBrushTest& t) { return mean + (t.was(41, 40) - mean) * 0.5f; }},
      // The top-right sample under the brush: its right and upper neighbours lie outside it,
      // its left and lower ones are smoothed after it.
      {HEIGHT_SOFTEN, RIGHT, 1, 42, 42, [&](HeightBrushTest& t) { return softAvg + (t.was(42, 42) - softAvg) * 0.5f; }},
      {HEIGHT_NOISE, LEFT, 0.01f, 40, 40, [&](HeightBrushTest& t) { return t.was(40, 40) + (2 * q0 - 1) * 0.01f; }},
      {HEIGHT_NOISE, RIGHT, 0.01f, 40, 40, [&](HeightBrushTest& t) { return t.was(40, 40) + (2 * q1 - 1) * 0.01f; }},
  };
  ASSERT_NE(q0, q1) << "two noise images";
  for (const auto& c : cases) {
    restore();
    HeightBrush.setMode(c.mode);
    Brush.strength = c.strength;
    frame(40, 40, c.buttons);
    EXPECT_NEAR(at(c.x, c.z), c.want(*this), 1e-6f) << "mode " << c.mode << " buttons " << Int(c.buttons);
    EXPECT_EQ(at(44, 40), was(44, 40)) << "outside the brush";
    release();
  }
}

TEST_F(HeightBrushTest, StrengthAndWeightRules) {
  // Level with strength 0 changes nothing.
  HeightBrush.setMode(HEIGHT_LEVEL);
  Brush.strength = 0;
  frame(40, 40, RIGHT);
  frame(42, 41, RIGHT);
  EXPECT_TRUE(sameAsSaved());
  release();
  // Flatten moves no sample by more than strength x weight.
  HeightBrush.setMode(HEIGHT_FLATTEN);
  Brush.strength = 0.002f;
  Brush.soft = 1;
  Brush.size = 6;
  frame(40, 40, RIGHT);
  for (Int z = 33; z <= 47; z++)
    for (Int x = 33; x <= 47; x++) {
      const float w = Brush.weight(Vec2(float(x), float(z)), true);
      EXPECT_LE(std::fabs(at(x, z) - was(x, z)), 0.002f * w + 1e-7f) << x << "," << z;
    }
  release();
  restore();
  // Average with every weight 0 divides nothing and changes nothing.
  HeightBrush.setMode(HEIGHT_AVERAGE);
  Brush.size = 0;
  Brush.strength = 1;
  frame(40, 40, RIGHT);
  EXPECT_EQ(HeightBrush.target, 0);
  EXPECT_EQ(HeightBrush.targetDistance, 0);
  EXPECT_TRUE(sameAsSaved());
  release();
  // Alt held: nothing changes, the applied time still moves on.
  Brush.size = 3;
  HeightBrush.setMode(HEIGHT_DOWN_UP);
  TheKeyboard.alt = true;
  frame(40, 40, RIGHT);
  EXPECT_TRUE(sameAsSaved());
  EXPECT_FLOAT_EQ(HeightBrush.lastApplied, Clock.gameTime - 0.02f);
  TheKeyboard.alt = false;
  release();
  // No mode: nothing changes.
  HeightBrush.setMode(-1);
  frame(40, 40, RIGHT);
  EXPECT_TRUE(sameAsSaved());
}

TEST_F(HeightBrushTest, StrokesWithinHalfASecondShareAnUndoStep) {
  HeightBrush.setMode(HEIGHT_DOWN_UP);
  frame(40, 40, RIGHT);
  frame(41, 40, RIGHT);
  ASSERT_EQ(WorldEdit.areaCopies.count, 1) << "one copy of the area per undo step";
  release();
  Clock.gameTime += 0.3f;
  frame(40, 40, RIGHT);  // within 0.5 s of the last applied frame
  EXPECT_EQ(WorldEdit.areaCopies.count, 1);
  release();
  Clock.gameTime += 1;
  frame(40, 40, RIGHT);
  EXPECT_EQ(WorldEdit.areaCopies.count, 1) << "a new step with its own copy";
  release();
  WorldEdit.undo();
  EXPECT_NEAR(at(40, 40), was(40, 40) + 0.03f, 1e-6f) << "undo takes back the last stroke only";
}

TEST_F(HeightBrushTest, MeshesArePatchedPerFrameAndRebuiltWhenTheStrokeEnds) {
  HeightBrush.setMode(HEIGHT_DOWN_UP);
  Brush.strength = 0.05f;
  frame(40, 40, RIGHT);
  ASSERT_EQ(HeightBrush.changedAreas.count, 1);
  // The vertices over the sample (8, 8) of area (1, 1) already have its new height.
  Mesh& mesh = area(1, 1).heightmap->mesh;
  Int found = 0;
  for (Int p = 0; p < mesh.parts.count; p++) {
    MeshRender& rd = mesh.parts[p].render;
    const Int posOfs = rd.vtxOfs(MESH_VTX_POSITION);
    Byte* v = rd.vtxs() ? rd.vb.lock(BUF_LOCK_READ) : nullptr;
    if (!v) continue;
    for (Int i = 0; i < rd.vtxs(); i++, v += rd.stride()) {
      Vec pos;
      std::memcpy(&pos, v + posOfs, 12);
      if (Round(pos.x * N) == 8 && Round(pos.z * N) == 8) {
        EXPECT_FLOAT_EQ(pos.y, at(40, 40));
        found++;
      }
    }
    rd.vb.unlock();
  }
  EXPECT_GT(found, 0);
  Clock.frameCounter = 16;  // every eighth frame the changed areas are rebuilt
  frame(40, 40, RIGHT);
  EXPECT_EQ(HeightBrush.changedAreas.count, 0);
  frame(41, 40, RIGHT);
  EXPECT_EQ(HeightBrush.changedAreas.count, 1);
  release();
  EXPECT_EQ(HeightBrush.changedAreas.count, 0) << "rebuilt when no button is held";
}

TEST_F(HeightBrushTest, SoftenIsTheSameWithOneWorkerAndWithEightAndKeepsTheSeams) {
  HeightBrush.setMode(HEIGHT_SOFTEN);
  Brush.size = 6;
  Brush.soft = 0.5f;
  Brush.strength = 2;
  std::vector<std::vector<float>> results[2];
  for (Int run = 0; run < 2; run++) {
    restore();
    HeightBrush.threads = run ? 8 : 1;
    // Both runs stroke on the same frames, none of them one of the brush's every-eighth-frame
    // rebuilds (a rebuild frame leaves its seam copy out): each frame copies the seams.
    Clock.frameCounter = 1;
    // Around the corner shared by four areas.
    for (const Vec2& at : {Vec2(63, 62), Vec2(65, 64), Vec2(64, 66)}) {
      ASSERT_NE(Clock.frameCounter % 8, 0u) << "a rebuild frame";
      frame(at.x, at.y, RIGHT);
    }
    // Before the final rebuild the shared edges are equal.
    release();
    for (Int k = 0; k < 9; k++) {
      const Image& img = area(k % 3, k / 3).heightmap->heights;
      results[run].emplace_back(reinterpret_cast<const float*>(img.data),
                                reinterpret_cast<const float*>(img.data) + (N + 1) * (N + 1));
    }
    for (Int j = 0; j <= N; j++) {
      EXPECT_EQ(h(1, 1, N, j), h(2, 1, 0, j)) << j;
      EXPECT_EQ(h(1, 1, j, N), h(1, 2, j, 0)) << j;
      EXPECT_EQ(h(2, 1, j, N), h(2, 2, j, 0)) << j;
    }
  }
  EXPECT_FALSE(sameAsSaved());
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(HeightBrushTest, ObjectsOnTheGroundFollowItOnTheMainThread) {
  ASSERT_TRUE(MainMenu.exists(u"Heightmap/Affect Objects"));
  MainMenu.set(u"Heightmap/Affect Objects", true, true);
  // The fixture's object at (40, 40) in the middle area stands on the ground.
  WorldObject* o = nullptr;
  for (Int i = 0; i < area(1, 1).objects.count; i++)
    if (std::fabs(area(1, 1).objects[i]->matrix.pos.x - 40) < 0.01f && std::fabs(area(1, 1).objects[i]->matrix.pos.z - 40) < 0.01f)
      o = area(1, 1).objects[i];
  ASSERT_TRUE(o);
  ASSERT_TRUE(o->onTerrain());
  HeightBrush.setMode(HEIGHT_DOWN_UP);
  HeightBrush.threads = 8;
  Brush.strength = 0.05f;  // 1.6 m per frame
  for (Int f = 0; f < 3; f++) frame(40.5f, 40, RIGHT);
  release();
  EXPECT_NEAR(o->matrix.pos.y, WorldEdit.heightAt(Vec2(40, 40)), 1e-4f);
  EXPECT_GT(o->matrix.pos.y, was(40, 40) * 32 + 4) << "raised with the ground";
  EXPECT_EQ(OffThreadChanges, 0);
  EXPECT_EQ(WorldEdit.areaCopies.count, 1) << "one undo copy of the area with its objects";
  // Off: the objects stay where they are.
  MainMenu.set(u"Heightmap/Affect Objects", false, true);
  const float y = o->matrix.pos.y;
  frame(40.5f, 40, RIGHT);
  release();
  EXPECT_EQ(o->matrix.pos.y, y);
}

TEST_F(HeightBrushTest, WaypointPointsOnTheGroundFollowIt) {
  ASSERT_TRUE(MainMenu.exists(u"Heightmap/Affect Waypoints"));
  MainMenu.set(u"Heightmap/Affect Waypoints", true, true);
  Waypoint* wp = static_cast<Waypoint*>(WorldEdit.waypoints.addNew());
  *WorldEdit.waypointList.addNew() = wp;
  wp->setCount(2);
  wp->points[0].pos = Vec(40.5f, WorldEdit.heightAt(Vec2(40.5f, 40)), 40);
  wp->points[1].pos = Vec(41, WorldEdit.heightAt(Vec2(41, 40)) + 5, 40);  // in the air
  wp->changed();
  ObjGlobalKind* kind = nullptr;
  for (Int i = 0; i < WorldEdit.kinds.count; i++)
    if (WorldEdit.kinds[i].list == &WorldEdit.waypointList) kind = &WorldEdit.kinds[i];
  ASSERT_TRUE(kind);
  const float air = wp->points[1].pos.y;
  HeightBrush.setMode(HEIGHT_DOWN_UP);
  Brush.strength = 0.05f;
  frame(40.5f, 40, RIGHT);
  frame(40.5f, 40, RIGHT);
  release();
  EXPECT_NEAR(wp->points[0].pos.y, WorldEdit.heightAt(Vec2(40.5f, 40)), 1e-5f);
  EXPECT_GT(wp->points[0].pos.y, was(40, 40) * 32 + 3);
  EXPECT_EQ(wp->points[1].pos.y, air) << "off the ground: left";
  EXPECT_EQ(kind->undo.count, 1) << "one undo copy of the waypoint";
  MainMenu.set(u"Heightmap/Affect Waypoints", false, true);
}
