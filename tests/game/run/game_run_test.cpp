// The game started headless through the harness: the first start, the loading stages, the
// intro into the menu, and the harness's own guarantees.

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"

using namespace TestSupport;
using ::testing::HasSubstr;

namespace {

bool InMenu() { return OE::CurrentState == &SVGame::Menu.state; }

// The settings file the game writes for these settings (the defaults but for size and mode).
std::string Config(int w, int h, bool fullScreen) {
  ConfigValues v;
  v.width = w, v.height = h, v.fullScreen = fullScreen;
  return TestSupport::Config(v);
}

// A 640 x 400 window: small pictures.
void WriteWindowedConfig(const GameSandbox& box) { box.write("home/Savanora/Config.dat", Config(640, 400, false)); }

// The test program's side of most tests: a sandbox with the 640 x 400 window whose
// "Data/Desc.pak" gets the given files (name, bytes) and loses the named entries, then the
// current test in its child.
void RunInSandbox(const std::vector<std::pair<std::string, std::string>>& files = {},
                  const std::vector<std::string>& removed = {}) {
  GameSandbox box;
  WriteWindowedConfig(box);
  for (const auto& f : files) box.write("overlay/" + f.first, f.second);
  if (!files.empty() || !removed.empty()) {
    ASSERT_TRUE(box.changeDescPak(files.empty() ? "" : "overlay", removed));
  }
  EXPECT_TRUE(box.run());
}

struct SplashTimes {
  double show, hide;  // alpha times, ms
};

// The alpha times of the shipped splash list, in file order.
std::vector<SplashTimes> ShippedSplashes() {
  const std::string text = ReadFile(OE_SOURCE_DIR "/data/desc/Splash/Splash.dat");
  std::vector<SplashTimes> out;
  const std::regex element("<splash[^>]*>");
  const std::regex show("show_alpha_time=\"([0-9.]+)\""), hide("hide_alpha_time=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
    const std::string e = it->str();
    std::smatch s, h;
    if (std::regex_search(e, s, show) && std::regex_search(e, h, hide))
      out.push_back({std::stod(s[1].str()), std::stod(h[1].str())});
  }
  return out;
}

// The frame in which the menu becomes current after the intro ran its splashes, with the
// clock stepping stepMs per frame from the end of create: frame 1 is the start state's, the
// intro's first update (frame 2) takes the two steps since create, each later one a step.
// Splash n fades in over its show time; when it is fully shown it fades out over its hide time
// while splash n + 1 fades in; the menu is requested when the last has faded out and becomes
// current in the next frame. A tween's end falls on whole steps: no time may lie within 0.5 %
// of its duration of an end (float rounding could move the frame).
int PredictedMenuFrame(const std::vector<SplashTimes>& s, int stepMs) {
  const int n = int(s.size());
  int showing = 0, hiding = -1;
  bool hideRunning = false;
  double in = 0, out = 0, inTime = s[0].show, outTime = s[0].hide;
  auto clear = [](double t, double d) {
    EXPECT_GT(std::abs(t - d), d / 200) << "a step ends too near a tween's end";
    return t >= d;
  };
  for (int frame = 2; frame < 100000; frame++) {
    const int ms = frame == 2 ? 2 * stepMs : stepMs;
    if (showing < n && clear(in += ms, inTime)) {
      showing++, hiding++, hideRunning = true;
      if (showing < n) in = 0, inTime = s[showing].show;
    }
    if (hiding >= 0 && hiding < n && hideRunning && clear(out += ms, outTime)) {
      hideRunning = false;
      if (hiding + 1 < n) {
        out = 0, outTime = s[hiding + 1].hide;
      } else {
        return frame + 1;
      }
    }
  }
  return -1;
}

// The sandbox's folder (the child's program's folder).
std::string ProgramFolder() {
  std::string exe = std::filesystem::canonical("/proc/self/exe").string();
  return exe.substr(0, exe.find_last_of('/'));
}

// A picture of the game as a PNG in the sandbox.
void KeepShot(const Picture& p, const std::string& name) {
  ASSERT_FALSE(p.rgba.empty());
  std::filesystem::create_directories(ProgramFolder() + "/shots");
  ASSERT_TRUE(WritePng(ProgramFolder() + "/shots/" + name, p.rgba.data(), p.w, p.h));
}

}  // namespace

