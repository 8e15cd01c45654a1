// A small program for the text screenshot test: the display in a window, one line of text
// with its shadow and a selection drawn with the default font, presented, and what the X
// server shows of the window written as a PNG.
//   oe_text_shot_child ENGINE.pak OUT.png
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/app/keyboard.h"
#include "engine/app/text_edit.h"
#include "engine/core/pak.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"

const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

constexpr int W = 400, H = 120;

void DrawScene() {
  using namespace OE;
  D.viewRect(nullptr);
  D.clear(Color(70, 110, 150, 255));
  D.alpha(ALPHA_BLEND);
  TheApp.isActive = true;
  TheKeyboard.caretHidden = false;

  TextStyle s;
  s.size = Vec2(0.5f, 0.5f);
  s.align = Vec2(1, 0);  // right of the point, centred on it vertically
  s.color = Color(255, 240, 200, 255);
  s.shadow = 255;
  TextEdit edit;
  edit.selStart = 4;
  edit.cursor = 9;
  s.edit = &edit;
  s.draw(-D.w + 0.12f, 0, u"Savanora AV");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace OE;
  if (argc != 3) {
    std::fprintf(stderr, "usage: oe_text_shot_child ENGINE.pak OUT.png\n");
    return 2;
  }
  if (!OS::VideoInit()) return 3;
  OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
  TheApp.horizontalAlign = -1;
  TheApp.verticalAlign = 1;
  D.resW = W;
  D.resH = H;
  if (!LoadedPaks.add(Str(argv[1]))) return 4;
  TheApp.windowCreate();
  D.create();
  if (!D.created() || !DefaultFont.glyphs.count) return 5;

  HWND window = D3D9GlWindow(D3DDevice);
  std::vector<uint32_t> argb(size_t(W) * H), last;
  UINT w = 0, h = 0;
  size_t got = 0;
  // The window may take a moment to be mapped: draw and present until two captures agree.
  for (int i = 0; i < 40 && !got; i++) {
    DrawScene();
    D.flip();
    D3D9GlPumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size_t n = D3D9GlCaptureWindow(window, argb.data(), argb.size(), &w, &h);
    if (n && argb == last) got = n;
    last = argb;
  }
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  if (!got || w != UINT(W) || h != UINT(H)) {
    std::fprintf(stderr, "oe_text_shot_child: no capture of the window\n");
    return 6;
  }
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; i++) {
    uint32_t c = argb[i];
    rgba[i * 4] = uint8_t(c >> 16), rgba[i * 4 + 1] = uint8_t(c >> 8), rgba[i * 4 + 2] = uint8_t(c);
    rgba[i * 4 + 3] = 255;
  }
  return stbi_write_png(argv[2], int(w), int(h), 4, rgba.data(), int(w) * 4) ? 0 : 7;
}
