/*
 * Tests how animations are loaded, saved and edited. Fixture gives the bytes of a file in a chosen
 * format version, LoadBytes reads them into an Animation, and Saved turns an Animation back into
 * bytes, so two whole animations can be compared as byte vectors. Pos and Orn make single keys for
 * the tests that build their animations by hand. Tests that save by name work in a temporary
 * folder.
 */
#include "engine/mesh/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/math/scalar.h"
#include "engine/mesh/skeleton.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/anim_fixture.h"
#include "tests/engine/mesh/byte_fixture.h"

using namespace OE;
using animfx::Fixture;

namespace {

Bool LoadBytes(Animation& a, const std::vector<Byte>& bytes) {
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  return a.load(f);
}

void ExpectVec(const Vec& v, float x, float y, float z, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

std::vector<Byte> Saved(const Animation& a) {
  File f;
  f.openGrowingMemory(4096);
  EXPECT_TRUE(a.save(f));
  return Contents(f);
}

AnimKeys::PosKey Pos(float t, float x, float y = 0, float z = 0) {
  AnimKeys::PosKey k;
  k.time = t;
  k.pos = Vec(x, y, z);
  k.tan = Vec(0, 0, 0);
  return k;
}

AnimKeys::OrientKey Orn(float t) {
  AnimKeys::OrientKey k;
  k.time = t;
  k.orn.identity();
  k.tan.zero();
  return k;
}

}  // namespace

// The expected content grows with the version: position keys come with 1, rotation keys with 2,
// root keys and full bone names with 3, scale keys with 4 and factor keys with 5. Before version 3
// a bone name is cut to 16 characters.
TEST(Animation, ReadsEveryVersion) {
  for (Byte version = 0; version <= 5; version++) {
    SCOPED_TRACE(int(version));
    Animation a;
    ASSERT_TRUE(LoadBytes(a, Fixture(version)));
    EXPECT_EQ(a.flags, ANIM_LOOP);
    EXPECT_FLOAT_EQ(a.length, 2.5f);
    ASSERT_EQ(a.bones.count, 1);
    ASSERT_EQ(a.events.count, 1);
    EXPECT_STREQ(a.bones[0].name, version < 3 ? "AVeryLongBoneNam" : "AVeryLongBoneNameOfTwentyFive");
    EXPECT_STREQ(a.events[0].name, "Step");
    EXPECT_FLOAT_EQ(a.events[0].time, 1.25f);
    // Old files have no root keys.
    EXPECT_EQ(a.keys.is(), version >= 3);
    const AnimKeys& k = a.bones[0].keys;
    ASSERT_EQ(k.orns.count, 1);
    EXPECT_FLOAT_EQ(k.orns[0].time, 0.5f);
    ExpectVec(k.orns[0].orn.dir, 0, 0, 1);
    ExpectVec(k.orns[0].tan.perp, 0, 0.2f, 0);
    EXPECT_EQ(k.rots.count, version == 0 || version == 1 ? 0 : 1);
    if (k.rots.count) {
      EXPECT_FLOAT_EQ(k.rots[0].tan.w, 8);
    }
    ASSERT_EQ(k.poss.count, version == 0 ? 0 : 1);
    if (k.poss.count) {
      ExpectVec(k.poss[0].tan, 4, 5, 6);
    }
    EXPECT_EQ(k.scales.count, version >= 4 ? 1 : 0);
    EXPECT_EQ(k.factors.count, version == 5 ? 1 : 0);
  }
  // One amount of an old scale key goes into all three components.
  Animation v4;
  ASSERT_TRUE(LoadBytes(v4, Fixture(4)));
  ExpectVec(v4.keys.scales[0].scale, 0.5f, 0.5f, 0.5f);
  ExpectVec(v4.keys.scales[0].tan, 0.1f, 0.1f, 0.1f);
}

// Comparing bytes covers the stored fields without naming them. Version 2 needs one more step: its
// first save is loaded and saved again, and the two saves must match.
TEST(Animation, SavesVersionFiveThatReadsBack) {
  Animation a;
  ASSERT_TRUE(LoadBytes(a, Fixture(5)));
  std::vector<Byte> bytes = Saved(a);
  EXPECT_EQ(bytes, Fixture(5));
  // Older versions are written as version 5 with the same content.
  Animation old, back;
  ASSERT_TRUE(LoadBytes(old, Fixture(2)));
  ASSERT_TRUE(LoadBytes(back, Saved(old)));
  EXPECT_EQ(Saved(back), Saved(old));
  EXPECT_STREQ(back.bones[0].name, "AVeryLongBoneNam");
  EXPECT_FLOAT_EQ(back.bones[0].keys.rots[0].rot.y, 2);
}

TEST(Animation, RefusesUnknownTruncatedAndDamagedFiles) {
  // Each damaged copy changes a good file at a fixed offset: byte 1 lies in the signature, byte 4
  // is the version, bytes 5 and 6 hold the bone count and byte 15 belongs to the root orientation
  // count. A new layout would move these offsets.
  std::vector<Byte> v6 = Fixture(5);
  v6[4] = 6;
  std::vector<Byte> tag = Fixture(5);
  tag[1] = 'X';
  std::vector<Byte> huge = Fixture(5);
  huge[5] = 0xFF, huge[6] = 0xFF;  // 65,535 bones in a small file
  std::vector<Byte> keys = Fixture(5);
  keys[15] = 0xFF;  // root orientation count far past the end
  for (const auto& [what, bytes] : std::vector<std::pair<const char*, std::vector<Byte>>>{
           {"version 6", v6}, {"signature", tag}, {"bone count", huge}, {"key count", keys}}) {
    SCOPED_TRACE(what);
    Animation a;
    EXPECT_FALSE(LoadBytes(a, bytes));
    // A refused file must leave the animation empty, even when the damage lies behind fields that
    // were already read.
    EXPECT_FALSE(a.is());
    EXPECT_EQ(a.length, 0);
  }
  // Every cut of every version fails cleanly.
  for (Byte version = 0; version <= 5; version++) {
    std::vector<Byte> full = Fixture(version);
    for (size_t n = 0; n < full.size(); n++) {
      Animation a;
      EXPECT_FALSE(LoadBytes(a, std::vector<Byte>(full.begin(), full.begin() + n)))
          << int(version) << " cut at " << n;
      EXPECT_FALSE(a.is());
    }
  }
}

TEST(Animation, SaveByNameReplacesWholeFilesOnly) {
  TempFolder dir;
  Animation a;
  ASSERT_TRUE(LoadBytes(a, Fixture(5)));
  Str name = EngineName(dir / "a.anim");
  ASSERT_TRUE(a.save(name));
  Animation b;
  ASSERT_TRUE(b.load(name));
  EXPECT_EQ(Saved(b), Fixture(5));
  EXPECT_FALSE(FileExistsOS(EngineName(dir / "a.anim~0.tmp")));
  EXPECT_FALSE(b.load(EngineName(dir / "missing.anim")));
  EXPECT_FALSE(a.save(EngineName(dir / "missing/a.anim")));

  // A count past 16 bits cannot be stored: nothing is written.
  Animation big;
  big.keys.poss.setCount(0x10000);
  for (Int i = 0; i < big.keys.poss.count; i++) big.keys.poss[i] = Pos(float(i), 1);
  EXPECT_FALSE(big.save(name));
  // The refused save used the name of a good file, so reading that file again shows it was left as
  // it was.
  ASSERT_TRUE(b.load(name));
  EXPECT_EQ(Saved(b), Fixture(5));
  Animation events;
  events.setEvents(0x10000);
  File f;
  f.openGrowingMemory(4096);
  EXPECT_FALSE(events.save(f));
}

// Times are multiplied by new length over old length: from 1 to 2 the key at 0.5 moves to 1 and
// the event at 0.75 to 1.5. An old length of 0 gives no ratio, and the times become 0.
TEST(Animation, SetLengthRescalesKeyAndEventTimes) {
  for (float length : {1.0f, 0.0f}) {
    SCOPED_TRACE(length);
    Animation a;
    a.length = length;
    // Round brackets lengthen the array to hold the element, so a key can be assigned into an
    // empty array.
    a.keys.poss(0) = Pos(0.5f, 1);
    a.getBone("b").keys.orns(0) = Orn(0.25f);
    a.setEvents(1);
    a.events[0].time = 0.75f;
    a.setLength(2, true);
    float f = length == 1 ? 2 : 0;
    EXPECT_FLOAT_EQ(a.keys.poss[0].time, 0.5f * f);
    EXPECT_FLOAT_EQ(a.bones[0].keys.orns[0].time, 0.25f * f);
    EXPECT_FLOAT_EQ(a.events[0].time, 0.75f * f);
    EXPECT_EQ(a.length, 2);
  }
}

// Each case puts one position key per value at times 0, 1, 2 and so on, and checks how many are
// left. The second argument of optimize is the position tolerance. A lone key and a pair are
// judged by a fixed limit instead: 1 and 1.001 both stay at a tolerance of 1.
TEST(Animation, OptimizeThinsKeys) {
  struct Case {
    const char* what;
    std::vector<float> xs;  // position keys at (x, 0, 0)
    float tol;
    Int left;
  } cases[] = {
      {"tiny single key, any tolerance", {0.0001f}, 0, 0},
      {"single key kept", {0.001f}, 10, 1},
      {"five equal keys", {1, 1, 1, 1, 1}, 0.0002f, 1},
      {"five zero keys", {0, 0, 0, 0, 0}, 0.0002f, 0},
      {"a step is kept", {0, 0, 1, 1}, 0.0002f, 4},
      {"two keys apart by more than the fixed limit", {1, 1.001f}, 1, 2},
  };
  // Five keys at 1 leave one, but five at 0 leave none, since a position of 0 moves nothing. In
  // the step 0, 0, 1, 1 no key can go: without the second, the value at time 1 would be 0.5
  // instead of 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimKeys k;
    for (size_t i = 0; i < c.xs.size(); i++) k.poss(Int(i)) = Pos(float(i), c.xs[i]);
    k.optimize(0.001f, c.tol, 0.0002f, 0.01f);
    EXPECT_EQ(k.poss.count, c.left);
  }
  AnimKeys k;
  for (Int i = 0; i < 3; i++) k.orns(i) = Orn(float(i));
  k.rots.setCount(1);
  k.rots[0] = {0, Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0)};
  k.optimize(0.001f, 0.0002f, 0.0002f, 0.01f);
  EXPECT_EQ(k.orns.count, 1);  // a single orientation key always stays
  EXPECT_EQ(k.rots.count, 1);
  // Scale and factor keys at their neutral values go.
  k.scales.setCount(1);
  // Neutral is 0 for a scale key and 1 for a factor key; 1.005 is off by 0.005, less than the 0.01
  // passed last.
  k.scales[0] = {0, Vec(0.0001f, 0, 0), Vec(0, 0, 0)};
  k.factors.setCount(1);
  k.factors[0] = {0, Vec4(1, 1, 1.005f, 1), Vec4(0, 0, 0, 0)};
  k.optimize(0.001f, 0.0002f, 0.0002f, 0.01f);
  EXPECT_EQ(k.scales.count, 0);
  EXPECT_EQ(k.factors.count, 0);
}