// A first start in an empty user folder: the defaults are written, the stages pause a second
// each with the cursor hidden, and the shipped intro hands over to the menu in the frame its
// times give.
TEST(GameStart, FirstStartWritesTheDefaultsAndRunsTheIntroIntoTheMenu) {
  if (!InGameChild()) {
    GameSandbox box;
    ASSERT_TRUE(box.run());
    EXPECT_TRUE(std::filesystem::exists(box.gameFile("Config.dat")));
    return;
  }
  GameHarness game;
  game.drawEvery = 10;
  ASSERT_TRUE(game.start());
  EXPECT_EQ(OS::WindowTitle(), u"Savanora");
  int w = 0, h = 0;
  OS::DesktopSize(w, h);
  EXPECT_EQ(ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/Config.dat"), Config(w, h, true));

  // Stages 2, 3 and 4 load without a pause: nothing is drawn before the first frame, so a
  // pause would only keep the window blank before the first splash. The cursor is shown
  // after the last.
  EXPECT_TRUE(game.sleeps.empty()) << game.sleeps.size() << " pauses before the first frame";
  EXPECT_TRUE(OE::TheMouse.isVisible);
  EXPECT_GT(SVGame::Localization::table.count, 0);
  EXPECT_GT(SVGame::Cursor.cursors.count, 0);
  EXPECT_EQ(SVGame::Intro.splashes.count, 2);
  {
    OE::SoundHold hold;
    EXPECT_EQ(OE::Music.playlist, &SVGame::Sounds.playlist);
    EXPECT_EQ(OE::Music.fadeInTime, 10.0f);
    EXPECT_EQ(OE::Music.fadeOutTime, 3.0f);
  }

  const int predicted = PredictedMenuFrame(ShippedSplashes(), game.stepMs);
  ASSERT_GT(predicted, 0);
  ASSERT_TRUE(game.runUntil(InMenu, predicted + 30));
  EXPECT_EQ(game.frames, predicted);
  // The fade takes its copy at the next drawn frame (this one is a logic frame).
  EXPECT_TRUE(OE::TheRenderer.fadeActive || OE::TheRenderer.fadeCopyPending);
  EXPECT_EQ(OE::TheRenderer.fadeDuration, 0.5f);
  EXPECT_EQ(SVGame::Menu.logoShrinking, 1) << "the intro resets the menu";
  EXPECT_TRUE(OE::TheMouse.isVisible) << "the intro's shut shows the cursor";
  EXPECT_TRUE(game.stop());
}

// The window and the device are made in the saved mode: creating the device is its only reset
// before the first frame (a mode applied after the window was shown would reset it again and
// show the window first in one size, then in another), and the window's client, the back
// buffer and the display's mode are the saved ones. A first start (the desktop's size, full
// screen) and a saved window.
TEST(GameStart, WindowAndDeviceAreMadeInTheSavedMode) {
  if (!InGameChild()) {
    for (const char* saved : {"none", "window"}) {
      SCOPED_TRACE(saved);
      GameSandbox box;
      if (std::string(saved) == "window") WriteWindowedConfig(box);
      EXPECT_TRUE(box.run({std::string("OE_SAVED=") + saved}));
    }
    return;
  }
  const bool window = std::string(std::getenv("OE_SAVED")) == "window";
  GameHarness game;
  ASSERT_TRUE(game.start());
  int w = 640, h = 400;
  if (!window) {
    ASSERT_TRUE(OS::DesktopSize(w, h));
  }
  const D3D9GlStats* stats = D3D9GlGetStats(OE::D3DDevice);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->resets, 1u) << "the device was reset before the first frame";
  EXPECT_EQ(stats->presents, 0u);
  int cw = 0, ch = 0;
  ASSERT_TRUE(OS::WindowClientSize(cw, ch));
  EXPECT_EQ(cw, w);
  EXPECT_EQ(ch, h);
  EXPECT_EQ(OE::D3DPresent.BackBufferWidth, unsigned(w));
  EXPECT_EQ(OE::D3DPresent.BackBufferHeight, unsigned(h));
  EXPECT_EQ(OE::D.fullScreen, !window);
  ASSERT_TRUE(game.step(3));
  EXPECT_EQ(stats->resets, 1u);
  EXPECT_TRUE(game.stop());
}

