// Mesh files: the mesh, LOD, part, render and group records of every stored version, the
// single-record files, damaged files, saving by name, and the mesh cache with materials and
// skeletons by path.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/byte_fixture.h"
#include "tests/engine/mesh/mesh_test_helpers.h"
#include "tests/engine/mesh/mesh_shaders.h"

using namespace OE;

namespace {

class MeshFileTest : public ::testing::Test {
 protected:
  void SetUp() override { AttachShaderDevice(); }
};

// Three triangles of a strip with normals, UV0 and colours.
void Strip(MeshBase& b, Int n = 5, float z = 0) {
  b.create(n, 0, n - 2, 0, MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_COLOR);
  for (Int i = 0; i < n; i++) {
    b.vtxPos[i] = Vec(float(i), float(i % 2), z);
    b.vtxNrm[i] = Vec(0, 0, 1);
    b.vtxTex0[i] = Vec2(float(i), 0.5f);
    b.vtxColor[i] = Color(Byte(10 * i), 20, 30, 40);
  }
  for (Int i = 0; i + 2 < n; i++) b.triInd[i] = VecI(i, i + 1, i + 2);
}

// Two LODs, two parts in LOD 0 (one skinned to two bones, one with geometry only), and a
// bone map.
void Build(Mesh& m) {
  m.create(2);
  Strip(m.parts[0].base);
  m.parts[0].base.include(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  for (Int i = 0; i < 5; i++) m.parts[0].base.vtxBone[i] = ByteVec4(Byte(1 + i % 2), 0, 0, 0), m.parts[0].base.vtxBlend[i] = 1;
  m.parts[0].setRender(true);
  std::strcpy(m.parts[0].name, "body");
  m.parts[0].flags = MESH_PART_NO_PHYS;
  m.parts[0].drawParam = 0.25f;
  Strip(m.parts[1].base, 4, 2);
  m.setLods(2);
  m.lod(1).create(1);
  m.lod(1).dist = 300;
  Strip(m.lod(1).parts[0].base, 3);
  m.lod(1).parts[0].setRender(false);
  const char* names[2] = {"hip", "leg"};
  const Byte parents[2] = {255, 0};
  m.setBoneMap(names, parents, 2);
  m.setBox();
}

std::vector<Byte> Saved(const Mesh& m) {
  File f;
  f.openGrowingMemory(4096);
  EXPECT_TRUE(m.save(f, nullptr));
  return Contents(f);
}

Bool Load(Mesh& m, const std::vector<Byte>& bytes) {
  File f;
  OpenBytes(f, bytes);
  return m.load(f, nullptr);
}

Bool Empty(const Mesh& m) {
  return m.lodCount() == 1 && m.parts.count == 0 && m.boneMapCount == 0 && !m.boneMap && !m.skeleton &&
         m.box.min.x == 0 && m.box.max.x == 0;
}

std::vector<Byte> Record(const MeshBase& b) {
  File f;
  f.openGrowingMemory(256);
  EXPECT_TRUE(b.saveData(f));
  return Contents(f);
}

std::vector<Byte> Record(MeshRender& r) {
  File f;
  f.openGrowingMemory(256);
  EXPECT_TRUE(r.saveData(f));
  return Contents(f);
}

// A tagged file of a group of n one-part meshes, the k-th at height 10 k.
std::vector<Byte> GroupFile(Int n) {
  MeshGroup g;
  for (Int k = 0; k < n; k++) {
    Mesh& m = g.addMesh();
    m.create(1);
    Strip(m.parts[0].base, 3, float(10 * k));
    m.setBox();
  }
  g.setBox(false);
  File f;
  f.openGrowingMemory(1024);
  EXPECT_TRUE(g.save(f, nullptr));
  return Contents(f);
}

MeshBase ReadBack(MeshRender& r) {
  MeshBase b;
  b.create(r);
  return b;
}

}  // namespace

TEST_F(MeshFileTest, SaveLoadSaveIsByteIdentical) {
  Mesh m;
  Build(m);
  const std::vector<Byte> first = Saved(m);
  Mesh back;
  ASSERT_TRUE(Load(back, first));
  EXPECT_EQ(Saved(back), first);
  ASSERT_EQ(back.lodCount(), 2);
  EXPECT_EQ(back.lod(1).dist, 300);
  ASSERT_EQ(back.parts.count, 2);
  EXPECT_STREQ(back.parts[0].name, "body");
  EXPECT_EQ(back.parts[0].flags, MESH_PART_NO_PHYS);
  EXPECT_EQ(back.parts[0].drawParam, 0.25f);
  EXPECT_EQ(back.parts[0].render.vtxs(), m.parts[0].render.vtxs());
  EXPECT_EQ(back.parts[1].base.vtxs, 4);
  EXPECT_EQ(back.parts[1].render.vtxs(), 0);
  for (const MaterialPtr& p : back.parts[0].materials) EXPECT_FALSE(p) << "empty slots stay empty";
  ASSERT_EQ(back.boneMapCount, 2);
  EXPECT_STREQ(back.boneName(1), "leg");
  EXPECT_VEC_NEAR(back.box.max, m.box.max, 0);
  EXPECT_VEC_NEAR(back.center, m.center, 0);

  // The empty mesh: LOD 0 without parts, bone map count 0 without names size, an empty
  // skeleton string.
  Mesh empty;
  Bytes want;
  want.u32(0x4853454D).u8(4).zeros(24 + 12).u8(0);
  want.u8(0).u32(0).f32(0);  // LOD 0
  want.u32(0).u32(0);        // bone map count, skeleton string
  EXPECT_EQ(Saved(empty), want.b);

  // A part without render data ends after the two buffer records.
  MeshPart p;
  File f;
  f.openGrowingMemory(256);
  ASSERT_TRUE(p.saveData(f, nullptr));
  EXPECT_EQ(Int(f.size), 1 + 32 + 2 + 4 + 4 * 4 + 21 + (1 + 9 + 6));
}

TEST_F(MeshFileTest, SingleRecordFilesAndTags) {
  MeshBase b;
  Strip(b);
  File f;
  f.openGrowingMemory(1024);
  ASSERT_TRUE(b.save(f));
  Mesh m;
  ASSERT_TRUE(Load(m, Contents(f)));
  ASSERT_EQ(m.parts.count, 1);
  EXPECT_EQ(m.parts[0].base.vtxs, 5);
  EXPECT_EQ(m.parts[0].render.vtxs(), 0);
  EXPECT_VEC_NEAR(m.box.max, Vec(4, 1, 0), 0);

  MeshRender r;
  ASSERT_TRUE(r.create(b, MESH_ALL, false, true));
  f.openGrowingMemory(1024);
  ASSERT_TRUE(r.save(f));
  ASSERT_TRUE(Load(m, Contents(f)));
  ASSERT_EQ(m.parts.count, 1);
  EXPECT_EQ(m.parts[0].base.vtxs, 0);
  EXPECT_EQ(m.parts[0].render.vtxs(), 5);
  EXPECT_VEC_NEAR(m.box.max, Vec(4, 1, 0), 0);

  Mesh two;
  Build(two);
  f.openGrowingMemory(1024);
  UInt tag = 0x4C48534D;  // "MSHL": one LOD record
  f.put(&tag, 4);
  ASSERT_TRUE(two.lod(1).saveData(f, nullptr));
  ASSERT_TRUE(Load(m, Contents(f)));
  EXPECT_EQ(m.lodCount(), 1);
  EXPECT_EQ(m.parts.count, 1);
  EXPECT_EQ(m.dist, 300);
  EXPECT_VEC_NEAR(m.box.max, Vec(2, 1, 0), 0);

  // "MSHG": the join of the group's meshes.
  ASSERT_TRUE(Load(m, GroupFile(3)));
  EXPECT_EQ(m.parts.count, 3);
  EXPECT_VEC_NEAR(m.box.max, Vec(2, 1, 20), 0);

  // Unknown tags and versions leave the mesh empty.
  std::vector<Byte> v5 = Saved(two);
  v5[4] = 5;
  Build(m);
  EXPECT_FALSE(Load(m, v5));
  EXPECT_TRUE(Empty(m));
  std::vector<Byte> other = Saved(two);
  other[0] = 'X';
  Build(m);
  EXPECT_FALSE(Load(m, other));
  EXPECT_TRUE(Empty(m));
}

TEST_F(MeshFileTest, GroupsLoadAndLoadAdd) {
  MeshGroup g;
  File f;
  const std::vector<Byte> two = GroupFile(2), three = GroupFile(3);
  OpenBytes(f, two);
  ASSERT_TRUE(g.load(f, nullptr));
  ASSERT_EQ(g.meshes.count, 2);
  OpenBytes(f, three);
  ASSERT_TRUE(g.loadAdd(f, nullptr));
  ASSERT_EQ(g.meshes.count, 5);
  EXPECT_EQ(g.meshes[4].parts[0].base.vtxPos[0].z, 20);
  EXPECT_VEC_NEAR(g.box.max, Vec(2, 1, 20), 0);
  std::vector<Byte> cut(three.begin(), three.end() - 3);
  OpenBytes(f, cut);
  EXPECT_FALSE(g.loadAdd(f, nullptr));
  EXPECT_EQ(g.meshes.count, 5) << "a failing file leaves the group as it was";

  // A "MESH" file is a group of one with the mesh's box.
  Mesh m;
  Build(m);
  const std::vector<Byte> mesh = Saved(m);
  OpenBytes(f, mesh);
  ASSERT_TRUE(g.load(f, nullptr));
  ASSERT_EQ(g.meshes.count, 1);
  EXPECT_VEC_NEAR(g.box.max, m.box.max, 0);
  std::vector<Byte> bad = two;
  bad[4] = 1;  // group version 1
  OpenBytes(f, bad);
  EXPECT_FALSE(g.load(f, nullptr));
  EXPECT_EQ(g.meshes.count, 0);
}

TEST_F(MeshFileTest, OlderMeshLodAndPartRecords) {
  MeshBase tri;
  MakeMesh(tri, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 2, 0)}, {VecI(0, 1, 2)});
  const std::vector<Byte> geometry = Record(tri);
  MeshRender none;
  const std::vector<Byte> render = Record(none);
  auto body = [&](Bytes& b) { b.raw(geometry.data(), geometry.size()).raw(render.data(), render.size()); };
  auto box = [](Bytes& b) { b.vec(0, 0, 0).vec(1, 2, 0); };

  struct Case {
    const char* what;
    Bytes file;
    const char* name;
    Byte flags;
    float drawParam;
    Int lods;
  };
  std::vector<Case> cases;
  {  // version 0: oldest parts directly, 16-character name without terminator
    Case c{"mesh 0", {}, "sixteen_chars_ab", 5, 0, 1};
    c.file.u32(0x4853454D).u8(0).u8(0).u32(1);
    box(c.file);
    c.file.name("sixteen_chars_ab", 16).u8(0).u8(5).zeros(80);
    body(c.file);
    cases.push_back(c);
  }
  {  // version 1: old LOD records of old parts
    Case c{"mesh 1", {}, "old", 1, 0, 2};
    c.file.u32(0x4853454D).u8(1).u8(0);
    box(c.file);
    c.file.u8(1);
    for (Int l = 0; l < 2; l++) {
      c.file.u32(1).name("old", 16).u8(0).u8(1);
      for (Int s = 0; s < 4; s++) c.file.u32(0).u8(0);  // old strings
      body(c.file);
    }
    cases.push_back(c);
  }
  {  // version 2: LOD records of version-2 parts
    Case c{"mesh 2 part 2", {}, "two", 2, 1.5f, 1};
    c.file.u32(0x4853454D).u8(2).u8(0);
    box(c.file);
    c.file.u8(0).u8(0).u32(1).f32(0);
    c.file.u8(2).name("two", 32).u8(0).u8(2).u8(0).f32(1.5f).zeros(20).zeros(16);
    body(c.file);
    cases.push_back(c);
  }
  for (Byte v : {0, 1}) {  // version 3: part records of versions 1 and 0
    Case c{v ? "mesh 3 part 1" : "mesh 3 part 0", {}, v ? "one" : "zero", 3, 0, 1};
    c.file.u32(0x4853454D).u8(3);
    box(c.file);
    c.file.vec(7, 8, 9).u8(0).u8(0).u32(1).f32(0);
    c.file.u8(v).name(c.name, v ? 32 : 16).u8(0).u8(3).zeros(20);
    for (Int s = 0; s < 4; s++) v ? c.file.u32(0) : c.file.u32(0).u8(0);
    body(c.file);
    cases.push_back(c);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh m;
    ASSERT_TRUE(Load(m, c.file.b));
    ASSERT_EQ(m.lodCount(), c.lods);
    ASSERT_EQ(m.parts.count, 1);
    EXPECT_STREQ(m.parts[0].name, c.name);
    EXPECT_EQ(m.parts[0].flags, c.flags);
    EXPECT_EQ(m.parts[0].drawParam, c.drawParam);
    EXPECT_EQ(m.parts[0].base.tris, 1);
    EXPECT_VEC_NEAR(m.box.max, Vec(1, 2, 0), 0);
    EXPECT_VEC_NEAR(m.center, std::string(c.what).rfind("mesh 3", 0) == 0 ? Vec(7, 8, 9) : Vec(0.5f, 1, 0), 0);
    // Every cut of the file fails and leaves the mesh empty.
    for (size_t n = 0; n < c.file.b.size(); n++) {
      std::vector<Byte> cut(c.file.b.begin(), c.file.b.begin() + Long(n));
      Build(m);
      ASSERT_FALSE(Load(m, cut)) << n;
      ASSERT_TRUE(Empty(m)) << n;
    }
  }
}

