// scene_view: draws one frame of the test scene with the engine's renderer and writes it as a
// PNG. It opens the display in a window of the given size (SDL's off-screen driver works) and
// mounts Data/Engine.pak and Data/TestScene.pak of the current folder, else of its own folder.
//   scene_view OUT.png [--type deferred|forward|simple] [--size WxH] [--lights 0|1|3]
//                      [--edge 0|1|2] [--time SECONDS] [--seed N] [--sky FLAGS] [--fur] [--empty] [--particles]
//                      [--shadows 0|1|2] [--splits 1..6] [--water FLAGS] [--areas] [--ms LEVEL]
// --lights 1 is the sun alone, 3 (the default) the sun and two point lights; --empty draws
// the frame without the meshes; --shadows gives the sun a shadow (1 shadow maps in --splits
// splits, default 4; 2 shadow volumes); --sky looks towards the horizon under the sky (flags: 1 the sky,
// 2 the sun, 4 its rays, 8 a cloud layer, 16 the volumetric clouds, 32 fog; 63 all); --fur
// adds the fur ball; --particles adds the scene's two emitters, run for a second before the
// picture; --water adds water (flags: 1 the ocean a little above the ground, 2 the ocean high
// above the camera, seen from under water, 4 the lake, 8 the water drawn into its own images
// and lit by the deferred light pass); --areas gives the engine world 2 x 2 areas, each drawing a
// marker while the renderer finds it visible; --ms sets the display's multisampling level (0 to
// 16; the deferred type keeps it off). Exit code 0 on success, 1 when something failed (told
// on standard error), 2 for bad usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "platform/os/video.h"
#include "tools/common/data_folder.h"
#include "tools/scene_view/scene.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using namespace OE;

int Usage() {
  std::fprintf(stderr,
               "usage: scene_view OUT.png [--type deferred|forward|simple] [--size WxH] [--lights 0|1|3]\n"
               "                  [--edge 0|1|2] [--time SECONDS] [--seed N] [--sky FLAGS] [--fur] [--empty] [--particles]\n"
               "                  [--shadows 0|1|2] [--splits 1..6] [--water FLAGS] [--areas] [--ms LEVEL]\n");
  return 2;
}

bool ParseInt(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  return end != s && *end == 0 && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string out = argv[1];
  SceneView::Scene scene;
  long w = 320, h = 240;
  for (int i = 2; i < argc; i++) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    long n = 0;
    if (a == "--empty") {
      scene.settings.empty = true;
    } else if (a == "--fur") {
      scene.settings.fur = true;
    } else if (a == "--areas") {
      scene.settings.areas = true;
    } else if (a == "--particles") {
      scene.settings.particles = true;
    } else if (!v) {
      return Usage();
    } else if (a == "--type") {
      const std::string t = v;
      scene.settings.type = t == "deferred" ? RT_DEFERRED : t == "forward" ? RT_FORWARD : t == "simple" ? RT_SIMPLE : -1;
      if (scene.settings.type < 0) return Usage();
      i++;
    } else if (a == "--size") {
      const char* x = std::strchr(v, 'x');
      if (!x) return Usage();
      const std::string ws(v, x);
      if (!ParseInt(ws.c_str(), 16, 4096, w) || !ParseInt(x + 1, 16, 4096, h)) return Usage();
      i++;
    } else if (a == "--lights") {
      if (!ParseInt(v, 0, 3, n) || n == 2) return Usage();
      scene.settings.lights = Int(n);
      i++;
    } else if (a == "--edge") {
      if (!ParseInt(v, 0, 2, n)) return Usage();
      scene.settings.edge = Int(n);
      i++;
    } else if (a == "--shadows") {
      if (!ParseInt(v, 0, 2, n)) return Usage();
      scene.settings.shadows = Int(n);
      i++;
    } else if (a == "--splits") {
      if (!ParseInt(v, 1, 6, n)) return Usage();
      scene.settings.splits = Int(n);
      i++;
    } else if (a == "--time") {
      char* end = nullptr;
      scene.settings.time = std::strtof(v, &end);
      if (end == v || *end) return Usage();
      i++;
    } else if (a == "--sky") {
      if (!ParseInt(v, 0, SceneView::SKY_ALL, n)) return Usage();
      scene.settings.sky = Int(n);
      i++;
    } else if (a == "--water") {
      if (!ParseInt(v, 0, 15, n)) return Usage();
      scene.settings.water = Int(n);
      i++;
    } else if (a == "--ms") {
      if (!ParseInt(v, 0, 16, n)) return Usage();
      scene.settings.multiSample = Byte(n);
      i++;
    } else if (a == "--seed") {
      if (!ParseInt(v, 0, 0x7fffffff, n)) return Usage();
      scene.settings.seed = UInt(n);
      i++;
    } else {
      return Usage();
    }
  }

  out = ToolData::Absolute(out);
  if (!ToolData::EnterDataFolder()) {
    std::fprintf(stderr, "scene_view: no Data/Engine.pak in the current folder or beside the program\n");
    return 1;
  }
  if (!OS::VideoInit()) {
    std::fprintf(stderr, "scene_view: no video\n");
    return 1;
  }
  if (!LoadedPaks.add(u"Data/Engine.pak") || !LoadedPaks.add(u"Data/TestScene.pak")) {
    std::fprintf(stderr, "scene_view: can't mount Data/Engine.pak and Data/TestScene.pak\n");
    return 1;
  }
  OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
  D.resW = Int(w);
  D.resH = Int(h);
  TheApp.windowCreate();
  D.create();
  int code = 0;
  {
    scene.load();
    SceneView::DrawFrame(scene);
    Int pw = 0, ph = 0;
    const std::vector<uint8_t> rgba = SceneView::ReadBackBuffer(pw, ph);
    if (rgba.empty() || !stbi_write_png(out.c_str(), pw, ph, 4, rgba.data(), pw * 4)) {
      std::fprintf(stderr, "scene_view: can't write %s\n", out.c_str());
      code = 1;
    }
    scene.meshes.clear();
    scene.furBall.mesh.clear();
    scene.lakeBed.mesh.clear();
    scene.areaMarker.mesh.clear();
    SceneView::Scene::releaseSky();
    for (Particles& e : scene.emitters) e.del();
    scene.lake.del();
  }
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return code;
}

// The viewer runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