// An inner tangent is half the step from the previous key to the next: (6 - 0) / 2 = 3 for the
// middle key. Without looping the end keys get 0; with it the last key is followed by the first,
// (0 - 2) / 2 = -1.
TEST(Animation, TangentsFollowTheNeighbours) {
  AnimKeys k;
  k.poss(0) = Pos(0, 0);
  k.poss(1) = Pos(1, 2);
  k.poss(2) = Pos(2, 6);
  k.setTangents(false);
  ExpectVec(k.poss[0].tan, 0, 0, 0);
  ExpectVec(k.poss[1].tan, 3, 0, 0);
  ExpectVec(k.poss[2].tan, 0, 0, 0);
  k.setTangents(true);
  ExpectVec(k.poss[0].tan, -2, 0, 0);  // (2 - 6) / 2, the last key before the first
  ExpectVec(k.poss[2].tan, -1, 0, 0);
  // A looping animation set to loop again keeps its tangents.
  Animation a;
  a.flags = ANIM_LOOP;
  a.keys.poss = k.poss;
  a.keys.poss[1].tan = Vec(9, 9, 9);
  a.setLoop(true);
  ExpectVec(a.keys.poss[1].tan, 9, 9, 9);
  a.setLoop(false);
  ExpectVec(a.keys.poss[1].tan, 3, 0, 0);
  EXPECT_FALSE(a.loop());
}

