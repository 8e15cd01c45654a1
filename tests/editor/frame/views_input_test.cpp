// The four views' cameras under the mouse, with input injected as window events: only the
// view under the mouse moves and becomes current, it is active while a button is held, and
// the lock and first-person flags change how the cameras follow.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/assets/model_editor.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/editor/suite/camera_pose.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"

using namespace OE;
using namespace OE::Edit;

namespace {

class ViewsInputTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    SetMode(1);
    ASSERT_EQ(ModelEditor.views.selected, -1) << "four views";
    for (const Viewport4::View& v : views().views) ASSERT_FALSE(v.viewport.hidden);
  }
  void TearDown() override {
    views().locked = views().fpp = 0;
    EditorTest::TearDown();
  }
  static Viewport4& views() { return ModelEditor.views; }
  static Vec2 centre(Int i) {
    const Rect& r = views().views[i].viewport.rect;
    return (r.min + r.max) / 2;
  }
  // A frame with the wheel turned over p.
  void Wheel(const Vec2& p, Int notches) {
    MoveTo(p);
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseWheel(notches, Px(p.x), Py(p.y)));
    GuiFrame();
  }
  // The middle button pushed at p, dragged right by dx pixels over two frames, released.
  void MiddleDrag(const Vec2& p, Int dx) {
    MoveTo(p);
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseButton(2, true, Px(p.x), Py(p.y)));
    GuiFrame();
    EXPECT_EQ(views().active, 1) << "active while the button is held";
    for (Int step = 1; step <= 2; step++) {
      ASSERT_TRUE(OS::InjectMouseMotion(Px(p.x) + dx * step / 2, Py(p.y), dx / 2, 0));
      GuiFrame();
    }
    ASSERT_TRUE(OS::InjectMouseButton(2, false, Px(p.x) + dx, Py(p.y)));
    GuiFrame();
    GuiFrame();
    EXPECT_EQ(views().active, 0) << "released";
  }
  using Pose = CameraPose;
  static Pose pose(Int i) { return Pose::Of(views().views[i].camera); }
};

}  // namespace

// Each way of moving a camera reaches the view under the mouse and no other.
TEST_F(ViewsInputTest, OnlyTheViewUnderTheMouseMoves) {
  for (Int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    Pose before[4];
    for (Int k = 0; k < 4; k++) before[k] = pose(k);
    Wheel(centre(i), 1);
    EXPECT_EQ(views().current, &views().views[i]);
    EXPECT_NEAR(pose(i).dist, before[i].dist / 1.3f, 1e-4f) << "one step in";
    MiddleDrag(centre(i), 40);
    EXPECT_LT(pose(i).yaw, before[i].yaw) << "dragged right, the camera turns";
    Key(OS::DIK_LSHIFT, true);
    GuiFrame();
    MiddleDrag(centre(i), 40);
    Key(OS::DIK_LSHIFT, false);
    GuiFrame();
    EXPECT_GT(Dist(pose(i).at, before[i].at), 0.01f) << "Shift pans";
    for (Int k = 0; k < 4; k++) {
      if (k == i) continue;
      EXPECT_TRUE(pose(k) == before[k]) << "view " << k << " stays";
    }
  }
}

// Locked, a zoom and a pan reach every camera; in first person the eye stays where it is.
TEST_F(ViewsInputTest, LockAndFirstPerson) {
  views().locked = 1;
  Pose before[4];
  for (Int k = 0; k < 4; k++) before[k] = pose(k);
  Wheel(centre(2), -1);
  for (Int k = 0; k < 4; k++) EXPECT_NEAR(pose(k).dist, before[k].dist * 1.3f, 1e-4f) << k;
  Key(OS::DIK_LSHIFT, true);
  GuiFrame();
  MiddleDrag(centre(2), 40);
  Key(OS::DIK_LSHIFT, false);
  GuiFrame();
  const Vec move = pose(2).at - before[2].at;
  ASSERT_GT(move.length(), 0.01f);
  for (Int k = 0; k < 4; k++) EXPECT_LT(Dist(pose(k).at - before[k].at, move), 1e-4f) << k;

  views().locked = 0;
  views().fpp = 1;
  const Vec eye = views().views[1].camera.matrix.pos;
  const float yaw = pose(1).yaw;
  MiddleDrag(centre(1), 60);
  EXPECT_NE(pose(1).yaw, yaw);
  EXPECT_LT(Dist(views().views[1].camera.matrix.pos, eye), 1e-3f) << "turned about the eye";
}

// Over a window in front of the views nothing moves; the views' One View tab then shows the
// view last used.
TEST_F(ViewsInputTest, WindowsInFrontKeepTheMouseAndOneViewShowsTheLastUsed) {
  Wheel(centre(3), 1);
  ASSERT_EQ(views().current, &views().views[3]);
  RenameWindow.show();
  RenameWindow.activate();
  const Rect& w = RenameWindow.rect;
  const Vec2 over = (w.min + w.max) / 2;
  const Pose before = pose(views().currentIndex());
  Wheel(over, 1);
  EXPECT_TRUE(pose(3) == before);
  EXPECT_EQ(views().current, &views().views[3]) << "no view under the window became current";
  RenameWindow.hide();
  MoveTo(Vec2(0, D.h - 0.01f));  // over the menu bar
  ModelEditor.topTabs.set(0);  // "One View"
  GuiFrame();
  EXPECT_EQ(views().selected, 3);
  EXPECT_FALSE(views().views[3].viewport.hidden);
  EXPECT_TRUE(views().views[0].viewport.hidden);
}

// A drag takes only the motion made while its button is held: the pointer's quick way to
// the view just before the push (a jump of the whole screen here) neither turns nor moves
// the camera.
TEST_F(ViewsInputTest, MotionBeforeThePushDoesNotMoveTheCamera) {
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift" : "turn");
    const Vec2 from = centre(0), to = centre(3);
    MoveTo(from);
    GuiFrame();
    const Pose before = pose(3);
    if (shift) Key(OS::DIK_LSHIFT, true);
    ASSERT_TRUE(OS::InjectMouseMotion(Px(to.x), Py(to.y), Px(to.x) - Px(from.x), Py(to.y) - Py(from.y)));
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseButton(2, true, Px(to.x), Py(to.y)));
    for (Int i = 0; i < 4; i++) GuiFrame();
    EXPECT_EQ(views().current, &views().views[3]);
    ASSERT_TRUE(OS::InjectMouseButton(2, false, Px(to.x), Py(to.y)));
    GuiFrame();
    if (shift) Key(OS::DIK_LSHIFT, false);
    GuiFrame();
    EXPECT_TRUE(pose(3) == before) << "yaw " << before.yaw << " -> " << pose(3).yaw << ", target moved by "
                                   << Dist(pose(3).at, before.at);
  }
}
