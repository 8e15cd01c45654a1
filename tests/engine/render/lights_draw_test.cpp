// Lights drawn on the display's device: a forward pass per light over a box with the render
// modes and technique slot it sets and the additive second light, and the deferred passes
// over prepared normal and depth images, limited to a light's rectangle, through a cone with
// a projected image, summed over the list.

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/lights.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

std::vector<Byte> Modes;
MeshPart* Box_ = nullptr;
// The box the tests light: in front of the camera, its near face at z = 3.5.
const Box BoxShape(Vec(-1.5f, -1.5f, 3.5f), Vec(1.5f, 1.5f, 4.5f));

// The scene's callback: the box collected in mode 16 when the main frustum holds it; every
// mode recorded.
void Scene() {
  Modes.push_back(TheRenderer.pass);
  if (TheRenderer.pass == RENDER_COLLECT && Box_ && FrustumMain.intersects(BoxShape, Matrix().identity())) {
    MeshDrawState state;
    DrawPart(*Box_, Matrix().identity(), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  }
}

class LightsDraw : public DisplayTest {
 protected:
  Material mat;
  MeshPart box;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    Lights.clear();
    Modes.clear();
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, PI / 3), VIEW_FOV_Y);
    // Looking along +z from the origin.
    Camera cam;
    cam.setSpherical(Vec(0, 0, 4), 0, 0, 0, 4).set();
  }
  void TearDown() override {
    Lights.clear();
    ClearInstances();
    MaterialClear();
    box.del();
    Box_ = nullptr;
    Renderer& r = TheRenderer;
    r.callback = nullptr;
    r.additiveLight = false;
    r.pass = 0;
    r.lightTechSlot = 4;
    if (MainShader.Pos) MainShader.Pos->image = &r.depth;
    DisplayTest::TearDown();
  }

  // A unit box at z = 4 in the forward type.
  void MakeBox() {
    TheRenderer.mainType = TheRenderer.curType = RT_FORWARD;
    mat.reset();
    mat.color = Vec4(1, 1, 1, 1);
    mat.validate();
    box.base.createBox(BoxShape);
    box.base.setNormals();
    box.materials[0] = &mat;
    ASSERT_TRUE(box.render.create(box.base, MESH_ALL, false, true));
    box.setShader(0);
    ASSERT_NE(box.forwardSet, nullptr);
    Box_ = &box;
  }

  TestSupport::Picture BackBuffer() {
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(D3DDevice->GetBackBuffer(0, 0, 0, &back), D3D_OK);
    TestSupport::Picture p = TestSupport::ReadPicture(back);
    if (back) back->Release();
    return p;
  }

  static Int Red(const TestSupport::Picture& p, Int x, Int y) { return p.at(x, y)[0]; }
};

LightPoint PointAt(const Vec& pos, float power, const Vec& color) { return LightPoint{power, 0, 0, pos, color}; }

TEST_F(LightsDraw, ForwardLightsTheBoxOncePerLightAndAddsTheSecond) {
  MakeBox();
  Renderer& r = TheRenderer;
  r.callback = Scene;
  ASSERT_TRUE(r.backBufferSet());
  D.clear(Color(0, 0, 0, 255));
  FindShaderParam("AmbColor")->set(Vec4(0.1f, 0.1f, 0.1f, 1));

  // The collecting pass the renderer runs first.
  r.pass = RENDER_COLLECT;
  Scene();
  PointAt(Vec(-1.5f, 0, 2.5f), 1.5f, Vec(1, 1, 1)).add(false, 0);
  PointAt(Vec(1.5f, 0, 2.5f), 1.5f, Vec(1, 1, 1)).add(false, 0);
  ASSERT_EQ(Lights.count, 2);

  D.alpha(ALPHA_NONE);
  D.depthWrite(true);
  D.depthFunc(D3DCMP_LESSEQUAL);
  Lights[0].drawForward(&r.backBuffer);
  EXPECT_EQ(r.lightTechSlot, 36u);
  EXPECT_EQ(r.pass, RENDER_SOLID);
  const TestSupport::Picture one = BackBuffer();

  // The box's front face spans the middle of the screen; its left part faces the first light.
  const Int y = D.resH / 2, left = D.resW / 2 - 40, right = D.resW / 2 + 40;
  EXPECT_GT(Red(one, left, y), Red(one, right, y) + 40);
  EXPECT_GT(Red(one, right, y), 15) << "the ambient share";
  EXPECT_EQ(Red(one, 5, 5), 0) << "no box there";

  // The second light: collected again in its own volume, added on top without ambient.
  r.additiveLight = true;
  D.alpha(ALPHA_ADD_KEEP);
  FindShaderParam("AmbColor")->set(Vec4(0, 0, 0, 0));
  Lights[1].drawForward(&r.backBuffer);
  r.additiveLight = false;
  const TestSupport::Picture two = BackBuffer();
  EXPECT_EQ(Modes, (std::vector<Byte>{RENDER_COLLECT, RENDER_SOLID, RENDER_COLLECT, RENDER_SOLID}));
  EXPECT_GT(Red(two, right, y), Red(one, right, y) + 40);
  EXPECT_NEAR(Red(two, left, y), Red(one, left, y), 40) << "the far light adds little there";
  EXPECT_NEAR(Red(two, left, y), Red(two, right, y), 6) << "symmetric lights";
  EXPECT_FALSE(r.litOnly) << "lit-only only while an additive light draws";
}

