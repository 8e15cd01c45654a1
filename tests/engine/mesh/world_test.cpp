/*
 * Checks how area and world data is saved, loaded and used: waypoints, settings, minimap images,
 * path grids, placed objects, collision and mesh resources, and the choice of visible areas. Many
 * of the tests follow one path: build a value, save it to memory or a temporary folder, load it
 * into a second object, then damage the bytes and expect the load to fail. Where a target already
 * holds data, a failed load is mostly also expected to empty it or restore its defaults. The last
 * test swaps the global frustum and camera matrix for its own and has to put them back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/mesh/area_data.h"
#include "engine/mesh/area_objects.h"
#include "engine/mesh/area_res.h"
#include "engine/mesh/waypoint.h"
#include "engine/mesh/world.h"
#include "engine/mesh/world_settings.h"
#include "engine/render/camera.h"
#include "engine/render/view.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/mesh/byte_fixture.h"

using namespace OE;
using namespace OE::Game;

namespace {

// Every proper prefix of the bytes fails to load.
template <typename Load>
void PrefixesFail(const std::vector<Byte>& bytes, Load load) {
  // The loop stops before the full length, so the complete file is not tried here; n = 0 covers an
  // empty one. The length is printed on failure and shows which field was being read when the data
  // ran out.
  for (size_t n = 0; n < bytes.size(); n++) {
    std::vector<Byte> cut(bytes.begin(), bytes.begin() + Long(n));
    File f;
    OpenBytes(f, cut);
    EXPECT_FALSE(load(f)) << n;
  }
}

// Builds a grid from text, row after row without separators: '#' becomes 255, the blocked mark,
// and any other character 0, open. A failed ASSERT leaves only this helper, not the test that
// called it.
void Fill(AreaPath& p, Int w, Int h, const char* rows) {
  ASSERT_TRUE(p.image.create(w, h, 1, IMAGE_I8, IMAGE_MODE_SOFT, 1));
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) p.image.data[y * p.image.pitch + x] = rows[y * w + x] == '#' ? 255 : 0;
}

// Rows are pitch bytes apart, which need not equal the width, so the index must use the pitch.
Byte Cell(const AreaPath& p, Int x, Int y) { return p.image.data[y * p.image.pitch + x]; }

}  // namespace

TEST(Waypoint, LengthsAndFiles) {
  Waypoint w;
  w.setCount(3);
  w.points[0].pos = Vec(0, 0, 0);
  w.points[1].pos = Vec(3, 4, 0);
  w.points[2].pos = Vec(3, 4, 12);
  w.updateLengths();
  // Distances add up along the path: 5 for the 3-4-5 triangle, then 12 more along z gives 17.
  EXPECT_EQ(w.points[1].dist, 5.0f);
  EXPECT_EQ(w.points[2].dist, 17.0f);
  w.points[2].dist = 100;  // stored distances stay as they are
  w.loopMode = 2;

  TempFolder dir;
  ASSERT_TRUE(w.save(EngineName(dir / "a.wpnt")));
  Waypoint back;
  ASSERT_TRUE(back.load(EngineName(dir / "a.wpnt")));
  ASSERT_EQ(back.points.count, 3);
  // Had load called updateLengths, this would be 17 again.
  EXPECT_EQ(back.points[2].dist, 100.0f);
  EXPECT_EQ(back.loopMode, 2);

  std::vector<Byte> bytes = ReadBytes(dir / "a.wpnt");
  // 58 bytes in all. The version is the byte at offset 4, and each point takes 16 bytes: three
  // floats of position and one of distance.
  EXPECT_EQ(bytes.size(), 4u + 1 + 4 + 3 * 16 + 1);
  PrefixesFail(bytes, [](File& f) { return Waypoint().loadFile(f); });
  bytes[4] = 1;  // version 1
  File f;
  OpenBytes(f, bytes);
  EXPECT_FALSE(back.loadFile(f));
  // The object still held three points and loop mode 2 from the good load, so the refused version
  // must clear them.
  EXPECT_EQ(back.points.count, 0);
  EXPECT_EQ(back.loopMode, 0);
}

TEST(WorldSettings, TextFilesAndEquality) {
  WorldSettings s;
  EXPECT_TRUE(Equal(s.asText().data, u"Area Size: 32.000\nHeightmap Resolution: 64\nPath Resolution: 32", true))
      << std::string(NarrowStr(s.asText()).data);
  WorldSettings t;
  // Floats near 32 are about 0.000004 apart, so this is stored as a different number from 32;
  // equality has to allow a small tolerance for the size, while the resolutions differ as whole
  // numbers.
  t.areaSize = 32.00001f;
  EXPECT_TRUE(s == t);
  t.pathRes = 16;
  EXPECT_FALSE(s == t);
  WorldSettings low;
  // The text shows one less than the stored resolution. For INT_MIN that is -2147483649, which
  // does not fit in 32 bits, so the subtraction has to be done in a wider type.
  low.heightmapRes = INT_MIN;  // as a file may hold it
  EXPECT_TRUE(Equal(low.asText().data,
                    u"Area Size: 32.000\nHeightmap Resolution: -2147483649\nPath Resolution: 32", true));

  File out;
  out.openGrowingMemory(64);
  ASSERT_TRUE(t.save(out));
  std::vector<Byte> bytes = Contents(out);
  // One version byte and three 4-byte values.
  EXPECT_EQ(bytes.size(), 13u);
  File in;
  OpenBytes(in, bytes);
  WorldSettings back;
  ASSERT_TRUE(back.load(in));
  EXPECT_EQ(back.pathRes, 16);
  PrefixesFail(bytes, [](File& f) { return WorldSettings().load(f); });
  bytes[0] = 1;
  OpenBytes(in, bytes);
  EXPECT_FALSE(back.load(in));
  // The earlier load left pathRes at 16, so equality with a new object shows that the refused
  // version restored the defaults.
  EXPECT_TRUE(back == WorldSettings());
}

TEST(MiniMap, ImagesByAreaAndSettings) {
  TempFolder dir;
  Image img;
  ASSERT_TRUE(img.create(4, 2, 1, IMAGE_I8, IMAGE_MODE_SOFT, 1));
  // The file name is built from the area's coordinates, "x, y", so it must match the VecI2 asked
  // for below.
  ASSERT_TRUE(img.save(EngineName(dir / "3, -2.gfx")));
  MiniMap map;
  // The folder is given with its closing slash.
  map.imageFolder = EngineName(dir.path + "/");
  Image* a = map.image(VecI2(3, -2));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->w, 4);
  // With the file gone, the second request can succeed only from the image kept in memory.
  unlink((dir / "3, -2.gfx").c_str());
  EXPECT_EQ(map.image(VecI2(3, -2)), a);  // loaded once
  EXPECT_EQ(a->w, 4);
  // An area without a file gives an empty image of width 0 rather than null, so callers test the
  // size and not the pointer.
  Image* missing = map.image(VecI2(5, 5));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->w, 0);

  map.settings[0] = 7;
  map.settings[2] = 9;
  ASSERT_TRUE(map.saveSettings(EngineName(dir / "mini")));
  EXPECT_EQ(ReadBytes(dir / "mini").size(), 13u);
  MiniMap other;
  ASSERT_TRUE(other.loadSettings(EngineName(dir / "mini")));
  EXPECT_EQ(other.settings[2], 9u);
  // Version 1 followed by the little-endian values 1, 2 and 3. The length is right, so the version
  // alone is the reason to refuse it; the settings must end as 0, neither the old 7 nor the file's
  // 1.
  WriteBytes(dir / "v1", {1, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  EXPECT_FALSE(other.loadSettings(EngineName(dir / "v1")));
  EXPECT_EQ(other.settings[0], 0u);
  map.del();
  EXPECT_EQ(map.settings[0], 0u);
  EXPECT_EQ(map.imageFolder.length, 0);
}

TEST(AreaPath, RegionsAndEdges) {
  // One pass joins the cells in blocks of 2 x 2: 15 x 15 regions.
  AreaPath all;
  ASSERT_TRUE(all.create(30));
  EXPECT_EQ(all.regionCount, 225);
  EXPECT_EQ(Cell(all, 29, 29), 0);  // numbered from the last row and column
  EXPECT_EQ(Cell(all, 28, 28), 0);
  bool straight = false, diagonal = false;
  // 420 links between side neighbours (14 x 15, in two directions) and 392 between diagonal ones
  // (14 x 14, two ways) make 812. Each pair is stored once, with the lower region first.
  EXPECT_EQ(all.edges.count, 14 * 15 * 2 + 14 * 14 * 2);
  for (Int i = 0; i < all.edges.count; i++) {
    const AreaPathEdge& e = all.edges[i];
    EXPECT_LT(e.a, e.b);
    // 5 for a straight step and 7 for a diagonal one keep the costs whole numbers: 7 / 5 = 1.4,
    // close to the square root of 2.
    EXPECT_TRUE(e.cost == 5 || e.cost == 7);
    straight |= e.cost == 5;
    diagonal |= e.cost == 7;
  }
  EXPECT_TRUE(straight);
  EXPECT_TRUE(diagonal);
  for (Int y = 0; y < 30; y++)
    for (Int x = 0; x < 30; x++) EXPECT_LT(Cell(all, x, y), all.regionCount);
  // 32 x 32 forms 256 blocks: the last one (the first rows' first block) gets no number.
  AreaPath full;
  // A cell is one byte and 255 means blocked, so only the numbers 0 to 254 are free for regions.
  // The 256th block stays blocked and create returns false, but the rest of the grid is still
  // filled in.
  EXPECT_FALSE(full.create(32));
  EXPECT_EQ(full.regionCount, 255);
  EXPECT_EQ(Cell(full, 0, 0), 255);
  EXPECT_EQ(Cell(full, 1, 1), 255);
  EXPECT_EQ(Cell(full, 2, 0), 254);

  // Two cells touching only at a corner, with the cells between them blocked, stay apart.
  AreaPath corner;
  Fill(corner, 2, 2, ".##.");
  EXPECT_TRUE(corner.buildGraph());
  EXPECT_EQ(corner.regionCount, 2);
  EXPECT_EQ(corner.edges.count, 0);
  EXPECT_EQ(Cell(corner, 1, 0), 255);
  // With one of them open the three cells join into one region.
  Fill(corner, 2, 2, ".#..");
  corner.buildGraph();
  EXPECT_EQ(corner.regionCount, 1);

  // Every other cell blocked in a checkerboard of 64 x 64: more than 255 groups. The groups
  // past number 254 are blocked and the overflow is reported.
  AreaPath many;
  // Cells are open only where x and y are both even: 32 x 32 = 1024 single cells, none touching
  // another even at a corner, so each is a group of its own.
  std::string rows;
  for (Int y = 0; y < 64; y++)
    for (Int x = 0; x < 64; x++) rows += (x % 2 == 0 && y % 2 == 0) ? '.' : '#';
  Fill(many, 64, 64, rows.c_str());
  EXPECT_FALSE(many.buildGraph());
  EXPECT_EQ(many.regionCount, 255);
  Int open = 0;
  for (Int y = 0; y < 64; y++)
    for (Int x = 0; x < 64; x++) open += Cell(many, x, y) != 255;
  // Each numbered group is one cell, so the open cells equal the regions; the other 769 groups
  // have become blocked.
  EXPECT_EQ(open, 255);
}

TEST(AreaPath, Records) {
  AreaPath p;
  Fill(p, 3, 2, "..#...");
  p.buildGraph();
  File out;
  out.openGrowingMemory(256);
  ASSERT_TRUE(p.save(out));
  std::vector<Byte> bytes = Contents(out);
  File in;
  OpenBytes(in, bytes);
  AreaPath back;
  // Set beforehand so that the check below proves load clears it.
  back.changed = 1;
  ASSERT_TRUE(back.load(in));
  EXPECT_EQ(back.changed, 0);
  EXPECT_EQ(back.regionCount, p.regionCount);
  EXPECT_EQ(back.image.w, 3);
  EXPECT_EQ(back.edges.count, p.edges.count);
  PrefixesFail(bytes, [](File& f) { return AreaPath().load(f); });
  // An image that is not one fails the load.
  std::vector<Byte> bad = bytes;
  bad[2] ^= 0xFF;
  OpenBytes(in, bad);
  EXPECT_FALSE(back.load(in));

  // Version 0: a 32 x 32 grid, row by row.
  Bytes v0;
  v0.u8(0);
  std::vector<Byte> grid(1024, 0);
  // Row 5, column 7. Checking both (7, 5) and (5, 7) afterwards would reveal a swap of x and y.
  grid[5 * 32 + 7] = 255;
  // After the grid come a byte of 1, a 32-bit edge count of 1 and one edge of three bytes: regions
  // 0 and 1, cost 5.
  v0.raw(grid.data(), grid.size()).u8(1).u32(1).u8(0).u8(1).u8(5);
  OpenBytes(in, v0.b);
  ASSERT_TRUE(back.load(in));
  EXPECT_EQ(back.image.w, 32);
  EXPECT_EQ(Cell(back, 7, 5), 255);
  EXPECT_EQ(Cell(back, 5, 7), 0);
  ASSERT_EQ(back.edges.count, 1);
  EXPECT_EQ(back.edges[0].cost, 5);
  Bytes v2;
  v2.u8(2);
  OpenBytes(in, v2.b);
  EXPECT_FALSE(back.load(in));
}

TEST(AreaObjects, RecordsWithoutReferences) {
  AreaObj o;
  o.matrix.pos = Vec(1, 2, 3);
  File out;
  out.openGrowingMemory(128);
  ASSERT_TRUE(o.save(out));
  std::vector<Byte> bytes = Contents(out);
  // The matrix takes 48 bytes, 12 floats; an object without references adds 12 zero bytes.
  ASSERT_EQ(bytes.size(), 48u + 12);
  EXPECT_EQ(std::vector<Byte>(bytes.begin() + 48, bytes.end()), std::vector<Byte>(12, 0));
  File in;
  OpenBytes(in, bytes);
  AreaObj back;
  ASSERT_TRUE(back.load(in));
  EXPECT_EQ(back.matrix.pos.z, 3.0f);
  PrefixesFail(bytes, [](File& f) { return AreaObj().load(f); });

  Object t;
  t.matrix.pos = Vec(0, 1, 0);
  AreaObj placed;
  placed.create(t);
  EXPECT_FLOAT_EQ(placed.matrix.pos.y, 1.5f);  // the ball's bottom on the point

  AreaEmbed e;
  e.instances.addNew()->matrix.identity();
  File eo;
  eo.openGrowingMemory(128);
  ASSERT_TRUE(e.save(eo));
  EXPECT_EQ(eo.size, 1u + 12 + 4 + 48);
  AreaDecal d;
  File dout;
  dout.openGrowingMemory(128);
  ASSERT_TRUE(d.save(dout));
  EXPECT_EQ(dout.size, 1u + 1 + 16 + 48 + 4);
  EXPECT_EQ(d.color.w, 1.0f);
}

TEST(AreaData, BuiltAndDestroyedThroughTheBase) {
  // Only the area is deleted at the end, so the data, the path and the list entries depend on
  // being released along with it.
  Area* a = new Area;
  a->data = new Area::Data(a);
  a->data->path = new AreaPath;
  a->data->objs.addNew();
  a->data->embeds.addNew();
  a->data->decals.addNew();
  EXPECT_EQ(a->data->hook0(), 0);
  EXPECT_EQ(a->data->phys.density, 1.0f);
  delete a;
}

TEST(AreaRes, DamagedFilesFail) {
  Bytes sfbd;
  // One vertex and one face: the two counts come first, then the vertex, then the face's four
  // indices 0 to 3, then a closing 0.
  sfbd.raw("SFBD", 4).u8(0).u32(1).u32(1).vec(1, 2, 3).u32(0).u32(1).u32(2).u32(3).u32(0);
  File f;
  OpenBytes(f, sfbd.b);
  SfbdRes r;
  ASSERT_TRUE(r.load(f, nullptr));
  EXPECT_EQ(r.vtxCount, 1u);
  EXPECT_EQ(r.faces[0][3], 3u);
  PrefixesFail(sfbd.b, [](File& f) { return SfbdRes().load(f, nullptr); });
  Bytes huge;
  // 0x10000000 vertices of 12 bytes would need 3221225472 bytes, yet the file ends after 17. Load
  // has to refuse the count, and the vertex left from the good load must go as well.
  huge.raw("SFBD", 4).u8(0).u32(0x10000000).u32(0).u32(0);
  OpenBytes(f, huge.b);
  EXPECT_FALSE(r.load(f, nullptr));
  EXPECT_EQ(r.vtxCount, 0u);

  Bytes clms;
  clms.u8(2).u32(0);
  OpenBytes(f, clms.b);
  AreaMeshRes m;
  EXPECT_FALSE(m.load(f, nullptr));
  Bytes cut;
  // The data ends straight after the first count, so this fails for its length, unlike the version
  // 2 file above.
  cut.u8(1).u32(0);
  OpenBytes(f, cut.b);
  EXPECT_FALSE(m.load(f, nullptr));
  EXPECT_FALSE(m.load(u"/nonexistent/a.clms"));
}

TEST(World, EmptyAndGivenAreas) {
  World& w = TheWorld;
  // The null entry is only a marker: it would vanish if the nameless world rebuilt its list. It is
  // removed again because TheWorld is shared by the whole program.
  w.lists[World::LIST_VISIBLE].add(nullptr);
  w.updateVisibleAreas();  // no name: the list is left alone
  EXPECT_EQ(w.lists[World::LIST_VISIBLE].count, 1);
  w.lists[World::LIST_VISIBLE].clear();
  w.resetAreaRender();

  // A world of 4 x 3 areas seen from above by a box-shaped frustum covering all of them.
  World world;
  world.name = u"test";
  world.settings.areaSize = 1;
  // Both ends count: columns 0 to 3 and rows 0 to 2.
  world.areaRect = RectI(0, 0, 3, 2);
  std::vector<Area> areas(12);
  // The table runs row by row, so column x of row y is at y * 4 + x; areas 3, 7 and 11 form the
  // last column. It holds pointers into the vector, which keeps the areas.
  for (Int i = 0; i < 12; i++) world.areaTable.add(&areas[size_t(i)]);
  world.rowSpans.setCount(4);
  Frustum saved = FrustumMain;
  Matrix savedCam = CamMatrix;
  FrustumMain.set(Box(Vec(0, -1, 0), Vec(4.5f, 1, 3.5f)));
  FrustumMain.range = 100;
  CamMatrix.identity();  // looking along +z
  _Memc<Area*> list;
  world.setVisibleAreas(list, false);
  ASSERT_EQ(list.count, 12);
  EXPECT_EQ(list[0], &areas[0]);
  EXPECT_EQ(list[11], &areas[11]);
  world.setVisibleAreas(list, true);
  // Still 12 and not 24: the call replaces the list's contents instead of adding to them.
  ASSERT_EQ(list.count, 12);
  // Column by column from the last, each from the first row along the view.
  EXPECT_EQ(list[0], &areas[3]);
  EXPECT_EQ(list[1], &areas[7]);
  EXPECT_EQ(list[2], &areas[11]);
  EXPECT_EQ(list[3], &areas[2]);
  // Both axes turn together so that the matrix still describes a real camera, now with +x ahead
  // and -z to its right.
  CamMatrix.x = Vec(0, 0, -1);
  CamMatrix.z = Vec(1, 0, 0);  // looking along +x: row by row from the first
  world.setVisibleAreas(list, true);
  ASSERT_EQ(list.count, 12);
  EXPECT_EQ(list[0], &areas[0]);
  EXPECT_EQ(list[3], &areas[3]);
  EXPECT_EQ(list[4], &areas[4]);
  // The order on a diagonal is left open; only the count is checked, so an area listed twice or
  // skipped would show.
  CamMatrix.z = Vec(1, 0, 1);  // diagonally: every area once
  world.setVisibleAreas(list, true);
  EXPECT_EQ(list.count, 12);
  // Drops the pointers before the world and the vector go out of scope.
  world.areaTable.del();
  FrustumMain = saved;
  CamMatrix = savedCam;
}
