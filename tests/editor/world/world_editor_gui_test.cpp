// The world editor on the editor frame: its creation step, showing and hiding, edit modes,
// the cursor information and the object-type look-up.

#include <gtest/gtest.h>

#include <string>

#include "editor/frame/editor_mode.h"
#include "editor/world/brush.h"
#include "editor/world/color_brush.h"
#include "editor/world/material_brush.h"
#include "editor/world/height_brush.h"
#include "editor/world/object_mode.h"
#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "editor/world/world_editor.h"
#include "engine/core/enum.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::vector<std::string> Lines() {
  _Memc<Str> lines;
  WorldEdit.infoLines(lines);
  std::vector<std::string> out;
  for (Int i = 0; i < lines.count; i++) out.push_back(OS::Utf16ToUtf8(lines[i].data));
  return out;
}

Bool Hidden(const Char* element) { return MainMenu.elms[MainMenu.element(element)].hidden; }

}  // namespace

class WorldEditorTest : public EditorTest {
 protected:
  void TearDown() override {
    SetMode(-1);
    WorldEdit.setEditMode(-1);
    WorldEdit.cursorValid = false;
    WorldEdit.views.fpp = 0;
    WorldEdit.views.locked = 1;
    ExclusiveBrushTool(-1);
    EditorTest::TearDown();
  }
};

TEST_F(WorldEditorTest, CreationMakesEveryWindowTabAndMenuPath) {
  for (const char* path :
       {"World", "WE View", "WE Edit", "World/Heightmap", "World/Objects", "World/Paths", "World/Waypoints", "World/Water",
        "World/New", "World/Go To", "World/Mini Map", "World/Save", "WE View/Cursor Position Information",
        "WE View/Textures", "WE View/Heightmaps with no Material", "WE View/Heightmaps number of Materials",
        "WE View/Objects", "WE View/Detail Reduction/0", "WE View/Detail Reduction/5"})
    EXPECT_TRUE(MainMenu.exists(Str(reinterpret_cast<const Char8*>(path)))) << path;
  // The views start textured, with the heightmaps that have no material.
  EXPECT_TRUE(MainMenu.get(u"WE View/Textures"));
  EXPECT_TRUE(MainMenu.get(u"WE View/Heightmaps with no Material"));
  EXPECT_FALSE(MainMenu.get(u"WE View/Heightmaps number of Materials"));
  ASSERT_EQ(WorldEdit.editModes.count, 5);
  const EditMode* order[5] = {&ModeHeightmap, &ModeObject, &ModePath, &ModeWaypoint, &ModeWater};
  for (Int i = 0; i < 5; i++) EXPECT_EQ(WorldEdit.editModes[i], order[i]) << i;
  EXPECT_EQ(WorldEdit.modeTabs.tabs.count, 5);
  EXPECT_EQ(WorldEdit.curEditMode, -1);
  for (Window* w : {static_cast<Window*>(&WorldEdit.goTo), static_cast<Window*>(&WorldEdit.newWorldWindow),
                    static_cast<Window*>(&WorldEdit.miniMap), static_cast<Window*>(&WorldEdit.syncConnect),
                    static_cast<Window*>(&WorldEdit.syncRestore), static_cast<Window*>(&WorldEdit.sessions),
                    static_cast<Window*>(&WorldEdit.progressWindow)}) {
    EXPECT_NE(w->parent, nullptr);
    EXPECT_TRUE(w->hidden);
  }
  // Each mode's windows were made once, in index order; with the enum files at hand, one
  // "WE View/Objects/" item per object type.
  DeleteEditorSuite();
  SetDataFolder(Str(OE_BINARY_DIR "/Data/"));
  CreateEditorSuite();
  Enum* types = EnumCache.get(u"Enum/obj_type.enum");
  ASSERT_NE(types, nullptr);
  for (Int i = 0; i < types->count; i++)
    EXPECT_TRUE(MainMenu.exists(Str(u"WE View/Objects/") + Str(types->elements[i].name))) << types->elements[i].name;
  SetDataFolder(Str());
  // The object mode's own windows, hidden until used.
  for (Window* w : {static_cast<Window*>(&ObjPos), static_cast<Window*>(&ObjGrid)}) {
    EXPECT_NE(w->parent, nullptr);
    EXPECT_TRUE(w->hidden);
  }
}

