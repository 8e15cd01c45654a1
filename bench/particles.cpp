// Particle cost in one run: an emitter of 100,000 particles (the test scene's plain emitter
// with its count raised) updated once per frame, and the test scene's forward frame drawn
// with it in the blend pass beside the same frame without it, and with the particles a
// hundredth of their size (the fill's share), on the off-screen device. Milliseconds per
// frame, each printed with its ratio to the frame without particles.
// What one batcher draw of particles costs is split further: particles that cover no pixel
// (what a draw costs before any pixel), and, drawing other pixels than the display's filter
// gives, the particle image filtered linearly and the image with a chain of mip levels.
//   bench_particles   (run from the build folder: Data/Engine.pak and Data/TestScene.pak)
#include <chrono>
#include <cstdio>

#include "bench/bench_display.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/frame_clock.h"
#include "engine/core/pak.h"
#include "engine/render/particles.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"
#include "tools/scene_view/scene.h"

using namespace OE;

namespace {

constexpr int FRAMES = 3;
constexpr Int COUNT = 100000;

Particles* Big = nullptr;

void Render() {
  SceneView::Render();
  if (Big) Big->draw(1);
}

// Milliseconds per frame: update (when asked) and draw, best of two runs; device draws per frame.
void Measure(SceneView::Scene& scene, Bool withParticles, double& updateMs, double& frameMs, double& draws) {
  updateMs = frameMs = 0;
  for (int run = 0; run < 2; run++) {
    D3D9GlResetStats(D3DDevice);
    double up = 0, frame = 0;
    for (int f = 0; f < FRAMES; f++) {
      auto t0 = std::chrono::steady_clock::now();
      if (withParticles) Big->update();
      auto t1 = std::chrono::steady_clock::now();
      SceneView::Current = &scene;
      TheRenderer(Render);
      D3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
      auto t2 = std::chrono::steady_clock::now();
      up += std::chrono::duration<double, std::milli>(t1 - t0).count();
      frame += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    if (run == 0 || up + frame < updateMs + frameMs) {
      updateMs = up / FRAMES, frameMs = frame / FRAMES;
      draws = double(D3D9GlGetStats(D3DDevice)->draws) / FRAMES;
    }
  }
  SceneView::Current = nullptr;
}

}  // namespace

int main() {
  BenchSupport::UseHeadlessDefaults();
  if (!LoadedPaks.add(u"Data/Engine.pak") || !LoadedPaks.add(u"Data/TestScene.pak")) {
    std::fprintf(stderr, "bench_particles: can't open Data/Engine.pak and Data/TestScene.pak\n");
    return 1;
  }
  if (!BenchSupport::OpenDisplay("bench_particles", 640, 400)) return 1;
  int code = 0;
  {
    SceneView::Scene scene;
    scene.load();
    scene.settings.type = RT_FORWARD;
    TheRenderer.type(RT_FORWARD);
    for (SceneView::Placed& p : scene.meshes) p.mesh.mesh->setShader();
    scene.prepare();
    Particles big = scene.emitters[0];
    if (!big.image) {
      std::fprintf(stderr, "bench_particles: no emitter in Data/TestScene.pak\n");
      code = 1;
    } else {
      big.setCount(COUNT);
      big.reset();
      big.update();
      double noUpdate = 0, noFrame = 0, noDraws = 0, update = 0, frame = 0, draws = 0;
      Measure(scene, false, noUpdate, noFrame, noDraws);
      Big = &big;
      Measure(scene, true, update, frame, draws);
      // The same particles a hundredth of their size: what the fill costs against the rest.
      const float radius = big.radius;
      big.radius = radius * 0.01f;
      big.reset();
      double smallUpdate = 0, small = 0, smallDraws = 0;
      Measure(scene, true, smallUpdate, small, smallDraws);
      // Particles that cover no pixel: the draws' own cost.
      big.radius = radius * 0.0001f;
      big.reset();
      double noneUpdate = 0, none = 0, noneDraws = 0;
      Measure(scene, true, noneUpdate, none, noneDraws);
      big.radius = radius;
      // Other pixels: the display's anisotropic filter of the particle image traded for
      // linear filtering, then for a chain of mip levels under the anisotropic filter.
      big.reset();
      const Byte filter = D.texFilter;
      D.texFilter = 1;
      D.samplerDefault();
      double linearUpdate = 0, linear = 0, linearDraws = 0;
      Measure(scene, true, linearUpdate, linear, linearDraws);
      D.texFilter = filter;
      D.samplerDefault();
      double mippedUpdate = 0, mipped = 0, mippedDraws = 0;
      Image chain;
      const Bool haveChain = big.image->copy(chain, -1, -1, ImageType(-1), ImageMode(-1), 0) && chain.mips > 1;
      if (haveChain) {
        Swap(*big.image, chain);
        big.reset();
        Measure(scene, true, mippedUpdate, mipped, mippedDraws);
        Swap(*big.image, chain);
      }
      Big = nullptr;
      std::printf("the same particles a hundredth of the size: frame %.2f ms, %.0f draws\n", small, smallDraws);
      std::printf("the same particles covering no pixel: frame %.2f ms, %.0f draws\n", none, noneDraws);
      std::printf("the image filtered linearly: frame %.2f ms; with %d mip levels: frame %.2f ms\n", linear,
                  int(chain.mips), mipped);
      std::printf("ROW | frame with 100,000 particles of a hundredth of the size | %.2f ms | frame without %.2f ms | "
                  "%.2f | | | \n",
                  small, noFrame, noFrame > 0 ? small / noFrame : 0.0);
      std::printf("%d particles, forward frame %dx%d: update %.2f ms, frame %.2f ms, %.0f draws | frame without "
                  "%.2f ms, %.0f draws\n",
                  int(COUNT), D.resW, D.resH, update, frame, draws, noFrame, noDraws);
      std::printf("ROW | 100,000 particles updated per frame | %.2f ms | frame without particles %.2f ms | %.2f | | | \n",
                  update, noFrame, noFrame > 0 ? update / noFrame : 0.0);
      std::printf("ROW | frame with 100,000 particles drawn, forward %dx%d | %.2f ms | frame without %.2f ms | %.2f | | | \n",
                  D.resW, D.resH, frame, noFrame, noFrame > 0 ? frame / noFrame : 0.0);
      // What the particles add to the frame over the draws they add: one draw on the particles' path.
      const double added = draws - noDraws, addedSmall = smallDraws - noDraws;
      std::printf("ROW | one batcher draw, particle path | %.1f us | | | | | \n",
                  added > 0 ? (frame - noFrame) * 1000 / added : 0.0);
      std::printf("ROW | one batcher draw, particle path, a hundredth of the size | %.1f us | | | | | \n",
                  addedSmall > 0 ? (small - noFrame) * 1000 / addedSmall : 0.0);
      auto perDraw = [&](double ms, double n) { return n - noDraws > 0 ? (ms - noFrame) * 1000 / (n - noDraws) : 0.0; };
      std::printf("ROW | one batcher draw, particle path, covering no pixel | %.1f us | | | | | \n",
                  perDraw(none, noneDraws));
      std::printf("ROW | one batcher draw, particle path, image filtered linearly (other pixels) | %.1f us | | | | | \n",
                  perDraw(linear, linearDraws));
      if (haveChain)
        std::printf("ROW | one batcher draw, particle path, image with mip levels (other pixels) | %.1f us | | | | | \n",
                    perDraw(mipped, mippedDraws));
    }
    scene.meshes.clear();
    for (Particles& e : scene.emitters) e.del();
  }
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return code;
}

const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
