// Starts Xvfb with a window manager (openbox) and a second display mode, and runs the
// X11ManagedWindow tests of x11_window_test.cpp there in a child process. (Xlib's names clash
// with the engine's: this file includes no engine header.)

#include <gtest/gtest.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/live_window.h"
#include "tests/support/wait_for.h"
#include "tests/support/xvfb_server.h"

using namespace TestSupport;

TEST(XServer, RunManaged) {
  if (getenv("OE_X11_CHILD")) GTEST_SKIP();
  XvfbServer server;
  ASSERT_TRUE(server.start("800x600x24")) << "Xvfb did not start: " << server.log();
  LiveScreen screen(server.display());
  ASSERT_TRUE(screen.open());
  ASSERT_TRUE(screen.addModes({{640, 480}})) << "the server takes no display modes";
  const std::string dir = std::string(OE_BINARY_DIR) + "/test_tmp/platform/os";
  std::filesystem::create_directories(dir);
  ChildProgram wm;
  ASSERT_TRUE(wm.start({"openbox"}, X11Environment(server.display()), dir + "/openbox.log")) << "openbox is missing";
  ASSERT_TRUE(WaitFor([&] { return screen.managed(); })) << "openbox did not come up";

  const std::string exe = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<std::string> env = X11Environment(server.display());
  env.push_back("OE_X11_CHILD=1");
  std::vector<char*> envp = EnvPointers(env);
  const char* argv[] = {exe.c_str(), "--gtest_filter=X11ManagedWindow.*", nullptr};
  pid_t child = -1;
  const int rc = posix_spawn(&child, exe.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), envp.data());
  int status = -1;
  if (rc == 0) waitpid(child, &status, 0);
  wm.stop();
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the X11ManagedWindow tests failed under " << server.display() << "; the server said:\n"
      << server.log();
}
