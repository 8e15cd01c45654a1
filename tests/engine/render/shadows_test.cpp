// Shadows on the display's device: the split fractions and atlas slots, the tiles a
// directional light's splits and a point light's six views draw (by the device's viewport
// records), the matrices into the tiles with their depth adjustment, the jitter constants,
// the shader-model-2 cube faces, and a frame's shadow render modes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/app/display.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/lights.h"
#include "engine/render/renderer.h"
#include "engine/render/shadows.h"
#include "engine/render/view.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

// The tests drive the shadow code without a scene: a light is made current, its draw call sets a
// viewport per tile, and the shader constants it leaves are read back. Modes gathers the render
// mode whenever the renderer calls Record, while the watched device gathers the viewports, so both
// lists are emptied before a draw that is checked. The uploaded matrices are then applied by hand
// to camera-space points to find the tile or cube face they reach. Split count, jitter and shader
// model are global, so the fixture's teardown puts them back.
std::vector<Byte> Modes;
void Record() { Modes.push_back(TheRenderer.pass); }

TEST(ShadowSplits, FractionsFollowTheCurveOrTheCustomFunction) {
  const struct {
    Int i, n;
    float frac;
  } cases[] = {{0, 4, 0}, {1, 4, 0.017f}, {2, 4, 0.110f}, {3, 4, 0.394f}, {4, 4, 1},
               {1, 6, 0.008f}, {0, 1, 0}, {1, 1, 1}, {6, 6, 1}};
  // The curve packs the splits towards the camera: with a range of 50, the first of four ends at
  // about 0.017 * 50 = 0.85.
  for (const auto& c : cases) EXPECT_NEAR(ShadowSplitFrac(c.i, c.n), c.frac, 0.001f) << c.i << " of " << c.n;
  D.shadowSplitFunc = [](Int i, Int n) { return float(i) / float(n); };
  EXPECT_FLOAT_EQ(ShadowSplitFrac(1, 4), 0.25f);
  EXPECT_FLOAT_EQ(ShadowSplitFrac(4, 4), 1) << "the ends stay";
  // The display is global and this test has no fixture, so the custom function must be removed
  // here or later tests would split by it.
  D.shadowSplitFunc = nullptr;
}

TEST(ShadowSplits, AtlasSlotsAndTheirTranslation) {
  InitShadowAtlas();
  const float y[3] = {1.0f / 6, 0.5f, 5.0f / 6};
  for (Int s = 0; s < 6; s++) {
    SetShadowAtlasSlot(s);
    // Bit 0 of the slot is the column and the rest the row. Slot 5 is column 1, row 2: centre
    // (0.75, 5/6), and with tiles of 100 its corner is at pixel (100, 200).
    EXPECT_FLOAT_EQ(ShadowAtlasMatrix.w.x, s & 1 ? 0.75f : 0.25f) << s;
    EXPECT_NEAR(ShadowAtlasMatrix.w.y, y[s >> 1], 1e-6f) << s;
    const RectI r = ShadowTileRect(s, 100);
    EXPECT_EQ(r.min.x, (s & 1) * 100);
    EXPECT_EQ(r.min.y, (s >> 1) * 100);
    EXPECT_EQ(r.max.x - r.min.x, 100);
  }
  // A tile is half the atlas wide and a third high, so clip coordinates from -1 to 1 scale by 1/4
  // and 1/6; y is negative because texture rows run downwards.
  EXPECT_FLOAT_EQ(ShadowAtlasMatrix.x.x, 0.25f);
  EXPECT_FLOAT_EQ(ShadowAtlasMatrix.y.y, -1.0f / 6);
}

