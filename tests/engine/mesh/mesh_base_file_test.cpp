/*
 * Saves a MeshBase as a record in memory, loads it back and compares, mostly byte for byte.
 * SaveRecord and LoadRecord wrap the two directions, FillAll makes a base that has every
 * component, and Triangles writes a small record by hand so that single values in it can be wrong.
 * A loaded base must save to the same bytes again, and a damaged record must leave the base empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/file.h"
#include "engine/mesh/mesh_base.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/byte_fixture.h"
#include "tests/engine/mesh/mesh_test_helpers.h"

using namespace OE;

namespace {

std::vector<Byte> SaveRecord(const MeshBase& m) {
  File f;
  f.openGrowingMemory(4096);
  EXPECT_TRUE(m.saveData(f));
  return Contents(f);
}

Bool LoadRecord(MeshBase& m, const std::vector<Byte>& bytes) {
  File f;
  OpenBytes(f, bytes);
  return m.load(f);
}

// Every array of the base filled with a byte pattern, indexes and references kept valid.
void FillAll(MeshBase& m) {
  m.create(5, 2, 3, 2, MESH_ALL);
  for (Int bit = 0; bit < 32; bit++) {
    Byte* a = static_cast<Byte*>(MeshComponents::Array(m, bit));
    Int n = bit == 9 ? 5 : (MeshComponents::Group(bit) == 0 ? m.vtxs : MeshComponents::Group(bit) == 1 ? m.edges : MeshComponents::Group(bit) == 2 ? m.tris : m.quads);
    // Adding bit gives each array a pattern of its own, so two arrays loaded in exchange would
    // show.
    for (Int i = 0; i < n * MeshComponents::ElementSize(bit); i++) a[i] = Byte(i * 7 + bit);
  }
  for (Int i = 0; i < 5; i++) m.vtxDup[i] = 0;
  for (Int i = 0; i < 2 * 2; i++) (&m.edgeInd[0].x)[i] = i % 5;
  for (Int i = 0; i < 3 * 3; i++) (&m.triInd[0].x)[i] = (i * 2) % 5;
  for (Int i = 0; i < 2 * 4; i++) (&m.quadInd[0].x)[i] = (i * 3) % 5;
  // -1 stands for no face, a plain number for a triangle and one with MESH_QUAD_BIT for a quad.
  // With 3 triangles and 2 quads, 2 and MESH_QUAD_BIT | 1 are the last valid ones.
  const Int faces[] = {-1, 0, 2, Int(MESH_QUAD_BIT | 1), Int(MESH_QUAD_BIT)};
  for (Int i = 0; i < 2 * 2; i++) (&m.edgeAdjFace[0].x)[i] = faces[i % 5];
  for (Int i = 0; i < 3 * 3; i++) (&m.triAdjFace[0].x)[i] = faces[(i + 1) % 5];
  for (Int i = 0; i < 2 * 4; i++) (&m.quadAdjFace[0].x)[i] = faces[(i + 2) % 5];
  for (Int i = 0; i < 3 * 3; i++) (&m.triAdjEdge[0].x)[i] = i % 3 - 1;
  for (Int i = 0; i < 2 * 4; i++) (&m.quadAdjEdge[0].x)[i] = i % 2;
}

// A record with positions, triangle indexes and triangle neighbours.
std::vector<Byte> Triangles(Int vtxs, std::vector<UInt> indexes, std::vector<UInt> adjacent, Byte width = 8) {
  Bytes out;
  Int tris = Int(indexes.size() / 3);
  // The version byte, the component mask and the counts of vertexes, edges, triangles and quads
  // make a head of 1 + 4 + 16 = 21 bytes.
  out.u8(1).u32(MESH_VTX_POSITION | MESH_TRI_INDEXES | MESH_TRI_ADJ_FACES).u32(UInt(vtxs)).u32(0).u32(UInt(tris)).u32(0);
  out.zeros(size_t(vtxs) * 12);
  out.u8(width);
  for (UInt v : indexes) out.raw(&v, width / 8);
  out.u8(32);
  for (UInt v : adjacent) out.u32(v);
  return out.b;
}

}  // namespace

TEST(MeshBaseFile, EveryComponentRoundTripsAndSavesAgainAlike) {
  MeshBase a;
  FillAll(a);
  std::vector<Byte> first = SaveRecord(a);
  MeshBase b;
  ASSERT_TRUE(LoadRecord(b, first));
  // The first-duplicate array is never stored.
  EXPECT_EQ(b.flag(), MESH_ALL & ~MESH_VTX_FIRST_DUP);
  UInt mask;
  std::memcpy(&mask, first.data() + 1, 4);
  EXPECT_EQ(mask, MESH_ALL & ~MESH_VTX_FIRST_DUP);
  EXPECT_EQ(b.vtxs, 5);
  EXPECT_EQ(b.edges, 2);
  EXPECT_EQ(b.tris, 3);
  EXPECT_EQ(b.quads, 2);
  for (Int bit = 0; bit < 32; bit++) {
    if (bit == 9) continue;
    Int g = MeshComponents::Group(bit);
    Int n = g == 0 ? 5 : g == 1 ? 2 : g == 2 ? 3 : 2;
    // The pattern need not make ordinary floats, and a NaN would not equal itself, so the raw
    // bytes are compared.
    EXPECT_EQ(std::memcmp(MeshComponents::Array(a, bit), MeshComponents::Array(b, bit), n * MeshComponents::ElementSize(bit)), 0) << bit;
  }
  EXPECT_EQ(SaveRecord(b), first);

  // An empty base is a version, a mask and four zero counts.
  MeshBase empty;
  EXPECT_EQ(SaveRecord(empty), (std::vector<Byte>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // b was full before, so this also shows that a load clears what was there.
  ASSERT_TRUE(LoadRecord(b, SaveRecord(empty)));
  EXPECT_EQ(b.vtxs + b.tris, 0);
}

TEST(MeshBaseFile, IndexWidthFollowsTheVertexCount) {
  struct Case {
    Int vtxs;
    Byte width;
  } cases[] = {{256, 8}, {257, 16}, {65537, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vtxs);
    MeshBase m;
    m.create(c.vtxs, 0, 1, 0, MESH_TRI_ADJ_FACES);
    ZeroMem(m.vtxPos, c.vtxs * 12);
    // The last index shows why the width changes: 256 vertexes end at 255, which fits 8 bits,
    // while 257 end at 256 and need 16.
    m.triInd[0] = VecI(0, c.vtxs / 2, c.vtxs - 1);
    m.triAdjFace[0] = VecI(-1, 0, -1);
    std::vector<Byte> bytes = SaveRecord(m);
    size_t at = 21 + size_t(c.vtxs) * 12;
    // For 257 vertexes: 21 + 3084 bytes up to the indexes, then 1 + 6 for them and 1 + 12 for the
    // three face references, 3125 in all.
    ASSERT_EQ(bytes.size(), at + 1 + 3 * c.width / 8 + 1 + 12);
    EXPECT_EQ(bytes[at], c.width);
    EXPECT_EQ(bytes[at + 1 + 3 * c.width / 8], 32);  // face references stay 32 bits wide
    MeshBase back;
    ASSERT_TRUE(LoadRecord(back, bytes));
    EXPECT_EQ(back.triInd[0], m.triInd[0]);
    EXPECT_EQ(back.triAdjFace[0], VecI(-1, 0, -1));
  }
}

TEST(MeshBaseFile, VersionZeroExchangesColourBytes) {
  Bytes v0;
  // Version 0 has one more byte after the version, here 0x55, and holds the first and third colour
  // bytes the other way round: 10, 20, 30, 40 loads as r 30, g 20, b 10, a 40.
  v0.u8(0).u8(0x55).u32(MESH_VTX_POSITION | MESH_VTX_COLOR).u32(1).u32(0).u32(0).u32(0);
  v0.vec(1, 2, 3).u8(10).u8(20).u8(30).u8(40);
  MeshBase m;
  ASSERT_TRUE(LoadRecord(m, v0.b));
  ASSERT_NE(m.vtxColor, nullptr);
  EXPECT_EQ(m.vtxColor[0].r, 30);
  EXPECT_EQ(m.vtxColor[0].g, 20);
  EXPECT_EQ(m.vtxColor[0].b, 10);
  EXPECT_EQ(m.vtxColor[0].a, 40);
  EXPECT_VEC_NEAR(m.vtxPos[0], Vec(1, 2, 3), 0);
  // Version 1 keeps the bytes as stored.
  std::vector<Byte> v1 = v0.b;
  v1.erase(v1.begin() + 1);
  v1[0] = 1;
  ASSERT_TRUE(LoadRecord(m, v1));
  EXPECT_EQ(m.vtxColor[0].r, 10);
}

TEST(MeshBaseFile, DamagedRecordsFailAndLeaveTheBaseEmpty) {
  // Two triangles share the edge 1-2: the second side of triangle 0 names triangle 1, and the
  // first side of triangle 1 names triangle 0.
  std::vector<Byte> good = Triangles(4, {0, 1, 2, 1, 2, 3}, {UInt(-1), 1, UInt(-1), 0, UInt(-1), UInt(-1)});
  MeshBase m;
  ASSERT_TRUE(LoadRecord(m, good));
  std::vector<Byte> v5 = good;
  v5[0] = 5;
  std::vector<Byte> huge = good;
  // Bytes 5 to 8 are the vertex count, which becomes 0x7F7F7F, or 8,355,711.
  huge[5] = huge[6] = huge[7] = 0x7F;  // vertex count far beyond the data
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"version 5", v5},
      {"counts beyond the stream", huge},
      {"vertex index past the vertices", Triangles(4, {0, 1, 4}, {UInt(-1), UInt(-1), UInt(-1)})},
      {"triangle reference past the triangles", Triangles(4, {0, 1, 2}, {1, UInt(-1), UInt(-1)})},
      {"quad reference without quads", Triangles(4, {0, 1, 2}, {MESH_QUAD_BIT, UInt(-1), UInt(-1)})},
      {"index width 12", Triangles(4, {0, 1, 2}, {UInt(-1), UInt(-1), UInt(-1)}, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a loaded base shows that the failing load empties it.
    ASSERT_TRUE(LoadRecord(m, good));
    EXPECT_FALSE(LoadRecord(m, c.bytes));
    EXPECT_EQ(m.flag(), 0u);
    EXPECT_EQ(m.vtxs + m.tris, 0);
  }
  // Every truncation of a full record fails.
  MeshBase all;
  FillAll(all);
  std::vector<Byte> whole = SaveRecord(all);
  for (size_t n = 0; n < whole.size(); n++) {
    std::vector<Byte> cut(whole.begin(), whole.begin() + Long(n));
    EXPECT_FALSE(LoadRecord(m, cut)) << n;
  }
  // An edge reference past the edges, and a quad reference past the quads.
  MeshBase bad;
  FillAll(bad);
  // With 2 edges the valid references are -1, 0 and 1, so 2 is the first that must fail. The save
  // still succeeds; it is the load that checks references.
  bad.triAdjEdge[0].x = 2;
  EXPECT_FALSE(LoadRecord(m, SaveRecord(bad)));
  FillAll(bad);
  bad.quadAdjFace[1].y = Int(MESH_QUAD_BIT | 2);
  EXPECT_FALSE(LoadRecord(m, SaveRecord(bad)));
}

TEST(MeshBaseFile, FileHoldsTheTagAndTheRecord) {
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2)});
  File f;
  f.openGrowingMemory(256);
  ASSERT_TRUE(m.save(f));
  std::vector<Byte> bytes = Contents(f);
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(std::memcmp(bytes.data(), "MSHB", 4), 0);
  // Behind the four tag bytes comes the same record that saveData writes.
  EXPECT_EQ(std::vector<Byte>(bytes.begin() + 4, bytes.end()), SaveRecord(m));
}
