/*
 * Covers reading paks and mounting them. A Pak loads its table from a file, memory or an open
 * stream, finds entries by path and lets a File read their bytes; current paks come from the
 * engine's writer, older forms are put together byte by byte. The registry LoadedPaks merges the
 * mounted paks into one tree, which opening by name searches before the disk. Mount order matters,
 * since later paks win over earlier ones and a nested pak can be mounted by name once its outer
 * pak is. The registry and the data folder are global and are reset after each fixture test.
 */
#include "engine/core/pak.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/file_system.h"
#include "engine/core/secure.h"
#include "pak_test_helpers.h"

using namespace OE;
using Bytes = std::vector<Byte>;
using namespace std::string_literals;

namespace {

class Paks : public testing::Test {
 protected:
  TempFolder dir;
  // Mounted paks and the data folder would otherwise carry over into the next test. This runs
  // before the temporary folder is destroyed.
  void TearDown() override {
    LoadedPaks.clear();
    SetDataFolder(Str());
  }
  Str name(const std::string& file) const { return EngineName(dir / file); }
};

// Takes the result of a lookup as it is, so a failed find shows up as text instead of a crash.
std::string EntryText(Pak& pak, PakEntry* e) {
  if (!e) return "<no entry>";
  File f;
  if (!f.openRead(pak, *e)) return "<can't open>";
  return ReadAll(f);
}

// A version-0 pak: Gfx holding a.gfx and b.gfx, and readme.txt; stored offsets count from a base.
Bytes VersionZeroPak(UInt sizeOfB = 2) {
  // The s suffix keeps the embedded zeros; a plain literal would end at the first one. Entries
  // refer to names by character offset: Gfx at 0, readme.txt at 4, a.gfx at 4 + 11 = 15 and b.gfx
  // at 15 + 6 = 21.
  const std::u16string names = u"Gfx\0readme.txt\0a.gfx\0b.gfx\0"s;
  // Added to each stored offset and also written in the header, so a reader has to subtract it:
  // b.gfx is stored as 1003 and its data starts at byte 3.
  const UInt base = 1000;
  ByteWriter w;
  w.raw("PAK").u8(1).u8(0).u32(2).u32(4).u32(base).zeros(4).u32(UInt(names.size())).text16(names);
  struct E {
    UInt name, parent, first, children, offset, size;
  } entries[] = {
      {0, 0xFFFFFFFF, 2, 2, 0, 0},  // Gfx
      {4, 0xFFFFFFFF, 0, 0, 5, 1},  // readme.txt
      {15, 0, 0, 0, 0, 3},          // a.gfx
      {21, 0, 0, 0, 3, sizeOfB},    // b.gfx
  };
  for (const E& e : entries) {
    // The size of b.gfx can be falsified through the parameter while its two data bytes stay the
    // same.
    w.u32(e.name).u32(e.parent).u32(e.first).u32(e.children).u32(base + e.offset).u32(e.size);
    // The time begins with the second and ends with the year, both of which are checked after
    // loading.
    w.u8(30).u8(20).u8(10).u8(17).u8(5).zeros(3).u32(2019);
  }
  // Data by offset: AAA at 0, BB at 3, R at 5.
  w.raw("AAABBR");
  return w.bytes;
}

// An oldest-form pak: a folder Sound holding a 70-character name and an 8-bit "ład.txt".
Bytes OldestPak() {
  ByteWriter w;
  w.raw("PAK").u8(0).u32(1).u32(3).u32(50).zeros(4);
  auto entry = [&](const std::string& n, UInt parent, UInt first, UInt children, UInt offset, UInt size) {
    // A name has a fixed slot of 64 bytes. The 70-character name fills it completely, so no
    // terminating zero is left in the slot.
    std::string slot = n.substr(0, 64);
    slot.resize(64, '\0');
    w.raw(slot).u32(parent).u32(first).u32(children).u32(50 + offset).u32(size);
  };
  entry("Sound", 0xFFFFFFFF, 1, 2, 0, 0);
  entry(std::string(70, 'a'), 0, 0, 0, 0, 2);
  // The literal is split because a hex escape takes every hex digit that follows and would swallow
  // the a and d. Byte B3 is ł in the Windows-1250 code page.
  entry("\xB3" "ad.txt", 0, 0, 0, 2, 3);
  w.raw("xyLAD");
  return w.bytes;
}

}  // namespace

