// Water surfaces of lakes and rivers drawn from the render callback: the technique of each
// kind, the picture of a lake in a forward frame, the under-water test against the face under
// the camera and a lake's reflection request.

#include <gtest/gtest.h>

#include "engine/app/display.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_tech.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

const WaterMesh* Surface = nullptr;
Int SurfaceDraws = 0;  // callback calls of the frame's water pass
void DrawSurface() {
  if (TheRenderer.pass != RENDER_WATER_SURFACES || !Surface) return;
  if (TheWater.callbackPhase == 0) SurfaceDraws++;
  Surface->draw();
}

// A flat surface of the given corners (x, z) at the height y, as one triangle or two.
void Flat(WaterMesh& m, Byte kind, float y, std::initializer_list<Vec2> corners) {
  const Int n = Int(corners.size());
  MeshBase b(n, 0, n - 2, 0, MESH_VTX_POSITION | MESH_VTX_UV0 | MESH_TRI_INDEXES);
  Int i = 0;
  for (const Vec2& c : corners) {
    b.vtxPos[i] = Vec(c.x, y, c.y);
    b.vtxTex0[i] = c;
    i++;
  }
  for (Int t = 0; t < n - 2; t++) b.triInd[t] = VecI(0, t + 1, t + 2);
  ASSERT_TRUE(m.create(b, kind, 2, nullptr));
}

class WaterSurfaceTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
    TheWater.ocean = 0;
    TheRenderer.type(RT_FORWARD);
    Surface = nullptr;
    SurfaceDraws = 0;
  }
  void TearDown() override {
    Surface = nullptr;
    TheWater.deferred = 0;
    TheRenderer.type(RT_DEFERRED);
    DisplayTest::TearDown();
  }
  static void Look(const Vec& from, const Vec& at) {
    Camera c;
    Vec dir = at - from;
    dir.normalize();
    c.matrix.setPosDir(from, dir);
    c.set();
  }
  static void Prepare() {
    TheRenderer.callback = DrawSurface;
    TheRenderer.reflectionRequested = false;
    TheWater.prepare();
  }
  static TestSupport::Picture Frame() {
    TheRenderer(DrawSurface);
    IDirect3DSurface9* back = nullptr;
    TestSupport::Picture p;
    if (D3DDevice->GetBackBuffer(0, 0, 0, &back) != D3D_OK) return p;
    p = TestSupport::ReadPicture(back);
    back->Release();
    return p;
  }
};

// Lakes and rivers take their own techniques; the deferred path draws unlit into the water's
// images, the forward one lit by the shadow's splits and the readable depth.
TEST_F(WaterSurfaceTest, EachKindDrawsWithItsOwnTechnique) {
  WaterShader.load();
  Water& w = TheWater;
  const struct {
    Byte deferred, splits, depth, kind;
    ShaderTech* tech;
  } cases[] = {
      {1, 0, 0, WATER_LAKE, WaterShader.Lake},           {1, 3, 1, WATER_RIVER, WaterShader.River},
      {0, 0, 0, WATER_LAKE, WaterShader.LakeL[0][0]},    {0, 0, 1, WATER_LAKE, WaterShader.LakeL[0][1]},
      {0, 4, 1, WATER_RIVER, WaterShader.RiverL[4][1]},  {0, 6, 0, WATER_RIVER, WaterShader.RiverL[6][0]},
  };
  for (const auto& c : cases) {
    w.deferred = c.deferred, w.shadowSplits = c.splits, w.depthOk = c.depth;
    ASSERT_NE(c.tech, nullptr);
    EXPECT_EQ(WaterMesh::Tech(c.kind), c.tech) << int(c.deferred) << int(c.splits) << int(c.depth) << int(c.kind);
  }
  EXPECT_NE(WaterShader.Lake, WaterShader.River);
  EXPECT_NE(WaterShader.LakeL[0][0], WaterShader.RiverL[0][0]);
}

// A lake in front of the camera covers the middle of the picture with water in the frame's
// water pass, drawn once; beside it the picture is as without the lake.
TEST_F(WaterSurfaceTest, ALakeIsDrawnIntoTheForwardFrame) {
  Look(Vec(0, 4, -6), Vec(0, 0, 4));
  const TestSupport::Picture bare = Frame();
  ASSERT_FALSE(bare.rgba.empty());
  WaterMesh lake;
  Flat(lake, WATER_LAKE, 0, {Vec2(-3, 0), Vec2(-3, 8), Vec2(3, 8), Vec2(3, 0)});
  Surface = &lake;
  const ULong begins = ShaderTechBegins;
  const TestSupport::Picture water = Frame();
  ASSERT_EQ(water.w, bare.w);
  EXPECT_EQ(SurfaceDraws, 1);
  EXPECT_GT(ShaderTechBegins, begins);
  auto differs = [&](int x, int y) {
    const uint8_t *a = bare.at(x, y), *b = water.at(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12;
  };
  EXPECT_TRUE(differs(water.w / 2, water.h / 2)) << "the lake in the middle";
  EXPECT_FALSE(differs(2, water.h / 2)) << "beside the lake";
  const uint8_t* mid = water.at(water.w / 2, water.h / 2);
  EXPECT_GT(mid[2], mid[0]) << "water is bluer than it is red";
}

// Under the surface only where a face lies over the camera, not anywhere in the surface's box;
// a flat lake seen from above asks for the reflection of its plane, a river never.
TEST_F(WaterSurfaceTest, UnderWaterAndReflectionFollowTheSurface) {
  WaterMesh lake, river;
  Flat(lake, WATER_LAKE, 2, {Vec2(0, 0), Vec2(0, 10), Vec2(10, 0)});
  Flat(river, WATER_RIVER, 2, {Vec2(0, 0), Vec2(0, 10), Vec2(10, 0)});
  const struct {
    const WaterMesh* surface;
    Vec from, at;
    bool under, reflected;
  } cases[] = {
      {&lake, Vec(2, 1.5f, 2), Vec(2, 1.5f, 8), true, false},     // under the triangle
      {&lake, Vec(8, 1.5f, 8), Vec(8, 1.5f, 20), false, false},   // in its box, beside it
      {&lake, Vec(3, 6, -6), Vec(3, 2, 3), false, true},          // above, looking at it
      {&lake, Vec(3, 6, -6), Vec(3, 6, -20), false, false},       // above, looking away
      {&river, Vec(3, 6, -6), Vec(3, 2, 3), false, false},        // a river mirrors nothing
      {&river, Vec(2, 1.5f, 2), Vec(2, 1.5f, 8), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.from.y << ", " << c.from.z);
    Surface = c.surface;
    Look(c.from, c.at);
    Prepare();
    EXPECT_EQ(TheWater.underMaterial != nullptr, c.under);
    if (c.under) {
      EXPECT_NEAR(TheWater.under, 1 + (0.5f + D.viewNear) * 10, 1e-3f);
    }
    EXPECT_EQ(TheRenderer.reflectionRequested, c.reflected);
    if (c.reflected) {
      EXPECT_EQ(TheRenderer.reflectionPriority, 0);
      EXPECT_FLOAT_EQ(TheRenderer.reflectionPlane.pos.y, 2);
      EXPECT_FLOAT_EQ(TheRenderer.reflectionPlane.normal.y, 1);
    }
  }
}

}  // namespace
