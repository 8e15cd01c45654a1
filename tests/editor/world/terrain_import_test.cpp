// The heightmap and colour-map imports: the range of areas, Set, Add, Sub and Blend sampled over
// the whole rectangle, the undo box, an image dropped on the window; and the resize dialogs.

#include <vector>

#include "editor/world/resolution_resize.h"
#include "editor/world/terrain_import.h"
#include "engine/app/window.h"
#include "engine/core/number_text.h"
#include "engine/mesh/area_objects.h"
#include "engine/gui/gui.h"
#include "platform/os/event_inject.h"
#include "platform/os/messages.h"
#include "tests/editor/world/terrain_fixture.h"
#include "tests/support/picture.h"

using namespace OE;
using namespace OE::Edit;

// Checks the pure range and number parsing helpers with no world loaded. The expected rectangles
// are inclusive area indexes, written as min x, min z, max x, max z.
TEST(ImportRange, RadiusSizeAndTarget) {
  // Mode 0 takes ex and ez as a radius: 3 and 4 with radius 5 give -2..8 and -1..9, and a negative
  // radius counts as 0. Mode 1 takes them as a size that includes the start area: -3 from x = 3
  // runs back over 1..3, and 0 still gives one area. Mode 2 takes them as the opposite corner, in
  // either order.
  const struct {
    Int mode, x, z, ex, ez;
    RectI want;
  } cases[] = {
      {0, 3, 4, 0, 0, {3, 4, 3, 4}},    {0, 3, 4, 5, 5, {-2, -1, 8, 9}},  {0, 3, 4, -2, 1, {3, 3, 3, 5}},
      {1, 3, 4, 1, 1, {3, 4, 3, 4}},    {1, 3, 4, 0, 0, {3, 4, 3, 4}},    {1, 3, 4, -3, 2, {1, 4, 3, 5}},
      {1, 3, 4, 5, -5, {3, 0, 7, 4}},   {2, 3, 4, 1, 9, {1, 4, 3, 9}},    {2, 3, 4, 3, 4, {3, 4, 3, 4}},
  };
  for (const auto& c : cases) {
    const RectI r = ImportAreaRange(c.mode, c.x, c.z, c.ex, c.ez);
    EXPECT_EQ(r.min, c.want.min) << c.mode << " " << c.ex << "," << c.ez;
    EXPECT_EQ(r.max, c.want.max) << c.mode << " " << c.ex << "," << c.ez;
  }
  // Halves round away from zero, text that is no number gives 0, and a huge value is clamped
  // rather than overflowing the integer.
  EXPECT_EQ(ImportFieldInt(Str(u"2.5")), 3);
  EXPECT_EQ(ImportFieldInt(Str(u"-2.5")), -3);
  EXPECT_EQ(ImportFieldInt(Str(u"abc")), 0);
  EXPECT_EQ(ImportFieldInt(Str(u"1e30")), 581130733) << "kept within the area grid";
}

