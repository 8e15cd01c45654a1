/*
 * Checks the little-endian byte reading under the importers and the repair of parent links in
 * skeletons. The reading tests build buffers with LeBytes and read them through functions that
 * take a pointer and through the ImportBytes cursor, which keeps a position and a failed flag from
 * one call to the next. A further test reads a file from disk. The last one gives damaged parent
 * lists to ImportCutParents, then sorts and checks the skeleton that is left.
 */
#include <vector>

#include "engine/core/chars.h"
#include "engine/import/import_binary.h"
#include "engine/import/import_skeleton.h"
#include "import_fixture.h"

using namespace OE;

TEST(ImportBinary, FieldsAreLittleEndianAtTheirOffsets) {
  LeBytes w;
  // Packed without padding: the fields start at 0, 2, 6, 10 and 14 and the buffer ends at 26, so
  // most reads here are not aligned to four bytes.
  w.u16(0xBEEF).u32(0x89ABCDEF).i32(-5).f32(1.5f).f32(-2).f32(0.25f).f32(8);
  const Byte* p = w.b.data();
  EXPECT_EQ(ImportU16(p), 0xBEEFu);
  EXPECT_EQ(ImportU32(p + 2), 0x89ABCDEFu);
  EXPECT_EQ(ImportI32(p + 6), -5);
  EXPECT_EQ(ImportF32(p + 10), 1.5f);
  EXPECT_TRUE(Near(ImportVec(p + 14), Vec(-2, 0.25f, 8)));

  ImportBytes r(w.b.data(), Int(w.b.size()));
  EXPECT_EQ(r.u16(), 0xBEEFu);
  EXPECT_EQ(r.u32(), 0x89ABCDEFu);
  EXPECT_EQ(r.i32(), -5);
  EXPECT_EQ(r.f32(), 1.5f);
  EXPECT_TRUE(Near(r.vec(), Vec(-2, 0.25f, 8)));
  EXPECT_TRUE(r.atEnd());
  EXPECT_FALSE(r.failed);
}

TEST(ImportBinary, ReadsPastTheEndGiveZerosAndFail) {
  LeBytes w;
  w.u8(1).u8(2).u8(3);
  ImportBytes r(w.b.data(), 3);
  EXPECT_EQ(r.u16(), 0x0201u);
  EXPECT_EQ(r.u32(), 0u);  // one byte left: none of it is taken as a field
  EXPECT_TRUE(r.failed);
  // The refused read also uses up the byte that was left, so nothing after it can be read by
  // mistake as a later field.
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(r.u8(), 0);

  ImportBytes s(w.b.data(), 3);
  ImportBytes part = s.take(2);
  EXPECT_EQ(part.left(), 2);
  EXPECT_EQ(part.u8(), 1);
  EXPECT_FALSE(s.failed);
  ImportBytes rest = s.take(5);  // only one byte is there
  EXPECT_TRUE(s.failed);
  EXPECT_EQ(rest.left(), 1);
  EXPECT_FALSE(s.skip(-1));
}

TEST(ImportBinary, CountsAreCheckedAgainstTheBytesLeft) {
  std::vector<Byte> bytes(120);
  ImportBytes r(bytes.data(), 120);
  // 100 bytes stay, so 10 x 10 just fits and 11 x 10 does not, though 110 is less than the whole
  // buffer. The two huge cases would come to 1 and 0 in 32-bit arithmetic and pass.
  r.skip(20);
  struct Case {
    Long count, size;
    bool fits;
  } cases[] = {
      {0, 120, true},        {100, 0, true},  {10, 10, true},    {11, 10, false},
      {-1, 12, false},       {1, -12, false}, {0x7FFFFFFF, 0x7FFFFFFF, false},
      {Long(1) << 40, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.fits(c.count, c.size), c.fits) << c.count << " x " << c.size;
}

TEST(ImportBinary, NamesStopAtZeroAndAreCut) {
  LeBytes w;
  w.text("Bip01 Spine   ", 64).text(std::string(40, 'a'), 64).text("\xE9t\xE9", 8);
  // Room for 31 characters and the closing zero, which is where the 40 letters are cut.
  Char8 name[32];
  ImportName(name, w.b.data(), 64);
  EXPECT_STREQ(name, "Bip01 Spine");
  ImportName(name, w.b.data() + 64, 64);
  EXPECT_EQ(std::string(name), std::string(31, 'a'));
  // A field without a zero ends at its width.
  EXPECT_EQ(Text(ImportText(w.b.data() + 64, 5)), "aaaaa");
  Str t = ImportText(w.b.data() + 128, 8);
  ASSERT_EQ(t.length, 3);
  EXPECT_EQ(t[0], NarrowToWideChar(Char8(0xE9)));
}

TEST_F(ImportFiles, WholeFilesAreRead) {
  std::vector<Byte> bytes = {1, 2, 3, 4, 5};
  writeBytes("a.bin", bytes);
  Mems<Byte> got;
  ASSERT_TRUE(ImportReadFile(name("a.bin"), got));
  ASSERT_EQ(got.count, 5);
  EXPECT_EQ(got.data[4], 5);
  // The container of the first read is used again, to show that a failed read empties it.
  EXPECT_FALSE(ImportReadFile(name("missing.bin"), got));
  EXPECT_EQ(got.count, 0);
}

namespace {

Skeleton& Parents(Skeleton& s, std::vector<int> parents) {
  s.setBones(Int(parents.size()));
  for (size_t i = 0; i < parents.size(); i++) s.bones[Int(i)].parent = Byte(parents[i]);
  return s;
}

}  // namespace

TEST(ImportSkeleton, ParentLinksThatMakeNoTreeAreCut) {
  const int N = BONE_NONE;
  // One cut opens a cycle, at its lowest bone in these cases: {3, 0, 1, 2} loses only the link of
  // bone 0 and becomes the chain 0, 1, 2, 3.
  struct Case {
    const char* what;
    std::vector<int> parents, expected;
  } cases[] = {
      {"a tree is kept", {N, 0, 1, 0}, {N, 0, 1, 0}},
      {"a parent after its child is kept", {2, N, 1}, {2, N, 1}},
      {"self parent", {N, 1, 0}, {N, N, 0}},
      {"two bones naming each other", {1, 0, 1}, {N, 0, 1}},
      {"missing bone", {N, 7, 1}, {N, N, 1}},
      {"cycle above a bone outside it", {1, 2, 3, 2}, {1, 2, N, 2}},
      {"cycle of every bone", {3, 0, 1, 2}, {N, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    Skeleton s;
    Parents(s, c.parents);
    Int cut = ImportCutParents(s);
    Int expectedCut = 0;
    for (size_t i = 0; i < c.parents.size(); i++) {
      EXPECT_EQ(s.bones[Int(i)].parent, c.expected[i]) << c.what << ", bone " << i;
      expectedCut += c.parents[i] != c.expected[i];
    }
    EXPECT_EQ(cut, expectedCut) << c.what;
    // What is left sorts with every bone kept.
    s.sortBones();
    EXPECT_EQ(s.bones.count, Int(c.parents.size())) << c.what;
    EXPECT_EQ(ImportCheck(u"x.skel", nullptr, &s, nullptr, nullptr, nullptr).length, 0) << c.what;
  }
}
