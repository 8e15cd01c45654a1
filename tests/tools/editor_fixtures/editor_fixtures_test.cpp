// editor_fixtures: every file the build wrote comes back through the engine's loaders with
// what the editors' tests rely on.
#include <gtest/gtest.h>

#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/core/enum.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_type.h"
#include "engine/graphics/material.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/object.h"
#include "engine/mesh/phys_body.h"
#include "engine/render/water.h"
#include "tests/support/no_mesh_techniques.h"

using namespace OE;

namespace {

// Gives each test a bare device and the fixtures as its data folder, then puts the global state
// back. GoogleTest calls TearDown even when an assertion in SetUp fails, so the hooks are restored
// in that case too.
class EditorFixtures : public ::testing::Test {
 protected:
  // The three hooks are copied while the fixture object is being built, which is before SetUp
  // replaces them.
  MeshTechHook meshHook = D.meshTechHook;
  ForwardSetHook forwardHook = D.forwardSetHook;
  BlendLightSetHook blendHook = D.blendLightSetHook;

  // The hooks must be in place before a test loads its first mesh, and the folder must be set
  // before any relative name such as Mesh/Box.mesh can be found.
  void SetUp() override {
    ASSERT_TRUE(AttachBareDevice());
    // No shader files are mounted: loaded parts choose no techniques.
    TestSupport::ChooseNoMeshTechniques();
    SetDataFolder(Str(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES "/")));
  }
  // The caches are global and go by name, so what one test loaded would still be there for the
  // next. They are emptied from the users down to what is used: objects refer to meshes and
  // bodies, meshes to materials.
  void TearDown() override {
    ClearObjectCache();
    ClearMeshCache();
    ClearMaterialCache();
    ClearPhysBodyCache();
    ClearEnumCache();
    SetDataFolder(Str());
    D.meshTechHook = meshHook;
    D.forwardSetHook = forwardHook;
    D.blendLightSetHook = blendHook;
  }
};

}  // namespace

TEST_F(EditorFixtures, MaterialsMeshesAndBodyLoad) {
  Material rock, grass;
  ASSERT_TRUE(rock.load(Str(u"Material/Rock.mtrl")));
  EXPECT_FALSE(rock.isGrass());
  EXPECT_NE(rock.base0.image, nullptr);
  ASSERT_TRUE(grass.load(Str(u"Material/Grass.mtrl")));
  EXPECT_TRUE(grass.isGrass());

  // Box is about one unit wide, Dense has to exceed 12000 vertices, and Huge has to be wider than
  // 65 units; its upper limit of 1000 is just a loose bound.
  const struct {
    const char16_t* file;
    Int minVtxs;
    float minExtent, maxExtent;  // of the box in x and z
  } meshes[] = {
      {u"Mesh/Box.mesh", 8, 0.9f, 1.1f},
      {u"Mesh/Dense.mesh", 12001, 4, 4.1f},
      {u"Mesh/Huge.mesh", 8, 65, 1000},
  };
  for (const auto& c : meshes) {
    Mesh m;
    ASSERT_TRUE(m.load(Str(c.file)));
    EXPECT_GE(m.vtxs(), c.minVtxs);
    ASSERT_GT(m.parts.count, 0);
    EXPECT_NE(m.parts[0].materials[0].material, nullptr) << "the material is found by its stored name";
    // Width and depth are each held to the limits on their own; the height is left free.
    for (float e : {m.box.max.x - m.box.min.x, m.box.max.z - m.box.min.z}) {
      EXPECT_GE(e, c.minExtent);
      EXPECT_LE(e, c.maxExtent);
    }
  }

  PhysBody body;
  ASSERT_TRUE(body.load(Str(u"Phys/Box.phys")));
  ASSERT_EQ(body.parts.count, 2);
  for (const PhysPart& p : {body.parts[0], body.parts[1]}) EXPECT_EQ(p.kind, PHYS_SHAPE);
  Box box;
  ASSERT_TRUE(body.getBox(box));
  EXPECT_NEAR(box.max.y, 1.5f, 1e-4f);
}

