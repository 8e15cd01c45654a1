// The game at a live window on a private X server, as a new player starts it: the first start
// picks full screen at the desktop's size. Without and with a window manager the window must
// really cover the screen, show the whole picture, and draw exactly one cursor where the
// pointer is (the game's own image, the system's cursor hidden). With "Hardware cursor" on in
// the settings the one cursor is the system's arrow, and the game draws none. The server
// offers display modes below the desktop's size too, as a real screen does: a start in a
// saved full-screen mode below the desktop's switches the screen to it and fills it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/game_files.h"
#include "tests/support/live_window.h"
#include "tests/support/wait_for.h"
#include "tests/support/xvfb_server.h"

using namespace TestSupport;

namespace {

// The display modes the server offers besides its 1280 x 1024.
const std::vector<std::pair<int, int>> kSmallerModes = {{1280, 800}, {1024, 768}};

// The game's cursor is drawn where the pointer is: moved from a to b, the pixels at a change
// and those beside a do not, and the system's cursor shows nothing. Tried a few times: the
// frames come at their own pace.
struct CursorCheck {
  bool drawn = false;
  int atPointer = 0, aside = 0, system = -1;
  std::vector<uint8_t> a;  // the screen with the pointer at a
  int width = 0;           // of that grab
};
CursorCheck CheckCursor(LiveScreen& screen, ChildProgram& game, int ax, int ay, int bx, int by, int tries = 75) {
  CursorCheck c;
  for (int i = 0; i < tries && !c.drawn && game.running(); i++) {
    screen.movePointer(ax, ay);
    SleepMs(400);
    c.a = screen.grab();
    c.width = screen.grabbedWidth();
    c.system = screen.systemCursorPixels();
    screen.movePointer(bx, by);
    SleepMs(400);
    const std::vector<uint8_t> b = screen.grab();
    if (screen.grabbedWidth() != c.width) continue;
    c.atPointer = ChangedPixels(c.a, b, c.width, ax, ay, ax + 12, ay + 12);
    c.aside = ChangedPixels(c.a, b, c.width, ax - 40, ay - 40, ax - 8, ay - 8);
    c.drawn = c.atPointer >= 20 && c.aside <= 4;
  }
  return c;
}

// Pixels inside the box that are (nearly) white.
int WhitePixels(const std::vector<uint8_t>& a, int width, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
      if (i + 2 < a.size()) n += a[i] > 240 && a[i + 1] > 240 && a[i + 2] > 240;
    }
  return n;
}

// What the screen showed from the game's start until its first picture (the first splash): the
// game's window is never seen in another place or size than the screen's, nor anything white.
struct FirstPicture {
  bool shown = false;  // a picture came
  double seconds = 0;  // from the start until it was seen
  std::string fault;   // what was seen before it, empty when nothing
};
FirstPicture WatchFirstPicture(LiveScreen& screen, ChildProgram& game, int W, int H) {
  FirstPicture f;
  const auto start = std::chrono::steady_clock::now();
  while (game.running() && std::chrono::steady_clock::now() < start + std::chrono::seconds(60)) {
    if (Window w = screen.find("Savanora")) {
      const LiveScreen::Geometry g = screen.geometry(w);
      if (f.fault.empty() && (g.x != 0 || g.y != 0 || g.w != W || g.h != H))
        f.fault = "the window was seen at " + std::to_string(g.w) + " x " + std::to_string(g.h) + " at " +
                  std::to_string(g.x) + ", " + std::to_string(g.y);
    }
    const std::vector<uint8_t> rgb = screen.grab();
    const int gw = screen.grabbedWidth();
    if (rgb.empty() || gw != W) continue;
    const int white = WhitePixels(rgb, W, 0, 0, W, H);
    if (f.fault.empty() && white > W * H / 100)
      f.fault = std::to_string(white) + " white pixels on the screen";
    if (DarkPixels(rgb, W, 0, 0, W, H) < W * H * 95 / 100) {
      f.shown = true;
      f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return f;
    }
  }
  return f;
}

