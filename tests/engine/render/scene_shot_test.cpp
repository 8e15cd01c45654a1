// Pixels on the display's device: a collecting pass and the solid instance lists over boxes
// and a posed tube with their "Simple" techniques and one directional light match a
// reference; a frustum that excludes some boxes draws only the others; a 3D line of the
// batcher drawn through the camera's constants lands where the camera's screen projection
// puts it.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/color.h"
#include "engine/math/edge.h"
#include "engine/math/scalar.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh_part.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

class SceneShot : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
  }

  TestSupport::Picture BackBuffer() {
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(D3DDevice->GetBackBuffer(0, 0, 0, &back), D3D_OK);
    TestSupport::Picture p = TestSupport::ReadPicture(back);
    if (back) back->Release();
    return p;
  }

  // The pixel under a screen position.
  static VecI2 Pixel(const Vec2& s) {
    return VecI2(Int(std::floor((s.x + D.w) / (2 * D.w) * float(D.resW))),
                 Int(std::floor((D.h - s.y) / (2 * D.h) * float(D.resH))));
  }

  // Whether a lit pixel lies within one pixel of p.
  static Bool LitNear(const TestSupport::Picture& pic, const VecI2& p) {
    for (Int y = p.y - 1; y <= p.y + 1; y++)
      for (Int x = p.x - 1; x <= p.x + 1; x++)
        if (x >= 0 && y >= 0 && x < pic.w && y < pic.h && pic.at(x, y)[0] > 128) return true;
    return false;
  }
};

Matrix At(float x, float y, float z, float turn = 0) {
  Matrix m;
  m.setRotateY(turn);
  m.pos = Vec(x, y, z);
  return m;
}

// Boxes in a row and a tube along y skinned to two bones, the upper one bent, drawn in the
// simple render type.
class InstanceShot : public SceneShot {
 protected:
  Material boxMat, tubeMat;
  MeshPart box, tube;
  Skeleton skel;
  AnimatedSkeleton pose;

  void SetUp() override {
    SceneShot::SetUp();
    if (HasFatalFailure()) return;
    TheRenderer.mainType = TheRenderer.curType = RT_SIMPLE;
    boxMat.reset();
    boxMat.color = Vec4(0.9f, 0.45f, 0.3f, 1);
    boxMat.validate();
    tubeMat.reset();
    tubeMat.color = Vec4(0.35f, 0.6f, 0.95f, 1);
    tubeMat.validate();

    box.base.createBox(Box(Vec(-0.5f, -0.5f, -0.5f), Vec(0.5f, 0.5f, 0.5f)));
    box.base.setNormals();
    box.materials[0] = &boxMat;
    ASSERT_TRUE(box.render.create(box.base, MESH_ALL, false, true));
    box.setShader(0);

    const Int rings = 9, around = 12;
    MeshBase& b = tube.base;
    b.create(rings * around, 0, 0, (rings - 1) * around,
             MESH_VTX_NORMAL | MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
    for (Int r = 0; r < rings; r++)
      for (Int a = 0; a < around; a++) {
        const Int i = r * around + a;
        const float t = float(r) / (rings - 1), angle = 2 * PI * float(a) / around;
        b.vtxPos[i] = Vec(0.3f * std::cos(angle), 2 * t, 0.3f * std::sin(angle));
        b.vtxNrm[i] = Vec(std::cos(angle), 0, std::sin(angle));
        b.vtxBone[i] = ByteVec4(1, 2, 0, 0);  // bone 0 is the skeleton's root
        b.vtxBlend[i] = 1 - t;
      }
    for (Int r = 0; r + 1 < rings; r++)
      for (Int a = 0; a < around; a++) {
        const Int n = (a + 1) % around;
        b.quadInd[r * around + a] = VecI4(r * around + a, (r + 1) * around + a, (r + 1) * around + n, r * around + n);
      }
    tube.materials[0] = &tubeMat;
    ASSERT_TRUE(tube.render.create(b, MESH_ALL, false, true));
    tube.setShader(0);

    pose.skeleton = &skel;
    pose.bones.setCount(2);
    pose.root.matrix = At(0, -1, 0);
    pose.bones[0].matrix = At(0, -1, 0);
    Matrix bent;
    bent.setRotateZ(0.7f);
    bent.pos = Vec(0, -1, 0);
    pose.bones[1].matrix = bent;

    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, PI / 3), VIEW_FOV_Y);
    Camera cam;
    cam.setSpherical(Vec(0, 0, 0.8f), 0.35f, 0.35f, 0, 6.5f).set();
    const float light[9] = {0, 0, 0, 0.3f, -0.6f, 0.74f, 0.9f, 0.85f, 0.8f};  // vol, params, direction, colour
    FindShaderParam("Light_dir")->setData(light, 36);
    FindShaderParam("AmbColor")->set(Vec4(0.25f, 0.25f, 0.3f, 1));
  }
  void TearDown() override {
    ClearInstances();
    MaterialClear();
    box.del();
    tube.del();
    TheRenderer.pass = 0;
    SceneShot::TearDown();
  }

  // The boxes at x = -3 .. 3 inside the frustum; how many were added.
  Int Collect(const Frustum* cull) {
    TheRenderer.pass = RENDER_COLLECT;
    MeshDrawState state;
    Int added = 0;
    const Box unit(Vec(-0.5f, -0.5f, -0.5f), Vec(0.5f, 0.5f, 0.5f));
    for (Int i = 0; i < 7; i++) {
      const Matrix m = At(float(i) - 3, float(i % 2) * 0.6f - 0.3f, 1.5f, 0.3f * float(i));
      if (cull && !cull->intersects(unit, m)) continue;
      DrawPart(box, m, Vec(0, 0, 0), Vec(0, 0, 0), true, state);
      added++;
    }
    DrawPart(tube, pose);
    return added;
  }

  void Draw() {
    D.clear(Color(32, 48, 64, 255));
    TheRenderer.pass = RENDER_SOLID;
    D.depthWrite(true);
    D.depthFunc(D3DCMP_LESSEQUAL);
    DrawInstances();
    TheRenderer.pass = 0;
  }
};