TEST_F(Paks, WrittenPakLooksUpPathsAndReadsEntries) {
  Secure cipher;
  cipher.randomize();
  // Three files make five entries, since Gfx and Gfx/Font become entries of their own; the two
  // roots are Gfx and t.txt.
  ASSERT_TRUE(WriteTestPak(dir / "a.pak", {{u"Gfx/Logo.gfx", "logo"}, {u"Gfx/Font/f.fnt", "font"}, {u"t.txt", "text"}},
                           &cipher));
  Pak pak;
  EXPECT_FALSE(pak.load(name("a.pak")));  // read without its cipher, the signature is wrong
  ASSERT_TRUE(pak.load(name("a.pak"), &cipher));
  EXPECT_EQ(pak.rootCount, 2u);
  EXPECT_EQ(pak.files.count, 5);
  EXPECT_EQ(pak.sourceKind, PAK_FILE);
  EXPECT_EQ(U(pak.sourceName), U(name("a.pak")));

  EXPECT_EQ(EntryText(pak, pak.find(u"Gfx/Logo.gfx")), "logo");
  // Lookup ignores case and takes either slash, even mixed within one path.
  EXPECT_EQ(EntryText(pak, pak.find(u"gfx\\LOGO.GFX")), "logo");
  EXPECT_EQ(EntryText(pak, pak.find(u"GFX/font\\F.fnt")), "font");
  EXPECT_EQ(EntryText(pak, pak.find(u"t.txt")), "text");
  PakEntry* folder = pak.find(u"Gfx");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->children, 2u);
  // The path is rebuilt from the stored names, so it has their spelling whatever the lookup used,
  // and backslashes between the parts.
  EXPECT_EQ(U(pak.entryPath(*pak.find(u"gfx/font/f.fnt"))), u"Gfx\\Font\\f.fnt");
  // An index outside the table gives an empty path.
  EXPECT_EQ(U(pak.entryPath(99)), u"");
  // A trailing slash asks for a child with an empty name, which is not the same as the folder.
  EXPECT_EQ(pak.find(u"Gfx/"), nullptr);
  EXPECT_EQ(pak.find(u""), nullptr);
  EXPECT_EQ(pak.find(nullptr), nullptr);
  // Logo.gfx is a file without children, so nothing can be found below it.
  EXPECT_EQ(pak.find(u"Gfx/Logo.gfx/x"), nullptr);
  EXPECT_EQ(pak.find(u"Sfx"), nullptr);
  std::u16string longPart(300, u'a');
  EXPECT_EQ(pak.find(longPart.c_str()), nullptr);
  EXPECT_EQ(pak.entryPath(*pak.find(u"t.txt")).length, 5);
}

TEST_F(Paks, OlderFormsRead) {
  Pak pak;
  Bytes v0 = VersionZeroPak();
  ASSERT_TRUE(pak.loadFromMemory(v0.data(), Int(v0.size())));
  EXPECT_EQ(pak.sourceKind, PAK_MEMORY);
  EXPECT_EQ(EntryText(pak, pak.find(u"gfx/a.gfx")), "AAA");
  EXPECT_EQ(EntryText(pak, pak.find(u"gfx/b.gfx")), "BB");
  EXPECT_EQ(EntryText(pak, pak.find(u"readme.txt")), "R");
  PakEntry* a = pak.find(u"Gfx/a.gfx");
  EXPECT_EQ(a->modified.year, 2019);
  EXPECT_EQ(a->modified.second, 30);
  EXPECT_EQ(a->type, 0);

  Bytes oldest = OldestPak();
  ASSERT_TRUE(pak.loadFromMemory(oldest.data(), Int(oldest.size())));
  ASSERT_EQ(pak.files.count, 3);
  EXPECT_EQ(U(pak.files[1].name), std::u16string(63, u'a'));  // 63 of the 70 characters survive
  EXPECT_EQ(U(pak.files[2].name), u"ład.txt");
  // Folding case must also work outside ASCII, here for Ł and ł.
  EXPECT_EQ(EntryText(pak, pak.find(u"SOUND/ŁAD.TXT")), "LAD");
  EXPECT_EQ(EntryText(pak, &pak.files[1]), "xy");
  // These entries carry no time at all, so the year stays 0.
  EXPECT_EQ(pak.files[1].modified.year, 0);

  // A stored size of 0x80000000 or more reads as a negative size: no such entry fits the file.
  Bytes negative = VersionZeroPak(0x80000000u);
  EXPECT_FALSE(pak.loadFromMemory(negative.data(), Int(negative.size())));
  // The table of the load before is dropped too; a failed load leaves an empty pak, not the old
  // one.
  EXPECT_EQ(pak.files.count, 0);
}

