#include <cmath>
#include <string>
#include <vector>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "skin_fixture.h"

using namespace OE;

namespace {

struct Ms3d : ImportFiles {
  Mesh mesh;
  Skeleton skel;
  Animation anim;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;

  Bool import(const Ms3dFile& f) {
    writeBytes("model.ms3d", f.bytes().b);
    Bool ok = ImportMS3D(name("model.ms3d"), &mesh, &skel, &anim, &mats, &parts);
    if (ok) {
      _Memc<ImportAnimation> list;
      list.addNew()->animation = anim;
      Str fault = ImportCheck(name("model.ms3d"), &mesh, &skel, anim.is() ? &list : nullptr, &mats, &parts);
      EXPECT_EQ(fault.length, 0) << Text(fault);
    }
    return ok;
  }
};

std::string BoneOf(const Mesh& m, Byte index) { return index ? m.boneName(index - 1) : "-"; }

}  // namespace

TEST_F(Ms3d, SkinnedGroupsMaterialsAndJoints) {
  ASSERT_TRUE(import(SkinnedMs3d()));

  // One part per group, the empty group too; material -1 read unsigned gives -1.
  ASSERT_EQ(mesh.parts.count, 2);
  EXPECT_STREQ(mesh.parts[0].name, "body");
  EXPECT_EQ(mesh.parts[1].base.tris, 0);
  ASSERT_EQ(parts.count, 2);
  EXPECT_EQ(parts[0], 0);
  EXPECT_EQ(parts[1], -1);

  // Corners as stored, no weld, mirrored in x.
  const MeshBase& b = mesh.parts[0].base;
  ASSERT_EQ(b.vtxs, 3);
  EXPECT_TRUE(Near(b.vtxPos[0], Vec(-1, 0, 0))) << Show(b.vtxPos[0]);
  EXPECT_TRUE(Near(b.vtxPos[1], Vec(0, 1, 0)));
  EXPECT_TRUE(Near(b.vtxNrm[2], Vec(0, 0, -1)));
  EXPECT_TRUE(Near(b.vtxTex0[1], Vec2(1, 0)));
  EXPECT_TRUE(Near(mesh.box.min, Vec(-1, 0, 0)) && Near(mesh.box.max, Vec(0, 1, 1)));

  // Bone id -1: no bone; 50/30/0: bones 0 (0.5) and 1 (0.3) kept of three, share 0.625.
  EXPECT_EQ(b.vtxBone[0].x, 0);
  EXPECT_EQ(b.vtxBone[0].y, 0);
  EXPECT_EQ(BoneOf(mesh, b.vtxBone[1].x), "root");
  EXPECT_EQ(BoneOf(mesh, b.vtxBone[1].y), "arm");
  EXPECT_FLOAT_EQ(b.vtxBlend[1], 0.625f);
  EXPECT_EQ(BoneOf(mesh, b.vtxBone[2].x), "arm");

  // Parents by exact-case name, only earlier joints; positions from the absolute matrices.
  ASSERT_EQ(skel.bones.count, 5);
  const Byte parents[] = {BONE_NONE, 0, BONE_NONE, BONE_NONE, BONE_NONE};
  for (Int i = 0; i < 5; i++) EXPECT_EQ(skel.bones[i].parent, parents[i]) << i;
  EXPECT_TRUE(Near(skel.bones[0].pos, Vec(-1, 2, 3)));
  EXPECT_TRUE(Near(skel.bones[1].pos, Vec(-1, 3, 3))) << Show(skel.bones[1].pos);
  EXPECT_TRUE(Near(skel.bones[0].dir, Vec(-1, 0, 0))) << Show(skel.bones[0].dir);
  EXPECT_TRUE(Near(skel.bones[1].dir, Vec(0, 1, 0))) << Show(skel.bones[1].dir);

  // Transparency as alpha; the folder's texture paths.
  ASSERT_EQ(mats.count, 1);
  EXPECT_EQ(Text(mats[0].name), "skin");
  EXPECT_TRUE(Near(mats[0].color, Vec4(1, 0, 0, 0.5f)));
  EXPECT_TRUE(Near(mats[0].specularColor, Vec(0.5f, 0.5f, 0.5f)));
  EXPECT_TRUE(Near(mats[0].lightColor, Vec(0.1f, 0.1f, 0.1f)));
  EXPECT_FALSE(anim.is());
}