// The start loads every technique of the main shader, but the device compiles a shader only
// for a draw that uses it: the intro's first frames compile the few pairs they draw with
// (where the driver's shader cache is cold each compile is costly, and the first splash waited
// for all of them).
TEST(GameStart, ShadersCompileOnlyForTheFirstFramesDraws) {
  if (!InGameChild()) {
    GameSandbox box;
    EXPECT_TRUE(box.run({}));
    return;
  }
  GameHarness game;
  ASSERT_TRUE(game.start());
  const D3D9GlStats* stats = D3D9GlGetStats(OE::D3DDevice);
  ASSERT_NE(stats, nullptr);
  ASSERT_GT(OE::MainShader.shader.techs.count, 40);
  ASSERT_TRUE(game.step(3));
  EXPECT_GT(stats->programLinks, 0u) << "the intro drew nothing";
  EXPECT_LE(stats->shaderCompiles, 2 * stats->programLinks)
      << stats->shaderCompiles << " shaders compiled for " << stats->programLinks << " pairs drawn with";
  EXPECT_TRUE(game.stop());
}

// Escape, Enter and a click with the first button during the first fade-in: the menu.
TEST(Intro, KeyOrClickDuringTheFirstFadeInReachesTheMenu) {
  if (!InGameChild()) {
    GameSandbox box;
    WriteWindowedConfig(box);
    for (const char* input : {"escape", "enter", "click"}) {
      SCOPED_TRACE(input);
      EXPECT_TRUE(box.run({std::string("OE_INPUT=") + input}));
    }
    return;
  }
  const std::string input = std::getenv("OE_INPUT");
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.step(5));
  ASSERT_FALSE(InMenu());
  if (input == "escape") game.tapKey(OS::DIK_ESCAPE);
  if (input == "enter") game.tapKey(OS::DIK_RETURN);
  if (input == "click") {
    game.movePointer(0.1f, 0.1f);
    game.click(0, 1);
  }
  ASSERT_TRUE(game.runUntil(InMenu, 4));
  // Requested in the frame of the push (6) or the release (8), current in the next.
  EXPECT_EQ(game.frames, input == "click" ? 9 : 7);
  EXPECT_EQ(SVGame::Intro.showing, 0) << "still in the first fade-in";
  EXPECT_TRUE(OE::TheRenderer.fadeActive);
  EXPECT_TRUE(game.stop());
}

// A white splash over black, 1000 ms to fade in: alpha 222 once 500 ms have passed.
TEST(Intro, WhiteSplashIsDrawnAtAlpha222HalfwayThroughItsFadeIn) {
  if (!InGameChild()) {
    GameSandbox box;
    WriteWindowedConfig(box);
    box.write("overlay/Splash/Splash.dat",
              "<splash name=\"Splash/White.gfx\" show_time=\"1000\" show_alpha_time=\"1000\" hide_time=\"1000\" "
              "hide_alpha_time=\"1000\"/>\n");
    box.write("white.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
              "<rect width=\"64\" height=\"64\" fill=\"#ffffff\"/></svg>\n");
    ToolRun art = RunTool(OE_ART_TOOL, "'" + box.file("overlay/Splash/White.gfx") + "' '" + box.file("white.svg") + "' 64 64");
    ASSERT_EQ(art.code, 0) << art.out;
    ASSERT_TRUE(box.changeDescPak("overlay", {}));
    EXPECT_TRUE(box.run());
    return;
  }
  GameHarness game;
  game.stepMs = 50;  // the intro's first update takes two steps, then one a frame: 500 ms in frame 10
  ASSERT_TRUE(game.start());
  ASSERT_EQ(SVGame::Intro.splashes.count, 1);
  ASSERT_TRUE(game.step(10));
  EXPECT_EQ(SVGame::Intro.fadeIn.elapsed, 500.0f);
  Picture p = game.shot();
  ASSERT_FALSE(p.rgba.empty());
  for (int c = 0; c < 3; c++) EXPECT_NEAR(p.at(p.w / 2, p.h / 2)[c], 222, 1) << "channel " << c;
  p = Picture();
  EXPECT_TRUE(game.stop());
}

