// The post-effect chain's routing: which techniques draw into which images for each choice of
// effects and of a final target, read from the device's draws and the renderer's bindings;
// the eye adaptation's step; motion blur from the camera alone; the under-water view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/render/camera.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

struct Step {
  std::string tech;
  Image* target;
};

// Records each draw's technique and colour target.
struct ChainRecorder : ForwardingDevice {
  std::vector<Step> steps;
  int stretches = 0;

  using ForwardingDevice::ForwardingDevice;
  void take() {
    const char* name = CurrentShaderTech && CurrentShaderTech->name.data ? CurrentShaderTech->name.data : "";
    steps.push_back({name, TheRenderer.boundCol[0]});
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) override {
    take();
    return real->DrawPrimitive(type, start, prims);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT n, UINT start,
                               UINT prims) override {
    take();
    return real->DrawIndexedPrimitive(type, base, minIndex, n, start, prims);
  }
  HRESULT StretchRect(IDirect3DSurface9* a, const RECT* ra, IDirect3DSurface9* b, const RECT* rb,
                      D3DTEXTUREFILTERTYPE f) override {
    stretches++;
    return real->StretchRect(a, ra, b, rb, f);
  }
};

class Chain : public DisplayTest {
 protected:
  ChainRecorder* rec = nullptr;
  Image final;

  void prepare() override { D.hdr_ = true; }
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
    Camera cam;
    cam.setSpherical(Vec(0, 0, 4), 0, 0.3f, 0, 6).set();
    TheRenderer.type(RT_DEFERRED);
    Off();
    // The effect shaders are made on the device itself, before the recorder comes in front.
    HdrShader.load();
    MotionBlurShader.load();
    DofShader.load();
    rec = new ChainRecorder(D3DDevice);
    D3DDevice = rec;
  }
  void TearDown() override {
    if (rec) {
      D3DDevice = rec->real;
      delete rec;
    }
    Off();
    TheRenderer.finalTarget = nullptr;
    final.del();
    DisplayTest::TearDown();
  }
  static void Off() {
    D.hdr_ = false;
    D.bloomOriginal(1).bloomScale(0).bloomContrast(1);
    D.motionMode(0);
    D.dofMode(0);
    TheRenderer.alphaOutput = false;
    TheRenderer.glow = false;
  }
  std::vector<Step> Run(Image* s) {
    rec->steps.clear();
    rec->stretches = 0;
    TheRenderer.postProcess(s, true);
    return rec->steps;
  }
  static std::vector<std::string> Names(const std::vector<Step>& steps) {
    std::vector<std::string> n;
    for (const Step& s : steps) n.push_back(s.tech);
    return n;
  }
};

TEST_F(Chain, WithoutEffectsFromTheBackBufferNothingIsDrawn) {
  Renderer& r = TheRenderer;
  EXPECT_TRUE(Run(&r.backBuffer).empty());
  EXPECT_EQ(rec->stretches, 0);
  // From colour A the frame is drawn into the back buffer once.
  const std::vector<Step> s = Run(&r.colA());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].tech, "DrawC");
  EXPECT_EQ(s[0].target, &r.backBuffer);
}

TEST_F(Chain, HdrAloneEndsInTheBackBuffer) {
  Renderer& r = TheRenderer;
  D.hdr_ = true;
  ASSERT_TRUE(r.hdrOn()) << "the luminance chain exists";
  const std::vector<Step> s = Run(&r.colA());
  ASSERT_GE(s.size(), size_t(r.lumChain.count) + 2);
  EXPECT_EQ(s[0].target, &r.lumChain[0]);
  EXPECT_EQ(s[0].tech.rfind("HdrDS0", 0), 0u);
  EXPECT_EQ(s[size_t(r.lumChain.count)].tech, "HdrUpdate");
  EXPECT_EQ(s.back().tech, "Hdr");
  EXPECT_EQ(s.back().target, &r.backBuffer);
  EXPECT_EQ(s.size(), size_t(r.lumChain.count) + 2) << "no final copy after it";
}

