#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "samples.h"
#include "x_fixture.h"

using namespace OE;

namespace {

struct XImport : ImportFiles {
  Mesh mesh;
  Skeleton skel;
  _Memc<ImportAnimation> anims;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;

  Bool import(const std::vector<Byte>& bytes, const char* file = "model.x") {
    writeBytes(file, bytes);
    return importFile(name(file));
  }
  Bool importFile(const Str& n) {
    Bool ok = ImportX(n, &mesh, &skel, &anims, &mats, &parts);
    if (ok) {
      Str fault = ImportCheck(n, &mesh, &skel, &anims, &mats, &parts);
      EXPECT_EQ(fault.length, 0) << Text(fault);
    }
    return ok;
  }
  std::string describe() { return Text(ImportDescribe(&mesh, &skel, &anims, &mats, &parts)); }
};

std::string BoneOf(const Mesh& m, Byte index) { return index ? m.boneName(index - 1) : "-"; }

Int At(const MeshBase& b, const Vec& p) {
  for (Int i = 0; i < b.vtxs; i++)
    if (Near(b.vtxPos[i], p)) return i;
  return -1;
}

// A frame moved by (1, 0, 0) holding a mesh of a quad and two triangles; the material list
// names two materials for the first two faces (the third repeats the last id); the second
// triangle uses position 0 with another normal.
XWriter TwoMaterials() {
  XWriter w;
  w.open("Material", "Shiny").floats({0, 0, 1, 1}).floats({10}).floats({1, 1, 1}).floats({0, 0, 0});
  w.open("TextureFilename").str("blue.png").close().close();
  w.open("Frame", "Body").matrix("FrameTransformMatrix", XTranslation(1, 0, 0));
  w.open("Mesh", "box").ints({5}).floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1});
  w.ints({3, 4, 0, 1, 2, 3, 3, 0, 1, 4, 3, 0, 4, 3});
  w.open("MeshNormals").ints({2}).floats({0, 0, 1, 0, 1, 0});
  w.ints({3, 4, 0, 0, 0, 0, 3, 0, 0, 0, 3, 1, 1, 1}).close();
  w.open("MeshTextureCoords").ints({5}).floats({0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f}).close();
  w.open("MeshMaterialList").ints({2, 2, 0, 1});
  w.open("Material").floats({1, 0, 0, 1}).floats({0}).floats({0, 0, 0}).floats({0, 0, 0}).close();
  w.ref("Shiny").close();
  w.close().close();
  return w;
}

}  // namespace

TEST_F(XImport, UnskinnedMeshWithTwoMaterials) {
  write("blue.png", "x");
  ASSERT_TRUE(import(TwoMaterials().file("txt ")));
  // Two parts of the mesh's name, each with its own copy of its material.
  ASSERT_EQ(mesh.parts.count, 2) << describe();
  EXPECT_STREQ(mesh.parts[0].name, "box");
  EXPECT_STREQ(mesh.parts[1].name, "box");
  ASSERT_EQ(parts.count, 2);
  EXPECT_EQ(parts[0], 0);
  EXPECT_EQ(parts[1], 1);
  ASSERT_EQ(mats.count, 2);
  EXPECT_EQ(Text(mats[0].name), "0");  // no name, no texture
  EXPECT_TRUE(Near(mats[0].color, Vec4(1, 0, 0, 1)));
  EXPECT_EQ(mats[1].name.length, 0);
  EXPECT_EQ(Text(mats[1].textures[0]), Text(name("blue.png")));
  EXPECT_TRUE(Near(mats[1].color, Vec4(0, 0, 1, 1)));

  // The quad fanned into two triangles, placed by the frame.
  const MeshBase &a = mesh.parts[0].base, &b = mesh.parts[1].base;
  EXPECT_EQ(a.tris, 2);
  EXPECT_EQ(b.tris, 2);  // the third face repeats the last id
  EXPECT_EQ(a.triId, nullptr);
  Int corner = At(a, Vec(2, 1, 0));
  ASSERT_GE(corner, 0) << describe();
  EXPECT_TRUE(Near(a.vtxTex0[corner], Vec2(1, 1)));
  // Position 0 with its two normals: two vertices in the part of the faces that use both.
  std::vector<Vec> normals;
  for (Int i = 0; i < b.vtxs; i++)
    if (Near(b.vtxPos[i], Vec(1, 0, 0))) normals.push_back(b.vtxNrm[i]);
  ASSERT_EQ(normals.size(), 2u);
  EXPECT_TRUE(Near(normals[0], Vec(0, 0, 1)) && Near(normals[1], Vec(0, 1, 0)));
  Int p0a = At(a, Vec(1, 0, 0));
  ASSERT_GE(p0a, 0);
  EXPECT_TRUE(Near(a.vtxNrm[p0a], Vec(0, 0, 1)));
  EXPECT_TRUE(skel.bones.count == 0 && anims.count == 0);
}