// The shipped splashes in the middle of their cross-fade.
TEST(Intro, CrossFadeMatchesItsReference) {
  if (!InGameChild()) return RunInSandbox();
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.step(29));
  ASSERT_EQ(SVGame::Intro.showing, 1);
  ASSERT_TRUE(SVGame::Intro.hideRunning);
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/intro_cross_fade.png"));
  EXPECT_TRUE(game.stop());
}

// A stage outside 2..5 loads nothing and does not pause; the hint stands half the cursor
// sprite's height above the pointer.
TEST(Stages, AnyOtherStageSucceedsWithoutAPause) {
  if (!InGameChild()) return RunInSandbox();
  GameHarness game;
  ASSERT_TRUE(game.start());
  game.movePointer(0.25f, -0.1f);
  ASSERT_TRUE(game.step(3));
  game.sleeps.clear();
  OE::Int status = 0;
  EXPECT_TRUE(SVGame::LoadStage(&status, 7, OE::Str()));
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(game.sleeps.empty()) << game.sleeps.size() << " pauses, the first of " << game.sleeps[0].ms << " ms";
  EXPECT_TRUE(OE::TheMouse.isVisible);

  SVGame::Cursor.update();
  ASSERT_GT(SVGame::Cursor.cursors.count, 0);
  const float half = SVGame::Cursor.cursors[0].screenHeight() / 2;
  EXPECT_GT(half, 0);
  EXPECT_EQ(SVGame::Cursor.mousePos.x, OE::TheMouse.pos.x);
  EXPECT_NEAR(OE::TheMouse.pos.x, 0.25f, 0.01f);
  EXPECT_EQ(SVGame::Cursor.hintPos.x, OE::TheMouse.pos.x);
  EXPECT_FLOAT_EQ(SVGame::Cursor.hintPos.y, OE::TheMouse.pos.y + half);
  EXPECT_TRUE(game.stop());
}

// Without "Desc/Cursors.dat" stage 2 fails (ignored at start-up); called again it fails at once
// with the cursor hidden and the status untouched.
TEST(Stages, MissingCursorListFailsStageTwo) {
  if (!InGameChild()) return RunInSandbox({}, {"Desc/Cursors.dat"});
  GameHarness game;
  ASSERT_TRUE(game.start());
  EXPECT_TRUE(game.sleeps.empty()) << "no pause at start-up";
  EXPECT_EQ(SVGame::Cursor.cursors.count, 0);
  EXPECT_EQ(SVGame::Sounds.names[0].length, 0) << "stage 2 stopped at the cursor list";
  EXPECT_TRUE(OE::TheMouse.isVisible) << "shown again by the next stage";
  game.sleeps.clear();
  OE::Int status = 5;
  EXPECT_FALSE(SVGame::LoadStage(&status, 2, OE::Str()));
  EXPECT_EQ(status, 5);
  EXPECT_FALSE(OE::TheMouse.isVisible);
  EXPECT_TRUE(game.sleeps.empty());
  EXPECT_TRUE(game.step(2));
  EXPECT_TRUE(game.stop());
}

// An empty "Desc/Cursors.dat" loads no sprite; the update and the hint still work.
TEST(Stages, EmptyCursorListLeavesTheHintAtThePointer) {
  if (!InGameChild()) return RunInSandbox({{"Desc/Cursors.dat", ""}});
  GameHarness game;
  ASSERT_TRUE(game.start());
  EXPECT_GT(SVGame::Sounds.names[0].length, 0) << "stage 2 goes on past the empty cursor list";
  EXPECT_EQ(SVGame::Cursor.cursors.count, 0);
  game.movePointer(-0.5f, 0.3f);
  ASSERT_TRUE(game.step(3));
  SVGame::Cursor.update();
  EXPECT_NEAR(OE::TheMouse.pos.x, -0.5f, 0.01f);
  EXPECT_EQ(SVGame::Cursor.hintPos.x, OE::TheMouse.pos.x);
  EXPECT_EQ(SVGame::Cursor.hintPos.y, OE::TheMouse.pos.y);
  EXPECT_TRUE(game.stop());
}

// A broken splash list gives no splash: the intro requests the menu on its first update.
TEST(Stages, BrokenSplashListReachesTheMenuOnTheFirstUpdate) {
  if (!InGameChild()) return RunInSandbox({{"Splash/Splash.dat", "\x01\x02<<< not a splash list"}});
  GameHarness game;
  ASSERT_TRUE(game.start());
  EXPECT_EQ(SVGame::Intro.splashes.count, 0);
  // Frame 1: the start state; frame 2: the intro's first update; frame 3: the menu.
  ASSERT_TRUE(game.runUntil(InMenu, 3));
  EXPECT_EQ(game.frames, 3);
  EXPECT_EQ(SVGame::Menu.logoShrinking, 1) << "the intro resets the menu";
  EXPECT_TRUE(game.stop());
}

