// The editor's screen: entering it makes the suite once and records it as the return state;
// its frames run the GUI, whose controls drive the suite.

#include "editor/common/editor_state.h"
#include "engine/app/state.h"
#include "tests/editor/common/editor_fixture.h"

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

TEST_F(EditorStateTest, ItsFramesRunTheGuiThatDrivesTheSuite) {
  EditorState.set(0);
  ASSERT_TRUE(StateFrame());
  SetMode(1);
  // Clicking a mode tab in the editor's frames switches the editor's mode.
  for (Int mode : {3, 0}) {
    const Rect& r = ModeTabs.tabs[mode].rect;
    StateClick((r.min + r.max) * 0.5f);
    EXPECT_EQ(CurrentMode(), mode);
    EXPECT_EQ(ModeTabs.selected, mode);
  }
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
