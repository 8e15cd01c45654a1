// Screen coordinates, pixel conversions, the view, the level of detail and the effect
// settings with their shader constants.

#include <gtest/gtest.h>

#include <functional>

#include "engine/app/display.h"
#include "engine/render/renderer.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

// Each test starts from the fixture's fresh 320 x 240 display, so settings changed in one test do
// not reach the next.
class Screen : public DisplayTest {};

float Param(const char* name, Int i = 0) { return ShaderValue(name, i); }

}  // namespace

// The order matters here: each step works on the units the step before it left, and the hook stays
// installed until the end.
TEST_F(Screen, UnitsFollowTheAspect) {
  const float dA = float(TheApp.desktopWidth()) / float(TheApp.desktopHeight());
  // A window keeps its pixels square with the desktop's aspect.
  EXPECT_FLOAT_EQ(D.aspect(), dA);
  EXPECT_FLOAT_EQ(D.w, 320.0f / 240.0f);
  EXPECT_FLOAT_EQ(D.h, 1);
  EXPECT_FLOAT_EQ(D.pixelAspect, 1);
  EXPECT_FLOAT_EQ(D.aspectEffective, D.w / D.h);

  // Static, so that the hook's lambda can write them without a capture.
  static float oldW, oldH;
  oldW = oldH = 0;
  D.screenChangedHook = [](float w, float h) { oldW = w, oldH = h; };
  D.aspect(16.0f / 10.0f);
  // In a window the width scales by the requested aspect over the desktop's. On a 16:9 desktop
  // that is 1.3333 / 1.7778 * 1.6 = 1.2.
  EXPECT_FLOAT_EQ(D.w, (320.0f / 240.0f) / dA * 1.6f);
  EXPECT_FLOAT_EQ(oldW, 320.0f / 240.0f) << "the hook gets the old units";
  EXPECT_FLOAT_EQ(oldH, 1);

  // The width unit is 1 in aspect mode 1; full screen takes the aspect as it is.
  D.aspectMode = 1;
  // Only the flag changes, not the resolution. The picture still has 320 x 240 pixels, so below
  // pixelAspect becomes 1.6 / 1.3333 = 1.2.
  D.fullScreen = true;
  D.aspect(2);
  EXPECT_FLOAT_EQ(D.w, 1);
  EXPECT_FLOAT_EQ(D.h, 0.5f);
  D.aspectMode = 0;
  D.aspect(16.0f / 10.0f);
  EXPECT_FLOAT_EQ(D.w, 1.6f);
  EXPECT_FLOAT_EQ(D.h, 1);
  EXPECT_FLOAT_EQ(D.pixelAspect, 1.6f / (320.0f / 240.0f));
  D.fullScreen = false;

  // Setting the aspect in force again changes nothing; a negative one means the desktop's.
  oldW = 0;
  D.aspect(16.0f / 10.0f);
  // A hook call would have written the width in force, 1.6, so the 0 left here shows that it did
  // not run.
  EXPECT_EQ(oldW, 0);
  D.aspect(-1);
  EXPECT_EQ(D.aspectRequested, 0);
  EXPECT_FLOAT_EQ(D.aspect(), dA);
  D.screenChangedHook = nullptr;
}