// One 300-frame script run twice, the second start in a second child in the same sandbox:
// the same pictures and the same settings file.
TEST(Harness, TwoRunsOfOneScriptGiveTheSamePicturesAndSettings) {
  const int shots[] = {30, 60, 150, 300};
  if (!InGameChild()) {
    GameSandbox box;
    ASSERT_TRUE(box.run({"OE_RUN=1"}));
    const std::string config = ReadFile(box.gameFile("Config.dat"));
    ASSERT_FALSE(config.empty());
    ASSERT_TRUE(box.run({"OE_RUN=2"}));
    EXPECT_EQ(ReadFile(box.gameFile("Config.dat")), config);
    for (int f : shots) {
      const std::string a = ReadFile(box.file("shots/run1_" + std::to_string(f) + ".png"));
      ASSERT_FALSE(a.empty());
      EXPECT_TRUE(a == ReadFile(box.file("shots/run2_" + std::to_string(f) + ".png"))) << "frame " << f;
    }
    return;
  }
  const std::string run = std::getenv("OE_RUN");
  GameHarness game;
  game.drawEvery = 10;
  ASSERT_TRUE(game.start());
  game.movePointer(0.2f, 0.2f, 4);
  game.movePointer(-0.3f, 0.1f, 40);
  game.tapKey(OS::DIK_SPACE, 70);
  game.movePointer(0.5f, -0.4f, 140);
  game.tapKey(OS::DIK_ESCAPE, 160);
  game.click(0, 220);
  for (int f : shots) {
    ASSERT_TRUE(game.step(f - game.frames));
    KeepShot(game.shot(), "run" + run + "_" + std::to_string(f) + ".png");
  }
  EXPECT_TRUE(InMenu());
  EXPECT_TRUE(game.stop());
}

// The harness's own failures: a condition that never holds, and a block a test double leaks.
TEST(Harness, ReportsAConditionThatNeverHoldsAndALeak) {
  if (!InGameChild()) return RunInSandbox();
  GameHarness game;
  ASSERT_TRUE(game.start());
  {
    const ::testing::AssertionResult never = game.runUntil([] { return false; }, 20);
    EXPECT_FALSE(never);
    EXPECT_THAT(never.message(), HasSubstr("within 20 frames (frame 20)"));
  }

  // A double that keeps a block of its own for good.
  struct LeakyDouble {
    void* block = OE::Alloc(64);
  };
  static LeakyDouble* leaky = new LeakyDouble;
  ASSERT_NE(leaky->block, nullptr);
  const ::testing::AssertionResult stopped = game.stop();
  EXPECT_FALSE(stopped);
  EXPECT_THAT(stopped.message(), HasSubstr("live blocks"));
}

// A child whose test leaves before stop() (a failed assertion in the intro, the music
// playing, or in the menu) still deletes the game: it ends with that failure, not with a crash
// of the globals' destruction at exit.
TEST(Harness, ChildLeavingBeforeStopEndsWithItsFailureOnly) {
  if (!InGameChild()) {
    GameSandbox box;
    WriteWindowedConfig(box);
    for (const char* where : {"intro", "menu"}) {
      SCOPED_TRACE(where);
      EXPECT_EQ(box.start({std::string("OE_LEAVE_IN=") + where}), 1) << box.output;
      EXPECT_THAT(box.output, HasSubstr("left before stop()"));
      EXPECT_THAT(box.output, HasSubstr("[  FAILED  ] 1 test"));
    }
    return;
  }
  const std::string where = std::getenv("OE_LEAVE_IN");
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.step(3));
  {
    OE::SoundHold hold;
    ASSERT_NE(OE::Music.sounds[1].channel, nullptr) << "the music plays";
  }
  if (where == "menu") {
    game.tapKey(OS::DIK_ESCAPE);
    ASSERT_TRUE(game.runUntil(InMenu, 10));
  }
  GTEST_FAIL() << "left before stop() in the " << where;
}
