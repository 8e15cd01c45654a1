// The game at a live window on a private X server, as a new player starts it: the first start
// picks full screen at the desktop's size. Without and with a window manager the window must
// really cover the screen, show the whole picture, and draw exactly one cursor where the
// pointer is (the game's own image, the system's cursor hidden). With "Hardware cursor" on in
// the settings the one cursor is the system's arrow, and the game draws none.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_files.h"
#include "tests/support/live_window.h"
#include "tests/support/xvfb_server.h"

using namespace TestSupport;

namespace {

void CheckLiveWindow(bool windowManager, bool hardwareCursor = false) {
  XvfbServer server;
  ASSERT_TRUE(server.start("1280x1024x24")) << "Xvfb did not start: " << server.log();
  LiveScreen screen(server.display());
  ASSERT_TRUE(screen.open());
  std::vector<std::string> env = X11Environment(server.display());
  const std::string dir = std::string(OE_BINARY_DIR) + "/test_tmp/game/LiveWindow." + (windowManager ? "Managed" : "Bare") +
                          (hardwareCursor ? "Arrow" : "");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/home/Savanora");
  if (hardwareCursor) {
    ConfigValues c;
    c.width = 1280, c.height = 1024, c.fullScreen = true, c.hwdCursor = true;
    std::ofstream(dir + "/home/Savanora/Config.dat", std::ios::binary) << Config(c);
  }

  ChildProgram wm;
  if (windowManager) {
    ASSERT_TRUE(wm.start({"openbox"}, env, dir + "/openbox.log")) << "openbox is missing";
    for (int i = 0; i < 100 && !screen.managed(); i++) SleepMs(100);
    ASSERT_TRUE(screen.managed()) << "openbox did not come up";
  }

  // The game in its build folder (its data beside it), with a fresh user folder: a first start.
  env.push_back("XDG_DATA_HOME=" + dir + "/home");
  env.push_back("OE_NO_MESSAGE_BOX=1");
  ChildProgram game;
  ASSERT_TRUE(game.start({OE_BINARY_DIR "/Savanora"}, env, dir + "/game.log", OE_BINARY_DIR));

  // The window settles at the screen's size.
  const int W = screen.width(), H = screen.height();
  LiveScreen::Geometry g;
  bool covers = false;
  for (int i = 0; i < 600 && !covers && game.running(); i++) {
    SleepMs(100);
    if (Window w = screen.find("Savanora")) {
      g = screen.geometry(w);
      covers = g.x == 0 && g.y == 0 && g.w == W && g.h == H;
    }
  }
  ASSERT_TRUE(covers) << "the full-screen window is " << g.w << " x " << g.h << " at " << g.x << ", " << g.y
                      << " on a " << W << " x " << H << " screen";

  const int ax = W - 300, ay = H - 250, bx = 200, by = 150;  // a: beyond an 800 x 600 corner
  if (hardwareCursor) {
    // Once the picture is up, the server shows its arrow and the game's picture has no cursor:
    // nothing changes at the pointer when it leaves.
    bool arrowOnly = false;
    int atPointer = -1, system = -1;
    for (int i = 0; i < 75 && !arrowOnly && game.running(); i++) {
      screen.movePointer(ax, ay);
      SleepMs(400);
      const std::vector<uint8_t> a = screen.grab();
      system = screen.systemCursorPixels();
      screen.movePointer(bx, by);
      SleepMs(400);
      const std::vector<uint8_t> b = screen.grab();
      atPointer = ChangedPixels(a, b, W, ax, ay, ax + 12, ay + 12);
      const bool pictureUp = DarkPixels(a, W, 800, 600, W, H) < (W - 800) * (H - 600) / 4;
      arrowOnly = pictureUp && system > 0 && atPointer <= 4;
    }
    ASSERT_TRUE(game.running()) << "the game ended";
    EXPECT_TRUE(arrowOnly) << "the system's arrow shows " << system << " pixels; " << atPointer
                           << " pixels of the picture changed at the pointer";
    game.stop();
    wm.stop();
    return;
  }

  // Once the menu runs, the cursor is drawn where the pointer is: the pixels at the pointer
  // change when the pointer leaves, and the system cursor shows nothing there.
  bool drawn = false;
  int atPointer = 0, aside = 0, system = -1;
  std::vector<uint8_t> a, b;
  for (int i = 0; i < 75 && !drawn && game.running(); i++) {
    screen.movePointer(ax, ay);
    SleepMs(400);
    a = screen.grab();
    system = screen.systemCursorPixels();
    screen.movePointer(bx, by);
    SleepMs(400);
    b = screen.grab();
    atPointer = ChangedPixels(a, b, W, ax, ay, ax + 12, ay + 12);
    aside = ChangedPixels(a, b, W, ax - 40, ay - 40, ax - 8, ay - 8);
    drawn = atPointer >= 20 && aside <= 4;
  }
  ASSERT_TRUE(game.running()) << "the game ended";
  EXPECT_TRUE(drawn) << "no cursor drawn at the pointer: " << atPointer << " pixels changed there, " << aside
                     << " beside it";
  EXPECT_EQ(system, 0) << "the system's cursor shows too";
  // The whole screen shows the game's picture, not the server's black background.
  EXPECT_LT(DarkPixels(a, W, 800, 600, W, H), (W - 800) * (H - 600) / 4) << "a corner of the screen stays black";
  game.stop();
  wm.stop();
}

}  // namespace

TEST(LiveWindow, FullScreenWithoutAWindowManager) { CheckLiveWindow(false); }

TEST(LiveWindow, FullScreenWithAWindowManager) { CheckLiveWindow(true); }

TEST(LiveWindow, HardwareCursorIsTheSystemArrow) { CheckLiveWindow(false, true); }
