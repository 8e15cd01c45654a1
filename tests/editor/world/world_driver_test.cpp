// The world editor's per-frame driver on the offscreen device: the cursor from the mouse ray
// against the ground, the loaded rectangle following the camera, picking with the ray, and
// taking back the undo step.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/world/heightmap.h"
#include "editor/world/object_mode.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/render/instances.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/editor/world/one_view.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// A terrain of heights h(x, z) in world units over the area's samples.
template <typename F>
void Terrain(Area& a, F h) {
  const Int res = WorldEdit.settings.heightmapRes;
  const float s = WorldEdit.settings.areaSize;
  delete a.heightmap;
  a.heightmap = new Heightmap;
  a.heightmap->heights.createSoft(res, res, IMAGE_F32);
  for (Int y = 0; y < res; y++)
    for (Int x = 0; x < res; x++) {
      const float wx = (float(a.x) + float(x) / float(res - 1)) * s;
      const float wz = (float(a.y) + float(y) / float(res - 1)) * s;
      a.heightmap->heights.setPixelF(UInt(x), UInt(y), h(wx, wz) / s);
    }
}

float Hill(float x, float z) { return 4 + 3 * std::sin(x * 0.05f) + 2 * std::cos(z * 0.07f); }

}  // namespace

class WorldDriverTest : public EditorDisplayTest {
 protected:
  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    WorldEdit.openWorld(Str(), EngineName(dir / "Session"));
    WorldEdit.settings.areaSize = 64;
    WorldEdit.settings.heightmapRes = 33;
    SetMode(2);
    // One view over the whole area, looking down at its target.
    ShowOneView(100);
    look(Vec(40, 0, 40));
  }
  void TearDown() override {
    TheGui.underMouse = nullptr;
    TheMouse.buttons[0] = 0;
    TheKeyboard.ctrl = false;
    WorldEdit.views.selected = -1;
    WorldEdit.setFolders(Str(), Str());
    SetMode(-1);
    EditorDisplayTest::TearDown();
  }
  Viewport4::View& view() { return WorldEdit.views.views[0]; }
  void look(const Vec& at) { view().camera.setSpherical(at, 0.3f, -0.7f, 0, 30); }
  Vec2 centre() { return (view().viewport.rect.min + view().viewport.rect.max) / 2; }
  // One frame of the driver with the mouse at p over the view (or over nothing).
  void frame(const Vec2& p, Bool over = true, Bool click = false) {
    TheMouse.pos = p;
    TheGui.underMouse = over ? &view().viewport : nullptr;
    TheMouse.buttons[0] = click ? Byte(KEY_PUSHED | KEY_ON) : 0;
    WorldEdit.update();
    TheMouse.buttons[0] = 0;
  }
};

TEST_F(WorldDriverTest, CursorFollowsTheGroundAlongTheMouseRay) {
  frame(centre());  // loads the areas around the target
  for (Int y = -1; y <= 1; y++)
    for (Int x = -1; x <= 1; x++) Terrain(*WorldEdit.areaFind(VecI2(x, y)), Hill);
  const float sample = 64.0f / 32;
  const Vec2 points[] = {centre(), centre() + Vec2(0.3f, 0.2f), centre() + Vec2(-0.5f, -0.3f)};
  for (const Vec2& p : points) {
    frame(p);
    ASSERT_TRUE(WorldEdit.cursorValid) << p.x << "," << p.y;
    const Vec c = WorldEdit.cursorPos;
    EXPECT_NEAR(c.y, WorldEdit.heightAt(c), 1e-4f) << "on the ground";
    // On the ray through the mouse: the camera, the cursor and a point further along line up.
    Vec o, d;
    ASSERT_TRUE(WorldEdit.viewRay(view(), p, o, d));
    const Vec along = o + d * Dist(o, c);
    EXPECT_LT(Dist(along, c), sample / 32) << "within a small fraction of a sample";
    EXPECT_EQ(WorldEdit.cursorArea, WorldEdit.areaAt(c));
  }
  EXPECT_TRUE(WorldEdit.cursorOverView);
  frame(centre(), false);
  EXPECT_FALSE(WorldEdit.cursorOverView);
  EXPECT_FALSE(WorldEdit.cursorValid);
}

