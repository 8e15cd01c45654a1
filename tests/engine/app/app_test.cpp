// The application object driven headless: create, frames, a state switch with a fade,
// events injected through SDL, delete; window styles and placement; the window procedure.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/game_hooks.h"
#include "engine/app/state.h"
#include "engine/app/window.h"
#include "engine/core/frame_clock.h"
#include "engine/render/renderer.h"
#include "app_reset.h"
#include "tests/engine/app/engine_pak.h"
#include "platform/os/event_inject.h"
#include "platform/os/instance_lock.h"
#include "platform/os/messages.h"
#include "platform/os/utf.h"
#include "platform/os/video.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

using namespace OE;

namespace {

std::vector<std::string> Log;
std::atomic<bool> StartUpdated{false};  // for another thread: the start state's update ran
Bool InitGameResult = true;
State* StartTarget = nullptr;  // what the start state's update requests

// Mounts the engine pak as the game's hook does.
void HookInitBeforeDisplay() {
  Log.push_back("InitBeforeDisplay");
  MountEnginePak();
  TheApp.name(u"AppTest");
}
Bool HookInitGame() {
  Log.push_back("InitGame");
  return InitGameResult;
}
Bool HookStartUpdate() {
  Log.push_back("StartUpdate");
  StartUpdated = true;
  if (StartTarget) StartTarget->set(0);
  return true;
}

void ResetApp() {
  ResetAppState();
  Log.clear();
  StartUpdated = false;
  StartTarget = nullptr;
  InitGameResult = true;
}

// Two states: A switches to B with a fade after three updates; B, once the fade is over,
// resizes the window through SDL, then loses the focus and closes the window.
struct Script {
  Int aUpdates = 0, bUpdates = 0;
  Bool fadeAtSwitch = false, fadeEnded = false, progressFell = false, resizeSent = false;
  float lastProgress = 0;
  std::chrono::steady_clock::time_point deadline;
} S;

State StateB(
    [] {
      if (S.bUpdates++ == 0) {
        Log.push_back("B.update");
        S.fadeAtSwitch = TheRenderer.fadeActive;
      }
      if (TheRenderer.fadeActive) {
        if (TheRenderer.fadeProgress < S.lastProgress) S.progressFell = true;
        S.lastProgress = TheRenderer.fadeProgress;
      } else if (!S.resizeSent) {
        S.fadeEnded = true;
        S.resizeSent = true;
        OS::InjectWindowEvent(OS::WindowEventKind::SizeChanged, 640, 480);
      } else if (DisplayWidth() == 640 && DisplayHeight() == 480) {
        Log.push_back("resized");
        OS::InjectWindowEvent(OS::WindowEventKind::FocusLost);
        OS::InjectWindowEvent(OS::WindowEventKind::Close);
      }
      return std::chrono::steady_clock::now() < S.deadline;
    },
    [] {}, [] { Log.push_back("B.init"); return Bool(true); }, [] { Log.push_back("B.shut"); });

State StateA(
    [] {
      Log.push_back("A.update");
      if (++S.aUpdates == 3) StateB.set(0.2f);
      return Bool(true);
    },
    [] {}, [] { Log.push_back("A.init"); return Bool(true); }, [] { Log.push_back("A.shut"); });

class Application : public ::testing::Test {
 protected:
  void SetUp() override { ResetApp(); }
  void TearDown() override {
    SetTimeSource(nullptr);
    ResetApp();
  }
};

// A clock that moves 1 ms at every reading of its counter, however long the frames really
// take: the frame deltas, and so the fade's length in frames, do not depend on how busy the
// machine is. Sleeps really sleep and move nothing (the engine's threads sleep in slices).
std::atomic<ULong> StepTicks{0};
const TimeSource StepTime = {[](ULong& perSecond) {
                               perSecond = 1000;
                               return Bool(true);
                             },
                             [] { return ULong(++StepTicks); }, [] { return UInt(StepTicks.load()); },
                             [](Int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};

}  // namespace

const GameHooks OE::TheGameHooks{HookInitBeforeDisplay, HookInitGame, HookStartUpdate};

TEST_F(Application, CreateFramesFadeSwitchAndDelete) {
  S = Script();
  // Only a guard against a loop that never ends; the fade runs on the stepping clock.
  S.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  SetTimeSource(&StepTime);
  StartTarget = &StateA;
  ASSERT_TRUE(TheApp.create(u"-test", nullptr));
  EXPECT_NE(TheApp.window, nullptr);
  EXPECT_EQ(TheApp.appName, "AppTest");
  EXPECT_EQ(OS::WindowTitle(), u"AppTest");
  EXPECT_EQ(TheApp.language, 9);
  EXPECT_EQ(TheApp.processId, UInt(getpid()));
  EXPECT_GT(TheApp.exePath.length, 0);
  EXPECT_TRUE(DisplayCreated());
  EXPECT_EQ(DisplayWidth(), 800);

  // The window has no focus until one is given.
  ASSERT_TRUE(OS::InjectWindowEvent(OS::WindowEventKind::FocusGained));
  TheApp.loop();
  EXPECT_TRUE(TheApp.closed);
  EXPECT_FALSE(TheApp.isActive);
  ASSERT_LT(std::chrono::steady_clock::now(), S.deadline) << "the loop ran out of time";
  EXPECT_TRUE(S.fadeAtSwitch) << "the frame drawn before the switch is faded out";
  EXPECT_TRUE(S.fadeEnded);
  EXPECT_FALSE(S.progressFell);
  EXPECT_GT(S.bUpdates, 2);

  TheApp.del();
  EXPECT_EQ(TheApp.window, nullptr);
  EXPECT_EQ(OS::MainWindow(), nullptr);
  EXPECT_FALSE(DisplayCreated());
  const std::vector<std::string> expected = {
      "InitBeforeDisplay", "InitGame", "StartUpdate", "A.init", "A.update", "A.update",
      "A.update", "A.shut", "B.init", "B.update", "resized", "B.shut"};
  EXPECT_EQ(Log, expected);
}

TEST_F(Application, RefusedStartRunsNoLoop) {
  InitGameResult = false;
  EXPECT_FALSE(TheApp.create(u"", nullptr));
  TheApp.del();
  EXPECT_EQ(Log, (std::vector<std::string>{"InitBeforeDisplay", "InitGame"}));
  EXPECT_EQ(CurrentState, nullptr);
}

// While the window is inactive the loop waits for messages and runs no frame, unless the
// application may run in the background.
TEST_F(Application, InactiveWindowWaits) {
  for (Bool background : {false, true}) {
    SCOPED_TRACE(background);
    ResetApp();
    if (background) TheApp.flags = APP_RUN_WHEN_INACTIVE;
    ASSERT_TRUE(TheApp.create(u"", nullptr));
    auto start = std::chrono::steady_clock::now();
    std::thread closer([background] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Running in the background, the loop's first frame comes first, however late the busy
      // machine lets it run.
      if (background) TestSupport::WaitFor([] { return StartUpdated.load(); });
      OS::InjectWindowEvent(OS::WindowEventKind::Close);
    });
    TheApp.loop();
    closer.join();
    TheApp.del();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    Bool started = Log.size() > 2 && Log[2] == "StartUpdate";
    EXPECT_EQ(started, background);
  }
}

