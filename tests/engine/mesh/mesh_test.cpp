// Meshes: the LOD choice, LOD removal, boxes, copies and joins, the skeleton binding with
// bone remapping, part joining and ordering, scaling and the group box.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/app/display.h"
#include "engine/core/file_system.h"
#include "engine/graphics/material.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/camera.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "mesh_test_helpers.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

// A triangle at height z with one bone byte per vertex.
void SkinnedTri(MeshPart& p, float z, Byte b0 = 0, Byte b1 = 0, Byte b2 = 0) {
  MakeMesh(p.base, {Vec(0, 0, z), Vec(1, 0, z), Vec(0, 1, z)}, {VecI(0, 1, 2)});
  p.base.include(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  const Byte b[3] = {b0, b1, b2};
  for (Int i = 0; i < 3; i++) p.base.vtxBone[i] = ByteVec4(b[i], 0, 0, 0), p.base.vtxBlend[i] = 1;
}

void Bones(Skeleton& s, std::initializer_list<const char*> names, std::initializer_list<Byte> parents) {
  s.setBones(Int(names.size()));
  Int i = 0;
  for (const char* n : names) std::strcpy(s.bones[i++].name, n);
  i = 0;
  for (Byte p : parents) s.bones[i++].parent = p;
}

struct LodFactorScope {
  float pass = D.lodPass;
  Int mode = D.viewMode;
  Camera camera = ActiveCamera;
  ~LodFactorScope() {
    D.lodPass = pass, D.viewMode = mode;
    camera.set();
  }
};

}  // namespace

TEST(Mesh, LodChoiceByFactor) {
  LodFactorScope keep;
  Mesh m;
  m.create(1);
  EXPECT_EQ(&m.getLod(Matrix().identity()), static_cast<MeshLod*>(&m)) << "no further LODs";
  m.setLods(3);
  m.lod(1).dist = 100;
  m.lod(2).dist = 400;
  D.viewMode = 3;  // orthographic: the factor is the display's over the x axis squared
  const struct {
    float factor;
    Int lod;
  } cases[] = {{250, 1}, {50, 0}, {400, 2}, {100, 1}, {99.9f, 0}};
  for (const auto& c : cases) {
    D.lodPass = c.factor;
    EXPECT_EQ(&m.getLod(Matrix().identity()), &m.lod(c.lod)) << c.factor;
  }
  // Perspective: times the squared distance from the camera; a matrix scaled by 2 quarters it.
  D.viewMode = 0;
  Camera c;
  c.matrix.pos = Vec(0, 0, 10);  // the camera stands at z = 10
  c.set();
  D.lodPass = 1;
  Matrix at = Matrix().identity();
  at.pos = Vec(0, 0, 30);
  EXPECT_FLOAT_EQ(GetLodFactor(Vec(0, 0, 0), at), 400);
  Matrix big = at;
  big.x *= 2, big.y *= 2, big.z *= 2;
  EXPECT_FLOAT_EQ(GetLodFactor(Vec(0, 0, 0), big), 100);
  EXPECT_EQ(&m.getLod(at), &m.lod(2));
}

TEST(Mesh, LodListEditing) {
  Mesh m;
  m.create(1);
  SkinnedTri(m.parts[0], 0);
  m.addLod().setParts(2);
  m.lod(1).dist = 5;
  MeshLod& l2 = m.addLod();
  EXPECT_EQ(l2.dist, 5) << "a new LOD starts at the distance of the one before";
  l2.setParts(3);
  l2.dist = 9;
  ASSERT_EQ(m.lodCount(), 3);

  m.removeLod(0);
  ASSERT_EQ(m.lodCount(), 2);
  EXPECT_EQ(m.parts.count, 2);
  EXPECT_EQ(m.dist, 5);
  EXPECT_EQ(m.lod(1).parts.count, 3);
  EXPECT_EQ(m.lod(1).dist, 9);
  m.removeLod(2);  // beyond the count: nothing
  EXPECT_EQ(m.lodCount(), 2);
  m.removeLod(1);
  EXPECT_EQ(m.lodCount(), 1);
  EXPECT_EQ(m.parts.count, 2);
}

