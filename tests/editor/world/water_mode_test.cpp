// The water and waypoint edit modes with the mouse and the keys set frame by frame over one
// fixed view: hovering lake, river and waypoint points, selecting with the tab rule, the
// material picks, the drags with their modifier keys, undo steps and aligning, and the
// "Waypoint Properties" window.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "editor/world/heightmap.h"
#include "editor/world/view_scope.h"
#include "editor/world/water_mode.h"
#include "editor/world/waypoint_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/keyboard.h"
#include "engine/core/file_system.h"
#include "engine/app/mouse.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/editor/world/one_view.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

// Runs the water mode (index 4) and the waypoint mode (index 3) through simulated input. Each test
// builds lakes, rivers or waypoints in the global editor, projects their points to the screen and
// passes those positions to frame(), which performs one WorldEdit update. The results are then
// read from the editor's hover and selection fields, the objects themselves, the undo lists and
// the tool windows. SetUp leaves the water mode on, so waypoint tests switch with enter(3). As the
// editor, mouse, keyboard and windows are globals, TearDown has to put back what the tests change.
class WaterModeTest : public EditorTest {
 protected:
  TempFolder dir;

  void SetUp() override {
    EditorTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would go on with an editor that failed to start.
    if (HasFatalFailure()) return;
    WorldEdit.settings.areaSize = 64;
    WorldEdit.settings.heightmapRes = 17;
    SetMode(2);
    ShowOneView(200);
    look(-0.7f);
    enter(4);
  }
  void TearDown() override {
    // The mode is left while its objects still exist; the reset further down comes after the
    // input, the menu tick, the picks and the message boxes are back to neutral. The base TearDown
    // runs last.
    enter(-1);
    keys(false, false, false);
    TheMouse.buttons[0] = TheMouse.buttons[1] = 0;
    TheMouse.delta = Vec2(0, 0);
    TheGui.underMouse = nullptr;
    if (MainMenu.exists(u"Waypoint/Heightmap Aligning")) MainMenu.set(u"Waypoint/Heightmap Aligning", false, true);
    WaterParams.pickTabs.set(-1, true);
    WaterParams.newMaterial();
    while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
    WorldEdit.views.selected = -1;
    WorldEdit.reset();
    WorldEdit.settings.reset();
    WorldEdit.settings.areaSize = 64;
    SetMode(-1);
    SetDataFolder(Str());
    EditorTest::TearDown();
  }
  Viewport4::View& view() { return WorldEdit.views.views[0]; }
  void look(float pitch) { view().camera.setSpherical(Vec(0, 0, 0), 0.3f, pitch, 0, 30); }
  // Entering a mode (or none) as the mode switch does, without its technique refresh.
  static void enter(Int mode) {
    // The old mode is switched off while curEditMode still names it, and only then is the new one
    // set. An index of -1 means no mode, so both steps check for it.
    WorldEditor& w = WorldEdit;
    if (w.curEditMode >= 0) w.editModes[w.curEditMode]->set(false);
    w.curEditMode = mode;
    if (mode >= 0) w.editModes[mode]->set(true);
  }
  static void keys(Bool ctrl, Bool shift, Bool alt) {
    TheKeyboard.ctrl = ctrl;
    TheKeyboard.shift = shift;
    TheKeyboard.alt = alt;
  }
  Vec2 screen(const Vec& p) {
    // The scope object has to live until the projection is done, so that PosToScreen works with
    // this view.
    ViewScope s(view());
    return PosToScreen(p);
  }
  Vec cameraAxis(Int i) { return i == 0 ? view().camera.matrix.x : i == 1 ? view().camera.matrix.y : view().camera.matrix.z; }
  // One frame of the world editor with the mouse at p over the view; buttons: 1 left push,
  // 2 right push, 3 right held; the movement of the frame.
  void frame(const Vec2& p, Int button = 0, const Vec2& move = Vec2(0, 0)) {
    TheMouse.pos = p;
    TheMouse.delta = move;
    TheGui.underMouse = &view().viewport;
    // A push carries both KEY_PUSHED and KEY_ON, as on the first frame of a press; button 3 has
    // KEY_ON alone, as on later frames. A drag is therefore one call with 2 followed by calls with
    // 3.
    TheMouse.buttons[0] = button == 1 ? Byte(KEY_PUSHED | KEY_ON) : 0;
    TheMouse.buttons[1] = button == 2 ? Byte(KEY_PUSHED | KEY_ON) : button == 3 ? Byte(KEY_ON) : 0;
    WorldEdit.update();
    // Clearing the buttons and the movement keeps them from leaking into code that runs before the
    // next frame() call, such as GuiFrame().
    TheMouse.buttons[0] = TheMouse.buttons[1] = 0;
    TheMouse.delta = Vec2(0, 0);
  }
  Lake& lake(std::initializer_list<Vec> points) {
    Lake& l = *static_cast<Lake*>(CreateGlobal(*KindOfPool(WorldEdit.lakes)));
    // All the points go into a single outline, so tests address them as outlines[0][i]. No
    // material is set, which leaves the lake on the default one.
    _Memc<Vec>& o = *l.outlines.addNew();
    for (const Vec& p : points) o.add(p);
    l.changed();
    return l;
  }
  River& river(std::initializer_list<Vec> points, float width = 1) {
    River& r = *static_cast<River*>(CreateGlobal(*KindOfPool(WorldEdit.rivers)));
    for (const Vec& p : points) r.points.add(River::Point{width, p});
    r.changed();
    return r;
  }
  Waypoint& waypoint(std::initializer_list<Vec> points) {
    Waypoint& w = *static_cast<Waypoint*>(CreateGlobal(*KindOfPool(WorldEdit.waypoints)));
    for (const Vec& p : points) {
      // Grows by one point at a time and then fills the new last one, so the indices follow the
      // order of the list.
      w.setCount(w.points.count + 1);
      w.points[w.points.count - 1].pos = p;
    }
    w.changed();
    return w;
  }
  // Finds the kind by the address of its pool, not by name. The callers dereference the result at
  // once, so the pool must belong to a registered kind.
  static ObjGlobalKind* KindOfPool(MemPool& pool) {
    for (Int i = 0; i < WorldEdit.kinds.count; i++)
      if (WorldEdit.kinds[i].pool == &pool) return &WorldEdit.kinds[i];
    return nullptr;
  }
};