TEST_F(WorldEditorTest, TheFrameShowsTheWorldEditorInModeTwoOnly) {
  for (Int to : {2, 1, 2, 0, 2, 4, -1}) {
    SetMode(to);
    const Bool shown = to == 2;
    for (const Char* e : {u"World", u"WE View", u"WE Edit"}) EXPECT_EQ(Hidden(e), !shown) << to;
    EXPECT_EQ(Bool(WorldEdit.custom.hidden), !shown) << to;
    EXPECT_EQ(Bool(WorldEdit.modeTabs.hidden), !shown) << to;
    EXPECT_EQ(Bool(WorldEdit.modeTabs.disabled), !shown) << to;
    EXPECT_EQ(Bool(WorldEdit.views.views[3].viewport.hidden), !shown) << to;
  }
  // Hiding takes the small windows with it.
  SetMode(2);
  WorldEdit.goTo.show();
  WorldEdit.miniMap.activate();
  WorldEdit.syncConnect.show();
  WorldEdit.syncRestore.activate();
  SetMode(1);
  EXPECT_TRUE(WorldEdit.goTo.hidden);
  EXPECT_TRUE(WorldEdit.miniMap.hidden);
  EXPECT_TRUE(WorldEdit.syncConnect.hidden);
  EXPECT_TRUE(WorldEdit.syncRestore.hidden);
}

// The two image buttons beside the view tabs are the views' switches of "WE View": a click
// turns its switch, and the menu's item and the button stay alike (their pictures show in the
// world editor's reference picture).
TEST_F(WorldEditorTest, TheImageButtonsSwitchLockViewsAndFirstPerson) {
  SetMode(2);
  const struct {
    const Char* item;
    Byte Viewport4::*flag;
  } switches[2] = {{u"WE View/Lock Views", &Viewport4::locked}, {u"WE View/First Person", &Viewport4::fpp}};
  for (Int i = 0; i < 2; i++) {
    ButtonImage& b = WorldEdit.imageButtons[i];
    ASSERT_FALSE(b.hidden);
    EXPECT_NE(b.desc.length, 0) << "button " << i << " says what it does";
    const Byte before = WorldEdit.views.*switches[i].flag;
    Click((b.rect.min + b.rect.max) / 2);
    EXPECT_NE(WorldEdit.views.*switches[i].flag, before) << "a click turns " << i;
    EXPECT_EQ(MainMenu.get(switches[i].item), WorldEdit.views.*switches[i].flag != 0);
    EXPECT_EQ(b.on != 0, WorldEdit.views.*switches[i].flag != 0);
    MainMenu.set(switches[i].item, before != 0);  // the menu turns it back, the button with it
    GuiFrame();                                    // (the item's call comes after a frame's update)
    EXPECT_EQ(WorldEdit.views.*switches[i].flag, before);
    EXPECT_EQ(b.on != 0, before != 0);
  }
}

// The progress window of a run lies over every other window: the mouse finds it there.
TEST_F(WorldEditorTest, TheProgressWindowLiesOverTheOtherWindows) {
  SetMode(2);
  WorldEdit.syncConnect.show();
  WorldEdit.syncRestore.activate();
  WorldEdit.progressWindow.show();
  const Rect& r = WorldEdit.progressWindow.rect;
  MoveTo((r.min + r.max) / 2);
  GuiFrame();
  ASSERT_NE(TheGui.underMouse, nullptr);
  EXPECT_TRUE(WorldEdit.progressWindow.hasAncestor(TheGui.underMouse)) << "the mouse is over the progress window";
  // Its bar lies inside it.
  const Rect& bar = WorldEdit.progressBar.rect;
  EXPECT_GE(bar.min.y, -WorldEdit.progressWindow.innerSize().y);
}

TEST_F(WorldEditorTest, TheMouseReachesTheMenuTabsAndViewsUnderTheCursorInformation) {
  SetMode(2);
  // A click on "WE View" opens its menu.
  const Menu::Elm& view = MainMenu.elms[MainMenu.element(u"WE View")];
  const Rect& bar = MainMenu.rect;
  Click(Vec2(bar.min.x + view.x + view.width / 2, (bar.min.y + bar.max.y) / 2));
  EXPECT_FALSE(view.menu.hidden) << "the menu opened";
  Tap(OS::DIK_ESCAPE);
  // The mouse over a view: the driver finds the cursor over it.
  const Viewport& v = WorldEdit.views.views[0].viewport;
  ASSERT_FALSE(v.hidden);
  MoveTo((v.rect.min + v.rect.max) / 2);
  GuiFrame();
  EXPECT_EQ(TheGui.underMouse, &v);
  EXPECT_TRUE(WorldEdit.cursorOverView);
  // The frame's mode tabs take the editor away.
  const Rect& model = ModeTabs.tab(1).rect;
  Click((model.min + model.max) / 2);
  EXPECT_EQ(CurrentMode(), 1);
}

