// Pixels on the display's device, with the test scene's meshes: the skinned tube posed by its
// bending animation at three times matches three references (time 0 is the bind pose); a
// collecting pass and the solid instance lists over the boxes and the posed tube with their
// "Simple" techniques and one directional light match a reference; a frustum that excludes
// some boxes draws only the others; a 3D line of the batcher drawn through the camera's
// constants lands where the camera's screen projection puts it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/color.h"
#include "engine/math/edge.h"
#include "engine/math/scalar.h"
#include "engine/core/pak.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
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

// The test scene's meshes from its pack: the boxes and the tube skinned to its two-bone
// skeleton, posed by the scene's bending animation, drawn in the simple render type with one
// directional light. The pack is mounted once; the meshes are loaded for each test (each
// test makes its own display).
class TestSceneShot : public SceneShot {
 protected:
  MeshPtr boxes, tube;
  AnimatedSkeleton pose;

  void SetUp() override {
    SceneShot::SetUp();
    if (HasFatalFailure()) return;
    TheRenderer.mainType = TheRenderer.curType = RT_SIMPLE;
    if (!LoadedPaks.find(u"Mesh\\Tube.mesh")) {
      ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/TestScene.pak")));
    }
    boxes.require(u"Mesh/Boxes.mesh");
    tube.require(u"Mesh/Tube.mesh");
    ASSERT_TRUE(boxes && tube);
    ASSERT_NE(tube->skeleton, nullptr);
    pose.create(tube->skeleton, 1, At(0, 0, 0));

    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, PI / 3), VIEW_FOV_Y);
    const float light[9] = {0, 0, 0, -0.3f, 0.6f, -0.74f, 0.9f, 0.85f, 0.8f};  // vol, params, towards the light, colour
    FindShaderParam("Light_dir")->setData(light, 36);
    FindShaderParam("AmbColor")->set(Vec4(0.25f, 0.25f, 0.3f, 1));
  }
  void TearDown() override {
    ClearInstances();
    MaterialClear();
    pose.del();
    boxes.clear();
    tube.clear();
    ClearMeshCache();
    ClearMaterialCache();
    ClearAnimCaches();
    TheRenderer.pass = 0;
    SceneShot::TearDown();
  }

  // The tube at `time` of the bending animation, placed by m.
  void Pose(float time, const Matrix& m) {
    pose.clear().animate(Str("Anim/Bend.anim"), time, 1, false).updateMatrix(m);
  }

  void Clear() {
    D.clear(Color(32, 48, 64, 255));
    D.depthWrite(true);
    D.depthFunc(D3DCMP_LESSEQUAL);
  }
};

// The posed tube drawn at once with its "Simple" technique, its bone matrices handed to the
// shader by the skeleton.
class TubeShot : public TestSceneShot {
 protected:
  void SetUp() override {
    TestSceneShot::SetUp();
    if (HasFatalFailure()) return;
    Camera cam;
    cam.setSpherical(Vec(0, 1, 0), 0.3f, -0.25f, 0, 3.6f).set();
  }

  TestSupport::Picture Draw() {
    Clear();
    const MeshPart& part = tube->parts[0];
    ShaderTech* simple = part.tech[MESH_MODE_SIMPLE];
    EXPECT_NE(simple, nullptr);
    if (!simple) return {};
    pose.setMatrix();
    const Material& m = PartMaterial(part);
    m.setSolid();
    D.cull(m.cull);
    SetVtxNrmMulAdd(part.render.packed());
    simple->begin();
    MeshRender& r = const_cast<MeshRender&>(part.render);
    r.set();
    r.draw();
    RestoreSamplerStates();
    return BackBuffer();
  }
};