TEST_F(MeshFileTest, OlderRenderRecords) {
  // Vertices of position and colour in the unpacked layout.
  const UInt layout = MESH_VTX_POSITION | MESH_VTX_COLOR;
  MeshRender probe;
  ASSERT_TRUE(probe.create(3, 1, layout, false));
  const Int stride = probe.stride(), colour = probe.vtxOfs(MESH_VTX_COLOR);
  std::vector<Byte> vtx(size_t(stride) * 3, 0);
  for (Int i = 0; i < 3; i++) {
    const Vec p(float(i), float(i == 2), 0);
    std::memcpy(&vtx[size_t(i * stride)], &p, 12);
    const Byte c[4] = {10, 20, 30, 40};
    std::memcpy(&vtx[size_t(i * stride + colour)], c, 4);
  }
  const UShort ind[3] = {0, 1, 2};
  auto buffers = [&](Bytes& b) {
    b.u8(0).u32(UInt(stride)).u32(3).raw(vtx.data(), vtx.size());
    b.u8(0).u8(1).u32(3).raw(ind, 6);
  };
  struct Case {
    Byte version;
    Bytes rec;
  };
  std::vector<Case> cases(4);
  cases[3].version = 3;
  buffers(cases[3].rec.u8(3));
  cases[3].rec.u8(0).u8(0).u32(layout).u32(0);
  cases[2].version = 2;
  buffers(cases[2].rec.u8(2));
  cases[2].rec.u8(0).u32(layout).u32(0);
  cases[1].version = 1;
  cases[1].rec.u8(1).u32(3).u32(1).u8(0).u32(UInt(stride)).u32(6).u32(0).u32(layout).raw(vtx.data(), vtx.size()).raw(ind, 6);
  cases[0].version = 0;
  cases[0].rec.u8(0).u8(0).u32(3).u32(1).u8(0).u32(UInt(stride)).u32(6).u32(layout).raw(vtx.data(), vtx.size()).raw(ind, 6);
  for (Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    MeshRender r;
    File f;
    OpenBytes(f, c.rec.b);
    ASSERT_TRUE(r.load(f));
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(r.tris, 1);
    EXPECT_EQ(r.packed(), c.version <= 1) << "versions 0 and 1 are rebuilt in the current layout";
    MeshBase b = ReadBack(r);
    ASSERT_EQ(b.vtxs, 3);
    ASSERT_TRUE(b.vtxColor);
    EXPECT_EQ(b.vtxColor[1].r, 30);
    EXPECT_EQ(b.vtxColor[1].b, 10);
    EXPECT_VEC_NEAR(b.vtxPos[2], Vec(2, 1, 0), 0);
    for (size_t n = 0; n < c.rec.b.size(); n++) {
      std::vector<Byte> cut(c.rec.b.begin(), c.rec.b.begin() + Long(n));
      OpenBytes(f, cut);
      ASSERT_FALSE(r.load(f)) << n;
      ASSERT_EQ(r.vtxs(), 0);
    }
  }
  // Old records whose vertex size or index width disagrees with their header fail.
  for (size_t at : {size_t(9), size_t(10), size_t(14)}) {
    std::vector<Byte> bad = cases[1].rec.b;
    bad[at] ^= 1;
    MeshRender r;
    File f;
    OpenBytes(f, bad);
    EXPECT_FALSE(r.load(f)) << at;
  }
  // A version above 4 fails.
  MeshRender r;
  File f;
  const Byte v5[] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  f.openMemory(v5, sizeof(v5));
  EXPECT_FALSE(r.load(f));
}