TEST_F(Application, WindowCreationFailureIsFatal) {
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        TheApp.create(u"", nullptr);
      },
      ::testing::ExitedWithCode(255), "Can't create window");
}

TEST_F(Application, NameCloseAndModal) {
  TheApp.name(u"");
  EXPECT_EQ(TheApp.appName.length, 0);
  TheApp.name(u"First");
  TheApp.name(u"Second");
  TheApp.name(u"");
  EXPECT_EQ(TheApp.appName, "First");

  TheApp.flags = APP_CLOSE_DISABLED;
  TheApp.close();
  EXPECT_FALSE(TheApp.closed);
  TheApp.flags = 0;
  static Int calls;
  calls = 0;
  TheApp.closeCallback = [] { ++calls; };
  TheApp.close();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(TheApp.closed);
  TheApp.closeCallback = nullptr;
  TheApp.close();
  EXPECT_TRUE(TheApp.closed);

  // A modal loop deactivates and gives back the remembered state.
  TheApp.setActive(true);
  TheApp.setModal(true);
  EXPECT_TRUE(TheApp.modal);
  EXPECT_FALSE(TheApp.isActive);
  TheApp.setModal(false);
  EXPECT_TRUE(TheApp.isActive);
  TheApp.setActive(false);
  TheApp.setModal(true);
  TheApp.setModal(false);
  EXPECT_FALSE(TheApp.isActive);
}

TEST_F(Application, SingleInstance) {
  const TempFolder folder;
  setenv("XDG_DATA_HOME", folder.path.c_str(), 1);
  TheApp.exePath = u"/opt/Game/Savanora";
  OS::InstanceLock other;  // another copy of the same executable
  ASSERT_EQ(other.acquire("/OPT/game/savanora", false), OS::InstanceLockResult::Acquired);

  EXPECT_TRUE(TheApp.checkInstance()) << "no flags: no check";
  TheApp.flags = APP_SINGLE_INSTANCE;
  EXPECT_FALSE(TheApp.checkInstance());
  TheApp.exePath = u"/elsewhere/Savanora";
  EXPECT_TRUE(TheApp.checkInstance()) << "another path is another program";

  // Awaiting running copies blocks until the other copy lets go.
  TheApp.exePath = u"/opt/Game/Savanora";
  TheApp.flags = APP_AWAIT_RUNNING_COPIES | APP_SINGLE_INSTANCE;
  auto start = std::chrono::steady_clock::now();
  std::thread ends([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other.release();
  });
  EXPECT_TRUE(TheApp.checkInstance());
  ends.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  unsetenv("XDG_DATA_HOME");
}