class TerrainImportTest : public TerrainFixture {
 public:
  // The import windows are globals that outlive a test, so the range and the undo box are put back
  // to a known state here. Each test chooses the other fields it depends on.
  void SetUp() override {
    TerrainFixture::SetUp();
    if (HasFatalFailure()) return;
    HeightmapImport.rangeMode.set(1, true);  // Size
    // A size of 2 by 1 from the origin covers areas (0, 0) and (1, 0); area (0, 1) stays outside
    // and serves as the untouched control.
    setRange(HeightmapImport, 0, 0, 2, 1);
    setRange(ColormapImport, 0, 0, 1, 1);
    ColormapImport.rangeMode.set(1, true);
    HeightmapImport.allowUndo.show();
    ColormapImport.allowUndo.show();
  }
  void TearDown() override {
    // The source images belong to the global windows; deleting them keeps one test's picture from
    // being applied by the next.
    HeightmapImport.source.del();
    ColormapImport.source.del();
    TheGui.activeWindow = nullptr;
    TerrainFixture::TearDown();
  }
  static void setRange(TerrainImport& w, Int x, Int z, Int ex, Int ez) {
    w.posX.set(FormatInt(x), true);
    w.posZ.set(FormatInt(z), true);
    w.extX.set(FormatInt(ex), true);
    w.extZ.set(FormatInt(ez), true);
  }
  // A source of one grey level (and alpha), or a ramp from black on the left to white.
  static void source(TerrainImport& w, float grey, float alpha = 1, Bool ramp = false) {
    // A float format keeps levels such as 0.5 exact, so the expected heights need no allowance for
    // 8-bit rounding.
    w.source.createSoft(16, 8, IMAGE_F32_4);
    for (Int y = 0; y < 8; y++)
      for (Int x = 0; x < 16; x++) {
        // Dividing by 15, the last column, makes the ramp end at exactly 1; texel 8 is then 8/15.
        const float g = ramp ? float(x) / 15 : grey;
        w.source.setColorF(UInt(x), UInt(y), Vec4(g, g, g, alpha));
      }
  }
  // Loads the area before reading, because a heightmap import leaves its areas unloaded. Fetch the
  // pointer again after each import instead of keeping an earlier one.
  Heightmap* hmOf(Int x, Int y) {
    Area& a = area(x, y);
    a.load();
    return a.heightmap;
  }
};

TEST_F(TerrainImportTest, SetAddAndSubOverTheRectangle) {
  // Heights are stored as a fraction of the 32 m area side, so multiplying by this gives metres.
  const float a = 32;
  const struct {
    Int mode;
    float grey;
    float want;  // metres, from the saved heights for Add and Sub
    Bool relative;
  } cases[] = {{0, 0, -16, false}, {0, 1, 16, false}, {0, 0.5f, 0, false}, {1, 1, 16, true}, {2, 1, -16, true}, {1, 0, 0, true}};
  // Set maps grey 0..1 to -16..16 m, so 0.5 lands on 0. Add and Sub leave the height alone at grey
  // 0 and move it by 16 m at grey 1.
  for (const auto& c : cases) {
    // The cases build on each other, so the base is read just before each import: Set 0.5 leaves 0
    // m, Add raises it to 16 m and Sub brings it back to 0.
    const float base = c.relative ? hmOf(1, 0)->height(8, 8) : 0;
    HeightmapImport.applyMode.set(c.mode, true);
    source(HeightmapImport, c.grey);
    HeightmapImport.apply();
    EXPECT_FALSE(area(1, 0).loaded) << "unloaded after the import, also when loaded before";
    EXPECT_NEAR(hmOf(1, 0)->height(8, 8) * a, base * a + c.want, 1e-3f) << c.mode << " " << c.grey;
    // World sample (8, 40) is sample (8, 8) of area (0, 1), because 40 = 32 + 8.
    EXPECT_EQ(hmOf(0, 1)->height(8, 8), was(8, 40)) << "outside the rectangle";
  }
}

TEST_F(TerrainImportTest, OneImportStretchesOverTheAreasWithoutSeams) {
  HeightmapImport.applyMode.set(0, true);
  source(HeightmapImport, 0, 1, true);
  HeightmapImport.apply();
  Heightmap& l = *hmOf(0, 0);
  Heightmap& r = *hmOf(1, 0);
  // Both areas store the shared column, as 32 on the left and 0 on the right. The comparison is
  // exact because the slightest difference would open a crack.
  for (Int j = 0; j <= N; j++) EXPECT_EQ(l.height(N, j), r.height(0, j)) << j;
  // The shared edge is the middle of the rectangle: the image is sampled at u x width, texel 8.
  EXPECT_NEAR(l.height(N, 4) * 32, -16 + 32 * (8.0f / 15), 1e-4f);
  EXPECT_LT(l.height(0, 4), r.height(N, 4));
  EXPECT_EQ(WorldEdit.areaCopies.count, 2) << "one copy of each area: undo allowed";
  // One undo step takes back the import in both areas; here the left one is checked against the
  // saved heights.
  WorldEdit.undo();
  EXPECT_EQ(hmOf(0, 0)->height(3, 3), was(3, 3));
}