// Keys of the rest pose give the bones' own orientations; a turn about z turns the root;
// times in seconds are kept through frames, and frames per second below 1 count as 1.
TEST_F(Ms3d, AnimationKeys) {
  Ms3dFile f = SkinnedMs3d();
  f.joints.resize(2);
  f.joints[0].rotKeys = {{0.5f, Vec(0, 0, 0)}, {1.0f, Vec(0, 0, 0.5f)}};
  f.joints[0].posKeys = {{0.5f, Vec(1, 0, 0)}};
  f.joints[1].rotKeys = {{0.5f, Vec(0, 0, 0)}};
  f.totalFrames = 24;
  ASSERT_TRUE(import(f));
  EXPECT_FLOAT_EQ(anim.length, 1.0f);
  ASSERT_EQ(anim.bones.count, 2);
  const AnimKeys& root = anim.bones[anim.findBoneI("root")].keys;
  const AnimKeys& arm = anim.bones[anim.findBoneI("arm")].keys;
  ASSERT_EQ(root.orns.count, 2);
  ASSERT_EQ(arm.orns.count, 1);
  EXPECT_FLOAT_EQ(root.orns[0].time, 0.5f);
  EXPECT_FLOAT_EQ(root.orns[1].time, 1.0f);

  // The rest pose: the root's world orientation, the arm's relative to the root.
  const SkelBone &r = skel.bones[0], &a = skel.bones[1];
  EXPECT_TRUE(Near(root.orns[0].orn.dir, r.dir) && Near(root.orns[0].orn.perp, r.perp))
      << Show(root.orns[0].orn.dir) << Show(root.orns[0].orn.perp);
  Orientation rel = a;
  rel.div(Matrix3(r));
  EXPECT_TRUE(Near(arm.orns[0].orn.dir, rel.dir) && Near(arm.orns[0].orn.perp, rel.perp))
      << Show(arm.orns[0].orn.dir) << Show(rel.dir);

  // Half a radian about z keeps the direction in the xy plane, half a radian from rest.
  const Vec& d = root.orns[1].orn.dir;
  EXPECT_NEAR(d.z, 0, 1e-4f);
  EXPECT_NEAR(std::acos(Dot(d, r.dir)), 0.5f, 1e-3f) << Show(d);

  ASSERT_EQ(root.poss.count, 1);
  EXPECT_TRUE(Near(root.poss[0].pos, Vec(-1, 0, 0))) << Show(root.poss[0].pos);

  // 0.25 frames per second is read as 1: 2 s stays 2 s, and 10 frames last 10 s.
  f.fps = 0.25f;
  f.totalFrames = 10;
  f.joints[0].rotKeys = {{2.0f, Vec(0, 0, 0)}};
  ASSERT_TRUE(import(f));
  EXPECT_FLOAT_EQ(anim.length, 10.0f);
  EXPECT_FLOAT_EQ(anim.bones[anim.findBoneI("root")].keys.orns[0].time, 2.0f);
}

TEST_F(Ms3d, DamagedFilesFail) {
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  };
  std::vector<Case> cases;
  auto changed = [&](const char* what, void (*change)(Ms3dFile&)) {
    Ms3dFile f = SkinnedMs3d();
    change(f);
    cases.push_back({what, f.bytes().b});
  };
  changed("identifier", [](Ms3dFile& f) { f.id = "MS3D000001"; });
  changed("version", [](Ms3dFile& f) { f.version = 3; });
  changed("triangle vertex", [](Ms3dFile& f) { f.triangles[0].v[1] = 3; });
  changed("group triangle", [](Ms3dFile& f) { f.groups[0].tris = {0, 1}; });
  // Counts and lengths of 4,000,000,000 and past the end.
  std::vector<Byte> good = SkinnedMs3d().bytes().b;
  Ms3dFile bare = SkinnedMs3d();
  bare.weights = false;
  size_t comments = bare.bytes().b.size();  // where the comments block starts
  for (unsigned value : {4000000000u, 1000u}) {
    std::vector<Byte> b = good;
    LeBytes v;
    v.u32(value);
    std::copy(v.b.begin(), v.b.end(), b.begin() + long(comments) + 4);  // the group comment count
    cases.push_back({"comment count", b});
    b = good;
    std::copy(v.b.begin(), v.b.end(), b.begin() + long(comments) + 12);  // its length
    cases.push_back({"comment length", b});
  }
  std::vector<Byte> cut(good.begin(), good.end() - 5);
  cases.push_back({"vertex weights cut short", cut});
  std::vector<Byte> joints = bare.bytes().b;
  cut.assign(joints.begin(), joints.end() - 5);
  cases.push_back({"joints cut short", cut});
  cut.assign(good.begin(), good.begin() + 40);
  cases.push_back({"triangles cut short", cut});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("model.ms3d", c.bytes);
    EXPECT_FALSE(ImportMS3D(name("model.ms3d"), &mesh, &skel, &anim, &mats, &parts));
  }
  // The fixture itself is sound, and a file that ends after its joints is whole.
  Ms3dFile f = SkinnedMs3d();
  EXPECT_TRUE(import(f));
  f.weights = false;
  EXPECT_TRUE(import(f));
}
