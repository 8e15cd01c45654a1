// Area heightmaps: creation beside neighbours, the chunk body and its damaged forms, the
// material list and the height query.

#include <gtest/gtest.h>

#include <memory>

#include "editor/world/heightmap.h"
#include "editor/world/material_brush.h"
#include "editor/sync/sync_message.h"
#include "engine/mesh/object.h"
#include "engine/graphics/material.h"
#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// A material held by the cache under a name, without a file behind it.
MaterialPtr Named(const char16_t* name) {
  // The cache mode is shared by the whole program, so it is changed just for this request and put
  // back before returning. Without the restore, later requests in other tests would run in the
  // no-load mode too.
  const Int mode = MaterialCache.mode;
  MaterialCache.mode = CACHE_NO_LOAD;
  MaterialPtr p;
  p.require(name);
  MaterialCache.mode = mode;
  return p;
}

// Saves into memory and returns the bytes as a string, so that tests can cut, patch and append
// with substr and append. Building it from iterators keeps the zero bytes inside the body.
std::string Body(Heightmap& hm) {
  File f;
  f.openGrowingMemory(4096);
  EXPECT_TRUE(hm.save(f));
  std::vector<Byte> b = Contents(f);
  return std::string(b.begin(), b.end());
}

// Reads straight from the string's memory, so the body has to outlive the call. The result is
// returned rather than expected here, because the damaged bodies must give false.
Bool LoadBody(Heightmap& hm, const std::string& body) {
  File f;
  f.openMemory(body.data(), Int(body.size()));
  return hm.load(f);
}

// Fixture with an open world, 17 samples per side and three named materials. Seventeen samples
// make 16 steps, which is why the expected values below divide by 16.
class HeightmapTest : public WorldFilesTest {
 protected:
  MaterialPtr grass, rock, sand;

  void SetUp() override {
    WorldFilesTest::SetUp();
    open();
    WorldEdit.settings.heightmapRes = 17;
    grass = Named(u"Mat/Grass");
    rock = Named(u"Mat/Rock");
    sand = Named(u"Mat/Sand");
  }
  // The brush slot is shared state and would hold a test's material beyond the test, so it is
  // emptied first. The fixture's own references go after the world is torn down and before the
  // cache is cleared, so that none of them outlives the cache's entries.
  void TearDown() override {
    MaterialBrush.slots[0].clear();
    WorldFilesTest::TearDown();
    grass.clear(), rock.clear(), sand.clear();
    ClearMaterialCache();
  }
  // Gets the area and loads it before a test touches its heightmap. The pointer is used unchecked,
  // so areaGet must give an area for the coordinates passed.
  Area& loaded(const VecI2& xy) {
    Area& a = *WorldEdit.areaGet(xy);
    a.load();
    return a;
  }
};

}  // namespace

