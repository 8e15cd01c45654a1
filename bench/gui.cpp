// GUI frame cost in one run: a desktop of 20 windows holding 50 buttons and 50 texts each,
// updated and drawn per frame on the off-screen device, beside the same panels, buttons and
// texts drawn directly through the batcher without the GUI. Milliseconds and device draws per
// frame, and the GUI's time as a ratio of the direct drawing's.
//   bench_gui [Data/Engine.pak]   (run from the build folder)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_display.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "engine/graphics/image.h"
#include "engine/gui/gui.h"
#include "engine/render/renderer.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"

using namespace OE;

namespace {

constexpr int WINDOWS = 20, WIDGETS = 50, FRAMES = 60;

// The window's rectangle on a 5 x 4 grid.
Rect WindowRect(int i) {
  const float w = 2 * D.w / 5, h = 2 * D.h / 4;
  const float x = -D.w + (i % 5) * w, y = D.h - (i / 5) * h;
  return Rect(x + 0.01f, y - h + 0.01f, x + w - 0.01f, y - 0.01f);
}

// The widget's rectangle inside a window's client area (two columns: buttons and texts).
Rect WidgetRect(int i, int column, const Rect& client) {
  const float cw = (client.max.x - client.min.x) / 2, rh = (client.max.y - client.min.y) / 25;
  const float x = (i % 2) * cw / 2 + column * cw, y = -(i / 2) * rh;
  return Rect(x, y - rh, x + cw / 2, y);
}

struct Scene {
  Window windows[WINDOWS];
  Button buttons[WINDOWS][WIDGETS];
  Text texts[WINDOWS][WIDGETS];

  void create() {
    for (int w = 0; w < WINDOWS; w++) {
      Window& win = windows[w];
      win.create(WindowRect(w), u"Window");
      win.buttons[2].show();
      TheGui.desktop->addChild(&win);
      for (int i = 0; i < WIDGETS; i++) {
        buttons[w][i].create(WidgetRect(i, 0, win.client), u"Button");
        texts[w][i].create(WidgetRect(i, 1, win.client), u"Text");
        win.addChild(&buttons[w][i]);
        win.addChild(&texts[w][i]);
      }
    }
  }
};

// The same look without the GUI objects: panels, bars, title-bar buttons, buttons and texts.
void DrawDirect(Scene& s) {
  const Gui& g = TheGui;
  for (int w = 0; w < WINDOWS; w++) {
    Window& win = s.windows[w];
    const Rect r = win.rect;
    D.clip(nullptr);
    g.windowStyle.draw(r);
    if (const Image* bar = g.images[GUI_IMAGE_WIN_BAR])
      bar->drawBorder(Color(255, 255, 255, 255), Color(0, 0, 0, 0), Rect(r.min.x, r.max.y - win.barHeight, r.max.x, r.max.y),
                      0.007f, 0.25f);
    TextStyle title = g.textStyles[GUI_TS_TITLE];
    title.size = Vec2(0.87f * win.barHeight, 0.87f * win.barHeight);
    title.draw(r.min.x + 0.2f * win.barHeight, r.max.y - 0.5f * win.barHeight, u"Window");
    if (const Image* close = g.images[GUI_IMAGE_WIN_CLOSE])
      close->drawTinted(Color(255, 255, 255, 255), Color(0, 0, 0, 0), win.buttons[2].rect);
    const Vec2 o(win.client.min.x, win.client.max.y);
    const Rect clip = win.client;
    D.clip(&clip);
    for (int i = 0; i < WIDGETS; i++) {
      const Rect b = s.buttons[w][i].rect + o;
      if (const Image* img = g.images[GUI_IMAGE_BUTTON])
        img->drawBorder(Color(255, 255, 255, 255), Color(0, 0, 0, 0), b, 0.008f, 0.25f);
      TextStyle bs = g.textStyles[GUI_TS_BUTTON];
      bs.size *= b.max.y - b.min.y;
      bs.draw((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, u"Button");
      g.textStyles[GUI_TS_TEXT].drawSplit(s.texts[w][i].rect + o, u"Text", 0);
    }
  }
  D.clip(nullptr);
}

template <typename F>
void Measure(const char* name, IDirect3DDevice9* device, F&& frame, double& ms, double& draws) {
  frame();  // warm-up: shader programs and uploads
  D3D9GlResetStats(device);
  auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < FRAMES; f++) {
    D.clear(Color(90, 100, 110, 255));
    frame();
    TheDrawBatch.clear();
  }
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / FRAMES;
  draws = double(D3D9GlGetStats(device)->draws) / FRAMES;
  std::printf("%-8s %8.3f ms  %8.1f draws per frame\n", name, ms, draws);
}

}  // namespace

int main(int argc, char** argv) {
  BenchSupport::UseHeadlessDefaults();
  const char* pak = argc > 1 ? argv[1] : "Data/Engine.pak";
  if (!LoadedPaks.add(Str(pak))) {
    std::fprintf(stderr, "bench_gui: can't open %s\n", pak);
    return 1;
  }
  if (!BenchSupport::OpenDisplay("bench_gui", 1280, 800)) return 1;
  IDirect3DDevice9* device = D3DDevice;
  auto scene = std::make_unique<Scene>();
  scene->create();
  D.beginScene();
  std::printf("%d windows x (%d buttons + %d texts), %d frames at %dx%d\n", WINDOWS, WIDGETS, WIDGETS, FRAMES,
              D.resW, D.resH);
  double guiMs = 0, guiDraws = 0, directMs = 0, directDraws = 0;
  Measure("gui", device, [] {
    TheGui.update();
    TheGui.draw();
  }, guiMs, guiDraws);
  Measure("direct", device, [&] { DrawDirect(*scene); }, directMs, directDraws);
  std::printf("gui / direct: %.2f x the time, %.2f x the draws\n", guiMs / directMs, guiDraws / directDraws);
  // The frame's time over its batcher draws: what one draw costs on the GUI's path.
  std::printf("ROW | one batcher draw, GUI path (%.0f draws per frame) | %.1f us | | | | | \n", guiDraws,
              guiDraws > 0 ? guiMs * 1000 / guiDraws : 0.0);
  D.endScene();
  scene.reset();
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return 0;
}

// The application's loop is not run here: no game hooks.
const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
