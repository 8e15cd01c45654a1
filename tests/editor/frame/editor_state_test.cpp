// The editor's screen: entering it makes the suite once and records it as the return state;
// its frames run the GUI.

#include "editor/frame/editor_state.h"
#include "engine/app/state.h"
#include "engine/gui/button.h"
#include "tests/editor/suite/editor_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

Bool Stay() { return true; }
void Nothing() {}
State Other(Stay, Nothing);

class EditorStateTest : public EditorTest {
 protected:
  void TearDown() override {
    CurrentState = nullptr;
    RequestedState = &StartState;
    ReturnState = nullptr;
    EditorTest::TearDown();
  }
  // One frame: the devices, then the state update.
  Bool StateFrame() {
    Frame(now += 1);
    const Bool result = StateUpdate();
    EndFrame();
    return result;
  }
  // The mouse over p for a frame, then pressed for one and released in the next.
  void StateClick(const Vec2& p) {
    MoveTo(p);
    StateFrame();
    Press(true, p);
    StateFrame();
    Press(false, p);
    StateFrame();
  }
};

}  // namespace

TEST_F(EditorStateTest, EnteringMakesTheSuiteOnceAndRecordsTheReturnState) {
  DeleteEditorSuite();
  ASSERT_FALSE(EditorSuiteCreated());
  EXPECT_EQ(ReturnState, nullptr);
  const Int objects = TheGui.desktop->childNum();

  EditorState.set(0);
  ASSERT_TRUE(StateFrame());
  EXPECT_EQ(CurrentState, &EditorState);
  EXPECT_EQ(ReturnState, &EditorState);
  EXPECT_TRUE(EditorSuiteCreated());
  const Int withSuite = TheGui.desktop->childNum();
  EXPECT_GT(withSuite, objects);

  // A screen in between and back: the suite is kept, not made again.
  Other.set(0);
  ASSERT_TRUE(StateFrame());
  EXPECT_EQ(CurrentState, &Other);
  ReturnState->set(0);
  ASSERT_TRUE(StateFrame());
  EXPECT_EQ(CurrentState, &EditorState);
  EXPECT_EQ(TheGui.desktop->childNum(), withSuite);
}

TEST_F(EditorStateTest, ItsFramesRunTheGui) {
  EditorState.set(0);
  ASSERT_TRUE(StateFrame());
  // A button on the desktop, clicked in the editor's frames, calls its function.
  static Int pushed = 0;
  pushed = 0;
  Button b;
  b.create(u"Go");
  b.setRect(Rect(-0.1f, -0.1f, 0.1f, 0.1f));
  b.setFunc([](void*) { pushed++; });
  TheGui.desktop->addChild(&b);
  b.toFront();
  StateClick(Vec2(0, 0));
  EXPECT_EQ(pushed, 1);
  b.del();
}

TEST_F(EditorStateTest, WithoutADesktopEnteringFails) {
  DeleteEditorSuite();
  Desktop* desktop = TheGui.desktop;
  TheGui.desktop = nullptr;
  EditorState.set(0);
  EXPECT_FALSE(StateFrame()) << "the loop ends";
  EXPECT_EQ(ReturnState, nullptr);
  EXPECT_FALSE(EditorSuiteCreated());
  TheGui.desktop = desktop;
}
