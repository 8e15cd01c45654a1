// The Savanora program on a real X server (Xvfb): its window opens, and closing the window
// ends the program with exit code 0.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// After the test headers: Xlib defines macros (Bool, None, ...) that they use as names.
#include "tests/support/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The top-level window with this title, or 0.
Window FindWindow(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = FindWindow(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// Waits for the child to end; its exit status, or -1 after the time-out.
int WaitExit(pid_t pid, std::chrono::seconds limit) {
  auto end = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace

TEST(Program, WindowOpensAndClosingEndsTheProgram) {
  TestSupport::XvfbServer server;
  ASSERT_TRUE(server.start()) << "Xvfb did not start: " << server.log();
  const std::string& display = server.display();

  std::vector<std::string> env = TestSupport::X11Environment(display);
  std::vector<char*> envp = TestSupport::EnvPointers(env);
  const char* argv[] = {OE_PROGRAM, nullptr};
  pid_t program = -1;
  ASSERT_EQ(posix_spawn(&program, OE_PROGRAM, nullptr, nullptr, const_cast<char* const*>(argv),
                        envp.data()),
            0);

  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  Window w = 0;
  auto end = Clock::now() + std::chrono::seconds(20);
  while (!w && Clock::now() < end) {
    w = FindWindow(d, DefaultRootWindow(d), "Project");
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(w, 0u) << "no window titled Project";
  if (w) {
    // Windowed at the work area's top left with the default 800 x 600 client area.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 600);
    EXPECT_EQ(a.map_state, IsViewable);

    // The program keeps running its states until the window is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(program, nullptr, WNOHANG), 0) << "the program ended on its own";

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  }
  int status = WaitExit(program, std::chrono::seconds(20));
  if (status == -1) {
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
  }
  XCloseDisplay(d);
  ASSERT_NE(status, -1) << "the program did not end after its window was closed";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
