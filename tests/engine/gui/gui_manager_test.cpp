/*
 * Drives the GUI manager one frame at a time: mouse and keyboard focus, tooltip timing, message
 * boxes, queued calls and window placement after a screen change. The tests on GuiInputTest put
 * local widgets on TheGui.desktop, inject mouse and key events, and let the fixture pass them
 * through the input layer into TheGui.update. Callbacks leave their names in the global Calls,
 * which a test clears before using it, so both the number of calls and their order can be
 * compared. The threaded test runs on the offscreen display instead, because it needs TheGui.draw
 * to work beside other threads.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui/tabs.h"
#include "engine/gui/value_widgets.h"
#include "gui_fixture.h"
#include "tests/engine/app/draw_fixture.h"
#include "platform/os/key_codes.h"
#include "platform/os/window.h"

using namespace OE;

namespace {

// Global because the callbacks are free functions that get at most one void pointer. It outlives a
// test, so leftovers would show up in the next one that compares it.
std::vector<std::string> Calls;
void Record(void* name) { Calls.push_back(static_cast<const char*>(name)); }
void RecordUpdate() { Calls.push_back("update"); }
// Adds to the queue while the queue is being run, to pin down that such a call still runs in the
// same frame, behind those already waiting.
void Chain(void* name) {
  Calls.push_back(static_cast<const char*>(name));
  TheGui.addFuncCall(Record, const_cast<char*>("queued meanwhile"));
}

}  // namespace

// Presses on a, drags to b and releases there. underMouse follows the pointer at once, while
// mouseFocus stays on a through the frame that sees the release and moves to b one frame later.
TEST_F(GuiInputTest, PressedButtonKeepsTheMouseFocusUntilTheReleaseFrame) {
  Calls.clear();
  Button a, b;
  a.create(Rect(-0.5f, -0.1f, -0.1f, 0.1f), u"a").setFunc(Record, const_cast<char*>("a"));
  b.create(Rect(0.1f, -0.1f, 0.5f, 0.1f), u"b").setFunc(Record, const_cast<char*>("b"));
  TheGui.desktop->addChild(&a);
  TheGui.desktop->addChild(&b);
  MoveTo(Vec2(-0.3f, 0));
  GuiFrame();
  EXPECT_EQ(TheGui.mouseFocus, &a);
  Press(true, Vec2(-0.3f, 0));
  GuiFrame();
  EXPECT_EQ(TheGui.kbFocus, &a) << "a press activates the object under the mouse";
  EXPECT_TRUE(a.on);
  MoveTo(Vec2(0.3f, 0));
  GuiFrame();
  EXPECT_EQ(TheGui.underMouse, &b);
  EXPECT_EQ(TheGui.mouseFocus, &a) << "latched while held";
  Press(false, Vec2(0.3f, 0));
  GuiFrame();
  EXPECT_EQ(TheGui.mouseFocus, &a) << "still on the release frame";
  EXPECT_TRUE(Calls.empty()) << "released elsewhere: no call";
  GuiFrame();
  EXPECT_EQ(TheGui.mouseFocus, &b);

  // Released over itself it calls once, after the walk.
  Press(true, Vec2(0.3f, 0));
  GuiFrame();
  Press(false, Vec2(0.3f, 0));
  GuiFrame();
  // A single "b" also shows that the abandoned press on a left no late call behind.
  EXPECT_EQ(Calls, (std::vector<std::string>{"b"}));
}

// A quick click: the pointer comes from elsewhere and the button goes down and up, all within
// one frame. Every widget acting on a click acts on it, as it does on a click over frames.
TEST_F(GuiInputTest, OneFrameClickActsOnEveryWidget) {
  Calls.clear();
  Button push, toggle;
  CheckBox check;
  Slider slider;
  Tabs tabs;
  push.create(Rect(-1.2f, 0.5f, -0.8f, 0.7f), u"push").setFunc(Record, const_cast<char*>("push"));
  toggle.create(Rect(-0.6f, 0.5f, -0.2f, 0.7f), u"toggle");
  toggle.mode = BUTTON_TOGGLE;
  check.create().setRect(Rect(0, 0.5f, 0.1f, 0.6f));
  slider.create().setRect(Rect(-1.0f, 0, 1.0f, 0.1f));
  const char* names[] = {"one", "two"};
  tabs.create(names, 2).layout(Rect(-1.0f, -0.6f, 1.0f, -0.4f));
  // The element type is spelled out because a braced list of pointers to different widget classes
  // has no common type to deduce.
  for (GuiObj* o : std::initializer_list<GuiObj*>{&push, &toggle, &check, &slider, &tabs}) TheGui.desktop->addChild(o);

  const Vec2 away(1.25f, -0.95f);
  // The frame at the empty spot makes sure that no widget is already hovered. The move, press and
  // release are then all injected before a single GuiFrame, so the update sees them together.
  auto quickClick = [&](const Vec2& p) {
    MoveTo(away);
    GuiFrame();
    ASSERT_EQ(TheGui.underMouse, TheGui.desktop);
    MoveTo(p);
    Press(true, p);
    Press(false, p);
    GuiFrame();
    GuiFrame();
  };
  quickClick(Vec2(-1.0f, 0.6f));
  EXPECT_EQ(Calls, (std::vector<std::string>{"push"}));
  quickClick(Vec2(-0.4f, 0.6f));
  EXPECT_TRUE(toggle.on);
  quickClick(Vec2(0.05f, 0.55f));
  EXPECT_TRUE(check.on);
  quickClick(Vec2(0.5f, 0.05f));
  // The slider runs from x = -1 to 1, so a click at 0.5 gives (0.5 + 1) / 2 = 0.75. The tolerance
  // absorbs the rounding of the position to a whole pixel.
  EXPECT_NEAR(slider.value, 0.75f, 0.01f);
  quickClick(Vec2(0.5f, -0.5f));
  // Two tabs share the bar from -1 to 1, so x = 0.5 falls in the second one, index 1.
  EXPECT_EQ(tabs.selected, 1);
}

TEST_F(GuiInputTest, InactiveApplicationWithTheCursorOutsideTestsNothing) {
  Button a;
  a.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"a");
  TheGui.desktop->addChild(&a);
  TheApp.setActive(false);
  TheGui.mouseFocus = nullptr;
  GuiFrame();
  // The result depends on where the real cursor is, which the test cannot control under every
  // video driver.
  if (OS::WindowUnderCursor() == TheApp.window) GTEST_SKIP() << "the video driver puts the cursor in the window";
  EXPECT_EQ(TheGui.underMouse, nullptr);
  // Even with the position over the button and a press, nothing is tested or activated.
  TheMouse.pos = Vec2(0, 0);
  TheMouse.push(0);
  // Called directly and not through GuiFrame, so that no input frame runs between setting the
  // mouse state by hand and the update that reads it.
  TheGui.update();
  EXPECT_EQ(TheGui.underMouse, nullptr);
  EXPECT_NE(TheGui.kbFocus, &a) << "no activation while inactive";
}

TEST_F(GuiInputTest, TooltipDelayRestartsWhenTheMouseMoves) {
  Button a;
  a.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"a");
  a.setDesc(u"tip");
  TheGui.desktop->addChild(&a);
  MoveTo(Vec2(0, 0));
  GuiFrame(0.1f);
  EXPECT_EQ(TheGui.descObject, &a);
  EXPECT_EQ(TheGui.descTime, 0);
  GuiFrame(0.1f);
  GuiFrame(0.1f);
  // The frame that finds the object leaves the time at 0; the two still frames after it add 0.1
  // each.
  EXPECT_NEAR(TheGui.descTime, 0.2f, 1e-6f);
  MoveTo(Vec2(0.1f, 0));
  GuiFrame(0.1f);
  EXPECT_EQ(TheGui.descTime, 0) << "moved";
  GuiFrame(0.25f);
  EXPECT_NEAR(TheGui.descTime, 0.25f, 1e-6f);
}

TEST_F(GuiInputTest, AltTabNeverMovesTheFocusAndTabIsEaten) {
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  TheGui.desktop->addChild(&w);
  Button a, b;
  a.create(u"a");
  b.create(u"b");
  w.addChild(&a);
  w.addChild(&b);
  a.activate();
  Hold({OS::DIK_LMENU});
  Key(OS::DIK_TAB, true);
  GuiFrame();
  // With Alt held the Tab press leaves the focus on a; the same key without Alt moves it to b
  // below.
  EXPECT_EQ(TheGui.kbFocus, &a);
  Key(OS::DIK_TAB, false);
  Release({OS::DIK_LMENU});
  Key(OS::DIK_TAB, true);
  // The frame is written out here because the key must be read after the GUI's update but before
  // EndFrame.
  Frame(now += 1);
  TheGui.update();
  EXPECT_EQ(TheGui.kbFocus, &b);
  EXPECT_EQ(TheKeyboard.key, 0) << "consumed";
  EndFrame();
}

TEST_F(GuiInputTest, MessageBoxesAreNotRepeatedAndOkRemovesThem) {
  TheGui.msgBox(u"Title", u"Line one\nline two");
  TheGui.msgBox(u"TITLE", u"line ONE\nline two");
  // The second call differs only in letter case, so the comparison of title and text ignores case.
  ASSERT_EQ(TheGui.msgBoxes(), 1);
  GuiMsgBox* box = TheGui.msgBoxAt(0);
  EXPECT_EQ(box->level, 0x10000);
  EXPECT_EQ(box->parent, TheGui.desktop);
  EXPECT_EQ(TheGui.activeWindow, box);
  EXPECT_EQ(box->children.count(), 2);
  // "OK" from the keyboard: Enter on the focused button queues the removal.
  EXPECT_EQ(TheGui.kbFocus, &box->ok);
  Key(OS::DIK_RETURN, true);
  GuiFrame();
  EXPECT_EQ(TheGui.msgBoxes(), 0);
  EXPECT_EQ(TheGui.desktop->children.count(), 0);
  EXPECT_EQ(TheGui.activeWindow, nullptr);
  Key(OS::DIK_RETURN, false);
  GuiFrame();
  TheGui.msgBox(u"Title", u"Line one\nline two");
  // The same text opens a box again: only boxes still open count as repeats.
  EXPECT_EQ(TheGui.msgBoxes(), 1);
}

// Worker threads open boxes while the main thread draws: the lock keeps the list whole and
// two identical boxes stay one.
namespace {
// The GUI of the offscreen display, drawn in its scene.
class GuiDrawing : public DrawTest {};
}  // namespace

TEST_F(GuiDrawing, MessageBoxesFromWorkersWhileTheMainThreadDraws) {
  ASSERT_NE(TheGui.desktop, nullptr);
  std::atomic<bool> done{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; w++)
    workers.emplace_back([w] {
      for (int i = 0; i < 200; i++) {
        TheGui.msgBox(u"Sync", u"Connection lost");
        // True for i = 0, 50, 100 and 150, so each worker asks for its own text four times and
        // still gets one box. With the shared text that makes three.
        if (i % 50 == 0) TheGui.msgBox(u"Sync", w ? u"Worker one" : u"Worker zero");
      }
    });
  // Joining happens on a thread of its own so that the main thread can go on drawing while the
  // workers run.
  std::thread joiner([&] {
    for (std::thread& t : workers) t.join();
    done = true;
  });
  int frames = 0;
  // Draws at least three frames even if the workers finish first.
  while (!done || frames < 3) {
    TheGui.draw();
    TheDrawBatch.clear();
    frames++;
  }
  joiner.join();
  EXPECT_EQ(TheGui.msgBoxes(), 3) << "one for the identical calls, one for each worker's own text";
  int same = 0;
  // The conversion to a string compares the characters, not the pointers.
  for (int i = 0; i < TheGui.msgBoxes(); i++)
    same += std::u16string(TheGui.msgBoxAt(i)->message.text.data) == u"Connection lost";
  EXPECT_EQ(same, 1);
  while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
}

TEST_F(GuiInputTest, QueuedCallsRunAfterTheWalkInOrder) {
  Calls.clear();
  struct Queuer : GuiObj {
    void update(const GuiCtx&) override {
      Calls.push_back("walk");
      TheGui.addFuncCall(Chain, const_cast<char*>("first"));
      TheGui.addUpdateCall(RecordUpdate);
      TheGui.addFuncCall(Record, const_cast<char*>("second"));
    }
  } q;
  // An object whose type is 0 is not accepted as a child, so it would never be updated.
  q.type = GO_CUSTOM;
  TheGui.desktop->addChild(&q);
  GuiFrame();
  // The update call runs before both function calls although it was queued between them.
  EXPECT_EQ(Calls, (std::vector<std::string>{"walk", "update", "first", "second", "queued meanwhile"}));
  EXPECT_EQ(TheGui.queuedFuncCalls(), 0);
}

TEST_F(GuiInputTest, WindowsKeepTheEdgesTheyTouchedWhenTheScreenChanges) {
  const float oldW = D.w, oldH = D.h;
  Window right, left, middle, out;
  right.create(Rect(oldW - 0.5f, 0, oldW, 0.5f), u"right");
  left.create(Rect(-oldW, -0.5f, -oldW + 0.5f, 0), u"left");
  middle.create(Rect(-0.2f, -0.2f, 0.2f, 0.2f), u"middle");
  out.create(Rect(1.0f, 0.8f, 1.3f, 1.0f), u"out");
  for (Window* w : {&right, &left, &middle, &out}) TheGui.desktop->addChild(w);
  D.w = 1.6f;
  // Takes the old extents while D already holds the new ones: windows are matched against the old
  // edges and moved to the new.
  TheGui.screenResized(oldW, oldH);
  EXPECT_FLOAT_EQ(right.rect.max.x, 1.6f);
  EXPECT_FLOAT_EQ(left.rect.min.x, -1.6f);
  EXPECT_FLOAT_EQ(middle.rect.min.x, -0.2f);
  EXPECT_FLOAT_EQ(TheGui.desktop->rect.max.x, 1.6f);
  // Narrower: a window sticking out on the right comes back in.
  D.w = 1.2f;
  // The window out has its right edge at 1.3, past the new 1.2, while right follows the edge it
  // touches.
  TheGui.screenResized(1.6f, oldH);
  EXPECT_FLOAT_EQ(right.rect.max.x, 1.2f);
  EXPECT_FLOAT_EQ(out.rect.max.x, 1.2f);
  EXPECT_FLOAT_EQ(middle.rect.min.x, -0.2f);
  D.w = oldW;
}

TEST_F(GuiInputTest, DescriptionAtTheBottomRightMovesLeftAndAbove) {
  D.resH = 600;
  const Vec2 corner(D.w - 0.01f, -D.h + 0.01f);
  const Rect box = PlaceDescription(0.4f, 0.1f, corner, true);
  EXPECT_FLOAT_EQ(box.max.x, D.w);
  EXPECT_FLOAT_EQ(box.min.y, corner.y + 0.01f) << "flipped above the position";
  // The height of 0.1 gains a margin of 0.01 above and below.
  EXPECT_NEAR(box.max.y - box.min.y, 0.12f, 1e-6f);
  const Rect mid = PlaceDescription(0.4f, 0.1f, Vec2(0, 0), true);
  // Two units of height cover 600 pixels, so 32 pixels are 64 / 600, about 0.107; with the margin
  // the top lies near -0.097.
  EXPECT_NEAR(mid.max.y, 0.01f - 64.0f / 600, 1e-6f) << "32 pixels below";
  EXPECT_FLOAT_EQ(mid.min.x, -0.01f);
  D.resH = 0;
}
