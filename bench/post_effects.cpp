// Post-effect cost in one run: the test scene of the scene viewer at 1280 x 720 in the deferred
// type on the off-screen device, each effect on by itself beside the same frame without any.
// Milliseconds per frame and the ratio to the plain frame.
//   bench_post_effects   (run from the build folder: Data/Engine.pak and Data/TestScene.pak)
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/bench_display.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "engine/render/renderer.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"
#include "tools/scene_view/scene.h"

using namespace OE;

namespace {

constexpr int FRAMES = 10;

double Measure(SceneView::Scene& scene) {
  SceneView::DrawFrame(scene);  // warm-up
  double best = 0;
  for (int run = 0; run < 3; run++) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; f++) {
      SceneView::DrawFrame(scene);
      D3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / FRAMES;
    if (run == 0 || ms < best) best = ms;
  }
  return best;
}

void Plain() {
  D.hdr_ = false;
  D.bloomOriginal(1).bloomScale(0).bloomContrast(1);
  D.motionMode(0);
  D.dofMode(0);
  D.ambientMode(0);
  D.edgeSoftenMode = 0;
}

}  // namespace

int main() {
  BenchSupport::UseHeadlessDefaults();
  if (!LoadedPaks.add(u"Data/Engine.pak") || !LoadedPaks.add(u"Data/TestScene.pak")) {
    std::fprintf(stderr, "bench_post_effects: can't open Data/Engine.pak and Data/TestScene.pak\n");
    return 1;
  }
  D.hdr_ = true;  // the luminance chain is made with the targets
  if (!BenchSupport::OpenDisplay("bench_post_effects", 1280, 720)) return 1;
  {
    SceneView::Scene scene;
    scene.load();
    scene.settings.type = RT_DEFERRED;
    Plain();
    const double plain = Measure(scene);
    std::printf("the test scene, deferred, %dx%d: %.2f ms per frame without post effects\n", D.resW, D.resH, plain);
    const struct {
      const char* name;
      std::function<void()> on;
    } effects[] = {
        {"HDR with eye adaptation", [] { D.hdr_ = true; }},
        {"bloom", [] { D.bloomOriginal(0.9f).bloomContrast(1.1f); }},
        {"motion blur (camera)", [] { D.motionMode(1); }},
        {"depth of field", [] { D.dofMode(1); }},
        {"ambient occlusion", [] { D.ambientMode(2); }},
        {"edge softening", [] {
           D.edgeSoftenMode = 1;
           D.edgeSoftenStrength = 0.5f;
         }},
    };
    for (const auto& e : effects) {
      Plain();
      e.on();
      const double ms = Measure(scene);
      std::printf("%-24s %8.2f ms per frame, %.2f x the plain frame\n", e.name, ms, plain > 0 ? ms / plain : 0.0);
      std::printf("ROW | post effect: %s, test scene, deferred, %dx%d | %.2f ms per frame | the same frame without it "
                  "%.2f ms | %.2f | | | \n",
                  e.name, D.resW, D.resH, ms, plain, plain > 0 ? ms / plain : 0.0);
    }
    Plain();
    scene.meshes.clear();
  }
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return 0;
}

const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