TEST_F(Paks, RegistryMergesLaterPaksOverEarlierOnes) {
  ASSERT_TRUE(WriteTestPak(dir / "a.pak", {{u"Gfx/a.gfx", "a from A"}, {u"shared.txt", "A"}, {u"x/y.txt", "y"}}));
  ASSERT_TRUE(WriteTestPak(dir / "b.pak", {{u"gfx/b.gfx", "b from B"}, {u"Shared.txt", "B"}, {u"x", "X!"}}));
  // A pak mounted from memory points at the caller's bytes, so these vectors have to stay
  // unchanged as long as they are mounted.
  Bytes v0 = VersionZeroPak(), oldest = OldestPak();

  // Mounted without merging, nothing is found until the tree is rebuilt.
  ASSERT_TRUE(LoadedPaks.add(name("a.pak"), nullptr, false));
  ASSERT_TRUE(LoadedPaks.add(name("b.pak"), nullptr, false));
  // The paks are loaded at this point but the merged tree has not been built, and lookups go
  // through that tree.
  EXPECT_EQ(LoadedPaks.find(u"shared.txt"), nullptr);
  LoadedPaks.rebuild();
  PakNode* gfx = LoadedPaks.find(u"GFX");
  ASSERT_NE(gfx, nullptr);
  EXPECT_EQ(U(gfx->entry->name), u"gfx");  // b.pak's folder, holding a.pak's children too
  // Children of both paks in one sorted list, although each pak holds just one of them.
  EXPECT_EQ(ChildNames(LoadedPaks, *gfx), (std::vector<std::u16string>{u"a.gfx", u"b.gfx"}));
  EXPECT_EQ(OpenAndRead(u"Gfx/a.gfx"), "a from A");
  EXPECT_EQ(OpenAndRead(u"Gfx/b.gfx"), "b from B");

  // The older forms mount beside them; the version-0 pak holds its own Gfx/a.gfx and b.gfx.
  ASSERT_TRUE(LoadedPaks.addMemory(v0.data(), Int(v0.size())));
  ASSERT_TRUE(LoadedPaks.addMemory(oldest.data(), Int(oldest.size())));
  EXPECT_EQ(LoadedPaks.pakCount(), 4);

  // Looked up again because mounting has rebuilt the tree the old node pointer belonged to.
  gfx = LoadedPaks.find(u"GFX");
  ASSERT_NE(gfx, nullptr);
  EXPECT_EQ(gfx->pak, &LoadedPaks.pak(2));  // the version-0 pak was mounted after a and b
  EXPECT_EQ(U(gfx->entry->name), u"Gfx");
  EXPECT_EQ(ChildNames(LoadedPaks, *gfx), (std::vector<std::u16string>{u"a.gfx", u"b.gfx"}));
  EXPECT_EQ(OpenAndRead(u"gfx/a.gfx"), "AAA");  // the version-0 pak's a.gfx
  EXPECT_EQ(OpenAndRead(u"gfx/b.gfx"), "BB");
  EXPECT_EQ(OpenAndRead(u"SHARED.TXT"), "B");
  EXPECT_EQ(OpenAndRead(u"Sound\\ład.txt"), "LAD");
  EXPECT_EQ(OpenAndRead(u"readme.txt"), "R");
  // x is a file in b.pak but keeps the children it had as a folder in a.pak.
  PakNode* x = LoadedPaks.find(u"x");
  ASSERT_NE(x, nullptr);
  // The two bytes "X!" from b.pak: the later entry decides what x is, while the children are
  // merged apart from that.
  EXPECT_EQ(x->entry->size, 2u);
  EXPECT_EQ(ChildNames(LoadedPaks, *x), (std::vector<std::u16string>{u"y.txt"}));
  EXPECT_EQ(OpenAndRead(u"x"), "X!");
  EXPECT_EQ(OpenAndRead(u"x/y.txt"), "y");
  std::vector<std::u16string> top;
  // Top-level nodes come first in the node list, rootCount of them.
  for (UInt i = 0; i < LoadedPaks.rootCount; i++) top.push_back(U(LoadedPaks.nodes[Int(i)].entry->name));
  // Names have the spelling of the pak mounted last, hence Shared.txt from b.pak, and the order
  // ignores case.
  EXPECT_EQ(top, (std::vector<std::u16string>{u"Gfx", u"readme.txt", u"Shared.txt", u"Sound", u"x"}));
}

