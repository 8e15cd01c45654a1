// Damaged area files and kind paks: each fails cleanly and leaves what it would have filled
// as it was.

#include <gtest/gtest.h>

#include "engine/core/pak.h"
#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// The vector is taken by value, so the caller's good bytes stay whole for the next case. To
// truncate, n has to be below the size; a larger n would pad with zero bytes instead.
std::vector<Byte> Cut(std::vector<Byte> b, size_t n) {
  b.resize(n);
  return b;
}

std::vector<Byte> Patched(std::vector<Byte> b, size_t at, UInt value) {
  std::memcpy(&b[at], &value, 4);
  return b;
}

}  // namespace

TEST_F(WorldFilesTest, DamagedAreaFilesReadNothing) {
  const std::vector<Byte> good = AreaFileBytes({{u"Custom", 3, "abc"}, {u"AreaPath", 0, AreaPathBody(16)}});
  // "CHNK", flag at 4, name length at 5, 6 name bytes at 9, version at 15, size at 19, body at 23.
  std::string path = AreaPathBody(16);
  Game::AreaPath made;
  made.create(16);
  // An edge takes 3 bytes at the end of the body and a 4-byte count stands before them, so with 10
  // edges the count would start 34 bytes from the end. The path made above only supplies the
  // number of edges, and needs the same resolution as the body.
  const size_t edgeCount = path.size() - 4 - 3 * size_t(made.edges.count);  // the count before the edges
  // The cut at 17 ends inside the version, which fills bytes 15 to 18, so the body size is
  // missing. A size of 0x7FFFFFF0 added to the body's start at 23 passes the largest signed 32-bit
  // number, so a bounds check by that sum would overflow.
  const struct {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"no chunk file", {'C', 'H', 'N', 'X', 1}},
      {"truncated in a chunk header", Cut(good, 17)},
      {"truncated in a body", Cut(good, good.size() - 5)},
      {"body size beyond the bytes", Patched(good, 19, 0x7FFFFFF0u)},
      {"name length beyond the bytes", Patched(good, 5, 0x40000000u)},
      {"wide name length beyond the bytes", Patched(good, 5, 0x80000100u)},
      {"unknown flag byte", [&] { auto b = good; b[4] = 7; return b; }()},
      {"area path edge count beyond its bytes",
       AreaFileBytes({{u"Custom", 3, "abc"}, {u"AreaPath", 0, [&] {
                        std::string p = path;
                        UInt n = 1000000;
                        std::memcpy(&p[edgeCount], &n, 4);
                        return p;
                      }()}})},
      {"area path of an unknown form", AreaFileBytes({{u"AreaPath", 0, std::string(1, '\x09')}})},
  };
  open();
  for (const auto& c : cases) {
    Area& a = *WorldEdit.areaGet(VecI2(0, 0));
    a.unloadData(true);
    WriteBytes(areaFile(temp, "0, 0"), c.bytes);
    // load() reports that a file was found, not that it could be read, so the failure shows only
    // in the empty data and in the direct read() below.
    EXPECT_TRUE(a.load()) << c.what << ": the file was there";
    ASSERT_NE(a.data, nullptr) << c.what;
    // Reading is all or nothing: several cases leave the Custom chunk in front intact, yet it must
    // not survive the failure of a later one.
    EXPECT_EQ(a.data->chunks.count, 0) << c.what;
    EXPECT_EQ(a.data->areaPath, nullptr) << c.what;
    File f;
    f.openMemory(c.bytes.data(), Int(c.bytes.size()));
    EXPECT_FALSE(a.read(f)) << c.what;
  }
  // The undamaged file, for contrast.
  Area& a = *WorldEdit.areaGet(VecI2(0, 0));
  a.unloadData(true);
  WriteBytes(areaFile(temp, "0, 0"), good);
  ASSERT_TRUE(a.load());
  EXPECT_EQ(a.data->chunks.count, 1);
  EXPECT_NE(a.data->areaPath, nullptr);
}