TEST_F(XImport, SkinsAndAnimationSets) {
  ASSERT_TRUE(import(SkinnedX().file("txt ")));
  // The first skinned container in the walk gives the skeleton.
  ASSERT_EQ(skel.bones.count, 2) << describe();
  EXPECT_STREQ(skel.bones[0].name, "Bone1");
  EXPECT_STREQ(skel.bones[1].name, "Bone2");
  EXPECT_EQ(skel.bones[0].parent, BONE_NONE);
  EXPECT_EQ(skel.bones[1].parent, 0);
  EXPECT_TRUE(Near(skel.bones[1].pos, Vec(0, 2, 0)));

  // Both containers' parts; the second's vertices keep naming their own bone.
  ASSERT_EQ(mesh.parts.count, 2);
  const MeshBase &a = mesh.parts[0].base, &b = mesh.parts[1].base;
  ASSERT_TRUE(a.vtxBone && b.vtxBone);
  EXPECT_EQ(BoneOf(mesh, a.vtxBone[0].x), "Bone1");
  EXPECT_EQ(BoneOf(mesh, a.vtxBone[0].y), "Bone2");
  EXPECT_NEAR(a.vtxBlend[0], 0.5f, 1e-5f);
  EXPECT_EQ(BoneOf(mesh, b.vtxBone[0].x), "Bone2");
  EXPECT_GE(At(b, Vec(6, 0, 0)), 0);

  // Every container's animations, each container's from its last set to its first.
  // The second skin has no bone the "still" set moves: that set gives it nothing.
  ASSERT_EQ(anims.count, 3);
  const char* names[] = {"still", "wave", "wave"};
  for (Int i = 0; i < 3; i++) EXPECT_EQ(Text(anims[i].name), names[i]) << i;
  const Animation &stillA = anims[0].animation, &waveA = anims[1].animation, &waveB = anims[2].animation;
  // Played once: not looped, as long as its period (100 ticks at 100 per second).
  EXPECT_FALSE(waveA.loop());
  EXPECT_FLOAT_EQ(waveA.length, 1.0f);
  EXPECT_TRUE(stillA.loop());
  EXPECT_FLOAT_EQ(stillA.length, 0.5f);

  // Only the root bone of each skin gets position keys: Bone1 in the first, Bone2 (whose
  // parent is no bone of it) in the second.
  const AnimKeys& bone1 = waveA.bones[waveA.findBoneI("Bone1")].keys;
  const AnimKeys& bone2 = waveA.bones[waveA.findBoneI("Bone2")].keys;
  EXPECT_EQ(bone1.poss.count, 2);
  EXPECT_EQ(bone2.poss.count, 0);
  EXPECT_EQ(waveB.bones[waveB.findBoneI("Bone2")].keys.poss.count, 1);
  ASSERT_EQ(bone1.poss.count, 2);
  EXPECT_TRUE(Near(bone1.poss[0].pos, Vec(0, 0, 0))) << Show(bone1.poss[0].pos);
  EXPECT_TRUE(Near(bone1.poss[1].pos, Vec(0, 1, 0))) << Show(bone1.poss[1].pos);

  // Each set's own poses: wave turns Bone1 from rest to 90 degrees about z, still holds 45.
  auto turn = [&](const AnimKeys& k, Int key) {
    const Orientation& o = k.orns[key].orn;
    EXPECT_NEAR(o.dir.z, 0, 1e-4f);
    return std::acos(std::max(-1.0f, std::min(1.0f, Dot(o.dir, skel.bones[0].dir)))) * 180 / float(M_PI);
  };
  ASSERT_EQ(bone1.orns.count, 2);
  EXPECT_NEAR(turn(bone1, 0), 0, 0.01f);
  EXPECT_NEAR(turn(bone1, 1), 90, 0.01f);
  EXPECT_FLOAT_EQ(bone1.orns[1].time, 1.0f);
  const AnimKeys& still1 = stillA.bones[stillA.findBoneI("Bone1")].keys;
  ASSERT_EQ(still1.orns.count, 2);
  EXPECT_NEAR(turn(still1, 0), 45, 0.01f);
  EXPECT_FLOAT_EQ(still1.orns[1].time, 0.5f);
  // Bone2 relative to its animated parent: at rest its own orientation under Bone1's.
  ASSERT_EQ(bone2.orns.count, 2);
  Orientation rel = skel.bones[1];
  rel.div(Matrix3(skel.bones[0]));
  EXPECT_TRUE(Near(bone2.orns[0].orn.dir, rel.dir) && Near(bone2.orns[0].orn.perp, rel.perp))
      << Show(bone2.orns[0].orn.dir);
}

// The same file in text, binary and compressed forms (blocks small enough to chain
// dictionaries) gives the same import.
TEST_F(XImport, TheThreeFormsImportAlike) {
  std::string first;
  for (const char* form : {"txt ", "bin ", "tzip", "bzip"}) {
    SCOPED_TRACE(form);
    for (size_t block : {size_t(32768), size_t(200)}) {
      ASSERT_TRUE(import(SkinnedX().file(form, block)));
      std::string d = describe();
      if (first.empty()) first = d;
      EXPECT_EQ(d, first);
    }
  }
  EXPECT_NE(first.find("Bone2"), std::string::npos);

  REQUIRE_SAMPLES();
  std::string cube;
  for (const char* f : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
    SCOPED_TRACE(f);
    std::string path;
    for (const std::string& p : SampleFiles("x"))
      if (p.size() > std::strlen(f) && p.compare(p.size() - std::strlen(f), std::string::npos, f) == 0) path = p;
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(importFile(EngineName(path)));
    std::string d = describe();
    if (cube.empty()) cube = d;
    EXPECT_EQ(d, cube);
  }
  EXPECT_NE(cube.find("24 vertices, 12 triangles"), std::string::npos) << cube;
}

