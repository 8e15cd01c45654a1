/*
 * Tests how physics parts and bodies are read in each record version, saved, copied, boxed and
 * cached, and which forms a part keeps: source mesh, cooked data or Bullet hierarchy. Most tests
 * put bytes together by hand or through a save, load them from memory and compare fields. No
 * physics runtime is created here, so cooked bytes are arbitrary values that are only carried
 * around, and a request to cook a real mesh must end the program. Hierarchies can still be built,
 * because Bullet does that without the runtime.
 */
#include "engine/mesh/phys_body.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/math/ball.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/physics.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/byte_fixture.h"

using namespace OE;

namespace {

std::vector<Byte> Written(const PhysBody& b) {
  File f;
  f.openGrowingMemory(256);
  EXPECT_TRUE(b.save(f));
  return Contents(f);
}

Byte* Block(std::initializer_list<Byte> bytes) {
  Byte* b = static_cast<Byte*>(Alloc(Int(bytes.size())));
  std::copy(bytes.begin(), bytes.end(), b);
  return b;
}

// A flat grid of triangles: the ground of the test scenes.
MeshBase* Ground() {
  // The caller gets a raw pointer and hands it to a part as its source. The quads are split
  // because the Bullet comparison further down passes on triInd alone.
  MeshBase* m = new MeshBase;
  m->createGrid(8, 8);
  m->quadsToTris(2.0f);
  return m;
}

}  // namespace

TEST(PhysPart, PartRecordsOfEveryVersion) {
  // Version 0: an ignored byte, the kind, the density, the type in a u32 and a 72-byte area.
  Bytes v0;
  // The area holds 4 bytes of radius, 12 of centre and 56 of filling, 72 in all. The 0xEE lies
  // after the record, so a loader that reads too far would move the position past it.
  v0.u8(0).u8(0).u8(PHYS_SHAPE).f32(2).u32(SHAPE_BALL).f32(0.5f).vec(1, 2, 3).zeros(56).u8(0xEE);
  File f;
  OpenBytes(f, v0.b);
  PhysPart p;
  ASSERT_TRUE(p.load(f));
  EXPECT_EQ(p.kind, PHYS_SHAPE);
  EXPECT_EQ(p.density, 2.0f);
  EXPECT_EQ(p.shape.type, UInt(SHAPE_BALL));
  EXPECT_EQ(p.shape.ball.r, 0.5f);
  EXPECT_EQ(p.shape.ball.pos.z, 3.0f);
  EXPECT_EQ(f.pos, v0.b.size() - 1);  // the whole area was read

  // Version 1: cooked data only; version 2 adds the source; version 3 the hierarchy.
  Bytes v1;
  v1.u8(1).u8(PHYS_CONVEX).f32(1).u32(3).u8(7).u8(8).u8(9);
  OpenBytes(f, v1.b);
  ASSERT_TRUE(p.load(f));
  EXPECT_EQ(p.kind, PHYS_CONVEX);
  ASSERT_EQ(p.cookedSize, 3u);
  EXPECT_EQ(p.cooked[2], 9);
  EXPECT_EQ(p.source, nullptr);

  // Version 2: a source mesh before the cooked data, no hierarchy flag.
  MeshBase box;
  box.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  File src;
  src.openGrowingMemory(256);
  ASSERT_TRUE(box.saveData(src));
  Bytes v2;
  v2.u8(2).u8(PHYS_CONVEX).f32(1).u8(1);
  std::vector<Byte> mesh = Contents(src);
  // u32(0) is the cooked size and ends the record. The 0xEE must stay unread; taken as a hierarchy
  // flag, it would move the position.
  v2.raw(mesh.data(), mesh.size()).u32(0).u8(0xEE);
  OpenBytes(f, v2.b);
  ASSERT_TRUE(p.load(f));
  ASSERT_NE(p.source, nullptr);
  EXPECT_EQ(p.source->vtxs, box.vtxs);
  // The same part held three cooked bytes after the version 1 load, so a load has to replace old
  // contents.
  EXPECT_EQ(p.cooked, nullptr);
  EXPECT_EQ(f.pos, v2.b.size() - 1);

  Bytes v3;
  v3.u8(3).u8(PHYS_MESH).f32(0).u8(0).u32(1).u8(5).u8(1).u32(4).u32(0xAABBCCDD);
  OpenBytes(f, v3.b);
  ASSERT_TRUE(p.load(f));
  ASSERT_EQ(p.bvhSize, 4u);
  // Bullet uses a serialized hierarchy in place and needs it on a 16-byte boundary.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.bvh) % 16, 0u);
  // A hierarchy flag other than 0 and 1 skips a counted block.
  Bytes skip;
  skip.u8(3).u8(PHYS_MESH).f32(0).u8(0).u32(0).u8(2).u32(3).zeros(3);
  OpenBytes(f, skip.b);
  ASSERT_TRUE(p.load(f));
  EXPECT_EQ(p.bvh, nullptr);
  // Being at the end shows that the three counted bytes were skipped, so a following record would
  // start at the right place.
  EXPECT_TRUE(f.atEnd());

  Bytes v4;
  v4.u8(4).u8(0).f32(0);
  OpenBytes(f, v4.b);
  EXPECT_FALSE(p.load(f));
}

