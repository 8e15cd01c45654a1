// The world editor in its object mode over the fixture world, drawn offscreen as the
// screenshot program draws it: the textured terrain with the grid overlay, the placed objects
// and the selected one's box, against a reference picture; the program draws the same.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "editor/world/heightmap.h"
#include "editor/world/lake_river.h"
#include "editor/world/view_scope.h"
#include "editor/world/water_mode.h"
#include "editor/world/world_object.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_shot_fixture.h"

using namespace OE;

namespace {

class WorldShot : public EditorShotTest {
 protected:
  bool prepareEditor() override {
    return ::EditorShot::PrepareWorld(Str(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES)));
  }
};

// The display with no editor suite yet.
class WorldSuiteImages : public EditorShotTest {};

// The image cache's counted references by image name.
std::map<std::string, Int> CountedImageReferences() {
  std::map<std::string, Int> refs;
  Images.lock();
  for (Int i = 0; i < Images.elms(); i++) {
    const CacheElm& e = Images.elm(i);
    if (e.refs != CACHE_PERMANENT) refs[OS::Utf16ToUtf8(e.name.data ? e.name.data : u"")] = e.refs;
  }
  Images.unlock();
  return refs;
}

}  // namespace

TEST_F(WorldShot, ObjectModeOverTheFixtureWorldMatchesTheReference) {
  const Edit::WorldEditor& w = Edit::WorldEdit;
  EXPECT_EQ(w.curEditMode, 1);
  EXPECT_NE(w.brushTech, nullptr) << "the grid overlay";
  ASSERT_EQ(w.selection.count, 1);
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/world_editor_shot.png"));
  // The program draws the same.
  EXPECT_TRUE(ProgramDrawsTheSame("--size 640x480 --view world", p));
}

// Each mesh of a world view is drawn once a frame: the frame's draws are as many with the
// early-depth technique as without it (the terrain and every object were drawn into the depth
// alone first, then again by the solid pass, in every view).
TEST_F(WorldShot, EachMeshOfAViewIsDrawnOnce) {
  Shoot();
  auto draws = [] {
    D3D9GlResetStats(D3DDevice);
    Shoot();
    return D3D9GlGetStats(D3DDevice)->draws;
  };
  const uint64_t with = draws();
  ShaderTech* early = TheRenderer.techEarlyZ;
  ASSERT_NE(early, nullptr);
  TheRenderer.techEarlyZ = nullptr;
  const uint64_t without = draws();
  TheRenderer.techEarlyZ = early;
  EXPECT_GT(without, 0u);
  EXPECT_EQ(with, without);
}

// In the water mode the fixture lake's points show as markers over its water, whose middle is
// water-blue; also after a frame of the object mode, whose grid overlay leaves its last area's
// matrix as the object matrix.
TEST_F(WorldShot, WaterModeShowsTheLakePointsOverItsWater) {
  Edit::WorldEditor& w = Edit::WorldEdit;
  ASSERT_EQ(w.lakeList.count, 1);
  const Edit::Lake& lake = *static_cast<const Edit::Lake*>(w.lakeList[0]);
  ASSERT_NE(lake.mesh, nullptr);
  ASSERT_EQ(lake.outlines.count, 1);
  TestSupport::Picture p;
  auto pixel = [&](const Vec& at) {
    Vec2 s;
    {
      Edit::ViewScope scope(w.views.views[0]);
      s = PosToScreen(at);
    }
    const int x = int((s.x + D.w) / (2 * D.w) * float(p.w)), y = int((D.h - s.y) / (2 * D.h) * float(p.h));
    EXPECT_TRUE(x >= 0 && y >= 0 && x < p.w && y < p.h) << at.x << ", " << at.z;
    return p.at(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1));
  };
  const _Memc<Vec>& points = lake.outlines[0];
  auto whiteMarkers = [&] {
    Int white = 0;
    for (Int i = 0; i < points.count; i++) {
      const uint8_t* c = pixel(points[i]);
      white += c[0] == 255 && c[1] == 255 && c[2] == 255;
    }
    return white;
  };
  for (const bool afterObjectMode : {false, true}) {
    SCOPED_TRACE(afterObjectMode ? "after a frame of the object mode" : "first frame");
    if (afterObjectMode) {
      w.setEditMode(1);
      ::EditorShot::Draw(p.w, p.h);
    }
    w.setEditMode(Edit::WATER_MODE_INDEX);
    p.rgba = ::EditorShot::Draw(p.w, p.h);
    ASSERT_EQ(p.w, 640);
    EXPECT_EQ(whiteMarkers(), points.count);
    const uint8_t* middle = pixel((lake.mesh->box.min + lake.mesh->box.max) / 2);
    EXPECT_GT(middle[2], middle[0] + 30) << int(middle[0]) << ", " << int(middle[1]) << ", " << int(middle[2]);
  }
}