TEST_F(WorldDriverTest, LoadedRectangleFollowsTheCameraAndSavesWhatLeaves) {
  frame(centre());
  // 100 around (40, 40): areas -1 .. 2.
  EXPECT_EQ(WorldEdit.loadedRect.min, VecI2(-1, -1));
  EXPECT_EQ(WorldEdit.loadedRect.max, VecI2(2, 2));
  Area& a = *WorldEdit.areaFind(VecI2(-1, 0));
  EXPECT_TRUE(a.loaded);
  a.changed(false, nullptr);
  look(Vec(400, 0, 40));
  frame(centre());
  EXPECT_EQ(WorldEdit.loadedRect.min, VecI2(4, -1));
  EXPECT_FALSE(a.loaded) << "left the rectangle";
  EXPECT_FALSE(a.modified) << "saved first";
  EXPECT_TRUE(FileExists(WorldEdit.tempFolder + u"/Area/-1, 0"));
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(7, 2))->loaded);
  EXPECT_FALSE(FileExists(WorldEdit.tempFolder + u"/Area/0, 0")) << "unchanged areas are not written";
}

TEST_F(WorldDriverTest, ClickPicksTheNearestObjectUnderTheMouse) {
  WorldEdit.setEditMode(1);
  frame(centre());
  Mesh box;
  box.box = Box(Vec(-1, 0, -1), Vec(1, 2, 1));
  auto place = [&](const Vec& p) {
    WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    o.matrix.pos = p;
    o.mesh.mesh = &box;  // not a cache element
    o.attach(false);
    return &o;
  };
  WorldObject* target = place(Vec(40, 0, 40));
  WorldObject* behind = place(Vec(40, -6, 40));  // under the first along the ray
  WorldObject* aside = place(Vec(10, 0, 70));
  frame(centre(), true, true);
  EXPECT_TRUE(target->selected);
  EXPECT_FALSE(behind->selected) << "the nearest hit only";
  WorldEdit.setSelected(aside, true);
  frame(centre(), true, true);
  EXPECT_FALSE(aside->selected) << "a plain click deselects the others";
  ASSERT_EQ(WorldEdit.selection.count, 1);

  // Ctrl toggles.
  TheKeyboard.ctrl = true;
  frame(centre(), true, true);
  EXPECT_FALSE(target->selected);
  frame(centre(), true, true);
  EXPECT_TRUE(target->selected);
  TheKeyboard.ctrl = false;

  // A click on nothing deselects all; outside the object mode a click picks nothing.
  frame(centre() + Vec2(0.6f, 0.5f), true, true);
  EXPECT_EQ(WorldEdit.selection.count, 0);
  WorldEdit.setEditMode(0);
  frame(centre(), true, true);
  EXPECT_FALSE(target->selected);
  for (WorldObject* o : {target, behind, aside}) o->mesh.mesh = nullptr;
}

TEST_F(WorldDriverTest, UndoPutsTheAreaCopiesBack) {
  frame(centre());
  Area& a = *WorldEdit.areaFind(VecI2(0, 0));
  Terrain(a, [](float, float) { return 2.0f; });
  WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
  o.matrix.pos = Vec(10, 2, 10);
  o.attach(false);
  WorldEdit.setSelected(&o, true);
  WorldEdit.beginObjectEdit();
  o.setPosition(Vec(80, 2, 10));  // into the next area
  ASSERT_EQ(WorldEdit.areaCopies.count, 2);
  EXPECT_EQ(a.objects.count, 0);

  WorldEdit.undo();
  EXPECT_EQ(WorldEdit.areaCopies.count, 0) << "the step ended";
  EXPECT_EQ(WorldEdit.selection.count, 0);
  ASSERT_EQ(a.objects.count, 1);
  EXPECT_FLOAT_EQ(a.objects[0]->matrix.pos.x, 10);
  EXPECT_EQ(WorldEdit.areaFind(VecI2(1, 0))->objects.count, 0);
  EXPECT_EQ(WorldEdit.worldObjects.count(), 1);
  EXPECT_TRUE(a.modified);
  EXPECT_TRUE(a.loaded);
}