TEST_F(LightsDraw, AdditiveLightsCollectOnlyInsideTheirVolume) {
  MakeBox();
  Renderer& r = TheRenderer;
  r.callback = Scene;
  ASSERT_TRUE(r.backBufferSet());
  D.clear(Color(0, 0, 0, 255));
  r.additiveLight = true;
  struct Case {
    float x;     // of a point light beside the box, reach 2
    UInt draws;  // of the box in the light's pass
  } cases[] = {{2.2f, 1}, {4, 0}, {-3.4f, 1}, {-3.6f, 0}};
  for (const Case& c : cases) {
    Lights.clear();
    Lights.addNew()->init(PointAt(Vec(c.x, 0, 4), 4 / 31.874998f, Vec(1, 1, 1)), false, 0);
    D3D9GlResetStats(D3DDevice);
    Lights[0].drawForward(&r.backBuffer);
    EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, c.draws) << c.x;
  }
  r.additiveLight = false;
  // The narrowed frustum stays until the view is restored.
  EXPECT_FALSE(FrustumMain.perspective);
  RestoreView();
  EXPECT_TRUE(FrustumMain.perspective);
  EXPECT_TRUE(FrustumMain.intersects(BoxShape, Matrix().identity()));
}

TEST_F(LightsDraw, RestoreViewTakesBackTheCameraAndItsFrustum) {
  const Matrix cam = CamMatrix;
  const Frustum saved = FrustumCam;
  Matrix elsewhere;
  elsewhere.setRotateY(1);
  elsewhere.pos = Vec(5, 5, 5);
  SetViewMatrix(elsewhere, false);
  FrustumMain.set(Box(Vec(9, 9, 9), Vec(10, 10, 10)));
  CurView.range = 3;
  RestoreView();
  EXPECT_EQ(ViewMatrix.pos.x, cam.pos.x);
  EXPECT_EQ(ViewMatrix.z.z, cam.z.z);
  EXPECT_EQ(CurView.range, DisplayView.range);
  EXPECT_EQ(FrustumMain.range, saved.range);
  EXPECT_EQ(FrustumMain.planes[4].normal.z, saved.planes[4].normal.z);
  EXPECT_TRUE(FrustumMain.perspective);
}

TEST_F(LightsDraw, ForwardSlotsByTypeAndDirectionalLight) {
  MakeBox();
  Renderer& r = TheRenderer;
  r.callback = Scene;
  ASSERT_TRUE(r.backBufferSet());
  D.clear(Color(0, 0, 0, 255));
  FindShaderParam("AmbColor")->set(Vec4(0, 0, 0, 1));
  D.alpha(ALPHA_NONE);  // as the frame's forward solid pass: alpha holds the glow

  struct Case {
    void (*add)();
    UInt slot;
  } cases[] = {
      {[] { LightDir{0, {0, 0}, Vec(0, 0, 1), Vec(1, 1, 1)}.add(false, 0); }, 8},
      {[] { LightSqr{3, 0, 0, Vec(0, 0, 2), Vec(1, 1, 1)}.add(false, 0); }, 44},
      {[] {
         LightCone c{};
         c.color = Vec(1, 1, 1);
         c.orn.dir = Vec(0, 0, 1);
         c.orn.perp = Vec(0, 1, 0);
         c.angle = 0.5f;
         c.range = 20;
         c.add(false, 0);
       },
       52},
  };
  for (const Case& c : cases) {
    Lights.clear();
    ClearInstances();
    D.clear(Color(0, 0, 0, 255));
    r.pass = RENDER_COLLECT;
    Scene();
    c.add();
    ASSERT_EQ(Lights.count, 1);
    Lights[0].drawForward(&r.backBuffer);
    EXPECT_EQ(r.lightTechSlot, c.slot);
    // Each lights the face it looks at from the camera's side.
    const TestSupport::Picture p = BackBuffer();
    EXPECT_GT(Red(p, D.resW / 2, D.resH / 2), 100) << c.slot;
  }
}

// Deferred: the normals face the camera, the linear depth is 4 everywhere.
class LightsDeferred : public LightsDraw {
 protected:
  Image image;

