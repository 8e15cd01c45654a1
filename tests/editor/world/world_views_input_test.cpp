// The world editor's four views under the mouse, with input injected as window events over the
// fixture world: the wheel, the middle button and its Ctrl and Shift moves reach the camera of
// the view under the mouse only, which becomes current and is active while a button is held.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "editor/frame/editor_mode.h"
#include "editor/world/area.h"
#include "editor/world/object_properties.h"
#include "engine/app/input.h"
#include "engine/core/chars.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "platform/os/event_inject.h"
#include "platform/os/input_feed.h"
#include "platform/os/key_codes.h"
#include "platform/os/messages.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/editor/suite/camera_pose.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// The suite on the offscreen display with the input devices on its window, the fixture world
// open in the world editor's four views.
class WorldViewsInput : public EditorDisplayTest {
 protected:
  float now = 10;

  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(InputCreate());
    TheApp.setActive(true);
    OS::FlushMessages();
    OS::InputFeedReset();
    const Str fixtures(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES));
    SetDataFolder(fixtures + u"/");
    WorldEdit.openWorld(fixtures + u"/World/Savanna", EngineName(dir / "Session"));
    ASSERT_EQ(WorldEdit.settings.areaSize, 32);
    SetMode(2);
    views().locked = views().fpp = 0;  // each camera on its own (other tests lock them)
    ASSERT_EQ(views().selected, -1) << "four views";
    for (const Viewport4::View& v : views().views) ASSERT_FALSE(v.viewport.hidden);
  }
  void TearDown() override {
    views().locked = views().fpp = 0;
    WorldEdit.del();
    SetMode(-1);
    InputDel();
    EditorDisplayTest::TearDown();
  }
  // Client pixel of a screen position.
  static int Px(float x) { return int((x + D.w) / (2 * D.w) * float(D.resW - 1) + 0.5f); }
  static int Py(float y) { return int((D.h - y) / (2 * D.h) * float(D.resH - 1) + 0.5f); }
  // One frame: messages pumped, the devices, then the GUI's update.
  void GuiFrame() {
    OS::PumpMessages();
    Clock.appTime = now += 1;
    Clock.delta = 0;
    InputUpdate();
    TheGui.update();
    InputClear();
  }
  void MoveTo(const Vec2& p) { ASSERT_TRUE(OS::InjectMousePosition(Px(p.x), Py(p.y))); }
  static void Key(Int dik, bool down) { ASSERT_TRUE(OS::InjectKey(dik, down, false)); }
  static Viewport4& views() { return WorldEdit.views; }
  static Vec2 centre(Int i) {
    const Rect& r = views().views[i].viewport.rect;
    return (r.min + r.max) / 2;
  }
  void Wheel(const Vec2& p, Int notches) {
    MoveTo(p);
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseWheel(notches, Px(p.x), Py(p.y)));
    GuiFrame();
  }
  // The middle button pushed at p, dragged right and down by d pixels over two frames, released.
  void MiddleDrag(const Vec2& p, Int d) {
    MoveTo(p);
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseButton(2, true, Px(p.x), Py(p.y)));
    GuiFrame();
    EXPECT_EQ(views().active, 1) << "active while the button is held";
    for (Int step = 1; step <= 2; step++) {
      ASSERT_TRUE(OS::InjectMouseMotion(Px(p.x) + d * step / 2, Py(p.y) + d * step / 2, d / 2, d / 2));
      GuiFrame();
    }
    ASSERT_TRUE(OS::InjectMouseButton(2, false, Px(p.x) + d, Py(p.y) + d));
    GuiFrame();
    GuiFrame();
    EXPECT_EQ(views().active, 0) << "released";
  }
  void ModifiedDrag(Int dik, const Vec2& p, Int d) {
    Key(dik, true);
    GuiFrame();
    MiddleDrag(p, d);
    Key(dik, false);
    GuiFrame();
  }
  // A quick click: pushed and released in one frame at p.
  void Click(const Vec2& p) {
    MoveTo(p);
    ASSERT_TRUE(OS::InjectMouseButton(0, true, Px(p.x), Py(p.y)));
    ASSERT_TRUE(OS::InjectMouseButton(0, false, Px(p.x), Py(p.y)));
    GuiFrame();
  }
  using Pose = CameraPose;
  static Pose pose(Int i) { return Pose::Of(views().views[i].camera); }
};

}  // namespace

// Each way of moving a camera reaches the view under the mouse and no other: the wheel zooms,
// the middle button turns, with Ctrl it pans in the view's plane and with Shift it moves the
// target over the ground (its height kept).
TEST_F(WorldViewsInput, OnlyTheViewUnderTheMouseMoves) {
  for (Int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    Pose before[4];
    for (Int k = 0; k < 4; k++) before[k] = pose(k);
    Wheel(centre(i), 1);
    EXPECT_EQ(views().current, &views().views[i]);
    EXPECT_NEAR(pose(i).dist, before[i].dist / 1.3f, 1e-3f) << "one step in";

    MiddleDrag(centre(i), 40);
    EXPECT_LT(pose(i).yaw, before[i].yaw) << "dragged right, the camera turns";
    EXPECT_NE(pose(i).pitch, before[i].pitch) << "dragged down, it tilts";
    EXPECT_EQ(pose(i).at.x, before[i].at.x) << "turned about its target";

    const Pose turned = pose(i);
    ModifiedDrag(OS::DIK_LCONTROL, centre(i), 40);
    EXPECT_GT(Dist(pose(i).at, turned.at), 0.01f) << "Ctrl pans";
    EXPECT_EQ(pose(i).yaw, turned.yaw);

    const Pose panned = pose(i);
    ModifiedDrag(OS::DIK_LSHIFT, centre(i), 40);
    EXPECT_GT(Dist(pose(i).at, panned.at), 0.01f) << "Shift moves over the ground";
    EXPECT_EQ(pose(i).at.y, panned.at.y) << "at the same height";
    EXPECT_EQ(pose(i).yaw, panned.yaw);

    for (Int k = 0; k < 4; k++) {
      if (k == i) continue;
      EXPECT_TRUE(pose(k) == before[k]) << "view " << k << " stays";
    }
  }
}