TEST_F(XImport, DamagedFilesFail) {
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  };
  std::vector<Case> cases;
  auto meshFile = [](unsigned count, unsigned face, unsigned normalFace, unsigned weight) {
    XWriter w;
    w.open("Frame", "F").open("Mesh").ints({count}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, face});
    w.open("MeshNormals").ints({1}).floats({0, 0, 1}).ints({1, 3, 0, 0, normalFace}).close();
    w.open("SkinWeights").str("F").ints({1, weight}).floats({1}).floats(XTranslation(0, 0, 0)).close();
    w.close().close();
    return w.file("txt ");
  };
  cases.push_back({"vertex count of 4,000,000,000", meshFile(4000000000u, 2, 0, 0)});
  cases.push_back({"face index", meshFile(3, 3, 0, 0)});
  cases.push_back({"normal-face index", meshFile(3, 2, 1, 0)});
  cases.push_back({"skin-weight vertex", meshFile(3, 2, 0, 3)});
  {
    XWriter w;
    w.open("Frame", "Loop").ref("Loop").close();
    cases.push_back({"self-reference", w.file("txt ")});
  }
  {
    std::string deep = "xof 0303txt 0032\n";
    for (int i = 0; i < 100000; i++) deep += "Frame {\n";
    cases.push_back({"100,000-deep nest", std::vector<Byte>(deep.begin(), deep.end())});
  }
  {
    std::vector<Byte> z = SkinnedX().file("bzip");
    z[30] ^= 0x5A;
    cases.push_back({"corrupt block", z});
    z = SkinnedX().file("bzip");
    z[16] += 4;  // a total size past what the blocks hold
    cases.push_back({"total size", z});
    z = SkinnedX().file("bzip");
    z[22] = 'X';
    cases.push_back({"block mark", z});
  }
  {
    XWriter w;
    std::vector<std::pair<std::string, float>> bones;
    for (int i = 0; i < 300; i++) bones.push_back({"b" + std::to_string(i), 0});
    w.open("Frame", "F");
    XSkinnedMesh(w, "many", bones);
    w.close();
    cases.push_back({"300 skin bones", w.file("bin ")});
  }
  {
    std::vector<Byte> b = SkinnedX().file("bin ");
    b.resize(b.size() - 7);
    cases.push_back({"binary cut short", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("model.x", c.bytes);
    EXPECT_FALSE(ImportX(name("model.x"), &mesh, &skel, &anims, &mats, &parts));
  }
}

// An animation the hierarchy cannot take (a rotation key of three values) leaves the single
// mesh: every mesh of the file placed by its frames, joined into one part without material.
TEST_F(XImport, FallbackJoinsTheMeshes) {
  XWriter w;
  for (float x : {0.0f, 10.0f}) {
    w.open("Frame", x ? "Right" : "Left").matrix("FrameTransformMatrix", XTranslation(x, 0, 0));
    w.open("Mesh").ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2}).close();
    w.close();
  }
  w.open("AnimationSet", "bad").open("Animation").ref("Left");
  w.open("AnimationKey").ints({0, 1, 0, 3}).floats({1, 0, 0}).close();
  w.close().close();
  ASSERT_TRUE(import(w.file("txt ")));
  ASSERT_EQ(mesh.parts.count, 1);
  const MeshBase& b = mesh.parts[0].base;
  EXPECT_EQ(b.tris, 2);
  EXPECT_GE(At(b, Vec(11, 0, 0)), 0);
  EXPECT_GE(At(b, Vec(1, 0, 0)), 0);
  ASSERT_TRUE(b.vtxNrm);
  ASSERT_EQ(parts.count, 1);
  EXPECT_EQ(parts[0], -1);
  EXPECT_EQ(mats.count + skel.bones.count + anims.count, 0);
}

// The package's skinned files give bones, vertex weights and their animation sets.
TEST_F(XImport, SkinnedSamples) {
  REQUIRE_SAMPLES();
  int skinned = 0;
  for (const std::string& path : SampleFiles("x")) {
    bool animated = path.find("anim_test") != std::string::npos || path.find("BCN_") != std::string::npos ||
                    path.find("Testwuson") != std::string::npos;
    if (!animated) continue;
    SCOPED_TRACE(path);
    skinned++;
    ASSERT_TRUE(importFile(EngineName(path)));
    EXPECT_GT(skel.bones.count, 3);
    ASSERT_GT(mesh.parts.count, 0);
    EXPECT_TRUE(mesh.parts[0].base.vtxBone && mesh.parts[0].base.vtxBlend);
    EXPECT_GT(anims.count, 0) << describe();
  }
  EXPECT_EQ(skinned, 3);
}
