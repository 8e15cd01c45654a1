// The renderer's render targets: every kind made for the device and bound, fallbacks when a
// format is refused, the render scale, shadow maps and the luminance chain.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/app/display.h"
#include "engine/app/display_services.h"
#include "engine/app/game_hooks.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

// The program's game hooks: none here.
const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

// The tests build the renderer's images through the display fixture and compare them with tables
// of expected size, type, mode and scale. A case changes the display, the app flags or the formats
// the watched device refuses, then D.reset() or D.hdr() makes the targets again before the checks.
// Bindings are read both from the device and from the renderer's own bound fields, since the two
// must agree. Two tests check arithmetic instead: scaling between screen and render pixels, and
// mapping screen rectangles to target pixels. Display, renderer and app are globals, so the order
// of setting, reset, check and restore matters.
class RenderTargets : public DisplayTest {};

// One expected row. The image is a pointer to the renderer's own member, so the check reads its
// state at that moment rather than a copy; scale is compared with scale_mode, 0 where the image
// does not follow the render scale.
struct Want {
  const char* name;
  const Image* image;
  Int w, h;
  ImageType type;
  ImageMode mode;
  Byte scale;
};

// Only EXPECT checks are used, so one wrong row does not hide the rows after it, and the trace
// names the row that failed.
void ExpectTargets(const std::vector<Want>& wants) {
  for (const Want& t : wants) {
    SCOPED_TRACE(t.name);
    EXPECT_NE(t.image->surface, nullptr);
    EXPECT_EQ(t.image->w, t.w);
    EXPECT_EQ(t.image->h, t.h);
    EXPECT_EQ(t.image->type, t.type);
    EXPECT_EQ(t.image->mode, t.mode);
    EXPECT_EQ(t.image->scale_mode, t.scale);
  }
}

// GetRenderTarget adds a reference, which is dropped at once so the tests leak none. The result is
// therefore good for comparing pointers only; an unbound slot gives null.
IDirect3DSurface9* BoundTarget(DWORD i) {
  IDirect3DSurface9* s = nullptr;
  D3DDevice->GetRenderTarget(i, &s);
  if (s) s->Release();
  return s;
}

}  // namespace

// The fixture's screen is 320 x 240, so half is 160 x 120 and quarter 80 x 60. The shadow map is
// an atlas of two by three tiles: 2 * 1024 = 2048 wide and 3 * 1024 = 3072 high.
TEST_F(RenderTargets, EveryKindIsMadeForTheScreen) {
  Renderer& r = TheRenderer;
  const ImageMode RT = IMAGE_MODE_RT;
  ExpectTargets({
      {"scene depth", &r.depth, 320, 240, IMAGE_INTZ, IMAGE_MODE_DS_TEXTURE, 0},
      {"shared depth", &r.depthShared, 320, 240, IMAGE_INTZ, IMAGE_MODE_DS_TEXTURE, 0},
      {"colour 0", &r.col[0], 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"colour 1", &r.col[1], 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"normals", &r.nrm, 320, 240, IMAGE_R10G10B10A2, RT, 0},
      {"float depth", &r.depthFloat, 320, 240, IMAGE_F32, RT, 0},
      {"lighting", &r.lum, 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"full 0", &r.full[0], 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"blur", &r.blur, 320, 240, IMAGE_F16_4, RT, 0},
      {"float extra", &r.floatExtra, 320, 240, IMAGE_F32, RT, 0},
      {"full last", &r.fullLast, 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"shadow map", &r.shadowMap, 2048, 3072, IMAGE_D24X8, IMAGE_MODE_DS_TEXTURE2, 0},
      {"shadow colour", &r.shadowMapAux, 2048, 3072, IMAGE_NULL, RT, 0},
      {"half", &r.half[1], 160, 120, IMAGE_B8G8R8A8, RT, 0},
      {"quarter", &r.quarter[1], 80, 60, IMAGE_B8G8R8A8, RT, 0},
      {"quarter B", &r.quarterB, 80, 60, IMAGE_B8G8R8A8, RT, 0},
      {"screen", &r.screen, 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"point shadows", &r.pointShadow, 160, 240, IMAGE_B8G8R8A8, RT, 0},
      {"fade", &r.fadeImage, 320, 240, IMAGE_B8G8R8A8, RT, 0},
  });
  EXPECT_TRUE(r.depthIsTexture);
  // A null surface is how the renderer shows that an image was not made; the render scale and HDR
  // test expects both of these to exist.
  EXPECT_EQ(r.screen2.surface, nullptr) << "no render scale";
  EXPECT_EQ(r.screenExtra.surface, nullptr);
  EXPECT_EQ(r.lumChain.count, 0) << "no HDR";
  EXPECT_EQ(r.mainType, RT_DEFERRED);
  EXPECT_EQ(D.shadowMode(), 1);
}

