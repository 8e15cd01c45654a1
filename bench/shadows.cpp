// Shadow cost in one run: the test scene of the scene viewer under the sun alone, with the
// sun's shadow maps (4 splits, 1024-pixel tiles) beside the same frame without shadows, in
// the forward and the deferred type on the off-screen device. Milliseconds and device draws
// per frame, and the ratio.
//   bench_shadows   (run from the build folder: Data/Engine.pak and Data/TestScene.pak)
#include <chrono>
#include <cstdio>

#include "bench/bench_display.h"
#include "bench/scene_frames.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"
#include "tools/scene_view/scene.h"

using namespace OE;

namespace {

constexpr int FRAMES = 20;

}  // namespace

int main() {
  BenchSupport::UseHeadlessDefaults();
  if (!LoadedPaks.add(u"Data/Engine.pak") || !LoadedPaks.add(u"Data/TestScene.pak")) {
    std::fprintf(stderr, "bench_shadows: can't open Data/Engine.pak and Data/TestScene.pak\n");
    return 1;
  }
  D.shadowMapSize = 1024;
  if (!BenchSupport::OpenDisplay("bench_shadows", 640, 400)) return 1;
  IDirect3DDevice9* device = D3DDevice;
  {
    SceneView::Scene scene;
    scene.load();
    scene.settings.lights = 1;
    scene.settings.splits = 4;
    std::printf("the test scene, %d frames at %dx%d, the sun with 4 shadow splits of %d pixels\n", FRAMES, D.resW,
                D.resH, D.shadowMapSize);
    for (Int type : {RT_FORWARD, RT_DEFERRED}) {
      const char* name = type == RT_FORWARD ? "forward" : "deferred";
      scene.settings.type = type;
      scene.settings.shadows = 1;
      const BenchSupport::FrameFigures on = BenchSupport::MeasureFrames(scene, device, FRAMES);
      scene.settings.shadows = 0;
      const BenchSupport::FrameFigures off = BenchSupport::MeasureFrames(scene, device, FRAMES);
      std::printf("%-8s shadows %8.2f ms %6.0f draws per frame | none %8.2f ms %6.0f draws\n", name, on.ms, on.draws,
                  off.ms, off.draws);
      std::printf("ROW | frame with the sun's shadow maps, %s, 4 splits of 1024 | %.2f ms, %.0f draws per frame | "
                  "without shadows %.2f ms, %.0f draws | %.2f | | | \n",
                  name, on.ms, on.draws, off.ms, off.draws, off.ms > 0 ? on.ms / off.ms : 0.0);
    }
    scene.meshes.clear();
  }
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return 0;
}

const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
