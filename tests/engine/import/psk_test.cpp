#include <cmath>
#include <string>
#include <vector>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "actorx_fixture.h"

using namespace OE;

namespace {

struct Psk : ImportFiles {
  Mesh mesh;
  Skeleton skel;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;

  Bool import(const PskFile& f, const char* file = "model.psk") {
    writeBytes(file, f.bytes().b);
    return importFile(file);
  }
  Bool importFile(const char* file) {
    Bool ok = ImportPSK(name(file), &mesh, &skel, &mats, &parts);
    if (ok) {
      Str fault = ImportCheck(name(file), &mesh, &skel, nullptr, &mats, &parts);
      EXPECT_EQ(fault.length, 0) << Text(fault);
    }
    return ok;
  }
  // The vertex of a part at that position (after the axis change), or -1.
  static Int At(const MeshBase& b, const Vec& p) {
    for (Int i = 0; i < b.vtxs; i++)
      if (Near(b.vtxPos[i], p)) return i;
    return -1;
  }
};

Vec YUp(const Vec& v) { return Vec(-v.x, v.z, -v.y); }

}  // namespace

TEST_F(Psk, SkinnedMeshWithPartsBonesAndLogTextures) {
  write("skin.bmp", "x");
  write("cloth.tga", "x");
  write("early.bmp", "x");
  write("X_ModelInfo_model.LOG",
        "Exporter log\n Original Bitmap: early.bmp\n   = materials =\n"
        "Original Bitmap: early.bmp\n"
        "* Index: 0\n  Original Bitmap:  C:\\art\\skin.bmp   Path: C:\\art\n"
        "* Index: 1\n original bitmap:   cloth.tga   \n* Index: 2\n* Index: 3\n");
  ASSERT_TRUE(import(SkinnedPsk()));

  // Faces of materials 0, 1 and 3: four parts, the third empty, part i with material i.
  ASSERT_EQ(mesh.parts.count, 4);
  EXPECT_EQ(mesh.parts[0].base.tris, 1);
  EXPECT_EQ(mesh.parts[1].base.tris, 1);
  EXPECT_EQ(mesh.parts[2].base.tris, 0);
  EXPECT_EQ(mesh.parts[3].base.tris, 1);
  ASSERT_EQ(parts.count, 4);
  for (Int i = 0; i < 4; i++) EXPECT_EQ(parts[i], i);

  // Positions and texture coordinates as written, Z up turned to Y up; the corners are
  // reversed, and the mirroring axis change reverses them back to the file's order.
  const MeshBase& b = mesh.parts[0].base;
  ASSERT_EQ(b.vtxs, 3);
  const VecI& t = b.triInd[0];
  EXPECT_TRUE(Near(b.vtxPos[t.x], YUp(Vec(0, 0, 0))));
  EXPECT_TRUE(Near(b.vtxPos[t.y], YUp(Vec(1, 0, 0))));
  EXPECT_TRUE(Near(b.vtxPos[t.z], YUp(Vec(0, 1, 0))));
  EXPECT_EQ(b.vtxTex0[t.z].y, 1.0f);  // v is not flipped
  ASSERT_TRUE(b.vtxNrm);
  EXPECT_TRUE(Near(mesh.box.max, Vec(0, 1, 0)) && Near(mesh.box.min, Vec(-1, 0, -1)))
      << Show(mesh.box.min) << Show(mesh.box.max);

  // The skeleton in file order: self parent cut, names trimmed, the bone along its x axis.
  ASSERT_EQ(skel.bones.count, 3);
  EXPECT_STREQ(skel.bones[1].name, "other");
  EXPECT_EQ(skel.bones[0].parent, BONE_NONE);
  EXPECT_EQ(skel.bones[1].parent, BONE_NONE);
  EXPECT_EQ(skel.bones[2].parent, 0);
  EXPECT_TRUE(Near(skel.bones[2].pos, YUp(Vec(1, 0, 0))));
  EXPECT_TRUE(Near(skel.bones[0].dir, YUp(Vec(1, 0, 0)))) << Show(skel.bones[0].dir);
  EXPECT_TRUE(Near(skel.bones[0].perp, YUp(Vec(0, 1, 0))));

  // Vertex bones name the sorted bones through the mesh's bone names: point 0 has bone 1
  // (0.75) before bone 0 (0.25); point 1 one influence, the bone twice with share 0.
  auto boneOf = [&](Byte index) { return std::string(index ? mesh.boneName(index - 1) : "-"); };
  Int v0 = At(b, YUp(Vec(0, 0, 0))), v1 = At(b, YUp(Vec(1, 0, 0))), v2 = At(b, YUp(Vec(0, 1, 0)));
  ASSERT_GE(v0, 0);
  EXPECT_EQ(boneOf(b.vtxBone[v0].x), "other");
  EXPECT_EQ(boneOf(b.vtxBone[v0].y), "root");
  EXPECT_FLOAT_EQ(b.vtxBlend[v0], 0.75f);
  EXPECT_EQ(boneOf(b.vtxBone[v1].x), "arm");
  EXPECT_EQ(boneOf(b.vtxBone[v1].y), "arm");
  EXPECT_EQ(b.vtxBlend[v1], 0.0f);
  EXPECT_EQ(b.vtxBone[v2].x, 0);  // no influence: no bone
  EXPECT_EQ(mesh.skeleton, nullptr);

  // Log bitmaps: the one with a path cut before "Path:", the one before the first index
  // ignored; names from the records.
  ASSERT_EQ(mats.count, 4);
  EXPECT_EQ(Text(mats[0].name), "skin");
  EXPECT_EQ(Text(mats[3].name), "metal");
  EXPECT_EQ(Text(mats[0].textures[0]), Text(name("skin.bmp")));
  EXPECT_EQ(Text(mats[1].textures[0]), Text(name("cloth.tga")));
  EXPECT_EQ(mats[2].textures[0].length, 0);
  EXPECT_EQ(mats[3].textures[0].length, 0);
}