TEST(Mesh, BoxCopyJoinAndScale) {
  Mesh m;
  m.create(2);
  SkinnedTri(m.parts[0], 0);
  SkinnedTri(m.parts[1], 3);
  std::strcpy(m.parts[1].name, "top");
  m.setLods(2);
  m.lod(1).create(1);
  MakeMesh(m.lod(1).parts[0].base, {Vec(-50, 0, 0), Vec(0, 0, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2)});
  m.lod(1).dist = 100;
  ASSERT_TRUE(m.setBox());
  EXPECT_VEC_NEAR(m.box.min, Vec(0, 0, 0), 0);
  EXPECT_VEC_NEAR(m.box.max, Vec(1, 1, 3), 0);  // further LODs do not count
  EXPECT_VEC_NEAR(m.center, Vec(0.5f, 0.5f, 1.5f), 0);

  Mesh copy;
  copy.create(m, MESH_ALL & ~MESH_VTX_BONE_WEIGHT);
  ASSERT_EQ(copy.lodCount(), 2);
  EXPECT_EQ(copy.lod(1).dist, 100);
  EXPECT_STREQ(copy.parts[1].name, "top");
  EXPECT_TRUE(copy.parts[0].base.vtxBone);
  EXPECT_FALSE(copy.parts[0].base.vtxBlend);
  EXPECT_VEC_NEAR(copy.box.max, m.box.max, 0);
  EXPECT_FLOAT_EQ(copy.lodRatio(1, 0), (3.0f / 6 + 1.0f / 2) / 2);
  EXPECT_EQ(copy.lodRatio(2, 0), 0);

  // Joining: LOD 0 parts of every source, box of all, centre of the joined box.
  Mesh other;
  other.create(1);
  MakeMesh(other.parts[0].base, {Vec(5, 5, 5), Vec(6, 5, 5), Vec(5, 6, 5)}, {VecI(0, 1, 2)});
  other.setBox();
  Mesh both[2];
  both[0].create(m);
  both[1].create(other);
  Mesh joined;
  joined.create(both, 2);
  EXPECT_EQ(joined.lodCount(), 1);
  EXPECT_EQ(joined.parts.count, 3);
  EXPECT_VEC_NEAR(joined.box.max, Vec(6, 6, 5), 0);
  EXPECT_VEC_NEAR(joined.center, Vec(3, 3, 2.5f), 0);
  joined.create(both, 0);
  EXPECT_EQ(joined.parts.count, 0);

  // Scaling: distances by the largest factor squared, the box kept in order.
  m.scale(Vec(1, 1, -2));
  EXPECT_EQ(m.dist, 0);
  EXPECT_EQ(m.lod(1).dist, 400);
  EXPECT_VEC_NEAR(m.box.min, Vec(0, 0, -6), 0);
  EXPECT_VEC_NEAR(m.box.max, Vec(1, 1, 0), 0);
  EXPECT_VEC_NEAR(m.parts[1].base.vtxPos[0], Vec(0, 0, -6), 0);

  // Group box: only meshes with geometry count.
  MeshGroup g;
  g.addMesh().create(other, MESH_ALL);
  g.addMesh().create(1);  // an empty part
  g.meshes[1].box = Box(Vec(-100, -100, -100), Vec(0, 0, 0));
  ASSERT_TRUE(g.setBox(false));
  EXPECT_VEC_NEAR(g.box.min, Vec(5, 5, 5), 0);
  g.meshes[0].delBase();
  EXPECT_FALSE(g.setBox(true));
  EXPECT_VEC_NEAR(g.box.max, Vec(0, 0, 0), 0);
}

