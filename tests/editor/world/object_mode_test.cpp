// The object mode on the editor frame: the "Object Position" window's typed moves, OK, Cancel
// and leaving the mode; the "Set Grid Size" window and its Enter key; the drag scale rule.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "editor/world/object_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/keyboard.h"
#include "engine/render/camera.h"
#include "platform/os/key_codes.h"
#include "tests/editor/suite/editor_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

WorldObject& Placed(const Vec& pos) {
  WorldEdit.areaGet(ObjectAreaXY(pos))->load();
  WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
  o.matrix.pos = pos;
  o.attach(false);
  return o;
}

}  // namespace

class ObjectModeTest : public EditorTest {
 protected:
  WorldObject* a = nullptr;
  WorldObject* b = nullptr;

  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    WorldEdit.settings.areaSize = 64;
    SetMode(2);
    enter(true);
    a = &Placed(Vec(4, 0, 1));
    b = &Placed(Vec(70, 2, 3));
    WorldEdit.setSelected(a, true);
    WorldEdit.setSelected(b, true);
    WorldEdit.clearUndo();
    WorldEdit.imageTabs.set(0, true);  // the tab that shows the Object Position window
  }
  void TearDown() override {
    ObjPos.pendingMove = Vec(0, 0, 0);
    enter(false);
    WorldEdit.curEditMode = -1;
    SetMode(-1);
    WorldEdit.reset();
    WorldEdit.views.fpp = 0;
    EditorTest::TearDown();
  }
  // Entering or leaving the object mode (the mode switch without its technique refresh).
  static void enter(Bool on) {
    WorldEdit.curEditMode = on ? 1 : 0;
    ModeObject.set(on);
  }
  // Typing into a row as the user does: the change callback runs in the next GUI frame.
  void Type(Int row, const Char* text) {
    ObjPos.rows[row].textLine.set(Str(text));
    GuiFrame();
  }
};

TEST_F(ObjectModeTest, TypedPositionMovesTheSelectionByTheDifferenceOnOk) {
  ObjPos.show();
  ASSERT_EQ(ObjPos.rows.count, 3);
  EXPECT_DOUBLE_EQ(ObjPos.rows[0].asReal(), 4) << "the first selected object's position";
  EXPECT_DOUBLE_EQ(ObjPos.rows[2].asReal(), 1);
  Type(0, u"10");
  EXPECT_FLOAT_EQ(ObjPos.pendingMove.x, 6);
  ObjPos.ok();
  EXPECT_TRUE(ObjPos.hidden);
  EXPECT_FLOAT_EQ(a->matrix.pos.x, 10);
  EXPECT_FLOAT_EQ(b->matrix.pos.x, 76) << "every selected object by 6, not to 10";
  EXPECT_FLOAT_EQ(b->matrix.pos.y, 2);
  EXPECT_FLOAT_EQ(ObjPos.pendingMove.x, 0);
  EXPECT_EQ(WorldEdit.areaCopies.count, 2) << "an undo copy of each area";

  // Hiding again applies nothing more.
  ObjPos.show();
  ObjPos.hide();
  EXPECT_FLOAT_EQ(a->matrix.pos.x, 10);
}

TEST_F(ObjectModeTest, CancelAndNegativeZeroMoveNothing) {
  ObjPos.show();
  Type(1, u"3");
  EXPECT_FLOAT_EQ(ObjPos.pendingMove.y, 3);
  ObjPos.cancel();
  EXPECT_TRUE(ObjPos.hidden);
  EXPECT_FLOAT_EQ(a->matrix.pos.y, 0);
  EXPECT_DOUBLE_EQ(ObjPos.rows[1].asReal(), 3) << "the rows keep the typed values until the next refresh";

  ObjPos.pendingMove = Vec(-0.0f, 0, -0.0f);
  ObjPos.apply();
  EXPECT_EQ(WorldEdit.areaCopies.count, 0) << "negative zero is zero: nothing moved";
  EXPECT_TRUE(std::signbit(ObjPos.pendingMove.x)) << "left as it was";
}