TEST_F(RenderTargets, BindingSendsOnlyWhatChanged) {
  Renderer& r = TheRenderer;
  // The pointer is fetched once and read again after D3D9GlResetStats, so it has to refer to the
  // live counters, not to a snapshot.
  const D3D9GlStats* stats = D3D9GlGetStats(watch->real);
  // The four colour images go to device slots 0 to 3 in argument order, which is why slot 3 is
  // expected to hold the lighting target.
  r.setRT(&r.col[0], &r.col[1], &r.nrm, &r.lum, &r.depth, false);
  EXPECT_EQ(BoundTarget(0), r.col[0].surface);
  EXPECT_EQ(BoundTarget(3), r.lum.surface);
  IDirect3DSurface9* ds = nullptr;
  D3DDevice->GetDepthStencilSurface(&ds);
  EXPECT_EQ(ds, r.depth.surface);
  if (ds) ds->Release();
  EXPECT_EQ(D.clipAllowed, 0);
  EXPECT_EQ(r.boundW, 320);
  // Component 0 of the size constant is the width; component 1 of the pixel offset is one over the
  // height, here 1 / 240.
  EXPECT_FLOAT_EQ(ShaderValue("RTSizeI"), 320);
  EXPECT_FLOAT_EQ(ShaderValue("PixelOffset", 1), 1.0f / 240);

  // The same targets again: nothing is bound, the pixel offset stays as it is.
  FindShaderParam("PixelOffset")->set(Vec2(7, 0));
  D3D9GlResetStats(watch->real);
  r.setRT(&r.col[0], &r.col[1], &r.nrm, &r.lum, &r.depth, false);
  EXPECT_EQ(stats->renderTargetSets + stats->depthStencilSets, 0u);
  // The 7 written by hand serves as a marker: had setRT sent the offset again, it would have been
  // overwritten.
  EXPECT_FLOAT_EQ(ShaderValue("PixelOffset"), 7);

  // A real clear reaches the bound target.
  D.clearCol(Color(0, 255, 0, 255));
  std::vector<Byte> px(320 * 240 * 4);
  ASSERT_EQ(D3D9GlReadSurface(r.col[0].surface, px.data(), px.size()), px.size());
  // The pixels are stored blue, green, red, alpha, so byte 1 is the green that was cleared to 255
  // and byte 2 is the red.
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);

  // Back to the back buffer: targets 1 to 3 go, scissor clipping is allowed again.
  ASSERT_TRUE(r.backBufferSet());
  EXPECT_EQ(BoundTarget(1), nullptr);
  EXPECT_EQ(BoundTarget(3), nullptr);
  EXPECT_EQ(r.boundCol[0], &r.backBuffer);
  EXPECT_EQ(r.boundDepth, &r.depthShared);
  EXPECT_EQ(D.clipAllowed, 1);
  r.backBufferRelease();
  // Releasing has to clear the bound pointer together with the surface, or the renderer would
  // still count an image without a surface as bound.
  EXPECT_EQ(r.backBuffer.surface, nullptr);
  EXPECT_EQ(r.boundCol[0], nullptr);
  ASSERT_TRUE(r.backBufferSet());
}