TEST_F(WaterModeTest, LakePointsReachFurtherThanRiverPoints) {
  const Vec base(0, 0, 0), far(40, 0, 40);
  Lake& l = lake({base, Vec(-40, 0, 0), Vec(0, 0, -40)});
  River& r = river({far});
  // An offset of 0.08 lies between the two reaches: a lake point is still found there, a river
  // point is not. The river is found again at 0.05.
  const Vec2 side(0.08f, 0);
  frame(screen(base) + side);
  EXPECT_EQ(WorldEdit.lakeHover, &l) << "a lake point 0.08 away";
  EXPECT_EQ(WorldEdit.lakeHoverOutline, 0);
  EXPECT_EQ(WorldEdit.lakeHoverPoint, 0);
  frame(screen(far) + side);
  EXPECT_EQ(WorldEdit.riverHover, nullptr) << "a river point 0.08 away";
  EXPECT_EQ(WorldEdit.lakeHover, nullptr) << "the lake points are beyond 0.1";
  frame(screen(far) + Vec2(0.05f, 0));
  EXPECT_EQ(WorldEdit.riverHover, &r);
  EXPECT_EQ(WorldEdit.riverHoverPoint, 0);

  // A river point as near as the nearest lake point loses; a strictly nearer one wins.
  r.points[0].pos = base;
  // Both points now project to the same spot, so their distances to the mouse are equal and only
  // the tie rule decides.
  frame(screen(base) + Vec2(0.03f, 0));
  EXPECT_EQ(WorldEdit.lakeHover, &l);
  EXPECT_EQ(WorldEdit.riverHover, nullptr);
  r.points[0].pos = base + cameraAxis(0) * 0.2f;  // towards the mouse on the screen
  frame(screen(base) + Vec2(0.03f, 0));
  EXPECT_EQ(WorldEdit.riverHover, &r);
  EXPECT_EQ(WorldEdit.lakeHover, nullptr) << "a river hover clears the lake hover";
}

