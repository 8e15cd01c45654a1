// The draw-instance lists on the display's device: grouping through the owners' indexes,
// clearing, the blend order and its run merging, what adds and draws nothing, the override
// material, split render data and the normal decoding, counted with the device's counters.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_tech.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh_part.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

// Only pos changes after identity(), so the rest stays a unit matrix and the tests can tell
// matrices apart by their position alone.
Matrix At(float x, float y, float z) {
  Matrix m;
  m.identity();
  m.pos = Vec(x, y, z);
  return m;
}

// Records the uploads of one vertex register.
struct ConstWatch : ForwardingDevice {
  // The default matches no upload, since start + count can't exceed the largest UINT, so nothing
  // is recorded until a test sets reg.
  UINT reg = ~0u;
  std::vector<Vec2> values;
  using ForwardingDevice::ForwardingDevice;
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    // One call may upload a run of registers of four floats each, so the watched one lies 4 * (reg
    // - start) floats in. With start 10, count 4 and reg 12 this keeps data[8] and data[9].
    if (reg >= start && reg < start + count) values.push_back(Vec2(data[4 * (reg - start)], data[4 * (reg - start) + 1]));
    return real->SetVertexShaderConstantF(start, data, count);
  }
};

// Blend records of drawable objects note the order they are drawn in.
struct Noted : DrawableObject {
  std::vector<int>* order;
  int id;
  Noted(std::vector<int>* o, int i) : order(o), id(i) {}
  // Notes the id instead of drawing, so the order of the calls can be compared with the order of
  // the distances.
  void drawBlend(UInt) override { order->push_back(id); }
};

// The lists, the renderer and the override are globals, so SetUp puts them in the collecting state
// the adds need and TearDown undoes it. The tests switch the pass themselves where the drawing
// depends on it.
class Lists : public DisplayTest {
 protected:
  Material mat[3];
  MeshPart box, box2, packed;

  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the device is used.
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // shader objects are made on the device itself
    Camera().set();
    for (Material& m : mat) m.reset();
    MakeBox(box, mat[0], false);
    MakeBox(box2, mat[1], false);
    MakeBox(packed, mat[0], true);
    // DrawPart then adds to the lists; the drawing is a separate step that a test starts with
    // DrawInstances or DrawBlendList.
    TheRenderer.pass = RENDER_COLLECT;
  }
  void TearDown() override {
    // The lists are emptied before the parts are deleted, because their entries refer to the
    // parts. TearDown also runs after a failed ASSERT, so the next test starts with empty lists.
    ClearInstances();
    DrawMaterialOverride = nullptr;
    TheRenderer.pass = 0;
    TheRenderer.sortBlend = true;
    MaterialClear();
    for (MeshPart* p : {&box, &box2, &packed}) p->del();
    DisplayTest::TearDown();
  }

  // Returns void because ASSERT_TRUE needs it. The material and the render data are set before
  // setShader, and the techniques are read from p.tech afterwards. pack decides whether the
  // normals are stored encoded.
  static void MakeBox(MeshPart& p, Material& m, Bool pack) {
    p.base.createBox(Box(Vec(-0.5f, -0.5f, -0.5f), Vec(0.5f, 0.5f, 0.5f)));
    p.base.setNormals();
    p.materials[0] = &m;
    ASSERT_TRUE(p.render.create(p.base, MESH_ALL, false, pack));
    p.setShader(0);
  }

  const D3D9GlStats& Stats() { return *D3D9GlGetStats(D3DDevice); }
};

