// A fixture park on the display's device: a ground, an area with two levels and its sectors, a
// harbour and a well, an animal, a tourist and the boat as animated boxes, and the main
// harbour far outside the view. Drawn through the park world into the instance lists: the
// static objects and the animated models arrive in the park's order, what the frustum
// excludes is left out, and the picture matches its reference. Sector icon rectangles and
// their hit test use the same camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/app/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/settings.h"
#include "game/park/park_lists.h"
#include "game/park/world.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/game/park/park_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;
using namespace SVGame::Gplay;
using SVGame::AnimClip;
using SVGame::ObjAnim;
using SVGame::ObjStatic;

namespace {

class ParkShot : public DisplayTest {
 protected:
  park_test::ParkFiles files;
  World world;
  Str animated[3];
  Random savedRandom = SharedRandom;

  void SetUp() override {
    // The plants' turns come from the shared random: the same picture after any other test.
    SharedRandom = Random{};
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    TheRenderer.mainType = TheRenderer.curType = RT_SIMPLE;
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 100, Vec2(0, PI / 3), VIEW_FOV_Y);
    Camera cam;
    cam.setSpherical(Vec(0, 0, 0), 0.5f, -0.6f, 0, 12).set();
    const float light[9] = {0, 0, 0, -0.3f, 0.8f, -0.5f, 0.9f, 0.85f, 0.8f};  // towards the light
    FindShaderParam("Light_dir")->setData(light, 36);
    FindShaderParam("AmbColor")->set(Vec4(0.3f, 0.3f, 0.3f, 1));
    build();
  }
  void TearDown() override {
    ClearInstances();  // the lists point into the models' skeletons: emptied first
    world.clear();
    MaterialClear();
    TheRenderer.pass = 0;
    SharedRandom = savedRandom;
    DisplayTest::TearDown();
  }

  static void Place(ObjStatic& o, const Vec& pos, const Vec& scale = Vec(1, 1, 1)) {
    o.scale = scale;
    o.setPosition(pos);
  }
  static void Pose(ObjAnim& m, const Vec& pos) {
    m.setPosition(pos);
    m.play(0, 0);
    m.update();
  }
  void addClip(ObjAnim& m, const Str& base) {
    AnimClip& c = *m.clips.addNew();
    c.start = 0;
    c.end = 5;
    c.speed = 1;
    c.anim = base + u".anim";
  }

