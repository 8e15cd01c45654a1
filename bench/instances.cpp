// Instance-list frame cost in one run: 10,000 instances of 50 mesh parts over 20 materials,
// collected and drawn through the draw-instance lists each frame on the off-screen device,
// beside the same parts drawn one by one (material, technique, matrix, draw for each) without
// the lists. Microseconds per instance, device draws and program binds per frame, and the
// time of the one-by-one drawing as a ratio of the lists' (with the technique begins of both).
//   bench_instances [Data/Engine.pak]   (run from the build folder)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_display.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_tech.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"

using namespace OE;

namespace {

// With these counts each part is placed 200 times per frame, and since part i takes material i %
// 20, materials 0 to 9 serve three parts each and 10 to 19 two.
constexpr int PARTS = 50, MATERIALS = 20, INSTANCES = 10000, FRAMES = 20;

// The parts keep pointers into this object's own materials array, so after create a Scene must not
// be copied or moved.
struct Scene {
  Material materials[MATERIALS];
  MeshPart parts[PARTS];
  std::vector<Matrix> placed;

  void create() {
    for (int i = 0; i < MATERIALS; i++) {
      materials[i].reset();
      materials[i].color = Vec4(0.2f + 0.04f * float(i), 0.5f, 0.9f - 0.04f * float(i), 1);
      materials[i].validate();
    }
    for (int i = 0; i < PARTS; i++) {
      const float s = 0.2f + 0.01f * float(i);
      parts[i].base.createBox(Box(Vec(-s, -s, -s), Vec(s, s, s)));
      parts[i].base.setNormals();
      parts[i].materials[0] = &materials[i % MATERIALS];
      parts[i].render.create(parts[i].base, MESH_ALL, false, true);
      parts[i].setShader(0);
    }
    placed.resize(INSTANCES);
    for (int k = 0; k < INSTANCES; k++) {
      placed[k].identity();
      // A grid of 100 columns and 100 rows with the depth cycling from 30 to 36: k = 1234 is
      // column 34, row 12, at x = -8, y = -15.2, z = 32.
      placed[k].pos = Vec(float(k % 100) * 0.5f - 25, float((k / 100) % 100) * 0.4f - 20, 30 + float(k % 7));
    }
  }
  // 7 shares no factor with 50, so any 50 consecutive instances use each part once. Neighbours
  // also differ in material: k = 0, 1, 2 give parts 0, 7, 14, and k = 8 wraps to part 6.
  const MeshPart& partOf(int k) const { return parts[(k * 7) % PARTS]; }
};

// The collect pass has to come first, as DrawInstances works from what DrawPart gathered. The
// lists are cleared after drawing so that the next frame starts its own collection.
void ListsFrame(Scene& s) {
  TheRenderer.pass = RENDER_COLLECT;
  MeshDrawState state;
  const Vec zero(0, 0, 0);
  for (int k = 0; k < INSTANCES; k++) DrawPart(s.partOf(k), s.placed[k], zero, zero, false, state);
  TheRenderer.pass = RENDER_SOLID;
  DrawInstances();
  ClearInstances();
  TheRenderer.pass = 0;
}

// The material, cull mode and technique are set again for every instance, even when nothing
// changed, which makes this the unsorted baseline.
void OneByOneFrame(Scene& s) {
  TheRenderer.pass = RENDER_SOLID;
  D.depth(true);
  SetMatrixCount(1);
  for (int k = 0; k < INSTANCES; k++) {
    const MeshPart& p = s.partOf(k);
    const Material& m = PartMaterial(p);
    m.setSolid();
    D.cull(m.cull);
    ShaderTech* t = p.tech[TheRenderer.solidSlot()];
    t->begin();
    // The matrix and the packed-vertex values differ per instance, so they are set before the
    // commit that precedes the draw.
    SetObjMatrix(s.placed[k]);
    SetVtxNrmMulAdd(p.render.packed());
    t->commit();
    DrawPartRender(p);
    RestoreSamplerStates();
  }
  TheRenderer.pass = 0;
}

struct Figures {
  double us = 0, draws = 0, binds = 0, begins = 0;
};

template <typename F>
Figures Measure(const char* name, IDirect3DDevice9* device, F&& frame) {
  frame();  // warm-up
  Figures best;
  // All four figures are taken from the fastest run, so the counts belong to the time printed
  // beside them.
  for (int run = 0; run < 3; run++) {
    D3D9GlResetStats(device);
    // This counter is not reset here, unlike the device's statistics, so the run's share is the
    // difference from this starting value.
    const ULong begins = ShaderTechBegins;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; f++) {
      D.clear(Color(40, 50, 60, 255));
      frame();
    }
    // One run covers 20 x 10,000 = 200,000 instances, so 100 ms gives 0.5 us each. The clear is
    // timed too, equally for both ways of drawing.
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / FRAMES / INSTANCES;
    // The first run is accepted unconditionally because best.us starts at 0, which no measured
    // time could beat.
    if (run == 0 || us < best.us) {
      best.us = us;
      best.draws = double(D3D9GlGetStats(device)->draws) / FRAMES;
      best.binds = double(D3D9GlGetStats(device)->programBinds) / FRAMES;
      best.begins = double(ShaderTechBegins - begins) / FRAMES;
    }
  }
  std::printf("%-10s %8.3f us per instance  %8.0f draws  %8.0f program binds  %8.0f technique begins per frame\n",
              name, best.us, best.draws, best.binds, best.begins);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  BenchSupport::UseHeadlessDefaults();
  const char* pak = argc > 1 ? argv[1] : "Data/Engine.pak";
  if (!LoadedPaks.add(Str(pak))) {
    std::fprintf(stderr, "bench_instances: can't open %s\n", pak);
    return 1;
  }
  if (!BenchSupport::OpenDisplay("bench_instances", 640, 400)) return 1;
  IDirect3DDevice9* device = D3DDevice;
  auto scene = std::make_unique<Scene>();
  scene->create();
  D.beginScene();
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 100, Vec2(1, 1), VIEW_FOV_Y);
  Camera().set();
  std::printf("%d instances of %d parts over %d materials, %d frames at %dx%d\n", INSTANCES, PARTS, MATERIALS, FRAMES,
              D.resW, D.resH);
  const Figures lists = Measure("lists", device, [&] { ListsFrame(*scene); });
  const Figures single = Measure("one by one", device, [&] { OneByOneFrame(*scene); });
  // Above 1 the lists are faster: 1.2 us against 0.4 us gives 3.
  const double ratio = single.us / lists.us;
  std::printf("one by one / lists: %.2f x the time, %.0f x the technique begins\n", ratio,
              lists.begins > 0 ? single.begins / lists.begins : 0.0);
  // The draw averages can be compared exactly, since both are whole counts divided by the same 20.
  // A missed goal is only printed; the exit code stays 0.
  std::printf("ROW | instance lists, %d instances of %d parts over %d materials | %.3f us/instance, %.0f draws, %.0f "
              "program binds per frame | one by one %.3f us/instance, %.0f draws, %.0f program binds | %.2f | >= 1.00 | "
              "%s | %s\n",
              INSTANCES, PARTS, MATERIALS, lists.us, lists.draws, lists.binds, single.us, single.draws, single.binds,
              ratio, ratio >= 1.0 ? "met" : "not met", lists.draws == single.draws ? "same draws" : "draws differ");
  D.endScene();
  // Released by hand while the device still exists; left to the end of main, the parts' render
  // data would outlive it.
  scene.reset();
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return 0;
}

const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
