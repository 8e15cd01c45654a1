/*
 * Exercises the writing of paks, both from a tree of source records and as an update of a loaded
 * pak. Each test builds its records over streams, writes into a temporary folder, then compares
 * the table kept in the Pak object with what a fresh load or the raw file shows. Flags that
 * reshape the table or leave out parts of the file are covered too. The failure cases require that
 * neither the loaded pak nor the file on disk changes and that no temporary file stays behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "pak_test_helpers.h"

using namespace OE;

namespace {

// Keeps the source records and their streams together for one test. Records point at their streams
// without the fixture relying on them for cleanup: whatever Stream made is deleted in the
// destructor body, which runs before the members are destroyed.
class PakCreate : public testing::Test {
 protected:
  TempFolder dir;
  Memb<PakSource> sources{32};
  std::vector<File*> streams;

  ~PakCreate() override {
    for (File* f : streams) delete f;
  }
  Str name(const std::string& file) const { return EngineName(dir / file); }

  // A memory stream holding the text; owned by the fixture.
  File* Stream(const std::string& text) {
    // The stream is handed over without a rewind after the put, and the tests still expect its
    // whole text in the pak.
    File* f = new File;
    f->openGrowingMemory(32);
    f->put(text.data(), Int(text.size()));
    streams.push_back(f);
    return f;
  }
  // Without text the record gets a null stream and serves as a folder, to be filled through the
  // children of the returned reference. The tests finish with such a reference before they add to
  // the same list again.
  PakSource& Add(Memb<PakSource>& list, const Char* n, const std::string* text = nullptr) {
    return list.addNew()->set(n, text ? Stream(*text) : nullptr);
  }
};

// Entry names and parents in table order, as "name@parent".
std::vector<std::string> Table(const Pak& pak) {
  // The parent is an index into the same table, so "deep@3" means that entry 3 holds deep;
  // top-level entries show "-".
  std::vector<std::string> out;
  for (Int i = 0; i < pak.files.count; i++) {
    const PakEntry& e = pak.files[i];
    out.push_back(S(e.name) + "@" + (e.parent == PAK_NO_PARENT ? std::string("-") : std::to_string(e.parent)));
  }
  return out;
}

// Failures come back as text, so a comparison prints which step went wrong.
std::string EntryText(Pak& pak, const Char* path) {
  PakEntry* e = pak.find(path);
  if (!e) return "<no entry>";
  File f;
  if (!f.openRead(pak, *e)) return "<can't open>";
  return ReadAll(f);
}

}  // namespace

TEST_F(PakCreate, EntriesAreSortedGroupsDepthFirst) {
  std::string b = "bee", a = "a", c1 = "c1", c2 = "c2", d = "dd";
  Add(sources, u"B", &b);
  PakSource& folderA = Add(sources, u"a");
  Add(folderA.children, u"y", &a);
  PakSource& x = Add(folderA.children, u"X");
  Add(x.children, u"deep", &d);
  PakSource& folderC = Add(sources, u"C");
  Add(folderC.children, u"c2", &c2);
  Add(folderC.children, u"c1", &c1);
  DateTime when;
  when.year = 2030;
  when.month = 1;
  when.day = 2;
  // Record 0 is B, the first one added; after sorting it is entry 1, so the time is checked by
  // name further down.
  sources[0].modified = when;

  Pak pak;
  Bool written = false;
  pak.create(sources, name("t.pak"), 0, nullptr, &written);
  ASSERT_TRUE(written);
  // Siblings form one block, sorted without regard to case. The roots a, B, C take 0 to 2 and a's
  // children X, y take 3 and 4. Then X's own child deep comes at 5, before C's children at 6 and
  // 7. That is why a has firstChild 3 and children 2.
  EXPECT_EQ(Table(pak), (std::vector<std::string>{"a@-", "B@-", "C@-", "X@0", "y@0", "deep@3", "c1@2", "c2@2"}));
  EXPECT_EQ(pak.rootCount, 3u);
  EXPECT_EQ(pak.files[0].firstChild, 3u);
  EXPECT_EQ(pak.files[0].children, 2u);
  EXPECT_EQ(pak.sourceKind, PAK_FILE);
  EXPECT_EQ(U(pak.sourceName), U(name("t.pak")));

  // The object describes the file it wrote, and a load reads the same table.
  EXPECT_EQ(EntryText(pak, u"a/X/deep"), "dd");
  Pak loaded;
  ASSERT_TRUE(loaded.load(name("t.pak")));
  EXPECT_EQ(Table(loaded), Table(pak));
  EXPECT_EQ(loaded.dataStart, pak.dataStart);
  EXPECT_EQ(loaded.find(u"b")->modified.year, 2030);
  EXPECT_EQ(EntryText(loaded, u"B"), "bee");
  EXPECT_EQ(EntryText(loaded, u"c/c2"), "c2");
  // Nothing is left beside the pak.
  EXPECT_FALSE(FileExistsOS(name("t.pak~0.tmp")));
}

TEST_F(PakCreate, FlagsShapeTheTableAndTheFile) {
  std::string one = "1", two = "22", temp = "t";
  PakSource& root = Add(sources, u"root");
  Add(root.children, u"two.bin", &two);
  Add(root.children, u"one.bin", &one);
  Add(root.children, u"_temp", &temp);

  Pak pak;
  // The single root is replaced by its children, and the underscore rule then applies to them,
  // which drops _temp.
  pak.create(sources, name("expanded.pak"), PAK_EXPAND_SINGLE_ROOT | PAK_SKIP_UNDERSCORE);
  EXPECT_EQ(Table(pak), (std::vector<std::string>{"one.bin@-", "two.bin@-"}));
  EXPECT_EQ(EntryText(pak, u"two.bin"), "22");

  // Table only: the offsets are there, no file is.
  Bool written = false;
  // Written is reported as true although no file appears.
  pak.create(sources, name("table.pak"), PAK_EXPAND_SINGLE_ROOT | PAK_TABLE_ONLY, nullptr, &written);
  EXPECT_TRUE(written);
  EXPECT_FALSE(FileExistsOS(name("table.pak")));
  EXPECT_EQ(Table(pak), (std::vector<std::string>{"_temp@-", "one.bin@-", "two.bin@-"}));
  // Offsets follow table order: _temp takes byte 0, one.bin byte 1, and two.bin starts at 2.
  EXPECT_EQ(pak.files[1].offset, 1u);
  EXPECT_EQ(pak.files[2].offset, 2u);
  EXPECT_EQ(pak.dataStart, 0u);

  // Header only: the file ends right after the entry table.
  pak.create(sources, name("header.pak"), PAK_HEADER_ONLY);
  EXPECT_EQ(ReadBytes(dir / "header.pak").size(), pak.dataStart);
  // 17 bytes of fixed fields, two bytes for each character of the names, and 48 bytes for each
  // entry.
  EXPECT_EQ(pak.dataStart, 17u + 2u * pak.namesLength + 48u * UInt(pak.files.count));

  // Without flag 1 the one record is an entry of its own; flag 4 leaves out a top-level "_" name.
  Add(sources, u"_notes", &temp);
  pak.create(sources, name("tree.pak"), PAK_SKIP_UNDERSCORE);
  EXPECT_EQ(Table(pak), (std::vector<std::string>{"root@-", "one.bin@0", "two.bin@0"}));

  // No records: no file.
  Memb<PakSource> none(32);
  // The flag still holds true from the table-only call, so this also shows that create resets it.
  // The table of the previous create must be gone as well.
  pak.create(none, name("none.pak"), 0, nullptr, &written);
  EXPECT_FALSE(written);
  EXPECT_FALSE(FileExistsOS(name("none.pak")));
  EXPECT_EQ(pak.files.count, 0);
}

TEST_F(PakCreate, SourceStreamsGiveExactlyTheDeclaredSize) {
  // A stream that cannot be read (opened for writing) still fills its declared size with zeros.
  File writing;
  ASSERT_TRUE(writing.openWrite(name("out.bin")));
  writing.put("abcdef", 6);
  std::string text = "ok";
  // Set directly instead of through Stream, so the local file does not get into the list the
  // fixture deletes.
  Add(sources, u"unreadable").data = &writing;
  Add(sources, u"z", &text);
  Pak pak;
  Bool written = false;
  pak.create(sources, name("zeros.pak"), 0, nullptr, &written);
  ASSERT_TRUE(written);
  // Six bytes were put, so six zeros are expected. Had fewer been written, the bytes of z behind
  // them would no longer sit at their stored offset.
  EXPECT_EQ(EntryText(pak, u"unreadable"), std::string(6, '\0'));
  EXPECT_EQ(EntryText(pak, u"z"), "ok");
}

TEST_F(PakCreate, UpdateReplacesAddsAndRemoves) {
  ASSERT_TRUE(WriteTestPak(dir / "u.pak", {{u"Folder/a", "A"}, {u"Folder/b", "B"}, {u"top.txt", "T"}}));
  Pak pak;
  ASSERT_TRUE(pak.load(name("u.pak")));
  Memb<PakFileUpdate> updates(8);
  PakFileUpdate& removeA = *updates.addNew();
  // Mode 0 removes the named entry; records whose mode is left alone add an entry or replace one.
  removeA.mode = 0;
  removeA.name = u"Folder/a";
  PakFileUpdate& addC = *updates.addNew();
  addC.name = u"Folder/c";
  addC.data.openGrowingMemory(8);
  addC.data.put("C", 1);
  PakFileUpdate& replace = *updates.addNew();
  // Differs from top.txt in case alone and must replace it, not add a second entry.
  replace.name = u"TOP.txt";
  replace.data.openGrowingMemory(8);
  replace.data.put("new top", 7);

  // Written over its own file.
  ASSERT_TRUE(WritePakUpdate(pak, updates, name("u.pak")));
  Pak loaded;
  ASSERT_TRUE(loaded.load(name("u.pak")));
  // The object that was updated and a fresh load must agree.
  for (Pak* p : {&pak, &loaded}) {
    EXPECT_EQ(EntryText(*p, u"folder/b"), "B");
    EXPECT_EQ(EntryText(*p, u"folder/c"), "C");
    EXPECT_EQ(EntryText(*p, u"Folder/a"), "<no entry>");
    EXPECT_EQ(EntryText(*p, u"top.txt"), "new top");
    EXPECT_EQ(p->find(u"Folder")->children, 2u);
  }
  EXPECT_EQ(loaded.find(u"Folder/b")->modified.year, 2024);  // kept with its time

  // Removing every file leaves a pak without entries, not the old one.
  Memb<PakFileUpdate> removeAll(8);
  // The folder has a record of its own beside those of its files.
  for (const Char* n : {u"Folder", u"Folder/b", u"Folder/c", u"top.txt"}) {
    PakFileUpdate& r = *removeAll.addNew();
    r.mode = 0;
    r.name = n;
  }
  // Starts from the result of the first update, since pak now describes the rewritten file.
  ASSERT_TRUE(WritePakUpdate(pak, removeAll, name("u.pak")));
  ASSERT_TRUE(loaded.load(name("u.pak")));
  EXPECT_EQ(loaded.files.count, 0);
}

TEST_F(PakCreate, FailedUpdateLeavesPakAndFileAsTheyWere) {
  ASSERT_TRUE(WriteTestPak(dir / "u.pak", {{u"a.txt", "AAAA"}, {u"b.txt", "BB"}}));
  const auto before = ReadBytes(dir / "u.pak");
  Memb<PakFileUpdate> updates(8);
  PakFileUpdate& add = *updates.addNew();
  add.name = u"c.txt";
  add.data.openGrowingMemory(8);
  add.data.put("C", 1);

  // The target cannot be written.
  Pak pak;
  ASSERT_TRUE(pak.load(name("u.pak")));
  EXPECT_FALSE(WritePakUpdate(pak, updates, name("missing-folder/u.pak")));
  EXPECT_EQ(pak.files.count, 2);
  EXPECT_EQ(EntryText(pak, u"b.txt"), "BB");
  EXPECT_FALSE(FileExistsOS(name("missing-folder")));

  // An old entry cannot be read: the pak's file went away. No program end, nothing written.
  std::string moved = dir / "moved.pak";
  // The table stays in memory, but the name the pak reads its entries by leads nowhere now, so
  // copying the old entries must fail.
  ASSERT_EQ(rename((dir / "u.pak").c_str(), moved.c_str()), 0);
  EXPECT_FALSE(WritePakUpdate(pak, updates, name("u.pak")));
  EXPECT_FALSE(FileExistsOS(name("u.pak")));
  EXPECT_EQ(pak.files.count, 2);
  // The pak keeps its table and source name, as if no update had been tried.
  EXPECT_EQ(U(pak.sourceName), U(name("u.pak")));
  EXPECT_EQ(ReadBytes(moved), before);
  // The temporary file must not outlive the failed attempt.
  EXPECT_FALSE(FileExistsOS(name("u.pak~0.tmp")));
}