// Each colour target of the set can be bound with a depth target of its size and drawn into:
// the bound surface is the target's, and a clear reaches the pixels of the 32-bit ones.
TEST_F(RenderTargets, EveryKindIsBoundAndCleared) {
  Renderer& r = TheRenderer;
  struct Case {
    const char* name;
    Image* colour;
    // Null means no depth surface is bound, and the device must then report none, even though the
    // case before it may have bound one.
    Image* depth;
    Bool readable;  // 4 bytes per pixel
  };
  const Case cases[] = {
      {"colour 0", &r.col[0], &r.depth, true},     {"normals", &r.nrm, &r.depth, false},
      {"float depth", &r.depthFloat, &r.depth, false}, {"blur", &r.blur, &r.depth, false},
      {"half", &r.half[0], nullptr, true},         {"quarter B", &r.quarterB, nullptr, true},
      {"screen", &r.screen, nullptr, true},        {"point shadows", &r.pointShadow, nullptr, true},
      {"fade", &r.fadeImage, nullptr, true},       {"shadow colour", &r.shadowMapAux, &r.shadowMap, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.colour->surface, nullptr);
    r.setRT(c.colour, nullptr, nullptr, nullptr, c.depth, false);
    EXPECT_EQ(BoundTarget(0), c.colour->surface);
    IDirect3DSurface9* ds = nullptr;
    D3DDevice->GetDepthStencilSurface(&ds);
    EXPECT_EQ(ds, c.depth ? c.depth->surface : nullptr);
    if (ds) ds->Release();
    EXPECT_EQ(r.boundW, c.colour->w);
    EXPECT_EQ(r.boundH, c.colour->h);
    // Direct3D 9 fails a Clear that asks for the depth buffer when none is bound, so the flag is
    // added only for cases with a depth target.
    EXPECT_EQ(D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | (c.depth ? D3DCLEAR_ZBUFFER : 0),
                               D3DCOLOR_ARGB(255, 1, 2, 3), 1.0f, 0),
              D3D_OK);
    if (c.readable) {
      std::vector<Byte> px(size_t(c.colour->hw_w) * c.colour->hw_h * 4);
      ASSERT_EQ(D3D9GlReadSurface(c.colour->surface, px.data(), px.size()), px.size());
      // The colour 1, 2, 3 is stored as bytes 3, 2, 1, 255. The first byte is the first pixel's
      // blue, and the second from the end is the last pixel's red, so the clear is seen at both
      // ends of the surface.
      EXPECT_EQ(px[0], 3);
      EXPECT_EQ(px[px.size() - 2], 1);
    }
  }
  ASSERT_TRUE(r.backBufferSet());
}