TEST_F(Screen, PixelConversions) {
  const float w = D.w, h = D.h;  // 4/3 and 1 over 320 x 240 pixels
  // Screen units run from -w to w rightwards and from -h to h upwards, while UV starts at the top
  // left, so y is flipped.
  Vec2 uv = D.screenToUV(Vec2(-w, h));
  EXPECT_FLOAT_EQ(uv.x, 0);
  EXPECT_FLOAT_EQ(uv.y, 0);
  uv = D.screenToUV(Vec2(w, -h));
  EXPECT_FLOAT_EQ(uv.x, 1);
  EXPECT_FLOAT_EQ(uv.y, 1);

  // A rectangle that covers part of a pixel takes the whole pixel.
  const float px = 2 * w / 320;
  // One pixel is 2 * (4/3) / 320 = 1/120 unit on both axes. The rectangle covers 0.5 to 2.5 pixels
  // across and 0.25 to 1.5 down from the top, so the minimum rounds down to (0, 0) and the maximum
  // up to (3, 2).
  RectI p = D.screenToPixelI(Rect(-w + 0.5f * px, h - 1.5f * px, -w + 2.5f * px, h - 0.25f * px));
  EXPECT_EQ(p.min, VecI2(0, 0));
  EXPECT_EQ(p.max, VecI2(3, 2));
  Rect s = D.pixelToScreen(RectI(0, 0, 320, 240));
  EXPECT_FLOAT_EQ(s.min.x, -w);
  EXPECT_FLOAT_EQ(s.max.y, h);
  EXPECT_FLOAT_EQ(s.min.y, -h);
  // Sizes scale without an offset or a flip: 2 * w is the full 320 pixels, and h is half the
  // screen's height of 2, so 120.
  Vec2 size = D.screenToPixelSize(Vec2(2 * w, h));
  EXPECT_FLOAT_EQ(size.x, 320);
  EXPECT_FLOAT_EQ(size.y, 120);
  size = D.pixelToScreenSize(VecI2(160, 24));
  EXPECT_FLOAT_EQ(size.x, w);
  EXPECT_FLOAT_EQ(size.y, 0.2f);

  // Alignment: a point halfway between two pixel corners goes to the lower one.
  Vec2 half(-w + 10.5f * px, h - 20.5f * px);
  D.alignToPixel(half);
  // The lower corner is the one with the smaller pixel number. Rows count from the top, so 20.5
  // goes to 20, which is further up the screen.
  EXPECT_NEAR(half.x, -w + 10 * px, 1e-5);
  EXPECT_NEAR(half.y, h - 20 * px, 1e-5);
  // Both x edges move by 0.3 pixel, 3.3 to 3 and 13.3 to 13, which keeps the width of 10. The top
  // edge at 4.8 goes to the nearest row, 5.
  Rect r(-w + 3.3f * px, 0, -w + 13.3f * px, h - 4.8f * px);
  D.alignToPixel(r);
  EXPECT_NEAR(r.min.x, -w + 3 * px, 1e-5);
  EXPECT_NEAR(r.max.x, -w + 13 * px, 1e-5) << "the size is kept";
  EXPECT_NEAR(r.max.y, h - 5 * px, 1e-5);
}