namespace {

std::vector<const Area*> Submitted;

}  // namespace

TEST_F(WorldDriverTest, OnlyLoadedAreasInTheFrustumAreSubmittedAsKindSeven) {
  frame(centre(), false);
  _Memc<Area*> loaded;
  for (Int y = WorldEdit.loadedRect.min.y; y <= WorldEdit.loadedRect.max.y; y++)
    for (Int x = WorldEdit.loadedRect.min.x; x <= WorldEdit.loadedRect.max.x; x++)
      if (Area* a = WorldEdit.areaFind(VecI2(x, y))) loaded.add(a);
  ASSERT_EQ(loaded.count, 16);
  WorldEdit.areaGet(VecI2(0, -5));  // in the grid, not loaded
  void (*previous)(const void*) = EditorAreaDraw;
  EditorAreaDraw = [](const void* a) { Submitted.push_back(static_cast<const Area*>(a)); };
  Submitted.clear();
  D.beginScene();
  TheGui.draw();
  D.endScene();
  EditorAreaDraw = previous;
  ASSERT_FALSE(Submitted.empty());
  EXPECT_LT(Submitted.size(), size_t(loaded.count)) << "areas behind the camera are left out";
  Bool middle = false;
  for (const Area* a : Submitted) {
    EXPECT_TRUE(a->loaded) << a->x << "," << a->y;
    middle |= a->xy() == VecI2(0, 0);
  }
  EXPECT_TRUE(middle) << "the area under the camera's target";
  // Turned the other way, the camera sees other areas.
  const std::vector<const Area*> before = Submitted;
  view().camera.setSpherical(Vec(40, 0, 40), 0.3f + 3.14159f, -0.7f, 0, 30);
  EditorAreaDraw = [](const void* a) { Submitted.push_back(static_cast<const Area*>(a)); };
  Submitted.clear();
  D.beginScene();
  TheGui.draw();
  D.endScene();
  EditorAreaDraw = previous;
  EXPECT_NE(Submitted, before);
}

// The driver moves the view the mouse uses: Shift with the middle button over the ground (the
// target's height stays), the wheel zooms; the loaded areas follow the target. The views'
// lock comes from "WE View/Lock Views".
TEST_F(WorldDriverTest, MouseMovesTheCameraOverTheGround) {
  frame(centre());
  TheGui.mouseFocus = TheGui.underMouse = &view().viewport;
  TheKeyboard.shift = true;
  TheMouse.buttons[2] = KEY_ON;
  TheMouse.smoothed = Vec2(0.4f, 0.3f);
  const Camera before = view().camera;
  const RectI loaded = WorldEdit.loadedRect;
  for (Int i = 0; i < 20; i++) WorldEdit.update();
  EXPECT_EQ(WorldEdit.views.active, 1);
  EXPECT_EQ(view().camera.at.y, before.at.y);
  EXPECT_GT(Dist(view().camera.at, before.at), 10.0f);
  EXPECT_EQ(view().camera.yaw, before.yaw);
  EXPECT_NE(WorldEdit.loadedRect.min.x + WorldEdit.loadedRect.min.y * 1000, loaded.min.x + loaded.min.y * 1000)
      << "the areas follow the camera";
  TheMouse.buttons[2] = 0;
  TheKeyboard.shift = false;
  TheMouse.smoothed = Vec2(0, 0);
  TheMouse.wheel = 1;
  const float dist = view().camera.dist;
  WorldEdit.update();
  TheMouse.wheel = 0;
  EXPECT_EQ(WorldEdit.views.active, 0);
  EXPECT_NEAR(view().camera.dist, dist / 1.3f, 1e-3f);
  TheGui.mouseFocus = nullptr;
  MainMenu.set(u"WE View/Lock Views", true);
  TheGui.update();  // the item's call comes with the GUI's update
  EXPECT_EQ(WorldEdit.views.locked, 1);
  MainMenu.set(u"WE View/Lock Views", false);
  TheGui.update();
  EXPECT_EQ(WorldEdit.views.locked, 0);
  TheGui.mouseFocus = nullptr;
}