// The bytes after two mirrors must equal the first ones exactly, so mirroring must not round. One
// mirror changes the sign of a position's x, and of a rotation's y but not its x.
TEST(Animation, MirrorTwiceGivesTheKeysBack) {
  Animation a;
  ASSERT_TRUE(LoadBytes(a, Fixture(5)));
  std::vector<Byte> before = Saved(a);
  a.mirrorX();
  EXPECT_FLOAT_EQ(a.keys.poss[0].pos.x, -1);
  EXPECT_FLOAT_EQ(a.keys.rots[0].rot.x, 1);
  EXPECT_FLOAT_EQ(a.keys.rots[0].rot.y, -2);
  EXPECT_FLOAT_EQ(a.keys.orns[0].tan.dir.x, -0.1f);
  EXPECT_NE(Saved(a), before);
  a.mirrorX();
  EXPECT_EQ(Saved(a), before);
}

TEST(Animation, BonesByName) {
  Animation a;
  a.getBone("A");
  a.getBone("b");
  AnimBone* added = &a.getBone("a2");
  EXPECT_EQ(added, &a.bones[2]);  // a new name is appended
  EXPECT_EQ(&a.getBone("a"), &a.bones[0]);   // names match without regard to case
  EXPECT_EQ(a.bones.count, 3);
  // The third bone now repeats the first name, in another case, and holds the only key. The first
  // of the two is still the one kept, so that key goes with the removed bone.
  a.bones[2].setName("a");
  a.bones[2].keys.poss(0) = Pos(0, 1);
  a.removeDuplicateBones();
  ASSERT_EQ(a.bones.count, 2);
  EXPECT_STREQ(a.bones[0].name, "A");
  EXPECT_STREQ(a.bones[1].name, "b");
  a.bones[1].keys.orns(0) = Orn(0);
  a.removeUnusedBones();
  ASSERT_EQ(a.bones.count, 1);
  EXPECT_STREQ(a.bones[0].name, "b");
  a.removeBone(5);
  EXPECT_EQ(a.bones.count, 1);
  EXPECT_EQ(a.findBoneI("B"), 0);
  EXPECT_EQ(a.findBoneI("c"), -1);
  // A copy owns its own keys.
  Animation c = a;
  c.bones[0].keys.orns[0].time = 5;
  EXPECT_EQ(a.bones[0].keys.orns[0].time, 0);
  EXPECT_TRUE(c.is());
  c.del();
  EXPECT_FALSE(c.is());
}

