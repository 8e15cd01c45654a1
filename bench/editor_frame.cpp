// The world editor's frame on this machine beside the game's park frame of the same size, both
// at 1600 x 1200 on the offscreen device (the software GL device), each in a child of its own:
// - the editor program as the README starts it: the editors' fixture world (a copy) opened in
//   the world editor at a 1600 x 1200 window, its object mode, with four views and with one;
// - the game's first level at its start (the task board clicked away), medium graphics profile,
//   shadows off (tests/support/game_harness.h), as bench_park_frame draws it at 1280 x 720.
// Each figure is the best of three runs of 10 frames of the state's draw (the frame's picture
// and its flip, no update between them, tests/support/frame_count.h), in milliseconds, device
// draws and triangles per frame. The editor's frame is also given whole (input, update, draw
// and flip, as its loop runs it): the median of 30 frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/app/editor_app.h"
#include "editor/frame/editor_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/cpu.h"
#include "engine/app/display.h"
#include "engine/app/socket.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "game/frame/define_globals.h"
#include "platform/os/event_inject.h"
#include "platform/os/video.h"
#include "platform/os/utf.h"
#include "tests/support/frame_count.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

// The editor suite's globals, linked in as the editor program links them.
[[gnu::used]] static OE::Int* const EditorSuiteGlobals = &OE::Edit::EditorMode;

using namespace TestSupport;

namespace {

constexpr int W = 1600, H = 1200, FRAMES = 10, RUNS = 3, WHOLE_FRAMES = 30;
constexpr double GOAL_MS = 1000.0 / 15;  // 15 frames per second

struct Cost {
  FrameCount frame;  // best wall time of the runs of the state's draw, with its draws and triangles
  double cpuMs = 0;  // the process's processor time per frame (all threads) in that run
  double wholeMs = 0;  // median wall time of the application's whole frames
};

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// The state's draw as tests/support/frame_count.h counts it, with the processor time beside the
// wall time: the software device's threads draw the pixels, so processor time per frame is the
// work, steadier than wall time when other programs share the cores.
Cost DrawCost() {
  Cost c;
  OE::StateDraw();
  for (int run = 0; run < RUNS; run++) {
    D3D9GlResetStats(OE::D3DDevice);
    const double cpu = CpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; f++) OE::StateDraw();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / FRAMES;
    if (run == 0 || ms < c.frame.ms) {
      const D3D9GlStats* stats = D3D9GlGetStats(OE::D3DDevice);
      c.frame.ms = ms;
      c.frame.draws = double(stats->draws) / FRAMES;
      c.frame.triangles = double(stats->primitives) / FRAMES;
      c.cpuMs = (CpuMs() - cpu) / FRAMES;
    }
  }
  return c;
}

// One measured line of a child: "MEASURE | name | ms | draws | triangles | cpu ms | whole ms".
void Measure(const char* name, const Cost& c) {
  std::printf("MEASURE | %s | %.2f | %.0f | %.0f | %.2f | %.2f\n", name, c.frame.ms, c.frame.draws, c.frame.triangles,
              c.cpuMs, c.wholeMs);
  std::fflush(stdout);
}

