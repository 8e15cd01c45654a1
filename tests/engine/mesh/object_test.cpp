/*
 * Checks an object that takes its type, access, scale and parameters from a base object unless it
 * overrides them. The in-memory tests link objects on the stack and change either side; the file
 * tests build records by hand or save into a temporary folder, then load them through the object
 * and skeleton caches. Chains of bases that loop back are tried both in memory and on disk. Tests
 * that fill the caches clear them at the end.
 */
#include "engine/mesh/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/mesh/skeleton.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/byte_fixture.h"

using namespace OE;

namespace {

bool TextIs(const Str& s, const Char* t) { return Equal(s.data ? s.data : u"", t, true); }

// Writes the three axes and then the position, the order in which records hold a matrix.
Bytes& Identity(Bytes& b) { return b.vec(1, 0, 0).vec(0, 1, 0).vec(0, 0, 1).vec(0, 0, 0); }

// A version 4 string: length, then 8-bit characters.
Bytes& Text(Bytes& b, const char* s) { return b.u32(UInt(std::strlen(s))).raw(s, std::strlen(s)); }

std::vector<Byte> ObjFile(const char* base) {
  Bytes b;
  // The override byte is 0, so no type, material or skeleton fields follow the base name, just two
  // empty lists.
  b.raw("OBJ\0", 4).u8(4).u8(0);
  Identity(b);
  Text(b, base).u32(0).u32(0);
  return b.b;
}

Param IntParam(const Char* name, Int v) {
  Param p;
  p.type = PARAM_INT;
  p.name = name;
  p.setInt(v);
  return p;
}

}  // namespace

TEST(Object, DefaultsAndDerivingWithoutBase) {
  Object o;
  // The first mode sits in bits 2 and 3, so 12 is 3 << 2, which getMode1 reads as 3.
  EXPECT_EQ(o.align, 12);
  EXPECT_EQ(o.overrides, 0);
  EXPECT_EQ(o.getMode1(), 3);
  EXPECT_EQ(o.matrix.x.x, 1.0f);
  o.type = u"OBJ_STATIC";
  o.align = 1;
  o.access = 2;
  // Serves as a non-null marker that updateBase has to clear.
  o.skeleton = reinterpret_cast<Skeleton*>(&o);
  o.matrix.x = Vec(3, 0, 0);
  o.matrix.pos = Vec(5, 6, 7);
  // With no base and no overrides, the fields go back to their defaults and the scale of 3 to 1,
  // but the position stays.
  o.updateBase();
  EXPECT_EQ(o.type.length, 0);
  EXPECT_EQ(o.align, 12);
  EXPECT_EQ(o.access, 0);
  EXPECT_EQ(o.skeleton, nullptr);
  EXPECT_FLOAT_EQ(o.scale(), 1.0f);
  EXPECT_EQ(o.matrix.pos.z, 7.0f);

  o.setModes(true, 1, 2, 3);
  // The three modes are packed two bits apart: 1 + (2 << 2) + (3 << 4) = 57.
  EXPECT_EQ(o.align, 57);
  EXPECT_EQ(o.overrides, OBJ_OVR_ALIGN);
  o.setModes(false, 0, 0, 0);
  EXPECT_EQ(o.align, 12);
  o.setScale(true, 2.5f);
  EXPECT_FLOAT_EQ(o.matrix.y.length(), 2.5f);
  o.del();
  EXPECT_EQ(o.overrides, 0);
  EXPECT_EQ(o.matrix.y.y, 1.0f);
}

TEST(Object, InheritsFromTheBaseAfterEveryChange) {
  // Declared before the object that points to it, so it is destroyed after it.
  Object base;
  base.matrix.x = Vec(2, 0, 0);
  base.matrix.y = Vec(0, 2, 0);
  base.matrix.z = Vec(0, 0, 2);
  base.type = u"OBJ_ITEM";
  base.access = 1;
  base.params.add(IntParam(u"Speed", 4));
  base.sortParams();

  Object o;
  o.matrix.x = Vec(0, 0, -1);  // its own directions
  o.matrix.z = Vec(1, 0, 0);
  o.matrix.pos = Vec(1, 2, 3);
  o.setBase(ObjectPtr(&base));
  EXPECT_TRUE(TextIs(o.type, u"OBJ_ITEM"));
  EXPECT_EQ(o.access, 1);
  // The axis keeps its own direction and takes its length from the base: (0, 0, -1) becomes (0, 0,
  // -2).
  EXPECT_FLOAT_EQ(o.matrix.x.z, -2.0f);
  EXPECT_FLOAT_EQ(o.matrix.z.x, 2.0f);
  EXPECT_FLOAT_EQ(o.matrix.y.y, 2.0f);
  EXPECT_EQ(o.matrix.pos.y, 2.0f);  // never inherited

  o.setAccess(true, 3);
  o.setType(true, NarrowStr("OBJ_DOOR"));
  base.access = 2;
  o.updateBase();
  EXPECT_EQ(o.access, 3);
  // Dropping the override picks up the base's current value at once, with no further updateBase
  // call.
  o.setAccess(false, 0);  // back to the base's value
  EXPECT_EQ(o.access, 2);
  EXPECT_TRUE(TextIs(o.type, u"OBJ_DOOR"));

  Param* p = o.findParam(u"speed");
  ASSERT_NE(p, nullptr);
  // The result points into the base's own array and is not a copy, so writing through it would
  // change the base.
  EXPECT_EQ(p, &base.params[0]);
  o.params.add(IntParam(u"SPEED", 9));
  // The object's own parameter hides the base's; names match without regard to case.
  EXPECT_EQ(o.findParam(u"speed")->asInt(), 9);
  EXPECT_EQ(o.findParam(u"none"), nullptr);

  Object copy(o);
  EXPECT_EQ(copy.base.object, &base);
  // The copy shares the base and holds just the object's own parameter, not the inherited one.
  EXPECT_EQ(copy.params.count, 1);
}

