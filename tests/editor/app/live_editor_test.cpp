// The editor program at a live window on a private X server, as a new user starts it: at its
// default size under a window manager the window is framed, and what it cannot find is said.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/live_window.h"
#include "tests/support/xvfb_server.h"

using namespace TestSupport;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// On a 1600 x 1200 screen under openbox, with no size given or kept, and again with the
// screen's size kept from an earlier run: the window gets the window manager's frame (a title
// bar, so a close button), whole on the screen; made as large as the screen it was full screen,
// without one. A data folder and a world that do not exist are named on standard error (and in
// a box).
TEST(EditorLiveWindow, WindowIsFramedAndWhatIsMissingIsSaid) {
  XvfbServer server;
  ASSERT_TRUE(server.start("1600x1200x24")) << "Xvfb did not start: " << server.log();
  LiveScreen screen(server.display());
  ASSERT_TRUE(screen.open());
  std::vector<std::string> env = X11Environment(server.display());
  const std::string dir = std::string(OE_BINARY_DIR) + "/test_tmp/editor/LiveWindow";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/home/Savanora");

  ChildProgram wm;
  ASSERT_TRUE(wm.start({"openbox"}, env, dir + "/openbox.log")) << "openbox is missing";
  for (int i = 0; i < 100 && !screen.managed(); i++) SleepMs(100);
  ASSERT_TRUE(screen.managed()) << "openbox did not come up";
  env.push_back("XDG_DATA_HOME=" + dir + "/home");
  env.push_back("OE_NO_MESSAGE_BOX=1");

  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "the screen's size kept" : "a first start");
    if (kept) std::ofstream(dir + "/home/Savanora/Editor.dat") << "WindowWidth = 1600\nWindowHeight = 1200\n";
    ChildProgram editor;
    const std::string log = dir + "/editor.log";
    ASSERT_TRUE(editor.start({OE_BINARY_DIR "/oe_editor", "--data", dir + "/Data Folder", dir + "/World/Savana"},
                             env, log, OE_BINARY_DIR));

    LiveScreen::Geometry g;
    LiveScreen::Extents e;
    for (int i = 0; i < 600 && !(e.known && e.top > 0) && editor.running(); i++) {
      SleepMs(100);
      if (Window w = screen.find("Orvane Editor")) {
        g = screen.geometry(w);
        e = screen.frameExtents(w);
      }
    }
    ASSERT_TRUE(editor.running()) << ReadAll(log);
    EXPECT_TRUE(e.known && e.top > 0) << "no title bar: frame " << e.left << ", " << e.top << ", " << e.right << ", "
                                      << e.bottom << "; window " << g.w << " x " << g.h << " at " << g.x << ", " << g.y;
    EXPECT_GE(g.x - e.left, 0);
    EXPECT_GE(g.y - e.top, 0);
    EXPECT_LE(g.x + g.w + e.right, screen.width());
    EXPECT_LE(g.y + g.h + e.bottom, screen.height());

    std::string said;
    for (int i = 0; i < 300 && said.find("Savana") == std::string::npos && editor.running(); i++) {
      SleepMs(100);
      said = ReadAll(log);
    }
    EXPECT_NE(said.find("The data folder \"" + dir + "/Data Folder\" does not exist"), std::string::npos) << said;
    EXPECT_NE(said.find("\"" + dir + "/World/Savana\" does not exist"), std::string::npos) << said;
    editor.stop();
  }
  wm.stop();
}