TEST_F(Lists, OnePartAndMaterialFormOneGroup) {
  ASSERT_NE(box.tech[MESH_MODE_DEFERRED], nullptr);
  MeshDrawState state;
  DrawPart(box, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  DrawPart(box, At(1, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  ASSERT_EQ(SolidInstances.count, 1);
  // The material remembers the index of its group, which is how the second add finds the group the
  // first one made.
  EXPECT_EQ(mat[0].firstInstance[0], 0);
  ASSERT_EQ(SolidInstances[0].elms.count, 1);
  // Inside the material's group the entries are split again by technique, with the pointer as an
  // integer key: here one group, one technique and two instances.
  EXPECT_EQ(SolidInstances[0].elms[0].key, uintptr_t(box.tech[MESH_MODE_DEFERRED]));
  EXPECT_EQ(SolidInstances[0].elms[0].elms.count, 2);

  // Another material gets a group of its own at the next index.
  DrawPart(box2, At(0, 1, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  EXPECT_EQ(SolidInstances.count, 2);
  EXPECT_EQ(mat[1].firstInstance[0], 1);
  // Starts again with the two boxes of one material, so that box2's group doesn't add to the
  // counts below.
  ClearInstances();
  DrawPart(box, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  DrawPart(box, At(1, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);

  TheRenderer.pass = RENDER_SOLID;
  D3D9GlResetStats(D3DDevice);
  // This counter isn't among the device's statistics reset above, so the test compares its value
  // before and after.
  const ULong begins = ShaderTechBegins;
  DrawInstances();
  EXPECT_EQ(ShaderTechBegins - begins, 1u) << "one technique begin";
  EXPECT_EQ(Stats().draws, 2u);
  EXPECT_EQ(Stats().programBinds, 1u);
  EXPECT_EQ(SolidInstances.count, 0) << "the pass empties its list";
  // -1 means no group. An index left at 0 would point the next add at a group that is gone.
  EXPECT_EQ(mat[0].firstInstance[0], -1);
}

TEST_F(Lists, ClearResetsEveryOwner) {
  Skeleton skel;
  AnimatedSkeleton anim;
  anim.skeleton = &skel;
  anim.root.matrix = At(0, 0, 3);
  MultiMaterialData set;
  set.m[0] = &mat[0];
  set.m[1] = &mat[1];
  ShaderTech* t = box.tech[MESH_MODE_DEFERRED];
  AddSolid(mat[0], uintptr_t(t), box, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0));
  AddLightBuffer(mat[0], t, box, At(0, 0, 3));
  AddShadow(mat[0], t, box, At(0, 0, 3));
  AddMultiMaterial(set, uintptr_t(t), box, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0));
  // In the skinned lists the owner of a group is the skeleton, through drawListIndex, and the
  // material only forms a sub-group inside it.
  AddSkinnedSolid(anim, mat[1], uintptr_t(t), box);
  AddSkinnedLightBuffer(anim, mat[1], t, box);
  AddSkinnedShadow(anim, mat[1], t, box);
  AddBlendPart(anim, BLEND_TECH, box, mat[2], uintptr_t(t));
  AddBlend(BLEND_TECH, box2, mat[2], uintptr_t(t), At(0, 0, 3), Vec(0, 0, 0));
  // The solid, light-buffer and shadow adds use separate entries of firstInstance (0, 1 and 3), so
  // a material can stand in all three lists at once.
  EXPECT_EQ(mat[0].firstInstance[0], 0);
  EXPECT_EQ(mat[0].firstInstance[1], 0);
  EXPECT_EQ(mat[0].firstInstance[3], 0);
  EXPECT_EQ(set.firstInstance, 0);
  for (Int i = 0; i < 4; i++) EXPECT_EQ(anim.drawListIndex[i], 0);
  EXPECT_EQ(mat[1].instanceCount, 3u) << "one material sub-group per skinned list";
  EXPECT_EQ(mat[2].instanceCount, 2u) << "two blend entries";
  // A material still counted by a list entry must not be deleted, since the entry would be drawn
  // with it later.
  EXPECT_FALSE(MaterialCanDelete(mat[2]));

  ClearInstances();
  for (Int i : {0, 1, 3}) EXPECT_EQ(mat[0].firstInstance[i], -1);
  EXPECT_EQ(set.firstInstance, -1);
  for (Int i = 0; i < 4; i++) EXPECT_EQ(anim.drawListIndex[i], -1);
  for (Material& m : mat) EXPECT_EQ(m.instanceCount, 0u);
  EXPECT_TRUE(MaterialCanDelete(mat[2]));
  AddSolid(mat[1], uintptr_t(t), box, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0));
  EXPECT_EQ(mat[1].firstInstance[0], 0) << "a new add makes group 0";
}

TEST_F(Lists, BlendOrder) {
  std::vector<int> order;
  // The ids serve as distances too, and they are added in the order 5, 1, 3, which is neither
  // sorted nor reversed, so both expected orders below differ from it.
  Noted a(&order, 5), b(&order, 1), c(&order, 3);
  for (Noted* n : {&a, &b, &c}) {
    BlendInstance& r = *BlendInstances.addNew();
    r.kind = BLEND_OBJECT0;
    r.dist = float(n->id);
    r.obj = n;
  }
  DrawBlendList();
  EXPECT_EQ(order, (std::vector<int>{5, 3, 1})) << "far to near";
  EXPECT_EQ(BlendInstances.count, 0);

  order.clear();
  TheRenderer.sortBlend = false;
  for (Noted* n : {&a, &b, &c}) {
    BlendInstance& r = *BlendInstances.addNew();
    r.kind = BLEND_OBJECT1;
    r.dist = float(n->id);
    r.obj = n;
  }
  DrawBlendList();
  EXPECT_EQ(order, (std::vector<int>{3, 1, 5})) << "last added first";

  // The adder measures the distance from the camera plane (the camera at z = -1).
  TheRenderer.sortBlend = true;
  // The depth is 4 - (-1) = 5. The sideways offset of 2 doesn't count; a straight-line distance
  // would give about 5.39.
  EXPECT_FLOAT_EQ(AddBlend(BLEND_TECH, box, mat[0], 0, At(2, 0, 4), Vec(0, 0, 0)).dist, 5);
  EXPECT_EQ(CompareBlendInstances(BlendInstances[0], BlendInstances[0]), 0);
}

TEST_F(Lists, AreaRecordsDrawThroughTheEditorsHook) {
  // Static because the hook is a plain function pointer, so the lambda can't capture a local. It
  // is cleared since it outlives a single run of the test.
  static std::vector<const void*> drawn;
  drawn.clear();
  void (*previous)(const void*) = EditorAreaDraw;
  EditorAreaDraw = [](const void* area) { drawn.push_back(area); };
  int near = 0, far = 0;
  EXPECT_FLOAT_EQ(AddBlendArea(&near, Vec(0, 0, 2)).dist, 3) << "the camera plane at z = -1";
  // Its distance is 9 + 1 = 10 against 3 for the first record, so it is drawn first although it
  // was added last.
  BlendInstance& f = AddBlendArea(&far, Vec(5, 0, 9));
  EXPECT_EQ(f.kind, UInt(BLEND_AREA));
  EXPECT_EQ(f.obj, &far);
  DrawBlendList();
  EXPECT_EQ(drawn, (std::vector<const void*>{&far, &near}));
  EXPECT_EQ(BlendInstances.count, 0);

  // Without the hook (a program without the world editor) the records draw nothing.
  EditorAreaDraw = nullptr;
  AddBlendArea(&near, Vec(0, 0, 2));
  DrawBlendList();
  EXPECT_EQ(drawn.size(), 2u);
  EditorAreaDraw = previous;
}

TEST_F(Lists, BlendRunsShareOneBegin) {
  ShaderTech* t = box.tech[MESH_MODE_DEFERRED];
  ASSERT_NE(t, nullptr);
  // Three records of one material and technique over two parts, and one of another material.
  AddBlend(BLEND_TECH, box, mat[0], uintptr_t(t), At(0, 0, 3), Vec(0, 0, 0));
  AddBlend(BLEND_TECH, box2, mat[0], uintptr_t(t), At(0, 0, 4), Vec(0, 0, 0));
  AddBlend(BLEND_TECH, box2, mat[0], uintptr_t(t), At(0, 0, 5), Vec(0, 0, 0));
  AddBlend(BLEND_TECH, box, mat[1], uintptr_t(t), At(0, 0, 6), Vec(0, 0, 0));
  D3D9GlResetStats(D3DDevice);
  const ULong begins = ShaderTechBegins;
  TheRenderer.pass = RENDER_BLEND;
  DrawBlendList();
  // Far to near the records are mat[1], then mat[0] three times, which makes two runs.
  EXPECT_EQ(ShaderTechBegins - begins, 2u) << "one begin per run";
  EXPECT_EQ(Stats().draws, 4u);
  // In the same order the parts are box, box2, box2, box. The second box2 reuses the bound data,
  // but going back to box binds it again, even within one run.
  EXPECT_EQ(Stats().streamSourceSets, 3u) << "the render data is bound again only for another part";
  for (Material& m : mat) EXPECT_EQ(m.instanceCount, 0u);
}

TEST_F(Lists, WhatDrawsNothing) {
  // Value initialisation leaves the set without techniques, so the record has nothing to draw
  // with, yet its count on the material must still be given back.
  BlendLightTechSet empty{};
  AddBlend(BLEND_LIGHT, box, mat[0], uintptr_t(&empty), At(0, 0, 3), Vec(0, 0, 0));
  BlendInstance& odd = *BlendInstances.addNew();
  odd.kind = 9;
  odd.obj = &box;
  D3D9GlResetStats(D3DDevice);
  DrawBlendList();
  EXPECT_EQ(Stats().draws, 0u);
  EXPECT_EQ(mat[0].instanceCount, 0u);

  // A hidden part adds nothing in any pass.
  box.flags |= MESH_PART_HIDDEN;
  MeshDrawState state;
  Skeleton skel;
  AnimatedSkeleton anim;
  anim.skeleton = &skel;
  // The render type is varied because a part may be drawn at once instead of being listed. That is
  // why both the lists and the draw counter are checked at the end.
  for (Byte type : {RT_DEFERRED, RT_FORWARD, RT_SIMPLE}) {
    TheRenderer.curType = type;
    DrawPart(box, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), true, state);
    DrawPart(box, anim);
    DrawPartShadow(box, At(0, 0, 3), state);
    DrawPartShadow(box, anim);
  }
  TheRenderer.curType = RT_DEFERRED;
  EXPECT_EQ(SolidInstances.count + LightBufferInstances.count + SkinnedSolidInstances.count +
                SkinnedLightBufferInstances.count + ShadowListInstances.count + SkinnedShadowListInstances.count +
                BlendInstances.count + MultiMaterialInstances.count,
            0);
  // The statistics were last reset before the blend list was drawn, so this covers the hidden part
  // in all three types.
  EXPECT_EQ(Stats().draws, 0u);
}

TEST_F(Lists, OverrideMaterialGroupsEveryPart) {
  Material over;
  over.reset();
  DrawMaterialOverride = &over;
  MeshDrawState state;
  DrawPart(box, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  DrawPart(box2, At(1, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  ASSERT_EQ(SolidInstances.count, 1);
  // The two boxes have different materials of their own, but the override takes their place as the
  // key, so those materials never get a group.
  EXPECT_EQ(SolidInstances[0].key, uintptr_t(&over));
  EXPECT_EQ(mat[0].firstInstance[0], -1);
  EXPECT_EQ(mat[1].firstInstance[0], -1);
}

TEST_F(Lists, NormalDecodingFollowsThePart) {
  ShaderTech* t = packed.tech[MESH_MODE_DEFERRED];
  ASSERT_TRUE(t && packed.render.packed() && !box.render.packed());
  // The register depends on the compiled technique, so it is looked up in the technique's constant
  // table rather than fixed here.
  UINT reg = ~0u;
  for (Int i = 0; i < t->vsConsts.count; i++)
    if (t->vsConsts[i].param == MainShader.VtxNrmMulAdd) reg = t->vsConsts[i].first;
  ASSERT_NE(reg, ~0u) << "the mesh vertex stage reads the normal decoding";
  auto* rec = new ConstWatch(D3DDevice);
  rec->reg = reg;
  D3DDevice = rec;
  MeshDrawState state;
  // Both parts also use mat[0], so with a shared technique the three instances fall under one
  // begin, and later writes come only from the change of encoding.
  ASSERT_EQ(box.tech[MESH_MODE_DEFERRED], t);
  DrawPart(packed, At(0, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  DrawPart(packed, At(1, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  DrawPart(box, At(2, 0, 3), Vec(0, 0, 0), Vec(0, 0, 0), false, state);
  TheRenderer.pass = RENDER_SOLID;
  DrawInstances();
  D3DDevice = rec->real;
  // The technique's begin sends what stands; then one write per change of encoding.
  ASSERT_EQ(rec->values.size(), 3u);
  // The first packed instance switches to scale 2 and offset -1, which turns a stored 0.25 into
  // -0.5. The second one has the same encoding and writes nothing.
  EXPECT_FLOAT_EQ(rec->values[1].x, 2);
  EXPECT_FLOAT_EQ(rec->values[1].y, -1);
  // The unpacked box needs its normals unchanged, so scale 1 and offset 0 are written.
  EXPECT_FLOAT_EQ(rec->values[2].x, 1);
  EXPECT_FLOAT_EQ(rec->values[2].y, 0);
  delete rec;
}

TEST_F(Lists, SplitRenderDataDrawsPartByPart) {
  // 90 triangles, triangle i on bone i: more bones than one draw takes.
  MeshBase b;
  // The 270 vertices are three for each triangle. With none shared, a triangle depends on a single
  // bone and the mesh can be split between any two triangles.
  b.create(270, 0, 90, 0, MESH_VTX_NORMAL | MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  for (Int i = 0; i < 90; i++) {
    for (Int k = 0; k < 3; k++) {
      b.vtxPos[3 * i + k] = Vec(float(k == 1), float(k == 2), float(i) * 0.01f);
      b.vtxNrm[3 * i + k] = Vec(0, 0, -1);
      // Both indexes name bone i and the weight is 1, so the vertex follows that bone alone.
      b.vtxBone[3 * i + k] = ByteVec4(Byte(i), Byte(i), 0, 0);
      b.vtxBlend[3 * i + k] = 1;
    }
    b.triInd[i] = VecI(3 * i, 3 * i + 1, 3 * i + 2);
  }
  MeshPart skinned;
  skinned.materials[0] = &mat[0];
  ASSERT_TRUE(skinned.render.create(b, MESH_ALL, false, true));
  // With a single split the checks below would pass without testing anything.
  ASSERT_GE(skinned.render.splits, 2);
  skinned.setShader(0);
  ShaderTech* t = skinned.tech[MESH_MODE_DEFERRED];
  ASSERT_NE(t, nullptr);

  Skeleton skel;
  AnimatedSkeleton anim;
  anim.skeleton = &skel;
  anim.bones.setCount(90);
  anim.root.matrix = At(0, 0, 3);
  // Bone i stands at x = i, so a matrix read back later shows which bone it came from.
  for (Int i = 0; i < 90; i++) anim.bones[i].matrix = At(float(i), 0, 3);
  DrawPart(skinned, anim);
  ASSERT_EQ(SkinnedSolidInstances.count, 1);

  TheRenderer.pass = RENDER_SOLID;
  D3D9GlResetStats(D3DDevice);
  DrawInstances();
  EXPECT_EQ(Stats().draws, uint64_t(skinned.render.splits)) << "one draw per split part";
  EXPECT_EQ(anim.drawListIndex[0], -1);
  // The first 60 matrices stand again: element i is bone i (bone 0 is the root).
  for (Int i : {0, 1, 59}) {
    GpuMatrix g;
    // A matrix takes 48 bytes, three rows of four floats, and the w of row 0 is the x position.
    // Element 59 starts at byte 2832.
    std::memcpy(&g, MainShader.MatrixOC->data + 48 * i, 48);
    EXPECT_FLOAT_EQ(g.row[0].w, BoneMatrices[i].row[0].w) << "element " << i;
  }
  // The root takes element 0 and shifts the bones by one, so element 59 holds anim.bones[58],
  // whose x is 58.
  EXPECT_FLOAT_EQ(BoneMatrices[59].row[0].w, 58);
  // TearDown deletes only the fixture's own parts, so this local one is deleted here.
  skinned.del();
}

}  // namespace