TEST(Object, ChainsThatLoopBack) {
  Object a, b;
  a.params.add(IntParam(u"x", 1));
  b.setBase(ObjectPtr(&a));
  EXPECT_EQ(b.base.object, &a);
  a.setBase(ObjectPtr(&b));  // b leads back to a: refused
  EXPECT_EQ(a.base.object, nullptr);
  a.setBase(ObjectPtr(&a));
  EXPECT_EQ(a.base.object, nullptr);
  // A loop made behind the setter's back still ends the searches.
  a.base.object = &b;
  EXPECT_EQ(b.findParam(u"missing"), nullptr);
  // The loop must not hide what the chain does hold: x belongs to a and is found from b.
  EXPECT_NE(b.findParam(u"x"), nullptr);
  EXPECT_FALSE(b.hasBase(u"a.obj"));
  // The loop is undone while both objects still exist.
  a.base.object = nullptr;
}

TEST(Object, AlignedMatrixByMode) {
  Mesh mesh;
  mesh.addPart();
  mesh.box = Box(Vec(-1, 0.5f, -1), Vec(1, 2.5f, 1));
  Object o;
  o.mesh.mesh = &mesh;
  o.matrix.pos = Vec(4, 1, 0);
  struct Case {
    Byte mode;
    float y;
  } cases[] = {{3, 0.5f}, {1, -1.5f}, {2, -0.5f}, {0, 1.0f}};
  // The box spans y from 0.5 to 2.5 and the position is at 1. Mode 3 puts the bottom there (1 -
  // 0.5), mode 1 the top (1 - 2.5), mode 2 the centre (1 - 1.5), and mode 0 leaves the position
  // alone.
  for (const Case& c : cases) {
    o.align = Byte(c.mode << 2);
    Matrix m;
    o.alignedMatrix(m);
    EXPECT_FLOAT_EQ(m.pos.y, c.y) << int(c.mode);
    EXPECT_FLOAT_EQ(m.pos.x, 4.0f);
  }
  // Without a mesh: a ball of radius 0.5 around the position.
  o.mesh.mesh = nullptr;
  o.align = 3 << 2;
  Matrix m;
  // The ball's bottom is at -0.5, so y becomes 1 + 0.5.
  EXPECT_FLOAT_EQ(o.alignedMatrix(m).pos.y, 1.5f);
  // Shape parts of the physical body go first.
  PhysBody body;
  body.addPart().create(Box(Vec(0, -2, 0), Vec(1, 0, 1)), 1);
  o.physBody.body = &body;
  // The shape's bottom is at -2, so y becomes 1 + 2.
  EXPECT_FLOAT_EQ(o.alignedMatrix(m).pos.y, 3.0f);
  // The body is declared after the object and destroyed before it, so the pointer is cleared
  // first.
  o.physBody.body = nullptr;
}