TEST_F(InstanceShot, BoxesAndPosedTubeMatchTheReference) {
  ASSERT_NE(box.tech[MESH_MODE_SIMPLE], nullptr);
  ASSERT_NE(tube.tech[MESH_MODE_SIMPLE], nullptr);
  EXPECT_EQ(Collect(nullptr), 7);
  D3D9GlResetStats(D3DDevice);
  Draw();
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, 8u);
  const TestSupport::Picture pic = BackBuffer();
  EXPECT_TRUE(TestSupport::MatchesReference(pic, OE_TEST_DIR "/instances_simple.png"));

  // Beside the reference: both colours are there, lit unevenly by the light.
  Int red = 0, blue = 0;
  for (size_t i = 0; i < pic.rgba.size(); i += 4) {
    red += pic.rgba[i] > pic.rgba[i + 2] + 60;
    blue += pic.rgba[i + 2] > pic.rgba[i] + 50 && pic.rgba[i + 2] > 80;
  }
  EXPECT_GT(red, 500);
  EXPECT_GT(blue, 100);
}

TEST_F(InstanceShot, FrustumDrawsOnlyTheBoxesInside) {
  // The camera turned to look past the row's left half.
  Camera cam;
  cam.setSpherical(Vec(3, 0, 1.5f), 0, 0, 0, 4).set();
  const Int added = Collect(&FrustumMain);
  EXPECT_GT(added, 1);
  EXPECT_LT(added, 7);
  D3D9GlResetStats(D3DDevice);
  Draw();
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, UInt(added + 1)) << "the boxes inside and the tube";
}

TEST_F(SceneShot, BatcherLineLandsWhereTheCameraPutsIt) {
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 100, Vec2(0, PI / 3), VIEW_FOV_Y);
  Camera cam;
  cam.setSpherical(Vec(0.5f, 0, 0), 0.4f, 0.3f, 0.1f, 6).set();
  D.clear(Color(0, 0, 0, 255));
  const Vec a(-1.5f, 0.5f, 0.2f), b(1.2f, -0.4f, 0.7f);
  Edge(a, b).draw(Color(255, 255, 255, 255));
  const TestSupport::Picture pic = BackBuffer();
  ASSERT_EQ(pic.w, D.resW);

  for (float t : {0.1f, 0.5f, 0.9f}) {
    Vec2 s;
    ASSERT_TRUE(PosToScreen(a + (b - a) * t, s));
    const VecI2 p = Pixel(s);
    EXPECT_TRUE(LitNear(pic, p)) << "t " << t << " at pixel " << p.x << ", " << p.y;
  }
  // Off the line nothing is drawn: the pixel the line's midpoint would have with the camera
  // turned the other way is dark.
  Vec2 mid;
  PosToScreen((a + b) * 0.5f, mid);
  const VecI2 away = Pixel(Vec2(-mid.x, -mid.y + 0.3f));
  EXPECT_FALSE(LitNear(pic, away));
}

}  // namespace