// A start of the game at a live window: the first start (a fresh user folder: full screen at
// the desktop's size), or a start in a saved full-screen mode (a profile made: the menu
// follows the intro). The window settles at the mode's size over the whole screen, the game
// draws without any input (a full-screen window that did not get the focus would run no
// frames), and the cursor is drawn at the pointer.
void CheckLiveWindow(bool windowManager, bool hardwareCursor = false, int modeW = 0, int modeH = 0) {
  XvfbServer server;
  ASSERT_TRUE(server.start("1280x1024x24")) << "Xvfb did not start: " << server.log();
  LiveScreen screen(server.display());
  ASSERT_TRUE(screen.open());
  ASSERT_TRUE(screen.addModes(kSmallerModes)) << "the server takes no display modes";
  std::vector<std::string> env = X11Environment(server.display());
  const std::string dir = std::string(OE_BINARY_DIR) + "/test_tmp/game/LiveWindow." + (windowManager ? "Managed" : "Bare") +
                          (hardwareCursor ? "Arrow" : "") + (modeW ? "Mode" + std::to_string(modeH) : "");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/home/Savanora");
  if (hardwareCursor || modeW) {
    ConfigValues c;
    c.width = modeW ? modeW : 1280, c.height = modeH ? modeH : 1024, c.fullScreen = true, c.hwdCursor = hardwareCursor;
    std::ofstream(dir + "/home/Savanora/Config.dat", std::ios::binary) << Config(c);
  }
  if (modeW) std::ofstream(dir + "/home/Savanora/Profiles.dat", std::ios::binary) << ProfilesFile(0, {"Ranger"});

  ChildProgram wm;
  if (windowManager) {
    ASSERT_TRUE(wm.start({"openbox"}, env, dir + "/openbox.log")) << "openbox is missing";
    ASSERT_TRUE(TestSupport::WaitFor([&] { return screen.managed(); })) << "openbox did not come up";
  }

  // The game in its build folder (its data beside it), with a fresh user folder: a first start.
  env.push_back("XDG_DATA_HOME=" + dir + "/home");
  env.push_back("OE_NO_MESSAGE_BOX=1");
  ChildProgram game;
  ASSERT_TRUE(game.start({OE_BINARY_DIR "/Savanora"}, env, dir + "/game.log", OE_BINARY_DIR));

  // The window settles at the mode's size over the whole screen (switched to that mode).
  const int W = modeW ? modeW : 1280, H = modeH ? modeH : 1024;
  // A first start shows nothing in another size, and nothing white, before its first splash.
  if (!modeW && !hardwareCursor) {
    const FirstPicture first = WatchFirstPicture(screen, game, W, H);
    ASSERT_TRUE(first.shown) << "no picture within a minute";
    EXPECT_EQ(first.fault, "") << "before the first splash";
    ::testing::Test::RecordProperty("first_picture_seconds", std::to_string(first.seconds));
  }
  LiveScreen::Geometry g;
  bool covers = false;
  for (int i = 0; i < 600 && !covers && game.running(); i++) {
    SleepMs(100);
    if (Window w = screen.find("Savanora")) {
      g = screen.geometry(w);
      covers = g.x == 0 && g.y == 0 && g.w == W && g.h == H && screen.width() == W && screen.height() == H;
    }
  }
  ASSERT_TRUE(covers) << "the full-screen window is " << g.w << " x " << g.h << " at " << g.x << ", " << g.y
                      << " on a " << screen.width() << " x " << screen.height() << " screen, the mode " << W
                      << " x " << H;
  if (modeW) {
    // Without any input the intro runs into the menu, whose dark welcome bar spans the
    // window's top.
    bool menu = false;
    for (int i = 0; i < 120 && !menu && game.running(); i++) {
      SleepMs(500);
      const std::vector<uint8_t> rgb = screen.grab();
      if (screen.grabbedWidth() != W) continue;
      int navy = 0;
      for (int x = 4; x < W - 4; x += 8) {
        const uint8_t* p = &rgb[(size_t(12) * size_t(W) + size_t(x)) * 3];
        navy += p[2] > p[0] && p[0] + p[1] + p[2] < 200;
      }
      menu = navy * 8 > (W - 8) * 9 / 10;
    }
    ASSERT_TRUE(menu) << "the game drew no menu without input";
  }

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
  const CursorCheck c = CheckCursor(screen, game, ax, ay, bx, by);
  ASSERT_TRUE(game.running()) << "the game ended";
  EXPECT_TRUE(c.drawn) << "no cursor drawn at the pointer: " << c.atPointer << " pixels changed there, " << c.aside
                       << " beside it";
  EXPECT_EQ(c.system, 0) << "the system's cursor shows too";
  // The whole screen shows the game's picture, not the server's black background.
  EXPECT_LT(DarkPixels(c.a, c.width, 800, 600, W, H), (W - 800) * (H - 600) / 4) << "a corner of the screen stays black";
  game.stop();
  wm.stop();
}

