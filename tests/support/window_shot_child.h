#pragma once

// The drawing side of a screenshot test (window_shot.h): the display in a window of the
// given size, the scene drawn and presented until two captures of the window agree, and what
// the X server shows written as a PNG.

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/core/pak.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"
#include "tests/support/picture.h"

namespace TestSupport {

// Writes a capture (0xAARRGGBB pixels, rows top first) as an opaque PNG.
inline bool WriteArgbPng(const char* path, const uint32_t* argb, UINT w, UINT h) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; i++) {
    uint32_t c = argb[i];
    rgba[i * 4] = uint8_t(c >> 16), rgba[i * 4 + 1] = uint8_t(c >> 8), rgba[i * 4 + 2] = uint8_t(c);
    rgba[i * 4 + 3] = 255;
  }
  return WritePng(path, rgba.data(), int(w), int(h));
}

struct ShotScene {
  const char* name;
  int w, h;
  bool (*prepare)();  // after the display exists; false fails the run
  void (*draw)();     // one frame, before it is presented
  void (*release)();  // before the display is deleted (may be null)
};

// main of the drawing program: NAME ENGINE.pak OUT.png.
inline int ShotChildMain(int argc, char** argv, const ShotScene& scene) {
  using namespace OE;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ENGINE.pak OUT.png\n", scene.name);
    return 2;
  }
  if (!OS::VideoInit()) return 3;
  OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
  TheApp.horizontalAlign = -1;
  TheApp.verticalAlign = 1;
  D.resW = scene.w;
  D.resH = scene.h;
  if (!LoadedPaks.add(Str(argv[1]))) return 4;
  TheApp.windowCreate();
  D.create();
  if (!D.created() || !scene.prepare()) return 5;

  HWND window = D3D9GlWindow(D3DDevice);
  std::vector<uint32_t> argb(size_t(scene.w) * scene.h), last;
  UINT w = 0, h = 0;
  size_t got = 0;
  // The window may take a moment to be mapped: draw and present until two captures agree.
  for (int i = 0; i < 40 && !got; i++) {
    scene.draw();
    D.flip();
    D3D9GlPumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size_t n = D3D9GlCaptureWindow(window, argb.data(), argb.size(), &w, &h);
    if (n && argb == last) got = n;
    last = argb;
  }
  if (scene.release) scene.release();
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  if (!got || w != UINT(scene.w) || h != UINT(scene.h)) {
    std::fprintf(stderr, "%s: no capture of the window\n", scene.name);
    return 6;
  }
  return WriteArgbPng(argv[2], argb.data(), w, h) ? 0 : 7;
}

}  // namespace TestSupport