TEST_F(TerrainImportTest, TheUndoBoxHidesForLargeRectanglesAndNoCopiesAreTaken) {
  // The window is made the active one before its update is called by hand; TearDown clears the
  // pointer again.
  TheGui.activeWindow = &HeightmapImport;
  setRange(HeightmapImport, 0, 0, 127, 126);  // 16,002 areas of 33 x 33: 17,426,178 samples
  HeightmapImport.update(GuiCtx());
  EXPECT_TRUE(HeightmapImport.allowUndo.hidden);
  setRange(HeightmapImport, 0, 0, 127, 125);  // 17,289,504
  HeightmapImport.update(GuiCtx());
  EXPECT_FALSE(HeightmapImport.allowUndo.hidden);
  // Hides the box once more. The range is then shrunk without another update, so the box is still
  // hidden when Apply runs.
  setRange(HeightmapImport, 0, 0, 127, 126);
  HeightmapImport.update(GuiCtx());
  // A small rectangle applied while the box is hidden: no copies.
  setRange(HeightmapImport, 0, 0, 1, 1);
  source(HeightmapImport, 1);
  HeightmapImport.apply();
  EXPECT_EQ(WorldEdit.areaCopies.count, 0);
  EXPECT_NEAR(hmOf(0, 0)->height(5, 5) * 32, was(5, 5) * 32 + 16, 1e-3f);
  // Without a source image Apply does nothing.
  HeightmapImport.source.del();
  // The height must stay at 16 m above the saved one; a second Add would have made it 32.
  HeightmapImport.apply();
  EXPECT_NEAR(hmOf(0, 0)->height(5, 5) * 32, was(5, 5) * 32 + 16, 1e-3f);
}

TEST_F(TerrainImportTest, ColourSetAndBlend) {
  // Kept by value, since the area's data may be replaced by the imports that follow.
  const Color before = hmOf(0, 0)->colours.color(4, 4);
  source(ColormapImport, 0.2f, 0.5f);
  // In this window mode 1 is Blend and mode 0 is Set, unlike the heightmap window, where 1 is Add.
  ColormapImport.applyMode.set(1, true);
  ColormapImport.alpha.set(u"0", true);
  ColormapImport.apply();
  Color c = hmOf(0, 0)->colours.color(4, 4);
  EXPECT_EQ(c.r, before.r) << "alpha 0 leaves the map";
  EXPECT_EQ(c.g, before.g);
  ColormapImport.alpha.set(u"1.0", true);
  ColormapImport.imageAlpha.set(true, true);
  ColormapImport.apply();
  c = hmOf(0, 0)->colours.color(4, 4);
  // Grey 0.2 is 51 of 255. The field's alpha 1.0 times the image's 0.5 moves the map halfway to
  // 51; the tolerance covers rounding to whole bytes.
  EXPECT_NEAR(c.r, (before.r + (51 - before.r) * 0.5f), 1.01f) << "the image's alpha halves the blend";
  // Set writes the colour outright: the result is 51 although the image's alpha of 0.5 is still
  // switched on.
  ColormapImport.applyMode.set(0, true);
  ColormapImport.apply();
  c = hmOf(0, 0)->colours.color(4, 4);
  EXPECT_EQ(c.r, 51);
  EXPECT_EQ(c.b, 51);
}