class Shadows : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be checked
    // before the display is used.
    if (HasFatalFailure()) return;
    Lights.clear();
    Modes.clear();
    D.shadowMode(1);
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, PI / 3), VIEW_FOV_Y);
    // At the origin, looking along +z.
    Camera cam;
    cam.setSpherical(Vec(0, 0, 4), 0, 0, 0, 4).set();
    TheRenderer.callback = Record;
    TheRenderer.curType = RT_DEFERRED;
    TheRenderer.shadowFadeRange = 50;
  }
  void TearDown() override {
    Lights.clear();
    ClearInstances();
    Renderer& r = TheRenderer;
    r.callback = nullptr;
    r.pass = 0;
    D.shaderModel = 3;
    D.shadowSplits = 6;
    D.shadowJitter(false);
    DisplayTest::TearDown();
  }

  // The atlas slots of the tile-sized viewports set since the last clear.
  std::vector<Int> TileSlots() const {
    // Viewports of other sizes are ignored. The slot is the inverse of ShadowTileRect: with tile
    // size s, X = s and Y = 2s give 2 * 2 + 1 = 5.
    std::vector<Int> slots;
    const DWORD s = DWORD(D.shadowMapSize);
    for (const D3DVIEWPORT9& v : watch->viewports)
      if (v.Width == s && v.Height == s) slots.push_back(Int(v.Y / s) * 2 + Int(v.X / s));
    return slots;
  }

  // Camera space through element i of "ShdMatrix6": x, y, depth and w.
  static Vec4 Through(Int i, const Vec& p) {
    // The constant is laid out by rows, with the translation as the fourth number of each. The
    // result is not divided by w; callers that want atlas coordinates do that.
    const float* m = reinterpret_cast<const float*>(MainShader.ShdMatrix6[i]->data);
    float o[4];
    for (Int r = 0; r < 4; r++) o[r] = m[r * 4] * p.x + m[r * 4 + 1] * p.y + m[r * 4 + 2] * p.z + m[r * 4 + 3];
    return Vec4(o[0], o[1], o[2], o[3]);
  }

  static Vec2 Param2(ShaderParam* p) {
    const float* f = reinterpret_cast<const float*>(p->data);
    return Vec2(f[0], f[1]);
  }

  static LightDir Sun() {
    LightDir l;
    l.vol = 0;
    l.volParams[0] = 1, l.volParams[1] = 0.5f;
    l.dir = Vec(0.3f, -1, 0.4f);
    // The unit length matters: the depth check moves a point by exactly this vector and expects
    // the change for one unit.
    l.dir.normalize();
    l.color = Vec(1, 1, 1);
    return l;
  }
};

TEST_F(Shadows, DirectionalSplitsDrawTheirTilesAndMapIntoThem) {
  ASSERT_NE(TheRenderer.shadowMap.texture, nullptr);
  const LightDir sun = Sun();
  const struct {
    Byte splits;
    // Splits do not fill the atlas in slot order: the first two take the bottom row, the next two
    // the top row, the last two the middle.
    std::vector<Int> slots;
  } cases[] = {{4, {4, 5, 0, 1}}, {6, {4, 5, 0, 1, 2, 3}}, {1, {4}}};
  for (const auto& c : cases) {
    D.shadowSplits = c.splits;
    RestoreView();  // the frame's perspective view, as after every light
    CurrentLight.init(sun, true, 0);
    ASSERT_TRUE(CurrentLight.shadow);
    watch->viewports.clear();
    Modes.clear();
    TheRenderer.pass = RENDER_SOLID;
    Int n = 0;
    EXPECT_FALSE(sun.draw(n, false)) << "maps, not volumes";
    EXPECT_EQ(n, c.splits);
    EXPECT_EQ(TileSlots(), c.slots);
    EXPECT_EQ(Modes, std::vector<Byte>(c.splits, RENDER_SHADOW));
    EXPECT_EQ(TheRenderer.pass, RENDER_SOLID) << "the render mode comes back";

    // A point on the camera's axis inside each split lands in that split's tile.
    const float e = TheRenderer.shadowFadeRange * 8;
    // The light's direction is in world space but the matrices take camera space, so the camera's
    // rotation is undone first.
    Vec dirCam = sun.dir;
    dirCam.div(static_cast<const Matrix3&>(CamMatrix), true);
    for (Int i = 0; i < n; i++) {
      // The depth halfway through the split: for the second of four, (0.017 + 0.110) / 2 * 50 is
      // about 3.2.
      const float z = (ShadowSplitFrac(i, n) + ShadowSplitFrac(i + 1, n)) / 2 * DisplayView.range;
      const Vec4 t = Through(i, Vec(0, 0, z));
      const Int slot = ShadowSplitSlot[i];
      const float u = t.x / t.w, v = t.y / t.w;
      EXPECT_GE(u, (slot & 1) * 0.5f) << "split " << i;
      EXPECT_LE(u, (slot & 1) * 0.5f + 0.5f) << "split " << i;
      EXPECT_GE(v, (slot >> 1) / 3.0f) << "split " << i;
      EXPECT_LE(v, (slot >> 1) / 3.0f + 1 / 3.0f) << "split " << i;
      EXPECT_GT(t.z, 0);
      EXPECT_LT(t.z, 1);
      // One unit along the light adds 1 / far to the depth: the receivers' bias is an offset,
      // not a scale that grows with the depth range.
      const Vec4 t2 = Through(i, Vec(0, 0, z) + dirCam);
      // The fade range is 50, so the depth range is 50 * 8 = 400 and one unit adds 0.0025.
      EXPECT_NEAR(t2.z - t.z, 1 / e, 1e-6f);
    }
  }
}