  // The park the loader and the save reader would fill, placed around the origin.
  void build() {
    const Str ground = files.box("ground", Vec4(0.35f, 0.6f, 0.25f, 1));
    const Str pen = files.box("pen", Vec4(0.6f, 0.55f, 0.5f, 1));
    const Str shrub = files.box("shrub", Vec4(0.1f, 0.9f, 0.1f, 1), 0.3f);
    const Str jetty = files.box("jetty", Vec4(0.55f, 0.35f, 0.15f, 1));
    const Str well = files.box("well", Vec4(0.2f, 0.3f, 0.9f, 1), 0.4f);
    const Str pier = files.box("pier", Vec4(0.3f, 0.3f, 0.3f, 1));
    animated[0] = files.animated("lion", Vec4(0.9f, 0.6f, 0.1f, 1));
    animated[1] = files.animated("visitor", Vec4(0.9f, 0.1f, 0.3f, 1));
    animated[2] = files.animated("boat", Vec4(0.95f, 0.95f, 0.95f, 1));

    ASSERT_TRUE(world.scenery.addNew()->load(ground));
    Place(world.scenery[0], Vec(0, -0.6f, 0), Vec(10, 0.2f, 10));
    ASSERT_TRUE(world.scenery.addNew()->load(pen));
    Place(world.scenery[1], CamMatrix.pos - CamMatrix.z * 5);  // behind the camera: left out

    world.areas.addCount(5);
    Area& area = world.areas[0];
    area.index = 0;
    area.active = 1;
    for (Int l = 0; l < 2; l++) {
      AreaLevel& level = *area.levels.addNew();
      level.building.name = pen;
      level.sectors.addCount(3);
      level.sectors[0].type = SECTOR_ANIMALS;
      level.sectors[1].type = SECTOR_PLANTS;
      level.sectors[1].points.add(Vec(2.5f, 0, -2));
      for (Int s = 1; s < 3; s++) {  // sector 2 (empty type) holds a plant too: never drawn
        Plant& p = *level.sectors[s].plants.addNew();
        for (UInt id = 0; id < 3; id++) {
          p.addState(id);
          ASSERT_TRUE(p.addStage(id)->load(shrub));
        }
      }
      level.sectors[2].points.add(Vec(0, 0, 0));
      Animal& a = *level.sectors[0].animals.addNew();
      a.index = 0;
      a.area = &area;
      ASSERT_TRUE(a.body.load(animated[0]));
      addClip(a.body, animated[0]);
      a.state = 2;
    }
    for (Int l = 0; l < 2; l++) {
      AreaLevel& level = area.levels[l];
      level.sectors[0].animals[0].sectorAnimals = &level.sectors[0].animals;
      level.sectors[0].animals[0].outsidePaths = &level.sectors[0].outsidePaths;
      level.sectors[1].clickPlant(0, Vec(0, 0, 0));
      level.sectors[1].plants[0].states[0].meshes[0].setScale(Vec(1, 1, 1));
      level.sectors[2].clickPlant(0, Vec(0, 0, 0));
    }
    ASSERT_TRUE(area.levels[0].building.load(pen));
    Place(area.levels[0].building, Vec(-2.5f, 0, -1.5f), Vec(1.5f, 1, 1.5f));
    ASSERT_TRUE(area.harbour.load(jetty));
    Place(area.harbour, Vec(3, -0.3f, 2.5f), Vec(2, 0.4f, 1));
    ASSERT_TRUE(area.well.load(well));
    Place(area.well, Vec(-2.5f, 0, 2.5f));
    area.applyLevel();
    Pose(area.animalSector()->animals[0].body, Vec(0, 0, 0));
    area.hyena.reset();  // parked far above the view

    ASSERT_TRUE(SVGame::HumanModels.addNew()->load(animated[1]));
    addClip(SVGame::HumanModels[0], animated[1]);
    ASSERT_TRUE(world.boat.body.load(animated[2]));
    addClip(world.boat.body, animated[2]);
    for (Vec v : {Vec(3, 0, -6), Vec(4, 0, -4), Vec(5, 0, 0), Vec(6, 0, 4)}) world.boat.route.points.add(v);
    world.boat.route.buildSamples();
    ASSERT_TRUE(world.harbour.load(pier));
    world.init();
    Pose(world.boat.body, world.boat.body.position);
    world.tourists[0].state = 1;  // walking: drawn; the others wait at the gate
    Pose(world.tourists[0].body, Vec(-1, 0, 4));
    ClearInstances();
  }

  // The world's solid pass collected; the static objects' materials in the order of their
  // groups, and the animated skeletons in the order of theirs.
  void collect(std::vector<const Material*>& statics, std::vector<const AnimatedSkeleton*>& skinned) {
    TheRenderer.pass = RENDER_COLLECT;
    world.draw();
    TheRenderer.pass = 0;
    for (Int i = 0; i < SolidInstances.count; i++)
      statics.push_back(reinterpret_cast<const Material*>(SolidInstances[i].key));
    for (Int i = 0; i < SkinnedSolidInstances.count; i++)
      skinned.push_back(reinterpret_cast<const AnimatedSkeleton*>(SkinnedSolidInstances[i].key));
  }

  static const Material* MaterialOf(const ObjStatic& o) { return o.mesh->parts[0].materials[0].material; }

  TestSupport::Picture BackBuffer() {
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(D3DDevice->GetBackBuffer(0, 0, 0, &back), D3D_OK);
    TestSupport::Picture p = TestSupport::ReadPicture(back);
    if (back) back->Release();
    return p;
  }
};

