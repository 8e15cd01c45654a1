#include <string>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "text_fixtures.h"

using namespace OE;

namespace {

struct Ase : ImportFiles {
  Mesh mesh;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;

  Bool import(const char* file = "scene.ase") {
    Bool ok = ImportASE(name(file), &mesh, &mats, &parts);
    if (ok) {
      Str fault = ImportCheck(name(file), &mesh, nullptr, nullptr, &mats, &parts);
      EXPECT_EQ(fault.length, 0) << Text(fault);
    }
    return ok;
  }
};

Vec YUp(const Vec& v) { return Vec(-v.x, v.z, -v.y); }

}  // namespace

TEST_F(Ase, MaterialsFlattenAndMapsTakeTheirSlots) {
  write("diffuse.tga", "x");
  write("generic.tga", "x");
  write("bump.tga", "x");
  write("scene.ase", std::string("*3DSMAX_ASCIIEXPORT 200\n") + AseMaterials);
  ASSERT_TRUE(import());
  ASSERT_EQ(mats.count, 6);
  const char* order[] = {"multi", "sub0", "sub1", "sub1sub0", "sub2", "plain"};
  for (Int i = 0; i < 6; i++) EXPECT_EQ(Text(mats[i].name), order[i]) << i;
  const ImportMaterial& m = mats[0];
  EXPECT_TRUE(Near(m.color, Vec4(0.5f, 0.25f, 1.0f, 0.75f)));
  EXPECT_TRUE(Near(m.specularColor, Vec(0.5f, 0.5f, 0.5f)));
  EXPECT_EQ(m.cull, 0);
  EXPECT_EQ(mats[1].cull, 1);
  // The diffuse map replaces a generic one; a generic map never replaces a diffuse one.
  EXPECT_EQ(Text(m.textures[0]), Text(name("diffuse.tga")));
  EXPECT_EQ(Text(mats[1].textures[0]), Text(name("diffuse.tga")));
  // The bump map's own bitmap stays; alone, its nested generic one fills the normal map.
  EXPECT_EQ(Text(m.textures[5]), Text(name("bump.tga")));
  EXPECT_EQ(Text(mats[4].textures[5]), Text(name("generic.tga")));
  EXPECT_EQ(mats[4].textures[1].length, 0);  // resolved against the folder: not there
  EXPECT_EQ(mesh.parts.count, 0);
  EXPECT_EQ(parts.count, 0);
}

TEST_F(Ase, ObjectsSplitBySubMaterial) {
  write("scene.ase", std::string(AseMaterials) + AseObjects);
  ASSERT_TRUE(import());
  // The quad's ids 0, 2 and 5 give three parts, then the loose and the plain object.
  ASSERT_EQ(mesh.parts.count, 5);
  ASSERT_EQ(parts.count, 5);
  Int expected[] = {1, 4, 0, -1, 5};  // sub 0, sub 2, the material itself (id 5), none, plain
  for (Int i = 0; i < 5; i++) EXPECT_EQ(parts[i], expected[i]) << i;
  EXPECT_STREQ(mesh.parts[0].name, "");
  EXPECT_STREQ(mesh.parts[3].name, "loose");
  EXPECT_EQ(mesh.parts[4].base.tris, 1);  // no sub-materials: the id is not used

  // Face 0 (id 0): positions as stored (no node transform), Z up turned to Y up (which
  // reverses the corners), v negated, the file's normals turned by the node rotation.
  const MeshBase& b = mesh.parts[0].base;
  ASSERT_EQ(b.tris, 1);  // the face naming vertex 7 is skipped
  const VecI& t = b.triInd[0];
  EXPECT_TRUE(Near(b.vtxPos[t.x], YUp(Vec(1, 1, 0))));
  EXPECT_TRUE(Near(b.vtxPos[t.y], YUp(Vec(1, 0, 0))));
  EXPECT_TRUE(Near(b.vtxPos[t.z], YUp(Vec(0, 0, 0))));
  ASSERT_TRUE(b.vtxTex0);
  EXPECT_TRUE(Near(b.vtxTex0[t.z], Vec2(0.25f, -0.75f)));
  ASSERT_TRUE(b.vtxNrm);
  // The normal before the first face normal and the fourth after it are ignored.
  EXPECT_TRUE(Near(b.vtxNrm[t.x], YUp(Vec(0, 0, 1))));
  EXPECT_TRUE(Near(b.vtxNrm[t.z], YUp(Vec(0, 0, 1))));
  const MeshBase& q = mesh.parts[1].base;  // face 1: normals (1, 0, 0) turned to (0, 1, 0)
  ASSERT_EQ(q.tris, 1);
  EXPECT_TRUE(Near(q.vtxNrm[q.triInd[0].x], YUp(Vec(0, 1, 0)))) << Show(q.vtxNrm[q.triInd[0].x]);
  // Parts without normals in the file get computed ones.
  ASSERT_TRUE(mesh.parts[3].base.vtxNrm);
  EXPECT_TRUE(Near(mesh.parts[3].base.vtxNrm[0], YUp(Vec(0, 0, 1))));

  // Part materials without a material list still get the flat indexes.
  Mesh again;
  _Memc<Int> only;
  ASSERT_TRUE(ImportASE(name("scene.ase"), &again, nullptr, &only));
  ASSERT_EQ(only.count, 5);
  for (Int i = 0; i < 5; i++) EXPECT_EQ(only[i], expected[i]) << i;
}

TEST_F(Ase, DeepNestsAndDamagedIndexes) {
  // Sub-materials 100,000 deep: read to the nesting bound, the rest passed over.
  std::string deep = "*MATERIAL_LIST { *MATERIAL 0 { *MATERIAL_NAME \"top\" ";
  for (int i = 0; i < 100000; i++) deep += "*SUBMATERIAL 0 { ";
  for (int i = 0; i < 100000; i++) deep += "} ";
  deep += "} }\n*GEOMOBJECT { *MESH { *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 1e999 0 0 }"
          " *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_FACE 1: A: -1 B: 1 C: 0 } } }\n";
  write("deep.ase", deep);
  ASSERT_TRUE(import("deep.ase"));
  EXPECT_EQ(mats.count, IMPORT_MAX_DEPTH);
  EXPECT_EQ(mesh.parts.count, 0);  // both faces skipped: a position out of range, an index below 0
  write("empty.ase", "");
  EXPECT_TRUE(import("empty.ase"));
  EXPECT_FALSE(import("missing.ase"));
}