TEST_F(RenderTargets, FallbacksWhenFormatsAreRefused) {
  // A case lists the formats the device refuses, a settings step run before the reset, and a check
  // run after it.
  struct Case {
    const char* what;
    std::vector<DWORD> refused;
    std::function<void()> settings;
    std::function<void(Renderer&)> check;
  };
  const Case cases[] = {
      {"no readable depth", {D3DFMT_INTZ, D3DFMT_DF24, D3DFMT_RAWZ}, [] {},
       [](Renderer& r) {
         // Three readable depth formats are refused together, and the depth then becomes a D24S8
         // surface that shaders cannot read.
         EXPECT_FALSE(r.depthIsTexture);
         EXPECT_EQ(r.depth.type, IMAGE_D24S8);
         EXPECT_EQ(r.depth.mode, IMAGE_MODE_DS_MS);
       }},
      {"no half floats", {D3DFMT_A16B16G16R16F}, [] { D.highPrecision = true; },
       [](Renderer& r) {
         // High precision asks for half floats here, so the 8-bit type shows the fallback and not
         // merely the default.
         EXPECT_EQ(r.col[0].type, IMAGE_B8G8R8A8);
         EXPECT_EQ(r.blur.type, IMAGE_B8G8R8A8);
         EXPECT_EQ(r.half[0].type, IMAGE_B8G8R8A8);
       }},
      {"high precision colour", {}, [] { D.highPrecision = true; },
       [](Renderer& r) {
         // High precision reaches the scene colour and the smaller images, while the final screen
         // image stays at 8 bits.
         EXPECT_EQ(r.col[0].type, IMAGE_F16_4);
         EXPECT_EQ(r.quarter[0].type, IMAGE_F16_4);
         EXPECT_EQ(r.screen.type, IMAGE_B8G8R8A8);
       }},
      {"no 10-bit colour", {D3DFMT_A2B10G10R10}, [] {},
       [](Renderer& r) { EXPECT_EQ(r.nrm.type, IMAGE_B8G8R8A8); }},
      {"no float targets", {D3DFMT_R32F}, [] {},
       [](Renderer& r) {
         EXPECT_EQ(r.depthFloat.surface, nullptr);
         EXPECT_EQ(r.floatExtra.surface, nullptr);
         EXPECT_EQ(r.mainType, RT_FORWARD) << "deferred rendering needs the float target";
         EXPECT_EQ(r.curType, RT_FORWARD);
         EXPECT_EQ(TheWater.reflectType, RT_FORWARD);
       }},
      {"no 24-bit depth texture for shadows", {D3DFMT_D24X8}, [] {},
       [](Renderer& r) { EXPECT_EQ(r.shadowMap.type, IMAGE_D24S8); }},
      {"no shadow maps", {D3DFMT_D24X8, D3DFMT_D24S8}, [] {},
       [](Renderer& r) {
         // The case before shows D24S8 standing in for D24X8. With both refused there is no depth
         // map, so its colour companion goes too and the shadow mode drops to 0.
         EXPECT_EQ(r.shadowMap.surface, nullptr);
         EXPECT_EQ(r.shadowMapAux.surface, nullptr);
         EXPECT_EQ(D.shadowMode(), 0);
       }},
      {"no null colour", {D3DFMT_NULL}, [] {},
       [](Renderer& r) { EXPECT_EQ(r.shadowMapAux.type, IMAGE_B8G8R8A8); }},
      {"depth only with the back buffer",
       {},
       [] { TheApp.flags = APP_BACK_BUFFER_DEPTH_ONLY; },
       [](Renderer& r) {
         EXPECT_NE(r.depth.surface, nullptr);
         EXPECT_EQ(r.col[0].surface, nullptr);
         EXPECT_EQ(r.fadeImage.surface, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The refusals and settings must be in place before D.reset(), because that is when the
    // targets are made and formats chosen.
    watch->refused = std::set<DWORD>(c.refused.begin(), c.refused.end());
    c.settings();
    ASSERT_EQ(D.reset(), RESET_OK);
    c.check(TheRenderer);
    watch->refused.clear();
    D.highPrecision = false;
    TheApp.flags = 0;
    // The case without float targets leaves these three at RT_FORWARD and the one without shadow
    // maps leaves shadow mode 0. Both are put back by hand so that the next case starts from the
    // defaults.
    TheRenderer.mainType = TheRenderer.curType = TheWater.reflectType = RT_DEFERRED;
    D.shadowMode(1);
  }
}

TEST_F(RenderTargets, RenderScaleAndHdr) {
  Renderer& r = TheRenderer;
  D.renderScale = 5;
  // The scale is a plain assignment made first; switching HDR on then remakes the targets with
  // both settings. Scale 5 doubles the size, so 320 x 240 becomes 640 x 480.
  D.hdr(true);
  const ImageMode RT = IMAGE_MODE_RT;
  ExpectTargets({
      {"scene depth", &r.depth, 640, 480, IMAGE_INTZ, IMAGE_MODE_DS_TEXTURE, 5},
      {"colour", &r.col[0], 640, 480, IMAGE_B8G8R8A8, RT, 5},
      {"lighting", &r.lum, 640, 480, IMAGE_F16_4, RT, 5},
      {"half follows the screen", &r.half[0], 160, 120, IMAGE_B8G8R8A8, RT, 0},
      {"screen", &r.screen, 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"second screen", &r.screen2, 320, 240, IMAGE_B8G8R8A8, RT, 0},
      {"half float", &r.screenExtra, 160, 120, IMAGE_F16, RT, 0},
  });

  // The quarter of 320 is 80: 64, 16, 4 and 1 pixels square, then two 1 x 1.
  ASSERT_EQ(r.lumChain.count, 4);
  const Int sizes[] = {64, 16, 4, 1};
  for (Int i = 0; i < 4; i++) {
    EXPECT_EQ(r.lumChain[i].w, sizes[i]);
    EXPECT_EQ(r.lumChain[i].type, IMAGE_F32);
  }
  EXPECT_EQ(r.adapt[1].w, 1);
  // After the reset both the adaptation image and the last chain level hold 1.0; each read takes
  // the 4 bytes of one float.
  r.resetLuminance();
  float one = 0;
  ASSERT_EQ(D3D9GlReadSurface(r.adapt[1].surface, &one, 4), 4u);
  EXPECT_EQ(one, 1.0f);
  ASSERT_EQ(D3D9GlReadSurface(r.lumChain[3].surface, &one, 4), 4u);
  EXPECT_EQ(one, 1.0f);

  // A scaled target maps the screen onto the screen resolution, and clips in render pixels.
  r.setRT(&r.col[0], nullptr, nullptr, nullptr, &r.depth, false);
  EXPECT_TRUE(r.followsRenderScale);
  EXPECT_EQ(r.targetW, 320);
  EXPECT_EQ(r.boundW, 640);
  // setRT with false as its last argument left clipping disallowed, so it must be allowed before
  // D.clip can send a scissor rectangle.
  D.clipAllow(true);
  watch->forget();
  // The upper left quarter of the screen, as y points up: on the 640 x 480 target that is 320 x
  // 240 pixels, not the 160 x 120 of the screen.
  const Rect quarter(-D.w, 0, 0, D.h);
  D.clip(&quarter);
  ASSERT_EQ(watch->scissors.size(), 1u);
  EXPECT_EQ(watch->scissors[0].right, 320);
  EXPECT_EQ(watch->scissors[0].bottom, 240);
  D.clip(nullptr);
  r.backBufferSet();

  // A chain that cannot be made is dropped; rendering goes on.
  watch->refused = {D3DFMT_R32F};
  // The reset must still succeed; the chain and the adaptation images are given up together.
  ASSERT_EQ(D.reset(), RESET_OK);
  EXPECT_EQ(r.lumChain.count, 0);
  EXPECT_EQ(r.adapt[0].surface, nullptr);
  watch->refused.clear();
}

TEST(RenderScale, ScreenAndRenderPixels) {
  struct Case {
    Int scale;
    RectI screen, render, back;
  };
  // Scale 1 multiplies by 9/8 (8 becomes 9), 2 by 5/4 (80 becomes 100) and 5 by 2. The values 0
  // and 7 leave the rectangle alone.
  const Case cases[] = {
      {1, {0, 0, 8, 8}, {0, 0, 9, 9}, {0, 0, 8, 8}},
      {2, {8, 16, 80, 40}, {10, 20, 100, 50}, {8, 16, 80, 40}},
      {5, {1, 2, 3, 4}, {2, 4, 6, 8}, {1, 2, 3, 4}},
      {0, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {7, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    RectI r = c.screen;
    ScaleToRenderRes(r, c.scale);
    EXPECT_EQ(r.min, c.render.min);
    EXPECT_EQ(r.max, c.render.max);
    // This works on the rectangle already scaled above, so the last column is the round trip.
    ScaleFromRenderRes(r, c.scale);
    EXPECT_EQ(r.min, c.back.min);
    EXPECT_EQ(r.max, c.back.max);
  }
  RectI r(0, 0, 9, 9);
  ScaleFromRenderRes(r, 1);
  EXPECT_EQ(r.max, VecI2(8, 8));
  r = RectI(0, 0, 9, 7);
  ScaleFromRenderRes(r, 5);
  // The maximum rounds up on the way back: 9 / 2 = 4.5 gives 5 and 7 / 2 = 3.5 gives 4, so no
  // partly covered pixel is lost.
  EXPECT_EQ(r.max, VecI2(5, 4));
  Int v = 1280;
  ScaleToRenderSize(v, 5);
  EXPECT_EQ(v, 2560);
}

TEST_F(RenderTargets, ScreenAndTargetPixels) {
  Renderer& r = TheRenderer;
  // The back buffer: 320 x 240 pixels over w = 4/3, h = 1.
  const Rect part(-D.w + 0.001f, 0.2f, 0, D.h);
  // The left edge lies 0.001 / (8/3) * 320 = 0.12 pixels in: the outer rectangle rounds it down to
  // 0, the inner one up to 1. The bottom edge is (1 - 0.2) / 2 * 240 = 96 for both.
  RectI outer = r.screenToRTPixel(part), inner = r.screenToRTPixelInner(part);
  EXPECT_EQ(outer.min, VecI2(0, 0));
  EXPECT_EQ(outer.max, VecI2(160, 96));
  EXPECT_EQ(inner.min, VecI2(1, 0));
  EXPECT_EQ(inner.max, VecI2(160, 96));
  // Rows count down while screen y counts up, so pixel rows 0 to 120 come back as y from 1 down to
  // 0.
  Rect back = r.rtPixelToScreen(RectI(0, 0, 160, 120));
  EXPECT_FLOAT_EQ(back.min.x, -D.w);
  EXPECT_FLOAT_EQ(back.max.x, 0);
  EXPECT_FLOAT_EQ(back.min.y, 0);
  EXPECT_FLOAT_EQ(back.max.y, 1);
}
