// The material brush over the fixture world: painting, eviction, the slope limiter, "Max 1" and
// "Max 2", picking, the scale drag, and the slot clicks; the views showing a stroke at once.

#include <cmath>

#include "editor/world/material_brush.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"
#include "tests/editor/world/brush_shot_fixture.h"
#include "tests/editor/world/terrain_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Packs a colour into one integer, red in the top byte, so that a single EXPECT_EQ compares all
// four channels: Color(0, 255, 0, 255) gives 0x00FF00FF.
UInt Rgba(Color c) { return UInt(c.r) << 24 | UInt(c.g) << 16 | UInt(c.b) << 8 | c.a; }

}  // namespace

// The brush, the GUI focus and the mouse are globals that outlive a test, so state is reset on
// both sides: SetUp gives every test empty slots and full strength, TearDown releases what a test
// may have left pressed or focused.
class MaterialBrushTest : public TerrainFixture {
 public:
  void SetUp() override {
    TerrainFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the brush would be set up over a world that failed to load.
    if (HasFatalFailure()) return;
    MaterialBrush.show();
    MaterialBrush.select(-1);
    for (Int i = 0; i < MaterialBrushClass::SLOTS; i++) MaterialBrush.setMaterial(i, MaterialPtr());
    MaterialBrush.slopeOn.set(false, true);
    Brush.strength = 1;
  }
  void TearDown() override {
    for (Button* b : {&MaterialBrush.scaleButton, &MaterialBrush.maxOneButton, &MaterialBrush.maxTwoButton}) b->set(false, true);
    MaterialBrush.scaling.clear();
    MaterialBrush.painted = false;
    MaterialBrush.slopeOn.set(false, true);
    // A test may point these at a slot view; left set, the next test would begin with the mouse
    // over that slot.
    TheGui.mouseFocus = nullptr;
    TheGui.mouseFocusWindow = nullptr;
    TheMouse.delta = Vec2(0, 0);
    TerrainFixture::TearDown();
  }
  // World point (40, 40), where the tests paint, lies in area (1, 1): 40 / 32 = 1.25 in each
  // direction.
  Heightmap& hm() { return *area(1, 1).heightmap; }
  // One frame of the brush with the cursor at world (x, z).
  void frame(float x, float z, Byte buttons) {
    // The input must be in place before the brush runs, as the brush reads it there. RIGHT paints
    // or drags, LEFT picks, and a frame with 0 after either one ends the stroke.
    input(x, z, buttons);
    MaterialBrush.frame();
    nextFrame();
  }
  // Sets the weights of sample (i, j) of area (1, 1).
  void weights(Int i, Int j, float a, float b, float c) {
    float* w = hm().weight(i, j);
    w[0] = a, w[1] = b, w[2] = c;
  }
};

TEST_F(MaterialBrushTest, PaintingBlendsEvictsAndClears) {
  const MaterialPtr sand = hm().material(hm().index(8, 8)[0]);
  ASSERT_TRUE(sand);
  // The sample's own material again and again: its weight goes to 1.
  MaterialBrush.setMaterial(0, sand);
  MaterialBrush.select(0);
  for (Int f = 0; f < 20; f++) frame(40, 40, RIGHT);
  frame(40, 40, 0);
  EXPECT_NEAR(hm().weight(8, 8)[0], 1, 1e-4f);
  EXPECT_EQ(WorldEdit.areaCopies.count, 1) << "one undo copy for the stroke";
  // A fourth material takes the weakest byte with the amount painted, then all are normalised.
  const MaterialPtr grass = material("grass.mtrl", Vec4(0, 1, 0, 1));
  MaterialBrush.setMaterial(1, grass);
  MaterialBrush.select(1);
  // Byte 1 is the weakest here, so grass replaces its 0.2 with the strength 0.25 instead of adding
  // to it. The sum becomes 0.5 + 0.25 + 0.3 = 1.05, the divisor expected below.
  weights(8, 8, 0.5f, 0.2f, 0.3f);
  Brush.strength = 0.25f;
  frame(40, 40, RIGHT);
  frame(40, 40, 0);
  const Byte* idx = hm().index(8, 8);
  EXPECT_EQ(hm().material(idx[1]), grass);
  const float* w = hm().weight(8, 8);
  EXPECT_NEAR(w[0], 0.5f / 1.05f, 1e-6f);
  EXPECT_NEAR(w[1], 0.25f / 1.05f, 1e-6f);
  EXPECT_NEAR(w[2], 0.3f / 1.05f, 1e-6f);
  // An empty slot clears the samples: no material, zero weights.
  MaterialBrush.select(2);
  frame(40, 40, RIGHT);
  frame(40, 40, 0);
  for (Int k = 0; k < 4; k++) EXPECT_EQ(hm().index(8, 8)[k], 0) << k;
  for (Int k = 0; k < 3; k++) EXPECT_EQ(hm().weight(8, 8)[k], 0) << k;
  EXPECT_NE(hm().weight(12, 8)[0] + hm().weight(12, 8)[1] + hm().weight(12, 8)[2], 0) << "outside the brush";
}