  void SetUp() override {
    LightsDraw::SetUp();
    if (HasFatalFailure()) return;
    Renderer& r = TheRenderer;
    r.mainType = r.curType = RT_DEFERRED;
    ASSERT_TRUE(r.backBufferSet());
    D.clear(Color(0, 0, 0, 255));  // the depth the light passes test against
    ASSERT_TRUE(r.col[1].surface && r.depthFloat.surface && r.lum.surface);
    r.col[1].clearHw(Vec4(0.5f, 0.5f, 0, 0));  // the normals
    r.lum.clearHw(Vec4(0, 0, 0, 0));
    // A float image is filled by drawing: clears take colours of 0 to 1.
    r.setRT(&r.depthFloat, nullptr, nullptr, nullptr, nullptr, true);
    D.alpha(ALPHA_NONE);
    DrawColorRect(Vec4(4, 4, 4, 4));
    MainShader.Pos->image = &r.depthFloat;
    D.alpha(ALPHA_ADD);
  }
  void TearDown() override {
    image.del();
    D.alpha(ALPHA_NONE);
    LightsDraw::TearDown();
  }
  TestSupport::Picture LightBuffer() { return TestSupport::ReadPicture(TheRenderer.lum.surface); }
};

TEST_F(LightsDeferred, LightsAddIntoTheLightBufferWithinTheirRectangles) {
  // A directional light shining away from the camera lights the wall fully.
  LightDir{0, {0, 0}, Vec(0, 0, 1), Vec(0.5f, 0.25f, 0)}.add(false, 0);
  // A point light near the wall, added while the view covered the right half only.
  const RectI whole = DisplayView.rect;
  CurView.screenRect = D.pixelToScreen(RectI(D.resW / 2, 0, D.resW, D.resH));
  PointAt(Vec(1, 0, 3.5f), 0.5f, Vec(0, 0, 1)).add(false, 0);
  CurView.screenRect = D.pixelToScreen(whole);
  ASSERT_EQ(Lights.count, 2);
  DrawLightsDeferred();

  const TestSupport::Picture p = LightBuffer();
  ASSERT_EQ(p.w, D.resW);
  const Int y = D.resH / 2;
  for (Int x : {10, D.resW / 2 - 10, D.resW - 10}) {
    EXPECT_NEAR(p.at(x, y)[0], 128, 2) << x;
    EXPECT_NEAR(p.at(x, y)[1], 64, 2) << x;
  }
  // Blue from the point light: strong right of the middle, nothing left of its rectangle
  // (the light would reach there), weak at the far edge.
  const Int nearX = D.resW / 2 + Int(float(D.resW) * 0.2f);
  EXPECT_GT(p.at(nearX, y)[2], 200);
  EXPECT_EQ(p.at(D.resW / 2 - 4, y)[2], 0);
  EXPECT_LT(p.at(D.resW - 2, D.resH - 2)[2], p.at(nearX, y)[2] - 100);
  EXPECT_EQ(TheRenderer.boundCol[0], &TheRenderer.lum);
}

TEST_F(LightsDeferred, ConeLightsInsideItAndProjectsItsImage) {
  LightCone c{};
  c.color = Vec(1, 1, 1);
  c.orn.dir = Vec(0, 0, 1);
  c.orn.perp = Vec(0, 1, 0);
  c.orn.pos = Vec(0, 0, 0);
  c.angle = 0.2f;  // a spot of radius 0.8 on the wall
  c.range = 16;
  c.add(false, 0);
  ASSERT_EQ(Lights.count, 1);
  DrawLightsDeferred();
  TestSupport::Picture p = LightBuffer();
  const Int cx = D.resW / 2, cy = D.resH / 2;
  EXPECT_GT(p.at(cx, cy)[0], 100);
  EXPECT_EQ(p.at(cx, cy)[0], p.at(cx, cy)[2]);
  EXPECT_EQ(p.at(cx + 60, cy)[0], 0) << "outside the cone";

  // With a blue image the spot turns blue: image times the scale plus the added colour.
  ASSERT_TRUE(image.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
  image.clearHw(Vec4(0, 0, 1, 1));
  TheRenderer.lum.clearHw(Vec4(0, 0, 0, 0));
  Lights[0].image = &image;
  Lights[0].imageScale = 1;
  Lights[0].imageColAdd = Color(0, 51, 0, 0);
  DrawLightsDeferred();
  p = LightBuffer();
  EXPECT_EQ(p.at(cx, cy)[0], 0);
  EXPECT_GT(p.at(cx, cy)[2], 100);
  EXPECT_GT(p.at(cx, cy)[1], 5);
  EXPECT_LT(p.at(cx, cy)[1], p.at(cx, cy)[2] / 2);
}

}  // namespace
