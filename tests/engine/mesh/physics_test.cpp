#include "engine/mesh/physics.h"

#include <gtest/gtest.h>

#include "engine/app/draw_batch.h"
#include "engine/app/game_hooks.h"
#include "engine/mesh/memory_stream.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

// The display of the drawing tests runs no game.
const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

class FakeShape : public Phys::Shape {
 public:
  Phys::ActorInfo info;
  Phys::ActorInfo actorInfo() const override { return info; }
};

}  // namespace

TEST(Physics, NothingIsCreatedAndNothingBreaks) {
  EXPECT_FALSE(Physics.created());
  EXPECT_EQ(Physics.sdk, nullptr);
  Physics.precision(30);
  EXPECT_EQ(Physics.requestedSteps, 0);
  EXPECT_EQ(Physics.stepsPerSecond, 0);
  Physics.del();
  EXPECT_FALSE(Physics.created());
  EXPECT_EQ(PhysStepList.count(), 0);

  Phys::Actor* handle = reinterpret_cast<Phys::Actor*>(&handle);  // set, never used
  ReleasePhysObject(handle);
  EXPECT_EQ(handle, nullptr);
  ReleasePhysObject(handle);
  EXPECT_EQ(handle, nullptr);
}

TEST(Physics, CallbacksWithAndWithoutTheUser) {
  ContactModifyClass contact;
  ClassTriggerReport trigger;
  FakeShape a, b;
  a.info = {7, &a, 0.5f};
  b.info = {9, &b, 0.25f};
  std::uint32_t flags = 77;
  float data[9] = {0, 0, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(contact.onContactConstraint(flags, &a, &b, 0, 0, data));
  EXPECT_EQ(flags, 0u);
  trigger.onTrigger(a, b, Phys::TRIGGER_ON_ENTER);  // no callback: nothing

  static PhysContactInfo seen[2];
  static PhysTriggerInfo seenTrigger[2];
  Physics.contactCallback = [](PhysContactInfo& x, PhysContactInfo& y) -> Bool {
    seen[0] = x, seen[1] = y;
    return false;
  };
  Physics.triggerCallback = [](PhysTriggerInfo& x, PhysTriggerInfo& y) {
    seenTrigger[0] = x, seenTrigger[1] = y;
  };
  flags = 77;
  EXPECT_FALSE(contact.onContactConstraint(flags, &a, &b, 0, 0, data));
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(seen[0].group, 7u);
  EXPECT_EQ(seen[0].user, &a);
  EXPECT_EQ(seen[0].vec.z, 3);
  EXPECT_EQ(seen[1].group, 9u);
  EXPECT_EQ(seen[1].vec.x, 4);
  trigger.onTrigger(b, a, Phys::TRIGGER_ON_LEAVE);
  EXPECT_EQ(seenTrigger[0].user, &b);
  EXPECT_EQ(seenTrigger[1].value, 0.5f);
  Physics.contactCallback = nullptr;
  Physics.triggerCallback = nullptr;
}

TEST(Physics, MemoryStreams) {
  MemoryWriteBuffer w;
  Byte bytes[10000];
  for (Int i = 0; i < 10000; i++) bytes[i] = Byte(i * 7);
  w.storeBuffer(bytes, 5);
  EXPECT_EQ(w.currentSize, 5u);
  EXPECT_EQ(w.maxSize, 8197u);
  w.storeBuffer(bytes, 10000);
  EXPECT_EQ(w.currentSize, 10005u);
  EXPECT_EQ(w.maxSize, 18197u);
  w.storeDouble(2.5).storeWord(0xBEEF).storeFloat(1.5f).storeByte(9).storeDword(0x12345678);
  EXPECT_EQ(w.readDword(), 0u);
  EXPECT_EQ(w.currentSize, 10005u + 8 + 2 + 4 + 1 + 4);

  MemoryReadBuffer r(w.data + 10005, w.currentSize - 10005);
  const Byte* start = r.buffer;
  EXPECT_EQ(r.readDouble(), 2.5);
  EXPECT_EQ(r.buffer, start + 8);
  EXPECT_EQ(r.readWord(), 0xBEEF);
  EXPECT_EQ(r.readFloat(), 1.5f);
  EXPECT_EQ(r.readByte(), 9);
  r.storeDword(1);
  EXPECT_EQ(r.readDword(), 0x12345678u);
  // Past the end: zeros, and the position stays.
  EXPECT_EQ(r.readDword(), 0u);
  Byte out[4] = {1, 1, 1, 1};
  r.readBuffer(out, 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(r.buffer, start + 19);
}

namespace {

// A runtime mesh that fills its description with a fixed one (or refuses).
template <class Base, class Desc>
class FakeMesh : public Base {
 public:
  Desc desc;
  bool fills = true;
  mutable Desc asked;  // the description as it was handed in
  bool saveToDesc(Desc& d) const override {
    asked = d;
    if (fills) d = desc;
    return fills;
  }
};

class SdkMeshDraw : public DrawTest {};

}  // namespace

// Triangles of a runtime description: three lines each, or one filled triangle, at the
// points the indexes pick; nothing without points, triangles or a count; the batch ends.
TEST_F(SdkMeshDraw, DescriptionsAsLinesOrTriangles) {
  const Vec points[4] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)};
  const std::uint32_t tris[6] = {0, 1, 2, 3, 2, 1};
  DrawRecorder& rec = record();
  DrawNxMeshDesc(points, tris, 2, false);
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].type, D3DPT_LINELIST);
  ASSERT_EQ(rec.draws[0].prims, 6u);
  const Int lines[12] = {0, 1, 1, 2, 2, 0, 3, 2, 2, 1, 1, 3};
  for (Int i = 0; i < 12; i++) EXPECT_EQ(Dist(rec.draws[0].vec(i), points[lines[i]]), 0) << i;
  EXPECT_EQ(TheDrawBatch.kind, 0);

  rec.draws.clear();
  DrawNxMeshDesc(points, tris, 2, true);
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].type, D3DPT_TRIANGLELIST);
  ASSERT_EQ(rec.draws[0].prims, 2u);
  for (Int i = 0; i < 6; i++) EXPECT_EQ(Dist(rec.draws[0].vec(i), points[tris[i]]), 0) << i;

  rec.draws.clear();
  DrawNxMeshDesc(nullptr, tris, 2, true);
  DrawNxMeshDesc(points, nullptr, 2, true);
  DrawNxMeshDesc(points, tris, 0, true);
  EXPECT_TRUE(rec.draws.empty());
}

