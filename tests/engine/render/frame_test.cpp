// The frame's protocol on the display's device: the render modes the callback sees in each
// render type, the state of each call, the lights' forward passes, the render type's rules,
// the reflection request, where the frame is drawn and the state a frame leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/rect.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/lights.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

// What the callback saw in one call.
struct Call {
  Int mode;
  Byte colWrite0;     // colour-write mask of target 0
  Byte alpha;         // alpha mode
  Bool additive;      // the additive-light flag
  Image* target;      // colour target 0
  ULong begins;       // technique begins since the previous call returned
};

std::vector<Call> Calls;
// The water's mode-13 calls that open each frame, taken out of Calls by Draw.
std::vector<Call> WaterCalls;
ULong BeginsAtReturn = 0;
// What the callback adds in the collecting mode.
std::vector<LightDir> DirLights;
std::vector<Bool> DirShadows;
std::vector<LightPoint> PointLights;
std::vector<Bool> PointShadows;
MeshPart* BoxPart = nullptr;
Int Boxes = 0;
// A square drawn into the first palette pass.
Bool PaletteSquare = false;

void Record() {
  Renderer& r = TheRenderer;
  Calls.push_back(Call{r.pass, D.colWriteMask[0], D.alphaMode, r.additiveLight, r.boundCol[0],
                       ShaderTechBegins - BeginsAtReturn});
  if (r.pass == RENDER_COLLECT && !r.additiveLight) {
    for (size_t i = 0; i < DirLights.size(); i++) DirLights[i].add(DirShadows[i], 0);
    for (size_t i = 0; i < PointLights.size(); i++) PointLights[i].add(PointShadows[i], 0);
  }
  if (r.pass == RENDER_PALETTE && PaletteSquare) Rect(-0.2f, -0.2f, 0.2f, 0.2f).draw(Color(255, 0, 0, 255), true);
  if (r.pass == RENDER_COLLECT && BoxPart) {
    MeshDrawState state;
    for (Int i = 0; i < Boxes; i++) {
      Matrix m;
      m.setPos(Vec(float(i) * 1.5f - 1.5f, 0, 4));
      DrawPart(*BoxPart, m, Vec(0, 0, 0), Vec(0, 0, 0), !r.additiveLight, state);
    }
  }
  BeginsAtReturn = ShaderTechBegins;
}

std::vector<Int> Modes() {
  std::vector<Int> m;
  for (const Call& c : Calls) m.push_back(c.mode);
  return m;
}

LightDir SunLight() {
  LightDir l;
  l.dir = Vec(0.3f, -1, 0.4f);
  l.color = Vec(0.9f, 0.9f, 0.8f);
  return l;
}

class Frame : public DisplayTest {
 protected:
  Material mat;
  MeshPart box;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // shaders are made on the device itself
    Calls.clear();
    DirLights.clear();
    DirShadows.clear();
    PointLights.clear();
    PointShadows.clear();
    BoxPart = nullptr;
    Boxes = 0;
    D.bloomScale(0);  // no post effect: the frame may go straight to the back buffer
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
    Camera cam;
    cam.setSpherical(Vec(0, 0, 4), 0, 0.3f, 0, 6).set();
    mat.reset();
    mat.color = Vec4(0.8f, 0.5f, 0.3f, 1);
    mat.validate();
  }
  void TearDown() override {
    box.del();
    TheRenderer.palette[1].clear();
    TheRenderer.solidOnly = false;
    PaletteSquare = false;
    DisplayTest::TearDown();
  }

  void UseType(Int type) {
    TheRenderer.type(type);
    ASSERT_EQ(TheRenderer.mainType, type);
    if (BoxPart) box.setShader(0);
  }

  void AddBoxes(Int n) {
    box.base.createBox(Box(Vec(-0.5f, -0.5f, -0.5f), Vec(0.5f, 0.5f, 0.5f)));
    box.base.setNormals();
    box.materials[0] = &mat;
    ASSERT_TRUE(box.render.create(box.base, MESH_ALL, false, true));
    box.setShader(0);
    BoxPart = &box;
    Boxes = n;
  }

  void Draw() {
    BeginsAtReturn = ShaderTechBegins;
    TheRenderer(Record);
    size_t n = 0;
    while (n < Calls.size() && Calls[n].mode == RENDER_WATER_SURFACES) n++;
    WaterCalls.assign(Calls.begin(), Calls.begin() + long(n));
    Calls.erase(Calls.begin(), Calls.begin() + long(n));
  }
};

