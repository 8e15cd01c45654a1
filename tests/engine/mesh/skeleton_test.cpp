/*
 * Tests skeletons: the binary file in versions 0 to 2, bone sorting, bone lengths, name lookup,
 * transforms and the cache. The file tests assemble bytes with the helpers and load them, or alter
 * a byte or the length and expect a failed load that leaves the skeleton empty. The others mostly
 * build bones from a name, a parent and a position. Bones and slots refer to bones by a Byte index
 * with 255 for none, so a step that reorders or drops bones must renumber both parents and slots.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/mesh/skeleton.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/byte_fixture.h"

using namespace OE;

namespace {

// A bone record of the current form (84 bytes) or the old one (68 bytes).
void Bone(Bytes& out, bool old, const char* name, Byte parent, Byte flags, float length, float x) {
  out.vec(0, 0, 1).vec(0, 1, 0).vec(x, 2, 3).name(name, old ? 16 : 32);
  out.u8(parent).u8(flags).zeros(2).f32(length).f32(0.5f).f32(0.25f);
}

// Starts like a bone, but has only the bone index and padding after the name: 36 + 32 + 4 = 72
// bytes, or 56 in the old form.
void Slot(Bytes& out, bool old, const char* name, Byte bone) {
  out.vec(1, 0, 0).vec(0, 0, 1).vec(4, 5, 6).name(name, old ? 16 : 32).u8(bone).zeros(3);
}

// A SKEL file of the given version with two bones (the second on the first) and one slot.
std::vector<Byte> Fixture(Byte version, Byte parentOfSecond = 0, Byte slotBone = 1) {
  // Versions 0 and 1 share the short names but not the header: version 0 has one extra byte before
  // the counts, version 1 two extra bytes after them. These fillers aren't zero, so a loader that
  // took them for data would get wrong counts or bones.
  bool old = version < 2;
  Bytes out;
  out.raw("SKEL", 4).u8(version);
  if (version == 0) out.u8(0xAA);
  out.u16(2).u16(1);
  if (version == 1) out.u16(0xBEEF);
  Bone(out, old, "Hip", 255, 1, 0.7f, 1);
  Bone(out, old, "AVeryLongBoneNameOfTwentyFive", parentOfSecond, 0, 0.4f, 2);
  Slot(out, old, "Hand", slotBone);
  return out.b;
}

Bool LoadBytes(Skeleton& s, const std::vector<Byte>& bytes) {
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  return s.load(f);
}

// Clears all 32 bytes and copies at most 31, so the name ends with a zero whatever its length.
void SetName(Char8 (&dest)[32], const char* name) {
  std::memset(dest, 0, 32);
  std::strncpy(dest, name, 31);
}

// Bones given as (name, parent, position).
struct BoneDef {
  const char* name;
  Byte parent;
  Vec pos;
};

void Build(Skeleton& s, std::initializer_list<BoneDef> defs) {
  s.setBones(Int(defs.size()));
  Int i = 0;
  for (const BoneDef& d : defs) {
    SetName(s.bones[i].name, d.name);
    s.bones[i].parent = d.parent;
    s.bones[i].pos = d.pos;
    i++;
  }
}

void ExpectVec(const Vec& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

}  // namespace

// The second bone's name has 29 characters. In an old record it fills all 16 bytes with no closing
// zero, so the loader must end the string itself.
TEST(Skeleton, ReadsEveryVersion) {
  for (Byte version : {0, 1, 2}) {
    SCOPED_TRACE(int(version));
    Skeleton s;
    ASSERT_TRUE(LoadBytes(s, Fixture(version)));
    ASSERT_EQ(s.bones.count, 2);
    ASSERT_EQ(s.slots.count, 1);
    const SkelBone& hip = s.bones[0];
    ExpectVec(hip.dir, 0, 0, 1);
    ExpectVec(hip.perp, 0, 1, 0);
    ExpectVec(hip.pos, 1, 2, 3);
    EXPECT_STREQ(hip.name, "Hip");
    EXPECT_EQ(hip.parent, 255);
    EXPECT_EQ(hip.flags, 1);
    EXPECT_FLOAT_EQ(hip.length, 0.7f);
    EXPECT_FLOAT_EQ(hip.extra1, 0.5f);
    EXPECT_FLOAT_EQ(hip.extra2, 0.25f);
    EXPECT_EQ(s.bones[1].parent, 0);
    // Old records hold 16 name characters, new ones 32.
    EXPECT_STREQ(s.bones[1].name, version < 2 ? "AVeryLongBoneNam" : "AVeryLongBoneNameOfTwentyFive");
    EXPECT_STREQ(s.slots[0].name, "Hand");
    EXPECT_EQ(s.slots[0].bone, 1);
    ExpectVec(s.slots[0].pos, 4, 5, 6);
    ExpectVec(s.slots[0].dir, 1, 0, 0);
  }
}

TEST(Skeleton, RefusesUnknownVersionsAndBadReferences) {
  // The version 2 header has 9 bytes: the tag at 0 to 3, the version at 4, the bone count at 5 and
  // 6, the slot count at 7 and 8.
  std::vector<Byte> v3 = Fixture(2);
  v3[4] = 3;
  std::vector<Byte> tag = Fixture(2);
  tag[0] = 'X';
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"version 3", v3},
      {"signature", tag},
      {"parent beyond the bones", Fixture(2, 40)},
      {"parent equal to the count", Fixture(2, 2)},
      {"slot on a missing bone", Fixture(1, 0, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Skeleton s;
    // A good file goes in first, so the empty arrays below prove that the failed load cleared the
    // skeleton.
    ASSERT_TRUE(LoadBytes(s, Fixture(2)));
    EXPECT_FALSE(LoadBytes(s, c.bytes));
    EXPECT_EQ(s.bones.count, 0);
    EXPECT_EQ(s.slots.count, 0);
  }
  // A bone on itself or a slot on 255 are references the file may hold.
  Skeleton s;
  EXPECT_TRUE(LoadBytes(s, Fixture(2, 1, 255)));
}

TEST(Skeleton, TruncatedAndOverCountedFilesFail) {
  for (Byte version : {0, 1, 2}) {
    std::vector<Byte> whole = Fixture(version);
    // Cutting at every length from 0 to one byte short lets the data end inside each field, so no
    // short read may go unnoticed.
    for (size_t n = 0; n < whole.size(); n++) {
      std::vector<Byte> cut(whole.begin(), whole.begin() + Long(n));
      Skeleton s;
      EXPECT_FALSE(LoadBytes(s, cut)) << "version " << int(version) << " cut at " << n;
      EXPECT_EQ(s.bones.count, 0);
    }
  }
  // Counts far beyond the data are refused before anything is allocated.
  std::vector<Byte> huge = Fixture(2);
  // Raises the bone count to 65535, which at 84 bytes each would take about 5.5 MB from a file of
  // 249 bytes.
  huge[5] = huge[6] = 0xFF;
  Skeleton s;
  EXPECT_FALSE(LoadBytes(s, huge));
}

TEST(Skeleton, SaveAndLoadKeepEveryField) {
  TempFolder dir;
  Skeleton a;
  ASSERT_TRUE(LoadBytes(a, Fixture(2)));
  a.bones[1].flags = 0x81;
  a.bones[1].dir = Vec(0.6f, 0.8f, 0);
  a.slots[0].perp = Vec(0, -1, 0);
  Str name = EngineName(dir / "a.skel");
  ASSERT_TRUE(a.save(name));
  Skeleton b;
  ASSERT_TRUE(b.load(name));
  ASSERT_EQ(b.bones.count, a.bones.count);
  ASSERT_EQ(b.slots.count, a.slots.count);
  for (Int i = 0; i < a.bones.count; i++) {
    const SkelBone &x = a.bones[i], &y = b.bones[i];
    EXPECT_EQ(std::memcmp(&x.dir, &y.dir, 36), 0);
    EXPECT_STREQ(x.name, y.name);
    EXPECT_EQ(x.parent, y.parent);
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(x.length, y.length);
    EXPECT_EQ(x.extra1, y.extra1);
    EXPECT_EQ(x.extra2, y.extra2);
  }
  EXPECT_EQ(std::memcmp(&a.slots[0].dir, &b.slots[0].dir, 36), 0);
  EXPECT_STREQ(a.slots[0].name, b.slots[0].name);
  EXPECT_EQ(a.slots[0].bone, b.slots[0].bone);
  // The written file is the version 2 fixture again, byte for byte, once the fields match.
  Skeleton c;
  ASSERT_TRUE(LoadBytes(c, Fixture(2)));
  ASSERT_TRUE(c.save(name));
  EXPECT_EQ(ReadBytes(dir / "a.skel"), Fixture(2));
  EXPECT_FALSE(FileExistsOS(EngineName(dir / "a.skel~0.tmp")));
}

TEST(Skeleton, FailedSaveKeepsTheOldFile) {
  TempFolder dir;
  Skeleton s;
  ASSERT_TRUE(LoadBytes(s, Fixture(2)));
  EXPECT_FALSE(s.save(EngineName(dir / "missing/a.skel")));
  WriteBytes(dir / "b.skel", {1, 2, 3});
  // Cut to 16 bits, 70000 would become 4464 and the file would hold a wrong count, so the save has
  // to refuse.
  s.setBones(70000);  // more bones than the file's 16-bit count can hold
  EXPECT_FALSE(s.save(EngineName(dir / "b.skel")));
  EXPECT_EQ(ReadBytes(dir / "b.skel"), (std::vector<Byte>{1, 2, 3}));
  EXPECT_FALSE(FileExistsOS(EngineName(dir / "b.skel~0.tmp")));
}

TEST(Skeleton, SortBonesPutsParentsFirst) {
  // 0 is a grandchild of 2, 1 a child of 2, 3 a second child of the root 2, 4 a lone root.
  Skeleton s;
  Build(s, {{"grand", 1, {}}, {"child", 2, {}}, {"root", 255, {}}, {"other", 2, {}}, {"lone", 255, {}}});
  s.setSlots(2);
  s.slots[0].bone = 0;
  s.slots[1].bone = 255;
  _Memc<Byte> map;
  s.sortBones(&map);
  ASSERT_EQ(s.bones.count, 5);
  const char* order[] = {"root", "child", "grand", "other", "lone"};
  // These are new indexes: child and other hung on old bone 2, the root, which is now 0; grand
  // hung on child, which stays at 1.
  const Byte parents[] = {255, 0, 1, 0, 255};
  for (Int i = 0; i < 5; i++) {
    EXPECT_STREQ(s.bones[i].name, order[i]);
    EXPECT_EQ(s.bones[i].parent, parents[i]);
  }
  // There is an entry for each possible Byte, so a parent or slot can be looked up without a range
  // check, and 255 maps to itself to keep meaning none.
  ASSERT_EQ(map.count, 256);
  EXPECT_EQ(map[0], 2);
  EXPECT_EQ(map[1], 1);
  EXPECT_EQ(map[2], 0);
  EXPECT_EQ(map[3], 3);
  EXPECT_EQ(map[4], 4);
  EXPECT_EQ(map[5], 255);
  EXPECT_EQ(map[255], 255);
  EXPECT_EQ(s.slots[0].bone, 2);
  EXPECT_EQ(s.slots[1].bone, 255);
}

TEST(Skeleton, SortBonesDropsCycles) {
  Skeleton s;
  // a hangs on b and b on a, so neither leads to a root and both go. root moves from 1 to 0 and c
  // from 3 to 1.
  Build(s, {{"a", 2, {}}, {"root", 255, {}}, {"b", 0, {}}, {"c", 1, {}}});
  s.setSlots(1);
  s.slots[0].bone = 2;
  _Memc<Byte> map;
  s.sortBones(&map);
  ASSERT_EQ(s.bones.count, 2);
  EXPECT_STREQ(s.bones[0].name, "root");
  EXPECT_STREQ(s.bones[1].name, "c");
  EXPECT_EQ(s.bones[1].parent, 0);
  // Dropped bones map to 255, which also detaches the slot that was on b.
  EXPECT_EQ(map[0], 255);
  EXPECT_EQ(map[2], 255);
  EXPECT_EQ(s.slots[0].bone, 255);
}

TEST(Skeleton, BoneLengths) {
  // A chain along z: the child 2 units along the root, the grandchild 1 along the child.
  Skeleton chain;
  Build(chain, {{"root", 255, {0, 0, 0}}, {"child", 0, {0, 0, 2}}, {"grand", 1, {0, 0, 3}}});
  chain.setBoneLengths();
  EXPECT_FLOAT_EQ(chain.bones[0].length, 2);
  EXPECT_FLOAT_EQ(chain.bones[1].length, 1);
  EXPECT_FLOAT_EQ(chain.bones[2].length, 1);

  Skeleton point;
  Build(point, {{"a", 255, {1, 1, 1}}, {"b", 0, {1, 1, 1}}, {"c", 255, {1, 1, 1}}});
  point.setBoneLengths();
  for (Int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(point.bones[i].length, 0.0002f);

  // Without parents the lengths come from the spread of the bones.
  Skeleton spread;
  Build(spread, {{"a", 255, {0, 0, 0}}, {"b", 255, {3, 4, 0}}});
  spread.setBoneLengths();
  EXPECT_FLOAT_EQ(spread.bones[0].length, 0.4f);

  // A parent past the end grows the array with default bones.
  Skeleton grow;
  // Parent 4 needs indexes 0 to 4, so two bones become five. As the array can grow here, don't
  // hold references to bones across setBoneLengths.
  Build(grow, {{"a", 255, {}}, {"b", 4, {0, 0, 1}}});
  grow.setBoneLengths();
  ASSERT_EQ(grow.bones.count, 5);
  EXPECT_EQ(grow.bones[4].parent, 255);
  EXPECT_STREQ(grow.bones[4].name, "");
}

TEST(Skeleton, FindBoneIgnoresCaseFromTheLast) {
  Skeleton s;
  Build(s, {{"Spine", 255, {}}, {"Arm", 0, {}}, {"ARM", 0, {}}});
  // Bones 1 and 2 both match, and 2 is returned even for "Arm", the exact spelling of bone 1.
  for (const char* n : {"arm", "Arm", "aRm"}) EXPECT_EQ(s.findBoneI(n), 2) << n;
  EXPECT_EQ(s.findBoneI("spine"), 0);
  EXPECT_EQ(s.findBoneI("leg"), -1);
}

TEST(Skeleton, Transforms) {
  Skeleton s;
  Build(s, {{"a", 255, {1, 2, 3}}});
  s.bones[0].length = 0.5f;
  s.bones[0].dir = Vec(0, 1, 0);
  s.bones[0].perp = Vec(1, 0, 0);
  s.setSlots(1);
  s.slots[0].pos = Vec(1, 0, 0);

  Skeleton scaled;
  // Each block assigns s to a new skeleton and changes only that one. Later blocks expect s
  // unchanged, so assignment must copy the bones and slots.
  scaled = s;
  scaled.scale(Vec(2, 2, 2));
  ExpectVec(scaled.bones[0].pos, 2, 4, 6);
  EXPECT_FLOAT_EQ(scaled.bones[0].length, 1);
  ExpectVec(scaled.bones[0].dir, 0, 1, 0);
  ExpectVec(scaled.bones[0].perp, 1, 0, 0);
  ExpectVec(scaled.slots[0].pos, 2, 0, 0);

  // A non-uniform scale stretches the length along the bone and keeps the axes unit.
  Skeleton squashed;
  squashed = s;
  squashed.scale(Vec(1, 3, 1));
  EXPECT_FLOAT_EQ(squashed.bones[0].length, 1.5f);
  ExpectVec(squashed.bones[0].perp, 1, 0, 0);

  Skeleton turned;
  turned = s;
  turned.zUpToYUp();
  // (x, y, z) becomes (-x, z, -y): the old up axis z lands on y, and (1, 2, 3) gives (-1, 3, -2).
  ExpectVec(turned.bones[0].pos, -1, 3, -2);
  ExpectVec(turned.bones[0].dir, 0, 0, -1);

  Skeleton moved;
  moved = s;
  Matrix m;
  m.x = Vec(0, 2, 0);
  m.y = Vec(-2, 0, 0);
  m.z = Vec(0, 0, 2);
  m.pos = Vec(10, 0, 0);
  moved.transform(m);
  // x * m.x + y * m.y + z * m.z + m.pos is (0, 2, 0) + (-4, 0, 0) + (0, 0, 6) + (10, 0, 0) = (6,
  // 2, 6).
  ExpectVec(moved.bones[0].pos, 6, 2, 6);
  // Directions ignore m.pos and are brought back to unit length; the factor 2 goes into the bone
  // length, 0.5 * 2 = 1.
  ExpectVec(moved.bones[0].dir, -1, 0, 0);
  ExpectVec(moved.bones[0].perp, 0, 1, 0);
  EXPECT_FLOAT_EQ(moved.bones[0].length, 1);
  ExpectVec(moved.slots[0].pos, 10, 2, 0);

  Skeleton mirrored;
  mirrored = s;
  mirrored.mirrorX();
  ExpectVec(mirrored.bones[0].pos, -1, 2, 3);
  ExpectVec(mirrored.bones[0].perp, -1, 0, 0);
  ExpectVec(mirrored.slots[0].pos, -1, 0, 0);
}

TEST(Skeleton, CacheLoadsByName) {
  TempFolder dir;
  WriteBytes(dir / "s.skel", Fixture(2));
  Skeleton* s = SkeletonCache.get(EngineName(dir / "s.skel"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bones.count, 2);
  EXPECT_EQ(SkeletonCache.get(EngineName(dir / "s.skel")), s);
  // The cache owns the skeleton, so s must not be used after this call.
  ClearSkeletonCache();
  EXPECT_EQ(SkeletonCache.elms(), 0);
}
