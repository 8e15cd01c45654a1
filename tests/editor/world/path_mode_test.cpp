// The path mode over the fixture world (path maps of 16 cells, two metres each): the brush's
// areas and cells, plain and slope-based painting, the cell's steepness test; blocked cells
// drawn over the grid overlay.

#include "editor/world/edit_mode.h"
#include "engine/mesh/area_objects.h"
#include "tests/editor/world/brush_shot_fixture.h"
#include "tests/editor/world/terrain_fixture.h"

using namespace OE;
using namespace OE::Edit;

class PathModeTest : public TerrainFixture {
 public:
  void SetUp() override {
    TerrainFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(WorldEdit.settings.pathRes, 16);
    WorldEdit.curEditMode = 2;
    WorldEdit.pathBrushSize = 1;
    MainMenu.set(u"Path/Slope Based", false, true);
  }
  void TearDown() override {
    MainMenu.set(u"Path/Slope Based", false, true);
    ModePath.painted = false;
    WorldEdit.pathBrushSize = 0;
    TerrainFixture::TearDown();
  }
  void frame(float x, float z, Byte buttons) {
    input(x, z, buttons);
    ModePath.update();
    nextFrame();
  }
  Image& map(Int x, Int y) { return area(x, y).data->areaPath->image; }
  Int blocked(Int x, Int y) {
    Int n = 0;
    if (!area(x, y).data || !area(x, y).data->areaPath) return 0;
    const Image& m = map(x, y);
    for (Int j = 0; j < m.h; j++)
      for (Int i = 0; i < m.w; i++) n += m.pixel(UInt(i), UInt(j)) == 255;
    return n;
  }
  // Heights of area (x, y) from a function of the sample.
  template <typename F>
  void shape(Int x, Int y, F f) {
    for (Int j = 0; j <= N; j++)
      for (Int i = 0; i <= N; i++) h(x, y, i, j) = f(i, j);
  }
};

TEST_F(PathModeTest, TheBrushPaintsItsCellsInEveryAreaItReaches) {
  // Radius 32 / 16 x 1 = 2 m: a cursor 1 m from the border paints on both sides.
  frame(63, 40, RIGHT);
  EXPECT_EQ(blocked(1, 1), 2 * 3) << "columns 14 and 15, rows 3 .. 5";
  EXPECT_EQ(blocked(2, 1), 1 * 3) << "column 0 of the area to the right";
  EXPECT_EQ(map(1, 1).pixel(15, 4), 255u);
  EXPECT_EQ(map(2, 1).pixel(0, 4), 255u);
  EXPECT_EQ(WorldEdit.areaCopies.count, 2) << "one undo step with a copy of each";
  // Both buttons: the left wins, cells become walkable.
  frame(63, 40, BOTH);
  EXPECT_EQ(blocked(1, 1), 0);
  EXPECT_EQ(blocked(2, 1), 0);
  frame(63, 40, 0);
  // Size 0: the single cell under the cursor.
  WorldEdit.pathBrushSize = 0;
  frame(41, 41, RIGHT);
  EXPECT_EQ(blocked(1, 1), 1);
  EXPECT_EQ(map(1, 1).pixel(4, 4), 255u);
  frame(41, 41, 0);
  // Where no area exists an empty cell is made and nothing painted.
  ASSERT_FALSE(WorldEdit.areaFind(VecI2(-1, 1)));
  frame(-5, 40, RIGHT);
  Area* made = WorldEdit.areaFind(VecI2(-1, 1));
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->loaded);
  EXPECT_FALSE(made->data);
  // The brush size stays within 0 .. 16.
  EditModePath::setBrushSize(40);
  EXPECT_EQ(WorldEdit.pathBrushSize, 16);
  EditModePath::setBrushSize(-3);
  EXPECT_EQ(WorldEdit.pathBrushSize, 0);
}

