#include <string>
#include <vector>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "skin_fixture.h"

using namespace OE;

namespace {

struct B3d : ImportFiles {
  Mesh mesh;
  Skeleton skel;
  Animation anim;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;

  Bool import(const std::vector<Byte>& bytes) {
    writeBytes("model.b3d", bytes);
    Bool ok = ImportB3D(name("model.b3d"), &mesh, &skel, &anim, &mats, &parts);
    if (ok) {
      _Memc<ImportAnimation> list;
      list.addNew()->animation = anim;
      Str fault = ImportCheck(name("model.b3d"), &mesh, &skel, anim.is() ? &list : nullptr, &mats, &parts);
      EXPECT_EQ(fault.length, 0) << Text(fault);
    }
    return ok;
  }
};

std::string BoneOf(const Mesh& m, Byte index) { return index ? m.boneName(index - 1) : "-"; }

}  // namespace

TEST_F(B3d, PartsBrushesAndBones) {
  for (const char* t : {"wall.png", "wall_lightmap.png", "Leaf.png", "grass_LM.png", "detail.png"}) write(t, "x");
  ASSERT_TRUE(import(SkinnedB3d(false).b));

  // Two triangle sets: two parts of the node's name, each with only the vertices it uses,
  // placed by the node's world matrix.
  ASSERT_EQ(mesh.parts.count, 2);
  EXPECT_STREQ(mesh.parts[0].name, "model");
  EXPECT_STREQ(mesh.parts[1].name, "model");
  ASSERT_EQ(parts.count, 2);
  EXPECT_EQ(parts[0], 0);
  EXPECT_EQ(parts[1], 2);
  const MeshBase &a = mesh.parts[0].base, &b = mesh.parts[1].base;
  ASSERT_EQ(a.vtxs, 3);
  ASSERT_EQ(b.vtxs, 3);
  EXPECT_TRUE(Near(a.vtxPos[a.triInd[0].y], Vec(11, 0, 0))) << Show(a.vtxPos[a.triInd[0].y]);
  EXPECT_TRUE(Near(b.vtxPos[b.triInd[0].z], Vec(10, 1, 0)));
  EXPECT_TRUE(Near(a.vtxNrm[0], Vec(0, 0, 1)));
  // Set 0 is the file's first set; the glow brush's only texture uses the second set, so its
  // part has the sets exchanged.
  for (Int i = 0; i < 3; i++) {
    EXPECT_EQ(a.vtxTex0[i].y, 0) << i;
    EXPECT_EQ(b.vtxTex0[i].x, 0) << i;
  }

  // Bones in tree order, the hand under the plain node parented to the root bone.
  ASSERT_EQ(skel.bones.count, 2);
  EXPECT_STREQ(skel.bones[0].name, "rootbone");
  EXPECT_STREQ(skel.bones[1].name, "hand");
  EXPECT_EQ(skel.bones[0].parent, BONE_NONE);
  EXPECT_EQ(skel.bones[1].parent, 0);
  EXPECT_TRUE(Near(skel.bones[1].pos, Vec(10, 3, 1)));
  EXPECT_TRUE(Near(skel.bones[0].dir, Vec(0, 1, 0)));
  EXPECT_TRUE(Near(skel.bones[0].perp, Vec(0, 0, -1)));
  // Vertex 0 the root bone, 1 the hand, 2 the root bone alone (weight 0.5); vertex 99 of the
  // weights is dropped.
  EXPECT_EQ(BoneOf(mesh, a.vtxBone[a.triInd[0].x].x), "rootbone");
  EXPECT_EQ(BoneOf(mesh, a.vtxBone[a.triInd[0].y].x), "hand");
  EXPECT_EQ(BoneOf(mesh, a.vtxBone[a.triInd[0].z].x), "rootbone");

  // Brushes: the light map moved second (score 14 against 0), kept second (0 against 1),
  // fx 16 no culling, fx 1 full-bright, an alpha texture.
  ASSERT_EQ(mats.count, 3);
  EXPECT_EQ(Text(mats[0].name), "stone");
  EXPECT_EQ(Text(mats[0].textures[0]), Text(name("wall.png")));
  EXPECT_EQ(Text(mats[0].textures[4]), Text(name("wall_lightmap.png")));
  EXPECT_TRUE(Near(mats[0].specularColor, Vec(0.25f, 0.25f, 0.25f)));
  EXPECT_EQ(mats[0].cull, 1);
  EXPECT_EQ(mats[0].technique, 0u);
  EXPECT_EQ(Text(mats[1].textures[0]), Text(name("Leaf.png")));
  EXPECT_EQ(Text(mats[1].textures[4]), Text(name("grass_LM.png")));
  EXPECT_EQ(mats[1].cull, 0);
  EXPECT_EQ(mats[1].technique, 1u);
  EXPECT_TRUE(Near(mats[1].color, Vec4(0, 1, 0, 0.9f)));
  EXPECT_TRUE(Near(mats[1].lightColor, Vec(0, 0, 0)));
  EXPECT_TRUE(Near(mats[2].lightColor, Vec(1, 1, 1)));
  EXPECT_EQ(mats[2].textures[4].length, 0);
}

