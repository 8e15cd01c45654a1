#include <string>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "text_fixtures.h"

using namespace OE;

namespace {

struct Ogre : ImportFiles {
  Mesh mesh;
  Skeleton skel;
  Animation anim;

  Bool import(const char* file = "thing.mesh.xml") {
    Bool ok = ImportXML(name(file), &mesh, &skel, &anim);
    if (ok) {
      Str fault = ImportCheck(name(file), &mesh, &skel, nullptr, nullptr, nullptr);
      EXPECT_EQ(fault.length, 0) << Text(fault);
    }
    return ok;
  }
  std::string boneOf(Byte index) const { return index ? mesh.boneName(index - 1) : "-"; }
  Int bone(const char* n) const { return skel.findBoneI(n); }
};

}  // namespace

TEST_F(Ogre, MeshSkeletonAndFirstAnimation) {
  write("thing.mesh.xml", OgreMeshXml);
  write("thing.skeleton.xml", OgreSkeletonXml);
  ASSERT_TRUE(import());

  ASSERT_EQ(mesh.parts.count, 2);
  const MeshBase& b = mesh.parts[0].base;
  ASSERT_EQ(b.vtxs, 4);
  // Three faces by the count; the one naming vertex 9 dropped.
  ASSERT_EQ(b.tris, 2);
  EXPECT_TRUE(b.triInd[1].x == 0 && b.triInd[1].y == 2 && b.triInd[1].z == 3);
  ASSERT_TRUE(b.vtxNrm);
  EXPECT_TRUE(Near(b.vtxPos[2], Vec(1, 1, 0)));
  // The texture coordinates of the second buffer come after the vertex count: lost.
  for (Int i = 0; i < b.vtxs && b.vtxTex0; i++) EXPECT_TRUE(Near(b.vtxTex0[i], Vec2(0, 0))) << i;
  // Two sets in one buffer: the last is kept.
  const MeshBase& c = mesh.parts[1].base;
  ASSERT_TRUE(c.vtxTex0);
  EXPECT_TRUE(Near(c.vtxTex0[0], Vec2(0.7f, 0.8f)));

  // Five influences keep the four heaviest, then the two heaviest: 0.5 and 0.4.
  EXPECT_EQ(boneOf(b.vtxBone[0].x), "spine");
  EXPECT_EQ(boneOf(b.vtxBone[0].y), "b4");
  EXPECT_FLOAT_EQ(b.vtxBlend[0], 0.5f / 0.9f);
  EXPECT_EQ(boneOf(b.vtxBone[1].x), "arm");
  EXPECT_EQ(b.vtxBone[1].y, 0);
  EXPECT_EQ(b.vtxBlend[1], 1.0f);
  EXPECT_EQ(boneOf(b.vtxBone[2].x), "far");  // id 300 is bone 44
  EXPECT_EQ(b.vtxBone[3].x, 0);              // no weight: not assigned
  EXPECT_EQ(c.vtxBone, nullptr);

  // Bones by the low byte of the id; a name before the id is not taken; the cycle cut.
  ASSERT_EQ(skel.bones.count, 45);
  ASSERT_GE(bone("far"), 0);
  EXPECT_LT(bone("ignored"), 0);
  Int root = bone("root"), spine = bone("spine"), arm = bone("arm"), b3 = bone("b3"), b4 = bone("b4");
  ASSERT_GE(arm, 0);
  EXPECT_EQ(skel.bones[spine].parent, root);
  EXPECT_EQ(skel.bones[arm].parent, spine);
  EXPECT_EQ(skel.bones[b3].parent, BONE_NONE);
  EXPECT_EQ(skel.bones[b4].parent, b3);
  EXPECT_EQ(skel.bones[bone("far")].parent, BONE_NONE);
  // Model space, the bone's Y axis as its direction: the spine turned a quarter about Z
  // carries the arm's offset (0, 1, 0) to (-1, 0, 0).
  EXPECT_TRUE(Near(skel.bones[root].dir, Vec(0, 1, 0)));
  EXPECT_TRUE(Near(skel.bones[spine].dir, Vec(-1, 0, 0))) << Show(skel.bones[spine].dir);
  EXPECT_TRUE(Near(skel.bones[spine].perp, Vec(0, 0, 1)));
  EXPECT_TRUE(Near(skel.bones[arm].pos, Vec(-1, 1, 0))) << Show(skel.bones[arm].pos);

  // Only the first animation; the keyframe at 2.5 extends its length of 1; the track of a
  // missing bone is passed over; translations are not read.
  EXPECT_FLOAT_EQ(anim.length, 2.5f);
  ASSERT_EQ(anim.bones.count, 1);
  EXPECT_STREQ(anim.bones[0].name, "spine");
  const AnimKeys& k = anim.bones[0].keys;
  ASSERT_EQ(k.orns.count, 2);
  EXPECT_EQ(k.poss.count, 0);
  EXPECT_EQ(k.orns[0].time, 0.0f);  // sorted
  EXPECT_EQ(k.orns[1].time, 2.5f);
  // No turn: the spine's bind rotation in its parent's exchanged frame.
  EXPECT_TRUE(Near(k.orns[0].orn.dir, Vec(1, 0, 0))) << Show(k.orns[0].orn.dir);
  EXPECT_TRUE(Near(k.orns[0].orn.perp, Vec(0, 1, 0))) << Show(k.orns[0].orn.perp);
  EXPECT_FALSE(Near(k.orns[1].orn.dir, Vec(1, 0, 0)));

  // Through the dispatch the animation is named after the file.
  _Memc<ImportAnimation> anims;
  ASSERT_TRUE(Import(name("thing.mesh.xml"), nullptr, nullptr, &anims, nullptr, nullptr));
  ASSERT_EQ(anims.count, 1);
  EXPECT_EQ(Text(anims[0].name), "thing.mesh");
}