// Views far apart load the areas within each one's reach, not every area of the rectangle
// around them all (a view moved 4000 away made 25,000 areas and read for each in one frame).
TEST_F(WorldViewsInput, ViewsFarApartLoadOnlyTheAreasAroundEach) {
  auto made = [] {
    Int n = 0;
    WorldEdit.areas.grid.func([](Grid::Cell& c, void* u) { *static_cast<Int*>(u) += c.data != nullptr; }, &n);
    return n;
  };
  views().views[1].camera.setSpherical(Vec(4000, 0, 4000), 0, -0.6f, 0, 60);
  GuiFrame();
  // 512 around each target in areas of 32: 33 by 33 areas, the three other views' together.
  EXPECT_LE(made(), 2 * 33 * 33 + 9 * 9) << "beside the fixture's own areas";
  ASSERT_NE(WorldEdit.areaFind(VecI2(125, 125)), nullptr);
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(125, 125))->loaded);
  ASSERT_NE(WorldEdit.areaFind(VecI2(1, 1)), nullptr);
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(1, 1))->loaded);
  EXPECT_EQ(WorldEdit.areaFind(VecI2(60, 60)), nullptr) << "between the views";
  EXPECT_EQ(WorldEdit.loadedRect.max, VecI2(141, 141)) << "the rectangle around them all";

  views().views[1].camera.setSpherical(Vec(0, 0, 0), 0, -0.6f, 0, 60);
  GuiFrame();
  EXPECT_FALSE(WorldEdit.areaFind(VecI2(125, 125))->loaded) << "out of every view's reach";
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(1, 1))->loaded);
}

// Quick clicks on the main menu over a view with an object selected and its properties window
// active: one click opens "World", a click on "Save" writes the world and reaches no view
// below the menu, and the selection stays (the save's flush deselected every object).
TEST_F(WorldViewsInput, SaveFromTheMenuKeepsTheSelection) {
  const std::filesystem::path world = dir / "World/Savanna";
  std::filesystem::create_directories(world);
  // Its "Edit" folder only: not a session an editor run over the fixture left.
  std::filesystem::copy(std::string(OE_EDITOR_FIXTURES) + "/World/Savanna/Edit", world / "Edit",
                        std::filesystem::copy_options::recursive);
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(world / "Edit/Settings", old);  // the save writes it again
  WorldEdit.openWorld(EngineName(world), EngineName(dir / "Session2"));
  WorldEdit.setEditMode(1);
  for (Int f = 0; f < 3; f++) GuiFrame();
  WorldObject* picked = nullptr;
  for (Int y = WorldEdit.loadedRect.min.y; y <= WorldEdit.loadedRect.max.y && !picked; y++)
    for (Int x = WorldEdit.loadedRect.min.x; x <= WorldEdit.loadedRect.max.x && !picked; x++)
      if (Area* a = WorldEdit.areaFind(VecI2(x, y)))
        if (a->loaded && a->objects.count) picked = a->objects[0];
  ASSERT_NE(picked, nullptr);
  WorldEdit.setSelected(picked, true);
  ASSERT_FALSE(ObjProps.hidden);
  const Rect& props = ObjProps.rect;
  Click(Vec2(props.min.x + 0.02f, props.min.y + 0.02f));
  ASSERT_EQ(TheGui.activeWindow, &ObjProps) << "the properties window is active";

  const Int world_at = MainMenu.element(u"World");
  ASSERT_GE(world_at, 0);
  const Menu::Elm& e = MainMenu.elms[world_at];
  Click(MainMenu.absPos() + Vec2(e.x + e.width / 2, -(MainMenu.rect.max.y - MainMenu.rect.min.y) / 2));
  CMenu& menu = MainMenu.elms[world_at].menu;
  ASSERT_FALSE(menu.hidden) << "one click opens the menu";

  Int save = -1;
  for (Int i = 0; i < menu.items.count; i++)
    if (Equal(menu.items[i].name.data, u"Save")) save = i;
  ASSERT_GE(save, 0);
  const Vec2 at = menu.list.absPos() + Vec2(0.05f, -(menu.list.rowY(menu.list.absToVis(save)) + menu.list.rowHeight / 2));
  bool over_view = false;
  for (const Viewport4::View& v : views().views) over_view |= Inside(at, v.viewport.rect);
  ASSERT_TRUE(over_view) << "the row lies over a view";
  Click(at);
  EXPECT_TRUE(menu.hidden) << "the menu closed";
  GuiFrame();
  EXPECT_GT(std::filesystem::last_write_time(world / "Edit/Settings"), old) << "saved";
  ASSERT_EQ(WorldEdit.selection.count, 1) << "the selection stays";
  EXPECT_EQ(WorldEdit.selection[0], picked);
  EXPECT_TRUE(picked->selected);
}