TEST_F(Psk, WithoutWeightsOrLogAndWithSeams) {
  PskFile f;
  // Two faces share point 1 with different texture coordinates.
  f.points = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(1, 0, 1)};
  f.wedges = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {1, 0.5f, 0.5f}, {3, 1, 1}};
  f.faces = {{0, 1, 2, 0}, {0, 4, 3, 0}};
  f.materials = {"a"};
  ASSERT_TRUE(import(f));
  ASSERT_EQ(mesh.parts.count, 1);
  const MeshBase& b = mesh.parts[0].base;
  EXPECT_EQ(b.vtxBone, nullptr);
  EXPECT_EQ(b.vtxBlend, nullptr);
  EXPECT_EQ(b.vtxs, 5);  // point 1 twice, by its two texture coordinates
  std::vector<Int> seam;
  for (Int i = 0; i < b.vtxs; i++)
    if (Near(b.vtxPos[i], YUp(Vec(1, 0, 0)))) seam.push_back(i);
  ASSERT_EQ(seam.size(), 2u);
  EXPECT_FALSE(Near(b.vtxTex0[seam[0]], b.vtxTex0[seam[1]]));
  EXPECT_TRUE(Near(b.vtxNrm[seam[0]], b.vtxNrm[seam[1]])) << Show(b.vtxNrm[seam[0]]) << Show(b.vtxNrm[seam[1]]);
  ASSERT_EQ(parts.count, 1);
  EXPECT_EQ(parts[0], 0);
  ASSERT_EQ(mats.count, 1);
  EXPECT_EQ(mats[0].textures[0].length, 0);
}

TEST_F(Psk, DamagedFilesFail) {
  struct Case {
    const char* what;
    void (*change)(PskFile&);
  } cases[] = {
      {"face record size", [](PskFile& f) { f.sizes[2] = 14; }},
      {"bone record size", [](PskFile& f) { f.sizes[4] = 116; }},
      {"wedge point", [](PskFile& f) { f.wedges[2].point = 5; }},
      {"face wedge", [](PskFile& f) { f.faces[1].w2 = 5; }},
      {"weight point", [](PskFile& f) { f.weights[0].point = 5; }},
      {"weight bone", [](PskFile& f) { f.weights[3].bone = 3; }},
      {"negative weight bone", [](PskFile& f) { f.weights[3].bone = -1; }},
      {"point not a number", [](PskFile& f) { f.points[1].x = NAN; }},
  };
  for (const Case& c : cases) {
    PskFile f = SkinnedPsk();
    c.change(f);
    EXPECT_FALSE(import(f)) << c.what;
  }
  // A count larger than the file, and a file cut short.
  LeBytes big = SkinnedPsk().bytes();
  big.b[32 + 28] = 0xFF;  // the point count's low byte
  writeBytes("big.psk", big.b);
  EXPECT_FALSE(importFile("big.psk"));
  LeBytes cut = SkinnedPsk().bytes();
  cut.b.resize(cut.b.size() - 1);
  writeBytes("cut.psk", cut.b);
  EXPECT_FALSE(importFile("cut.psk"));
  EXPECT_FALSE(importFile("missing.psk"));
  EXPECT_EQ(mesh.parts.count, 0);
  // Empty chunks pass without their sizes being looked at.
  PskFile empty;
  empty.sizes[3] = 7;
  EXPECT_TRUE(import(empty));
}