// The chain runs from Top through Middle to Base. Each value read from Top is set at a different
// level, so a break anywhere in the chain shows: access is its own, the scale comes from Middle
// and the mesh from Base.
TEST_F(EditorFixtures, ObjectsChainTheirBasesWithEveryParameterType) {
  Object top;
  ASSERT_TRUE(top.load(Str(u"Object/Top.obj")));
  EXPECT_TRUE(top.hasBase(Str(u"Object/Middle.obj")));
  EXPECT_TRUE(top.hasBase(Str(u"Object/Base.obj")));
  EXPECT_EQ(top.access, 2);
  EXPECT_NEAR(top.scale(), 2, 1e-4f) << "the middle's scale";
  EXPECT_NE(top.mesh.mesh, nullptr) << "the base's mesh";
  EXPECT_NE(top.physBody.body, nullptr);
  EXPECT_EQ(std::u16string(top.type.data), u"OBJ_STATIC");

  Object base;
  ASSERT_TRUE(base.load(Str(u"Object/Base.obj")));
  bool types[PARAM_NUM] = {};
  // Ticks off the type of each parameter, so a type added to the engine without a parameter in
  // Base.obj fails the loop below with its number.
  for (Int i = 0; i < base.params.count; i++) types[base.params[i].type] = true;
  for (UInt t = 0; t < PARAM_NUM; t++) EXPECT_TRUE(types[t]) << "parameter type " << t;
  const Param* kind = base.findParam(Str(u"kind"));
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(kind->enumType, nullptr);
  // KIND_LARGE is the second element, hence index 1. The parameter's text must give the same name,
  // which needs the enum it refers to to be loaded.
  EXPECT_EQ(kind->enumType->find("KIND_LARGE"), 1);
  EXPECT_EQ(std::u16string(kind->asText().data), u"KIND_LARGE");

  const struct {
    const char16_t* file;
    Byte access;
  } access[] = {{u"Object/Base.obj", 0}, {u"Object/Middle.obj", 1}, {u"Object/Top.obj", 2}, {u"Object/Grass.obj", 3}};
  for (const auto& a : access) {
    Object o;
    ASSERT_TRUE(o.load(Str(a.file)));
    EXPECT_EQ(o.access, a.access);
  }
  Object grass;
  ASSERT_TRUE(grass.load(Str(u"Object/Grass.obj")));
  ASSERT_NE(grass.material.material, nullptr);
  EXPECT_TRUE(grass.material->isGrass());
}

TEST_F(EditorFixtures, WaterMaterialAndImagesLoad) {
  WaterMaterial w;
  ASSERT_TRUE(w.load(Str(u"Water/Pond.wmtl")));
  EXPECT_NEAR(w.color.y, 0.45f, 1e-6f);
  EXPECT_NE(w.colorImg(), nullptr);
  w.del();

  // One picture for each of three pixel formats. Ramp is not square, so swapped sides would be
  // noticed.
  const struct {
    const char16_t* file;
    Int w, h;
    ImageType type;
  } images[] = {{u"Image/Pattern.gfx", 64, 64, IMAGE_I8}, {u"Image/Ramp.gfx", 64, 32, IMAGE_L8},
                {u"Image/Colour.gfx", 32, 32, IMAGE_R8G8B8}};
  for (const auto& c : images) {
    Image img;
    ASSERT_TRUE(img.load(Str(c.file)));
    EXPECT_EQ(img.w, c.w);
    EXPECT_EQ(img.h, c.h);
    EXPECT_EQ(img.type, c.type);
  }
  Image ramp;
  ASSERT_TRUE(ramp.load(Str(u"Image/Ramp.gfx")));
  ASSERT_TRUE(ramp.lock(LOCK_READ));
  // The ramp goes from black in column 0 to white in column 63. Comparing columns 20 and 40 shows
  // that it climbs in between and does not just jump at the end.
  EXPECT_EQ(ramp.color(0, 5).r, 0);
  EXPECT_EQ(ramp.color(63, 5).r, 255);
  EXPECT_LT(ramp.color(20, 5).r, ramp.color(40, 5).r);
  ramp.unlock();
}