// The median time of n whole frames of the application's loop.
double WholeFrames(int n) {
  std::vector<double> ms;
  for (int i = 0; i < n; i++) {
    const auto start = std::chrono::steady_clock::now();
    if (!OE::TheApp.frame()) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The editor program's start (App::create with the editor's start-up hooks), in the child's
// folder: the world given on the command line opens in the world editor.
bool StartEditor() {
  using namespace OE;
  Edit::EditorStart& start = Edit::TheEditorStart;
  start.startFolder = ExeFolder();
  start.startFolder.tailSlash(false);
  start.dataFolder = start.startFolder + u"/data/editorfixtures";
  start.open = start.dataFolder + u"/World/Savanna";
  start.width = W, start.height = H;
  TheCpu.create();
  TheApp.horizontalAlign = -1;
  TheApp.verticalAlign = 1;
  if (!OS::VideoInit()) return false;
  OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
  OS::Rect area{0, 0, TheApp.desktopW, TheApp.desktopH};
  OS::WorkArea(area);
  TheApp.workArea = App::Edges{area.left, area.top, area.right, area.bottom};
  TheApp.language = 9;
  Clock.init();
  SetCurrentFolderToExe();
  InitSocket();
  Edit::EditorInitBeforeDisplay();
  TheApp.windowCreate();
  if (!InputDevicesCreate()) return false;
  DisplayCreate();
  if (!Edit::EditorInitProgram()) return false;
  Edit::EditorStartUpdate();
  OS::InjectWindowEvent(OS::WindowEventKind::FocusGained);
  if (!TheApp.frame()) return false;
  if (Edit::CurrentMode() != 2 || !Edit::WorldEdit.tempFolder.length) {
    std::printf("mode %d, session folder \"%s\"\n", int(Edit::CurrentMode()), NarrowStr(Edit::WorldEdit.tempFolder.data).data);
    return false;
  }
  return true;
}

void EditorChild() {
  using namespace OE;
  ASSERT_TRUE(StartEditor()) << "the editor did not open the fixture world";
  Edit::WorldEditor& w = Edit::WorldEdit;
  w.setEditMode(1);
  ASSERT_TRUE(TheApp.frame());
  ASSERT_EQ(w.views.selected, -1) << "four views at the start";
  Cost four = DrawCost();
  four.wholeMs = WholeFrames(WHOLE_FRAMES);
  Measure("four views", four);
  w.tabs2.set(0);  // "One View", as its tab does
  ASSERT_TRUE(TheApp.frame());
  ASSERT_NE(w.views.selected, -1);
  Cost one = DrawCost();
  one.wholeMs = WholeFrames(WHOLE_FRAMES);
  Measure("one view", one);
  Edit::EditorFinishProgram();
  TheApp.del();
}

void ParkChild() {
  GameHarness game;
  game.drawEvery = 1000;
  ReplayInput in(game);
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(ToTheFirstTask(in));
  Measure("park", DrawCost());
  (void)game.stop();
}

struct Figures {
  bool found = false;
  double ms = 0, draws = 0, triangles = 0, cpuMs = 0, wholeMs = 0;
};

Figures Find(const std::string& output, const std::string& name) {
  Figures f;
  const std::string key = "MEASURE | " + name + " | ";
  const size_t at = output.find(key);
  if (at == std::string::npos) return f;
  f.found = std::sscanf(output.c_str() + at + key.size(), "%lf | %lf | %lf | %lf | %lf", &f.ms, &f.draws,
                        &f.triangles, &f.cpuMs, &f.wholeMs) == 5;
  return f;
}

}  // namespace

TEST(EditorFrame, Editor) {
  if (!InGameChild()) GTEST_SKIP() << "run by EditorFrame.FourViewsOneViewAndPark";
  EditorChild();
}

TEST(EditorFrame, Park) {
  if (!InGameChild()) GTEST_SKIP() << "run by EditorFrame.FourViewsOneViewAndPark";
  ParkChild();
}

TEST(EditorFrame, FourViewsOneViewAndPark) {
  if (InGameChild()) return;
  const std::vector<std::string> env = {"OE_OFFSCREEN_DESKTOP=2560x1600"};
  Figures park;
  {
    GameSandbox box;
    ConfigValues v;
    v.width = W, v.height = H, v.gfxProfile = 1, v.shadows = false;
    box.write("home/Savanora/Config.dat", Config(v));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Bench"}));
    ASSERT_EQ(box.start(env, "EditorFrame.Park"), 0) << box.output;
    park = Find(box.output, "park");
    ASSERT_TRUE(park.found) << box.output;
  }
  Figures views[2];
  {
    GameSandbox box;
    std::filesystem::create_directories(box.dir + "/data");
    std::filesystem::copy(OE_BINARY_DIR "/data/editorfixtures", box.dir + "/data/editorfixtures",
                          std::filesystem::copy_options::recursive);
    // A session an editor left running in the fixture world would ask to be resumed.
    for (const auto& e : std::filesystem::directory_iterator(box.dir + "/data/editorfixtures/World/Savanna"))
      if (e.path().filename().string().rfind("Temp ", 0) == 0) std::filesystem::remove_all(e.path());
    ASSERT_EQ(box.start(env, "EditorFrame.Editor"), 0) << box.output;
    views[0] = Find(box.output, "four views");
    views[1] = Find(box.output, "one view");
    ASSERT_TRUE(views[0].found && views[1].found) << box.output;
  }
  const char* names[2] = {"four views", "one view"};
  for (int i = 0; i < 2; i++) {
    const Figures& e = views[i];
    std::printf("ROW | world editor frame, %s, fixture world, object mode, %dx%d | %.1f ms (%.1f fps), processor %.0f ms, "
                "%.0f draws, %.0f triangles; whole frame %.1f ms | park frame, level start, medium, shadows off, %dx%d: "
                "%.1f ms, processor %.0f ms, %.0f draws, %.0f triangles | %.2f | <= %.1f ms (15 fps) | %s | \n",
                names[i], W, H, e.ms, e.ms > 0 ? 1000 / e.ms : 0.0, e.cpuMs, e.draws, e.triangles, e.wholeMs, W, H,
                park.ms, park.cpuMs, park.draws, park.triangles, e.ms > 0 ? park.ms / e.ms : 0.0, GOAL_MS,
                i == 0 ? (e.ms <= GOAL_MS ? "met" : "not met") : "-");
  }
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(brief, true);
  return RUN_ALL_TESTS();
}
