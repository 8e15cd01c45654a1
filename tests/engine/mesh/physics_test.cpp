#include "engine/mesh/physics.h"

#include <gtest/gtest.h>

#include "engine/mesh/memory_stream.h"

using namespace OE;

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