// The fixture lake seen low, from beyond its shore: its ripples turn many reflected rays below
// the horizon, and the water, seen from above, still mirrors only the sky (it showed the fixed
// reflection's dark lower half as dark blotches).
TEST_F(WorldShot, TheLakeSeenLowShowsNoDarkBlotches) {
  Edit::WorldEditor& w = Edit::WorldEdit;
  ASSERT_EQ(w.lakeList.count, 1);
  const Edit::Lake& lake = *static_cast<const Edit::Lake*>(w.lakeList[0]);
  ASSERT_NE(lake.mesh, nullptr);
  ASSERT_EQ(lake.outlines.count, 1);
  const Vec middle = (lake.mesh->box.min + lake.mesh->box.max) / 2;
  w.setEditMode(-1);  // no overlay, no object windows
  w.views.views[0].camera.setSpherical(middle, 0.5f, -0.12f, 0, 18);
  w.update();
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  // The lake's inner part on the screen: its outline drawn in towards its middle, clear of the
  // shore where the water fades into the ground.
  std::vector<Vec2> inner;
  {
    Edit::ViewScope scope(w.views.views[0]);
    const _Memc<Vec>& outline = lake.outlines[0];
    for (Int i = 0; i < outline.count; i++) {
      const Vec2 s = PosToScreen(middle + (outline[i] - middle) * 0.6f);
      inner.push_back(Vec2((s.x + D.w) / (2 * D.w) * float(p.w), (D.h - s.y) / (2 * D.h) * float(p.h)));
    }
  }
  auto inside = [&](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = inner.size() - 1; i < inner.size(); j = i++)
      if ((inner[i].y > y) != (inner[j].y > y) &&
          x < inner[j].x + (y - inner[j].y) * (inner[i].x - inner[j].x) / (inner[i].y - inner[j].y))
        in = !in;
    return in;
  };
  int water = 0, dark = 0, darkest = 255;
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      if (!inside(float(x) + 0.5f, float(y) + 0.5f)) continue;
      const uint8_t* c = p.at(x, y);
      const int brightest = std::max({int(c[0]), int(c[1]), int(c[2])});
      water++;
      dark += brightest < 90;
      darkest = std::min(darkest, brightest);
    }
  EXPECT_GT(water, 15000) << "the lake fills much of the view";
  EXPECT_EQ(dark, 0) << "the darkest water pixel's brightest channel: " << darkest;
}

// The terrain shows under the grid overlay's cells: the object mode looks the same after the
// model editor's views have drawn a frame into the renderer's images.
TEST_F(WorldShot, TheObjectModeLooksTheSameAfterAModelEditorFrame) {
  TestSupport::Picture first, model, again;
  first.rgba = ::EditorShot::Draw(first.w, first.h);
  Edit::SetMode(1);
  model.rgba = ::EditorShot::Draw(model.w, model.h);
  Edit::SetMode(2);
  again.rgba = ::EditorShot::Draw(again.w, again.h);
  ASSERT_EQ(first.w, 640);
  ASSERT_EQ(again.w, 640);
  const TestSupport::PictureDifference d = TestSupport::ComparePictures(first.rgba, again.rgba, first.w, first.h);
  EXPECT_TRUE(d.matches()) << d.describe();
}