// ---------------------------------------------------------------------------------------------
// Animations

TEST_F(ImportFiles, PsaAnimationsByInfoRecords) {
  writeBytes("walk.psa", TwoAnimationPsa().b);
  Skeleton skel;
  _Memc<ImportAnimation> anims;
  ASSERT_TRUE(ImportPSA(name("walk.psa"), &skel, &anims));
  EXPECT_EQ(ImportCheck(name("walk.psa"), nullptr, &skel, &anims, nullptr, nullptr).length, 0);
  ASSERT_EQ(skel.bones.count, 2);
  EXPECT_STREQ(skel.bones[1].name, "child");
  ASSERT_EQ(anims.count, 2);
  EXPECT_EQ(Text(anims[0].name), "bind");
  EXPECT_EQ(Text(anims[1].name), "turn");

  // Durations 1, 1, 1 at rate 30: the running frame times become seconds; durations 1, 2, 1
  // at rate 0 stay frames.
  struct Expect {
    float times[3], length;
  } expect[] = {{{0, 1 / 30.0f, 2 / 30.0f}, 2 / 30.0f}, {{0, 1, 3}, 3}};
  for (Int a = 0; a < 2; a++) {
    const Animation& anim = anims[a].animation;
    EXPECT_NEAR(anim.length, expect[a].length, 1e-6f) << a;
    ASSERT_EQ(anim.bones.count, 2) << a;
    const AnimKeys& keys = anim.bones[0].keys;
    ASSERT_EQ(keys.orns.count, 3) << a;
    ASSERT_EQ(keys.poss.count, 3) << a;
    for (Int k = 0; k < 3; k++) {
      EXPECT_NEAR(keys.orns[k].time, expect[a].times[k], 1e-6f) << a << " " << k;
      EXPECT_NEAR(keys.poss[k].time, expect[a].times[k], 1e-6f) << a << " " << k;
    }
  }

  // The bind pose gives no turn and no move: the root keeps the skeleton's orientation.
  const AnimKeys& bind = anims[0].animation.bones[0].keys;
  for (Int k = 0; k < 3; k++) {
    EXPECT_TRUE(Near(bind.orns[k].orn.dir, skel.bones[0].dir)) << Show(bind.orns[k].orn.dir) << Show(skel.bones[0].dir);
    EXPECT_TRUE(Near(bind.orns[k].orn.perp, skel.bones[0].perp));
    EXPECT_TRUE(Near(bind.poss[k].pos, Vec(0, 0, 0)));
  }
  // The second animation starts at raw frame 3: its root turns and moves.
  const AnimKeys& turn = anims[1].animation.bones[0].keys;
  EXPECT_FALSE(Near(turn.orns[0].orn.dir, skel.bones[0].dir));
  EXPECT_GT(turn.poss[2].pos.length(), 4.5f);
  EXPECT_NEAR(turn.poss[2].pos.length() - turn.poss[0].pos.length(), 2, 1e-4f);
}

TEST_F(ImportFiles, DamagedPsaFails) {
  std::vector<PsaKey> keys = PsaKeys({1});
  struct Case {
    const char* what;
    PsaInfo info;
  } cases[] = {
      {"frames past the keys", {"a", 2, 30, 4, 3}},
      {"negative first frame", {"a", 2, 30, -1, 3}},
      {"total below the bones", {"a", 1, 30, 0, 3}},
      {"negative frame count", {"a", 2, 30, 0, -2}},
      {"total past the keys", {"a", 0x7FFFFFFF, 30, 0x7FFFFFFF, 2}},
  };
  Skeleton skel;
  _Memc<ImportAnimation> anims;
  for (const Case& c : cases) {
    writeBytes("bad.psa", PsaBytes(PsaBones, {c.info}, keys).b);
    EXPECT_FALSE(ImportPSA(name("bad.psa"), &skel, &anims)) << c.what;
  }
  LeBytes wrong = PsaBytes(PsaBones, {{"a", 2, 30, 0, 3}}, keys);
  wrong.b[32 + 24] = 124;  // the bone chunk's record size
  writeBytes("size.psa", wrong.b);
  EXPECT_FALSE(ImportPSA(name("size.psa"), &skel, &anims));
  EXPECT_EQ(skel.bones.count, 0);
}
