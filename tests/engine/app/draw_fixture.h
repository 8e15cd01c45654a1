// The display of the display tests, in a scene on the back buffer, with the device's counters
// and the back buffer's pixels at hand.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/draw_batch.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/matrix.h"
#include "tests/engine/app/display_fixture.h"

// What one draw of the batcher sent: its primitive, count and vertices (as floats) and indexes.
struct RecordedDraw {
  D3DPRIMITIVETYPE type;
  UINT prims;
  std::vector<float> v;
  std::vector<uint16_t> ind;

  OE::Vec vec(int i) const { return OE::Vec(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]); }
  OE::Vec2 vec2(int i) const { return OE::Vec2(v[i * 2], v[i * 2 + 1]); }
};

// Records the batcher's draws, reading the vertices back from its buffers at each draw.
struct DrawRecorder : ForwardingDevice {
  std::vector<RecordedDraw> draws;

  using ForwardingDevice::ForwardingDevice;

  void take(D3DPRIMITIVETYPE type, UINT prims, bool indexed) {
    using namespace OE;
    DrawBatch& b = TheDrawBatch;
    RecordedDraw d{type, prims, {}, {}};
    void* data = nullptr;
    if (SUCCEEDED(b.vb.buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
      const float* f = static_cast<const float*>(data);
      d.v.assign(f, f + b.vtxNum * b.vb.vtxSize / 4);
      b.vb.buffer->Unlock();
    }
    if (indexed && SUCCEEDED(b.ib.buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
      const uint16_t* i = static_cast<const uint16_t*>(data);
      d.ind.assign(i, i + b.indNum);
      b.ib.buffer->Unlock();
    }
    draws.push_back(d);
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) override {
    take(type, prims, false);
    return real->DrawPrimitive(type, start, prims);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT n, UINT start,
                               UINT prims) override {
    take(type, prims, true);
    return real->DrawIndexedPrimitive(type, base, minIndex, n, start, prims);
  }
};

class DrawTest : public DisplayTest {
 protected:
  std::vector<uint32_t> pixels;
  DrawRecorder* recorder = nullptr;

  // Puts the recorder in front of the device; its draws list what the batcher sends.
  DrawRecorder& record() {
    if (!recorder) {
      recorder = new DrawRecorder(OE::D3DDevice);
      OE::D3DDevice = recorder;
    }
    recorder->draws.clear();
    return *recorder;
  }

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    using namespace OE;
    D.beginScene();
    D.viewRect(nullptr);
    D.alpha(ALPHA_NONE);
    D.clear(Color(0, 0, 0, 255));
    // The camera constants as the identity: camera space is clip space.
    Matrix identity;
    identity.identity();
    MainShader.MatrixCam->set(identity);
    MainShader.MatrixProj->set(Matrix4(identity));
    D3D9GlResetStats(watch->real);
  }
  void TearDown() override {
    using namespace OE;
    TheDrawBatch.clear();
    if (recorder) {
      D3DDevice = recorder->real;
      delete recorder;
    }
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
