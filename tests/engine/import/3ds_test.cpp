/*
 * Builds small 3DS files in memory, imports them and checks the parts, materials and coordinates
 * that come out. Chunks are nested from the inside out, because a chunk's header holds the size of
 * its finished body. The helpers make the point, face, group, material and object chunks, and the
 * outermost one yields the bytes a test writes to its folder and reads back. One test covers a
 * well-formed file, the other damaged, foreign, empty and missing ones.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "import_fixture.h"

using namespace OE;

namespace {

// Chunks written field by field, little-endian.
struct Chunk {
  std::vector<Byte> b;

  // Keeps the low 8 bits and returns the chunk itself, so writes can be chained in file order.
  Chunk& u8(int v) {
    b.push_back(Byte(v));
    return *this;
  }
  Chunk& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Chunk& u32(unsigned v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
  // Writes the float's bit pattern; memcpy reads it without breaking the aliasing rules.
  Chunk& f32(float f) {
    unsigned u;
    std::memcpy(&u, &f, 4);
    return u32(u);
  }
  Chunk& str(const char* s) {
    for (; *s; s++) u8(*s);
    return u8(0);
  }
  Chunk& add(const Chunk& c) {
    b.insert(b.end(), c.b.begin(), c.b.end());
    return *this;
  }
  // A chunk of this id around the body.
  static Chunk of(int id, const Chunk& body) {
    Chunk c;
    // The stored size includes the header itself, 2 bytes of id and 4 of size, so a 3-byte body
    // gives 9.
    c.u16(id).u32(unsigned(body.b.size() + 6)).add(body);
    return c;
  }
};

Chunk Points(const std::vector<Vec>& p) {
  Chunk c;
  c.u16(int(p.size()));
  for (const Vec& v : p) c.f32(v.x).f32(v.y).f32(v.z);
  return Chunk::of(0x4110, c);
}

// Each face is three point indexes and a zero flags word. Sub-chunks such as groups follow the
// list inside the same chunk, so its size covers them.
Chunk Faces(const std::vector<VecI>& f, const Chunk& sub = Chunk()) {
  Chunk c;
  c.u16(int(f.size()));
  for (const VecI& v : f) c.u16(v.x).u16(v.y).u16(v.z).u16(0);
  return Chunk::of(0x4120, c.add(sub));
}

// The numbers are positions in the face list of the same object, not points.
Chunk Group(const char* material, const std::vector<int>& faces) {
  Chunk c;
  c.str(material).u16(int(faces.size()));
  for (int f : faces) c.u16(f);
  return Chunk::of(0x4130, c);
}

Chunk Material(const char* name, int r, int g, int b, const char* map = nullptr) {
  Chunk body = Chunk::of(0xA000, Chunk().str(name));
  body.add(Chunk::of(0xA020, Chunk::of(0x0011, Chunk().u8(r).u8(g).u8(b))));
  if (map) body.add(Chunk::of(0xA200, Chunk::of(0xA300, Chunk().str(map))));
  return Chunk::of(0xAFFF, body);
}

Chunk Object(const char* name, const Chunk& tri) {
  return Chunk::of(0x4000, Chunk().str(name).add(Chunk::of(0x4100, tri)));
}

std::vector<Byte> File3ds(const Chunk& editor) { return Chunk::of(0x4D4D, Chunk::of(0x3D3D, editor)).b; }

// What one import returns. Entry i of partMats belongs to part i and is an index into mats, or -1
// for a part without a material.
struct Result {
  _Memc<MeshBase> parts;
  _Memc<ImportMaterial> mats;
  _Memc<Int> partMats;
  Bool read(const Str& name) { return Import3DSParts(name, &parts, &mats, &partMats); }
};

}  // namespace

using Max3ds = ImportFiles;

TEST_F(Max3ds, PartsPerMaterialInOrderAndAxes) {
  // Four faces: face 0 in no group, faces 1 and 2 in B, face 3 in A; A is listed first.
  std::vector<Vec> pts = {Vec(1, 2, 3), Vec(2, 2, 3), Vec(1, 3, 3), Vec(2, 3, 3), Vec(3, 3, 3)};
  Chunk tex;
  tex.u16(5);
  for (int i = 0; i < 5; i++) tex.f32(0.25f).f32(0.75f);
  Chunk tri = Points(pts);
  tri.add(Chunk::of(0x4140, tex));
  tri.add(Faces({VecI(0, 1, 2), VecI(1, 3, 2), VecI(2, 3, 4), VecI(0, 2, 4)},
                Group("b", {1, 2}).add(Group("A", {3}))));
  // Names match without regard to case: "a" below adds no third material, and group "b" finds B. B
  // therefore ends up blue instead of green.
  Chunk ed = Material("A", 255, 0, 0, "wood.tga");
  ed.add(Material("B", 0, 255, 0));
  ed.add(Material("a", 0, 0, 255));  // the same name again: its colour goes to the last (B)
  ed.add(Object("box", tri));
  ed.add(Object("plain", Points({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}).add(Faces({VecI(0, 1, 2)}))));
  writeBytes("m.3ds", File3ds(ed));
  write("wood.tga", "x");

  Result r;
  ASSERT_TRUE(r.read(name("m.3ds")));
  ASSERT_EQ(r.mats.count, 2);
  EXPECT_EQ(Text(r.mats[0].name), "A");
  EXPECT_EQ(r.mats[0].color.x, 1);
  EXPECT_EQ(Text(r.mats[0].textures[0]), dir / "wood.tga");
  EXPECT_EQ(r.mats[1].color.y, 0);
  EXPECT_EQ(r.mats[1].color.z, 1);
  ASSERT_EQ(r.parts.count, 4);
  ASSERT_EQ(r.partMats.count, 4);
  // Within the box the faces in no group come first, then one part per material in list order, A
  // before B although the group for B is written first. The plain object follows as the last part.
  int want[] = {-1, 0, 1, -1};
  int tris[] = {1, 1, 2, 1};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(r.partMats[i], want[i]) << i;
    EXPECT_EQ(r.parts[i].tris, tris[i]) << i;
    EXPECT_TRUE(r.parts[i].vtxNrm) << i;
    EXPECT_EQ(r.parts[i].triId, nullptr) << i;
  }
  // (1, 2, 3) ends at (-1, 3, -2); (0.25, 0.75) at (0.25, -0.75).
  const MeshBase& p = r.parts[0];
  // Looks the vertex up by position, as its index in the part is not assumed; the flag makes the
  // test fail if the point is absent.
  bool found = false;
  for (int v = 0; v < p.vtxs; v++)
    if (Near(p.vtxPos[v], Vec(-1, 3, -2))) {
      found = true;
      EXPECT_EQ(p.vtxTex0[v].x, 0.25f);
      EXPECT_EQ(p.vtxTex0[v].y, -0.75f);
    }
  EXPECT_TRUE(found);
}

TEST_F(Max3ds, DamagedFacesChunksAndOtherFiles) {
  // Faces naming points beyond the list are dropped; groups naming them are ignored; a short
  // texture-coordinate chunk leaves the rest at (0, 0).
  Chunk tex;
  // Promises three pairs but holds one, so only point 0 gets (0.5, 0.5).
  tex.u16(3).f32(0.5f).f32(0.5f);
  Chunk tri = Points({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)});
  tri.add(Chunk::of(0x4140, tex));
  // Only points 0 to 2 exist, so faces 1 and 2 are dropped and face 0 stays. The group lists the
  // two dropped faces and a face 9 that does not exist, which leaves face 0 without a material.
  tri.add(Faces({VecI(0, 1, 2), VecI(0, 1, 3), VecI(65535, 0, 1)}, Group("m", {1, 2, 9})));
  Chunk ed = Object("o", tri);
  writeBytes("d.3ds", File3ds(ed));
  Result r;
  ASSERT_TRUE(r.read(name("d.3ds")));
  ASSERT_EQ(r.parts.count, 1);
  EXPECT_EQ(r.parts[0].tris, 1);
  EXPECT_EQ(r.partMats[0], -1) << "the group held only dropped faces";
  ASSERT_EQ(r.mats.count, 1) << "a material named by a group is added with defaults";
  EXPECT_EQ(r.mats[0].color.x, 1);
  bool zero = false;
  for (int v = 0; v < r.parts[0].vtxs; v++) zero |= r.parts[0].vtxTex0[v].x == 0 && r.parts[0].vtxTex0[v].y == 0;
  EXPECT_TRUE(zero);

  // A skipped chunk shorter than its header ends the reading; chunks before it count.
  std::vector<Byte> cut = File3ds(Object("o", Points({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}).add(Faces({VecI(0, 1, 2)}))));
  // An unknown id with a size of 3, less than the 6 bytes of its own header, so skipping by that
  // size would land back inside the header.
  std::vector<Byte> bad = {0x34, 0x12, 3, 0, 0, 0};
  cut.insert(cut.end(), bad.begin(), bad.end());
  std::vector<Byte> more = File3ds(Object("p", Points({Vec(0, 0, 0)})));
  cut.insert(cut.end(), more.begin(), more.end());
  writeBytes("cut.3ds", cut);
  Result c;
  ASSERT_TRUE(c.read(name("cut.3ds")));
  EXPECT_EQ(c.parts.count, 1);

  // A file of another kind reads to its end and gives true; a missing one false.
  write("text.3ds", "this is not a chunk file at all, but it has bytes\n");
  Result t;
  // A true result only means the file could be read, not that it held a mesh; the part count tells
  // that.
  EXPECT_TRUE(t.read(name("text.3ds")));
  EXPECT_FALSE(t.read(name("missing.3ds")));
  write("empty.3ds", "");
  EXPECT_TRUE(t.read(name("empty.3ds")));
  EXPECT_EQ(t.parts.count, 0);
}
