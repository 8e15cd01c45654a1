// Object and bone matrices on the display's device: camera-space constants, "only on
// change", the bone uploads and their limits, the fur lean, the level-of-detail factor, the
// animated skeleton's matrices and the view's shader constants.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/app/display.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_main.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/skeleton.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_base.h"
#include "engine/render/camera.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

Matrix Identity() {
  Matrix m;
  m.identity();
  return m;
}

// Element i of "MatrixOC" as the shaders read it.
GpuMatrix ShaderBone(Int i) {
  GpuMatrix g;
  std::memcpy(&g, MainShader.MatrixOC->data + 48 * i, 48);
  return g;
}

Vec ShaderVel(Int i) {
  Vec v;
  std::memcpy(&v, MainShader.MatrixVel->data + 16 * i, 12);
  return v;
}

void ExpectVec(const Vec& got, const Vec& want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

class ObjectMatrices : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // shader objects are made on the device itself
    Camera().set();
    TheRenderer.pass = 0;
  }
  void TearDown() override {
    TheRenderer.pass = 0;
    SetMatrixCount(1);
    DisplayTest::TearDown();
  }
};

TEST_F(ObjectMatrices, CameraSpaceMatricesAndVelocities) {
  // The camera 5 behind the origin, moving along x at 1 unit per second.
  Camera c;
  c.setSpherical(Vec(0, 0, 0), 0, 0, 0, 5);
  c.vel = Vec(1, 0, 0);
  c.set();
  SetObjMatrix(Identity());
  const GpuMatrix g = ShaderBone(0);
  EXPECT_FLOAT_EQ(g.row[0].w, 0);
  EXPECT_FLOAT_EQ(g.row[2].w, 5) << "the origin lies 5 in front of the camera";
  EXPECT_FLOAT_EQ(g.row[0].x, 1);
  EXPECT_FLOAT_EQ(ShaderValue("MatrixCam", 11), -5);

  SetVel(Vec(3, 0, 0));
  EXPECT_FLOAT_EQ(ShaderValue("MatrixVel[0]", 0), 2) << "less the camera's own motion";

  // A static matrix: bone 0 with only the camera's motion, one matrix, skinning off.
  Matrix moved = Identity();
  moved.pos = Vec(1, 2, 3);
  SetStaticMatrix(moved);
  ExpectVec(ObjMatrix.pos, Vec(1, 2, 3));
  ExpectVec(BoneVelocities[0], Vec(-1, 0, 0));
  EXPECT_FLOAT_EQ(ShaderBone(0).row[2].w, 8);
  EXPECT_EQ(MatrixCount, 1);
  EXPECT_FLOAT_EQ(ShaderValue("VtxSkinning"), 0);
}

TEST_F(ObjectMatrices, ScalarsAreWrittenOnlyOnChange) {
  ShaderParam* skin = MainShader.VtxSkinning;
  ShaderParam* ang = MainShader.MatrixAngVel;
  SetMatrixCount(1);
  *skin->changed = 0;
  SetMatrixCount(1);
  EXPECT_EQ(*skin->changed, 0) << "the same count again";
  SetMatrixCount(3);
  EXPECT_EQ(*skin->changed, 1);
  EXPECT_FLOAT_EQ(ShaderValue("VtxSkinning"), 1);

  SetAngVel(Vec(1, 2, 3));
  *ang->changed = 0;
  SetAngVel(Vec(1, 2, 3));
  EXPECT_EQ(*ang->changed, 0);
  SetAngVel(Vec(0, 0, 0));
  EXPECT_EQ(*ang->changed, 1);

  // On the device: a technique that reads the bones sends them once per change.
  const Material* none[4] = {nullptr, nullptr, nullptr, nullptr};
  ShaderTech* t = GetShaderTechMode(MESH_MODE_SIMPLE, none, MESH_VTX_POSITION | MESH_VTX_NORMAL, 0, 0);
  ASSERT_NE(t, nullptr);
  t->begin();
  D3D9GlResetStats(D3DDevice);
  t->commit();
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->vertexConstantCalls, 0u) << "nothing changed";
  SetObjMatrix(Identity());
  t->commit();
  t->commit();
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->vertexConstantCalls, 1u);
}