TEST_F(TubeShot, BendingAnimationMatchesItsReferences) {
  // The bind pose: no keys sampled.
  pose.clear().updateMatrix(At(0, 0, 0));
  const TestSupport::Picture bind = Draw();
  ASSERT_EQ(bind.w, D.resW);

  const struct {
    float time;
    const char* reference;
  } shots[] = {{0, "tube_bend_0.png"}, {0.5f, "tube_bend_1.png"}, {1, "tube_bend_2.png"}};
  for (const auto& s : shots) {
    SCOPED_TRACE(s.time);
    Pose(s.time, At(0, 0, 0));
    const TestSupport::Picture pic = Draw();
    EXPECT_TRUE(TestSupport::MatchesReference(pic, std::string(OE_TEST_DIR "/") + s.reference));
    // Every bone's matrix went to the shader as a "MatrixOC" element.
    ShaderParam* oc = FindShaderParam("MatrixOC");
    ASSERT_NE(oc, nullptr);
    ASSERT_GE(oc->size, 3 * sizeof(GpuMatrix));
    for (Int i = 0; i < 3; i++)
      EXPECT_EQ(std::memcmp(oc->data + i * sizeof(GpuMatrix), &BoneMatrices[i], sizeof(GpuMatrix)), 0) << i;
    if (s.time == 0) {
      EXPECT_EQ(pic.rgba, bind.rgba) << "time 0 is the bind pose";
      EXPECT_EQ(std::memcmp(&BoneMatrices[1], &BoneMatrices[0], sizeof(GpuMatrix)), 0);
      EXPECT_EQ(std::memcmp(&BoneMatrices[2], &BoneMatrices[0], sizeof(GpuMatrix)), 0);
    } else {
      EXPECT_NE(pic.rgba, bind.rgba);
    }
  }

  // At the last key the root bone has turned by 0.3 about z at the origin and the tip by 0.8
  // more about its start: the tube's top end follows both turns.
  Matrix3 a, b;
  a.setRotateZ(0.3f);
  b.setRotateZ(1.1f);
  const Vec top = Vec(0, 1, 0) * a + Vec(0, 1, 0) * b;
  const Vec end = Vec(0, 2, 0) * pose.bones[1].matrix, middle = Vec(0, 1, 0) * pose.bones[0].matrix;
  EXPECT_LT(Dist(end, top), 1e-4f);
  EXPECT_LT(Dist(middle, Vec(0, 1, 0) * a), 1e-4f);
}

// The boxes mesh placed four times and the posed tube, collected and drawn through the
// instance lists.
class InstanceShot : public TestSceneShot {
 protected:
  void SetUp() override {
    TestSceneShot::SetUp();
    if (HasFatalFailure()) return;
    Camera cam;
    cam.setSpherical(Vec(0, 1, 1.5f), 0.35f, -0.4f, 0, 9).set();
    Pose(0.5f, At(-0.5f, 0, -2.2f));
  }

  // The placements of the boxes inside the frustum added; how many were.
  Int Collect(const Frustum* cull) {
    TheRenderer.pass = RENDER_COLLECT;
    const Matrix places[4] = {At(0, 0, 0), At(0.5f, 0, 4.5f, 0.4f), At(-7.5f, 0, 2), At(7.5f, 0, 2, -0.3f)};
    Int added = 0;
    for (const Matrix& m : places) {
      if (cull && !cull->intersects(boxes->box, m)) continue;
      boxes->draw(m, Vec(0, 0, 0), Vec(0, 0, 0), true);
      added++;
    }
    tube->draw(pose);
    return added;
  }

  void Draw() {
    Clear();
    TheRenderer.pass = RENDER_SOLID;
    DrawInstances();
    TheRenderer.pass = 0;
  }
};

TEST_F(InstanceShot, SceneMeshesMatchTheReference) {
  ASSERT_EQ(boxes->parts.count, 3);
  for (Int i = 0; i < 3; i++) ASSERT_NE(boxes->parts[i].tech[MESH_MODE_SIMPLE], nullptr);
  ASSERT_NE(tube->parts[0].tech[MESH_MODE_SIMPLE], nullptr);
  EXPECT_EQ(Collect(nullptr), 4);
  D3D9GlResetStats(D3DDevice);
  Draw();
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, 13u) << "three boxes four times and the tube";
  const TestSupport::Picture pic = BackBuffer();
  EXPECT_TRUE(TestSupport::MatchesReference(pic, OE_TEST_DIR "/instances_simple.png"));

  // Beside the reference: the red boxes and the yellow tube are there.
  Int red = 0, yellow = 0;
  for (size_t i = 0; i < pic.rgba.size(); i += 4) {
    const int r = pic.rgba[i], g = pic.rgba[i + 1], b = pic.rgba[i + 2];
    red += r > g + 40 && r > b + 40;
    yellow += r > b + 40 && g > b + 30 && g + 60 > r;
  }
  EXPECT_GT(red, 500);
  EXPECT_GT(yellow, 100);
}

TEST_F(InstanceShot, FrustumDrawsOnlyTheBoxesInside) {
  // The camera turned to look past the row's left part.
  Camera cam;
  cam.setSpherical(Vec(6, 0, 2), 0, 0, 0, 5).set();
  const Int added = Collect(&FrustumMain);
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 4);
  D3D9GlResetStats(D3DDevice);
  Draw();
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, UInt(3 * added + 1)) << "the boxes inside and the tube";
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