TEST_F(MeshFileTest, DamagedFilesFailCleanly) {
  Mesh m;
  Build(m);
  const std::vector<Byte> good = Saved(m);
  Mesh back;
  for (size_t n = 0; n < good.size(); n++) {
    std::vector<Byte> cut(good.begin(), good.begin() + Long(n));
    ASSERT_FALSE(Load(back, cut)) << n;
    ASSERT_TRUE(Empty(back)) << n;
  }
  // Values pushed out of range. The file ends with: bone count (2), names size (8),
  // 2 entries of 5 bytes, the names "hip\0leg\0", an empty skeleton string.
  const size_t end = good.size(), count = end - 4 - 8 - 10 - 4 - 4;
  auto patch = [&](size_t at, UInt value) {
    std::vector<Byte> bad = good;
    std::memcpy(&bad[at], &value, 4);
    return bad;
  };
  const struct {
    const char* what;
    std::vector<Byte> bytes;
  } damaged[] = {
      {"bone count", patch(count, 0x10000000)},
      {"names size", patch(count + 4, 0x7FFFFFF0)},
      {"name offset", patch(count + 8 + 5 + 1, 8)},
      {"unterminated names", patch(end - 4 - 4, 0x41414141)},
      {"skeleton string", patch(end - 4, 1000)},
      {"part count", patch(4 + 1 + 36 + 1 + 1, 0x40000000)},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    EXPECT_FALSE(Load(back, d.bytes));
    EXPECT_TRUE(Empty(back));
  }

  // Render records: split parts that do not cover the buffers, too many bones, an index
  // past the vertices, a vertex size unlike the layout, a huge split count.
  MeshBase b;
  Strip(b, 4);
  MeshRender r;
  ASSERT_TRUE(r.create(b, MESH_ALL, false, true));
  r.allocSplitParts(1);
  std::memset(r.split, 0, sizeof(RenderSplit));
  r.split[0].vtxs = 4, r.split[0].tris = 2, r.split[0].boneCount = 1;
  const std::vector<Byte> rec = Record(r);
  MeshRender ok;
  File f;
  OpenBytes(f, rec);
  ASSERT_TRUE(ok.load(f));
  EXPECT_EQ(ok.splits, 1);
  const size_t split = rec.size() - sizeof(RenderSplit), vbSize = 2;
  const size_t firstIndex = 1 + 1 + 4 + 4 + size_t(r.stride() * 4) + 1 + 1 + 4;
  auto patchRec = [&](size_t at, UInt value, Int width = 4) {
    std::vector<Byte> bad = rec;
    std::memcpy(&bad[at], &value, size_t(width));
    return bad;
  };
  const struct {
    const char* what;
    std::vector<Byte> bytes;
  } renders[] = {
      {"split vertices", patchRec(split + 256, 3)},
      {"split triangles", patchRec(split + 260, 3)},
      {"split bones", patchRec(split + 264, 257)},
      {"split count", patchRec(split - 4, 0x00FFFFFF)},
      {"index", patchRec(firstIndex, 4, 2)},
      {"vertex size", patchRec(vbSize, UInt(r.stride() + 4))},
  };
  for (const auto& d : renders) {
    SCOPED_TRACE(d.what);
    OpenBytes(f, d.bytes);
    EXPECT_FALSE(ok.load(f));
    EXPECT_EQ(ok.vtxs(), 0);
  }
}