TEST_F(Application, RenameAndSelfDelete) {
  const TempFolder folder;
  std::string a = folder / "Savanora";
  std::string b = a + "_moved";
  std::ofstream(a) << "x";
  TheApp.exePath = OS::Utf8ToUtf16(a).c_str();
  EXPECT_TRUE(TheApp.renameExe(OS::Utf8ToUtf16(b).c_str()));
  EXPECT_EQ(OS::Utf16ToUtf8(TheApp.exePath.data), b);
  EXPECT_FALSE(TheApp.renameExe(u"/no/such/folder/x"));
  EXPECT_EQ(OS::Utf16ToUtf8(TheApp.exePath.data), b);

  TheApp.selfDelete();  // not requested
  EXPECT_EQ(access(b.c_str(), F_OK), 0);
  TheApp.selfDeleteRequest = true;
  TheApp.selfDelete();
  TheApp.selfDeleteRequest = false;
  EXPECT_NE(access(b.c_str(), F_OK), 0);
  TheApp.exePath.clear();
}

// Window styles, size and placement from the flags, the resolution and the alignment.
namespace {

struct PlacementCase {
  const char* what;
  UInt flags;
  Int resW, resH, hAlign, vAlign;
  Bool full;
  UInt styleOn, styleOff;
  Int x, y, clientW, clientH;
};

class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {
 protected:
  void SetUp() override {
    ResetApp();
    ASSERT_TRUE(OS::VideoInit());
    TheApp.desktopW = 1024;
    TheApp.desktopH = 768;
    TheApp.workArea = App::Edges{10, 20, 1010, 740};
  }
  void TearDown() override {
    TheApp.windowDel();
    OS::VideoQuit();
    ResetApp();
  }
};

using namespace OS;
constexpr UInt BOXES = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;

const PlacementCase Placements[] = {
    {"no flags", 0, 0, 0, -1, 1, false, WS_CAPTION | WS_SYSMENU | WS_VISIBLE, BOXES | WS_POPUP,
     10, 20, 800, 600},
    {"close disabled", APP_CLOSE_DISABLED, 640, 480, -1, 1, false, WS_CAPTION,
     WS_SYSMENU | BOXES, 10, 20, 640, 480},
    {"close disabled, minimise box", APP_CLOSE_DISABLED | APP_MINIMIZE_BOX, 640, 480, -1, 1, false,
     WS_SYSMENU | WS_MINIMIZEBOX, WS_MAXIMIZEBOX | WS_THICKFRAME, 10, 20, 640, 480},
    {"borderless, sizing, maximise", APP_BORDERLESS_WINDOW | APP_SIZING_BORDER | APP_MAXIMIZE_BOX,
     640, 480, -1, 1, false, WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_SYSMENU, WS_CAPTION,
     10, 20, 640, 480},
    {"centred", 0, 640, 480, 0, 0, false, WS_CAPTION, 0, 190, 140, 640, 480},
    {"right, bottom", 0, 640, 480, 1, -1, false, WS_CAPTION, 0, 370, 260, 640, 480},
    {"as wide as the desktop", 0, 1024, 500, -1, 1, true, 0, 0, 0, 0, 1024, 768},
};

}  // namespace

TEST_P(WindowPlacement, StylesSizeAndPosition) {
  const PlacementCase& c = GetParam();
  TheApp.flags = c.flags;
  TheApp.horizontalAlign = c.hAlign;
  TheApp.verticalAlign = c.vAlign;
  TheApp.appName = u"Placement";
  DisplaySetResolution(c.resW, c.resH);
  TheApp.windowCreate();
  ASSERT_NE(TheApp.window, nullptr);
  EXPECT_EQ(DisplayFullScreen(), c.full);
  EXPECT_EQ(TheApp.windowedStyle & c.styleOn, c.styleOn);
  EXPECT_EQ(TheApp.windowedStyle & c.styleOff, 0u);
  EXPECT_EQ(TheApp.maximizedStyle, TheApp.windowedStyle | WS_MAXIMIZE);
  Int w = 0, h = 0;
  ASSERT_TRUE(WindowClientSize(w, h));
  EXPECT_EQ(w, c.clientW);
  EXPECT_EQ(h, c.clientH);
  if (c.full) {
    EXPECT_EQ(TheApp.fullScreenStyle & WS_POPUP, WS_POPUP);
    EXPECT_EQ(TheApp.windowX, -1);
    EXPECT_EQ(TheApp.windowedClientW, 800);
    EXPECT_EQ(TheApp.windowedClientH, 600);
  } else {
    // The off-screen video driver draws no frames: the outer size is the client size.
    EXPECT_EQ(TheApp.frameExtraW, 0);
    EXPECT_EQ(TheApp.windowX, c.x);
    EXPECT_EQ(TheApp.windowY, c.y);
    EXPECT_EQ(TheApp.windowedClientW, c.clientW);
    EXPECT_EQ(DisplayWidth(), c.clientW);
    EXPECT_EQ(DisplayHeight(), c.clientH);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacement, ::testing::ValuesIn(Placements),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A whole run in a program of its own: delete releases everything that create and the
// frames allocated.
TEST(ApplicationRun, LeavesNoLiveAllocation) {
  std::string cmd = std::string(OE_APP_RUN_CHILD) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
}