TEST_F(ParkShot, FixtureParkMatchesTheReference) {
  std::vector<const Material*> statics;
  std::vector<const AnimatedSkeleton*> skinned;
  collect(statics, skinned);

  // Scenery, the area's building, its plant, its harbour, its well; the scenery box behind the
  // camera, the empty-type sector's plant and the main harbour far away are not there.
  Area& area = world.areas[0];
  const std::vector<const Material*> wantStatics = {
      MaterialOf(world.scenery[0]), MaterialOf(area.levels[0].building),
      MaterialOf(area.levels[0].sectors[1].plants[0].states[0].meshes[0]), MaterialOf(area.harbour),
      MaterialOf(area.well)};
  EXPECT_EQ(statics, wantStatics);
  Int pen = 0;
  for (Int i = 0; i < SolidInstances.count; i++)
    if (SolidInstances[i].key == uintptr_t(MaterialOf(area.levels[0].building)))
      pen += SolidInstances[i].elms[0].elms.count;
  EXPECT_EQ(pen, 1) << "only the building: the pen-box scenery is behind the camera";
  // The animal (area), the walking tourist, then the boat.
  const std::vector<const AnimatedSkeleton*> wantSkinned = {area.animalSector()->animals[0].body.skeleton,
                                                            world.tourists[0].body.skeleton,
                                                            world.boat.body.skeleton};
  EXPECT_EQ(skinned, wantSkinned);

  D.clear(Color(40, 60, 90, 255));
  TheRenderer.pass = RENDER_SOLID;
  D.depthWrite(true);
  D.depthFunc(D3DCMP_LESSEQUAL);
  DrawInstances();
  TheRenderer.pass = 0;
  EXPECT_TRUE(TestSupport::MatchesReference(BackBuffer(), OE_TEST_DIR "/park_fixture.png"));
}

TEST_F(ParkShot, InactiveAreasAndHiddenPartsDrawNothing) {
  std::vector<const Material*> statics;
  std::vector<const AnimatedSkeleton*> skinned;
  world.areas[0].active = 0;
  world.tourists[0].state = 0;
  world.boat.placed = 0;
  collect(statics, skinned);
  EXPECT_EQ(statics, std::vector<const Material*>{MaterialOf(world.scenery[0])});
  EXPECT_TRUE(skinned.empty());

  // The shadow pass of a placed, active area: building, sectors, harbour and well.
  ClearInstances();
  world.areas[0].active = 1;
  TheRenderer.pass = RENDER_COLLECT;
  world.drawShadows();
  TheRenderer.pass = 0;
  EXPECT_GT(ShadowListInstances.count + SkinnedShadowListInstances.count, 0);
}

TEST_F(ParkShot, DucksAndFishDrawOnlyAboveTheLowestProfile) {
  // Loaded as the loader does (one mesh each, shared by the copies) and set in the view.
  ASSERT_TRUE(world.ducks[0].load(files.box("duck", Vec4(0.95f, 0.9f, 0.2f, 1), 0.3f)));
  ASSERT_TRUE(world.fish[0].load(files.box("fish", Vec4(0.9f, 0.4f, 0.1f, 1), 0.2f)));
  for (Int i = 1; i < WORLD_DUCKS; i++) world.ducks[i] = world.ducks[0];
  for (Int i = 1; i < WORLD_FISH; i++) world.fish[i] = world.fish[0];
  for (Int i = 0; i < WORLD_DUCKS; i++) world.ducks[i].setPosition(Vec(-2 + float(i), 0, 1));
  for (Int i = 0; i < WORLD_FISH; i++) world.fish[i].setPosition(Vec(-2 + 0.5f * float(i), -0.3f, 0));
  // The instances drawn with a material.
  auto drawn = [](const Material* m) {
    Int n = 0;
    for (Int i = 0; i < SolidInstances.count; i++)
      if (SolidInstances[i].key == uintptr_t(m))
        for (Int k = 0; k < SolidInstances[i].elms.count; k++) n += SolidInstances[i].elms[k].elms.count;
    return n;
  };
  const Int savedProfile = SVGame::Settings.gfxProfile;
  for (Int profile : {0, 1, 2}) {
    SCOPED_TRACE(profile);
    SVGame::Settings.gfxProfile = profile;
    ClearInstances();
    std::vector<const Material*> statics;
    std::vector<const AnimatedSkeleton*> skinned;
    collect(statics, skinned);
    EXPECT_EQ(drawn(MaterialOf(world.ducks[0])), profile ? WORLD_DUCKS : 0);
    EXPECT_EQ(drawn(MaterialOf(world.fish[0])), profile ? WORLD_FISH : 0);
    EXPECT_EQ(drawn(MaterialOf(world.scenery[0])), 1) << "the rest of the park draws at every profile";
  }
  SVGame::Settings.gfxProfile = savedProfile;
}