// Keys of the rest pose give the bones' own orientations and no move; times stay frame
// numbers without ANIM and become seconds with it.
TEST_F(B3d, AnimationKeys) {
  struct Case {
    bool anim;
    float length, rootTime, handTime;
  } cases[] = {{false, 5, 5, 3}, {true, 0.5f, 0.25f, 0.15f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anim);
    ASSERT_TRUE(import(SkinnedB3d(c.anim).b));
    EXPECT_FLOAT_EQ(anim.length, c.length);
    Int r = anim.findBoneI("rootbone"), h = anim.findBoneI("hand");
    ASSERT_GE(r, 0);
    ASSERT_GE(h, 0);
    const AnimKeys &root = anim.bones[r].keys, &hand = anim.bones[h].keys;
    ASSERT_EQ(root.poss.count, 1);
    ASSERT_EQ(root.orns.count, 1);
    ASSERT_EQ(hand.orns.count, 1);
    ASSERT_EQ(hand.poss.count, 1);
    EXPECT_FLOAT_EQ(root.poss[0].time, c.rootTime);
    EXPECT_FLOAT_EQ(root.orns[0].time, 0);
    EXPECT_FLOAT_EQ(hand.orns[0].time, c.handTime);
    EXPECT_TRUE(Near(root.poss[0].pos, Vec(0, 0, 0)));
    EXPECT_TRUE(Near(hand.poss[0].pos, Vec(0, 0, 0)));
    const SkelBone &rb = skel.bones[0], &hb = skel.bones[1];
    EXPECT_TRUE(Near(root.orns[0].orn.dir, rb.dir) && Near(root.orns[0].orn.perp, rb.perp));
    Orientation rel = hb;
    rel.div(Matrix3(rb));
    EXPECT_TRUE(Near(hand.orns[0].orn.dir, rel.dir) && Near(hand.orns[0].orn.perp, rel.perp))
        << Show(hand.orns[0].orn.dir) << Show(rel.dir);
  }
}

TEST_F(B3d, DamagedFiles) {
  std::vector<Byte> good = SkinnedB3d(true).b;
  // The size field of the first chunk (TEXS) at 12, the model node's at a search.
  auto sizeAt = [&](std::vector<Byte> b, size_t at, unsigned v) {
    LeBytes s;
    s.u32(v);
    std::copy(s.b.begin(), s.b.end(), b.begin() + long(at));
    return b;
  };
  // Negative and overlong sizes are held to the enclosing chunk: the walk goes on.
  for (unsigned v : {0xFFFFFFF0u, 4000000000u, 100000u}) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(import(sizeAt(good, 16, v)));
  }

  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"tag", sizeAt(good, 0, 0x42423344u)});  // "BB3D" spelt backwards
  // A triangle naming vertex 5 of five.
  {
    LeBytes vrts, tris, mesh;
    vrts.i32(0).i32(0).i32(0);
    for (int i = 0; i < 5; i++) vrts.f32(0).f32(0).f32(float(i));
    tris.i32(0).i32(0).i32(1).i32(5);
    mesh.i32(-1).add(B3dChunk("VRTS", vrts)).add(B3dChunk("TRIS", tris));
    cases.push_back({"triangle vertex", B3dFile(B3dChunk("NODE", B3dNodeHead("n", Vec(0, 0, 0)).add(B3dChunk("MESH", mesh)))).b});
  }
  // 100,000 nested nodes.
  {
    const int depth = 100000;
    LeBytes head = B3dNodeHead("", Vec(0, 0, 0));
    std::vector<Byte> b;
    size_t total = depth * (8 + head.b.size());
    for (int d = 0; d < depth; d++) {
      LeBytes h;
      h.text("NODE", 4).i32(int(total - d * (8 + head.b.size()) - 8));
      b.insert(b.end(), h.b.begin(), h.b.end());
      b.insert(b.end(), head.b.begin(), head.b.end());
    }
    cases.push_back({"deep nest", B3dFile(LeBytes{b}).b});
  }
  // 300 bones on one mesh.
  {
    LeBytes vrts, mesh;
    vrts.i32(0).i32(0).i32(0).f32(0).f32(0).f32(0);
    mesh.i32(-1).add(B3dChunk("VRTS", vrts));
    LeBytes node = B3dNodeHead("m", Vec(0, 0, 0));
    node.add(B3dChunk("MESH", mesh));
    for (int i = 0; i < 300; i++) node.add(B3dChunk("NODE", B3dNodeHead("b", Vec(0, 0, 0)).add(B3dChunk("BONE", LeBytes{}))));
    cases.push_back({"300 bones", B3dFile(B3dChunk("NODE", node)).b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("model.b3d", c.bytes);
    EXPECT_FALSE(ImportB3D(name("model.b3d"), &mesh, &skel, &anim, &mats, &parts));
  }

  // Vertex sizes beyond the chunk give no vertices, and no parts.
  LeBytes vrts, meshChunk;
  vrts.i32(1).i32(0x40000000).i32(0x40000000).f32(0).f32(0).f32(0);
  meshChunk.i32(-1).add(B3dChunk("VRTS", vrts));
  ASSERT_TRUE(import(B3dFile(B3dChunk("NODE", B3dNodeHead("n", Vec(0, 0, 0)).add(B3dChunk("MESH", meshChunk)))).b));
  EXPECT_EQ(mesh.parts.count, 0);
}