TEST_F(Screen, ViewAndLevelOfDetail) {
  D.view(RectI(10, 20, 110, 70), 0.1f, 50, Vec2(1.0f, 0.5f), 1);
  D3DVIEWPORT9 vp;
  D3DDevice->GetViewport(&vp);
  EXPECT_EQ(vp.X, 10u);
  EXPECT_EQ(vp.Y, 20u);
  EXPECT_EQ(vp.Width, 100u);
  EXPECT_EQ(vp.Height, 50u);
  EXPECT_FLOAT_EQ(D.viewFovMode, 1.0f) << "mode 1 takes the x field of view";
  EXPECT_TRUE(DisplayView.partial);
  // Changes the far distance and leaves the view's rectangle as it was.
  D.viewRange(80);
  EXPECT_EQ(D.viewRectI.min, VecI2(10, 20));
  EXPECT_FLOAT_EQ(D.viewFar, 80);
  D.view(RectI(0, 0, 320, 240), 0.1f, 50, Vec2(1.0f, 0.5f), 2);
  EXPECT_FLOAT_EQ(D.viewFovMode, 0.5f);
  EXPECT_FALSE(DisplayView.partial);
  D.viewRect(nullptr);
  D3DDevice->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 320u);
  EXPECT_EQ(vp.Height, 240u);

  // Factors 1, 2, 2: the shadow pass is 4 times the normal one, shadow in a mirror 16.
  D.lod(1, 2, 2);
  const float q = D.viewFov.y * 0.76394373f;
  // The factors count squared, as q does: the shadow entry is 2 * 2 = 4 times the first, and the
  // shadow-in-mirror entry (2 * 2) squared = 16 times.
  EXPECT_FLOAT_EQ(D.lodCurrent[0], q * q);
  EXPECT_FLOAT_EQ(D.lodCurrent[2], 4 * D.lodCurrent[0]);
  EXPECT_FLOAT_EQ(D.lodCurrent[3], 16 * D.lodCurrent[0]);
  EXPECT_FLOAT_EQ(D.lodPass, D.lodCurrent[0]);
  // lodSetCurrent picks lodPass by the renderer's pass and mirror flag, so both are set before the
  // call; together they select entry 3.
  TheRenderer.pass = RENDER_PASS_SHADOW;
  TheRenderer.mirror = true;
  D.lodSetCurrent();
  EXPECT_FLOAT_EQ(D.lodPass, D.lodCurrent[3]);
  TheRenderer.pass = 0;
  TheRenderer.mirror = false;
  // A negative general factor is stored as 0.
  D.lod(-1, 2, 2);
  EXPECT_EQ(D.lodGeneral, 0);

  // Shadow-map splits: 1 to 6 (4 on shader model 2), even in forward rendering.
  struct Split {
    Byte setting;
    Int model;
    Byte type;
    Int want;
  };
  // Deferred rendering limits 0 to 1 and 9 to 6, and model 2 limits 6 to 4. Forward rendering
  // raises 3 to 4; 5 on model 2 gives 4 whether it is made even or limited first.
  const Split splits[] = {{0, 3, RT_DEFERRED, 1}, {9, 3, RT_DEFERRED, 6}, {6, 2, RT_DEFERRED, 4},
                          {3, 3, RT_FORWARD, 4},  {5, 2, RT_FORWARD, 4}};
  for (const Split& c : splits) {
    // The setting is written straight to the field, so the limits are applied when shadowMapSplits
    // reads it.
    D.shadowSplits = c.setting;
    D.shaderModel = c.model;
    TheRenderer.curType = c.type;
    EXPECT_EQ(D.shadowMapSplits(), c.want);
  }
  D.shaderModel = 3;
  TheRenderer.curType = RT_DEFERRED;
}