// Below the view tabs' row the views take the mouse everywhere but under the modes' windows, in
// every edit mode, with one view and with four: no control of the editor lies over them (the two
// image buttons stood blank in the middle of the screen, over the point where new lakes, rivers
// and waypoints are made), and the one view fills the area the four share.
TEST_F(WorldEditorTest, TheViewsTakeTheMouseEverywhereBelowTheViewTabs) {
  SetMode(2);
  const float top = WorldEdit.tabs2.rect.min.y - 0.02f;
  for (Int mode = 0; mode < WorldEdit.editModes.count; mode++)
    for (const Int layout : {0, 1}) {
      // The mode's windows and controls, without the technique refresh (no display here).
      if (WorldEdit.curEditMode >= 0) WorldEdit.editModes[WorldEdit.curEditMode]->set(false);
      WorldEdit.curEditMode = mode;
      WorldEdit.editModes[mode]->set(true);
      WorldEdit.tabs2.set(layout);
      GuiFrame();
      // One view shows the last used of the four, which the mouse of the rounds before chose.
      if (layout)
        ASSERT_EQ(WorldEdit.views.selected, -1);
      else
        ASSERT_GE(WorldEdit.views.selected, 0);
      Int missed = 0;
      std::string first;
      for (float y = -D.h + 0.05f; y < top; y += 0.1f)
        for (float x = -D.w + 0.05f; x < D.w - 0.02f; x += 0.1f) {
          MoveTo(Vec2(x, y));
          GuiFrame();
          GuiObj* over = TheGui.underMouse;
          Bool reached = over && over->findParent(GO_WINDOW);
          for (const Viewport4::View& v : WorldEdit.views.views) reached |= over == &v.viewport;
          if (!reached && !missed++) first = std::to_string(x) + ", " + std::to_string(y);
        }
      EXPECT_EQ(missed, 0) << "mode " << mode << ", layout " << layout << ", first at " << first;
    }
  WorldEdit.editModes[WorldEdit.curEditMode]->set(false);
  WorldEdit.curEditMode = -1;
}

TEST_F(WorldEditorTest, TheHeightmapModeShowsItsMenuAndTheBrushSettings) {
  ASSERT_TRUE(MainMenu.exists(u"Heightmap/Affect Objects"));
  ASSERT_TRUE(MainMenu.exists(u"Heightmap/Affect Waypoints"));
  EXPECT_TRUE(Hidden(u"Heightmap")) << "hidden from creation on";
  SetMode(2);
  WorldEdit.setEditMode(0);
  EXPECT_FALSE(Hidden(u"Heightmap"));
  EXPECT_FALSE(Brush.hidden);
  EXPECT_FALSE(HeightBrush.hidden);
  SetMode(1);  // the editor hidden takes the mode's menu with it
  EXPECT_TRUE(Hidden(u"Heightmap"));
  SetMode(2);
  EXPECT_FALSE(Hidden(u"Heightmap"));
  WorldEdit.setEditMode(3);
  EXPECT_TRUE(Hidden(u"Heightmap"));
  EXPECT_TRUE(Brush.hidden);
  EXPECT_TRUE(HeightBrush.hidden);
  WorldEdit.setEditMode(-1);
}