TEST_F(HeightmapTest, CreateBesideALeftNeighbourMatchesItsBorder) {
  // The left neighbour: a slope, rock on its right column.
  Area& left = loaded(VecI2(0, 0));
  left.heightmap = new Heightmap;
  Heightmap& l = *left.heightmap;
  l.create(left, grass, false);
  // Samples store an index into their own heightmap's material list, not a material. This number
  // is therefore valid in the left area alone; the new area may list rock elsewhere.
  const Int rock0 = l.materialIndex(rock);
  // The slope differs along both axes, so swapped coordinates would show. The right column runs
  // from 0.132 at y = 0 to 0.292 at y = 16.
  for (Int y = 0; y < 17; y++)
    for (Int x = 0; x < 17; x++) l.height(x, y) = 0.01f * float(y) + 0.002f * float(x) + 0.1f;
  for (Int y = 0; y < 17; y++) {
    // A weight of 0.75 differs from the 1 that a freshly created sample gets, so finding it in the
    // new area proves that it was copied.
    l.index(16, y)[0] = Byte(rock0);
    l.weight(16, y)[0] = 0.75f;
  }
  // createHeightmap is passed no material; the new area's own samples are expected to take this
  // slot's.
  MaterialBrush.slots[0] = sand;

  // Both rounds use the same area, so the old heightmap is deleted and its pointer cleared before
  // the next is created.
  for (Bool match : {true, false}) {
    Area& a = loaded(VecI2(1, 0));
    delete a.heightmap;
    a.heightmap = nullptr;
    a.createHeightmap(match, false);
    ASSERT_NE(a.heightmap, nullptr);
    Heightmap& h = *a.heightmap;
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(h.res(), 17);
    EXPECT_TRUE(a.modified);
    EXPECT_EQ(h.material(h.index(8, 8)[0]), sand);
    for (Int y = 0; y < 17; y++) {
      // The shared column takes the neighbour's material through this list, weights unchanged.
      EXPECT_EQ(h.material(h.index(0, y)[0]), rock) << y;
      EXPECT_FLOAT_EQ(h.weight(0, y)[0], 0.75f);
    }
    // Without matching, even the shared column stays at height 0, although its materials were
    // still taken from the neighbour.
    if (!match) {
      for (Int y = 0; y < 17; y++)
        for (Int x = 0; x < 17; x++) ASSERT_EQ(h.height(x, y), 0.0f) << x << "," << y;
      continue;
    }
    // The expected border: the left edge copies the neighbour, the right corners have no neighbour
    // and stay 0, and the lower and upper edges run linearly between their corners. On the lower
    // edge a0 is 0.132, so x = 4 gives 0.132 - 0.132 / 4 = 0.099.
    auto border = [&](Int x, Int y) -> float {
      if (x == 0) return l.height(16, y);
      if (x == 16) return 0.0f;  // the free right column between two zero corners
      const float a0 = y == 0 ? l.height(16, 0) : l.height(16, 16);
      return a0 + float(x) / 16.0f * (0.0f - a0);
    };
    for (Int i = 0; i < 17; i++) {
      EXPECT_FLOAT_EQ(h.height(0, i), l.height(16, i));
      EXPECT_FLOAT_EQ(h.height(16, i), 0.0f);
      EXPECT_FLOAT_EQ(h.height(i, 0), border(i, 0));
      EXPECT_FLOAT_EQ(h.height(i, 16), border(i, 16));
    }
    // An inner sample is the mean of the four border samples in its row and column, weighted by
    // the inverse square of their distance. For (5, 7) the weights are 1/25, 1/121, 1/49 and 1/81.
    // The points must lie within 1 to 15, as a distance of 0 would divide by zero.
    for (const VecI2& p : {VecI2(1, 1), VecI2(5, 7), VecI2(15, 2)}) {
      const float wl = 1.0f / float(p.x * p.x), wr = 1.0f / float((p.x - 16) * (p.x - 16));
      const float wb = 1.0f / float(p.y * p.y), wa = 1.0f / float((p.y - 16) * (p.y - 16));
      const float want = (wl * border(0, p.y) + wr * border(16, p.y) + wb * border(p.x, 0) + wa * border(p.x, 16)) /
                         (wl + wr + wb + wa);
      EXPECT_NEAR(h.height(p.x, p.y), want, 1e-6f) << p.x << "," << p.y;
    }
  }
}

TEST_F(HeightmapTest, CreateWithoutNeighboursIsFlatAndTheMaterialListHoldsAtMost256) {
  for (Bool match : {true, false}) {
    Area& a = loaded(VecI2(5, 5));
    delete a.heightmap;
    a.heightmap = new Heightmap;
    a.heightmap->create(a, grass, match);
    for (Int y = 0; y < 17; y++)
      for (Int x = 0; x < 17; x++) {
        ASSERT_EQ(a.heightmap->height(x, y), 0.0f);
        ASSERT_EQ(a.heightmap->weight(x, y)[0], 1.0f);
      }
  }
  // A null material is index 0 and weighs nothing.
  Heightmap h;
  h.create(*WorldEdit.areaGet(VecI2(9, 9)), MaterialPtr(), false);
  // The list starts with the null entry, so creating with a null material adds nothing to it.
  EXPECT_EQ(h.materials.count, 1);
  EXPECT_EQ(h.index(3, 3)[0], 0);
  EXPECT_EQ(h.weight(3, 3)[0], 0.0f);

  // With the null entry at 0, these 255 materials take indexes 1 to 255 and fill the list to the
  // 256 entries a Byte can number.
  std::unique_ptr<Material[]> many(new Material[256]);
  for (Int i = 0; i < 255; i++) EXPECT_EQ(h.materialIndex(MaterialPtr(&many[i])), i + 1);
  EXPECT_EQ(h.materials.count, 256);
  EXPECT_EQ(h.materialIndex(MaterialPtr(&many[255])), -1) << "the 257th gets no entry";
  EXPECT_EQ(h.materialIndex(MaterialPtr(&many[7])), 8) << "a listed one is still found";
  // An index past the end gives a null material instead of reading beyond the list.
  EXPECT_EQ(h.material(256), MaterialPtr());
  // The array is declared after the heightmap and so is destroyed before it. Emptying the list
  // here drops its references while the materials still exist.
  h.materials.clear();
}