TEST_F(WaterModeTest, SelectingFollowsTheTabRule) {
  // The tabs fill the window's client area (child rectangles run from its top-left corner).
  const Rect c = WaterModes.client, t = WaterModes.tabs.rect;
  // Child coordinates start at the top-left corner with y pointing up, so the rectangle lies at y
  // <= 0 and its lowest edge may reach minus the client height.
  EXPECT_TRUE(t.min.x >= 0 && t.max.x <= c.max.x - c.min.x && t.max.y <= 0 && t.min.y >= -(c.max.y - c.min.y))
      << t.min.x << " " << t.min.y << " " << t.max.x << " " << t.max.y;
  // A collapsed rectangle would pass the containment check above, so the width is tested too.
  EXPECT_GT(t.max.x - t.min.x, 0.2f);
  const Vec a(0, 0, 0), b(20, 0, 0);
  Lake& l = lake({a, Vec(-40, 0, 0), Vec(0, 0, -40)});
  River& r = river({b});
  // One frame is enough for a click: the point under the mouse is found and selected in the same
  // update.
  frame(screen(a), 1);
  EXPECT_EQ(WorldEdit.lakeSel, &l);
  EXPECT_EQ(WaterModes.tabs.selected, 0);
  frame(screen(b), 1);
  EXPECT_EQ(WorldEdit.riverSel, &r);
  EXPECT_EQ(WorldEdit.riverSelPoint, 0);
  EXPECT_EQ(WorldEdit.lakeSel, nullptr) << "the River tab clears the lake selection";
  EXPECT_EQ(WaterModes.tabs.selected, 1);
  frame(screen(a), 1);
  EXPECT_EQ(WorldEdit.lakeSel, &l);
  EXPECT_EQ(WorldEdit.riverSel, nullptr);
  EXPECT_EQ(WaterModes.tabs.selected, 0);
  frame(screen(a) + Vec2(0.5f, 0.5f), 1);
  EXPECT_EQ(WorldEdit.lakeSel, nullptr) << "a click on nothing";
  EXPECT_EQ(WorldEdit.riverSel, nullptr);
}

TEST_F(WaterModeTest, MaterialPicksGetApplyAndReset) {
  SetDataFolder(EngineName(dir.path) + u"/");
  WaterMaterial saved;
  saved.rough = 2;
  ASSERT_TRUE(saved.save(EngineName(dir / "Clear.wmtl")));
  const Vec a(0, 0, 0);
  Lake& l = lake({a, Vec(-40, 0, 0), Vec(0, 0, -40)});
  WaterParams.loadFrom(EngineName(dir / "Clear.wmtl"));
  // The pointer kept below stands for the saved material in later comparisons, which would prove
  // nothing if the load had fallen back to temp.
  ASSERT_NE(WaterParams.current, &WaterParams.temp);
  WaterMaterial* clear = WaterParams.current;
  EXPECT_EQ(std::u16string(WaterParams.title.data), u"Water Editor - Clear.wmtl");
  EXPECT_FLOAT_EQ(float(WaterParams.rows[5].asReal()), 2) << "Roughness";

  // "Get From" a lake of the default material starts a temporary one.
  WaterParams.pickTabs.set(WATER_PICK_GET);
  frame(screen(a));
  EXPECT_TRUE(WaterModes.hidden) << "hidden while a pick button is on";
  frame(screen(a), 1);
  EXPECT_EQ(WaterParams.current, &WaterParams.temp);
  EXPECT_EQ(std::u16string(WaterParams.title.data), u"Water Editor - Temp");

  // "Apply To" refuses the temporary material.
  WaterParams.pickTabs.set(WATER_PICK_APPLY);
  frame(screen(a), 1);
  ASSERT_EQ(TheGui.msgBoxes(), 1);
  EXPECT_EQ(std::u16string(TheGui.msgBoxAt(0)->title.data), u"Information");
  EXPECT_EQ(std::u16string(TheGui.msgBoxAt(0)->message.text.data), u"Please save the material first");
  EXPECT_EQ(l.material, nullptr);
  // The box is removed so that the count of 0 after the next pick shows that applying a saved
  // material raises none.
  TheGui.removeMsgBox(TheGui.msgBoxAt(0));
  WaterParams.setMaterial(clear);
  frame(screen(a), 1);
  EXPECT_EQ(l.material, clear);
  EXPECT_EQ(TheGui.msgBoxes(), 0);

  WaterParams.pickTabs.set(WATER_PICK_GET);
  // The current material is still the saved one from the apply step. Replacing it first means that
  // only the pick can bring it back.
  WaterParams.newMaterial();
  frame(screen(a), 1);
  EXPECT_EQ(WaterParams.current, clear) << "got from the lake";
  WaterParams.pickTabs.set(WATER_PICK_DEFAULT);
  frame(screen(a), 1);
  EXPECT_EQ(l.material, nullptr);
  frame(screen(a) + Vec2(0.6f, 0.6f), 1);  // nothing hovered: nothing happens
  EXPECT_EQ(l.material, nullptr);
}