TEST_F(Paks, OpenByNameLooksInPaksFirstThenOnDisk) {
  ASSERT_TRUE(WriteTestPak(dir / "Data.pak", {{u"shared.txt", "from the pak"}}));
  WriteBytes(dir / "shared.txt", {'d', 'i', 's', 'k'});
  WriteBytes(dir / "disk-only.txt", {'o', 'n', 'l', 'y'});
  ASSERT_TRUE(LoadedPaks.add(name("Data.pak")));
  SetDataFolder(EngineName(dir.path));

  EXPECT_EQ(OpenAndRead(u"shared.txt"), "from the pak");  // although the disk has one too
  // A full disk name matches no path in the mounted pak, so this reaches the file the pak hides
  // from the short name.
  EXPECT_EQ(OpenAndRead(name("shared.txt").data), "disk");
  // The case differs from the name on disk and must not matter there either.
  EXPECT_EQ(OpenAndRead(u"DISK-ONLY.txt"), "only");  // not in a pak: under the data folder
  EXPECT_EQ(OpenAndRead(u"missing.txt"), "<not found>");

  EXPECT_TRUE(FileExists(u"Shared.TXT"));
  EXPECT_TRUE(FileExists(u"disk-only.txt"));
  EXPECT_TRUE(FileExists(name("Data.pak")));
  EXPECT_FALSE(FileExists(u"missing.txt"));
}

TEST_F(Paks, PakInsideAPakReadsThroughTheOuterSource) {
  Secure cipher;
  cipher.randomize();
  // The inner pak is written without a cipher of its own; its bytes become encrypted as the
  // content of an entry of the outer pak.
  ASSERT_TRUE(WriteTestPak(dir / "inner.pak", {{u"deep/file.bin", "inner bytes"}}));
  Bytes innerBytes = ReadBytes(dir / "inner.pak");
  ASSERT_TRUE(WriteTestPak(dir / "outer.pak",
                           {{u"a.txt", "before"}, {u"Paks/inner.pak", std::string(innerBytes.begin(), innerBytes.end())}},
                           &cipher));
  ASSERT_TRUE(LoadedPaks.add(name("outer.pak"), &cipher));
  // Found by name through the outer pak, so the outer one has to be mounted first.
  ASSERT_TRUE(LoadedPaks.add(u"paks/INNER.pak"));
  Pak& outer = LoadedPaks.pak(0);
  Pak& inner = LoadedPaks.pak(1);
  EXPECT_EQ(U(inner.sourceName), U(outer.sourceName));
  // The inner pak takes over the outer cipher because its bytes are read straight from the outer
  // file.
  EXPECT_EQ(inner.cipher, &cipher);
  PakEntry* holder = outer.find(u"Paks/inner.pak");
  Pak plain;
  ASSERT_TRUE(plain.load(name("inner.pak")));
  // Positions count from the start of the outer source: where the outer data begins, plus the
  // offset of the entry holding the inner pak, plus the inner pak's own data start.
  EXPECT_EQ(inner.dataStart, outer.dataStart + holder->offset + plain.dataStart);
  EXPECT_EQ(OpenAndRead(u"Deep/File.bin"), "inner bytes");

  // The same from a pak held in memory.
  LoadedPaks.clear();
  Bytes outerBytes = ReadBytes(dir / "outer.pak");
  ASSERT_TRUE(LoadedPaks.addMemory(outerBytes.data(), Int(outerBytes.size()), &cipher));
  ASSERT_TRUE(LoadedPaks.add(u"Paks/inner.pak"));
  EXPECT_EQ(LoadedPaks.pak(1).sourceKind, PAK_MEMORY);
  // Points at the start of the outer bytes, not at the inner pak; the distance is part of its
  // dataStart.
  EXPECT_EQ(LoadedPaks.pak(1).memory, outerBytes.data());
  EXPECT_EQ(OpenAndRead(u"deep/file.bin"), "inner bytes");
  EXPECT_EQ(OpenAndRead(u"a.txt"), "before");
}

