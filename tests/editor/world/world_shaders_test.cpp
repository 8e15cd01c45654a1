// The world editor's technique hook and view options on the offscreen device.

#include <gtest/gtest.h>

#include "editor/world/brush.h"
#include "editor/world/color_brush.h"
#include "editor/world/material_brush.h"
#include "editor/world/height_brush.h"
#include "editor/world/heightmap.h"
#include "editor/sync/sync_message.h"
#include "engine/mesh/object.h"
#include "editor/world/world_editor.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader.h"
#include "engine/math/box.h"
#include "engine/render/renderer.h"
#include "tests/editor/suite/editor_display_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

ShaderTech* Tech(const char* name) {
  return name ? ShaderCache.require(u"World Editor")->getTech(reinterpret_cast<const Char8*>(name)) : nullptr;
}

}  // namespace

class WorldShadersTest : public EditorDisplayTest {
 protected:
  void TearDown() override {
    WorldEdit.reset();
    WorldEdit.setEditMode(-1);
    Brush.hide();
    Brush.shapeTabs.set(0, true);
    HeightBrush.setMode(-1);
    ViewTextures = ViewNoMaterial = true;
    ViewMaterialCount = false;
    WorldEdit.brushTech = WorldEdit.brushOutlineTech = nullptr;
    EditorDisplayTest::TearDown();
  }
};

TEST_F(WorldShadersTest, TheHookPicksTheViewColours) {
  Material m;
  const Material* none[4] = {nullptr, nullptr, nullptr, nullptr};
  const Material* one[4] = {&m, nullptr, nullptr, nullptr};
  const Material* two[4] = {&m, &m, nullptr, nullptr};
  const Material* three[4] = {&m, &m, &m, nullptr};
  constexpr UInt POS_NRM = 3, COLOUR = 1u << 29;
  const struct {
    Bool textures, noMaterial, count;
    Int mode;
    const Material* const* materials;
    UInt flags;
    const char* tech;  // null: nothing drawn; "default" the engine's own
  } cases[] = {
      {false, true, false, 0, one, POS_NRM, "White"},
      {false, true, false, 2, one, POS_NRM | COLOUR, "WhiteVtx"},
      {false, true, false, 3, none, POS_NRM, "White"},
      {false, true, false, 4, one, POS_NRM, nullptr},
      {false, true, false, 9, one, POS_NRM, nullptr},
      {true, false, false, 0, none, POS_NRM, nullptr},  // no first material, not shown
      {true, true, true, 0, none, POS_NRM, "White"},
      {true, true, true, 0, one, POS_NRM, "Green"},
      {true, true, true, 2, two, POS_NRM, "Yellow"},
      {true, true, true, 3, three, POS_NRM, "Red"},
      {true, true, true, 4, two, POS_NRM, nullptr},
      {true, true, false, 0, one, POS_NRM, "default"},
  };
  for (const auto& c : cases) {
    ViewTextures = c.textures;
    ViewNoMaterial = c.noMaterial;
    ViewMaterialCount = c.count;
    ShaderTech* want = c.tech && std::string(c.tech) == "default" ? GetDefaultShader(c.mode, c.materials, c.flags, 0, 0)
                                                                   : Tech(c.tech);
    EXPECT_EQ(GetWorldEditorShader(c.mode, c.materials, c.flags, 0, 0), want)
        << c.textures << c.noMaterial << c.count << " mode " << c.mode << " " << (c.tech ? c.tech : "none");
  }
  // The blend pass draws the brush overlay; its outline for a null fourth and a true fifth.
  WorldEdit.brushTech = Tech("Circle");
  WorldEdit.brushOutlineTech = Tech("CircleT");
  EXPECT_EQ(GetWorldEditorShader(9, one, POS_NRM, 0, 1), Tech("CircleT"));
  EXPECT_EQ(GetWorldEditorShader(9, one, POS_NRM, 0, 0), Tech("Circle"));
  EXPECT_EQ(GetWorldEditorShader(9, one, POS_NRM, 1, 1), Tech("Circle"));
}