TEST(PhysBody, SavedAndLoadedKeepsEverything) {
  PhysBody body;
  body.density = 3.5f;
  Shape ball;
  ball.type = SHAPE_BALL;
  ball.ball = Ball(2, Vec(1, 2, 3));
  body.setParts(3);  // references to parts stay valid only while the count stays
  body.parts[0].create(ball, 4);
  PhysPart& convex = body.parts[1];
  convex.kind = PHYS_CONVEX;
  convex.density = 0.5f;
  convex.source = new MeshBase;
  convex.source->createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  convex.cooked = Block({1, 2, 3, 4});
  convex.cookedSize = 4;
  PhysPart& mesh = body.parts[2];
  mesh.kind = PHYS_MESH;
  mesh.cooked = Block({9});
  mesh.cookedSize = 1;
  ASSERT_TRUE(mesh.allocBvh(5));
  // Five bytes include the closing zero, which lets the loaded block be compared as a C string.
  std::memcpy(mesh.bvh, "hier", 5);

  std::vector<Byte> bytes = Written(body);
  File f;
  OpenBytes(f, bytes);
  PhysBody back;
  ASSERT_TRUE(back.load(f));
  EXPECT_EQ(back.density, 3.5f);
  ASSERT_EQ(back.parts.count, 3);
  EXPECT_EQ(back.parts[0].kind, PHYS_SHAPE);
  EXPECT_EQ(back.parts[0].density, 4.0f);
  EXPECT_EQ(std::memcmp(&back.parts[0].shape, &body.parts[0].shape, sizeof(Shape)), 0);
  ASSERT_NE(back.parts[1].source, nullptr);
  EXPECT_EQ(back.parts[1].source->vtxs, convex.source->vtxs);
  EXPECT_EQ(back.parts[1].source->quads, convex.source->quads);
  EXPECT_EQ(std::memcmp(back.parts[1].cooked, convex.cooked, 4), 0);
  EXPECT_EQ(back.parts[1].density, 0.5f);
  ASSERT_EQ(back.parts[2].bvhSize, 5u);
  EXPECT_STREQ(reinterpret_cast<const char*>(back.parts[2].bvh), "hier");
  EXPECT_EQ(Written(back), bytes);

  // A copy is deep.
  PhysBody copy(body);
  EXPECT_NE(copy.parts[1].cooked, body.parts[1].cooked);
  EXPECT_EQ(Written(copy), bytes);

  // Every shorter file fails cleanly.
  for (size_t n = 0; n < bytes.size(); n++) {
    std::vector<Byte> cut(bytes.begin(), bytes.begin() + Long(n));
    OpenBytes(f, cut);
    PhysBody t;
    EXPECT_FALSE(t.load(f)) << n;
  }
}