TEST_F(Shadows, JitterConstantsFollowTheSetting) {
  MainShaderClass& sh = MainShader;
  const LightDir sun = Sun();
  LightPoint lamp{1, 0, 0, Vec(0, 0, 5), Vec(1, 1, 1)};
  for (Bool jitter : {false, true}) {
    D.shadowJitter(jitter);
    D.shadowSplits = 2;
    Int n;
    // The directional and point lights write separate jitter constants, so both are made current
    // and drawn before either is read.
    CurrentLight.init(sun, true, 0);
    sun.draw(n, false);
    CurrentLight.init(lamp, true, 0);
    LightPoint::draw(lamp.pos, lamp.range(), false);
    const Vec2 d = Param2(sh.ShdJitterD), p = Param2(sh.ShdJitter);
    if (!jitter) {
      EXPECT_EQ(d.x, 0);
      EXPECT_EQ(d.y, 0);
      EXPECT_EQ(p.x, 0);
      EXPECT_EQ(p.y, 0);
    } else {
      EXPECT_GT(d.x, 0);
      EXPECT_FLOAT_EQ(d.y, -d.x / 2);
      // The offset shrinks as tiles grow: a tile size of 1024 gives 0.004 / 0.5 = 0.008 for x and
      // -0.004 for y.
      EXPECT_FLOAT_EQ(p.x, 0.004f / (float(D.shadowMapSize) / 2048));
      EXPECT_FLOAT_EQ(p.y, -p.x / 2);
    }
  }
}

TEST_F(Shadows, PointLightSkipsTilesThatMissTheCamera) {
  const struct {
    Vec pos;
    // From z = 5, in front of the camera, all six views matter; from z = -2, behind it, only one
    // does.
    Bool all;
  } cases[] = {{Vec(0, 0, 5), true}, {Vec(0, 0, -2), false}};
  for (const auto& c : cases) {
    LightPoint lamp{3, 0, 0, c.pos, Vec(1, 1, 1)};
    CurrentLight.init(lamp, true, 0);
    watch->viewports.clear();
    Modes.clear();
    EXPECT_FALSE(LightPoint::draw(lamp.pos, lamp.range(), false));
    const std::vector<Int> slots = TileSlots();
    // The viewport is set even for a view whose casters are skipped, so skipping shows in Modes
    // and not in the viewport count.
    ASSERT_EQ(slots.size(), 6u) << "every view sets its tile";
    if (c.all) {
      EXPECT_EQ(Modes.size(), 6u);
    } else {
      // Only the view looking along +z, towards the camera's frustum, draws casters.
      EXPECT_EQ(Modes.size(), 1u);
    }
  }
}

TEST_F(Shadows, ModelTwoPointsEachSplitAtItsCubeFace) {
  D.shaderModel = 2;
  TheRenderer.callback = nullptr;
  D.shadowSplits = 4;
  const LightDir sun = Sun();
  CurrentLight.init(sun, true, 0);
  Int n = 0;
  sun.draw(n, false);
  ASSERT_EQ(n, 4);
  // Face s: +x, -x, +y, -y, +z, -z.
  for (Int i = 0; i < n; i++) {
    const float z = (ShadowSplitFrac(i, n) + ShadowSplitFrac(i + 1, n)) / 2 * DisplayView.range;
    const Vec4 t = Through(i, Vec(0, 0, z));
    const float a[3] = {std::fabs(t.x), std::fabs(t.y), std::fabs(t.z)};
    // As in a cube map lookup, the component of largest size picks the axis and its sign the face:
    // (0.2, -3, 1) gives axis 1, negative, so face 1 * 2 + 1 = 3. Here ShadowSplitSlot holds that
    // face number.
    const Int axis = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[2] ? 1 : 2;
    const float v = axis == 0 ? t.x : axis == 1 ? t.y : t.z;
    EXPECT_EQ(axis * 2 + (v < 0), ShadowSplitSlot[i]) << "split " << i;
  }
}

TEST_F(Shadows, FrameDrawsShadowModesForItsShadowedLight) {
  Renderer& r = TheRenderer;
  struct Case {
    Byte type;
    Int shadowModes;
  } cases[] = {{RT_FORWARD, 4}, {RT_DEFERRED, 3}};
  for (const Case& c : cases) {
    D.shadowSplits = 3;
    r.type(c.type);
    Modes.clear();
    ASSERT_TRUE(r.backBufferSet());
    // The function passed in is run for the frame's passes, so it calls Record itself. The light
    // is added only while collecting, as adding it in later passes would enter it again.
    r([] {
      Record();
      if (TheRenderer.pass == RENDER_COLLECT) Sun().add(true, 0);
    });
    Int shadow = 0;
    for (Byte m : Modes) shadow += m == RENDER_SHADOW;
    EXPECT_EQ(shadow, c.shadowModes) << "type " << Int(c.type) << " (forward rounds the splits up to even)";
    EXPECT_EQ(r.pass, RENDER_NONE);
  }
}

}  // namespace