TEST_F(EditorFixtures, TheWorldHasNineAreasOfOneLandscape) {
  using namespace OE::Edit;
  const Str edit(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES "/World/Savanna/Edit"));
  // This is the global editor, not a copy, which is why the test has to empty it at the end.
  WorldEditor& w = WorldEdit;
  ASSERT_TRUE(w.settings.load(edit + u"/Settings"));
  EXPECT_EQ(w.settings.areaSize, 32);
  // 33 samples span 32 units: one per unit, plus the closing one that lies on the neighbour's
  // border.
  EXPECT_EQ(w.settings.heightmapRes, 33);
  Heightmap* h[3][3] = {};
  float heaviest[4] = {0, 0, 0, 0};
  for (Int y = 0; y < 3; y++)
    for (Int x = 0; x < 3; x++) {
      Area& a = *w.areaGet(VecI2(x, y));
      ASSERT_TRUE(a.loadFile(edit)) << x << "," << y;
      ASSERT_NE(a.heightmap, nullptr);
      // The table is indexed row first, so h[0][1] is the area to the right of h[0][0] and h[2][1]
      // the one below h[1][1] in the grid.
      Heightmap& t = *(h[y][x] = a.heightmap);
      ASSERT_TRUE(t.valid());
      EXPECT_EQ(t.res(), 33);
      EXPECT_EQ(t.colours.type, IMAGE_R8G8B8);
      ASSERT_EQ(t.materials.count, 4);
      const char16_t* names[3] = {u"Material/Sand.mtrl", u"Material/Soil.mtrl", u"Material/Rock.mtrl"};
      // The pointers are compared, so the heightmap must share the cached material and not hold
      // one of its own. Slot 0 is not looked at, here or in the weights.
      for (Int i = 0; i < 3; i++) EXPECT_EQ(t.material(i + 1).material, MaterialCache.find(Str(names[i]))) << i;
      // One counter walks all 1089 samples: s 70 is column 4 of row 2. Each sample names three
      // material slots with a weight for each, and the highest weight a slot reaches in any of the
      // nine areas is kept.
      for (Int s = 0; s < 33 * 33; s++)
        for (Int k = 0; k < 3; k++) {
          const Int idx = t.index(s % 33, s / 33)[k];
          if (t.weight(s % 33, s / 33)[k] > heaviest[idx]) heaviest[idx] = t.weight(s % 33, s / 33)[k];
        }
    }
  for (Int i = 1; i < 4; i++) EXPECT_GT(heaviest[i], 0.5f) << "material " << i << " leads somewhere";
  // Neighbours share their border samples.
  for (Int i = 0; i < 33; i++) {
    // Column 32 is the last of an area and column 0 the first of the next, so both describe the
    // same line. They must be equal exactly, or the landscape would show a crack.
    EXPECT_EQ(h[0][0]->height(32, i), h[0][1]->height(0, i)) << i;
    EXPECT_EQ(h[1][1]->height(i, 32), h[2][1]->height(i, 0)) << i;
  }
  // The same border seen through the world lookup: the two points lie 0.02 apart on either side of
  // x 32, in the second row of areas.
  EXPECT_NEAR(w.heightAt(Vec2(31.99f, 40)), w.heightAt(Vec2(32.01f, 40)), 0.05f);
  // The editor outlives the test, so its areas and settings are dropped and the area size is set
  // to 64 for whatever runs next. The heightmap pointers in h are not used past this point.
  w.reset();
  w.settings.reset();
  w.settings.areaSize = 64;
}