TEST_F(Frame, ForwardFrameCallsTheModesInOrder) {
  UseType(RT_FORWARD);
  ASSERT_NE(TheRenderer.palette[0].image, nullptr) << "the palette image of the engine pak";
  DirLights = {SunLight()};
  DirShadows = {false};
  AddBoxes(3);
  Draw();
  // The water's two calls come first (its under-water test and, with no reflection requested
  // by the ocean, the callback's own reflection request), its surfaces after the lights.
  EXPECT_EQ(WaterCalls.size(), 2u);
  EXPECT_EQ(Modes(), (std::vector<Int>{16, 2, 5, 13, 12, 9, 14, 7, 6})) << "12: the clouds' pass";
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].colWrite0, 0) << "the collecting pass writes depth only";
  EXPECT_EQ(Calls[1].colWrite0, 15);
  // Three boxes of one material and technique: one group, one technique begin before the
  // solid call (the early-depth technique ended with the collecting call).
  EXPECT_EQ(Calls[1].begins, 1u);

  // A second palette image adds its pass.
  Calls.clear();
  TheRenderer.palette[1] = TheRenderer.palette[0];
  Draw();
  EXPECT_EQ(Modes(), (std::vector<Int>{16, 2, 5, 13, 12, 9, 14, 15, 7, 6}));
}

// The palette pass composites its image only when something was drawn into it: an empty image
// would change no pixel (the four views of the world editor pay for it four times a frame).
TEST_F(Frame, EmptyPalettePassDrawsNoComposite) {
  UseType(RT_FORWARD);
  ASSERT_NE(TheRenderer.palette[0].image, nullptr);
  ULong after[2];
  for (Bool square : {false, true}) {
    Calls.clear();
    PaletteSquare = square;
    Draw();
    const auto palette = std::find_if(Calls.begin(), Calls.end(), [](const Call& c) { return c.mode == RENDER_PALETTE; });
    ASSERT_TRUE(palette != Calls.end() && palette + 1 != Calls.end());
    after[square] = palette[1].begins;  // the composite's begin, and those of the behind pass
  }
  EXPECT_EQ(after[1], after[0] + 1) << "with the square the composite is drawn, without it not";
}

TEST_F(Frame, DeferredFrameAddsTheLightBufferMode) {
  UseType(RT_DEFERRED);
  DirLights = {SunLight()};
  DirShadows = {false};
  Draw();
  EXPECT_EQ(Modes(), (std::vector<Int>{16, 2, 5, 4, 13, 12, 9, 14, 7, 6}));
  // The deferred frame is drawn in colour A (or the other colour image after the lights).
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls[1].target, &TheRenderer.colA());
}

TEST_F(Frame, SimpleFrameDrawsOnce) {
  UseType(RT_SIMPLE);
  DirLights = {SunLight()};
  DirShadows = {false};
  Draw();
  EXPECT_EQ(Modes(), (std::vector<Int>{16, 2, 5, 13, 12, 9, 14, 7, 6}));
}

TEST_F(Frame, ShadowedLightsWithoutAMainLightAreAllAdditive) {
  UseType(RT_FORWARD);
  LightPoint p;
  p.power = 4;
  p.pos = Vec(1, 1, 4);
  p.color = Vec(1, 0.5f, 0.2f);
  DirLights = {SunLight()};
  DirShadows = {true};
  PointLights = {p};
  PointShadows = {true};
  Draw();
  // The ambient-only solid call, then 16 and 2 for each light, additively (each light's
  // shadow views before its pass).
  std::vector<Call> lit;
  for (const Call& c : Calls)
    if (c.mode != RENDER_SHADOW) lit.push_back(c);
  ASSERT_GE(lit.size(), 6u);
  std::vector<Int> modes;
  for (size_t i = 0; i < 6; i++) modes.push_back(lit[i].mode);
  EXPECT_EQ(modes, (std::vector<Int>{16, 2, 16, 2, 16, 2}));
  EXPECT_FALSE(lit[1].additive);
  for (size_t i = 2; i < 6; i++) {
    EXPECT_TRUE(lit[i].additive) << i;
    EXPECT_EQ(lit[i].alpha, ALPHA_ADD_KEEP) << i;
  }
  EXPECT_FALSE(TheRenderer.additiveLight);
}

