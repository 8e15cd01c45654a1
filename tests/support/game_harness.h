#pragma once

// The game run headless for tests: the program's own application create, frame step and
// delete with the game's real hooks and states, frame by frame on the offscreen device, with
// a clock stepping a fixed step per frame (or steps drawn from a seed in a range, as a real
// window's frame times vary), a fixed seed, input injected as SDL events and the back buffer
// read after each drawn frame.
//
// The game's globals are built once per process, so every start runs in a child process of
// the test program, in a sandbox: a folder holding a link to the test program (the program's
// folder is its working folder), the built "Data/" packs and "Language.dat", and a fresh
// user data folder ($XDG_DATA_HOME). A test body is written for both sides:
//
//   TEST(Suite, Name) {
//     if (!TestSupport::InGameChild()) {     // the test program: make and run the sandbox
//       TestSupport::GameSandbox box;
//       ASSERT_TRUE(box.run());              // the same test, in the child
//       ... checks of the files the run left ...
//       return;
//     }
//     TestSupport::GameHarness game;         // the child: the game itself
//     ASSERT_TRUE(game.start());
//     ...
//     EXPECT_TRUE(game.stop());              // delete, and no live block left
//   }
//
// The extra.cmake of a folder using it defines OE_PAK_TOOL (the pak tool, for sandboxes
// whose packs a test changes) and depends on data_paks.

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/app/sound_device.h"
#include "engine/app/state.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/random.h"
#include "engine/math/rect.h"
#include "engine/render/renderer.h"
#include "game/frame/data_files.h"
#include "game/frame/localization.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/profiles.h"
#include "game/frame/settings.h"
#include "game/frame/sound_mgr.h"
#include "game/frame/startup.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_map.h"
#include "game/frame/state_menu.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/event_inject.h"
#include "platform/os/os_error.h"
#include "platform/os/video.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"
#include "platform/sound/dsound.h"
#include "tests/support/live_blocks.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/tool_run.h"

extern char** environ;

namespace TestSupport {

// Set in the child's environment by GameSandbox::run.
inline bool InGameChild() { return std::getenv("OE_GAME_CHILD") != nullptr; }

// ---- The test program's side: the sandbox and the child run ----

class GameSandbox {
 public:
  std::string dir;   // the program's folder
  std::string home;  // $XDG_DATA_HOME of the child
  std::string output;  // what the last child printed

  // A fresh sandbox named after the current test, for the test program itself or another
  // program.
  explicit GameSandbox(const char* program = "/proc/self/exe") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::string(OE_BINARY_DIR) + "/test_tmp/game/" + info->test_suite_name() + "." + info->name();
    home = dir + "/home";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/Data");
    std::filesystem::create_directories(home);
    Link(program, dir + "/program");
    Link(OE_BINARY_DIR "/Data/Engine.pak", dir + "/Data/Engine.pak");
    Link(OE_BINARY_DIR "/Data/Desc.pak", dir + "/Data/Desc.pak");
    std::filesystem::copy_file(OE_BINARY_DIR "/Language.dat", dir + "/Language.dat");
  }

  std::string file(const std::string& relative) const { return dir + "/" + relative; }
  // The game's folder in the user data folder.
  std::string gameFile(const std::string& name) const { return home + "/Savanora/" + name; }

  // Writes a file (folders made) under the sandbox.
  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(file(relative)).parent_path());
    std::ofstream(file(relative), std::ios::binary | std::ios::trunc) << bytes;
  }

  // The sandbox's own "Data/Desc.pak": the files under `overlay` (a folder of the sandbox,
  // may be empty) put in, then the named entries removed.
  ::testing::AssertionResult changeDescPak(const std::string& overlay, const std::vector<std::string>& removed) {
    const std::string pak = file("Data/Desc.pak");
    std::filesystem::remove(pak);
    std::filesystem::copy_file(OE_BINARY_DIR "/Data/Desc.pak", pak);
    std::string args = "update '" + pak + "'";
    if (!overlay.empty()) args += " '" + file(overlay) + "'";
    for (const std::string& r : removed) args += " -r '" + r + "'";
    ToolRun r = RunTool(OE_PAK_TOOL, args);
    if (r.code != 0) return ::testing::AssertionFailure() << "pak update failed: " << r.out;
    return ::testing::AssertionSuccess();
  }

  // Runs the current test (or `test`) in a child of the sandbox's program; the exit code,
  // -1 when it did not exit. `env` adds NAME=VALUE entries.
  int start(const std::vector<std::string>& env = {}, std::string test = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test.empty()) test = std::string(info->test_suite_name()) + "." + info->name();
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.rfind("XDG_DATA_HOME=", 0) && v.rfind("GTEST_", 0)) vars.push_back(v);
    }
    vars.push_back("XDG_DATA_HOME=" + home);
    vars.push_back("OE_GAME_CHILD=1");
    vars.push_back("OE_NO_MESSAGE_BOX=1");
    vars.push_back("SDL_VIDEODRIVER=offscreen");
    for (const std::string& v : env) vars.push_back(v);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string program = dir + "/program", filter = "--gtest_filter=" + test;
    const std::string log = dir + "/child.log";
    FILE* logFile = std::fopen(log.c_str(), "wb");
    if (!logFile) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(logFile), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(logFile), 2);
    const char* argv[] = {program.c_str(), filter.c_str(), nullptr};
    pid_t pid = -1;
    int code = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::fclose(logFile);
    std::ifstream in(log, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return code;
  }

  // The child ran its test and every check of it held.
  ::testing::AssertionResult run(const std::vector<std::string>& env = {}) {
    const int code = start(env);
    if (code == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the child ended with " << code << ":\n" << output;
  }

 private:
  static void Link(const std::string& from, const std::string& to) {
    const std::filesystem::path source = std::filesystem::canonical(from);
    std::error_code e;
    std::filesystem::create_hard_link(source, to, e);
    if (e) std::filesystem::copy_file(source, to);
  }
};