TEST(Object, FileRoundTripWithReferences) {
  TempFolder dir;
  Skeleton skel;
  skel.setBones(1);
  ASSERT_TRUE(skel.save(EngineName(dir / "s.skel")));
  WriteBytes(dir / "base.obj", ObjFile(""));

  Object o;
  o.setBase(ObjectPtr().require(EngineName(dir / "base.obj")));
  ASSERT_NE(o.base.object, nullptr);
  o.setSkeleton(true, SkeletonCache.require(EngineName(dir / "s.skel")));
  // An empty material still counts as an override and is written as a text of length 0.
  o.setMaterial(true, MaterialPtr());
  o.setType(true, NarrowStr("OBJ_CHR"));
  o.params.add(IntParam(u"hp", 10));
  o.subs.addNew()->setAccess(true, 2);
  ASSERT_TRUE(o.save(EngineName(dir / "o.obj")));

  std::vector<Byte> bytes = ReadBytes(dir / "o.obj");
  Bytes head;
  head.raw("OBJ\0", 4).u8(4).u8(OBJ_OVR_TYPE | OBJ_OVR_MATERIAL | OBJ_OVR_SKELETON);
  Identity(head);
  // The base is stored by its name relative to the saved file's folder, not by its full path.
  Text(head, "base.obj");
  Text(head, "OBJ_CHR").u32(0);  // the empty material, then the skeleton after it
  Text(head, "s.skel");
  ASSERT_GT(bytes.size(), head.b.size());
  EXPECT_TRUE(std::equal(head.b.begin(), head.b.end(), bytes.begin()));

  Object back;
  ASSERT_TRUE(back.load(EngineName(dir / "o.obj")));
  // Loading by the same name must give the very same object, so pointers are compared.
  EXPECT_EQ(back.base.object, o.base.object);
  EXPECT_EQ(back.skeleton, o.skeleton);
  EXPECT_TRUE(TextIs(back.type, u"OBJ_CHR"));
  ASSERT_EQ(back.params.count, 1);
  EXPECT_EQ(back.params[0].asInt(), 10);
  ASSERT_EQ(back.subs.count, 1);
  EXPECT_EQ(back.subs[0].access, 2);
  EXPECT_TRUE(back.hasBase(EngineName(dir / "base.obj")));
  EXPECT_FALSE(back.hasBase(u"other.obj"));

  // Every shorter file fails cleanly.
  for (size_t n = 4; n < bytes.size(); n++) {
    std::vector<Byte> cut(bytes.begin(), bytes.begin() + Long(n));
    File f;
    OpenBytes(f, cut);
    // Loading from an open file starts after the four signature bytes, which the caller has to
    // consume.
    f.skip(4);
    Object t;
    EXPECT_FALSE(t.load(f, EngineName(dir.path).data)) << n;
  }
  // Both objects let go of the base and the skeleton before the caches are cleared.
  back.del();
  o.del();
  ClearObjectCache();
  ClearSkeletonCache();
}

TEST(Object, OlderRecords) {
  // Version 0: a skipped byte, the type code, 256-byte names; bit 7 is the old constant switch.
  auto v0 = [](Byte code, Byte overrides) {
    Bytes b;
    // In order: version, skipped byte, type code, overrides.
    b.u8(0).u8(0).u8(code).u8(overrides);
    Identity(b);
    b.name("", 256).u32(0).u32(0);
    return b.b;
  };
  struct Case {
    Byte code, overrides;
    const Char* type;
    Byte access;
  } cases[] = {{2, OBJ_OVR_TYPE, u"OBJ_CHR", 0},
               {9, OBJ_OVR_TYPE, u"OBJ_NONE", 0},
               {2, 0, u"", 0},
               {1, OBJ_OVR_TYPE | OBJ_OVR_SKELETON, u"OBJ_STATIC", 1}};
  for (const Case& c : cases) {
    std::vector<Byte> bytes = v0(c.code, c.overrides);
    File f;
    OpenBytes(f, bytes);
    Object o;
    ASSERT_TRUE(o.load(f, nullptr));
    EXPECT_TRUE(TextIs(o.type, c.type));
    EXPECT_EQ(o.access, c.access);
    // The old switch shares its bit with today's skeleton override. It has to be cleared after it
    // is turned into access 1, or the object would claim a skeleton of its own.
    EXPECT_FALSE(o.overrides & OBJ_OVR_SKELETON);
  }
  // Version 1: 8-bit texts with terminators, bit 7 gives access 1.
  Bytes v1;
  v1.u8(1).u8(0).u8(OBJ_OVR_SKELETON | OBJ_OVR_ALIGN);
  Identity(v1);
  // An empty base name still has its terminator byte; the align value 5 follows, then the two
  // empty lists.
  v1.u32(0).u8(0).u8(5).u32(0).u32(0);
  File f1;
  OpenBytes(f1, v1.b);
  Object o1;
  ASSERT_TRUE(o1.load(f1, nullptr));
  EXPECT_EQ(o1.access, 1);
  EXPECT_EQ(o1.align, 5);
  EXPECT_FALSE(o1.overrides & OBJ_OVR_SKELETON);

  Bytes v5;
  // A version 4 record without overrides needs 1 + 48 + 4 + 4 + 4 = 61 bytes here, so 80 zeros
  // rule out missing data as the cause of the failure.
  v5.u8(5).zeros(80);
  File f5;
  OpenBytes(f5, v5.b);
  Object o5;
  EXPECT_FALSE(o5.load(f5, nullptr));
}

TEST(Object, FilesWhoseBaseLeadsBackFail) {
  TempFolder dir;
  WriteBytes(dir / "self.obj", ObjFile("self.obj"));
  WriteBytes(dir / "a.obj", ObjFile("b.obj"));
  WriteBytes(dir / "b.obj", ObjFile("a.obj"));
  Object o;
  EXPECT_FALSE(o.load(EngineName(dir / "self.obj")));
  EXPECT_FALSE(o.load(EngineName(dir / "a.obj")));
  // The failed load must not leave a half-loaded object in the cache for later users to find.
  EXPECT_EQ(ObjectCache.get(EngineName(dir / "a.obj")), nullptr);
  EXPECT_FALSE(o.load(EngineName(dir / "missing.obj")));
  // The third signature letter is wrong.
  WriteBytes(dir / "bad.obj", {'O', 'B', 'X', 0, 4});
  EXPECT_FALSE(o.load(EngineName(dir / "bad.obj")));
  ClearObjectCache();
}