// The corner shared by four areas, the terrain hilly across it in a plain grey, drawn under
// the editor's sun with every area at LOD 2 (their LOD distances lowered for this distance):
// the shading runs on across both border lines and the corner, with no seam where the areas
// meet.
TEST_F(WorldShot, ALitCornerOfFourAreasMatchesTheReference) {
  Edit::WorldEditor& w = Edit::WorldEdit;
  constexpr Int N = 32, Lod = 2;  // samples per area side minus one; the LOD drawn
  ASSERT_EQ(w.settings.heightmapRes, N + 1);
  const float s = w.settings.areaSize;
  auto hill = [](Int wx, Int wz) {
    return 0.3f + 0.08f * std::sin(float(wx) * 0.31f) * std::cos(float(wz) * 0.23f) + 0.05f * std::cos(float(wx - 2 * wz) * 0.17f);
  };
  // A material without textures, dark enough that the sun does not saturate it.
  const TempFolder dir;
  const Str greyName(reinterpret_cast<const Char8*>((dir / "Grey.mtrl").c_str()));
  Material grey;
  grey.reset();
  grey.color = Vec4(0.45f, 0.45f, 0.45f, 1);
  ASSERT_TRUE(grey.save(greyName));
  MaterialPtr greyPtr;
  greyPtr.require(greyName);
  ASSERT_NE(greyPtr.material, nullptr);
  // The hills and the material in every area first: a build reads its neighbours' heights.
  for (Int y = 0; y < 3; y++)
    for (Int x = 0; x < 3; x++) {
      Edit::Area* a = w.areaFind(VecI2(x, y));
      ASSERT_TRUE(a && a->heightmap) << x << ", " << y;
      Edit::Heightmap& h = *a->heightmap;
      const Byte k = Byte(h.materialIndex(greyPtr));
      for (Int j = 0; j <= N; j++)
        for (Int i = 0; i <= N; i++) {
          h.height(i, j) = hill(x * N + i, y * N + j);
          Byte* idx = h.index(i, j);
          float* wt = h.weight(i, j);
          idx[0] = k, idx[1] = idx[2] = 0;
          wt[0] = 1, wt[1] = wt[2] = 0;
        }
      h.colours.del();
    }
  // Rebuilt here: the editor's buildTerrain builds only the areas that have no mesh yet.
  std::vector<Byte> work(size_t(Edit::TERRAIN_WORK_SIZE));
  for (Int y = 0; y < 3; y++)
    for (Int x = 0; x < 3; x++) {
      Edit::Area& a = *w.areaFind(VecI2(x, y));
      a.heightmap->build(a, work.data(), false, true);
      Mesh& m = a.heightmap->mesh;
      ASSERT_GT(m.lodCount(), Lod);
      EXPECT_NEAR(m.box.max.y - m.box.min.y, 0.2f, 0.1f) << "the hills are in the mesh";
      for (Int i = 0; i < m.lodCount(); i++) m.lod(i).dist = i <= Lod ? 0 : 1e30f;
    }
  w.setEditMode(-1);  // no grid overlay
  for (Int i = w.worldObjects.count() - 1; i >= 0; i--) static_cast<Edit::WorldObject*>(w.worldObjects[i])->visible = false;
  const Vec corner(s, 0, s);
  w.views.views[0].camera.setSpherical(Vec(corner.x, w.heightAt(corner), corner.z), 0.6f, -1.25f, 0, 0.8f * s);
  w.update();
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/world_lit_corner.png"));
}

// Deleted, the editor suite that showed the world in its object and water modes holds no image:
// the image cache goes with the display, and a reference left behind would count down
// whichever image a later display's cache keeps at that address (the default water's colour
// and reflection images went, and the lakes were drawn dark).
TEST_F(WorldSuiteImages, TheDeletedSuiteHoldsNoImage) {
  ASSERT_NE(TheWater.colorImg(), nullptr);
  const std::map<std::string, Int> before = CountedImageReferences();
  ASSERT_TRUE(::EditorShot::PrepareWorld(Str(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES))));
  Shoot();
  Edit::WorldEdit.setEditMode(Edit::WATER_MODE_INDEX);
  Shoot();
  ::EditorShot::Finish();
  EXPECT_EQ(CountedImageReferences(), before);
}