TEST_F(MeshFileTest, SavingByNameReplacesTheFile) {
  TempFolder dir;
  Mesh m;
  Build(m);
  const std::string name = dir / "m.mesh";
  ASSERT_TRUE(m.save(EngineName(name)));
  EXPECT_EQ(ReadBytes(name), Saved(m));
  Mesh back;
  ASSERT_TRUE(back.load(EngineName(name)));
  EXPECT_EQ(back.parts.count, 2);
  EXPECT_FALSE(back.load(EngineName(dir / "missing.mesh")));
  EXPECT_TRUE(Empty(back));

  // More than 255 further LODs cannot be stored: refused, the old file kept.
  Mesh many;
  many.setLods(257);
  File f;
  f.openGrowingMemory(64);
  EXPECT_FALSE(many.save(f, nullptr));
  EXPECT_FALSE(many.save(EngineName(name)));
  EXPECT_EQ(ReadBytes(name), Saved(m));
  many.setLods(256);
  EXPECT_TRUE(many.save(f, nullptr));
  // A folder that cannot be written.
  EXPECT_FALSE(m.save(EngineName(dir / "no/such/folder/m.mesh")));
}

TEST_F(MeshFileTest, CacheLoadsSkeletonByPathAndShares) {
  TempFolder dir;
  mkdir((dir / "sub").c_str(), 0700);
  // A skeleton whose bones come in the other order than the mesh's bone map.
  Skeleton s;
  s.setBones(2);
  std::strcpy(s.bones[0].name, "leg");
  std::strcpy(s.bones[1].name, "hip");
  s.bones[0].parent = 255;
  s.bones[1].parent = 0;
  ASSERT_TRUE(s.save(EngineName(dir / "sub/body.skel")));
  Skeleton* cached = SkeletonCache.get(EngineName(dir / "sub/body.skel"));
  ASSERT_NE(cached, nullptr);

  Mesh m;
  Build(m);
  m.skeleton = cached;
  Char path[260];
  GetPath(EngineName(dir / "sub/m.mesh").data, path);
  File f;
  f.openGrowingMemory(1024);
  ASSERT_TRUE(m.save(f, path));
  // The skeleton is stored relative to the mesh's folder.
  const std::vector<Byte> bytes = Contents(f);
  EXPECT_EQ(std::string(bytes.end() - 9, bytes.end()), "body.skel");
  WriteBytes(dir / "sub/m.mesh", bytes);

  ClearSkeletonCache();
  MeshPtr a, b;
  a.require(EngineName(dir / "sub/m.mesh"));
  ASSERT_TRUE(a);
  b = a;
  MeshPtr c;
  c.require(EngineName(dir / "sub/m.mesh"));
  EXPECT_EQ(c.mesh, a.mesh) << "one shared mesh";
  ASSERT_NE(a->skeleton, nullptr);
  EXPECT_EQ(a->skeleton->bones.count, 2);
  EXPECT_STREQ(a->boneName(0), "leg");
  // Bone bytes 1 (hip) and 2 (leg) of the stored map now name the skeleton's order.
  EXPECT_EQ(a->parts[0].base.vtxBone[0].x, 2);
  EXPECT_EQ(a->parts[0].base.vtxBone[1].x, 1);
  a.clear();
  b.clear();
  c.clear();
  ClearMeshCache();
  EXPECT_EQ(MeshCache.elms(), 0);
  ClearSkeletonCache();
}