TEST_F(Chain, AdaptationStepIsClamped) {
  Renderer& r = TheRenderer;
  D.hdr_ = true;
  const float delta = Clock.gameDelta;
  Clock.gameDelta = 1;
  for (auto c : {std::pair<float, float>{0.5f, 0.999965f}, {1.0f, 0.999965f}, {1e9f, 3.5e-5f}, {4.0f, 0.25f}}) {
    D.hdrSpeed(c.first);
    Run(&r.colA());
    ShaderParam* p = FindShaderParam("Step");
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(*reinterpret_cast<float*>(p->data), c.second, c.second * 1e-4f) << c.first;
  }
  Clock.gameDelta = delta;
  // The adaptation images take turns.
  const Byte pp = r.hdrPingPong;
  Run(&r.colA());
  EXPECT_NE(r.hdrPingPong, pp);
}

TEST_F(Chain, BloomBlursAtLeastOnceAndGlowPicksItsVariant) {
  Renderer& r = TheRenderer;
  D.bloomScale(0.5f);
  D.bloomBlurs_ = 0;  // as a stored value
  std::vector<std::string> n = Names(Run(&r.colA()));
  EXPECT_EQ(n, (std::vector<std::string>{"BloomDSH", "BlurX", "BlurY", "Bloom"}));
  D.bloomBlurs(0);
  EXPECT_EQ(D.bloomBlurs(), 1);
  D.bloomBlurs(3).bloomOverbright(true).bloomHalfRes(false);
  n = Names(Run(&r.colA()));
  EXPECT_EQ(n, (std::vector<std::string>{"BloomDS", "MaxX", "MaxY", "BlurX", "BlurY", "BlurX", "BlurY", "BlurX",
                                         "BlurY", "Bloom"}));
  // Glow drawn this frame on a target with alpha turns bloom on by itself.
  D.bloomScale(0).bloomBlurs(1).bloomOverbright(false).bloomHalfRes(true);
  r.glow = true;
  n = Names(Run(&r.colA()));
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0], "BloomGDSH");
}

TEST_F(Chain, EffectsChainIntoTheBackBufferOrTheFinalTarget) {
  Renderer& r = TheRenderer;
  D.hdr_ = true;
  D.bloomScale(0.5f);
  D.dofMode(1);
  ASSERT_TRUE(r.dofOn());
  std::vector<Step> s = Run(&r.colA());
  ASSERT_FALSE(s.empty());
  // Each effect's last draw goes to a spare image, the last one to the back buffer.
  for (const Step& st : s)
    if (st.tech == "Hdr" || st.tech == "Bloom") EXPECT_NE(st.target, &r.backBuffer) << st.tech;
  EXPECT_EQ(s.back().tech, "Dof");
  EXPECT_EQ(s.back().target, &r.backBuffer);

  // With a final target: a filtered copy of the view into it, the back buffer is not drawn.
  ASSERT_TRUE(final.create(64, 48, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
  r.finalTarget = &final;
  s = Run(&r.colA());
  for (const Step& st : s) EXPECT_NE(st.target, &r.backBuffer) << st.tech;
  EXPECT_EQ(s.back().target, &final) << "the copy draws into the final target";
  r.finalTarget = nullptr;
}

TEST_F(Chain, MotionBlurFromTheCameraAlone) {
  Renderer& r = TheRenderer;
  D.motionMode(1);
  ASSERT_TRUE(r.motionBlurOn());
  SetVel(Vec(5, 0, 0));
  const std::vector<std::string> n = Names(Run(&r.colA()));
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0], "MBlurConvert");
  ShaderParam* v = FindShaderParam("MatrixVel[0]");
  ASSERT_NE(v, nullptr);
  const float* f = reinterpret_cast<const float*>(v->data);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], 0.0f);
  EXPECT_EQ(n.back(), "MBlur");
}

}  // namespace