TEST(Mesh, SkeletonBindingRemapsByName) {
  // The mesh's vertices refer to bones a, b, c of its map (stored as index + 1, 0 the root).
  Mesh m;
  m.create(1);
  SkinnedTri(m.parts[0], 0, 1, 2, 3);
  const char* names[3] = {"a", "b", "c"};
  const Byte parents[3] = {255, 0, 1};
  m.setBoneMap(names, parents, 3);

  // Same names and order (other casing): nothing changes.
  Skeleton same;
  Bones(same, {"A", "B", "C"}, {255, 0, 1});
  m.setSkeleton(&same);
  EXPECT_EQ(m.skeleton, &same);
  EXPECT_EQ(m.parts[0].base.vtxBone[2].x, 3);
  EXPECT_STREQ(m.boneName(0), "a");

  // Reordered: every vertex follows its bone by name.
  Skeleton reordered;
  Bones(reordered, {"c", "a", "b"}, {255, 255, 1});
  m.setSkeleton(&reordered);
  EXPECT_EQ(m.parts[0].base.vtxBone[0].x, 2);  // a: 0 -> 1
  EXPECT_EQ(m.parts[0].base.vtxBone[1].x, 3);  // b: 1 -> 2
  EXPECT_EQ(m.parts[0].base.vtxBone[2].x, 1);  // c: 2 -> 0
  ASSERT_EQ(m.boneMapCount, 3);
  EXPECT_STREQ(m.boneName(0), "c");
  EXPECT_EQ(reinterpret_cast<const MeshBoneEntry*>(m.boneMap)[2].parent, 1);

  // Missing bones: "b" (parent a, earlier) takes a's new index; a missing first bone gets 255.
  Skeleton missing;
  Bones(missing, {"x", "c", "a"}, {255, 255, 0});
  m.setSkeleton(&missing);  // map c, a, b -> c = 1, a = 2, b = a's = 2
  EXPECT_EQ(m.parts[0].base.vtxBone[0].x, 3);
  EXPECT_EQ(m.parts[0].base.vtxBone[1].x, 3);
  EXPECT_EQ(m.parts[0].base.vtxBone[2].x, 2);
  Skeleton none;
  Bones(none, {"q"}, {255});
  m.setSkeleton(&none);
  for (Int i = 0; i < 3; i++) EXPECT_EQ(m.parts[0].base.vtxBone[i].x, 0) << "unknown bones fall to the root";

  // Rename, searched regardless of case.
  EXPECT_TRUE(m.renameBone("Q", "longer name"));
  EXPECT_STREQ(m.boneName(0), "longer name");
  EXPECT_FALSE(m.renameBone("x", "y"));
  Mesh copy;
  copy.create(m);
  EXPECT_STREQ(copy.boneName(0), "longer name");
  EXPECT_NE(copy.boneMap, m.boneMap);
}

TEST(Mesh, JoinAndOrderParts) {
  Material a, b, c;
  auto lod = [&](MeshLod& l) {
    l.create(4);
    SkinnedTri(l.parts[0], 0);
    SkinnedTri(l.parts[1], 1);
    SkinnedTri(l.parts[2], 2);
    l.parts[0].materials[0] = &a;
    l.parts[1].materials[0] = &b;
    l.parts[2].materials[0] = &a;
    std::strcpy(l.parts[0].name, "A");
    std::strcpy(l.parts[1].name, "B");
    std::strcpy(l.parts[2].name, "a");
    l.parts[2].flags = MESH_PART_HIDDEN;
    // part 3: no geometry, dropped by the joins by material or name
  };
  MeshLod l;
  lod(l);
  l.joinParts(true, false);
  ASSERT_EQ(l.parts.count, 2);
  EXPECT_EQ(l.parts[0].materials[0].material, &a);
  EXPECT_EQ(l.parts[0].base.tris, 2);
  EXPECT_STREQ(l.parts[0].name, "a") << "the last part of the group gives its parameters";
  EXPECT_EQ(l.parts[0].flags, MESH_PART_HIDDEN);
  EXPECT_EQ(l.parts[0].base.vtxPos[0].z, 0) << "earlier parts come first";
  EXPECT_EQ(l.parts[1].materials[0].material, &b);

  lod(l);
  l.joinParts(true, true);  // names compare regardless of case
  EXPECT_EQ(l.parts.count, 2);
  lod(l);
  std::strcpy(l.parts[2].name, "other");
  l.joinParts(true, true);
  EXPECT_EQ(l.parts.count, 3);
  lod(l);
  l.joinParts(false, false);
  ASSERT_EQ(l.parts.count, 1);
  EXPECT_EQ(l.parts[0].base.tris, 3);
  EXPECT_STREQ(l.parts[0].name, "A");

  // Parts that share materials are brought next to each other.
  l.create(4);
  l.parts[0].materials[0] = &a;
  l.parts[1].materials[0] = &b;
  l.parts[2].materials[0] = &c;
  l.parts[3].materials[0] = &b;
  l.parts[3].materials[1] = &a;
  l.orderByMaterials();
  EXPECT_EQ(l.parts[0].materials[0].material, &a);
  ASSERT_TRUE(l.parts[1].materials[1]);
  EXPECT_EQ(l.parts[2].materials[0].material, &b);
  EXPECT_EQ(l.parts[3].materials[0].material, &c);
}