TEST_F(Ogre, MissingSkeletonStillGivesTheMesh) {
  write("thing.mesh.xml", OgreMeshXml);
  ASSERT_TRUE(import());
  EXPECT_EQ(mesh.parts.count, 2);
  EXPECT_EQ(skel.bones.count, 0);
  EXPECT_FALSE(anim.is());
  // Bone assignments naming no bone of a skeleton are dropped.
  const MeshBase& b = mesh.parts[0].base;
  for (Int i = 0; i < b.vtxs; i++) EXPECT_TRUE(b.vtxBone[i] == ByteVec4(0, 0, 0, 0)) << i;
  EXPECT_EQ(mesh.boneMapCount, 0);
}

TEST_F(Ogre, DamagedFiles) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  } cases[] = {
      {"no mesh element", "<skeleton><bones/></skeleton>", false},
      {"face count past the file", "<mesh><submeshes><submesh><faces count=\"4000000000\"><face v1=\"0\"/></faces></submesh></submeshes></mesh>", false},
      {"vertex count past the file", "<mesh><submeshes><submesh><geometry vertexcount=\"100000\"/></submesh></submeshes></mesh>", false},
      {"negative count", "<mesh><submeshes><submesh><faces count=\"-3\"/></submesh></submeshes></mesh>", false},
      {"faces without vertices", "<mesh><submeshes><submesh><faces count=\"1\"><face v1=\"0\" v2=\"0\" v3=\"0\"/></faces></submesh></submeshes></mesh>", true},
      {"vertices without positions", "<mesh><submeshes><submesh><geometry vertexcount=\"1\"><vertexbuffer normals=\"true\"><vertex/></vertexbuffer></geometry></submesh></submeshes></mesh>", true},
      {"position not a number", "<mesh><submeshes><submesh><geometry vertexcount=\"1\"><vertexbuffer positions=\"true\"><vertex><position x=\"1e999\"/></vertex></vertexbuffer></geometry></submesh></submeshes></mesh>", false},
  };
  for (const Case& c : cases) {
    write("bad.xml", c.text);
    EXPECT_EQ(bool(import("bad.xml")), c.ok) << c.what;
  }
  EXPECT_FALSE(import("missing.xml"));
}
