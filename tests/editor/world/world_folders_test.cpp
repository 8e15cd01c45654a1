/*
 * Checks how the world editor picks, fills and deletes its folders: the session folder that an
 * unsaved or opened world works in, the settings and kind paks written there and read back, and
 * the area files that are listed or flushed. Data is read from the session's temp folder or the
 * edit folder, and saves go to the temp folder. The tests share the one global WorldEdit, so the
 * plain ones close it with del() and put its settings back by hand, while those on WorldFilesTest
 * leave the reset to TearDown. Paks to be read must be on disk before open().
 */
#include <gtest/gtest.h>

#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "platform/os/utf.h"
#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::string Utf8(const Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// False covers a missing path as well as a plain file of that name.
Bool IsFolder(const Str& s) {
  FileStat st;
  return st.readOS(s) && st.type == FSTAT_FOLDER;
}

// 32 hex digits spell the 16 bytes of a UID. This one is all upper case and is compared with
// toHex() as text; Uid2 mixes cases and is compared by its parsed bytes.
const char* const Uid1 = "00112233445566778899AABBCCDDEEFF";
const char* const Uid2 = "0123456789abcdef0123456789ABCDEF";

// Widens char by char, which is right only for ASCII text such as hex digits.
std::u16string U16(const char* s) { return std::u16string(s, s + std::strlen(s)); }

}  // namespace

TEST(WorldFolders, NewWorldClampsToPowersOfTwo) {
  const struct {
    Int in[3];
    float areaSize;
    Int heightmapRes, pathRes;
  } cases[] = {
      {{20, 200, 100}, 32, 129, 64},
      {{100, 33, 17}, 128, 65, 32},
      {{64, 16, 64}, 64, 17, 64},
  };
  // Sizes go up to the next power of two, and the heightmap then gets one more sample: 33 becomes
  // 64 and then 65. The first row meets the upper limits: 200 ends at 128 + 1, and 100 path cells
  // at 64 instead of 128.
  for (const auto& c : cases) {
    WorldEdit.newWorld(c.in[0], c.in[1], c.in[2]);
    EXPECT_EQ(WorldEdit.settings.areaSize, c.areaSize);
    EXPECT_EQ(WorldEdit.settings.heightmapRes, c.heightmapRes);
    EXPECT_EQ(WorldEdit.settings.pathRes, c.pathRes);
    EXPECT_TRUE(WorldEdit.worldFolder.length == 0 && WorldEdit.editFolder.length == 0);
    // A search back from position 0 can match only at the start, so 0 means the name begins with
    // this text.
    EXPECT_EQ(Utf8(FileNamePart(WorldEdit.tempFolder)).rfind("World Editor Temp ", 0), 0u);
    EXPECT_TRUE(IsFolder(WorldEdit.tempFolder + u"/Area") && IsFolder(WorldEdit.tempFolder + u"/Global"));
  }
  const Str last = WorldEdit.tempFolder;
  WorldEdit.del();
  EXPECT_FALSE(IsFolder(last)) << "shutting down deletes the session folder";
  EXPECT_EQ(WorldEdit.tempFolder.length, 0);
  WorldEdit.settings.reset();
  WorldEdit.settings.areaSize = 64;
}

TEST(WorldFolders, ASessionFolderInUseIsNeverShared) {
  // Another editor's sessions took this second's name and the next two.
  Str exe = ExeFolder();
  exe.tailSlash(true);
  DateTime t;
  t.setNowUTC();
  std::vector<Str> taken;
  // The step advances t after each pass, giving the names of seconds s, s + 1 and s + 2. The clash
  // therefore still happens if the clock ticks before newWorld() picks its name.
  for (Int i = 0; i < 3; i++, t.addSecond()) {
    taken.push_back(exe + u"World Editor Temp " + t.toFileNameText());
    FolderCreate(taken.back());
  }
  WorldEdit.newWorld(64, 33, 16);
  const Str mine = WorldEdit.tempFolder;
  for (const Str& other : taken) EXPECT_NE(Utf8(mine), Utf8(other));
  EXPECT_TRUE(IsFolder(mine + u"/Area"));
  WorldEdit.del();
  for (const Str& other : taken) EXPECT_TRUE(IsFolder(other)) << "the other sessions' folders stay";
  for (const Str& other : taken) FolderDelete(other);
  WorldEdit.settings.reset();
  WorldEdit.settings.areaSize = 64;
}

