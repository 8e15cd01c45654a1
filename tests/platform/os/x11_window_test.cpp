#include <gtest/gtest.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb_server.h"

#include "platform/os/clipboard.h"
#include "platform/os/folders.h"
#include "platform/os/messages.h"
#include "platform/os/mouse.h"
#include "platform/os/os_error.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"

using namespace OS;

// The same layer on a real X server (Xvfb): frames that change, cursors, confinement and
// events the server itself sends. The X11Window tests run in a child of XServer.Run, the
// X11ManagedWindow tests in a child of XServer.RunManaged (x11_managed_server_test.cpp: a
// window manager and more display modes).

namespace {

bool underX11() { return getenv("OE_X11_CHILD") != nullptr; }

std::vector<Message> seen;
LResult record(WindowHandle w, UInt msg, WParam wp, LParam lp) {
  seen.push_back(Message{w, msg, wp, lp});
  return DefWindowProc(w, msg, wp, lp);
}

class X11Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!underX11()) GTEST_SKIP() << "runs under the X server started by XServer.Run";
    // Reconnecting right after the previous test's disconnect is now and then refused by
    // the server; a few short retries keep that from failing the test.
    bool up = VideoInit();
    for (int i = 0; !up && i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      up = VideoInit();
    }
    ASSERT_TRUE(up) << LastError();
    WindowParams p;
    p.title = u"x11";
    p.style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    p.width = 400;
    p.height = 300;
    p.proc = record;
    ASSERT_NE(WindowCreate(p), nullptr) << LastError();
  }
  void TearDown() override {
    if (!underX11()) return;
    WindowDestroy();
    SetWindowProc(nullptr);
    VideoQuit();
  }
};

}  // namespace

TEST_F(X11Window, FrameChangesAndServerEvents) {
  EXPECT_FALSE(WindowIsResizable());
  ASSERT_TRUE(WindowSetStyle(WS_CAPTION | WS_THICKFRAME | WS_VISIBLE)) << LastError();
  EXPECT_TRUE(WindowIsResizable());
  ASSERT_TRUE(WindowSetStyle(WS_POPUP | WS_VISIBLE)) << LastError();
  EXPECT_TRUE(WindowIsBorderless());
  EXPECT_FALSE(WindowIsResizable());

  // A size change made through the server comes back as WM_SIZE.
  ASSERT_TRUE(WindowSetRect(30, 40, 512, 256));
  seen.clear();
  bool sized = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!sized && std::chrono::steady_clock::now() < end) {
    WaitMessage(100);
    PumpMessages();
    for (const Message& m : seen)
      if (m.message == WM_SIZE && LoWord(m.lParam) == 512 && HiWord(m.lParam) == 256) sized = true;
  }
  EXPECT_TRUE(sized);
}

TEST_F(X11Window, CursorsAndConfinement) {
  std::vector<Byte> pixels(32 * 32 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 0xFF;      // blue
    pixels[i + 3] = 0xFF;  // opaque
  }
  Cursor* c = CursorCreate(pixels.data(), 32, 32, 0, 0);
  ASSERT_NE(c, nullptr) << LastError();
  CursorSet(c);
  CursorSet(nullptr);
  CursorDestroy(c);

  Rect client;
  ASSERT_TRUE(WindowClientRect(client));
  Rect inside{client.left + 10, client.top + 10, client.left + 20, client.top + 20};
  EXPECT_TRUE(MouseConfine(&inside)) << LastError();
  EXPECT_TRUE(MouseConfine(nullptr)) << LastError();

  ASSERT_TRUE(ClipboardSetText(u"schowek ż")) << LastError();
  std::u16string back;
  ASSERT_TRUE(ClipboardGetText(back)) << LastError();
  EXPECT_EQ(back, u"schowek ż");
}

// A window that a window manager makes full screen in a smaller display mode gets the focus
// while the program waits for messages (as an inactive game does, running no frames): the
// wait ends with the activation. SDL reports that focus only when it is called again after
// it came, and a wait that slept until the next event kept the program asleep until a click.
TEST(X11ManagedWindow, FocusAfterAModeSwitchEndsTheWait) {
  if (!underX11()) GTEST_SKIP() << "runs under the X server started by XServer.RunManaged";
  ASSERT_TRUE(VideoInit()) << LastError();
  WindowParams p;
  p.title = u"managed";
  p.style = WS_POPUP | WS_VISIBLE;
  p.proc = record;
  ASSERT_NE(WindowCreate(p), nullptr) << LastError();
  seen.clear();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  ASSERT_TRUE(WindowSetFullscreen(FULLSCREEN_MODE, 640, 480)) << LastError();
  // Busy for a moment (a game loads its start), then it takes what came and waits for more.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  PumpMessages();
  auto activated = [] {
    for (const Message& m : seen)
      if (m.message == WM_ACTIVATE && LoWord(m.wParam) != WA_INACTIVE) return true;
    return false;
  };
  // Each wait may sleep 30 s: one that sleeps through the held-back focus ends only then. A
  // window manager kept from a processor on a busy machine may take seconds to give the focus.
  while (!activated() && Clock::now() < start + std::chrono::seconds(60)) {
    WaitMessage(30000);
    PumpMessages();
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_TRUE(activated());
  EXPECT_LT(ms, 20000) << "the activation reached the program " << ms << " ms after the mode switch";
  WindowDestroy();
  SetWindowProc(nullptr);
  VideoQuit();
}

// Starts Xvfb on a free display and runs the X11Window tests there in a child process.
TEST(XServer, Run) {
  if (underX11()) GTEST_SKIP();
  TestSupport::XvfbServer server;
  ASSERT_TRUE(server.start()) << "Xvfb did not start: " << server.log();
  const std::string& display = server.display();

  std::string exe = ExecutablePath();
  std::vector<std::string> env = TestSupport::X11Environment(display);
  env.push_back("OE_X11_CHILD=1");
  std::vector<char*> envp = TestSupport::EnvPointers(env);
  const char* cargv[] = {exe.c_str(), "--gtest_filter=X11Window.*", nullptr};
  pid_t child = -1;
  int rc = posix_spawn(&child, exe.c_str(), nullptr, nullptr, const_cast<char* const*>(cargv),
                   envp.data());
  int status = -1;
  if (rc == 0) waitpid(child, &status, 0);
  server.stop();
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the X11Window tests failed under " << display << "; the server said:\n"
      << server.log();
}

// Test programs run at once each start a server on one of the displays OE_XVFB_DISPLAY names: a
// number another server holds is passed over for the next.
TEST(XServer, ATakenDisplayOfTheNamedOnesIsPassedOver) {
  if (underX11()) GTEST_SKIP();
  TestSupport::XvfbServer first;
  ASSERT_TRUE(first.start("320x240x24")) << "Xvfb did not start: " << first.log();
  const int taken = std::stoi(first.display().substr(1));
  const char* named = getenv("OE_XVFB_DISPLAY");
  const std::string before = named ? named : "";
  setenv("OE_XVFB_DISPLAY", (std::to_string(taken) + "-" + std::to_string(taken + 20)).c_str(), 1);
  TestSupport::XvfbServer second;
  const bool started = second.start("320x240x24");
  if (named) setenv("OE_XVFB_DISPLAY", before.c_str(), 1);
  else unsetenv("OE_XVFB_DISPLAY");
  ASSERT_TRUE(started) << "Xvfb did not start: " << second.log();
  EXPECT_NE(second.display(), first.display());
}