TEST_F(WaterModeTest, DragsByModifiersInOneUndoStep) {
  const Vec a(0, 0, 0);
  Lake& l = lake({a, Vec(-40, 0, 0), Vec(0, 0, -40)});
  River& r = river({Vec(30, 0, 30), Vec(40, 0, 30)}, 1);
  ObjGlobalKind& lakes = *KindOfPool(WorldEdit.lakes);
  frame(screen(a), 1);
  ASSERT_EQ(WorldEdit.lakeSel, &l);

  // A step before: the right push starts a new one; a drag over frames keeps one copy.
  l.saveUndo();
  // The river gets an undo copy although only the lake is dragged: its disappearance shows that a
  // push clears the step for other kinds as well.
  r.saveUndo();
  const Vec2 p = screen(a);
  frame(p, 2, Vec2(0.01f, 0));
  EXPECT_EQ(KindOfPool(WorldEdit.rivers)->undo.count, 0) << "the push cleared the step";
  for (Int i = 0; i < 4; i++) frame(p, 3, Vec2(0.01f, 0.02f));
  EXPECT_EQ(lakes.undo.count, 1);
  EXPECT_GT(Dist(l.outlines[0][0], a), 0.1f) << "the selected point moved";
  EXPECT_FLOAT_EQ(l.outlines[0][0].y, 0) << "over the ground plane";
  EXPECT_EQ(Dist(l.outlines[0][1], Vec(-40, 0, 0)), 0) << "the others stayed";

  // Ctrl+Alt: depth never below 0; Ctrl: every point rises.
  keys(true, false, true);
  frame(p, 3, Vec2(0, 5));
  EXPECT_EQ(l.depth, 0);
  keys(true, false, false);
  // Points 1 and 2 are not selected, so their rise shows that the whole lake moves, and their
  // equal heights that it moves by one amount.
  frame(p, 3, Vec2(0, 0.02f));
  EXPECT_GT(l.outlines[0][1].y, 0);
  EXPECT_FLOAT_EQ(l.outlines[0][1].y, l.outlines[0][2].y);
  keys(false, false, false);

  // River widths with Alt: the scale factor of the raw movement, never below 0.01.
  frame(screen(Vec(30, 0, 30)), 1);
  ASSERT_EQ(WorldEdit.riverSel, &r);
  ASSERT_EQ(WorldEdit.riverSelPoint, 0);
  keys(false, false, true);
  // Both axes are summed: -0.5 + -0.3 gives -0.8. The push frame already scales the width.
  frame(p, 2, Vec2(-0.5f, -0.3f));
  EXPECT_NEAR(r.points[0].width, 1 * ScaleFactor(-0.8f), 1e-6f);
  EXPECT_FLOAT_EQ(r.points[1].width, 1) << "Alt alone: the selected point";
  // Scaling builds on the current width, so the factor for 0.3 + 0.1 = 0.4 multiplies the earlier
  // one.
  frame(p, 3, Vec2(0.3f, 0.1f));
  EXPECT_NEAR(r.points[0].width, ScaleFactor(-0.8f) * ScaleFactor(0.4f), 1e-6f);
  frame(p, 3, Vec2(-400, -400));
  EXPECT_FLOAT_EQ(r.points[0].width, 0.01f);
  keys(false, true, true);
  // The movement sums to 1, which doubles a width. Point 1 was still at 1 after the drags with Alt
  // alone, so it ends at 2.
  frame(p, 3, Vec2(0.5f, 0.5f));
  EXPECT_FLOAT_EQ(r.points[1].width, 2) << "Shift+Alt: every point";
  keys(false, false, false);
}