// ---- The child's side: the game, frame by frame ----

class GameHarness {
 public:
  struct Sleep {
    int ms;
    int frame;          // the frame it happened in; -1: during create
    bool cursorVisible;
  };

  int stepMs = 33;      // the clock's step per frame
  // Above stepMs: each frame's step is drawn between stepMs and stepMaxMs from stepSeed, as a
  // real window's frame times vary.
  int stepMaxMs = 0;
  OE::UInt stepSeed = 1;
  int drawEvery = 1;    // logic frames: only every Nth frame (and a step's last) is drawn
  std::set<int> drawFrames;  // frames to come (counted from 1) drawn whatever drawEvery says
  OE::UInt seed = 1;    // of the shared generator

  std::vector<Sleep> sleeps;  // the main thread's sleeps, not slept
  // Called at each of the main thread's sleeps, as the frame is blocked there: input queued
  // from it is what a player does while the game cannot answer.
  std::function<void()> duringSleep;
  int frames = 0;             // frames run
  bool lastDrawn = false;     // the last frame drew the state
  int lastStepMs = 0;         // the clock's step of the last frame
  long long clockMs = 0;      // the clock's steps added up over the frames run

  GameHarness() {
    sleeps.reserve(64);
    input_.reserve(256);
  }
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;
  // A test that left before stop() (a failed ASSERT_*) still deletes the game: at exit the
  // globals would otherwise go under the live application, its sound thread still running.
  ~GameHarness() {
    if (started_) stop();
  }

  // Creates the application with the game; false when create refused (the test can then
  // stop() as the program would delete).
  bool start() {
    Self() = this;
    mainThread_ = std::this_thread::get_id();
    // The platform keeps the last failure text of the thread: a long one makes its room now.
    OS::SetLastError("the headless game harness: room for the platform's last failure text");
    // The test framework keeps a thread's list of scoped traces once a first one was made.
    { SCOPED_TRACE("made before the count"); }
    liveBefore_ = LiveBlocksBeforeRun();
    Now() = 1000000;  // 1 s
    OE::SetTimeSource(&kTime);
    OE::SeedRandom = Seed;
    OE::SoundMakeDevice = MakeSound;
    const bool created = OE::TheApp.create(u"", nullptr);
    OE::SoundMakeDevice = nullptr;
    started_ = true;
    if (created) OS::InjectWindowEvent(OS::WindowEventKind::FocusGained);
    return created;
  }

  // ---- input, each for the frame about to run (`inFrames` frames later)
  void movePointer(float x, float y, int inFrames = 0) { queue({inFrames, INPUT_MOVE, x, y, 0, false}); }
  void button(int button, bool down, int inFrames = 0) { queue({inFrames, INPUT_BUTTON, 0, 0, button, down}); }
  void key(int scanCode, bool down, int inFrames = 0) { queue({inFrames, INPUT_KEY, 0, 0, scanCode, down}); }
  // A press and its release in the next frame.
  void tapKey(int scanCode, int inFrames = 0) {
    key(scanCode, true, inFrames);
    key(scanCode, false, inFrames + 1);
  }
  void click(int b, int inFrames = 0) {
    button(b, true, inFrames);
    button(b, false, inFrames + 1);
  }

  // Runs n frames; false when the loop ended. The last is drawn also in logic frames.
  bool step(int n = 1) {
    for (int i = 0; i < n; i++)
      if (!frame(i == n - 1)) return false;
    return true;
  }