// Runtime meshes draw the description they fill in as lines; the description starts zeroed
// (a triangle mesh's with its height-field axis 255 and edge threshold 0.001); a refusal, or
// indexes or strides that do not fit the points, draw nothing.
TEST_F(SdkMeshDraw, RuntimeMeshesAsLines) {
  const Vec points[3] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)};
  std::uint32_t tris[3] = {0, 1, 2};
  FakeMesh<Phys::ConvexMesh, Phys::ConvexMeshDesc> convex;
  convex.desc = {3, 1, 12, 12, points, tris, 0};
  FakeMesh<Phys::TriangleMesh, Phys::TriangleMeshDesc> mesh;
  mesh.desc = {3, 1, 12, 12, points, tris, 0, 255, 0.001f};
  DrawRecorder& rec = record();

  DrawNxMesh(convex);
  DrawNxMesh(mesh);
  ASSERT_EQ(rec.draws.size(), 2u);
  for (const RecordedDraw& d : rec.draws) {
    EXPECT_EQ(d.type, D3DPT_LINELIST);
    EXPECT_EQ(d.prims, 3u);
  }
  EXPECT_EQ(convex.asked.numTriangles, 0u);
  EXPECT_EQ(convex.asked.points, nullptr);
  EXPECT_EQ(convex.asked.flags, 0u);
  EXPECT_EQ(mesh.asked.numVertices, 0u);
  EXPECT_EQ(mesh.asked.heightFieldVerticalAxis, 255);
  EXPECT_EQ(mesh.asked.convexEdgeThreshold, 0.001f);

  rec.draws.clear();
  convex.fills = false;
  DrawNxMesh(convex);
  tris[2] = 3;  // past the points
  DrawNxMesh(mesh);
  tris[2] = 2;
  mesh.desc.pointStrideBytes = 16;
  DrawNxMesh(mesh);
  EXPECT_TRUE(rec.draws.empty());
}