// A header without entries is a valid pak: it mounts, and lookups in the empty tree fail in the
// ordinary way.
TEST_F(Paks, EmptyPakMountsAndFindsNothing) {
  Pak empty;
  File f;
  ASSERT_TRUE(f.openWrite(name("empty.pak")));
  ASSERT_TRUE(empty.saveHeader(f));
  // Closed first, so the whole header is in the file when the mount reads it.
  f.close();
  ASSERT_TRUE(LoadedPaks.add(name("empty.pak")));
  EXPECT_EQ(LoadedPaks.rootCount, 0u);
  EXPECT_EQ(LoadedPaks.find(u"a"), nullptr);
  EXPECT_EQ(OpenAndRead(u"a"), "<not found>");
}

TEST_F(Paks, DamagedPaksFailWhole) {
  ASSERT_TRUE(WriteTestPak(dir / "good.pak", {{u"Gfx/a.gfx", "AAAA"}, {u"Gfx/b.gfx", "BB"}, {u"t.txt", "T"}}));
  const Bytes good = ReadBytes(dir / "good.pak");
  // Entries: 0 Gfx, 1 t.txt, 2 a.gfx, 3 b.gfx; the table starts after the names.
  const size_t namesLength = good[13] | good[14] << 8;
  const size_t table = 17 + 2 * namesLength;
  auto put32 = [](Bytes& b, size_t at, UInt v) {
    for (int i = 0; i < 4; i++) b[at + i] = Byte(v >> (8 * i));
  };
  // Fields by their byte within a 48-byte entry, as used below: 4 name, 8 parent, 12 first child,
  // 16 child count, 20 offset, 28 size.
  auto entryField = [&](Int entry, Int field) { return table + 48 * size_t(entry) + size_t(field); };
  // 4 + 2 + 1 = 7 here. As the offset of b.gfx this leaves no room for its two bytes, and as its
  // size it reaches past the end because other data comes first.
  const size_t dataBytes = good.size() - (table + 48 * 4);

  struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
  };
  // Each change breaks one rule of the table. Five roots exceed four entries, for example, and a
  // first child of 3 with two children would need an entry 4.
  std::vector<Damage> damages = {
      {"signature", [&](Bytes& b) { b[2] = 'X'; }},
      {"unknown version", [&](Bytes& b) { b[4] = 2; }},
      {"more roots than entries", [&](Bytes& b) { put32(b, 5, 5); }},
      {"huge entry count", [&](Bytes& b) { put32(b, 9, 0xFFFFFFFF); }},
      {"huge name table", [&](Bytes& b) { put32(b, 13, 0x7FFFFFFF); }},
      {"name offset past the table", [&](Bytes& b) { put32(b, entryField(2, 4), UInt(namesLength)); }},
      {"parent out of range", [&](Bytes& b) { put32(b, entryField(2, 8), 7); }},
      {"wrong parent", [&](Bytes& b) { put32(b, entryField(3, 8), 1); }},
      {"top-level entry with a parent", [&](Bytes& b) { put32(b, entryField(1, 8), 0); }},
      {"children past the table", [&](Bytes& b) { put32(b, entryField(0, 12), 3); }},
      {"child claimed twice", [&](Bytes& b) {
         // Makes a.gfx claim entry 0 as its child. That is Gfx, the folder a.gfx sits in, so the
         // tree would run in a circle.
         put32(b, entryField(2, 12), 0);
         put32(b, entryField(2, 16), 1);
       }},
      {"offset past the end", [&](Bytes& b) { put32(b, entryField(3, 20), UInt(dataBytes)); }},
      {"size past the end", [&](Bytes& b) { put32(b, entryField(3, 28), UInt(dataBytes)); }},
      {"size wrapping around", [&](Bytes& b) {
         // Sets all 64 bits of the size. The sum of offset and size would wrap around to just
         // below the offset and seem to lie within the data.
         put32(b, entryField(3, 28), 0xFFFFFFFF);
         put32(b, entryField(3, 32), 0xFFFFFFFF);
       }},
  };
  // Every shorter length is tried, from no bytes at all to a single lost byte at the end. The
  // length is captured by value because the loop variable is gone when the change is applied.
  for (size_t cut = 0; cut < good.size(); cut++)
    damages.push_back({"truncated", [cut](Bytes& b) { b.resize(cut); }});

  Pak reference;
  // The unchanged bytes must load, or the failures below would prove nothing about the damage.
  ASSERT_TRUE(reference.loadFromMemory(good.data(), Int(good.size())));
  for (const Damage& d : damages) {
    Bytes bad = good;
    d.apply(bad);
    SCOPED_TRACE(std::string(d.what) + ", " + std::to_string(bad.size()) + " bytes");
    Pak pak;
    EXPECT_FALSE(pak.loadFromMemory(bad.data(), Int(bad.size())));
    EXPECT_EQ(pak.files.count, 0);
    EXPECT_EQ(pak.names, nullptr);
    // The same bytes again as a file through the registry, which must not keep a pak that failed
    // to load.
    WriteBytes(dir / "bad.pak", bad);
    EXPECT_FALSE(LoadedPaks.add(name("bad.pak")));
    EXPECT_EQ(LoadedPaks.pakCount(), 0);
  }
}

