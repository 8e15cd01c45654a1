// The Savanora program on a real X server (Xvfb): its window opens with the game's title and
// shows the first splash, and closing the window ends the program with exit code 0. Without a
// usable settings file the program ends before its loop, naming the file.

#include <gtest/gtest.h>

// Before the system headers: <fcntl.h> defines LOCK_READ, a name of the engine's.
#include "tests/support/game_harness.h"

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

// Windows come and go while the tree is walked (the program's set-up makes short-lived
// ones): an error about a vanished window is expected, not fatal.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Ends the spawned program when the test leaves early, so that it never outlives the test
// (it holds the test's output open).
struct ProgramGuard {
  pid_t pid = -1;
  ~ProgramGuard() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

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

// The window's pixels as RGBA rows, top first; empty when it cannot be read.
std::vector<uint8_t> Capture(Display* d, Window w, int& width, int& height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return {};
  XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return {};
  width = a.width, height = a.height;
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const unsigned long p = XGetPixel(image, x, y);
      uint8_t* o = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p), o[3] = 255;
    }
  XDestroyImage(image);
  return rgba;
}

}  // namespace

// The program in a sandbox (its own folder with the data packs and a user folder holding an
// 800 x 600 windowed settings file) whose splash list holds the first splash alone, shown at
// once and fading out over ten minutes: the window shows it steadily.
TEST(Program, WindowShowsTheFirstSplashAndClosingEndsTheProgram) {
  TestSupport::GameSandbox box(OE_PROGRAM);
  std::string config = "\xFF\xFE";
  for (char c : std::string("ScreenWidth = 800\nScreenHeight = 600\nFullscreen = 0\n")) {
    if (c == '\n') config += std::string("\r\0", 2);
    config += c;
    config += '\0';
  }
  box.write("home/Savanora/Config.dat", config);
  box.write("overlay/Splash/Splash.dat",
            "<splash name=\"Splash/Mark.gfx\" show_time=\"2000\" show_alpha_time=\"1\" hide_time=\"1000\" "
            "hide_alpha_time=\"600000\"/>\n");
  ASSERT_TRUE(box.changeDescPak("overlay", {}));

  TestSupport::XvfbServer server;
  ASSERT_TRUE(server.start()) << "Xvfb did not start: " << server.log();
  const std::string& display = server.display();

  std::vector<std::string> env = TestSupport::X11Environment(display);
  for (std::string& v : env)
    if (v.rfind("XDG_DATA_HOME=", 0) == 0) v = "OE_UNUSED=1";
  env.push_back("XDG_DATA_HOME=" + box.home);
  std::vector<char*> envp = TestSupport::EnvPointers(env);
  const std::string programPath = box.file("program");
  const char* argv[] = {programPath.c_str(), nullptr};
  pid_t program = -1;
  ASSERT_EQ(posix_spawn(&program, programPath.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), envp.data()),
            0);
  ProgramGuard guard{program};

  XSetErrorHandler(IgnoreXError);
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  Window w = 0;
  auto end = Clock::now() + std::chrono::seconds(30);
  while (!w && Clock::now() < end) {
    w = FindWindow(d, DefaultRootWindow(d), "Savanora");
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(w, 0u) << "no window titled Savanora";
  if (w) {
    // Windowed at the work area's top left with the settings' 800 x 600 client area.
    // The title can be set a moment before the window is mapped: wait for the map.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    for (auto mapEnd = Clock::now() + std::chrono::seconds(30);
         a.map_state != IsViewable && Clock::now() < mapEnd;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    }
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 600);
    EXPECT_EQ(a.map_state, IsViewable);

    // Without a window manager nothing gives the window the focus, and an inactive program
    // waits for messages: the test gives it, as a click on the window would.
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XFlush(d);

    // The splash, once two captures a little apart agree and show more than black (the
    // window stays black while the loading stages pause).
    std::vector<uint8_t> got, last;
    int cw = 0, ch = 0;
    // Generous: on a loaded machine the loading stages before the splash can take long.
    end = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < end) {
      got = Capture(d, w, cw, ch);
      bool lit = false;
      for (size_t i = 0; i < got.size() && !lit; i += 4) lit = got[i] > 16 || got[i + 1] > 16 || got[i + 2] > 16;
      if (lit && got == last) break;
      last = got;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_FALSE(got.empty()) << "no capture of the window";
    const std::string reference = OE_TEST_DIR "/first_splash.png";
    if (TestSupport::WritingReferences()) {
      ASSERT_TRUE(TestSupport::WritePng(reference, got.data(), cw, ch));
    } else {
      int rw = 0, rh = 0;
      std::vector<uint8_t> ref = TestSupport::LoadPng(reference, &rw, &rh);
      ASSERT_FALSE(ref.empty()) << "the reference is missing (make references)";
      ASSERT_EQ(rw, cw);
      ASSERT_EQ(rh, ch);
      const TestSupport::PictureDifference diff = TestSupport::ComparePictures(got, ref, cw, ch);
      if (!diff.matches()) TestSupport::WritePng(OE_BINARY_DIR "/first_splash.png", got.data(), cw, ch);
      EXPECT_TRUE(diff.matches()) << diff.describe() << " (see " << OE_BINARY_DIR "/first_splash.png)";
    }

    // The program keeps running its states until the window is closed.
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

// A user data folder that does not exist yet (a new account without ~/.local/share): the
// program makes it with its parents and writes its settings there.
TEST(Program, MissingUserDataFolderIsMade) {
  const std::string folder = OE_BINARY_DIR "/test_tmp/game/Program.MissingFolder";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string config = folder + "/share/more/Savanora/Config.dat";
  const TestSupport::ToolRun r = TestSupport::RunCommand(
      "XDG_DATA_HOME='" + folder + "/share/more' '" OE_PROGRAM "' & p=$!; for i in $(seq 600); do test -s '" +
      config + "' && break; sleep 0.1; done; kill $p; wait $p; test -s '" + config + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  std::filesystem::remove_all(folder);
}

// A user data folder that is a regular file: the settings can be neither read nor written
// (whoever runs the test), and the program ends before its loop with a message naming the
// settings file on standard error.
TEST(Program, UnusableSettingsFileEndsTheProgramWithItsName) {
  const std::string folder = OE_BINARY_DIR "/test_tmp/game/Program.Unusable";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/not_a_folder";
  std::ofstream(file) << "x";
  const TestSupport::ToolRun r =
      TestSupport::RunCommand("XDG_DATA_HOME='" + file + "' timeout 60 '" OE_PROGRAM "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(file + "/Savanora/Config.dat"), std::string::npos) << r.out;
}