TEST_F(MaterialBrushTest, TheSlopeLimiterAtLimitZeroGivesHalfStrengthOnFlatGround) {
  // Flat ground around the sample.
  for (Int j = 5; j <= 11; j++)
    for (Int i = 5; i <= 11; i++) h(1, 1, i, j) = 0.1f;
  const MaterialPtr grass = material("grass.mtrl", Vec4(0, 1, 0, 1));
  MaterialBrush.setMaterial(0, grass);
  MaterialBrush.select(0);
  MaterialBrush.slopeOn.set(true, true);
  MaterialBrush.slopeSide = 1;
  MaterialBrush.slopeLimit = 0;
  // Bytes 1 and 2 tie as the weakest; the check below expects the first of them to be taken.
  weights(8, 8, 1, 0, 0);
  frame(40, 40, RIGHT);  // q = 1 x 0.5 into the weakest byte, then (1, 0.5, 0) normalised
  EXPECT_NEAR(hm().weight(8, 8)[1], 1.0f / 3, 1e-6f);
  // Steep ground only, up to the steepest: nothing on flat ground.
  frame(40, 40, 0);
  MaterialBrush.slopeSide = 0;
  MaterialBrush.slopeLimit = 1;
  // Restores the weights that the first stroke changed. Byte 1 still refers to grass, so anything
  // painted by the next stroke would show up there.
  weights(8, 8, 1, 0, 0);
  frame(40, 40, RIGHT);
  EXPECT_EQ(hm().weight(8, 8)[0], 1);
  EXPECT_EQ(hm().weight(8, 8)[1], 0);
}

TEST_F(MaterialBrushTest, MaxOneAndMaxTwo) {
  const struct {
    Button* button;
    // Ordered from the strongest weight to the weakest, not by byte. With strength 0.25, "Max 2"
    // drops 0.2 and divides 0.5 and 0.3 by 0.8; "Max 1" also lowers 0.3 to 0.25, so the divisor is
    // 0.75.
    float want[3];
  } cases[] = {
      {&MaterialBrush.maxOneButton, {0.5f / 0.75f, 0.25f / 0.75f, 0}},
      {&MaterialBrush.maxTwoButton, {0.5f / 0.8f, 0.3f / 0.8f, 0}},
  };
  Brush.strength = 0.25f;
  for (const auto& c : cases) {
    c.button->set(true);
    EXPECT_EQ(MaterialBrush.selected, -1);
    // The strongest weight is deliberately not in byte 0, so the result depends on ranking the
    // weights; the checks below map want back to bytes 1, 2 and 0.
    weights(8, 8, 0.2f, 0.5f, 0.3f);
    frame(40, 40, RIGHT);
    frame(40, 40, 0);
    const float* w = hm().weight(8, 8);
    EXPECT_NEAR(w[0], c.want[2], 1e-6f);
    EXPECT_NEAR(w[1], c.want[0], 1e-6f);
    EXPECT_NEAR(w[2], c.want[1], 1e-6f);
    c.button->set(false);
  }
}