TEST(PhysBody, SinglePartFilesAndFailures) {
  PhysPart part;
  part.create(Box(Vec(0, 0, 0), Vec(1, 2, 3)), 7);
  File out;
  out.openGrowingMemory(64);
  ASSERT_TRUE(part.save(out));
  std::vector<Byte> phsp = Contents(out);

  File f;
  OpenBytes(f, phsp);
  PhysBody body;
  // Any value but 1 would do: it shows that loading a single-part file resets the body's density.
  body.density = 9;
  ASSERT_TRUE(body.load(f));
  EXPECT_EQ(body.density, 1.0f);
  ASSERT_EQ(body.parts.count, 1);
  EXPECT_EQ(body.parts[0].density, 7.0f);
  phsp[3] = 'B';  // "PHSB" reads the same
  OpenBytes(f, phsp);
  EXPECT_TRUE(body.load(f));

  // A body read into one part takes its first part.
  PhysBody two;
  two.addPart().create(Box(Vec(0, 0, 0), Vec(1, 1, 1)), 2);
  two.addPart().create(Box(Vec(0, 0, 0), Vec(5, 5, 5)), 3);
  std::vector<Byte> bytes = Written(two);
  OpenBytes(f, bytes);
  PhysPart first;
  ASSERT_TRUE(first.loadBody(f));
  EXPECT_EQ(first.density, 2.0f);

  // The second part of version 4: the first loads, the body fails.
  std::vector<Byte> bad = bytes;
  // The last record takes 1 + 1 + 4 + 2 + 24 = 32 bytes, from the version byte to the six floats
  // of the box. Counting back from the end finds the second part's version, and the assert stops
  // the test if a layout change moves it.
  size_t second = bytes.size() - (1 + 1 + 4 + 2 + 24);
  ASSERT_EQ(bad[second], 3);
  bad[second] = 4;
  OpenBytes(f, bad);
  EXPECT_FALSE(two.load(f));
  EXPECT_EQ(two.parts[0].density, 2.0f);

  Bytes other;
  other.raw("PHYZ", 4);
  OpenBytes(f, other.b);
  body.density = 5;
  EXPECT_FALSE(body.load(f));
  EXPECT_EQ(body.density, 1.0f);
  EXPECT_EQ(body.parts.count, 0);

  Box box(Vec(1, 1, 1), Vec(2, 2, 2));
  EXPECT_FALSE(body.getBox(box));
  EXPECT_EQ(box.max.x, 0.0f);
}

TEST(PhysPart, KeptFormsAndTheHierarchy) {
  PhysPart empty;
  MeshBase none;
  // A mesh without geometry is a success that leaves no kind. Cooking isn't reached, or the call
  // would end the program as in the death test below.
  EXPECT_TRUE(empty.createConvex(&none, 1, true));
  EXPECT_EQ(empty.kind, PHYS_NONE);
  EXPECT_TRUE(empty.createMesh(&none));

  // Cooked data only: no source can be made without the runtime.
  PhysPart cooked;
  cooked.kind = PHYS_CONVEX;
  cooked.cooked = Block({1, 2});
  cooked.cookedSize = 2;
  // The flags ask for the source, the cooked data and the hierarchy, in that order. The failed
  // call must leave the cooked bytes alone, as they are the part's only form.
  EXPECT_FALSE(cooked.createPhys(false, false, false));
  EXPECT_NE(cooked.cooked, nullptr);
  EXPECT_TRUE(cooked.createPhys(false, true, false));
  EXPECT_EQ(cooked.cookedSize, 2u);

  // A mesh with a source builds the hierarchy and drops the cooked data.
  PhysPart mesh;
  mesh.kind = PHYS_MESH;
  mesh.source = Ground();
  mesh.cooked = Block({1});
  mesh.cookedSize = 1;
  EXPECT_TRUE(mesh.createPhys(true, false, true));
  EXPECT_EQ(mesh.cooked, nullptr);
  ASSERT_NE(mesh.bvh, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mesh.bvh) % 16, 0u);
  {
    MeshBase& g = *mesh.source;
    // Both strides are 12 bytes: three 4-byte indexes, three floats. The shape keeps a pointer to
    // the array, so the array is declared first and destroyed last.
    btTriangleIndexVertexArray array(g.tris, &g.triInd[0].x, 12, g.vtxs, &g.vtxPos[0].x, 12);
    btBvhTriangleMeshShape shape(&array, true, true);
    EXPECT_EQ(mesh.bvhSize, shape.getOptimizedBvh()->calculateSerializeBufferSize());
  }
  Box box;
  ASSERT_TRUE(mesh.getBox(box));
  EXPECT_GT(box.max.x, box.min.x);
  // Dropping the hierarchy when it is not asked for.
  EXPECT_TRUE(mesh.createPhys(true, false, false));
  EXPECT_EQ(mesh.bvh, nullptr);
}

