// Frame cost in one run: the test scene of the scene viewer drawn by the renderer (the sun and
// two point lights) beside an empty frame with the same targets, passes and lights but no
// geometry, in the forward and the deferred type on the off-screen device. Milliseconds per
// frame, device draws and technique begins per frame.
//   bench_frame   (run from the build folder: Data/Engine.pak and Data/TestScene.pak)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_display.h"
#include "bench/scene_frames.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "engine/graphics/shader_tech.h"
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
    std::fprintf(stderr, "bench_frame: can't open Data/Engine.pak and Data/TestScene.pak\n");
    return 1;
  }
  if (!BenchSupport::OpenDisplay("bench_frame", 640, 400)) return 1;
  IDirect3DDevice9* device = D3DDevice;
  {
    SceneView::Scene scene;
    scene.load();
    std::printf("the test scene, %d frames at %dx%d, the sun and two point lights\n", FRAMES, D.resW, D.resH);
    for (Int type : {RT_FORWARD, RT_DEFERRED}) {
      const char* name = type == RT_FORWARD ? "forward" : "deferred";
      scene.settings.type = type;
      scene.settings.empty = false;
      const BenchSupport::FrameFigures full = BenchSupport::MeasureFrames(scene, device, FRAMES);
      scene.settings.empty = true;
      const BenchSupport::FrameFigures empty = BenchSupport::MeasureFrames(scene, device, FRAMES);
      std::printf("%-8s scene %8.2f ms %6.0f draws %6.0f begins per frame | empty %8.2f ms %6.0f draws %6.0f begins\n",
                  name, full.ms, full.draws, full.begins, empty.ms, empty.draws, empty.begins);
      std::printf("ROW | frame of the test scene, %s, %dx%d | %.2f ms, %.0f draws, %.0f technique begins per frame | "
                  "empty frame %.2f ms, %.0f draws, %.0f begins | %.2f | | | \n",
                  name, D.resW, D.resH, full.ms, full.draws, full.begins, empty.ms, empty.draws, empty.begins,
                  empty.ms > 0 ? full.ms / empty.ms : 0.0);
    }
    scene.meshes.clear();
    scene.furBall.mesh.clear();
    scene.areaMarker.mesh.clear();
  }
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return 0;
}

const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