TEST_F(WorldEditorTest, CursorInformationLines) {
  WorldEdit.cursorPos = Vec(1.5f, -2, 100.25f);
  WorldEdit.cursorArea = VecI2(0, 3);
  WorldEdit.pathBrushSize = 7;
  const struct {
    Bool info, valid, fpp, locked;
    Int mode;
    std::vector<std::string> lines;
  } cases[] = {
      {true, true, false, true, 0, {"Cursor: 1.500, -2.000, 100.250 (0, 3)"}},
      {true, false, false, true, 1, {"Cursor: "}},
      {false, true, false, false, 2, {"Unlocked", "Size: 7"}},
      {true, false, true, false, 2, {"Cursor: ", "Fpp", "Unlocked", "Size: 7"}},
      {false, false, false, true, 3, {}},
  };
  for (const auto& c : cases) {
    MainMenu.set(u"WE View/Cursor Position Information", c.info, true);
    WorldEdit.cursorValid = c.valid;
    WorldEdit.views.fpp = c.fpp;
    WorldEdit.views.locked = c.locked;
    WorldEdit.curEditMode = c.mode;
    EXPECT_EQ(Lines(), c.lines);
  }
  WorldEdit.curEditMode = -1;
}

TEST_F(WorldEditorTest, DetailReductionStaysWithinTheLevelsOfDetail) {
  EXPECT_EQ(WorldEdit.detailReduction, 0) << "full resolution at start";
  const struct {
    Int res, set, kept;
  } cases[] = {{129, 9, 5}, {129, 3, 3}, {65, 9, 4}, {17, 9, 2}, {17, -1, 0}};
  for (const auto& c : cases) {
    WorldEdit.settings.heightmapRes = c.res;
    WorldEdit.setDetailReduction(c.set);
    EXPECT_EQ(WorldEdit.detail(), c.kept) << c.res << " " << c.set;
    EXPECT_TRUE(MainMenu.get(Str(u"WE View/Detail Reduction/") + FormatInt(c.kept)));
  }
  // A smaller resolution after the setting: read back within its range.
  WorldEdit.settings.heightmapRes = 129;
  WorldEdit.setDetailReduction(5);
  WorldEdit.settings.heightmapRes = 33;
  EXPECT_EQ(WorldEdit.detail(), 3);
  WorldEdit.settings.reset();
  WorldEdit.settings.areaSize = 64;
  WorldEdit.detailReduction = 0;
}

TEST_F(WorldEditorTest, ObjectTypeIndexFromTheEnum) {
  TempFolder empty;
  WorldEdit.objTypeEnum = nullptr;
  SetDataFolder(EngineName(empty.path + "/"));
  EXPECT_EQ(WorldEdit.objTypeIndex(u"Animal"), -1) << "no enum";
  SetDataFolder(Str(OE_BINARY_DIR "/Data/"));
  Enum* e = nullptr;
  Int animal = WorldEdit.objTypeIndex(u"ANIMAL");
  e = WorldEdit.objTypeEnum;
  ASSERT_NE(e, nullptr);
  ASSERT_GT(e->count, 0);
  EXPECT_EQ(WorldEdit.objTypeIndex(Str(e->elements[0].name)), e->find(e->elements[0].name));
  EXPECT_EQ(animal, e->find("ANIMAL"));
  EXPECT_EQ(WorldEdit.objTypeIndex(u"no such type"), -1);
  EXPECT_TRUE(FileExistsOS(Str(OE_BINARY_DIR "/Data/Enum/_enums.h")));
  SetDataFolder(Str());
}

TEST_F(WorldEditorTest, ExclusiveBrushTools) {
  const struct {
    Int tool;
    Int height, colour, material;
    Bool buttons[3];
  } cases[] = {
      {0, 2, -1, -1, {false, false, false}},
      {1, -1, 4, -1, {false, false, false}},
      {2, -1, -1, 5, {false, false, false}},
      {4, -1, -1, -1, {false, true, false}},
  };
  for (const auto& c : cases) {
    Button* buttons[3] = {&MaterialBrush.scaleButton, &MaterialBrush.maxOneButton, &MaterialBrush.maxTwoButton};
    HeightBrush.setMode(2);
    ColorBrush.selected = 4;
    MaterialBrush.selected = 5;
    for (Button* b : buttons) b->set(true, true);
    ExclusiveBrushTool(c.tool);
    EXPECT_EQ(HeightBrush.selectedMode(), c.height) << c.tool;
    EXPECT_EQ(ColorBrush.selected, c.colour) << c.tool;
    EXPECT_EQ(MaterialBrush.selected, c.material) << c.tool;
    for (Int i = 0; i < 3; i++) EXPECT_EQ(Bool(buttons[i]->on), c.buttons[i]) << c.tool << " " << i;
    EXPECT_TRUE(BrushToolActive());
  }
  ExclusiveBrushTool(-1);
  EXPECT_FALSE(BrushToolActive());
}
