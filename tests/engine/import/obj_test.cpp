#include <unistd.h>

#include <cmath>
#include <string>

#include "engine/core/file_system.h"
#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "engine/math/triangle.h"
#include "import_fixture.h"

using namespace OE;

using Obj = ImportFiles;

namespace {

struct ObjResult {
  _Memc<MeshBase> parts;
  _Memc<ImportMaterial> mats;
  _Memc<Int> partMats;

  Bool read(const Str& name) { return ImportOBJParts(name, &parts, &mats, &partMats); }
};

float Area(const MeshBase& b, const VecI& t) {
  return GetNormalU(b.vtxPos[t.x], b.vtxPos[t.y], b.vtxPos[t.z]).length() / 2;
}

}  // namespace

TEST_F(Obj, CornerFormsTexturesNormalsAndMirror) {
  // Nine positions, texture coordinates and normals: corner 1/2/3 takes position 1, texture
  // coordinate 2 and normal 3.
  std::string s;
  for (int i = 1; i <= 9; i++) {
    s += "v " + std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
    s += "vt 0.25 0." + std::to_string(i) + "\n";
    s += "vn 0 " + std::to_string(i) + " 1\n";
  }
  // One tab separates corners; a second one ends the list.
  write("c.obj", s + "f 1/2/3 4/5/6 7/8/9\nf 1//3 2//3\t3//3\nf 4 5 6\t\t7\n");
  ObjResult r;
  ASSERT_TRUE(r.read(name("c.obj")));
  ASSERT_EQ(r.parts.count, 1);
  const MeshBase& b = r.parts[0];
  ASSERT_EQ(b.tris, 3);
  ASSERT_EQ(b.quads, 0);
  ASSERT_TRUE(b.vtxNrm && b.vtxTex0);
  // Corners keep their order as vertices; x is mirrored, v becomes 1 - v.
  Vec n3(0, 3, 1), n6(0, 6, 1);
  n3.normalize();
  n6.normalize();
  EXPECT_TRUE(Near(b.vtxPos[0], Vec(-1, 1, 0)));
  EXPECT_NEAR(b.vtxTex0[0].y, 1 - 0.2f, 1e-6f);
  EXPECT_TRUE(Near(b.vtxNrm[0], n3));
  EXPECT_TRUE(Near(b.vtxPos[1], Vec(-4, 16, 0)));
  EXPECT_TRUE(Near(b.vtxNrm[1], n6));
  EXPECT_TRUE(Near(b.vtxPos[2], Vec(-7, 49, 0)));
  EXPECT_NEAR(b.vtxTex0[2].y, 1 - 0.8f, 1e-6f);
  // 1//3: no texture coordinate (zero), normal 3 for all three corners.
  VecI t = b.triInd[1];
  for (int c = 0; c < 3; c++) {
    Int v = (&t.x)[c];
    EXPECT_EQ(b.vtxTex0[v].x, 0);
    EXPECT_EQ(b.vtxTex0[v].y, 0);
    EXPECT_TRUE(Near(b.vtxNrm[v], n3));
  }
  // Mirroring reverses the winding: the face turns the way the mirrored corners do not.
  Vec mirrored = GetNormalU(Vec(-1, 1, 0), Vec(-4, 16, 0), Vec(-7, 49, 0));
  VecI f0 = b.triInd[0];
  Vec got = GetNormalU(b.vtxPos[f0.x], b.vtxPos[f0.y], b.vtxPos[f0.z]);
  EXPECT_LT(Dot(got, mirrored), 0);
}

