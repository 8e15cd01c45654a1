// A scripted run of the world editor over the fixture world on the offscreen device: the camera
// and the mouse move, the cursor lands on the terrain, areas load and unload with the loaded
// rectangle, only areas in the frustum are submitted as kind 7, a click selects the object
// under the mouse, and Undo restores an edited area's heightmap and objects.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/world/heightmap.h"
#include "engine/app/mouse.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/editor/world/one_view.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::vector<const Area*> Submitted;

}  // namespace

class WorldFixtureRun : public EditorDisplayTest {
 protected:
  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    const Str fixtures(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES));
    SetDataFolder(fixtures + u"/");
    WorldEdit.openWorld(fixtures + u"/World/Savanna", EngineName(dir / "Session"));
    ASSERT_EQ(WorldEdit.settings.areaSize, 32);
    SetMode(2);
    WorldEdit.setEditMode(1);
    ShowOneView(40);
  }
  void TearDown() override {
    TheGui.underMouse = nullptr;
    TheMouse.buttons[0] = 0;
    WorldEdit.views.selected = -1;
    WorldEdit.setEditMode(-1);  // no overlay technique left for the next test
    WorldEdit.del();
    SetMode(-1);
    EditorDisplayTest::TearDown();
  }
  Viewport4::View& view() { return WorldEdit.views.views[0]; }
  void look(const Vec2& xz, float pitch) {
    view().camera.setSpherical(Vec(xz.x, WorldEdit.heightAt(xz), xz.y), 0.4f, pitch, 0, 25);
  }
  Vec2 centre() { return (view().viewport.rect.min + view().viewport.rect.max) / 2; }
  void frame(const Vec2& p, Bool click = false) {
    TheMouse.pos = p;
    TheGui.underMouse = &view().viewport;
    TheMouse.buttons[0] = click ? Byte(KEY_PUSHED | KEY_ON) : 0;
    WorldEdit.update();
    TheMouse.buttons[0] = 0;
  }
  // The screen position of a world point in the view.
  Vec2 onScreen(const Vec& p) {
    const Camera camera = ActiveCamera;
    const Viewport& vp = view().viewport;
    D.view(vp.rect, vp.nearZ, vp.farZ, Vec2(vp.fov, vp.fov), vp.fovMode);
    view().camera.set();
    const Vec2 s = PosToScreen(p);
    camera.set();
    return s;
  }
  std::vector<const Area*> draw() {
    void (*previous)(const void*) = EditorAreaDraw;
    EditorAreaDraw = [](const void* a) { Submitted.push_back(static_cast<const Area*>(a)); };
    Submitted.clear();
    D.beginScene();
    TheGui.draw();
    D.endScene();
    EditorAreaDraw = previous;
    return Submitted;
  }
};

TEST_F(WorldFixtureRun, CameraMouseClickAndUndo) {
  // The cursor on the terrain, within a small fraction of a sample along the ray.
  look(Vec2(16, 16), -0.6f);
  const float sample = WorldEdit.sampleSize();
  for (const Vec2& d : {Vec2(0, 0), Vec2(0.2f, 0.1f), Vec2(-0.3f, -0.2f)}) {
    frame(centre() + d);
    ASSERT_TRUE(WorldEdit.cursorValid);
    const Vec c = WorldEdit.cursorPos;
    EXPECT_NEAR(c.y, WorldEdit.heightAt(c), sample / 16);
    Vec o, dir;
    ASSERT_TRUE(WorldEdit.viewRay(view(), centre() + d, o, dir));
    EXPECT_LT(Dist(o + dir * Dist(o, c), c), sample / 16);
  }
  // Around (16, 16) out to 40: areas -1 .. 1.
  Area* near = WorldEdit.areaFind(VecI2(0, 0));
  ASSERT_NE(near, nullptr);
  EXPECT_TRUE(near->loaded);
  ASSERT_NE(near->heightmap, nullptr);
  EXPECT_GT(near->heightmap->mesh.parts.count, 0) << "the terrain built on loading";
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(2, 2)) == nullptr || !WorldEdit.areaFind(VecI2(2, 2))->loaded);

  // Only loaded areas in the frustum go to the blend list.
  std::vector<const Area*> seen = draw();
  ASSERT_FALSE(seen.empty());
  for (const Area* a : seen) EXPECT_TRUE(a->loaded);
  EXPECT_LT(seen.size(), size_t(9)) << "the areas behind the camera are left out";

  // The camera moves to the far corner: (0, 0) leaves, (2, 2) enters.
  look(Vec2(80, 80), -0.6f);
  frame(centre());
  EXPECT_FALSE(near->loaded);
  ASSERT_NE(WorldEdit.areaFind(VecI2(2, 2)), nullptr);
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(2, 2))->loaded);

  // A click on an object selects it: look down at the middle area's first object.
  look(Vec2(48, 48), -1.3f);
  frame(centre());
  Area& middle = *WorldEdit.areaFind(VecI2(1, 1));
  ASSERT_TRUE(middle.loaded);
  ASSERT_GT(middle.objects.count, 0);
  WorldObject* target = middle.objects[0];
  Box box;
  ASSERT_TRUE(ObjectBox(target->mesh, target->physBody, box));
  Matrix m;
  target->finalMatrix(m);
  look(Vec2(m.pos.x, m.pos.z), -1.3f);
  frame(onScreen(box.center() * m), true);
  ASSERT_EQ(WorldEdit.selection.count, 1);
  EXPECT_EQ(WorldEdit.selection[0], target);

  // An edit of the area: its heights raised and the object moved out; Undo puts both back.
  const Vec was = target->matrix.pos;
  const float h = middle.heightmap->height(5, 5);
  WorldEdit.beginObjectEdit();
  middle.changed(true, nullptr);
  middle.heightmap->height(5, 5) = h + 0.25f;
  target->setPosition(was + Vec(40, 0, 0));
  EXPECT_NE(target->areaCell->data, &middle);
  WorldEdit.undo();
  Area& back = *WorldEdit.areaFind(VecI2(1, 1));
  ASSERT_NE(back.heightmap, nullptr);
  EXPECT_FLOAT_EQ(back.heightmap->height(5, 5), h);
  EXPECT_GT(back.heightmap->mesh.parts.count, 0) << "rebuilt";
  Bool found = false;
  for (Int i = 0; i < back.objects.count; i++) found |= Dist(back.objects[i]->matrix.pos, was) < 1e-4f;
  EXPECT_TRUE(found) << "the object stands where it stood";
  EXPECT_EQ(WorldEdit.selection.count, 0);
  EXPECT_EQ(WorldEdit.areaCopies.count, 0);
}