TEST(PhysPart, ATriangleMeshFromItsSourceWithoutCooking) {
  MeshBase box;
  box.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3)));
  // Normals are added so that the flag check below can show them left out of the source.
  box.include(MESH_VTX_NORMAL);
  PhysPart part;
  ASSERT_TRUE(part.createMeshSource(box));
  EXPECT_EQ(part.kind, PHYS_MESH);
  EXPECT_EQ(part.density, 0.0f);
  EXPECT_EQ(part.cooked, nullptr);
  ASSERT_NE(part.source, nullptr);
  EXPECT_EQ(part.source->flag() & MESH_VTX_ALL, UInt(MESH_VTX_POSITION));
  EXPECT_EQ(part.source->quads, 6);
  // Zero options keep the source alone; the part's file carries it and reads back.
  EXPECT_TRUE(part.createPhys(false, false, false));
  EXPECT_EQ(part.cooked, nullptr);
  File f;
  f.openGrowingMemory(256);
  // saveData writes the bare record that load expects, without the signature that save puts in
  // front.
  ASSERT_TRUE(part.saveData(f));
  f.seek(0);
  PhysPart back;
  ASSERT_TRUE(back.load(f));
  ASSERT_NE(back.source, nullptr);
  EXPECT_EQ(back.kind, PHYS_MESH);
  EXPECT_EQ(back.source->vtxs, 8);
  Box b;
  ASSERT_TRUE(back.getBox(b));
  EXPECT_EQ(b.max.z, 3.0f);

  MeshBase none, broken;
  EXPECT_TRUE(part.createMeshSource(none));
  EXPECT_EQ(part.kind, PHYS_NONE);
  broken.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  // The box has vertices 0 to 7, so 8 is the first index out of range. It sits in the last of six
  // quads, which the check must reach too.
  broken.quadInd[5].w = 8;
  EXPECT_FALSE(part.createMeshSource(broken));
  EXPECT_EQ(part.source, nullptr);
}

// EXPECT_EXIT runs each block in a child process, so the exit doesn't stop the test run, and
// matches the text against the child's stderr.
TEST(PhysPartDeathTest, CookingWithoutPhysicsEndsTheProgram) {
  EXPECT_EXIT(
      {
        MeshBase m;
        m.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
        PhysPart p;
        p.createConvex(&m, 1, true);
      },
      testing::ExitedWithCode(255), "PhysPart::createConvex\nPhysics hasn't been created");
  EXPECT_EXIT(
      {
        MeshBase m;
        m.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
        PhysPart p;
        p.mustCreateMesh(&m);
      },
      testing::ExitedWithCode(255), "PhysPart::createMesh\nPhysics hasn't been created");
}

TEST(PhysBody, FilesByNameAndTheCache) {
  TempFolder dir;
  PhysBody body;
  body.density = 2;
  body.addPart().create(Box(Vec(0, 0, 0), Vec(1, 1, 1)), 1);
  ASSERT_TRUE(body.save(EngineName(dir / "b.phys")));
  EXPECT_FALSE(body.save(EngineName(dir / "missing/b.phys")));
  PhysBodyPtr p;
  p.require(EngineName(dir / "b.phys"));
  ASSERT_NE(p.body, nullptr);
  EXPECT_EQ(p->density, 2.0f);
  p.clear();
  PhysBody missing;
  EXPECT_FALSE(missing.load(EngineName(dir / "none.phys")));
  ASSERT_NE(PhysBodyCache.get(EngineName(dir / "b.phys")), nullptr);  // kept without count
  // Still one entry: the failed direct load above added nothing.
  EXPECT_EQ(PhysBodyCache.elms(), 1);
  Physics.del();  // shutdown empties the cache
  EXPECT_EQ(PhysBodyCache.elms(), 0);
}