TEST_F(WorldFilesTest, DamagedKindPaksAddNothing) {
  const float bounds[4] = {0, 0, 1, 1};
  TempFolder paks;
  // The entry with a body ends up in the pool and the empty one in the removed list, which is why
  // the undamaged pak gives a count of 1 in each at the end.
  ASSERT_TRUE(WriteTestPak(paks / "good.pak", {{u"00000000000000000000000000000001", GlobalEntry(1, bounds, 3)},
                                               {u"00000000000000000000000000000002", ""}}));
  const std::vector<Byte> good = ReadBytes(paks / "good.pak");
  ASSERT_TRUE(WriteTestPak(paks / "short.pak", {{u"00000000000000000000000000000001", GlobalEntry(1, bounds, 3)},
                                                {u"00000000000000000000000000000003", std::string(1, '\x01')}}));
  ASSERT_TRUE(WriteTestPak(paks / "version.pak", {{u"00000000000000000000000000000001", GlobalEntry(7, bounds, 3)}}));
  const struct {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"truncated header", Cut(good, 20)},
      {"truncated data", Cut(good, good.size() - 2)},
      {"entry count beyond the bytes", Patched(good, 9, 0x00FFFFFFu)},
      {"base record cut after its version", ReadBytes(paks / "short.pak")},
      {"base record of an unknown version", ReadBytes(paks / "version.pak")},
  };
  for (const auto& c : cases) {
    Pak pak;
    const Bool loaded = pak.loadFromMemory(c.bytes.data(), Int(c.bytes.size()));
    // A damaged pak may be turned down by either stage; the && keeps ReadKindPak from running on a
    // pak that did not load.
    const Bool read = loaded && WorldEditor::ReadKindPak(tests->pool, tests->kind->removed, pak);
    EXPECT_FALSE(read) << c.what;
    EXPECT_EQ(tests->pool.count(), 0) << c.what;
    EXPECT_EQ(tests->kind->removed.count, 0) << c.what;
  }
  Pak pak;
  ASSERT_TRUE(pak.loadFromMemory(good.data(), Int(good.size())));
  EXPECT_TRUE(WorldEditor::ReadKindPak(tests->pool, tests->kind->removed, pak));
  EXPECT_EQ(tests->pool.count(), 1);
  EXPECT_EQ(tests->kind->removed.count, 1);
}

namespace {

// The body of an "Object" chunk: the count, then the records.
std::string ObjectChunkBody(UInt count, Int records) {
  // The count is written apart from the number of records, so a body can claim more than it holds,
  // as ObjectChunkBody(3, 2) does.
  File f;
  f.openGrowingMemory(4096);
  f.putInt(Int(count));
  for (Int i = 0; i < records; i++) {
    Object o;
    o.matrix.pos = Vec(float(i), 0, 1);
    o.setType(true, NarrowStr("OBJ_ITEM"));
    o.save(f, nullptr);
  }
  std::vector<Byte> b = Contents(f);
  return std::string(b.begin(), b.end());
}

}  // namespace

TEST_F(WorldFilesTest, DamagedObjectChunksPlaceNothingAndGoBackUnchanged) {
  const std::string good = ObjectChunkBody(2, 2);
  // Byte 4 is the first after the 4-byte count and so the version of the first record. The
  // two-byte string gives its length because a plain literal would end at its zero byte.
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"record of an unknown version", [&] { std::string b = good; b[4] = char(9); return b; }()},
      {"second record cut short", good.substr(0, good.size() - 3)},
      {"count beyond the bytes", ObjectChunkBody(0x7FFFFFFF, 2)},
      {"count above the records", ObjectChunkBody(3, 2)},
      {"count cut short", std::string("\x01\x00", 2)},
  };
  open();
  for (const auto& c : cases) {
    Area& a = *WorldEdit.areaGet(VecI2(0, 0));
    a.unloadData(true);
    // A good chunk before the damaged one still places its objects.
    WriteBytes(areaFile(temp, "0, 0"), AreaFileBytes({{u"Object", 0, ObjectChunkBody(1, 1)}, {u"Object", 0, c.body}}));
    ASSERT_TRUE(a.load()) << c.what;
    // Only the object of the good chunk may be placed. With the second record cut short the first
    // one is still whole, but it must not be placed either.
    EXPECT_EQ(a.objects.count, 1) << c.what;
    EXPECT_EQ(WorldEdit.worldObjects.count(), 1) << c.what;
    ASSERT_EQ(a.data->chunks.count, 1) << c.what;
    a.changed(false, nullptr);
    ASSERT_TRUE(a.saveTemp());
    // Saved: the live object in its own chunk, the damaged bytes as they were.
    std::vector<Byte> saved = ReadBytes(areaFile(temp, "0, 0"));
    File f;
    f.openMemory(saved.data(), Int(saved.size()));
    ChunkReader r;
    ASSERT_TRUE(r.start(f));
    std::vector<std::string> bodies;
    while (File* b = r.next()) {
      EXPECT_TRUE(r.name == "Object") << c.what;
      std::string body(size_t(b->left()), '\0');
      b->get(body.data(), Int(body.size()));
      bodies.push_back(body);
    }
    ASSERT_EQ(bodies.size(), 2u) << c.what;
    EXPECT_EQ(bodies[0], ObjectChunkBody(1, 1)) << c.what;
    EXPECT_EQ(bodies[1], c.body) << c.what;
    a.unloadData(true);
    // Also confirms the count is back at zero for the next case, whose check for one object
    // depends on it.
    EXPECT_EQ(WorldEdit.worldObjects.count(), 0) << c.what;
  }
}