TEST_F(MaterialBrushTest, PickingStepsThroughTheSamplesMaterials) {
  // The cursor's sample: floor((40 / 32 - 1) x 33) = 8 in both directions.
  input(40.1f, 40.1f, 0);
  Heightmap& m = hm();
  const Byte* idx = m.index(8, 8);
  const MaterialPtr mats[3] = {m.material(idx[0]), m.material(idx[1]), m.material(idx[2])};
  ASSERT_TRUE(mats[0] && mats[1] && mats[2]);
  weights(8, 8, 0.3f, 0.5f, 0.2f);
  EXPECT_EQ(MaterialBrush.materialAtCursor(), mats[1]) << "none of them selected: the strongest";
  MaterialBrush.setMaterial(0, mats[1]);
  MaterialBrush.select(0);
  // Stepping follows byte order, not weight: after byte 1 comes byte 2 with 0.2, although byte 0
  // has 0.3.
  EXPECT_EQ(MaterialBrush.materialAtCursor(), mats[2]);
  MaterialBrush.setMaterial(0, mats[2]);
  EXPECT_EQ(MaterialBrush.materialAtCursor(), mats[0]) << "wrapping";
  weights(8, 8, 0.0001f, 0.5f, 0.2f);
  EXPECT_EQ(MaterialBrush.materialAtCursor(), mats[1]) << "a weight of 0.0002 or less is passed over";
  // LMB picks into the selected slot.
  MaterialBrush.setMaterial(0, MaterialPtr());
  frame(40.1f, 40.1f, LEFT);
  EXPECT_EQ(MaterialBrush.slots[0], mats[1]);
}

TEST_F(MaterialBrushTest, TheScaleDragStaysInRangeAndSavesTheMaterial) {
  const MaterialPtr own = material("own.mtrl", Vec4(1, 0, 0, 1));
  // Swaps the entry in the heightmap's material table and leaves the sample's index byte alone, so
  // the drag changes the test's own material and not one of the fixture's.
  hm().materials[hm().index(8, 8)[0]] = own;
  weights(8, 8, 1, 0, 0);
  MaterialBrush.scaleButton.set(true);
  EXPECT_EQ(MaterialBrush.selected, -1);
  // The first frame with the button down takes hold of the material under the cursor; the drags
  // below act on that one.
  frame(40.1f, 40.1f, RIGHT);
  ASSERT_EQ(MaterialBrush.scaling, own);
  // The order matters: -5000 drives the scale down to the lower limit 0.01, and 0.5 then
  // multiplies exactly that by 1 + 0.5, which gives the 0.015 checked after the loop.
  for (float d : {100.0f, -5000.0f, 0.5f}) {
    TheMouse.delta = Vec2(d, 0);
    frame(40.1f, 40.1f, RIGHT);
    EXPECT_GE(own->param2, 0.01f) << d;
    EXPECT_LE(own->param2, 16) << d;
  }
  EXPECT_NEAR(own->param2, 0.015f, 1e-6f) << "0.01 x 1.5";
  // Without this the release frame would still carry the last movement of 0.5.
  TheMouse.delta = Vec2(0, 0);
  frame(40.1f, 40.1f, 0);
  EXPECT_FALSE(MaterialBrush.scaling);
  // A separate object, so the value compared comes from the file and not from the material in
  // memory.
  Material back;
  ASSERT_TRUE(back.load(EngineName(dir / "own.mtrl")));
  EXPECT_NEAR(back.param2, 0.015f, 1e-6f) << "saved at the release";
}

