/*
 * Checks the areas of the edited world: their links to neighbours, saving and loading, undo
 * copies, unloading, the height lookup and the walk over areas on several threads. The tests work
 * on the global WorldEdit, with the fixture's edit folder as input and its temp folder as the
 * place where areas are saved. Where a test needs a file, it writes it to the edit folder first,
 * then calls open(), and only then loads the area.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <climits>

#include "editor/world/heightmap.h"
#include "engine/core/file_system.h"
#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// The result of load() is dropped here; tests that depend on a successful load call it themselves
// inside an assertion.
Area& LoadedArea(const VecI2& xy) {
  Area& a = *WorldEdit.areaGet(xy);
  a.load();
  return a;
}

// st starts zeroed, so a file that cannot be examined gives 0, the start of 1970, and not a random
// time.
long FileTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return long(st.st_mtime);
}

}  // namespace

TEST_F(WorldFilesTest, NeighbourLinksStaySymmetric) {
  const VecI2 cells[] = {{0, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (const VecI2& c : cells) WorldEdit.areaGet(c);
  auto check = [](Area& a) {
    // In the order of the neighbour slots: slot 4, for example, is (-1, -1), the area
    // AREA_LEFT_BELOW names.
    static const VecI2 offsets[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (Int i = 0; i < 8; i++) {
      Area* n = WorldEdit.areaFind(VecI2(a.x + offsets[i].x, a.y + offsets[i].y));
      EXPECT_EQ(a.neighbours[i], n) << a.x << "," << a.y << " slot " << i;
      if (n) {
        Int back = 0;
        // Exactly one of the neighbour's eight slots must point back; a missing link gives 0 and a
        // doubled one 2.
        for (Int k = 0; k < 8; k++) back += n->neighbours[k] == &a;
        EXPECT_EQ(back, 1);
      }
    }
  };
  for (const VecI2& c : cells) check(*WorldEdit.areaFind(c));
  EXPECT_EQ(WorldEdit.areaFind(VecI2(0, 0))->neighbours[AREA_LEFT_BELOW], WorldEdit.areaFind(VecI2(-1, -1)));
  EXPECT_EQ(WorldEdit.areaFind(VecI2(-1, -1))->neighbours[AREA_RIGHT_ABOVE], WorldEdit.areaFind(VecI2(0, 0)));
  // Deleting the grid unlinks every area before it goes (no dangling links under ASan).
  WorldEdit.reset();
  EXPECT_EQ(WorldEdit.areaFind(VecI2(0, 0)), nullptr);
}

TEST_F(WorldFilesTest, AreaFileIsNamedByItsCoordinates) {
  open();
  Area& a = LoadedArea(VecI2(-1, 0));
  // Marks the area as modified; false asks for no undo copy, and null passes no time.
  a.changed(false, nullptr);
  ASSERT_TRUE(a.saveTemp());
  EXPECT_FALSE(a.modified);
  EXPECT_FALSE(ReadBytes(areaFile(temp, "-1, 0")).empty());
  EXPECT_TRUE(ReadBytes(areaFile(edit, "-1, 0")).empty()) << "the edit folder is never written by areas";
}

TEST_F(WorldFilesTest, SaveAndLoadKeepUnknownChunksAndDropOtherVersions) {
  // One chunk of each kind: an unknown name, which is kept; a known name in the version that is
  // read; two known names in other versions, which are dropped; and an object chunk whose count is
  // zero.
  WriteBytes(areaFile(edit, "2, 3"), AreaFileBytes({{u"Custom", 3, "kept bytes"},
                                                    {u"AreaPath", 0, AreaPathBody(16)},
                                                    {u"Heightmap", 1, "newer heightmap"},
                                                    {u"AreaPath", 1, "other path"},
                                                    {u"Object", 0, std::string("\0\0\0\0", 4)}}));
  open();
  // Set before loading, since the load is what resizes the stored 16 x 16 image.
  WorldEdit.settings.pathRes = 32;
  Area& a = *WorldEdit.areaGet(VecI2(2, 3));
  ASSERT_TRUE(a.load()) << "the edit folder is the fallback";
  ASSERT_NE(a.data, nullptr);
  ASSERT_NE(a.data->areaPath, nullptr);
  EXPECT_EQ(a.data->areaPath->image.w, 32) << "resized to the world's path resolution";
  ASSERT_TRUE(a.saveTemp());
  const auto chunks = ChunkList(ReadBytes(areaFile(temp, "2, 3")));
  // No object chunk: the empty one was read, and one is written only for at least one object.
  const std::vector<std::pair<std::u16string, UInt>> want = {{u"AreaPath", 0}, {u"Custom", 3}};
  EXPECT_EQ(chunks, want);

  // Read back: the kept chunk's bytes are unchanged.
  a.unloadData(true);
  ASSERT_TRUE(a.load());
  ASSERT_EQ(a.data->chunks.count, 1);
  const AreaChunk& c = a.data->chunks[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data), c.size), "kept bytes");
  EXPECT_EQ(c.version, 3u);
}

TEST_F(WorldFilesTest, SavingLeavesSelectedObjectsOutAndStampsTwoSecondsLater) {
  open();
  Area& a = LoadedArea(VecI2(0, 0));
  WorldObject* objects[2];
  for (WorldObject*& o : objects) {
    o = static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    a.objects.add(o);
  }
  objects[1]->selected = true;
  DateTime t;
  t.year = 2020, t.month = 6, t.day = 1, t.hour = 12;
  a.changed(false, &t);
  ASSERT_TRUE(a.saveTemp());
  EXPECT_TRUE(a.modified) << "a selected object was left out";
  const std::string file = areaFile(temp, "0, 0");
  DateTime later = t;
  later.addSecond().addSecond();
  EXPECT_EQ(FileTime(file), long(later.toUnixTime()));
  // Reads the saved file again on each call and returns the number at the start of its object
  // chunk; -1 tells a file without that chunk from one that counts zero.
  auto count = [&] {
    std::vector<Byte> b = ReadBytes(file);
    File f;
    f.openMemory(b.data(), Int(b.size()));
    ChunkReader r;
    r.start(f);
    while (File* c = r.next())
      if (r.name == "Object") return c->getInt();
    return -1;
  };
  EXPECT_EQ(count(), 1);

  objects[1]->selected = false;
  ASSERT_TRUE(a.saveTemp());
  EXPECT_FALSE(a.modified);
  EXPECT_EQ(count(), 2);

  // An invalid time becomes the earliest one.
  a.modTime.zero();
  ASSERT_TRUE(a.saveTemp());
  DateTime earliest;
  earliest.setEarliest();
  EXPECT_EQ(Compare(a.modTime, earliest), 0);
  // The file takes the earliest time the file system keeps (1901 on 32-bit stamps).
  EXPECT_LE(FileTime(file), long(INT32_MIN));
}

TEST_F(WorldFilesTest, LoadingTakesTheFileTimeOnlyWhenLater) {
  WriteBytes(areaFile(edit, "0, 0"), AreaFileBytes({}));
  DateTime fileTime;
  fileTime.year = 2021, fileTime.month = 3, fileTime.day = 4, fileTime.hour = 5;
  ASSERT_TRUE(SetFileModified(EngineName(areaFile(edit, "0, 0")), fileTime));
  open();
  const struct {
    Int year;
    Int expectYear;
  } cases[] = {{2024, 2024}, {2019, 2021}};
  for (const auto& c : cases) {
    Area& a = *WorldEdit.areaGet(VecI2(0, 0));
    a.unloadData(true);
    // The time is set after unloadData(true), because a complete unload clears it. With the file
    // at 2021, an area time of 2024 stays and one of 2019 is replaced.
    a.modTime.year = c.year, a.modTime.month = 1, a.modTime.day = 1;
    ASSERT_TRUE(a.load());
    EXPECT_EQ(a.modTime.year, c.expectYear) << c.year;
  }
}

TEST_F(WorldFilesTest, OneUndoCopyPerAreaAndStep) {
  open();
  Area& a = LoadedArea(VecI2(4, 4));
  Area& b = *WorldEdit.areaGet(VecI2(5, 4));  // not loaded: loaded for the copy and unloaded
  a.changed(true, nullptr);
  a.changed(true, nullptr);
  b.saveUndo();
  // Three calls but two copies: the second change of the same area in one step adds none.
  EXPECT_EQ(WorldEdit.areaCopies.count, 2);
  EXPECT_TRUE(a.undoCopied);
  EXPECT_FALSE(b.loaded);
  EXPECT_EQ(ChunkList(Contents(WorldEdit.areaCopies[0].file)).size(), 0u);
  EXPECT_EQ(WorldEdit.areaCopies[0].xy, VecI2(4, 4));

  WorldEdit.clearUndo();
  EXPECT_EQ(WorldEdit.areaCopies.count, 0);
  EXPECT_FALSE(a.undoCopied);
  // clearUndo() took back the area's undoCopied mark, so this change makes a copy again.
  a.changed(true, nullptr);
  EXPECT_EQ(WorldEdit.areaCopies.count, 1);
}

TEST_F(WorldFilesTest, UnloadingKeepsSelectedObjectsUnlessComplete) {
  open();
  Area& a = LoadedArea(VecI2(0, 0));
  WorldObject* kept = static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
  kept->selected = true;
  a.objects.add(kept);
  a.objects.add(static_cast<WorldObject*>(WorldEdit.worldObjects.addNew()));
  a.unload();
  EXPECT_FALSE(a.loaded);
  // Only the selected object stays in the world; the other went with its area.
  EXPECT_EQ(WorldEdit.worldObjects.count(), 1);
  EXPECT_FALSE(ReadBytes(areaFile(temp, "0, 0")).empty()) << "saved on unload: it held a selected object";
  a.load();
  a.changed(false, nullptr);
  // With true the selected object goes too, and the modified mark and the time set before are
  // cleared.
  a.unloadData(true);
  EXPECT_EQ(WorldEdit.worldObjects.count(), 0);
  EXPECT_FALSE(a.modified);
  EXPECT_FALSE(a.modTime.isValid());
}

TEST_F(WorldFilesTest, HeightAtTakesTheNearestAreaWithAHeightmapWithinTheMargins) {
  open();
  WorldEdit.settings.areaSize = 32;
  auto terrain = [](const VecI2& xy, float h) {
    Area& a = LoadedArea(xy);
    a.heightmap = new Heightmap;
    a.heightmap->heights.createSoft(3, 3, IMAGE_F32);
    // All nine samples are equal, so the height does not depend on where in the area it is taken.
    // Heights scale with the area size: 0.5 * 32 = 16.
    for (UInt y = 0; y < 3; y++)
      for (UInt x = 0; x < 3; x++) a.heightmap->heights.setPixelF(x, y, h);
  };
  terrain(VecI2(2, 0), 0.5f);   // two areas right of (0, 0)
  terrain(VecI2(0, 4), 0.25f);  // four areas above
  terrain(VecI2(-4, -4), 1.0f);
  // The distances run from the point to the nearest edge of an area's square, not to its middle.
  // For (40, 70), area (2, 0) covers x 64 to 96 and y 0 to 32, so it is 24 and 38 away, which
  // gives 44.9. Negative positions round down: -70 / 32 lies in column -3.
  const struct {
    Vec2 at;
    float height;
  } cases[] = {
      {{80, 10}, 16},   // its own area
      {{10, 10}, 16},   // (2, 0) is within margin 2
      {{10, 120}, 8},   // (0, 3): (0, 4) lies nearer than (2, 0)
      {{-40, -40}, 32}, // (-2, -2): (-4, -4) within 2
      {{40, 70}, 16},   // (1, 2): (2, 0) at 44.9 is nearer than (0, 4) at 58.5
      {{-70, 60}, 8},   // (-3, 1): nothing within 2, margin 4 finds (0, 4)
      {{400, 400}, 0},  // nothing within 4
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(WorldEdit.heightAt(c.at), c.height) << c.at.x << "," << c.at.y;
}

TEST_F(WorldFilesTest, AreaWalkHandsEachWorkerAScratchBlock) {
  for (Int x = 0; x < 6; x++) WorldEdit.areaGet(VecI2(x, 0));
  // The counters are atomic because the callback can run on several threads at once; it reaches
  // them through the user pointer, as it captures nothing.
  struct Seen {
    std::atomic<Int> areas{0};
    std::atomic<Int> wrote{0};
  } seen;
  // The rectangle includes its far edge: 0 to 5 covers all six areas.
  WorldEdit.areasMtFunc(
      RectI(0, 0, 5, 0),
      [](Area& a, Int thread, void* scratch, void* user) {
        Seen& s = *static_cast<Seen*>(user);
        s.areas++;
        // The whole block is the worker's own.
        static_cast<Byte*>(scratch)[AREA_SCRATCH_SIZE - 1] = Byte(a.x);
        static_cast<Byte*>(scratch)[0] = Byte(a.x);
        s.wrote++;
      },
      &seen, 3);
  EXPECT_EQ(seen.areas, 6);
  EXPECT_EQ(seen.wrote, 6);
}
