/*
 * Drives OE::WindowProc with window messages and checks the flags, sizes and position they leave
 * in TheApp, and how often the current state is drawn. Most messages go straight to the procedure,
 * so their effect is there as soon as the call returns; file drops are injected as events and
 * arrive when the messages are pumped. Each test creates the window itself, after setting whatever
 * flags or callback must be in place by then. Since all of this state is global, the fixture
 * resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_reset.h"
#include "engine/app/window.h"
#include "platform/os/event_inject.h"
#include "platform/os/video.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"
#include "tests/engine/app/engine_pak.h"

using namespace OE;
using namespace OS;

namespace {

// Counts the runs of Drawn's draw callback. The fixture does not reset it, so a test that reads it
// sets it to 0 first.
Int Draws = 0;
State Drawn([] { return Bool(true); }, [] { ++Draws; });

LResult Send(UInt msg, WParam wp = 0, LParam lp = 0) {
  return OE::WindowProc(OS::MainWindow(), msg, wp, lp);
}

class WindowProcedure : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppState();
    // A failed assertion here makes gtest skip the test body, but TearDown still runs.
    ASSERT_TRUE(VideoInit());
    TheApp.appName = u"Procedure";
    TheApp.desktopW = 1024;
    TheApp.desktopH = 768;
    TheApp.workArea = App::Edges{0, 0, 1024, 768};
  }
  void TearDown() override {
    // The window is deleted while the video system is still up, and the application state is reset
    // last.
    TheApp.windowDel();
    VideoQuit();
    ResetAppState();
  }
};

}  // namespace

TEST_F(WindowProcedure, ResizeActivationAndModalLoops) {
  TheApp.windowCreate();
  // A resize is pending only for a windowed display whose device exists.
  Send(WM_SIZE, SIZE_RESTORED, MakeLParam(640, 480));
  EXPECT_FALSE(TheApp.resizePending);
  MountEnginePak();
  DisplayCreate();
  Send(WM_SIZE, SIZE_RESTORED, MakeLParam(640, 480));
  EXPECT_TRUE(TheApp.resizePending);
  EXPECT_EQ(TheApp.pendingW, 640);
  EXPECT_EQ(TheApp.pendingH, 480);
  // Cleared by hand, so that the next check sees only what its own message did.
  TheApp.resizePending = false;
  Send(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_TRUE(TheApp.isMinimized);
  EXPECT_FALSE(TheApp.resizePending);
  // Maximising after a minimise does two things: it ends the minimised state and leaves a resize
  // pending.
  Send(WM_SIZE, SIZE_MAXIMIZED, MakeLParam(1024, 700));
  EXPECT_FALSE(TheApp.isMinimized);
  EXPECT_TRUE(TheApp.resizePending);
  TheApp.resizePending = false;
  DisplaySetFullScreen(true);
  Send(WM_SIZE, SIZE_RESTORED, MakeLParam(300, 200));
  EXPECT_FALSE(TheApp.resizePending);
  DisplaySetFullScreen(false);

  // Activation: exactly 1 activates, exactly 0 deactivates, anything else changes nothing.
  struct {
    UInt msg;
    WParam wp;
    Bool before, after;
  } const steps[] = {
      {WM_ACTIVATE, WA_ACTIVE, false, true},
      {WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), true, true},
      {WM_ACTIVATE, WA_INACTIVE, true, false},
      {WM_ACTIVATE, WA_CLICKACTIVE, false, false},
      {WM_ACTIVATE, MakeWParam(WA_ACTIVE, 1), false, false},
      {WM_LBUTTONDOWN, 0, false, true},
      {WM_ACTIVATEAPP, 1, true, true},
      {WM_ACTIVATEAPP, 0, true, false},
      {WM_SETFOCUS, 0, false, true},
  };
  // The rows form a chain: activity carries over, so each row's before equals the after of the row
  // above, and a new row must fit between its neighbours. The whole wParam counts, not just its
  // low word: MakeWParam(WA_INACTIVE, 1) is 0x10000, neither 0 nor 1, and so changes nothing.
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << s.msg << " " << s.wp);
    ASSERT_EQ(TheApp.isActive, s.before);
    Send(s.msg, s.wp);
    EXPECT_EQ(TheApp.isActive, s.after);
  }

  // A modal loop deactivates, its end gives the activity back and notes the position.
  TheApp.windowX = TheApp.windowY = -5;
  Send(WM_ENTERSIZEMOVE);
  EXPECT_TRUE(TheApp.modal);
  EXPECT_FALSE(TheApp.isActive);
  Send(WM_EXITSIZEMOVE);
  EXPECT_FALSE(TheApp.modal);
  EXPECT_TRUE(TheApp.isActive);
  // Both were set to -5 above, so a value of 0 or more shows that the end of the loop wrote them.
  EXPECT_GE(TheApp.windowX, 0);
  EXPECT_GE(TheApp.windowY, 0);
}

TEST_F(WindowProcedure, FocusWithExclusiveMouseNeedsAClick) {
  TheApp.flags = APP_EXCLUSIVE_MOUSE;
  TheApp.windowCreate();
  CurrentState = &Drawn;
  Draws = 0;
  // Without APP_EXCLUSIVE_MOUSE this same message activates the program, as the last row of the
  // activation table shows.
  Send(WM_SETFOCUS);
  EXPECT_FALSE(TheApp.isActive);
  EXPECT_EQ(Draws, 1) << "an inactive windowed program repaints on focus";
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_TRUE(TheApp.isActive);
}

TEST_F(WindowProcedure, CloseRequestsAndSystemCommands) {
  TheApp.windowCreate();
  for (UInt msg : {WM_CLOSE, WM_DESTROY, WM_QUIT}) {
    // Reset for each message, so that one message's request cannot pass for the next one's.
    TheApp.closed = false;
    EXPECT_EQ(Send(msg), 0);
    EXPECT_TRUE(TheApp.closed) << msg;
  }
  TheApp.closed = false;
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_CLOSE), 0);
  EXPECT_TRUE(TheApp.closed);
  TheApp.closed = false;
  TheApp.flags = APP_CLOSE_DISABLED;
  Send(WM_CLOSE);
  Send(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_FALSE(TheApp.closed);

  // Handled results the default procedure would not give.
  EXPECT_EQ(Send(WM_POWERBROADCAST, 0), 1);
  EXPECT_EQ(Send(WM_POWERBROADCAST, 7), 1);
  EXPECT_EQ(Send(WM_SETCURSOR, 0, MakeLParam(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(Send(WM_ERASEBKGND), 1) << "the first erase is the default one";
  // The answer depends on the erase before it, so these two checks cannot change places.
  EXPECT_EQ(Send(WM_ERASEBKGND), 0);

  // Minimising through the system menu needs the minimise box; the monitor never sleeps.
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MINIMIZE), 0);
  EXPECT_FALSE(WindowIsMinimized());
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
}

TEST_F(WindowProcedure, PaintDrawsOnlyWhenTheLoopDoesNot) {
  TheApp.windowCreate();
  CurrentState = &Drawn;
  Draws = 0;
  Send(WM_PAINT);  // inactive: the loop is waiting, the procedure draws
  EXPECT_EQ(Draws, 1);
  TheApp.isActive = true;
  Send(WM_PAINT);
  EXPECT_EQ(Draws, 1);
  // Activity is still true here, so it is the modal flag alone that makes the procedure draw.
  TheApp.modal = true;
  Send(WM_PAINT);
  EXPECT_EQ(Draws, 2);
  TheApp.modal = false;
  TheApp.isActive = false;
  // With this flag the loop goes on drawing while inactive, so the count stays at 2.
  TheApp.flags = APP_RUN_WHEN_INACTIVE;
  Send(WM_PAINT);
  EXPECT_EQ(Draws, 2);
}

// Files dropped on the window reach the drop-files callback, which reads their names.
namespace {
std::vector<std::string> Dropped;
void OnDrop() {
  for (Int i = 0; i < DroppedFileCount(); ++i) {
    Str n = DroppedFileName(i);
    std::string s;
    // Cutting each UTF-16 unit to a char is enough for the ASCII names used here.
    for (Int c = 0; c < n.length; ++c) s += char(n.data[c]);
    Dropped.push_back(s);
  }
  // This closing entry follows the names of each call, so the expected list also shows that the
  // callback ran exactly once.
  Dropped.push_back(Drop.index == 0 ? "index 0" : "index?");
}
}  // namespace

TEST_F(WindowProcedure, DroppedFilesReachTheCallback) {
  TheApp.dropFiles = OnDrop;
  TheApp.windowCreate();
  Dropped.clear();
  const char* files[] = {"/tmp/a.txt", "/tmp/b c.png"};
  ASSERT_TRUE(InjectDrop(files, 2));
  PumpMessages();
  EXPECT_EQ(Dropped, (std::vector<std::string>{"/tmp/a.txt", "/tmp/b c.png", "index 0"}));
  EXPECT_EQ(Drop.drop, 0u) << "the record is valid only inside the callback";
  EXPECT_EQ(DroppedFileCount(), 0);
}

TEST_F(WindowProcedure, DropsWithoutCallbackAreIgnored) {
  TheApp.windowCreate();
  Dropped.clear();
  const char* files[] = {"/tmp/a.txt"};
  InjectDrop(files, 1);
  PumpMessages();
  EXPECT_TRUE(Dropped.empty());
}