// The display mode the settings file names (the game writes it as UTF-16).
bool ConfigMode(const std::string& path, int& w, int& h, bool& full) {
  std::ifstream in(path, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) text += raw[i];
  const size_t a = text.find("ScreenWidth = "), b = text.find("ScreenHeight = "), f = text.find("Fullscreen = ");
  if (a == std::string::npos || b == std::string::npos || f == std::string::npos) return false;
  w = std::atoi(text.c_str() + a + 14);
  h = std::atoi(text.c_str() + b + 15);
  full = std::atoi(text.c_str() + f + 13) != 0;
  return w > 0 && h > 0;
}

// Rows or columns of the window's picture along an edge (two pixels in) that are mostly black:
// the server's background where the picture does not reach.
bool BlackEdge(const std::vector<uint8_t>& rgb, int screenW, const LiveScreen::Geometry& g) {
  const int screenH = int(rgb.size() / 3 / size_t(screenW));
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= screenW || y >= screenH) return true;
    const uint8_t* p = &rgb[(size_t(y) * size_t(screenW) + size_t(x)) * 3];
    return p[0] + p[1] + p[2] < 30;
  };
  int bottom = 0, right = 0;
  for (int x = g.x; x < g.x + g.w; x++) bottom += dark(x, g.y + g.h - 3);
  for (int y = g.y; y < g.y + g.h; y++) right += dark(g.x + g.w - 3, y);
  return bottom > g.w / 2 || right > g.h / 2;
}