TEST_F(HeightmapTest, SavedAt65LoadsResizedTo129) {
  WorldEdit.settings.heightmapRes = 65;
  Area& a = loaded(VecI2(0, 0));
  Heightmap h;
  h.create(a, grass, false);
  const Int r = h.materialIndex(rock);
  h.colours.mustCreate(65, 65, 1, IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1);
  for (Int y = 0; y < 65; y++)
    for (Int x = 0; x < 65; x++) {
      h.height(x, y) = float(x) / 64.0f;
      h.colours.setColor(UInt(x), UInt(y), Color(200, 100, 50, 255));
      // Samples right of the middle get a second material. After the resize, column 120 comes from
      // column 60 and has it, while column 10 comes from column 5 and does not.
      if (x > 32) {
        h.index(x, y)[1] = Byte(r);
        h.weight(x, y)[0] = 0.6f, h.weight(x, y)[1] = 0.4f;
      }
    }
  const std::string body = Body(h);

  // The setting changes between saving and loading, so the load has to resize. Going from 64 steps
  // to 128 puts each old sample on every second new one: column 64 is the old column 32, with
  // height 32 / 64 = 0.5.
  WorldEdit.settings.heightmapRes = 129;
  Heightmap back;
  ASSERT_TRUE(LoadBody(back, body));
  ASSERT_TRUE(back.valid());
  for (const Image* img : {&back.heights, &back.colours, &back.indexes, &back.weights}) {
    EXPECT_EQ(img->w, 129);
    EXPECT_EQ(img->h, 129);
  }
  EXPECT_EQ(back.colours.type, IMAGE_R8G8B8);
  EXPECT_EQ(back.weights.type, IMAGE_F32_3);
  EXPECT_FLOAT_EQ(back.height(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(back.height(128, 128), 1.0f);
  EXPECT_NEAR(back.height(64, 10), 0.5f, 1e-3f);
  EXPECT_EQ(back.colours.color(100, 100).r, 200);
  ASSERT_EQ(back.materials.count, 3);
  EXPECT_EQ(back.material(0), MaterialPtr());
  EXPECT_EQ(back.material(1), grass);
  EXPECT_EQ(back.material(2), rock);
  EXPECT_EQ(back.index(120, 5)[1], 2);
  EXPECT_NEAR(back.weight(120, 5)[1], 0.4f, 1.0f / 255);  // kept in 8 bits
  EXPECT_EQ(back.index(10, 5)[1], 0);
}

TEST_F(HeightmapTest, HeightIsBilinearWithClampedEdges) {
  // With an area size of 64 and 16 steps the samples lie 4 units apart, and area (2, 3) starts at
  // (128, 192). Stored heights are multiplied by the area size.
  WorldEdit.settings.areaSize = 64;
  Area& a = loaded(VecI2(2, 3));
  EXPECT_EQ(a.height(150, 200), 0.0f) << "no heightmap";
  a.heightmap = new Heightmap;
  a.heightmap->create(a, grass, false);
  // Each sample gets its own value, so a wrong row or column shows. The last one is 16 + 16 * 17 =
  // 288, stored as 0.288.
  for (Int y = 0; y < 17; y++)
    for (Int x = 0; x < 17; x++) a.heightmap->height(x, y) = float(x + y * 17) / 1000.0f;
  EXPECT_FLOAT_EQ(a.height(192, 256), 0.288f * 64) << "the far corner is the last sample";
  EXPECT_FLOAT_EQ(a.height(128, 192), 0.0f);
  // 130 lies 2 units into a 4 unit step, halfway between the samples 0 and 0.001.
  EXPECT_FLOAT_EQ(a.height(130, 192), 0.0005f * 64);  // half a sample along x
  EXPECT_FLOAT_EQ(a.height(500, 300), 0.288f * 64) << "clamped beyond the area";
}

TEST_F(HeightmapTest, RemoveMaterialRenumbersKeysAndSamples) {
  Heightmap h;
  h.create(loaded(VecI2(0, 0)), grass, false);  // [null, grass]
  h.materialIndex(rock);                        // 2
  h.materialIndex(sand);                        // 3
  // The combination uses grass and sand, which leaves rock as the one listed material that can be
  // removed.
  MaterialCombination& c = *h.combinations.addNew();
  c.key[0] = 1, c.key[1] = 3;
  Byte* s = h.index(4, 4);
  s[0] = 3, s[1] = 2, s[2] = 1;
  float* w = h.weight(4, 4);
  w[0] = 0.5f, w[1] = 0.3f, w[2] = 0.2f;

  h.removeMaterial(3);  // a combination uses it: nothing happens
  // The null entry at 0 and an index beyond the list are refused as well, so all four entries
  // remain.
  h.removeMaterial(0);
  h.removeMaterial(7);
  EXPECT_EQ(h.materials.count, 4);

  // Removing index 2 turns it into 0 in the samples and moves the higher indexes down by one, in
  // the combination keys too: key 3 becomes 2 and key 1 stays.
  h.removeMaterial(2);
  ASSERT_EQ(h.materials.count, 3);
  EXPECT_EQ(h.material(2), sand);
  EXPECT_EQ(c.key[0], 1);
  EXPECT_EQ(c.key[1], 2);
  // (3, 2, 1) became (2, 0, 1), packed to (2, 1, 0) with the weights following.
  EXPECT_EQ(s[0], 2);
  EXPECT_EQ(s[1], 1);
  EXPECT_EQ(s[2], 0);
  EXPECT_FLOAT_EQ(w[0], 0.5f);
  EXPECT_FLOAT_EQ(w[1], 0.2f);
  // The removed material's weight is kept beside index 0 rather than dropped or shared out, so the
  // three still add up to 1.
  EXPECT_FLOAT_EQ(w[2], 0.3f);
  EXPECT_EQ(h.index(9, 9)[0], 1) << "grass samples keep their index";
}

TEST_F(HeightmapTest, DamagedChunksLeaveNoHeightmapAndAreWrittenBackUnchanged) {
  Area& src = loaded(VecI2(0, 0));
  Heightmap good;
  good.create(src, grass, false);
  good.materialIndex(rock);
  // The material list ends the body: a 4-byte count, then for each name a 4-byte length and one
  // byte per character. The null material has an empty name, so the list takes 4 + 4 + 13 + 12 =
  // 33 bytes.
  const std::string body = Body(good);
  // The body without its material names: version, four images.
  const size_t imagesEnd = body.size() - (4 + (4 + 0) + (4 + 9) + (4 + 8));
  std::string newer = body;
  newer[0] = 1;
  // The images stay whole, but the count claims 1000 names while the 12 bytes after it hold no
  // more than three empty ones.
  std::string countBeyond = body.substr(0, imagesEnd);
  const Int bigCount = 1000;
  countBeyond.append(reinterpret_cast<const char*>(&bigCount), 4);
  countBeyond += std::string(12, '\0');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another version", newer},
      {"cut inside the heights", body.substr(0, 40)},
      {"cut inside the weights", body.substr(0, imagesEnd - 10)},
      {"a material count beyond the bytes", countBeyond},
      {"a name cut short", body.substr(0, body.size() - 3)},
      {"empty", ""},
  };
  ASSERT_TRUE(LoadBody(good, body)) << "the undamaged body reads";
  for (const auto& c : cases) {
    Heightmap h;
    EXPECT_FALSE(LoadBody(h, c.bytes)) << c.what;

    WriteBytes(areaFile(temp, "4, 4"), AreaFileBytes({{u"Heightmap", 0, c.bytes}, {u"Custom", 2, "x"}}));
    Area& a = *WorldEdit.areaGet(VecI2(4, 4));
    // Drops what the previous case left in this area, so that load reads the file just written.
    a.unloadData(true);
    // A heightmap that can't be read does not fail the area: the load succeeds and the area simply
    // has none.
    ASSERT_TRUE(a.load());
    EXPECT_EQ(a.heightmap, nullptr) << c.what;
    a.changed(false, nullptr);
    ASSERT_TRUE(a.saveTemp());
    std::vector<Byte> saved = ReadBytes(areaFile(temp, "4, 4"));
    // Compared byte for byte, so the damaged chunk and the Custom chunk must both keep their
    // version, contents and order.
    EXPECT_EQ(saved, AreaFileBytes({{u"Heightmap", 0, c.bytes}, {u"Custom", 2, "x"}})) << c.what;

    // A heightmap made for the area replaces the kept bytes.
    MaterialBrush.slots[0] = grass;
    a.createHeightmap(false, false);
    ASSERT_TRUE(a.saveTemp());
    a.unloadData(true);
    ASSERT_TRUE(a.load());
    ASSERT_NE(a.heightmap, nullptr) << c.what;
    EXPECT_EQ(a.heightmap->material(1), grass);
    // One Heightmap chunk is left, so the kept bytes are not written beside the new ones, and
    // Custom survives the replacement.
    EXPECT_EQ(ChunkList(ReadBytes(areaFile(temp, "4, 4"))),
              (std::vector<std::pair<std::u16string, UInt>>{{u"Heightmap", 0}, {u"AreaPath", 0}, {u"Custom", 2}}));
  }
}
