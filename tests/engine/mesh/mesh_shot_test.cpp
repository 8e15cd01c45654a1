// A packed, textured tube skinned to two bones and bent by their matrices, drawn offscreen
// through the render data with its "Simple" technique, matches its reference picture; drawn
// with its "Position" technique it changes the depth and no colour.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh_render.h"
#include "mesh_shaders.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

constexpr Int W = 96, H = 64;
constexpr D3DCOLOR BACKGROUND = 0xFF203040;

class MeshShot : public ::testing::Test {
 protected:
  Image checker;
  Material material;
  MeshRender tube;
  IDirect3DSurface9 *target = nullptr, *depth = nullptr;

  void SetUp() override {
    AttachShaderDevice();
    if (HasFatalFailure()) return;

    // A tube along x from -1 to 1, skinned from bone 0 at the left end to bone 1 at the right.
    const Int rings = 9, around = 12;
    MeshBase b;
    b.create(rings * around, 0, 0, (rings - 1) * around,
             MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
    for (Int r = 0; r < rings; r++)
      for (Int a = 0; a < around; a++) {
        const Int i = r * around + a;
        const float t = float(r) / (rings - 1), angle = 6.2831853f * a / around;
        b.vtxPos[i] = Vec(-1 + 2 * t, 0.35f * std::cos(angle), 0.35f * std::sin(angle));
        b.vtxNrm[i] = Vec(0, std::cos(angle), std::sin(angle));
        b.vtxTex0[i] = Vec2(t * 2, float(a) / around * 2);
        b.vtxBone[i] = ByteVec4(0, 1, 0, 0);
        b.vtxBlend[i] = 1 - t;
      }
    for (Int r = 0; r + 1 < rings; r++)
      for (Int a = 0; a < around; a++) {
        const Int n = (a + 1) % around;
        b.quadInd[r * around + a] = VecI4(r * around + a, (r + 1) * around + a, (r + 1) * around + n, r * around + n);
      }
    ASSERT_TRUE(tube.create(b, MESH_ALL, true, true));
    ASSERT_TRUE(tube.packed());

    ASSERT_TRUE(checker.create(8, 8, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
    ASSERT_TRUE(checker.lock(LOCK_WRITE));
    for (Int y = 0; y < 8; y++)
      for (Int x = 0; x < 8; x++)
        checker.setColor(x, y, (x + y) % 2 ? Color(240, 200, 60, 255) : Color(60, 140, 220, 255));
    checker.unlock();
    material.color = Vec4(1, 1, 1, 1);
    material.base0 = &checker;
    material.validate();

    ASSERT_EQ(D3DDevice->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(D3DDevice->CreateDepthStencilSurface(W, H, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
              D3D_OK);
  }
  void TearDown() override {
    if (target) target->Release();
    if (depth) depth->Release();
    MaterialClear();
  }

  // Bone 0 in place, bone 1 turned up by 35 degrees about the tube's middle; the camera 2.1
  // units behind, looking along +z with a 60-degree field of view.
  void SetConstants() {
    const float c = std::cos(0.61f), s = std::sin(0.61f);
    GpuMatrix bones[2] = {{{Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 2.1f)}},
                          {{Vec4(c, -s, 0, 0), Vec4(s, c, 0, 0), Vec4(0, 0, 1, 2.1f)}}};
    ShaderParam* oc = FindShaderParam("MatrixOC");
    ASSERT_NE(oc, nullptr);
    oc->set(bones[0], 0);
    oc->set(bones[1], 1);
    const float f = 1.7320508f, n = 0.1f, far = 10, aspect = float(W) / H;
    const float proj[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, far / (far - n), -n * far / (far - n), 0, 0, 1, 0};
    FindShaderParam("MatrixProj")->setData(proj, 64);
    const float light[9] = {0, 0, 0, -0.3f, 0.6f, -0.74f, 0.9f, 0.85f, 0.8f};  // vol, params, towards the light, colour
    FindShaderParam("Light_dir")->setData(light, 36);
    FindShaderParam("AmbColor")->set(Vec4(0.25f, 0.25f, 0.3f, 1));
    SetVtxNrmMulAdd(true);
  }

  void Begin() {
    D.colWrite(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
               D3DCOLORWRITEENABLE_ALPHA);
    D3DDevice->SetRenderTarget(0, target);
    D3DDevice->SetDepthStencilSurface(depth);
    D3DVIEWPORT9 vp = {0, 0, W, H, 0, 1};
    D3DDevice->SetViewport(&vp);
    D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BACKGROUND, 1, 0);
    D.depth(true);
    D.depthWrite(true);
    D.depthFunc(D3DCMP_LESSEQUAL);
    D.cull(false);
    D.alpha(ALPHA_NONE);
    MaterialClear();
    material.setSolid();
    SetConstants();
  }

  void Draw(ShaderTech* t) {
    t->begin();
    tube.set();
    tube.draw();
  }

  Int Covered(const TestSupport::Picture& p) {
    Int n = 0;
    for (Int y = 0; y < p.h; y++)
      for (Int x = 0; x < p.w; x++) {
        const uint8_t* c = p.at(x, y);
        n += c[0] != 0x20 || c[1] != 0x30 || c[2] != 0x40;
      }
    return n;
  }
};

TEST_F(MeshShot, BentTubeMatchesTheReference) {
  const Material* mats[4] = {&material, nullptr, nullptr, nullptr};
  ShaderTech* simple = GetShaderTechMode(MESH_MODE_SIMPLE, mats, tube.flags, 0, 1);
  ASSERT_NE(simple, nullptr);
  EXPECT_STREQ(simple->name.data, "T111100010");
  Begin();
  Draw(simple);
  TestSupport::Picture p = TestSupport::ReadPicture(target);
  ASSERT_EQ(p.w, W);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/tube_simple.png"));

  // Beside the reference: the tube is there, textured in both colours, and bent: its right
  // end reaches higher than its left end.
  EXPECT_GT(Covered(p), W * H / 10);
  auto top = [&](Int x) {
    for (Int y = 0; y < H; y++)
      if (p.at(x, y)[0] != 0x20) return y;
    return H;
  };
  EXPECT_LT(top(W * 2 / 3), top(W / 3) - 4);
  Bool yellow = false, blue = false;
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    yellow |= p.rgba[i] > p.rgba[i + 2] + 40;
    blue |= p.rgba[i + 2] > p.rgba[i] + 40;
  }
  EXPECT_TRUE(yellow && blue);
}

TEST_F(MeshShot, PositionChangesDepthAndNoColour) {
  const Material* mats[4] = {&material, nullptr, nullptr, nullptr};
  ShaderTech* position = GetShaderTechMode(MESH_MODE_POSITION, mats, tube.flags, 0, 1);
  ShaderTech* simple = GetShaderTechMode(MESH_MODE_SIMPLE, mats, tube.flags, 0, 1);
  ASSERT_TRUE(position && simple);
  EXPECT_STREQ(position->name.data, "T10000");
  Begin();
  D3D9GlResetStats(D3DDevice);
  // As in a shadow pass, colour writes are off: the technique's pixel stage writes none.
  D.colWrite(0);
  Draw(position);
  D.colWrite(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
             D3DCOLORWRITEENABLE_ALPHA);
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, 1u);
  TestSupport::Picture p = TestSupport::ReadPicture(target);
  EXPECT_EQ(Covered(p), 0) << "no colour";
  // The depth it wrote keeps the same tube out under a strict test.
  D.depthFunc(D3DCMP_LESS);
  Draw(simple);
  EXPECT_EQ(Covered(TestSupport::ReadPicture(target)), 0) << "the depth was written";
  D.depthFunc(D3DCMP_LESSEQUAL);
  Draw(simple);
  EXPECT_GT(Covered(TestSupport::ReadPicture(target)), W * H / 10);
}

}  // namespace