TEST_F(Obj, PolygonsAreSplitAgainstTheirNormal) {
  write("p.obj",
        "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 1 1 0\nv 0 2 0\n"  // concave at corner 4
        "v 0 0 1\nv 2 0 1\nv 3 1 1\nv 1 3 1\nv -1 1 1\n"  // convex
        "v 0 0 2\nv 1 0 2\nv 1 1 2\nv 0 1 2\n"
        "f 1 2 3 4 5\nf 6 7 8 9 10\nf 11 12 13 14\nvt 0.25 0.75\n");
  ObjResult r;
  ASSERT_TRUE(r.read(name("p.obj")));
  ASSERT_EQ(r.parts.count, 1);
  const MeshBase& b = r.parts[0];
  EXPECT_EQ(b.quads, 1) << "four corners stay one quad";
  ASSERT_EQ(b.tris, 6) << "each pentagon becomes three triangles";
  // The concave pentagon: no triangle of zero area (a fan from corner 1 would make one) and
  // the triangles cover its area exactly once.
  float concave = 0;
  for (int i = 0; i < 3; i++) {
    float a = Area(b, b.triInd[i]);
    EXPECT_GT(a, 0.01f) << i;
    concave += a;
  }
  EXPECT_NEAR(concave, 3, 1e-4f);
  ASSERT_TRUE(b.vtxNrm) << "no vn lines: normals computed";
  EXPECT_NEAR(std::fabs(b.vtxNrm[0].z), 1, 1e-4f);
  EXPECT_TRUE(b.vtxTex0);
  // The corners of one face share positions: welded into one vertex per position.
  EXPECT_EQ(b.vtxs, 14);
  write("notex.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  ObjResult n;
  ASSERT_TRUE(n.read(name("notex.obj")));
  EXPECT_EQ(n.parts[0].vtxTex0, nullptr);
  EXPECT_EQ(n.mats.count, 0);
  ASSERT_EQ(n.partMats.count, 1);
  EXPECT_EQ(n.partMats[0], -1);
}

TEST_F(Obj, TextureCoordinateAndWeld) {
  write("t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0.25 0.75\nf 1/1 2/1 3/1\nf 2/1 4/1 3/1\n");
  ObjResult r;
  ASSERT_TRUE(r.read(name("t.obj")));
  const MeshBase& b = r.parts[0];
  EXPECT_EQ(b.vtxs, 4) << "six corners, four distinct vertices";
  EXPECT_EQ(b.vtxTex0[0].x, 0.25f);
  EXPECT_EQ(b.vtxTex0[0].y, 0.25f);
}

TEST_F(Obj, PartsFollowGroupsAndMaterials) {
  write("a.mtl", "newmtl red\nKd 1 0 0\nnewmtl green\n");
  write("b.mtl", "newmtl red\nKd 0 0 1\n");
  write("g.obj",
        "mtllib a.mtl\nmtllib b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "g one\nusemtl red\nf 1 2 3\n"
        "g two\nusemtl green\nf 1 2 3\n"   // g starts a part; usemtl on it only sets its material
        "usemtl nothing\nf 1 2 3\n"        // an unknown name: -1, new part
        "usemtl red\ng last\n");            // after the last face: one empty part
  ObjResult r;
  ASSERT_TRUE(r.read(name("g.obj")));
  ASSERT_EQ(r.mats.count, 3);
  EXPECT_EQ(Text(r.mats[2].name), "red");
  EXPECT_EQ(r.mats[2].color.z, 1) << "the later file's red";
  std::vector<int> want = {2, 1, -1, 2};
  ASSERT_EQ(r.partMats.count, 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(r.partMats[i], want[i]) << i;
  EXPECT_EQ(r.parts.count, 4);
  EXPECT_EQ(r.parts[3].tris, 0);

  // Without a material list the parts still follow, with the index left at -1.
  _Memc<MeshBase> parts;
  _Memc<Int> pm;
  ASSERT_TRUE(ImportOBJParts(name("g.obj"), &parts, nullptr, &pm));
  EXPECT_EQ(pm.count, 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(pm[i], -1);
}

TEST_F(Obj, MaterialLibraryKeysAndTextures) {
  for (const char* t : {"my wood.tga", "bump.tga", "spec.tga", "glow.tga"}) write(t, "x");
  write("m.mtl",
        "# comment\nKd 1 1 1\n"  // before any material: ignored
        "newmtl Bark Dark\n  KD 0.5 0.25 0.125\nKe 0.1 0.2 0.3\nKs 0.4 0.5 0.6\nd 0.5\n"
        "map_Kd my wood.tga\nmap_bump -bm 0.5 bump.tga\nmap_Ks spec.tga\nmap_Ke glow.tga\n");
  _Memc<ImportMaterial> mats;
  ImportMTL(name("m.mtl"), mats);
  ASSERT_EQ(mats.count, 1);
  const ImportMaterial& m = mats[0];
  EXPECT_EQ(Text(m.name), "Bark Dark");
  EXPECT_EQ(m.color.x, 0.5f);
  EXPECT_EQ(m.color.z, 0.125f);
  EXPECT_EQ(m.color.w, 1);
  EXPECT_TRUE(Near(m.lightColor, Vec(0.1f, 0.2f, 0.3f)));
  EXPECT_TRUE(Near(m.specularColor, Vec(0.4f, 0.5f, 0.6f)));
  EXPECT_EQ(Text(m.textures[0]), dir / "my wood.tga");
  EXPECT_EQ(Text(m.textures[5]), dir / "bump.tga");
  EXPECT_EQ(Text(m.textures[6]), dir / "spec.tga");
  EXPECT_EQ(Text(m.textures[4]), dir / "glow.tga");
}

TEST_F(Obj, NamesInModelsReachNothingOutsideTheirFolders) {
  // A file outside the model's folder and the data folder, one in the current folder only,
  // and a material library outside.
  TempFolder outside;
  WriteBytes(outside / "secret.tga", {1});
  WriteBytes(outside / "evil.mtl", {'n', 'e', 'w', 'm', 't', 'l', ' ', 'e', '\n'});
  std::string cwdOnly = "oe-import-cwd-only-" + std::to_string(getpid()) + ".tga";
  WriteBytes(cwdOnly, {1});
  Str oldData = GetDataFolder();
  SetDataFolder(u"");
  std::string climb = "../../../../../../.." + outside.path + "/secret.tga";
  write("m.mtl", "newmtl a\nmap_Kd " + outside.path + "/secret.tga\nmap_Ks " + climb +
                     "\nmap_Ke " + cwdOnly + "\nmap_bump sub/../b.tga\n");
  write("b.tga", "x");
  write("o.obj", "mtllib " + outside.path + "/evil.mtl\nmtllib ../../../../../.." + outside.path +
                     "/evil.mtl\nmtllib m.mtl\n");
  ObjResult r;
  ASSERT_TRUE(r.read(name("o.obj")));
  ASSERT_EQ(r.mats.count, 1) << "the outside library is not read";
  EXPECT_EQ(r.mats[0].textures[0].length, 0) << Text(r.mats[0].textures[0]);
  EXPECT_EQ(r.mats[0].textures[6].length, 0) << Text(r.mats[0].textures[6]);
  EXPECT_EQ(r.mats[0].textures[4].length, 0) << Text(r.mats[0].textures[4]);
  EXPECT_EQ(Text(r.mats[0].textures[5]), dir / "b.tga") << "inside the folder: taken";

  // The same names with a copy beside the model: its base name in the model's folder.
  write("secret.tga", "x");
  ObjResult again;
  ASSERT_TRUE(again.read(name("o.obj")));
  EXPECT_EQ(Text(again.mats[0].textures[0]), dir / "secret.tga");
  EXPECT_EQ(Text(again.mats[0].textures[6]), dir / "secret.tga");

  // The data folder is the other place a model may name.
  SetDataFolder(EngineName(outside.path));
  ObjResult data;
  ASSERT_TRUE(data.read(name("o.obj")));
  EXPECT_EQ(data.mats.count, 3) << "the library in the data folder is read, by both names";
  EXPECT_EQ(Text(data.mats[2].textures[0]), outside / "secret.tga");
  SetDataFolder(oldData);
  unlink(cwdOnly.c_str());
}