TEST_F(MaterialBrushTest, SlotClicksOnlyInTheHeightmapMode) {
  const MaterialPtr grass = material("grass.mtrl", Vec4(0, 1, 0, 1));
  MaterialBrush.setMaterial(3, grass);
  EXPECT_EQ(Rgba(MaterialBrush.slotViews[3].color), Rgba(Color(0, 255, 0, 255)));
  TheGui.mouseFocusWindow = &MaterialBrush;
  TheGui.mouseFocus = &MaterialBrush.slotViews[3];
  // Runs one brush frame with the given mouse and Delete states, then clears both so that a push
  // lasts a single frame. The focus set above stands in for a cursor position.
  auto click = [&](Byte mouse, Byte key) {
    TheMouse.buttons[0] = mouse;
    TheKeyboard.states[OS::DIK_DELETE] = key;
    MaterialBrush.frame();
    TheMouse.buttons[0] = 0;
    TheKeyboard.states[OS::DIK_DELETE] = 0;
  };
  WorldEdit.curEditMode = 1;
  click(KEY_ON | KEY_PUSHED, 0);
  EXPECT_EQ(MaterialBrush.selected, -1) << "outside the heightmap mode";
  WorldEdit.curEditMode = 0;
  click(KEY_ON | KEY_PUSHED, 0);
  EXPECT_EQ(MaterialBrush.selected, 3);
  EXPECT_EQ(Rgba(MaterialBrush.slotViews[3].outline), Rgba(Color(255, 0, 0, 255)));
  click(KEY_ON | KEY_PUSHED, 0);
  EXPECT_EQ(MaterialBrush.selected, -1) << "a second push deselects";
  // No slot is selected at this point, so Delete acts on the slot under the mouse.
  click(0, KEY_ON | KEY_PUSHED);
  EXPECT_FALSE(MaterialBrush.slots[3]) << "Delete empties the slot";
  EXPECT_EQ(Rgba(MaterialBrush.slotViews[3].color), Rgba(Color(255, 255, 255, 255)));
}

// Takes the test's material out of the slot before the base class tears down, since the global
// brush would otherwise go on holding it.
class MaterialBrushShot : public BrushShotTest {
 protected:
  void TearDown() override {
    MaterialBrush.select(-1);
    MaterialBrush.setMaterial(0, MaterialPtr());
    MaterialBrush.painted = false;
    BrushShotTest::TearDown();
  }
};

// The area's mesh is rebuilt with the painted material in the stroke's frame: the next picture
// shows it blended in by its weight (half after one frame at full strength).
TEST_F(MaterialBrushShot, AStrokeShowsInTheViewsAtOnce) {
  const TempFolder dir;
  Material blue;
  blue.reset();
  blue.color = Vec4(0.1f, 0.2f, 1, 1);
  blue.base0 = ImagePtr().require(Str(u"Material/Rock.gfx"));  // a blended material needs a texture
  ASSERT_TRUE(blue.base0);
  const Str name(reinterpret_cast<const Char8*>((dir / "Blue.mtrl").c_str()));
  ASSERT_TRUE(blue.save(name));
  MaterialPtr m;
  // The slot needs a shared pointer, which is obtained by name, hence the save to a file first.
  m.require(name);
  ASSERT_TRUE(m);
  WorldEdit.setEditMode(0);
  MaterialBrush.slopeOn.set(false, true);
  MaterialBrush.setMaterial(0, m);
  MaterialBrush.select(0);
  const Vec at = middle();
  const Color before = drawnAt(at);
  ASSERT_LT(before.b, before.r) << "the fixture's ground is not blue";
  input(at.x, at.z, RIGHT);
  MaterialBrush.frame();
  // Drawn while the button is still down, so the change has to be visible before the stroke ends.
  const Color during = drawnAt(at);
  // Red must fall below 70% of its former value, written in integers: from 100 it may be 69 at
  // most.
  EXPECT_LT(during.r * 10, before.r * 7) << int(before.r) << " -> " << int(during.r);
  EXPECT_GT(during.b, during.r) << "bluer than red: " << int(during.r) << ", " << int(during.g) << ", " << int(during.b);
  input(at.x, at.z, 0);
  MaterialBrush.frame();
}