TEST(Animation, RotationsBecomeOrientations) {
  Skeleton s;
  s.setBones(2);
  std::strcpy(s.bones[0].name, "Hip");
  std::strcpy(s.bones[1].name, "Leg");
  s.bones[1].parent = 0;
  // The hip turned a quarter about x: its children see the world through it.
  s.bones[0].dir = Vec(0, -1, 0);
  s.bones[0].perp = Vec(0, 0, 1);
  Animation a;
  AnimKeys::RotKey r = {0, Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0)};
  a.keys.rots(0) = r;
  r.time = 1;
  r.rot.z = PI / 2;
  a.keys.rots(1) = r;
  r.time = 0;
  r.rot.z = 0;
  a.getBone("leg").keys.rots(0) = r;
  a.adjustToSkeleton(s);
  ASSERT_EQ(a.keys.orns.count, 2);
  EXPECT_EQ(a.keys.rots.count, 0);
  ExpectVec(a.keys.orns[0].orn.dir, 0, 0, 1);
  ExpectVec(a.keys.orns[0].orn.perp, 0, 1, 0);
  // A quarter turn about z takes the perpendicular (0, 1, 0) onto the x axis.
  ExpectVec(a.keys.orns[1].orn.dir, 0, 0, 1);
  EXPECT_NEAR(std::fabs(a.keys.orns[1].orn.perp.x), 1, 1e-5f);
  // No rotation gives the bone's bind orientation, seen from its parent.
  ASSERT_EQ(a.bones[0].keys.orns.count, 1);
  // The leg's direction (0, 0, 1) lies along the hip's perpendicular, the y axis of the hip's
  // frame, hence (0, 1, 0). Its perpendicular (0, 1, 0) is opposite to the hip's direction, hence
  // (0, 0, -1).
  ExpectVec(a.bones[0].keys.orns[0].orn.dir, 0, 1, 0);
  ExpectVec(a.bones[0].keys.orns[0].orn.perp, 0, 0, -1);
}