// The display mode changed in the Options window at a live window, as a player does: from a
// 1024 x 768 window to full screen at 1280 x 800 (below the desktop's size: the screen
// switches to that mode), to full screen at the desktop's size, and back to a window. Each
// time, within a few seconds and still 200 frames later, the window's client is the chosen
// size at the place it should be (the whole screen at full screen) and the game's picture
// fills it; each change is made with clicks at the picture's buttons, so each lands where the
// pointer is. At 1280 x 800 the menu's bar is at the window's top and the cursor at the pointer.
void CheckModeChange(bool windowManager) {
  XvfbServer server;
  ASSERT_TRUE(server.start("1280x1024x24")) << "Xvfb did not start: " << server.log();
  LiveScreen screen(server.display());
  ASSERT_TRUE(screen.open());
  ASSERT_TRUE(screen.addModes(kSmallerModes)) << "the server takes no display modes";
  std::vector<std::string> env = X11Environment(server.display());
  const std::string dir = std::string(OE_BINARY_DIR) + "/test_tmp/game/LiveWindow.ModeChange" +
                          (windowManager ? "Managed" : "Bare");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/home/Savanora");
  ConfigValues c;
  c.width = 1024, c.height = 768, c.fullScreen = false;
  std::ofstream(dir + "/home/Savanora/Config.dat", std::ios::binary) << Config(c);
  std::ofstream(dir + "/home/Savanora/Profiles.dat", std::ios::binary) << ProfilesFile(0, {"Ranger"});
  ChildProgram wm;
  if (windowManager) {
    ASSERT_TRUE(wm.start({"openbox"}, env, dir + "/openbox.log")) << "openbox is missing";
    ASSERT_TRUE(TestSupport::WaitFor([&] { return screen.managed(); })) << "openbox did not come up";
  }
  env.push_back("XDG_DATA_HOME=" + dir + "/home");
  env.push_back("OE_NO_MESSAGE_BOX=1");
  ChildProgram game;
  ASSERT_TRUE(game.start({OE_BINARY_DIR "/Savanora"}, env, dir + "/game.log", OE_BINARY_DIR));

  LiveScreen::Geometry g;
  auto window = [&]() {
    Window w = screen.find("Savanora");
    g = w ? screen.geometry(w) : LiveScreen::Geometry();
    return g;
  };
  TestSupport::WaitFor([&] { return !game.running() || (window().w == 1024 && g.h == 768); });
  ASSERT_EQ(g.w, 1024);
  ASSERT_EQ(g.h, 768);
  // The menu is up once its dark welcome bar spans the window's top.
  auto menuShown = [&]() {
    const std::vector<uint8_t> rgb = screen.grab();
    const int W = screen.grabbedWidth();
    if (rgb.empty() || g.w <= 0 || g.x + g.w > W || size_t(g.y + 13) * size_t(W) * 3 > rgb.size()) return false;
    int navy = 0;
    for (int x = g.x + 4; x < g.x + g.w - 4; x += 8) {
      const uint8_t* p = &rgb[(size_t(g.y + 12) * size_t(W) + size_t(x)) * 3];
      navy += p[2] > p[0] && p[0] + p[1] + p[2] < 200;
    }
    return navy * 8 > (g.w - 8) * 9 / 10;
  };
  bool menu = false;
  for (int i = 0; i < 60 && game.running() && !(menu = menuShown()); i++) {
    screen.click(g.x + g.w / 2, g.y + g.h - 20);  // skips the intro
    SleepMs(1000);
  }
  ASSERT_TRUE(menu) << "the menu did not come up";
  SleepMs(1000);

  // A point of the GUI, in units of half the window's width and height from its middle (the
  // menu and the Options window stretch with the window).
  auto px = [&](float gx) { return g.x + g.w / 2 + int(gx * float(g.w) / 2); };
  auto py = [&](float gy) { return g.y + g.h / 2 - int(gy * float(g.h) / 2); };
  // The Options window is open: its cream paper spans a row left of the captions.
  auto optionsShown = [&]() {
    const std::vector<uint8_t> rgb = screen.grab();
    const int W = screen.grabbedWidth();
    int cream = 0, n = 0;
    for (int x = px(-0.5f); x < px(-0.3f); x += 4, n++) {
      const size_t i = (size_t(py(0.5f)) * size_t(W) + size_t(x)) * 3;
      cream += i + 2 < rgb.size() && rgb[i] > 220 && rgb[i + 1] > 200 && rgb[i] > rgb[i + 2] + 20;
    }
    return n > 0 && cream == n;
  };
  // A click as a person makes it, after a pause with the pointer on the target, that shows:
  // the pixels of a box clear of the cursor drawn at the pointer change. The frames come at
  // their own pace: the box is looked at once it holds still, and until it changes.
  auto clickSeen = [&](float gx, float gy, float bx0, float by0, float bx1, float by1) {
    window();
    screen.movePointer(px(gx), py(gy));
    SleepMs(800);
    const int x0 = px(bx0), x1 = px(bx1), y0 = py(by0), y1 = py(by1);
    std::vector<uint8_t> before = screen.grab();
    WaitFor([&] {
      SleepMs(300);
      std::vector<uint8_t> now = screen.grab();
      const bool still = ChangedPixels(before, now, screen.grabbedWidth(), x0, y0, x1, y1) == 0;
      before = std::move(now);
      return still;
    });
    screen.click(px(gx), py(gy));
    return WaitFor([&] {
      SleepMs(200);
      return ChangedPixels(before, screen.grab(), screen.grabbedWidth(), x0, y0, x1, y1) > 20;
    });
  };
  // Options, the resolution's arrow (left: -1, right: 1), the Windowed switch, OK.
  auto change = [&](int arrow, bool windowed) {
    window();
    screen.click(px(-0.03f), py(-0.06f));  // Options, in the captions' column
    ASSERT_TRUE(WaitFor([&] { return SleepMs(200), optionsShown(); })) << "the Options window did not open";
    // The arrow changes the resolution's text beside it; the switch's left half shows.
    if (arrow) {
      ASSERT_TRUE(clickSeen(arrow < 0 ? 0.0f : 0.306f, 0.401f, 0.07f, 0.43f, 0.24f, 0.37f)) << "the arrow";
    }
    if (windowed) {
      ASSERT_TRUE(clickSeen(0.0f, 0.0f, -0.035f, 0.045f, -0.005f, -0.045f)) << "the Windowed switch";
    }
    SleepMs(800);
    window();
    screen.click(px(-0.16f), py(-0.6875f));  // OK
  };
  auto settles = [&](const char* what, bool full, int cw, int ch) {
    // The settings are written when the mode is applied; a window takes any mode the game
    // picks for it, and the settings name it.
    const std::string config = dir + "/home/Savanora/Config.dat";
    int sw = 0, sh = 0;
    bool sf = !full;
    EXPECT_TRUE(WaitFor([&] { return ConfigMode(config, sw, sh, sf) && sf == full && (!cw || (sw == cw && sh == ch)); }))
        << what << ": the settings name " << sw << " x " << sh << (sf ? " full screen" : " in a window");
    if (!cw) cw = sw, ch = sh;
    // The window's client takes the chosen size at its place, with no input.
    const bool sized = WaitFor([&] { return window().w == cw && g.h == ch && (!full || (g.x == 0 && g.y == 0)); });
    EXPECT_TRUE(sized) << what << ": the window is " << g.w << " x " << g.h << " at " << g.x << ", " << g.y
                       << ", the mode " << cw << " x " << ch;
    // Full screen: the screen is switched to the mode.
    if (full) {
      WaitFor([&] { return screen.width() == cw && screen.height() == ch; });
      EXPECT_EQ(screen.width(), cw) << what << ": the screen's width";
      EXPECT_EQ(screen.height(), ch) << what << ": the screen's height";
    }
    // And so it stays, 200 frames (and more) later, with the picture filling it.
    SleepMs(15000);
    ASSERT_TRUE(game.running()) << "the game ended";
    window();
    EXPECT_EQ(g.w, cw) << what;
    EXPECT_EQ(g.h, ch) << what;
    if (full) {
      EXPECT_EQ(g.x, 0) << what;
      EXPECT_EQ(g.y, 0) << what;
    }
    EXPECT_GE(g.x, 0) << what;
    EXPECT_GE(g.y, 0) << what;
    EXPECT_LE(g.x + g.w, screen.width()) << what;
    EXPECT_LE(g.y + g.h, screen.height()) << what;
    const std::vector<uint8_t> rgb = screen.grab();
    EXPECT_FALSE(BlackEdge(rgb, screen.grabbedWidth(), g)) << what << ": the picture does not reach the window's edge";
  };

  change(1, true);
  if (::testing::Test::HasFatalFailure()) return;
  settles("full screen below the desktop's size", true, 1280, 800);
  window();
  EXPECT_TRUE(WaitFor([&] { return SleepMs(200), menuShown(); })) << "at 1280 x 800 the menu's bar is not at the window's top";
  const CursorCheck pointer = CheckCursor(screen, game, 980, 550, 200, 150);
  EXPECT_TRUE(pointer.drawn) << "at 1280 x 800 no cursor drawn at the pointer: " << pointer.atPointer
                             << " pixels changed there, " << pointer.aside << " beside it";
  change(1, false);
  if (::testing::Test::HasFatalFailure()) return;
  settles("full screen at the desktop's size", true, 1280, 1024);
  change(0, true);
  if (::testing::Test::HasFatalFailure()) return;
  settles("back to the window", false, 0, 0);
  game.stop();
  wm.stop();
}

}  // namespace

TEST(LiveWindow, ResolutionChangeWithoutAWindowManager) { CheckModeChange(false); }

TEST(LiveWindow, ResolutionChangeWithAWindowManager) { CheckModeChange(true); }

TEST(LiveWindow, FullScreenWithoutAWindowManager) { CheckLiveWindow(false); }

TEST(LiveWindow, FullScreenWithAWindowManager) { CheckLiveWindow(true); }

TEST(LiveWindow, HardwareCursorIsTheSystemArrow) { CheckLiveWindow(false, true); }

TEST(LiveWindow, StartInAModeBelowTheDesktopWithoutAWindowManager) { CheckLiveWindow(false, false, 1280, 800); }

TEST(LiveWindow, StartInAModeBelowTheDesktopWithAWindowManager) { CheckLiveWindow(true, false, 1280, 800); }