TEST_F(TerrainImportTest, APngDroppedOnTheWindowBecomesTheSource) {
  std::vector<uint8_t> rgba(8 * 4 * 4);
  // Different values for red, green and blue make a swapped channel order show up in the colour
  // check below.
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200, rgba[i + 1] = 100, rgba[i + 2] = 50, rgba[i + 3] = 255;
  const std::string png = dir / "drop.png";
  ASSERT_TRUE(TestSupport::WritePng(png, rgba.data(), 8, 4));
  TheApp.dropFiles = TerrainImportDrop;
  OS::AcceptDrops(true);
  // Only this window is opened, which decides which of the two imports receives the file.
  ColormapImport.activate();
  const char* files[] = {png.c_str()};
  ASSERT_TRUE(OS::InjectDrop(files, 1));
  // The injected drop is only queued; the handler runs when the messages are pumped.
  OS::PumpMessages();
  ASSERT_EQ(ColormapImport.source.w, 8);
  EXPECT_EQ(ColormapImport.source.h, 4);
  EXPECT_NEAR(ColormapImport.source.colorF(2, 2).x, 200 / 255.0f, 1e-6f);
  EXPECT_TRUE(ColormapImport.imageView.image) << "the preview is shown";
  EXPECT_FALSE(HeightmapImport.source.type) << "only the visible window takes it";
  ColormapImport.hide();
}

TEST_F(TerrainImportTest, ResizingTheHeightmapsAndThePaths) {
  // Areas in the session folder and in the edit folder: each converted once.
  area(2, 2).changed(false, nullptr);
  area(2, 2).saveTemp();
  WorldEdit.undo();
  HeightmapResize.show();
  // The dialog shows the number of cells, 32, while the setting holds the number of samples, 33.
  EXPECT_TRUE(HeightmapResize.current.text == "32") << "current resolution";
  HeightmapResize.choices.set(0, true);
  // Empties the undo copies so that the one made by the next change is the only one. If it
  // survives Apply, nothing was resized, because a real resize clears the copies.
  WorldEdit.clearUndo();
  area(1, 1).changed(true, nullptr);
  HeightmapResize.apply();
  EXPECT_EQ(WorldEdit.areaCopies.count, 1) << "the current resolution: nothing";
  HeightmapResize.show();
  HeightmapResize.choices.set(1, true);
  HeightmapResize.apply();
  EXPECT_EQ(WorldEdit.settings.heightmapRes, 65);
  EXPECT_EQ(WorldEdit.areaCopies.count, 0);
  for (Int k = 0; k < 9; k++) EXPECT_FALSE(area(k % 3, k / 3).loaded) << k;
  HeightmapResize.show();
  EXPECT_TRUE(HeightmapResize.current.text == "64") << "current resolution";
  // Loads the area from its file again, which shows that the stored data was converted and not
  // just the setting.
  EXPECT_EQ(hmOf(2, 2)->res(), 65);
  // A path map in one area.
  Area& p = area(1, 1);
  p.load();
  p.data->areaPath = new Game::AreaPath;
  ASSERT_TRUE(p.data->areaPath->create(16));
  p.changed(false, nullptr);
  PathResize.show();
  EXPECT_TRUE(PathResize.current.text == "16") << "current resolution";
  // The third choice is 64, after 16 and 32. Path maps have as many pixels as the resolution says,
  // without the extra sample that heightmaps carry.
  PathResize.choices.set(2, true);
  PathResize.apply();
  EXPECT_EQ(WorldEdit.settings.pathRes, 64);
  for (Int k = 0; k < 9; k++) EXPECT_TRUE(area(k % 3, k / 3).loaded) << k << ": converted areas stay loaded";
  ASSERT_TRUE(area(1, 1).data->areaPath);
  EXPECT_EQ(area(1, 1).data->areaPath->image.w, 64);
  // Text that is no number gives the lower limit, 500 is cut to the upper limit, and 40 goes up to
  // the next power of two, 64, not back to 32.
  EXPECT_EQ(ResolutionResize::Chosen(Str(u"x"), 16, 64), 16);
  EXPECT_EQ(ResolutionResize::Chosen(Str(u"500"), 32, 128), 128);
  EXPECT_EQ(ResolutionResize::Chosen(Str(u"40"), 32, 128), 64);
}