TEST_F(ObjectMatrices, BoneUploadsAreLimited) {
  for (Int i = 0; i < 100; i++) {
    Matrix m = Identity();
    m.pos = Vec(float(i), 0, 0);
    SetBoneMatrix(Byte(i), m, Vec(float(i), 0, 0));
  }
  EXPECT_FLOAT_EQ(BoneMatrices[80].row[0].w, 80) << "the arrays hold more than the shaders";

  // 80 matrices send 60; the constant holds no more.
  MatrixCount = 80;
  std::memset(MainShader.MatrixOC->data, 0, MainShader.MatrixOC->size);
  TheRenderer.pass = RENDER_SOLID;
  UploadBoneMatrices();
  EXPECT_EQ(MainShader.MatrixOC->size, 60u * 48);
  EXPECT_FLOAT_EQ(ShaderBone(59).row[0].w, 59);
  EXPECT_FLOAT_EQ(ShaderVel(59).x, 59);

  // Through a map: an entry past the count takes the last bone; outside the solid and blend
  // passes the velocities stay.
  MatrixCount = 30;
  TheRenderer.pass = RENDER_COLLECT;
  const Byte map[3] = {200, 5, 29};
  UploadBoneMatrices(map, 3);
  EXPECT_FLOAT_EQ(ShaderBone(0).row[0].w, 29);
  EXPECT_FLOAT_EQ(ShaderBone(1).row[0].w, 5);
  EXPECT_FLOAT_EQ(ShaderVel(0).x, 0);
  TheRenderer.pass = RENDER_BLEND;
  UploadBoneMatrices(map, 3);
  EXPECT_FLOAT_EQ(ShaderVel(0).x, 29);
}

TEST_F(ObjectMatrices, FurLean) {
  SetBoneMatrixBlur(0, Identity(), Vec(1000, 0, 0));
  EXPECT_NEAR(BoneVelocities[0].length(), 0.92f, 1e-5f);
  EXPECT_LT(BoneVelocities[0].x, 0) << "against the motion";
  SetBoneMatrixBlur(0, Identity(), Vec(0, 0, 0));
  ExpectVec(BoneVelocities[0], Vec(0, -0.92f, 0));

  // In the object space of a turned and scaled matrix.
  Matrix m;
  m.setRotateZ(PI / 2);
  m *= 2;
  SetBoneMatrixBlur(1, m, Vec(0, 0, 0));
  EXPECT_NEAR(std::fabs(BoneVelocities[1].x), 0.92f, 1e-5f);
  EXPECT_NEAR(BoneVelocities[1].y, 0, 1e-5f);
}

TEST_F(ObjectMatrices, LodFactor) {
  D.lodPass = 1;
  D.viewMode = VIEW_FOV_Y;
  Matrix m = Identity();
  m.pos = Vec(0, 0, 9);  // 10 from the camera at (0, 0, -1)
  const float unscaled = GetLodFactor(Vec(0, 0, 0), m);
  EXPECT_FLOAT_EQ(unscaled, 100);
  m.x *= 2, m.y *= 2, m.z *= 2;
  EXPECT_FLOAT_EQ(GetLodFactor(Vec(0, 0, 0), m), unscaled / 4);
  D.viewMode = VIEW_ORTHO_Y;
  EXPECT_FLOAT_EQ(GetLodFactor(Vec(0, 0, 0), m), 0.25f);
}

