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
#include "engine/render/frame_effects.h"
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
    AOShader.load();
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
    D.edgeSoftenMode = 0;
    D.ambientMode(0);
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

namespace {

std::vector<uint8_t> Pixels(const Image& image) {
  std::vector<uint8_t> px(size_t(image.w) * size_t(image.h) * size_t(image.byte_pp));
  if (D3D9GlReadSurface(image.surface, px.data(), px.size()) != px.size()) px.clear();
  return px;
}

// The bytes of the rectangle [x0, x1) x [y0, y1) of an image read by Pixels.
std::vector<uint8_t> Part(const std::vector<uint8_t>& px, const Image& image, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> out;
  const size_t bpp = size_t(image.byte_pp);
  for (int y = y0; y < y1; y++)
    out.insert(out.end(), px.begin() + ptrdiff_t((size_t(y) * size_t(image.w) + size_t(x0)) * bpp),
               px.begin() + ptrdiff_t((size_t(y) * size_t(image.w) + size_t(x1)) * bpp));
  return out;
}

// Fills a whole image with one colour.
void Fill(Image& image, Color c) {
  TheRenderer.setRT(&image, nullptr, nullptr, nullptr, nullptr, false);
  D.clearCol(c);
}

}  // namespace

// With several views on the screen, the bloom of one (a partial view) blurs only its own part of
// the half-resolution images, grown by what the blurs reach: the rest keeps what other views left
// there, and the view's picture is the same whatever that was.
TEST_F(Chain, BloomOfAPartialViewDrawsItsOwnPartOfTheHalfImages) {
  Renderer& r = TheRenderer;
  D.bloomScale(0.5f).bloomBlurs(2).bloomHalfRes(true);
  const RectI quarter(0, 0, D.resW / 2, D.resH / 2);
  // A bright square in the top-left view of colour A.
  Fill(r.colA(), Color(20, 30, 40, 255));  // leaves colour A bound
  D.view(RectI(40, 30, 80, 70), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
  D.clearCol(Color(255, 255, 255, 255));
  std::vector<uint8_t> view[2], far[2];
  const Color left[2] = {Color(255, 0, 0, 255), Color(0, 0, 255, 255)};
  for (int run = 0; run < 2; run++) {
    Fill(r.half[0], left[run]);
    Fill(r.half[1], left[run]);
    r.setRT(&r.colA(), nullptr, nullptr, nullptr, nullptr, false);  // the views are of its size
    D.view(quarter, 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
    ASSERT_TRUE(CurView.partial);
    const std::vector<std::string> n = Names(Run(&r.colA()));
    ASSERT_TRUE(!n.empty() && n[0] == "BloomDSCH") << (n.empty() ? "" : n[0]);
    const std::vector<uint8_t> back = Pixels(r.backBuffer), half = Pixels(r.half[0]);
    ASSERT_FALSE(back.empty() || half.empty());
    view[run] = Part(back, r.backBuffer, 0, 0, quarter.max.x, quarter.max.y);
    // The half image's bottom-right quarter lies beyond every blur's reach from the view.
    far[run] = Part(half, r.half[0], r.half[0].w / 2 + 20, r.half[0].h / 2 + 20, r.half[0].w, r.half[0].h);
  }
  EXPECT_TRUE(view[0] == view[1]) << "the view's bloom read what lay outside its part";
  EXPECT_FALSE(far[0] == far[1]) << "the bloom drew the whole half image for one view";
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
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
    if (st.tech == "Hdr" || st.tech == "Bloom") { EXPECT_NE(st.target, &r.backBuffer) << st.tech; }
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

// Ambient occlusion in the deferred light pass: the technique by mode, jitter and normals,
// the blur by softness, at half resolution through the half images and "DrawC" into the
// light buffer, at full resolution through the palette image.
TEST_F(Chain, AmbientOcclusionRoutes) {
  Renderer& r = TheRenderer;
  Image *light = &r.lightBuffer(), *palette = &r.paletteImage();
  const struct {
    Bool half;
    Byte soft;
    std::vector<Step> want;
    Image* result;
  } cases[] = {
      {false, 0, {{"AO1JN", light}}, nullptr},
      {false, 2, {{"AO1JN", palette}, {"AOBlur1", light}}, nullptr},
      {true, 0, {{"AO1JN", &r.half[1]}, {"DrawC", light}}, &r.half[1]},
      {true, 1, {{"AO1JN", &r.half[0]}, {"AOBlur0", &r.half[1]}, {"DrawC", light}}, &r.half[1]},
  };
  D.ambientMode(2);
  for (const auto& c : cases) {
    D.ambientHalfRes(c.half).ambientSoft(c.soft);
    rec->steps.clear();
    Image* ao = light;
    EXPECT_TRUE(AmbientOcclusion(ao));
    EXPECT_EQ(ao, c.result) << c.half << " " << int(c.soft);
    ASSERT_EQ(rec->steps.size(), c.want.size()) << c.half << " " << int(c.soft);
    for (size_t i = 0; i < c.want.size(); i++) {
      EXPECT_EQ(rec->steps[i].tech, c.want[i].tech) << c.half << " " << int(c.soft);
      EXPECT_EQ(rec->steps[i].target, c.want[i].target) << c.half << " " << int(c.soft) << " " << i;
    }
  }
  // Without jitter and normals, mode 4.
  D.ambientMode(4).ambientJitter(false).ambientNormal(false).ambientHalfRes(false).ambientSoft(0);
  rec->steps.clear();
  Image* ao = nullptr;
  AmbientOcclusion(ao);
  ASSERT_EQ(rec->steps.size(), 1u);
  EXPECT_EQ(rec->steps[0].tech, "AO3");
  D.ambientJitter(true).ambientNormal(true).ambientHalfRes(true).ambientSoft(1);
}

// Edge softening from colour A into colour B: one draw in modes 1 and 2, the edge and distance
// images before the apply step in mode 3.
TEST_F(Chain, EdgeSofteningModes) {
  Renderer& r = TheRenderer;
  Image *a = &r.colA(), *b = &r.colB();
  Image* dist = r.lightBuffer().byte_pp >= r.copyImage().byte_pp ? &r.copyImage() : &r.lightBuffer();
  const struct {
    Byte mode;
    std::vector<Step> want;
  } cases[] = {
      {1, {{"EdgeSoften", b}}},
      {2, {{"EdgeSoftenF", b}}},
      {3, {{"EdgeSoftenEdgeDetect", &r.paletteImage()}, {"EdgeSoftenCalcDist", dist}, {"EdgeSoftenApply", b}}},
  };
  D.edgeSoftenStrength = 0.5f;
  for (const auto& c : cases) {
    D.edgeSoftenMode = c.mode;
    ASSERT_TRUE(r.edgeSoftenOn());
    rec->steps.clear();
    EXPECT_EQ(EdgeSoften(a), b);
    ASSERT_EQ(rec->steps.size(), c.want.size()) << int(c.mode);
    for (size_t i = 0; i < c.want.size(); i++) {
      EXPECT_EQ(rec->steps[i].tech, c.want[i].tech) << int(c.mode);
      EXPECT_EQ(rec->steps[i].target, c.want[i].target) << int(c.mode) << " " << i;
    }
  }
  D.edgeSoftenMode = 0;
  rec->steps.clear();
  EXPECT_EQ(EdgeSoften(a), a);
  EXPECT_TRUE(rec->steps.empty());
}

// Depth of field by mode: mode 1 down-samples into the half images and blurs there, mode 2
// goes through the volumetric buffer with the high-quality blurs; the blur count repeats.
TEST_F(Chain, DepthOfFieldByMode) {
  Renderer& r = TheRenderer;
  D.dofBlurs = 2;
  D.dofMode(1);
  std::vector<Step> s = Run(&r.colA());
  EXPECT_EQ(Names(s), (std::vector<std::string>{"DofDS", "DofBX", "DofBY", "DofBX", "DofBY", "Dof"}));
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0].target, &r.half[0]);
  EXPECT_EQ(s[1].target, &r.half[1]);
  EXPECT_EQ(s.back().target, &r.backBuffer);
  D.dofMode(2);
  s = Run(&r.colA());
  EXPECT_EQ(Names(s), (std::vector<std::string>{"DofDSH", "DofCopy", "DofBXH", "DofBYH", "DofBXH", "DofBYH", "Dof"}));
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].target, &r.volumetric());
  D.dofBlurs = 1;
}

}  // namespace