TEST_F(ObjectModeTest, LeavingTheModeAppliesThePendingMoveOnce) {
  ObjPos.show();
  Type(2, u"11");  // a stands at z = 1: + 10
  enter(false);
  EXPECT_TRUE(ObjPos.hidden);
  EXPECT_TRUE(WorldEdit.imageTabs.hidden);
  EXPECT_FLOAT_EQ(a->matrix.pos.z, 11);
  EXPECT_FLOAT_EQ(b->matrix.pos.z, 13);
  WorldEdit.deselectAll();
  EXPECT_FLOAT_EQ(a->matrix.pos.z, 11) << "applied once";

  // A selection change applies a pending move to the selection before the change.
  enter(true);
  WorldEdit.setSelected(a, true);
  WorldEdit.imageTabs.set(0, true);
  ObjPos.show();
  Type(0, u"0");  // a at x = 4: - 4
  WorldEdit.setSelected(b, true);
  EXPECT_FLOAT_EQ(a->matrix.pos.x, 0);
  EXPECT_FLOAT_EQ(b->matrix.pos.x, 70) << "b was not selected yet";
}

TEST_F(ObjectModeTest, ThePositionWindowFollowsTheFirstImageTab) {
  ASSERT_GE(WorldEdit.imageTabs.tabs.count, 1);
  EXPECT_FALSE(WorldEdit.imageTabs.hidden);
  WorldEdit.imageTabs.set(0, true);
  ModeObject.update();
  EXPECT_FALSE(ObjPos.hidden);
  ObjPos.ok();  // releases the tab
  EXPECT_NE(WorldEdit.imageTabs.selected, 0);
  WorldEdit.imageTabs.set(0, true);
  SetMode(1);  // another editor: hidden
  ModeObject.update();
  EXPECT_TRUE(ObjPos.hidden);
}

// A click on the image tabs' first tab opens the window on the desktop; typed coordinates and
// OK move the selection there.
TEST_F(ObjectModeTest, ThePositionTabOpensTheWindowAtAClick) {
  WorldEdit.imageTabs.set(-1, true);
  ModeObject.update();
  ASSERT_TRUE(ObjPos.hidden);
  ASSERT_GE(WorldEdit.imageTabs.tabs.count, 1);
  const Rect& r = WorldEdit.imageTabs.tabs[0].rect;
  const Vec2 at = (r.min + r.max) * 0.5f;
  EXPECT_EQ(TheGui.desktopAt(at), &WorldEdit.imageTabs.tabs[0]) << "on the desktop, under no window";
  Click(at);
  ModeObject.update();
  EXPECT_FALSE(ObjPos.hidden);
  EXPECT_EQ(WorldEdit.selection.count, 2) << "the click selected no object under it";
  Type(0, u"-6");
  Type(2, u"9");
  ObjPos.ok();
  ModeObject.update();
  EXPECT_TRUE(ObjPos.hidden);
  EXPECT_FLOAT_EQ(a->matrix.pos.x, -6);
  EXPECT_FLOAT_EQ(a->matrix.pos.z, 9);
  EXPECT_FLOAT_EQ(b->matrix.pos.x, 60);
}

TEST_F(ObjectModeTest, GridWindowHidesOnEnterAndEatsIt) {
  ObjGrid.activate();
  EXPECT_FALSE(ObjGrid.hidden);
  EXPECT_EQ(TheGui.kbFocus, &ObjGrid.horizontal) << "the horizontal size line, all selected";
  EXPECT_TRUE(ObjGrid.alignHorizontal.on);
  EXPECT_FALSE(ObjGrid.alignVertical.on);
  Key(OS::DIK_RETURN, true);
  Frame(now += 1);
  TheGui.update();
  EXPECT_TRUE(ObjGrid.hidden);
  EXPECT_EQ(TheKeyboard.key, 0) << "nothing else sees the Enter key this frame";
  EXPECT_FALSE(TheKeyboard.states[OS::DIK_RETURN] & KEY_PUSHED);
  EndFrame();
  Key(OS::DIK_RETURN, false);
  GuiFrame();

  ObjGrid.activate();
  ASSERT_NE(ObjGrid.okButton.func, nullptr);
  ObjGrid.okButton.func(ObjGrid.okButton.user);
  EXPECT_TRUE(ObjGrid.hidden) << "OK hides through the shared hide callback";
}

TEST_F(ObjectModeTest, DragScaleByProjection) {
  Viewport4& v = WorldEdit.views;
  ActiveCamera.dist = 17;
  float scale = 5;
  EXPECT_FALSE(DragScale(scale));
  EXPECT_FLOAT_EQ(scale, 17) << "the camera's distance";
  v.fpp = 1;
  scale = 5;
  EXPECT_TRUE(DragScale(scale));
  EXPECT_FLOAT_EQ(scale, 5) << "first person: the caller measures";
  v.current->viewport.fovMode = 3;
  EXPECT_FALSE(DragScale(scale));
  EXPECT_FLOAT_EQ(scale, 1) << "orthographic";
  v.current->viewport.fovMode = 0;
}
