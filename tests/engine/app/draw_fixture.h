// The display of the display tests, in a scene on the back buffer, with the device's counters
// and the back buffer's pixels at hand.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/draw_batch.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "tests/engine/app/display_fixture.h"

class DrawTest : public DisplayTest {
 protected:
  std::vector<uint32_t> pixels;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    using namespace OE;
    D.beginScene();
    D.viewRect(nullptr);
    D.alpha(ALPHA_NONE);
    D.clear(Color(0, 0, 0, 255));
    D3D9GlResetStats(watch->real);
  }
  void TearDown() override {
    using namespace OE;
    TheDrawBatch.clear();
    if (D.inScene) D.endScene();
    DisplayTest::TearDown();
  }

  const D3D9GlStats& stats() const { return *D3D9GlGetStats(watch->real); }

  // Reads the back buffer (0xAARRGGBB, rows top first).
  void read() {
    using namespace OE;
    pixels.assign(size_t(D.resW) * D.resH, 0);
    ASSERT_NE(TheRenderer.backBuffer.surface, nullptr);
    ASSERT_EQ(D3D9GlReadSurface(TheRenderer.backBuffer.surface, pixels.data(), pixels.size() * 4),
              pixels.size() * 4);
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * OE::D.resW + x]; }
  uint32_t rgb(int x, int y) const { return at(x, y) & 0xFFFFFF; }

  // Screen units of a pixel's corner (x to the right, y down in pixels).
  static float sx(float px) { return px * 2 * OE::D.w / float(OE::D.resW) - OE::D.w; }
  static float sy(float py) { return OE::D.h - py * 2 * OE::D.h / float(OE::D.resH); }
  // The screen rectangle over pixel columns x0..x1 and rows y0..y1 (edges).
  static OE::Rect px(float x0, float y0, float x1, float y1) { return OE::Rect(sx(x0), sy(y1), sx(x1), sy(y0)); }
};

// An opaque test texture of w x h: colour f(x, y).
template <class F>
inline void MakeImage(OE::Image& img, int w, int h, F f, OE::ImageMode mode = OE::IMAGE_MODE_TEXTURE) {
  using namespace OE;
  ASSERT_TRUE(img.create(w, h, 1, IMAGE_B8G8R8A8, mode, 1));
  ASSERT_TRUE(img.lock(LOCK_WRITE));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) img.setColor(UInt(x), UInt(y), f(x, y));
  img.unlock();
}