TEST_F(WaterModeTest, LookingStraightDownVerticalMovesOnlyWaypoints) {
  look(-PI / 2);
  const Vec a(0, 0, 0);
  Lake& l = lake({a, Vec(-40, 0, 0), Vec(0, 0, -40)});
  frame(screen(a), 1);
  ASSERT_EQ(WorldEdit.lakeSel, &l);
  frame(screen(a), 2, Vec2(0, 0.05f));
  frame(screen(a), 3, Vec2(0, 0.05f));
  EXPECT_EQ(Dist(l.outlines[0][0], a), 0) << "F is zero for lakes";

  // The camera still looks straight down, so the same vertical drag can be compared between the
  // two modes.
  enter(3);
  Waypoint& w = waypoint({Vec(0, 0, 0), Vec(20, 0, 0)});
  frame(screen(a), 1);
  ASSERT_EQ(WorldEdit.waypointSel, &w);
  ASSERT_EQ(WorldEdit.waypointSelPoint, 0);
  frame(screen(a), 2, Vec2(0, 0.05f));
  const Vec moved = w.points[0].pos;
  // A fatal check, because the next comparison divides by this length.
  ASSERT_GT(moved.length(), 0.01f);
  const Vec y = cameraAxis(1);
  // The dot product over the length is the cosine of the angle to the axis, so 1 means parallel;
  // the check after it settles the direction.
  EXPECT_NEAR(std::fabs(Dot(moved, y)) / moved.length(), 1, 1e-4f) << "along the camera's y axis";
  EXPECT_GT(Dot(moved, y), 0);
  EXPECT_FLOAT_EQ(w.points[1].dist, Dist(w.points[0].pos, w.points[1].pos)) << "changed ran";
}

TEST_F(WaterModeTest, WaypointAligningAndTheWindow) {
  enter(3);
  // A slope over area (0, 0): height = x / 4.
  Area& area = *WorldEdit.areaGet(VecI2(0, 0));
  area.heightmap = new Heightmap;
  const Int res = WorldEdit.settings.heightmapRes;
  area.heightmap->heights.createSoft(res, res, IMAGE_F32);
  // Pixels hold heights as a fraction of the area size, 64. Column 8 of 0 to 16 stores 8 / 16 / 4
  // = 0.125, which is height 8 at x = 32, a quarter of x.
  for (Int y = 0; y < res; y++)
    for (Int x = 0; x < res; x++) area.heightmap->heights.setPixelF(UInt(x), UInt(y), float(x) / float(res - 1) / 4);
  // The first point starts at height 7, while the slope at x = 10 is only 2.5 high, so aligning
  // has to change its height visibly.
  Waypoint& w = waypoint({Vec(10, 7, 10), Vec(30, 0, 30)});
  const float before = w.points[1].pos.y;
  frame(screen(w.points[0].pos), 1);
  ASSERT_EQ(WorldEdit.waypointSel, &w);
  GuiFrame();
  EXPECT_FALSE(WaypointProps.hidden);
  EXPECT_EQ(std::u16string(WaypointProps.name.text.data), std::u16string(w.name.data));

  ASSERT_TRUE(MainMenu.exists(u"Waypoint/Heightmap Aligning"));
  MainMenu.set(u"Waypoint/Heightmap Aligning", true, true);
  const Vec2 p = screen(w.points[0].pos);
  frame(p, 2, Vec2(0.02f, 0.01f));
  const Vec at = w.points[0].pos;
  // Without sideways movement the height checks would not show that aligning follows the point to
  // its new place.
  EXPECT_NE(at.x, 10);
  EXPECT_FLOAT_EQ(at.y, WorldEdit.heightAt(at)) << "on the terrain";
  EXPECT_NEAR(at.y, at.x / 4, 0.05f);
  EXPECT_EQ(w.points[1].pos.y, before) << "only the selected point";

  // The typed name loses the characters file names may not hold; neither change is an edit.
  w.modTime.zero();
  // With the time stamp zeroed and the undo list emptied, a trace left by either change below
  // would show up.
  WorldEdit.clearUndo();
  // The slash and the colon are dropped, not replaced, so the parts close up to "NorthGate1".
  WaypointProps.name.set(u"North/Gate:1");
  WaypointProps.loopMode.set(2);
  GuiFrame();
  EXPECT_EQ(std::u16string(w.name.data), u"NorthGate1");
  EXPECT_EQ(w.loopMode, 2);
  EXPECT_FALSE(w.modTime.isValid()) << "no time stamp";
  EXPECT_EQ(KindOfPool(WorldEdit.waypoints)->undo.count, 0) << "no undo copy";

  // A click on nothing clears the selection and hides the window.
  frame(p + Vec2(0.7f, 0.6f), 1);
  EXPECT_EQ(WorldEdit.waypointSel, nullptr);
  // The click only clears the selection; the window's state is checked after a GUI frame, as it
  // was when it appeared.
  GuiFrame();
  EXPECT_TRUE(WaypointProps.hidden);
}
