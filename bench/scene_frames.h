// Frame timing shared by the benchmarks that draw the scene viewer's test scene: the best of
// three runs of a number of frames, in milliseconds, device draws and technique begins per
// frame.
#pragma once

#include <chrono>

#include "engine/app/display.h"
#include "engine/graphics/shader_tech.h"
#include "platform/d3d9/d3d9.h"
#include "tools/scene_view/scene.h"

namespace BenchSupport {

struct FrameFigures {
  double ms = 0, draws = 0, begins = 0;
};

inline FrameFigures MeasureFrames(SceneView::Scene& scene, IDirect3DDevice9* device, int frames) {
  SceneView::DrawFrame(scene);  // warm-up
  FrameFigures best;
  for (int run = 0; run < 3; run++) {
    D3D9GlResetStats(device);
    const OE::ULong begins = OE::ShaderTechBegins;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
      SceneView::DrawFrame(scene);
      OE::D3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    if (run == 0 || ms < best.ms) {
      best.ms = ms;
      best.draws = double(D3D9GlGetStats(device)->draws) / frames;
      best.begins = double(OE::ShaderTechBegins - begins) / frames;
    }
  }
  return best;
}

}  // namespace BenchSupport