TEST_F(WorldFilesTest, OpeningAFolderWithoutEditStartsAnUnsavedWorld) {
  TempFolder plain;
  WorldEdit.openWorld(EngineName(plain.path), Str());
  EXPECT_EQ(WorldEdit.worldFolder.length, 0);
  EXPECT_EQ(Utf8(FileNamePart(WorldEdit.tempFolder)).rfind("World Editor Temp ", 0), 0u);
  Str exe = ExeFolder();
  exe.tailSlash(true);
  EXPECT_EQ(Utf8(WorldEdit.tempFolder).rfind(Utf8(exe), 0), 0u) << "under the executable's folder";
  // This session folder lies outside the test's temporary folders, so del() has to remove it.
  WorldEdit.del();
}

TEST_F(WorldFilesTest, OpeningAWorldReadsItsSettingsAndOpeningItAgainDoesNothing) {
  Game::WorldSettings s;
  s.areaSize = 128;
  s.heightmapRes = 33;
  s.pathRes = 16;
  ASSERT_TRUE(s.save(EngineName(edit + "/Settings")));
  WorldEdit.openWorld(EngineName(world), Str());
  EXPECT_EQ(Utf8(WorldEdit.worldFolder), world);
  EXPECT_EQ(Utf8(WorldEdit.editFolder), edit);
  EXPECT_EQ(Utf8(WorldEdit.tempFolder).rfind(world + "/Temp 20", 0), 0u);
  EXPECT_TRUE(WorldEdit.settings == s) << "from the edit folder";
  EXPECT_FALSE(WorldEdit.worldNotLoaded);

  Area& a = *WorldEdit.areaGet(VecI2(0, 0));
  a.load();
  // Both folders match the open session, so the loaded area must survive; a reload would drop it
  // and the pointer check would fail.
  WorldEdit.openWorld(EngineName(world), WorldEdit.tempFolder);
  EXPECT_EQ(WorldEdit.areaFind(VecI2(0, 0)), &a) << "the same session is already open";
  const Str first = WorldEdit.tempFolder;
  // The same world with another session folder counts as a new session. Its areas are dropped, so
  // the reference a must not be used from here on.
  open();
  EXPECT_FALSE(IsFolder(first)) << "the previous session's folder is deleted";
  EXPECT_EQ(WorldEdit.areaFind(VecI2(0, 0)), nullptr);
}

TEST_F(WorldFilesTest, SaveTempWritesSettingsAndKindPaksThatReadBack) {
  open();
  WorldEdit.settings.areaSize = 32;
  TestGlobal& o = *static_cast<TestGlobal*>(tests->pool.addNew());
  o.bounds = Rect(-10, 5, 40, 70);
  o.value = 77;
  ObjGlobalRemoved& r = *tests->kind->removed.addNew();
  r.uid.generate();
  WorldEdit.saveTemp();

  Game::WorldSettings s;
  ASSERT_TRUE(s.load(EngineName(temp + "/Settings")));
  EXPECT_EQ(s.areaSize, 32);
  Pak pak;
  ASSERT_TRUE(pak.load(EngineName(temp + "/Global/Tests.pak")));
  EXPECT_EQ(pak.rootCount, 2u);
  PakEntry* live = pak.find(o.uid.toHex().data);
  ASSERT_NE(live, nullptr);
  // One version byte, 16 bytes of bounds and 4 of value make 21.
  EXPECT_EQ(live->size, 21u);
  EXPECT_EQ(Compare(live->modified, o.modTime), 0);
  PakEntry* gone = pak.find(r.uid.toHex().data);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->size, 0u);

  // Copied now because reset() empties the pool that o lives in.
  const UID id = o.uid;
  WorldEdit.reset();
  EXPECT_EQ(tests->pool.count(), 0);
  WorldEdit.loadIfNeeded();
  ASSERT_EQ(tests->pool.count(), 1);
  EXPECT_EQ(std::memcmp(&tests->at(0).uid, &id, 16), 0);
  EXPECT_EQ(tests->at(0).value, 77u);
  // With areas of 32, x = -10 falls in area -1 and z = 5 in area 0.
  EXPECT_EQ(tests->at(0).areaRange.min, VecI2(-1, 0));
  ASSERT_EQ(tests->kind->removed.count, 1);
}

