#include "engine/mesh/animated_skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/app/app.h"
#include "engine/core/memory.h"
#include "engine/core/frame_clock.h"
#include "engine/math/scalar.h"
#include "engine/mesh/skeleton.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;

namespace {

void ExpectVec(const Vec& v, float x, float y, float z, float eps = 1e-4f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

AnimKeys::PosKey Pos(float t, float x, float tan = 0) {
  return {t, Vec(x, 0, 0), Vec(tan, 0, 0)};
}

// A two-bone chain: Hip at the origin, Leg from (0, 0, 1) up along z, both of length 1.
void Chain(Skeleton& s) {
  s.setBones(2);
  std::strcpy(s.bones[0].name, "Hip");
  std::strcpy(s.bones[1].name, "Leg");
  s.bones[0].length = s.bones[1].length = 1;
  s.bones[1].parent = 0;
  s.bones[1].pos = Vec(0, 0, 1);
  s.bones[1].flags = BONE_VELOCITY;
}

// The root position's x after one animate of the animation at that time.
float RootX(Animation& a, float time) {
  SkelAnim b;
  Skeleton s;
  b.create(s, &a);
  AnimatedSkeleton as;
  as.create(&s, 1, Matrix().identity());
  as.clear();
  as.animate(&b, time, 1, false);
  return as.root.pos.x;
}

}  // namespace

TEST(AnimatedSkeleton, SamplesTheLoopAndTheEnds) {
  Animation loop;
  loop.flags = ANIM_LOOP | ANIM_LINEAR;
  loop.length = 2;
  loop.keys.poss(0) = Pos(0, 0);
  loop.keys.poss(1) = Pos(2, 2);
  EXPECT_NEAR(RootX(loop, 5), 1, 1e-5f);      // wrapped to 1
  EXPECT_NEAR(RootX(loop, -0.5f), 1.5f, 1e-5f);  // wrapped to 1.5

  // Keys at 0 and 1, length 1.5: 1.25 lies half way from the last key to the first.
  loop.length = 1.5f;
  loop.keys.poss[1] = Pos(1, 1);
  EXPECT_NEAR(RootX(loop, 1.25f), 0.5f, 1e-5f);
  // A last key at the length leaves the segment across the end no span: the last value.
  loop.keys.poss[1] = Pos(1.5f, 1);
  EXPECT_EQ(RootX(loop, 0), 1);
  // A looping animation without length is sampled at time 0.
  loop.length = 0;
  EXPECT_TRUE(std::isfinite(RootX(loop, 3)));
  EXPECT_EQ(RootX(loop, 3), RootX(loop, 0));

  // Not looping, with the spline: exact key values outside the keys, the binary search inside.
  Animation once;
  once.length = 3;
  once.keys.poss(0) = Pos(0.5f, 3, 1);
  once.keys.poss(1) = Pos(1, 7, 2);
  once.keys.poss(2) = Pos(2, 8, 3);
  once.keys.poss(3) = Pos(3, 12, 4);
  EXPECT_EQ(RootX(once, 0), 3);
  EXPECT_EQ(RootX(once, 4), 12);
  EXPECT_NEAR(RootX(once, 1.5f), LerpTan(Vec(7, 0, 0), Vec(8, 0, 0), 0.5f, Vec(2, 0, 0), Vec(3, 0, 0)).x, 1e-5f);
  once.flags = ANIM_LINEAR;
  EXPECT_NEAR(RootX(once, 2.75f), 11, 1e-5f);
}

// Damaged files: a looping animation of infinite length samples at a time that is not a
// number, and keys may carry such times. Neither may read past the key array (the address
// sanitizer build catches the overread); the value comes from the keys or is not a number.
TEST(AnimatedSkeleton, TimesThatAreNotNumbersStayInsideTheKeys) {
  const struct {
    Byte flags;
    float length, first, second;
  } cases[] = {{ANIM_LOOP | ANIM_LINEAR, INFINITY, 0, 1}, {ANIM_LINEAR, 1, NAN, NAN}, {ANIM_LOOP, NAN, 0, 0.5f}};
  for (const auto& c : cases) {
    Animation a;
    a.flags = c.flags;
    a.length = c.length;
    a.keys.poss(0) = Pos(c.first, 2);
    a.keys.poss(1) = Pos(c.second, 4);
    const float x = RootX(a, 0.5f);
    EXPECT_TRUE(std::isnan(x) || (x >= 2 && x <= 4)) << x;
  }
}

TEST(AnimatedSkeleton, BlendsWeightsAndFactors) {
  Skeleton s;
  Chain(s);
  Animation first, second;
  first.getBone("leg").keys.poss(0) = Pos(0, 2);
  second.getBone("Leg").keys.poss(0) = Pos(0, 4);
  second.keys.factors.setCount(1);
  second.keys.factors[0] = {0, Vec4(3, 3, 3, 3), Vec4(0, 0, 0, 0)};
  SkelAnim a, b;
  a.create(s, &first);
  b.create(s, &second);
  AnimatedSkeleton as;
  as.create(&s, 1, Matrix().identity());
  for (Bool replace : {false, true}) {
    as.clear();
    as.animate(&a, 0, 0.5f, false);
    as.animate(&b, 0, 0.5f, replace);
    EXPECT_NEAR(as.bones[1].pos.x, replace ? 0.5f * (0.5f * 2) + 0.5f * 4 : 3, 1e-5f);
  }
  as.clear();
  as.animate(&b, 0, 0.25f, false);
  EXPECT_NEAR(as.root.factor.x, 1.5f, 1e-6f);
  EXPECT_NEAR(as.root.factor.w, 1.5f, 1e-6f);
  // Weights too small to count change nothing, before any look-up of the name.
  as.clear();
  as.animate(&b, 0, 3e-5f, false);
  as.animate(u"nothing.anim", 0, 3e-5f, false);
  EXPECT_EQ(as.bones[1].pos.x, 0);
  EXPECT_EQ(as.root.factor.x, 1);
}

TEST(AnimatedSkeleton, BindsTheHighestBoneOfTheName) {
  Skeleton s;
  Chain(s);
  std::strcpy(s.bones[1].name, "hip");
  Animation anim;
  anim.getBone("HIP");
  anim.getBone("Tail");
  SkelAnim b;
  b.create(s, &anim);
  ASSERT_EQ(b.boneMap.count, 2);
  EXPECT_EQ(b.boneMap[0], 1);
  EXPECT_EQ(b.boneMap[1], BONE_NONE);
  EXPECT_EQ(b.animBone(1), 0);
  EXPECT_EQ(b.animBone(0), -1);
  EXPECT_EQ(b.animBone(-1), -1);

  // Through the skeleton's binding cache and the animation cache.
  TempFolder dir;
  ASSERT_TRUE(anim.save(EngineName(dir / "walk.anim")));
  SkelAnim* cached = s.findSkelAnim(EngineName(dir / "walk.anim"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->boneMap[0], 1);
  EXPECT_EQ(s.findSkelAnim(EngineName(dir / "walk.anim")), cached);
  s.del();
  ClearAnimCaches();
}

TEST(AnimatedSkeleton, PosesBonesRootAndSlots) {
  Skeleton s;
  Chain(s);
  s.setSlots(1);
  s.slots[0].bone = 1;
  s.slots[0].pos = Vec(0, 0, 2);
  Animation anim;
  // The leg turned a quarter about x: its tip at (0, 0, 2) goes to (0, 1, 1).
  AnimKeys::OrientKey k;
  k.time = 0;
  k.orn.dir = Vec(0, 1, 0);
  k.orn.perp = Vec(0, 0, -1);
  k.tan.zero();
  anim.getBone("Leg").keys.orns(0) = k;
  anim.keys.poss(0) = Pos(0, 5);
  SkelAnim b;
  b.create(s, &anim);
  AnimatedSkeleton as;
  Matrix world;
  world.setPos(Vec(0, 10, 0));
  as.create(&s, 2, world);
  as.clear();
  as.animate(&b, 0, 1, false);
  as.updateMatrix(world);
  // Root: position 5 along x, scaled by 2, then moved by the world matrix.
  ExpectVec(as.root.matrix.pos, 10, 10, 0);
  ExpectVec(as.root.matrix.x, 2, 0, 0);
  // The hip has no keys: the root's matrix.
  ExpectVec(as.bones[0].matrix.pos, 10, 10, 0);
  ExpectVec(Vec(0, 0, 2) * as.bones[1].matrix, 10, 12, 2);
  ExpectVec(as.slots[0].pos, 10, 12, 2);
  // A frozen bone takes its parent's matrix.
  as.bones[1].frozen = 1;
  as.updateMatrix(world);
  ExpectVec(as.bones[1].matrix.pos, 10, 10, 0);

  // Without a skeleton only the root is posed.
  AnimatedSkeleton plain;
  plain.create(nullptr, 1, world);
  plain.clear();
  plain.updateMatrix(world);
  ExpectVec(plain.root.matrix.pos, 0, 10, 0);
  EXPECT_EQ(plain.bones.count, 0);

  // A skeleton edited down after create: only the bones and slots it still has are posed.
  s.setBones(1);
  s.setSlots(0);
  as.bones[1].matrix.setPos(Vec(7, 7, 7));
  as.slots[0].pos = Vec(8, 8, 8);
  as.clear();
  as.updateMatrix(world);
  ExpectVec(as.bones[0].matrix.pos, 0, 10, 0);
  ExpectVec(as.bones[1].matrix.pos, 7, 7, 7);
  ExpectVec(as.slots[0].pos, 8, 8, 8);
}

TEST(AnimatedSkeleton, VelocitiesAndInertia) {
  Skeleton s;
  Chain(s);
  s.bones[0].flags = 0;
  AnimatedSkeleton as;
  Matrix world;
  world.identity();
  as.create(&s, 1, world);
  float keep = Clock.gameDelta;
  Clock.gameDelta = 0.5f;
  as.clear();
  as.updateMatrix(world);
  as.updateVelocities(true);
  ExpectVec(as.root.velocity, 0, 0, 0);
  ExpectVec(as.bones[1].velocity, 0, 0, 0);
  world.setPos(Vec(1, 0, 0));
  as.updateMatrix(world);
  as.updateVelocities(true);
  ExpectVec(as.root.velocity, 2, 0, 0);
  ExpectVec(as.bones[1].velocity, 2, 0, 0);  // tracked itself
  ExpectVec(as.bones[0].velocity, 2, 0, 0);  // copied from the root
  // target = (2 * -0.75, -1, 0), shortened to 0.92; damped by 0.0001^0.5 from zero.
  Vec target(-1.5f, -1, 0);
  target.setLength(0.92f);
  ExpectVec(as.root.inertia, target.x * 0.99f, target.y * 0.99f, 0);
  as.inertiaDamping = 0;
  as.updateVelocities(false);  // no motion: the target is the pull alone
  ExpectVec(as.root.inertia, 0, -0.92f, 0);
  Clock.gameDelta = keep;
}

TEST(AnimatedSkeleton, PerFrameStepsAllocateNothing) {
  Skeleton s;
  Chain(s);
  Animation anim;
  anim.flags = ANIM_LOOP;
  anim.length = 1;
  anim.getBone("Leg").keys.poss(0) = Pos(0, 1);
  anim.getBone("Leg").keys.poss(1) = Pos(0.5f, 2);
  SkelAnim b;
  b.create(s, &anim);
  AnimatedSkeleton as;
  Matrix world;
  world.identity();
  as.create(&s, 1, world);
  Int before = LiveAllocations();
  for (Int i = 0; i < 100; i++) {
    as.clear();
    as.animate(&b, float(i) * 0.01f, 1, false);
    as.updateMatrix(world);
    as.updateVelocities(true);
  }
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(AnimatedSkeletonDeathTest, MissingBindingEndsTheProgram) {
  EXPECT_EXIT(
      {
        AnimatedSkeleton as;
        as.animate(u"walk.anim", 0, 1, false);
      },
      testing::ExitedWithCode(255), "SkelAnim \"walk.anim\" not found in skeleton \"\"\\.");
}
