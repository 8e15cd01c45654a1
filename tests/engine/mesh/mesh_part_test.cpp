// Mesh parts: technique selection with the material filter, materials and their order in
// base and vertex buffer, copies that copy or rebuild the render data, automatic tangents,
// component removal through a temporary read-back, and scaling.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/graphics/shader_main.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/renderer.h"
#include "mesh_shaders.h"

using namespace OE;

namespace {

std::string Name(const ShaderTech* t) { return t ? std::string(t->name.data) : std::string("null"); }

class MeshPartTest : public ::testing::Test {
 protected:
  Image tex[2];
  Material mat[4];

  void SetUp() override {
    AttachShaderDevice();
    // A fatal assertion leaves just the function it is in, so a failed device setup has to be
    // checked for here before images are created.
    if (HasFatalFailure()) return;
    for (Image& i : tex) ASSERT_TRUE(i.create(4, 4, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
    for (Material& m : mat) m.base0 = &tex[0];
  }
  // The filter lives in the global display and may point into this fixture's mat, which is
  // destroyed after each test.
  void TearDown() override { D.materialFilter = nullptr; }

  // A square of two triangles with normals, UV0 and material weights (1, 2, 3, 4 per vertex).
  static void Square(MeshPart& p) {
    p.base.create(4, 0, 2, 0, MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_MAT_WEIGHTS);
    const Vec pos[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (Int i = 0; i < 4; i++) {
      p.base.vtxPos[i] = pos[i];
      p.base.vtxNrm[i] = Vec(0, 0, 1);
      p.base.vtxTex0[i] = Vec2(pos[i].x, pos[i].y);
      p.base.vtxMaterial[i] = ByteVec4(1, 2, 3, 4);
    }
    p.base.triInd[0] = VecI(0, 1, 2);
    p.base.triInd[1] = VecI(0, 2, 3);
  }

  static std::vector<Byte> Weights(MeshRender& r) {
    std::vector<Byte> out;
    const Int ofs = r.vtxOfs(MESH_VTX_MAT_WEIGHTS);
    // A refused lock gives null; the loop then copies nothing and the result stays empty, which
    // callers can tell by its size.
    const Byte* v = r.vb.lock(BUF_LOCK_READ);
    for (Int i = 0; v && i < r.vtxs(); i++) out.insert(out.end(), v + i * r.stride() + ofs, v + i * r.stride() + ofs + 4);
    r.vb.unlock();
    return out;
  }
};

TEST_F(MeshPartTest, SetMaterialLeavesOneAndReselects) {
  MeshPart p;
  Square(p);
  for (Int i = 0; i < 4; i++) p.materials[i] = &mat[i];
  p.setRender(false);
  p.setMultiMaterial();
  ASSERT_NE(p.multiMaterial, nullptr);
  EXPECT_EQ(Name(p.tech[0]), "T031100010") << "three materials blended by the weights";
  // Setting a single material clears slots 1 to 3 and the multi-material entry, and selects
  // techniques again without a setShader call.
  p.setMaterial(&mat[2], 1);
  EXPECT_EQ(p.materials[0].material, &mat[2]);
  for (Int i = 1; i < 4; i++) EXPECT_EQ(p.materials[i].material, nullptr);
  EXPECT_EQ(p.multiMaterial, nullptr);
  EXPECT_EQ(Name(p.tech[0]), "T011100010");
  EXPECT_EQ(Name(p.tech[2]), "T01110000000");
  EXPECT_EQ(Name(p.tech[10]), "T00000");

  // With the display's material filter on a material the part does not use, nothing changes.
  D.materialFilter = &mat[3];
  p.materials[0] = &mat[0];
  p.setShader(0);
  EXPECT_EQ(Name(p.tech[0]), "T011100010");
  ShaderTech* before = p.tech[0];
  // Without base0 a fresh selection would give another technique, as the last check of this test
  // shows, so an unchanged pointer proves that the filter skipped the part.
  mat[0].base0 = nullptr;
  p.setShader(0);
  EXPECT_EQ(p.tech[0], before);
  D.materialFilter = &mat[0];
  p.setShader(0);
  EXPECT_EQ(Name(p.tech[0]), "T010100010") << "its own material: selected again";
}

TEST_F(MeshPartTest, CopyCopiesOrRebuildsTheRenderData) {
  MeshPart src;
  Square(src);
  std::strcpy(src.name, "a name of thirty-one characters!");  // 32 with the terminator
  src.flags = MESH_PART_HIDDEN;
  src.drawParam = 2;
  src.materials[0] = &mat[0];
  src.setRender(true);
  ASSERT_NE(src.render.vtxOfs(MESH_VTX_NORMAL), -1);

  MeshPart all;
  all.create(src);
  EXPECT_STREQ(all.name, "a name of thirty-one characters");
  EXPECT_EQ(all.flags, MESH_PART_HIDDEN);
  EXPECT_EQ(all.drawParam, 2.0f);
  EXPECT_EQ(all.materials[0].material, &mat[0]);
  EXPECT_EQ(all.render.flags, src.render.flags);
  EXPECT_EQ(Weights(all.render), Weights(src.render)) << "the buffers are copied";
  for (ShaderTech* t : all.tech) EXPECT_EQ(t, nullptr) << "copied render data keeps the techniques cleared";

  MeshPart noNormals;
  // A mask that removes a component the render data holds cannot be met by copying buffers, so
  // they are built anew without it, and that path does select techniques.
  noNormals.create(src, ~MESH_VTX_NORMAL);
  EXPECT_EQ(noNormals.base.vtxNrm, nullptr);
  EXPECT_EQ(noNormals.render.vtxOfs(MESH_VTX_NORMAL), -1) << "rebuilt without normals";
  EXPECT_EQ(noNormals.render.vtxs(), 4);
  EXPECT_EQ(Name(noNormals.tech[0]), "T010000010") << "and the techniques selected again";

  // The same part: only its base loses the components.
  all.create(all, ~MESH_VTX_UV0);
  // Source and target are one object here, so the render data is left alone and still has the UV0
  // that the base has lost.
  EXPECT_EQ(all.base.vtxTex0, nullptr);
  EXPECT_NE(all.render.vtxOfs(MESH_VTX_UV0), -1);
}

TEST_F(MeshPartTest, ReorderMaterialsInBaseAndVertexBuffer) {
  MeshPart p;
  Square(p);
  for (Int i = 0; i < 3; i++) p.materials[i] = &mat[i];
  p.setRender(false);
  // Both orders are their own inverse, so the test holds whether an entry names the old slot or
  // the new one.
  const Byte same[4] = {0, 1, 2, 3}, swap[4] = {1, 0, 2, 3};
  p.reorderMaterials(same);
  EXPECT_EQ(p.materials[0].material, &mat[0]);
  p.reorderMaterials(swap);
  EXPECT_EQ(p.materials[0].material, &mat[1]);
  EXPECT_EQ(p.materials[1].material, &mat[0]);
  EXPECT_EQ(p.materials[2].material, &mat[2]);
  ASSERT_NE(p.multiMaterial, nullptr);
  EXPECT_EQ(p.multiMaterial->m[0], &mat[1]) << "the multi-material entry looked up again";
  // Weights must follow their materials: (1, 2, 3, 4) becomes (2, 1, 3, 4), so mat[0] keeps weight
  // 1 although it now sits in slot 1.
  for (Int i = 0; i < 4; i++) EXPECT_EQ(p.base.vtxMaterial[i], ByteVec4(2, 1, 3, 4));
  std::vector<Byte> w = Weights(p.render);
  ASSERT_EQ(w.size(), 16u);
  // The vertex buffer holds its own copy of the weights, 4 bytes for each of 4 vertices, and has
  // to be changed in step with the base.
  for (Int i = 0; i < 4; i++) EXPECT_EQ(std::vector<Byte>(w.begin() + 4 * i, w.begin() + 4 * i + 4), (std::vector<Byte>{2, 1, 3, 4}));
}

TEST_F(MeshPartTest, AutomaticTangents) {
  struct Case {
    const char* what;
    Bool normalMap;     // base1 texture
    float normal, bump;
    Bool detail;
    Bool twisted;       // one binormal far from cross(normal, tangent)
    Bool tangents, binormals;
  };
  // A normal strength of 0.0001 counts as no normal map, and bump without a second texture asks
  // for no tangents. Binormals are kept just where cross(normal, tangent) would not reproduce
  // them.
  const Case cases[] = {
      {"flat normal value", true, 0.0001f, 0, false, false, false, false},
      {"normal map", true, 0.5f, 0, false, false, true, false},
      {"normal map, twisted frame", true, 0.5f, 0, false, true, true, true},
      {"bump without a second texture", false, 0, 0.5f, false, false, false, false},
      {"detail", false, 0, 0, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Material m;
    m.base0 = &tex[0];
    if (c.normalMap) m.base1 = &tex[1];
    m.normal = c.normal;
    m.bump = c.bump;
    if (c.detail) m.detailMap = &tex[1], m.detPower = 1;
    MeshPart p;
    Square(p);
    p.materials[0] = &m;
    if (c.twisted) {
      // The binormals computed from the texture coordinates disagree with the normals: a
      // mirrored V makes them point the other way.
      for (Int i = 0; i < 4; i++) p.base.vtxTex0[i].y = -p.base.vtxTex0[i].y;
    }
    p.setAutoTanBin();
    EXPECT_EQ(p.base.vtxTan != nullptr, c.tangents);
    EXPECT_EQ(p.base.vtxBin != nullptr, c.binormals);
  }
  MeshPart none;
  Square(none);
  none.base.include(MESH_VTX_TANGENT | MESH_VTX_BINORMAL);
  none.setAutoTanBin();
  EXPECT_EQ(none.base.vtxTan, nullptr) << "no material: no tangents";
  EXPECT_EQ(none.base.vtxBin, nullptr);
}

TEST_F(MeshPartTest, EditsThroughATemporaryReadBack) {
  MeshPart p;
  Square(p);
  p.base.include(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  for (Int i = 0; i < 4; i++) p.base.vtxBone[i] = ByteVec4(1, 2, 0, 0), p.base.vtxBlend[i] = 1;
  p.materials[0] = &mat[0];
  p.setRender(false);
  p.base.del();  // render data only
  // With the base gone, the vertices have to be read back from the buffers, stripped and built
  // again.
  p.exclude(MESH_VTX_NORMAL);
  EXPECT_EQ(p.base.vtxs, 0) << "the read-back base is dropped again";
  EXPECT_EQ(p.render.vtxOfs(MESH_VTX_NORMAL), -1);
  EXPECT_EQ(p.render.vtxs(), 4);
  EXPECT_EQ(Name(p.tech[0]), "T110000010") << "techniques selected again";
  p.retainOnly(MESH_VTX_POSITION | MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  EXPECT_EQ(p.render.vtxOfs(MESH_VTX_UV0), -1);
  EXPECT_NE(p.render.vtxOfs(MESH_VTX_BONE_INDEXES), -1);

  // Bone remapping: skeleton bone i is bone byte i + 1.
  _Memc<Byte> remap;
  // remap becomes {1, 0}. Byte 1 is bone 0, which maps to 1 and is stored as 2; byte 2 is bone 1,
  // which maps to 0 and is stored as 1. Byte 0 stands for no bone and stays, so (1, 2, 0, 0) turns
  // into (2, 1, 0, 0).
  for (Byte b : {Byte(1), Byte(0)}) *static_cast<Byte*>(remap.addNew()) = b;
  ShaderTech* before = p.tech[0];
  p.boneRemap(remap);
  EXPECT_EQ(p.base.vtxs, 0);
  MeshBase back;
  back.create(p.render);
  for (Int i = 0; i < back.vtxs; i++) EXPECT_EQ(back.vtxBone[i], ByteVec4(2, 1, 0, 0));
  EXPECT_EQ(p.tech[0], before) << "remapping selects nothing again";
}

TEST_F(MeshPartTest, ScaleAndTextureScale) {
  MeshPart p;
  Square(p);
  p.setRender(false);
  p.drawParam = 8;
  p.scale(Vec(2, -4, 1));
  // The parameter is divided by the largest absolute factor, here the 4 of y: 8 / 4 = 2.
  EXPECT_EQ(p.drawParam, 2.0f);
  Box box;
  ASSERT_TRUE(p.getBox(box));
  EXPECT_EQ(box.min.y, -4.0f);
  MeshBase back;
  back.create(p.render);
  EXPECT_TRUE(back.vtxPos[2].x == 2 && back.vtxPos[2].y == -4 && back.vtxPos[2].z == 0);
  // This flattens every position to 0, which the last check relies on; dividing the parameter by a
  // largest factor of 0 must be avoided.
  p.scale(Vec(0, 0, 0));
  EXPECT_EQ(p.drawParam, 2.0f) << "a zero scale leaves the parameter";
  p.texScale(Vec2(2, 3), 0);
  back.create(p.render);
  EXPECT_TRUE(back.vtxTex0[2].x == 2 && back.vtxTex0[2].y == 3);
  EXPECT_TRUE(p.base.vtxTex0[2].x == 2 && p.base.vtxTex0[2].y == 3);
  p.base.del();
  ASSERT_TRUE(p.getBox(box)) << "the render data's box";
  EXPECT_EQ(box.max.x, 0.0f);
}

}  // namespace