// A quick drag between two frames (a low frame rate) paints every cell along its way, also
// into the next area, up to where the button came up; a new press does not join the last
// stroke.
TEST_F(PathModeTest, AStrokePaintsTheCellsBetweenItsFrames) {
  WorldEdit.pathBrushSize = 0;
  frame(34, 41, RIGHT);
  frame(62, 41, RIGHT);
  EXPECT_EQ(blocked(1, 1), 15) << "row 4, columns 1 .. 15";
  for (UInt x = 1; x <= 15; x++) EXPECT_EQ(map(1, 1).pixel(x, 4), 255u) << x;
  frame(69, 41, RIGHT);
  EXPECT_EQ(blocked(2, 1), 3) << "on into the area to the right: columns 0 .. 2";
  EXPECT_EQ(map(2, 1).pixel(2, 4), 255u);
  frame(69, 41, 0);
  frame(40, 60, RIGHT);
  frame(40, 60, 0);
  EXPECT_EQ(blocked(1, 1), 15 + 1) << "a new stroke starts where it is pressed";
  // The frame that sees the button come up paints on to where it came up.
  frame(34, 47, RIGHT);
  input(62, 47, 0);
  TheMouse.buttons[1] = KEY_RELEASED;
  ModePath.update();
  nextFrame();
  frame(62, 47, 0);
  EXPECT_EQ(blocked(1, 1), 15 + 1 + 15) << "row 7, columns 1 .. 15";
}

TEST_F(PathModeTest, SlopeBasedPainting) {
  MainMenu.set(u"Path/Slope Based", true, true);
  WorldEdit.pathBrushSize = 16;
  // Level ground in area (1, 1), a 45 degree slope in x in area (0, 1).
  shape(1, 1, [](Int, Int) { return 0.2f; });
  shape(0, 1, [](Int i, Int) { return float(i) / N; });
  frame(16, 48, RIGHT);
  frame(16, 48, 0);
  EXPECT_EQ(blocked(0, 1), 16 * 16) << "a 45 degree slope is steep";
  frame(48, 48, RIGHT);
  frame(48, 48, 0);
  EXPECT_EQ(blocked(1, 1), 0) << "level ground is never blocked";
  frame(16, 48, LEFT);
  frame(16, 48, 0);
  EXPECT_EQ(blocked(0, 1), 16 * 16) << "nor a slope made walkable";
  // A cell narrower than a height quad still tests one quad.
  Heightmap& hm = *area(1, 1).heightmap;
  h(1, 1, 1, 0) = h(1, 1, 1, 1) = 1;  // steep only in the first column of quads
  EXPECT_TRUE(EditModePath::CellSteep(hm, 0, 0, 64));
  EXPECT_TRUE(EditModePath::CellSteep(hm, 1, 0, 64));
  EXPECT_TRUE(EditModePath::CellSteep(hm, 2, 0, 64)) << "column 1 of samples is the quad's edge";
  EXPECT_FALSE(EditModePath::CellSteep(hm, 2, 4, 64));
  EXPECT_FALSE(EditModePath::CellSteep(hm, 6, 0, 64));
}

class PathModeShot : public BrushShotTest {
 protected:
  void TearDown() override {
    ModePath.painted = false;
    WorldEdit.pathBrushSize = 0;
    BrushShotTest::TearDown();
  }
};

// Blocked cells stand out from the mode's orange grid overlay in the next picture, and go again
// when painted walkable.
TEST_F(PathModeShot, BlockedCellsShowOverTheGridAtOnce) {
  WorldEdit.setEditMode(2);
  MainMenu.set(u"Path/Slope Based", false, true);
  WorldEdit.pathBrushSize = 2;
  const Vec at = middle();
  const Color before = drawnAt(at);
  input(at.x, at.z, RIGHT);
  ModePath.update();
  const Color blocked = drawnAt(at);
  EXPECT_GT(int(before.g) - int(blocked.g), 80) << int(before.g) << " -> " << int(blocked.g);
  EXPECT_GT(blocked.r, blocked.g + 80) << "red";
  input(at.x, at.z, LEFT);
  ModePath.update();
  const Color walkable = drawnAt(at);
  EXPECT_NEAR(walkable.g, before.g, 3);
  input(at.x, at.z, 0);
}