TEST_F(ParkShot, HighlightedObjectDrawsWithItsHighlightMaterial) {
  ObjStatic& well = world.areas[0].well;
  well.highlighted = 1;
  std::vector<const Material*> statics;
  std::vector<const AnimatedSkeleton*> skinned;
  collect(statics, skinned);
  EXPECT_EQ(statics.back(), &well.highlightMaterial);  // the well's part under the override
  EXPECT_EQ(std::count(statics.begin(), statics.end(), MaterialOf(well)), 0);
  EXPECT_EQ(DrawMaterialOverride, nullptr);  // set back after the draw
  // Without a source material the object draws with its own.
  ClearInstances();
  statics.clear();
  skinned.clear();
  well.sourceMaterial.clear();
  collect(statics, skinned);
  EXPECT_EQ(statics.back(), MaterialOf(well));
}

TEST_F(ParkShot, ProgressBarLeavesItsFillAlphaByTheFraction) {
  SVGame::ProgressBar bar;
  bar.size = Vec2(0.06f, 0.01f);
  bar.fillColor = Color(10, 20, 30, 255);
  bar.value = 1;
  bar.max = 2;
  SVGame::DrawProgressBar(bar);  // not visible: nothing
  EXPECT_EQ(bar.fillColor.a, 255);
  bar.visible = bar.hasBorder = 1;
  bar.border = 0.001f;
  SVGame::DrawProgressBar(bar);
  EXPECT_EQ(bar.fillColor.a, 191);
  bar.max = 0;  // counts as the value: an empty bar
  SVGame::DrawProgressBar(bar);
  EXPECT_EQ(bar.fillColor.a, 127);
}

TEST_F(ParkShot, PointRectanglesAndHits) {
  AreaSector& plants = *world.areas[0].plantSector();
  // Without offsets: the projected 20 x 20 square, the same from two camera yaws a quarter
  // turn apart (the square is turned onto itself).
  Vec2 tl[2], br[2];
  for (Int k = 0; k < 2; k++) {
    Camera cam;
    cam.setSpherical(Vec(2.5f, 0, -2), float(k) * PI / 2, PI / 2, 0, 60).set();
    plants.pointRect(0, tl[k], br[k]);
    EXPECT_LT(tl[k].x, br[k].x);
    EXPECT_GT(tl[k].y, br[k].y);
  }
  for (Int k = 0; k < 1; k++) {
    EXPECT_NEAR(tl[0].x, tl[1].x, 1e-4f);
    EXPECT_NEAR(tl[0].y, tl[1].y, 1e-4f);
    EXPECT_NEAR(br[0].x, br[1].x, 1e-4f);
    EXPECT_NEAR(br[0].y, br[1].y, 1e-4f);
  }

  // With offsets, two overlapping points and a plant's care icon over them: the point wins,
  // and of the points the first.
  Camera cam;
  cam.setSpherical(Vec(0, 0, 0), 0, 0.6f, 0, 12).set();
  plants.points.add(Vec(2.5f, 0, -2));
  for (Int i = 0; i < 2; i++) {
    plants.iconTopLeft.add(Vec2(-0.1f, 0.1f));
    plants.iconBottomRight.add(Vec2(0.1f, -0.1f));
  }
  const Vec2 at = PosToScreen(Vec(2.5f, 0, -2));
  Plant& p = plants.plants[0];
  Image img;
  ASSERT_TRUE(img.create(8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1));
  p.careIcon.image = &img;
  p.careIcon.right = p.careIcon.bottom = 1;
  p.careIcon.x = at.x;
  p.careIcon.y = at.y;
  p.careNeeded = 1;
  EXPECT_EQ(plants.hitTest(at), 0);
  EXPECT_EQ(plants.hitTest(at + Vec2(0.5f, 0.5f)), -1);
  // Off the point rectangles but on the icon: the plant.
  plants.iconTopLeft.clear();
  plants.iconBottomRight.clear();
  plants.points[0] = plants.points[1] = Vec(50, 0, 50);
  EXPECT_EQ(plants.hitTest(at), 0);
  p.careNeeded = 0;
  EXPECT_EQ(plants.hitTest(at), -1);
  SVGame::Cursor.mousePos = at;
  EXPECT_FALSE(plants.hitPlantIcon(0));
  p.careNeeded = 1;
  EXPECT_TRUE(plants.hitPlantIcon(0));
  EXPECT_FALSE(plants.hitPlantIcon(5));
  p.careIcon.image = nullptr;
}

}  // namespace