TEST_F(WorldShadersTest, SetShadersPicksTheOverlayAndReselectsTheTerrain) {
  SetMode(2);
  const struct {
    Bool settings;
    Int shape, mode;
    Bool tool;
    const char* brush;
  } cases[] = {
      {true, 0, 0, true, "Circle"}, {true, 1, 3, false, "Square"}, {true, 2, 3, false, nullptr},
      {true, 0, 0, false, nullptr}, {false, 0, 1, false, "Grid"},  {false, 0, 2, false, "Grid"},
      {false, 0, 4, false, nullptr},
  };
  for (const auto& c : cases) {
    Brush.hidden = !c.settings;
    Brush.shapeTabs.selected = c.shape < 2 ? c.shape : -1;  // 2: no shape
    HeightBrush.setMode(c.tool ? 1 : -1);
    WorldEdit.curEditMode = c.mode;
    WorldEdit.setShaders();
    EXPECT_EQ(WorldEdit.brushTech, Tech(c.brush)) << c.shape << " " << c.mode;
    const std::string outline = c.brush ? std::string(c.brush) + "T" : "";
    EXPECT_EQ(WorldEdit.brushOutlineTech, Tech(c.brush ? outline.c_str() : nullptr));
  }
  // With "WE View/Textures" off the terrain's parts take "White", then the default again; the
  // hooks are back as they were.
  Area& a = *WorldEdit.areaGet(VecI2(1, 1));
  a.load();
  a.heightmap = new Heightmap;
  a.heightmap->mesh.create(1).parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  a.heightmap->mesh.setRender();
  MainMenu.set(u"WE View/Textures", false, true);
  MainMenu.set(u"WE View/Heightmaps with no Material", true, true);
  WorldEdit.setShaders();
  const MeshPart& part = a.heightmap->mesh.parts[0];
  EXPECT_EQ(part.tech[0], Tech("White"));
  // The views draw forward: its forward set draws "White" too, once (not again for further lights).
  ASSERT_NE(part.forwardSet, nullptr);
  for (ShaderTech* t : part.forwardSet->tech) EXPECT_EQ(t, Tech("White"));
  EXPECT_TRUE(part.forwardSet->unlit);
  EXPECT_EQ(D.meshTechHook, nullptr);
  // The number of materials shows in the forward views as well.
  MainMenu.set(u"WE View/Textures", true, true);
  MainMenu.set(u"WE View/Heightmaps number of Materials", true, true);
  WorldEdit.setShaders();
  ASSERT_NE(part.forwardSet, nullptr);
  EXPECT_EQ(part.forwardSet->tech[0], Tech("White")) << "no material: white";
  MainMenu.set(u"WE View/Heightmaps number of Materials", false, true);
  WorldEdit.setShaders();
  EXPECT_NE(a.heightmap->mesh.parts[0].tech[0], Tech("White"));
  ASSERT_NE(part.forwardSet, nullptr);
  EXPECT_NE(part.forwardSet->tech[0], Tech("White"));
  // The views draw forward whatever the main render type: the terrain has its forward set (without
  // it the terrain went to the blend list and only the overlay was drawn).
  EXPECT_FALSE(TheRenderer.usesForward());
  EXPECT_NE(a.heightmap->mesh.parts[0].forwardSet, nullptr);
}

TEST_F(WorldShadersTest, SwitchingEditModes) {
  SetMode(2);
  const Int waypoint = MainMenu.element(u"Waypoint");
  ASSERT_GE(waypoint, 0);
  WorldEdit.setEditMode(3);
  WorldEdit.setEditMode(3);  // the current mode: nothing
  EXPECT_FALSE(MainMenu.elms[waypoint].hidden) << "the waypoint mode shows its menu";
  WorldEdit.setEditMode(0);
  EXPECT_TRUE(MainMenu.elms[waypoint].hidden);
  for (Window* w : {static_cast<Window*>(&Brush), static_cast<Window*>(&HeightBrush), static_cast<Window*>(&MaterialBrush),
                    static_cast<Window*>(&ColorBrush)})
    EXPECT_FALSE(w->hidden) << "the heightmap mode shows the brush windows";
  WorldEdit.setEditMode(1);
  for (Window* w : {static_cast<Window*>(&Brush), static_cast<Window*>(&HeightBrush), static_cast<Window*>(&MaterialBrush),
                    static_cast<Window*>(&ColorBrush)})
    EXPECT_TRUE(w->hidden);
  EXPECT_FALSE(WorldEdit.imageTabs.hidden) << "the object mode shows the image tabs";
  EXPECT_EQ(WorldEdit.modeTabs.selected, 1);
  for (const char* item : {"World/Heightmap", "World/Objects", "World/Paths", "World/Waypoints", "World/Water"})
    EXPECT_EQ(MainMenu.get(Str(reinterpret_cast<const Char8*>(item))), std::string(item) == "World/Objects") << item;

  // Outside the list: current, no mode shown, every mode item off.
  WorldEdit.setEditMode(7);
  EXPECT_EQ(WorldEdit.curEditMode, 7);
  EXPECT_TRUE(WorldEdit.imageTabs.hidden) << "leaving the object mode hides them";
  for (const char* item : {"World/Heightmap", "World/Objects", "World/Paths", "World/Waypoints", "World/Water"})
    EXPECT_FALSE(MainMenu.get(Str(reinterpret_cast<const Char8*>(item)))) << item;

  // The frame's mode switch hides and shows the current mode (its menu) with the editor.
  WorldEdit.setEditMode(3);
  EXPECT_FALSE(MainMenu.elms[waypoint].hidden);
  SetMode(0);
  EXPECT_TRUE(MainMenu.elms[waypoint].hidden);
  SetMode(2);
  EXPECT_FALSE(MainMenu.elms[waypoint].hidden);

  // A mode tab chosen by the user switches too.
  WorldEdit.modeTabs.set(4, true);
  WorldEdit.modeTabs.func(WorldEdit.modeTabs.user);
  EXPECT_EQ(WorldEdit.curEditMode, 4);
}