TEST_F(WorldFilesTest, KindPakSkipsBadNamesAndKeepsEmptyEntriesAsRemovals) {
  const float bounds[4] = {0, 0, 10, 10};
  // Only a name of exactly 32 hex digits is an object; 31 and 33 digits test both sides of that
  // rule.
  const std::u16string u1 = U16(Uid1), u2 = U16(Uid2), shortName = U16(Uid1).substr(0, 31);
  const std::u16string longName = U16(Uid1) + u"0";
  ASSERT_TRUE(WriteTestPak(edit + "/Global/Tests.pak", {{u1.c_str(), GlobalEntry(1, bounds, 5)},
                                                        {shortName.c_str(), GlobalEntry(1, bounds, 6)},
                                                        {longName.c_str(), GlobalEntry(1, bounds, 7)},
                                                        {u"Readme", "not an object"},
                                                        {u2.c_str(), ""}}));
  open();
  ASSERT_EQ(tests->pool.count(), 1);
  EXPECT_EQ(tests->at(0).value, 5u);
  EXPECT_EQ(Utf8(tests->at(0).uid.toHex()), Uid1);
  ASSERT_EQ(tests->kind->removed.count, 1);
  UID want;
  want.parseHex(u2.c_str());
  EXPECT_EQ(std::memcmp(&tests->kind->removed[0].uid, &want, 16), 0);
  EXPECT_EQ(tests->kind->removed[0].time.year, 2024);
}

TEST_F(WorldFilesTest, AKindPakFailingPartWayFallsBackWithoutDuplicates) {
  const float bounds[4] = {0, 0, 10, 10};
  const std::u16string u1 = U16(Uid1), u2 = U16(Uid2);
  // In the temp folder: a good entry, then one of an unknown version.
  FolderCreateTree(EngineName(temp + "/Global"));
  ASSERT_TRUE(WriteTestPak(temp + "/Global/Tests.pak",
                           {{u1.c_str(), GlobalEntry(1, bounds, 1)}, {u2.c_str(), GlobalEntry(2, bounds, 2)}}));
  ASSERT_TRUE(WriteTestPak(edit + "/Global/Tests.pak",
                           {{u1.c_str(), GlobalEntry(1, bounds, 10)}, {u2.c_str(), GlobalEntry(0, bounds, 20)}}));
  open();
  // The good entry of the temp pak was already read when version 2 failed. Had it stayed, there
  // would be three objects, with the value 1 first.
  ASSERT_EQ(tests->pool.count(), 2);
  EXPECT_EQ(tests->at(0).value, 10u) << "read from the edit folder only";
  EXPECT_EQ(tests->at(1).value, 20u);
}

TEST_F(WorldFilesTest, ListAreasNamesEachAreaOnce) {
  open();
  FolderCreateTree(EngineName(temp + "/Area"));
  for (const char* n : {"0, 0", "-3, 12", "5, 5"}) WriteBytes(areaFile(temp, n), {1});
  for (const char* n : {"0, 0", "7, -1", "1,2", "1, 2x", "x, 1", "2, 3.tmp"}) WriteBytes(areaFile(edit, n), {1});
  FolderCreate(EngineName(areaFile(edit, "9, 9")));  // a folder is no area file
  // The entry put in beforehand must be gone afterwards: listAreas() replaces the list instead of
  // adding to it.
  _Memc<VecI2> list;
  list.add(VecI2(100, 100));
  WorldEdit.listAreas(list);
  std::vector<std::pair<Int, Int>> got;
  for (Int i = 0; i < list.count; i++) got.emplace_back(list[i].x, list[i].y);
  // Sorted so that the check does not depend on the order in which the folders are read.
  std::sort(got.begin(), got.end());
  const std::vector<std::pair<Int, Int>> want = {{-3, 12}, {0, 0}, {5, 5}, {7, -1}};
  EXPECT_EQ(got, want);
}

TEST_F(WorldFilesTest, FlushSavesChangedAreasIntoTheTempFolderOnly) {
  open();
  Area& changed = *WorldEdit.areaGet(VecI2(1, 1));
  changed.load();
  changed.changed(false, nullptr);
  Area& clean = *WorldEdit.areaGet(VecI2(2, 1));
  clean.load();
  WorldEdit.flush();
  EXPECT_FALSE(ReadBytes(areaFile(temp, "1, 1")).empty());
  EXPECT_TRUE(ReadBytes(areaFile(temp, "2, 1")).empty());
  EXPECT_TRUE(changed.loaded);
  EXPECT_FALSE(ReadBytes(temp + "/Settings").empty());
  EXPECT_TRUE(ReadBytes(areaFile(edit, "1, 1")).empty());
  WorldEdit.flushAndUnload();
  EXPECT_FALSE(changed.loaded);
  EXPECT_FALSE(changed.modTime.isValid());
}