TEST(PakDeathTest, FailedMountsEndTheProgram) {
  struct Case {
    Int language;
    const char* expected;
    void (*run)();
  } cases[] = {
      {9, "Can't load pak \"/nonexistent/Data/Engine.pak\"", [] { LoadedPaks.addOrExit(u"/nonexistent/Data/Engine.pak"); }},
      {9, "Can't load pak from memory", [] { LoadedPaks.addMemoryOrExit("PAK?", 4); }},
      {9, "Can't load resource data from exe", [] {
         TheApp.pakResourceId = 7;
         LoadExeDataPak();
       }},
      {21, "Nie można wczytać danych z pliku exe", [] {
         TheApp.pakResourceId = 7;
         LoadExeDataPak();
       }},
  };
  for (const Case& c : cases) {
    // The statement runs in a child process, so the language and resource id set there do not
    // reach this one or the next case.
    EXPECT_EXIT(
        {
          TheApp.language = c.language;
          c.run();
        },
        testing::ExitedWithCode(255), c.expected);
  }
  // Without a resource id nothing is mounted.
  TheApp.pakResourceId = 0;
  // Runs in the test process itself: had it tried to mount and failed, the whole test program
  // would end here.
  LoadExeDataPak();
  EXPECT_EQ(LoadedPaks.pakCount(), 0);
}

TEST_F(Paks, HeaderWithoutDataReadsTheTableOnly) {
  ASSERT_TRUE(WriteTestPak(dir / "h.pak", {{u"a/b.txt", "bee"}, {u"c.txt", "sea"}}, nullptr));
  Pak pak;
  ASSERT_TRUE(pak.load(name("h.pak")));
  File head;
  head.openGrowingMemory(256, nullptr);
  ASSERT_TRUE(pak.saveHeader(head));
  head.seek(0);
  Pak table;
  // The attempt moves the stream, so it is rewound once more before the next one.
  EXPECT_FALSE(table.loadHeader(head));  // with data asked for, the entries' bytes are missing
  head.seek(0);
  ASSERT_TRUE(table.loadHeader(head, false));
  // The folder a, c.txt and b.txt.
  EXPECT_EQ(table.files.count, 3);
  EXPECT_EQ(table.sourceKind, PAK_NOT_LOADED);
  PakEntry* c = table.find(u"c.txt");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size, 3u);
  File f;
  EXPECT_FALSE(f.openRead(table, *c));  // nothing to read from
  // A damaged tree still fails.
  Bytes bytes(size_t(head.size));
  head.seek(0);
  head.get(bytes.data(), Int(bytes.size()));
  // Low byte of the root count: nine roots against three entries. Leaving out the data check does
  // not relax the checks of the tree.
  bytes[5] = 9;  // more roots than entries
  File damaged;
  damaged.openMemory(bytes.data(), Int(bytes.size()));
  EXPECT_FALSE(table.loadHeader(damaged, false));
  // The table loaded before into the same object is emptied by the failure.
  EXPECT_EQ(table.files.count, 0);
}