// Every level of detail: the slots of a part with more than one material in decreasing
// order of the materials' file names (case ignored), the vertices' weights following their
// slots; a part with one material keeps it; then after each part the later part that shares
// most of its materials, the first of equals.
TEST(Mesh, OrderByMaterialsSortsSlotsByNameInEveryLod) {
  const TempFolder folder;
  Material* m[3];
  const char* files[3] = {"Alpha.mtrl", "beta.mtrl", "Gamma.mtrl"};
  Str names[3];
  for (Int i = 0; i < 3; i++) names[i] = Str((folder / files[i]).c_str());
  for (Int i = 0; i < 3; i++) {
    Material own;
    own.color = Vec4(0.1f * float(i), 0, 0, 1);
    ASSERT_TRUE(own.save(names[i]));
    m[i] = MaterialCache.get(names[i]);
    ASSERT_NE(m[i], nullptr);
  }
  Material *A = m[0], *B = m[1], *G = m[2];
  struct Case {
    const char* what;
    Material* slots[4];
    ByteVec4 weights;
    Material* sorted[4];
    ByteVec4 sortedWeights;
  };
  const Case cases[] = {
      {"three names", {A, G, B, nullptr}, ByteVec4(10, 20, 30, 0), {G, B, A, nullptr}, ByteVec4(20, 30, 10, 0)},
      {"an empty first slot", {nullptr, A, B, nullptr}, ByteVec4(0, 1, 2, 0), {B, A, nullptr, nullptr}, ByteVec4(2, 1, 0, 0)},
      {"already in order", {G, A, nullptr, nullptr}, ByteVec4(5, 6, 0, 0), {G, A, nullptr, nullptr}, ByteVec4(5, 6, 0, 0)},
      {"one material", {A, nullptr, nullptr, nullptr}, ByteVec4(7, 8, 9, 1), {A, nullptr, nullptr, nullptr}, ByteVec4(7, 8, 9, 1)},
  };
  Mesh mesh;
  mesh.create(1);
  mesh.setLods(2);
  for (Int lod = 0; lod < 2; lod++) {
    MeshLod& l = mesh.lod(lod);
    l.create(Int(std::size(cases)));
    for (Int i = 0; i < l.parts.count; i++) {
      MeshPart& p = l.parts[i];
      MakeMesh(p.base, {Vec(0, 0, float(i)), Vec(1, 0, float(i)), Vec(0, 1, float(i))}, {VecI(0, 1, 2)});
      p.base.include(MESH_VTX_MAT_WEIGHTS);
      for (Int v = 0; v < 3; v++) p.base.vtxMaterial[v] = cases[i].weights;
      for (Int s = 0; s < 4; s++) p.materials[s] = cases[i].slots[s];
    }
  }
  mesh.orderByMaterials();
  for (Int lod = 0; lod < 2; lod++) {
    const MeshLod& l = mesh.lod(lod);
    ASSERT_EQ(l.parts.count, Int(std::size(cases)));
    // Each case's part is found by its height; the parts move, their contents stay together.
    for (Int i = 0; i < l.parts.count; i++) {
      const MeshPart& p = l.parts[i];
      const Case& c = cases[Int(p.base.vtxPos[0].z)];
      SCOPED_TRACE(std::string(c.what) + " in LOD " + std::to_string(lod));
      for (Int s = 0; s < 4; s++) EXPECT_EQ(p.materials[s].material, c.sorted[s]) << s;
      EXPECT_EQ(p.base.vtxMaterial[2], c.sortedWeights);
    }
    // {G,B,A}: {B,A} and {G,A} share two, the first of them already follows; so do the rest.
    const Int order[4] = {0, 1, 2, 3};
    for (Int i = 0; i < 4; i++) EXPECT_EQ(Int(l.parts[i].base.vtxPos[0].z), order[i]) << i;
  }

  // The parts move when a later part shares more: {A}, {G}, {G,A} gives {A}, {G,A}, {G}.
  MeshLod l;
  l.create(3);
  const Material* slots[3][2] = {{A, nullptr}, {G, nullptr}, {G, A}};
  for (Int i = 0; i < 3; i++)
    for (Int s = 0; s < 2; s++) l.parts[i].materials[s] = const_cast<Material*>(slots[i][s]);
  l.orderByMaterials();
  EXPECT_EQ(l.parts[0].materials[0].material, A);
  EXPECT_EQ(l.parts[1].materials[0].material, G);
  EXPECT_EQ(l.parts[1].materials[1].material, A);
  EXPECT_EQ(l.parts[2].materials[0].material, G);
  EXPECT_EQ(l.parts[2].materials[1].material, nullptr);
  mesh.del();
  l.del();
  ClearMaterialCache();
}