TEST_F(Frame, RenderTypeRules) {
  TheRenderer.type(5);
  EXPECT_EQ(TheRenderer.mainType, RT_SIMPLE);
  EXPECT_EQ(TheRenderer.curType, RT_SIMPLE);
  // A device with three simultaneous targets keeps the type.
  const Byte targets = D.renderTargets;
  D.renderTargets = 3;
  TheRenderer.type(RT_DEFERRED);
  EXPECT_EQ(TheRenderer.mainType, RT_SIMPLE);
  D.renderTargets = targets;
  TheRenderer.type(RT_DEFERRED);
  EXPECT_EQ(TheRenderer.mainType, RT_DEFERRED);
}

TEST_F(Frame, ReflectionRequestsByPriority) {
  Renderer& r = TheRenderer;
  const Plane a(Vec(0, 1, 0), Vec(0, 1, 0)), b(Vec(0, 2, 0), Vec(0, 1, 0));
  const struct {
    Int first, second;
    float keptY;
  } cases[] = {{3, 5, 2}, {5, 5, 1}, {5, 3, 1}};
  for (const auto& c : cases) {
    r.reflectionRequested = false;
    r.requestReflection(a, c.first, false, 0);
    r.requestReflection(b, c.second, true, 1);
    EXPECT_EQ(r.reflectionPlane.pos.y, c.keptY) << c.first << " then " << c.second;
  }
  r.reflectionRequested = false;

  // The reflection's rectangle at a shift of 1.
  const RectI shifted = ReflectionRect(RectI(1, 1, 101, 51), 1);
  EXPECT_EQ(std::vector<Int>({shifted.min.x, shifted.min.y, shifted.max.x, shifted.max.y}),
            std::vector<Int>({0, 0, 51, 26}));
  const RectI same = ReflectionRect(RectI(1, 1, 101, 51), 0);
  EXPECT_EQ(std::vector<Int>({same.min.x, same.min.y, same.max.x, same.max.y}), std::vector<Int>({1, 1, 101, 51}));
}

TEST_F(Frame, SolidOnlyKeepsBlendPaletteAndBehind) {
  UseType(RT_FORWARD);
  TheRenderer.solidOnly = true;
  Draw();
  EXPECT_EQ(Modes(), (std::vector<Int>{16, 2, 5, 9, 14, 7}));
}

TEST_F(Frame, WithoutPostEffectsTheFrameGoesToTheBackBuffer) {
  UseType(RT_FORWARD);
  Draw();
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls[1].target, &TheRenderer.backBuffer);

  // A post effect moves it into colour A; so does the bloom.
  Calls.clear();
  D.hdr(true);
  ASSERT_TRUE(TheRenderer.hdrOn());
  Draw();
  EXPECT_EQ(Calls[1].target, &TheRenderer.colA());
  D.hdr(false);
  Calls.clear();
  D.bloomScale(0.3f);
  Draw();
  EXPECT_EQ(Calls[1].target, &TheRenderer.colA());
}

TEST_F(Frame, AfterAFrameTheBackBufferIsBound) {
  for (Int type : {RT_DEFERRED, RT_FORWARD, RT_SIMPLE}) {
    UseType(type);
    AddBoxes(2);
    Draw();
    const Renderer& r = TheRenderer;
    EXPECT_EQ(r.pass, 0) << type;
    EXPECT_EQ(r.boundCol[0], &r.backBuffer) << type;
    EXPECT_EQ(r.boundDepth, &r.depthShared) << type;
    EXPECT_EQ(Lights.count, 0) << type;
    EXPECT_FALSE(r.paletteMode) << type;
  }
}

TEST_F(Frame, SetModeSetsTheCullTable) {
  Renderer& r = TheRenderer;
  UseType(RT_FORWARD);
  r.setMode(RENDER_PALETTE1);
  EXPECT_TRUE(r.paletteMode);
  EXPECT_EQ(r.cullMode[1], UInt(D3DCULL_CCW));
  EXPECT_EQ(r.cullMode[2], UInt(D3DCULL_CW));
  r.mirror = true;
  r.setMode(RENDER_SOLID);
  EXPECT_FALSE(r.paletteMode);
  EXPECT_EQ(r.cullMode[1], UInt(D3DCULL_CW));
  EXPECT_EQ(r.cullMode[2], UInt(D3DCULL_CCW));
  r.mirror = false;
  UseType(RT_SIMPLE);
  r.setMode(RENDER_SOLID);
  EXPECT_EQ(r.cullMode[2], UInt(D3DCULL_NONE)) << "no cull mode in the simple type: no culling";
  r.setMode(RENDER_NONE);
}

}  // namespace