// In the object mode the right button held over a view moves the selected objects with the
// mouse over the ground, each keeping its height above it; with Ctrl up and down; one undo
// step puts them back. Unselected objects stay.
TEST_F(WorldDriverTest, RightDragMovesTheSelectedObjects) {
  WorldEdit.setEditMode(1);
  frame(centre());
  for (Int y = -1; y <= 1; y++)
    for (Int x = -1; x <= 1; x++) Terrain(*WorldEdit.areaFind(VecI2(x, y)), Hill);
  auto place = [&](const Vec& p) {
    WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    o.matrix.pos = Vec(p.x, WorldEdit.heightAt(p) + p.y, p.z);
    o.attach(false);
    return &o;
  };
  WorldObject* a = place(Vec(40, 1, 40));
  WorldObject* b = place(Vec(30, 0, 45));
  WorldObject* still = place(Vec(50, 0, 30));
  WorldEdit.setSelected(a, true);
  WorldEdit.setSelected(b, true);
  const Vec a0 = a->matrix.pos, b0 = b->matrix.pos, s0 = still->matrix.pos;
  auto drag = [&](const Vec2& move, Int frames) {
    TheGui.underMouse = TheGui.mouseFocus = &view().viewport;
    for (Int i = 0; i <= frames; i++) {
      TheMouse.pos = centre();
      TheMouse.delta = i ? move : Vec2(0, 0);
      TheMouse.buttons[1] = Byte(KEY_ON | (i ? 0 : KEY_PUSHED));
      WorldEdit.update();
    }
    TheMouse.buttons[1] = 0;
    TheMouse.delta = Vec2(0, 0);
    WorldEdit.update();
  };
  drag(Vec2(0.05f, 0), 4);
  const Vec da = a->matrix.pos - a0, db = b->matrix.pos - b0;
  EXPECT_GT(Vec2(da.x, da.z).length(), 1.0f) << "moved with the mouse";
  EXPECT_NEAR(da.x, db.x, 1e-4f) << "both by the same move";
  EXPECT_NEAR(da.z, db.z, 1e-4f);
  EXPECT_NEAR(a->matrix.pos.y - WorldEdit.heightAt(a->matrix.pos), 1, 1e-3f) << "its height above the ground kept";
  EXPECT_NEAR(b->matrix.pos.y, WorldEdit.heightAt(b->matrix.pos), 1e-3f);
  EXPECT_EQ(Dist(still->matrix.pos, s0), 0);

  const Vec a1 = a->matrix.pos;
  TheKeyboard.ctrl = true;
  drag(Vec2(0, 0.05f), 3);
  TheKeyboard.ctrl = false;
  EXPECT_FLOAT_EQ(a->matrix.pos.x, a1.x);
  EXPECT_FLOAT_EQ(a->matrix.pos.z, a1.z);
  EXPECT_GT(a->matrix.pos.y, a1.y + 0.5f) << "Ctrl: up";

  WorldEdit.undo();
  bool found = false;
  for (Int i = 0; i < WorldEdit.areaFind(VecI2(0, 0))->objects.count; i++) {
    const WorldObject* o = WorldEdit.areaFind(VecI2(0, 0))->objects[i];
    found |= Dist(o->matrix.pos, a1) < 1e-3f;
  }
  EXPECT_TRUE(found) << "one undo step: the vertical move taken back";
  TheGui.mouseFocus = nullptr;
}