TEST(Animation, TransformScalesAndTurns) {
  Skeleton s;
  s.setBones(2);
  std::strcpy(s.bones[0].name, "Hip");
  std::strcpy(s.bones[1].name, "Leg");
  s.bones[1].parent = 0;
  Animation a;
  a.keys.poss(0) = Pos(0, 1, 2, 3);
  a.getBone("Hip").keys.poss(0) = Pos(0, 1);
  a.bones[0].keys.orns(0) = Orn(0);
  a.getBone("Leg").keys.poss(0) = Pos(0, 1);
  Matrix m;
  m.setRotateZ(PI / 2);
  // With its three axes doubled, m turns a quarter about z and scales by 2: the root position (1,
  // 2, 3) turns to (-2, 1, 3) and becomes (-4, 2, 6).
  m.x *= 2, m.y *= 2, m.z *= 2;
  // One animated root bone: the root keys are not given an orientation.
  a.transform(m, s, true);
  EXPECT_EQ(a.keys.orns.count, 0);
  ExpectVec(a.keys.poss[0].pos, -4, 2, 6);
  ExpectVec(a.bones[0].keys.poss[0].pos, 0, 2, 0);  // the skeleton root goes with m
  ExpectVec(a.bones[0].keys.orns[0].orn.perp, -1, 0, 0);
  // The hip already carries the turn to its children, so turning the leg too would apply it twice.
  ExpectVec(a.bones[1].keys.poss[0].pos, 2, 0, 0);  // a child only scales
  // Without an animated root bone the root takes the turn.
  Animation b;
  b.getBone("Leg").keys.poss(0) = Pos(0, 1);
  b.transform(m, s, true);
  ASSERT_EQ(b.keys.orns.count, 1);
  ExpectVec(b.keys.orns[0].orn.perp, -1, 0, 0);
  ExpectVec(b.bones[0].keys.poss[0].pos, 2, 0, 0);
}

TEST(Animation, CacheLoadsByName) {
  TempFolder dir;
  Animation a;
  ASSERT_TRUE(LoadBytes(a, Fixture(5)));
  ASSERT_TRUE(a.save(EngineName(dir / "c.anim")));
  Animation* c = AnimationCache.get(EngineName(dir / "c.anim"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->bones.count, 1);
  EXPECT_EQ(AnimationCache.get(EngineName(dir / "missing.anim")), nullptr);
  // The caches are emptied so that the loaded animation does not stay for later tests.
  ClearAnimCaches();
}