TEST_F(ObjectMatrices, SkeletonMatrices) {
  Skeleton skel;
  AnimatedSkeleton a;
  a.skeleton = &skel;
  a.bones.setCount(255);
  for (Int i = 0; i < 255; i++) {
    a.bones[i].matrix = Identity();
    a.bones[i].matrix.pos = Vec(float(i + 1), 0, 0);
    a.bones[i].velocity = Vec(1, 0, 0);
    a.bones[i].inertia = Vec(0, 2, 0);
  }
  a.root.matrix = Identity();
  a.root.velocity = a.root.inertia = Vec(0, 0, 0);
  TheRenderer.pass = RENDER_SOLID;
  SetAngVel(Vec(1, 1, 1));
  a.setMatrix();
  EXPECT_EQ(MatrixCount, 256) << "a 255-bone skeleton with its root";
  EXPECT_FLOAT_EQ(ShaderValue("VtxSkinning"), 1) << "skinning stays on";
  EXPECT_FLOAT_EQ(ShaderValue("MatrixAngVel"), 0);
  EXPECT_FLOAT_EQ(BoneMatrices[255].row[0].w, 255);
  ExpectVec(BoneVelocities[5], Vec(1, 0, 0));
  TheRenderer.pass = RENDER_BLEND;
  a.setMatrix();
  ExpectVec(BoneVelocities[5], Vec(0, 2, 0));  // the inertia in the blend pass

  // Without a skeleton only the root.
  a.skeleton = nullptr;
  a.setMatrix();
  EXPECT_EQ(MatrixCount, 1);
  EXPECT_FLOAT_EQ(ShaderValue("VtxSkinning"), 0);
}

TEST_F(ObjectMatrices, ViewConstants) {
  // A 200 x 100 rectangle at (40, 20) on the 320 x 240 back buffer.
  D.view(RectI(40, 20, 240, 120), 0.5f, 50, Vec2(0, PI / 2), VIEW_FOV_Y);
  const float W = 320, H = 240, x0 = 40, y0 = 20, x1 = 240, y1 = 120;
  const float sx = 200 / W, sy = 100 / H, tx = DisplayView.fovTan.x, ty = DisplayView.fovTan.y;
  EXPECT_FLOAT_EQ(ty, 1);
  const float want[24] = {0.5f,
                          50,
                          (x0 + 0.5f) / W,
                          (y0 + 0.5f) / H,
                          (x1 - 0.5f) / W,
                          (y1 - 0.5f) / H,
                          (x0 + x1) / 2 / W,
                          (y0 + y1) / 2 / H,
                          sx,
                          sy,
                          sx / tx,
                          sy / ty,
                          2 * tx,
                          -2 * ty,
                          -tx,
                          ty,
                          2 * tx / sx,
                          -2 * ty / sy,
                          -(x0 / W / sx + 0.5f) * 2 * tx,
                          (y0 / H / sy + 0.5f) * 2 * ty,
                          sx / 2,
                          -sy / 2,
                          0.5f / W + sx / 2 + x0 / W,
                          0.5f / H + sy / 2 + y0 / H};
  for (Int i = 0; i < 24; i++) EXPECT_NEAR(ShaderValue("Viewport", i), want[i], 1e-5f) << "float " << i;
  EXPECT_FLOAT_EQ(ShaderValue("PixelOffset", 0), -1.0f / 200);
  EXPECT_FLOAT_EQ(ShaderValue("PixelOffset", 1), 1.0f / 100);
  EXPECT_TRUE(ViewPartial);
  D3DVIEWPORT9 vp;
  D3DDevice->GetViewport(&vp);
  EXPECT_EQ(vp.X, 40u);
  EXPECT_EQ(vp.Width, 200u);

  // The orthographic projection carries the pixel offset in the shader's copy only.
  D.view(RectI(0, 0, 320, 240), 0.5f, 50, Vec2(0, 2), VIEW_ORTHO_Y);
  EXPECT_FLOAT_EQ(ProjMatrix.w.x, 0);
  EXPECT_FLOAT_EQ(ShaderValue("MatrixProj", 3), -1.0f / 320) << "row 0 of the transpose ends with m30";
  EXPECT_FLOAT_EQ(ShaderValue("MatrixProj", 7), 1.0f / 240);
}

}  // namespace