TEST_F(Screen, EffectSettingsClampAndSetTheirConstants) {
  // One setting: what its getter returns after the set, and what one component of its shader
  // constant then holds. The two differ where the constant is derived from the setting.
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<float()> stored;
    float want;
    const char* constant;
    Int component;
    float constantWant;
  };
  // The rows run in order on one display, and later rows can depend on earlier ones. BloomCut
  // holds scale times cut: 0.5 * 0.3 = 0.15 after the scale is set, then 0.5 * 0.4 = 0.2, which
  // needs the scale from the row before. HdrContrast holds the reciprocal, so the lower limit of
  // 3.5e-5 also keeps a setting of 0 from dividing by zero.
  const Case cases[] = {
      {"ambient range", [] { D.ambientRange(0); }, [] { return D.ambientRange(); }, 0.01f, "AmbRange", 0, 0.01f},
      {"ambient scale", [] { D.ambientScale(0); }, [] { return D.ambientScale(); }, 0.05f, "AmbScale", 0, 0.05f},
      {"ambient bias", [] { D.ambientBias(2); }, [] { return D.ambientBias(); }, 1, "AmbBias", 0, 1},
      {"ambient contrast", [] { D.ambientContrast(-3); }, [] { return D.ambientContrast(); }, 0, "AmbContrast", 0,
       0},
      {"bloom original", [] { D.bloomOriginal(-1); }, [] { return D.bloomOriginal(); }, 0, "BloomOriginal", 0, 0},
      {"bloom scale", [] { D.bloomScale(0.5f); }, [] { return D.bloomScale(); }, 0.5f, "BloomCut", 0, 0.15f},
      {"bloom cut", [] { D.bloomCut(0.4f); }, [] { return D.bloomCut(); }, 0.4f, "BloomCut", 0, 0.2f},
      {"bloom contrast", [] { D.bloomContrast(1.5f); }, [] { return D.bloomContrast(); }, 1.5f, "BloomContrast", 1,
       -0.25f},
      {"motion scale", [] { D.motionScale(0.1f); }, [] { return D.motionScale(); }, 0.1f, "MotionScale_2", 0,
       0.05f},
      {"HDR exposure", [] { D.hdrExposure(-1); }, [] { return D.hdrExposure(); }, 0, "HdrExposure", 0, 0},
      {"HDR contrast", [] { D.hdrContrast(0); }, [] { return D.hdrContrast(); }, 3.5e-5f, "HdrContrast", 0,
       1 / 3.5e-5f},
      {"HDR dark", [] { D.hdrMaxDark(0.3f); }, [] { return D.hdrMaxDark(); }, 0.3f, "HdrMaxDark", 0, 0.3f},
      {"HDR bright", [] { D.hdrMaxBright(-2); }, [] { return D.hdrMaxBright(); }, 0, "HdrMaxBright", 0, 0},
      {"ambient colour", [] { D.ambientColor(Vec(2, 0.5f, -1)); }, [] { return D.ambientColor().x; }, 1,
       "AmbColor", 3, 1},
      {"ambient power", [] { D.ambientPower(0.25f); }, [] { return D.ambientColor().z; }, 0.25f, "AmbColor", 2,
       0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_FLOAT_EQ(c.stored(), c.want);
    EXPECT_FLOAT_EQ(Param(c.constant, c.component), c.constantWant);
  }
  // Lights off: the ambient colour's fourth component is 0.
  TheRenderer.lightsDisabled = true;
  // The flag is set before this call because the setter is what brings the constant up to date.
  D.ambientColor(Vec(0.5f, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(Param("AmbColor", 3), 0);
  TheRenderer.lightsDisabled = false;

  // Settings without a constant clamp and store only.
  D.hdrSpeed(0);
  EXPECT_FLOAT_EQ(D.hdrSpeed(), 1);
  D.bloomBlurs(9);
  EXPECT_EQ(D.bloomBlurs(), 4);
  D.bloomBlurs(0);
  EXPECT_EQ(D.bloomBlurs(), 1);
  // The setters return the display, so they chain. Each value is above its setting's limit, and
  // the getters give the limits back.
  D.ambientMode(7).ambientSoft(5).motionMode(3).dofMode(3).shadowSoft(4);
  EXPECT_EQ(D.ambientMode(), 4);
  EXPECT_EQ(D.ambientSoft(), 3);
  EXPECT_EQ(D.motionMode(), 2);
  EXPECT_EQ(D.dofMode(), 2);
  EXPECT_EQ(D.shadowSoft(), 2);
  D.shadowMode(5);
  EXPECT_EQ(D.shadowMode(), 2);

  // A technique level change re-selects the shaders.
  static Int calls;
  // Static for the same reason as the widths above: the hook's lambda has no capture.
  calls = 0;
  D.shaderResetHook = [] { calls++; };
  // The level is limited before it is compared: 5 becomes 2, which is already in force, so the
  // hook is not called.
  D.techniqueLevel(5);
  EXPECT_EQ(D.techniqueLevel(), 2);
  EXPECT_EQ(calls, 0) << "2 is the level in force";
  D.techniqueLevel(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(D.shaderResetArg, 0);
  D.shaderResetHook = nullptr;

  // The values without setters went to the shader at create.
  EXPECT_FLOAT_EQ(Param("DofPower"), 1);
  EXPECT_FLOAT_EQ(Param("DofRange"), 30);
  EXPECT_FLOAT_EQ(Param("TesselationDensity"), 60);
}
