// The colour brush over the fixture world: painting in floats, packing or dropping the maps
// after the stroke, and picking; the views showing a stroke while it lasts.

#include "editor/world/color_brush.h"
#include "tests/editor/world/brush_shot_fixture.h"
#include "tests/editor/world/terrain_fixture.h"

using namespace OE;
using namespace OE::Edit;

class ColorBrushTest : public TerrainFixture {
 public:
  void SetUp() override {
    TerrainFixture::SetUp();
    if (HasFatalFailure()) return;
    ColorBrush.show();
    for (Int i = 0; i < ColorBrushClass::SWATCHES; i++) ColorBrush.swatches[i].colour = ColorBrushClass::DefaultColours[i];
    Brush.strength = 1;
  }
  void TearDown() override {
    ColorBrush.select(-1);
    ColorBrush.painted = false;
    ColorBrush.paintedMaps.clear();
    TerrainFixture::TearDown();
  }
  Image& map(Int x, Int y) { return area(x, y).heightmap->colours; }
  void frame(float x, float z, Byte buttons) {
    input(x, z, buttons);
    ColorBrush.frame();
    nextFrame();
  }
};

TEST_F(ColorBrushTest, PaintingInFloatsThenPackedAfterTheStroke) {
  ColorBrush.select(5);  // (0.8, 0.6, 0.6)
  ASSERT_EQ(map(1, 1).type, IMAGE_R8G8B8);
  const Color before = map(1, 1).color(12, 8);
  frame(40, 40, RIGHT);
  ASSERT_EQ(map(1, 1).type, IMAGE_F32_3) << "floats while the stroke lasts";
  const Vec4 c = map(1, 1).colorF(8, 8);
  EXPECT_EQ(c.x, 0.8f);
  EXPECT_EQ(c.y, 0.6f);
  EXPECT_EQ(c.z, 0.6f) << "strength x weight of 1 sets the colour exactly";
  EXPECT_EQ(map(0, 1).type, IMAGE_R8G8B8) << "out of reach: untouched";
  frame(40, 40, 0);
  ASSERT_EQ(map(1, 1).type, IMAGE_R8G8B8);
  const Color packed = map(1, 1).color(8, 8);
  EXPECT_EQ(packed.r, 204);
  EXPECT_EQ(packed.g, 153);
  const Color outside = map(1, 1).color(12, 8);
  EXPECT_EQ(outside.r, before.r);
  EXPECT_EQ(outside.b, before.b);
  // Strength 0: no change, yet the area counts as painted.
  Brush.strength = 0;
  ColorBrush.select(9);
  frame(40, 40, RIGHT);
  frame(40, 40, 0);
  EXPECT_EQ(map(1, 1).color(8, 8).r, 204);
}

TEST_F(ColorBrushTest, WhiteEverywhereDropsTheMapAndOnePixelKeepsIt) {
  ColorBrush.select(0);  // white
  Brush.size = 100;
  frame(40, 40, RIGHT);
  // One pixel of 250 in another area keeps that map.
  map(0, 0).setColorF(3, 3, Vec4(1, 250.0f / 255, 1, 1));
  frame(40, 40, 0);
  EXPECT_EQ(map(1, 1).type, IMAGE_NONE) << "white everywhere: dropped";
  EXPECT_EQ(map(2, 2).type, IMAGE_NONE);
  ASSERT_EQ(map(0, 0).type, IMAGE_R8G8B8);
  EXPECT_EQ(map(0, 0).color(3, 3).g, 250);
  // Painting white onto an area without a colour map makes none.
  frame(40, 40, RIGHT);
  EXPECT_EQ(map(1, 1).type, IMAGE_NONE);
  frame(40, 40, 0);
}

TEST_F(ColorBrushTest, PickingTheTerrainColour) {
  ColorBrush.select(3);
  frame(40.2f, 40.2f, LEFT);
  const Color c = map(1, 1).color(8, 8);
  EXPECT_NEAR(ColorBrush.swatches[3].colour.x, c.r / 255.0f, 1e-6f);
  EXPECT_NEAR(ColorBrush.swatches[3].colour.z, c.b / 255.0f, 1e-6f);
  EXPECT_NEAR(ColorBrush.picker.color.x, c.r / 255.0f, 1e-6f) << "the picker follows";
  // Without a colour map the terrain is white.
  frame(40.2f, 40.2f, 0);
  map(1, 1).del();
  frame(40.2f, 40.2f, LEFT);
  EXPECT_EQ(ColorBrush.swatches[3].colour.x, 1);
  EXPECT_EQ(ColorBrush.swatches[3].colour.y, 1);
  EXPECT_EQ(ColorBrush.swatches[3].colour.z, 1);
  // Hiding the window hides the picker.
  ColorBrush.picker.show();
  ColorBrush.hide();
  EXPECT_TRUE(ColorBrush.picker.hidden);
}

class ColorBrushShot : public BrushShotTest {
 protected:
  void TearDown() override {
    OE::Edit::ColorBrushClass& b = OE::Edit::ColorBrush;
    b.select(-1);
    b.painted = false;
    b.paintedMaps.clear();
    for (OE::Int i = 0; i < OE::Edit::ColorBrushClass::SWATCHES; i++) b.swatches[i].colour = OE::Edit::ColorBrushClass::DefaultColours[i];
    BrushShotTest::TearDown();
  }
};

// Every frame of a stroke repaints the colour map (in floats while the stroke lasts) and
// rebuilds the area's mesh from it, so the views show the colour at once and deepen it frame
// by frame.
TEST_F(ColorBrushShot, AStrokeShowsInTheViewsWhileItLasts) {
  WorldEditor& w = WorldEdit;
  w.setEditMode(0);
  ColorBrush.swatches[1].colour = Vec(1, 0, 0);
  ColorBrush.select(1);
  Brush.strength = 0.5f;
  const Vec at = middle();
  Heightmap& h = *w.areaFind(VecI2(1, 1))->heightmap;
  ASSERT_EQ(h.colours.type, IMAGE_R8G8B8) << "the fixture's middle area has a colour map";
  const float green = h.colours.colorF(16, 16).y;
  Color seen[3];
  seen[0] = drawnAt(at);
  for (Int f = 1; f <= 2; f++) {
    input(at.x, at.z, RIGHT);
    ColorBrush.frame();
    seen[f] = drawnAt(at);
    EXPECT_LT(seen[f].g * 100, seen[f - 1].g * 85) << "frame " << f << ": green " << int(seen[f - 1].g) << " -> " << int(seen[f].g);
    EXPECT_GE(seen[f].r + 3, seen[f - 1].r) << "frame " << f;
  }
  ASSERT_EQ(h.colours.type, IMAGE_F32_3);
  EXPECT_NEAR(h.colours.colorF(16, 16).y, green / 4, 1e-5f) << "both frames painted";
  input(at.x, at.z, 0);
  ColorBrush.frame();
  EXPECT_EQ(h.colours.type, IMAGE_R8G8B8) << "packed after the stroke";
}