  // Runs frames until pred() holds after one, at most maxFrames.
  template <typename Pred>
  ::testing::AssertionResult runUntil(Pred pred, int maxFrames) {
    for (int i = 0; i < maxFrames; i++) {
      if (!frame(false)) return ::testing::AssertionFailure() << "the loop ended after " << frames << " frames";
      if (pred()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the condition did not hold within " << maxFrames << " frames (frame "
                                         << frames << ")";
  }

  // The back buffer of the last drawn frame.
  Picture shot() const { return lastDrawn ? ReadPicture(OE::TheRenderer.backBuffer.surface) : Picture(); }

  // The application's delete, then the live blocks compared with those before create, counted
  // as a finished program would: what the engine's and the game's globals still hold is
  // emptied first, as their destruction at exit would.
  ::testing::AssertionResult stop() {
    if (!started_) return ::testing::AssertionFailure() << "not started";
    ReleaseGameImages();
    OE::TheApp.del();
    started_ = false;
    OE::SetTimeSource(nullptr);
    OE::SeedRandom = nullptr;
    Self() = nullptr;
    EmptyGlobals();
    const int after = OE::LiveAllocations() - (OE::TheApp.exePath.data ? 1 : 0) -
                      (OE::TheApp.appName.data ? 1 : 0) - (OE::D.adapterDesc.data ? 1 : 0);
    if (after == liveBefore_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "live blocks: " << liveBefore_ << " before create, " << after
                                         << " after delete";
  }

  // The share of the pixels inside the rectangle (screen units) that differ between two drawn
  // frames by more than `tolerance` in a channel; 0 when either is empty.
  static double ShareChanged(const Picture& a, const Picture& b, const OE::Rect& r, int tolerance = 40) {
    if (a.rgba.empty() || a.w != b.w || a.h != b.h) return 0;
    int x0, y0, x1, y1;
    ToPixels(r.min.x, r.max.y, x0, y0);
    ToPixels(r.max.x, r.min.y, x1, y1);
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, a.w - 1), y1 = std::min(y1, a.h - 1);
    size_t all = 0, changed = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) {
        all++;
        for (int c = 0; c < 3; c++)
          if (std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c])) > tolerance) {
            changed++;
            break;
          }
      }
    return all ? double(changed) / double(all) : 0;
  }

  // Screen units (y up) to window pixels.
  static void ToPixels(float x, float y, int& px, int& py) {
    px = int((x + OE::D.w) / (2 * OE::D.w) * float(OE::D.resW));
    py = int((OE::D.h - y) / (2 * OE::D.h) * float(OE::D.resH));
  }

 private:
  enum InputKind { INPUT_MOVE, INPUT_BUTTON, INPUT_KEY };
  struct Input {
    int frame;  // relative when queued, absolute once stored
    InputKind kind;
    float x, y;
    int code;
    bool down;
  };

  std::vector<Input> input_;
  std::thread::id mainThread_;
  int liveBefore_ = 0;
  bool started_ = false;
  int lastX_ = 0, lastY_ = 0;
  std::mt19937 stepDraw_;
  bool stepDrawn_ = false;

  void queue(Input in) {
    in.frame += frames + 1;
    input_.push_back(in);
  }

  void inject() {
    for (const Input& in : input_) {
      if (in.frame != frames + 1) continue;
      switch (in.kind) {
        case INPUT_MOVE: {
          int px, py;
          ToPixels(in.x, in.y, px, py);
          OS::InjectMousePosition(px, py);
          lastX_ = px, lastY_ = py;
          break;
        }
        case INPUT_BUTTON: OS::InjectMouseButton(in.code, in.down, lastX_, lastY_); break;
        case INPUT_KEY: OS::InjectKey(in.code, in.down); break;
      }
    }
  }

  bool frame(bool checkpoint) {
    inject();
    lastStepMs = stepMs;
    if (stepMaxMs > stepMs) {
      if (!stepDrawn_) stepDraw_.seed(stepSeed), stepDrawn_ = true;
      lastStepMs = std::uniform_int_distribution<int>(stepMs, stepMaxMs)(stepDraw_);
    }
    Now() += OE::ULong(lastStepMs) * 1000;
    clockMs += lastStepMs;
    const bool draw = drawEvery <= 1 || checkpoint || (frames + 1) % drawEvery == 0 || drawFrames.erase(frames + 1);
    // A logic frame runs the whole step but the state's draw, as for a minimised window.
    const OE::Bool minimized = OE::TheApp.isMinimized;
    if (!draw) OE::TheApp.isMinimized = true;
    const bool more = OE::TheApp.frame();
    if (!draw) OE::TheApp.isMinimized = minimized;
    frames++;
    lastDrawn = draw;
    return more;
  }

  // The game's globals that hold display resources. At the program's exit they go after the
  // delete, when the process ends anyway; here they go first, or the device they hold would
  // outlive the delete with everything it owns.
  static void ReleaseGameImages() {
    using namespace SVGame;
    GameFont.del();
    Cursor.font.del();
    Cursor.cursors.del();
    Intro.splashes.del();
    CutScene.scene0.del();
    CutScene.scene1.del();
    MapScreen.mapSprites.del();
    MapScreen.upgradeIcons.del();
    MapScreen.photos.del();
    MapPanel& panel = MapScreen.mapPanel;
    for (Sprite* s : {&panel.panel, &panel.messagePanel, &panel.actionButton, &panel.closeButton, &panel.titlePicture,
                      &panel.dotEmpty, &panel.dotFull})
      s->image.clear();
    Menu.menuSprites.del();
    Menu.background.image.clear();
    Menu.logo.image.clear();
    Menu.guiFont.del();
  }

  // What the engine's and the game's globals hold once the application is deleted; emptied as
  // at the program's exit.
  static void EmptyGlobals() {
    using namespace SVGame;
    OE::ShaderParamMap.del();
    OE::ShaderImageMap.del();
    OE::ShaderFolder.del();
    Localization::table.del();
    for (OE::Str& s : Sounds.names) s.del();
    for (OE::Str& s : Sounds.ambientNames) s.del();
    for (OE::Sound& s : Sounds.sounds) s.del();
    Sounds.playlist.songs.del();
    CutScene.sounds.playlist.songs.del();
    DisplayModes.del();
    UserFolder.del();
    ConfigPath.del();
    // The menu windows' widgets keep their text buffers after the GUI's delete.
    for (OE::Text* t : {&Menu.nameWindow.title, &Menu.profilesWindow.title, &Menu.creditsWindow.title}) t->text.del();
    for (OE::Text& t : Menu.profilesWindow.rowLabels) t.text.del();
    for (OE::Text& t : Menu.optionsWindow.texts) t.text.del();
    for (OE::Text& t : Menu.creditsWindow.headings) t.text.del();
    for (OE::Text& t : Menu.creditsWindow.names) t.text.del();
    for (OE::Button* b : {&Menu.nameWindow.okButton, &Menu.profilesWindow.closeButton, &Menu.creditsWindow.closeButton,
                          &Menu.optionsWindow.buttons[0], &Menu.optionsWindow.buttons[1]})
      b->text.del();
    Menu.nameWindow.nameLine.text.del();
    for (OE::TextLine& l : Menu.profilesWindow.nameLines) l.text.del();
    Profiles.profiles.del();
    Profiles.path.del();
    Profiles.folder.del();
    Gplay::Hud& hud = GameScreen.hud;
    hud.goalLine.del();
    hud.deltaText.del();
    for (OE::Str& t : hud.clockText) t.del();
    hud.deltas.del();
    hud.gps.texts.del();
    hud.gps.entryOffsets.del();
    hud.gps.entries.del();
    hud.gps.entryActive.del();
    for (OE::Int kind = Gplay::GPS_ICON_BUSY; kind <= Gplay::GPS_ICON_VET; kind++) hud.gps.iconList(kind)->del();
  }

  // ---- the time source: a clock that moves only with the frames; the main thread's sleeps
  // are recorded, other threads' (the sound thread's period) really sleep.
  static std::atomic<OE::ULong>& Now() {
    static std::atomic<OE::ULong> us{0};
    return us;
  }
  static GameHarness*& Self() {
    static GameHarness* self = nullptr;
    return self;
  }
  static OE::Bool Frequency(OE::ULong& perSecond) {
    perSecond = 1000000;
    return true;
  }
  static OE::ULong Counter() { return Now().load(); }
  static OE::UInt Milliseconds() { return OE::UInt(Now().load() / 1000); }
  static void SleepFor(OE::Int ms) {
    GameHarness* h = Self();
    if (h && std::this_thread::get_id() == h->mainThread_) {
      h->sleeps.push_back({int(ms), h->started_ ? h->frames + 1 : -1, bool(OE::TheMouse.isVisible)});
      if (h->duringSleep) h->duringSleep();
      return;
    }
    timespec t = {ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
  }
  static constexpr OE::TimeSource kTime = {Frequency, Counter, Milliseconds, SleepFor};

  static void Seed(OE::Random& r) {
    const OE::UInt s = Self() ? Self()->seed : 1;
    r.s0 = s, r.s1 = s * 2654435761u, r.s2 = s ^ 0x9E3779B9u;
  }
  static OE::Int MakeSound(IDirectSound8** out) { return OE::Int(DirectSoundCreateLoopback(44100, 2, out)); }
};

}  // namespace TestSupport
