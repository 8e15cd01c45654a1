// The world editor in its object mode over the fixture world, drawn offscreen as the
// screenshot program draws it: the textured terrain with the grid overlay, the placed objects
// and the selected one's box, against a reference picture; the program draws the same.

#include <algorithm>
#include <string>
#include <vector>

#include "editor/world/lake_river.h"
#include "editor/world/view_scope.h"
#include "editor/world/water_mode.h"
#include "tests/editor/suite/editor_shot_fixture.h"

using namespace OE;

namespace {

class WorldShot : public EditorShotTest {
 protected:
  bool prepareEditor() override {
    return ::EditorShot::PrepareWorld(Str(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES)));
  }
};

}  // namespace

TEST_F(WorldShot, ObjectModeOverTheFixtureWorldMatchesTheReference) {
  const Edit::WorldEditor& w = Edit::WorldEdit;
  EXPECT_EQ(w.curEditMode, 1);
  EXPECT_NE(w.brushTech, nullptr) << "the grid overlay";
  ASSERT_EQ(w.selection.count, 1);
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/world_editor_shot.png"));
  // The program draws the same.
  EXPECT_TRUE(ProgramDrawsTheSame("--size 640x480 --view world", p));
}

// In the water mode the fixture lake's points show as markers over its water, whose middle is
// water-blue; also after a frame of the object mode, whose grid overlay leaves its last area's
// matrix as the object matrix.
TEST_F(WorldShot, WaterModeShowsTheLakePointsOverItsWater) {
  Edit::WorldEditor& w = Edit::WorldEdit;
  ASSERT_EQ(w.lakeList.count, 1);
  const Edit::Lake& lake = *static_cast<const Edit::Lake*>(w.lakeList[0]);
  ASSERT_NE(lake.mesh, nullptr);
  ASSERT_EQ(lake.outlines.count, 1);
  TestSupport::Picture p;
  auto pixel = [&](const Vec& at) {
    Vec2 s;
    {
      Edit::ViewScope scope(w.views.views[0]);
      s = PosToScreen(at);
    }
    const int x = int((s.x + D.w) / (2 * D.w) * float(p.w)), y = int((D.h - s.y) / (2 * D.h) * float(p.h));
    EXPECT_TRUE(x >= 0 && y >= 0 && x < p.w && y < p.h) << at.x << ", " << at.z;
    return p.at(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1));
  };
  const _Memc<Vec>& points = lake.outlines[0];
  auto whiteMarkers = [&] {
    Int white = 0;
    for (Int i = 0; i < points.count; i++) {
      const uint8_t* c = pixel(points[i]);
      white += c[0] == 255 && c[1] == 255 && c[2] == 255;
    }
    return white;
  };
  for (const bool afterObjectMode : {false, true}) {
    SCOPED_TRACE(afterObjectMode ? "after a frame of the object mode" : "first frame");
    if (afterObjectMode) {
      w.setEditMode(1);
      ::EditorShot::Draw(p.w, p.h);
    }
    w.setEditMode(Edit::WATER_MODE_INDEX);
    p.rgba = ::EditorShot::Draw(p.w, p.h);
    ASSERT_EQ(p.w, 640);
    EXPECT_EQ(whiteMarkers(), points.count);
    const uint8_t* middle = pixel((lake.mesh->box.min + lake.mesh->box.max) / 2);
    EXPECT_GT(middle[2], middle[0] + 30) << int(middle[0]) << ", " << int(middle[1]) << ", " << int(middle[2]);
  }
}

// The terrain shows under the grid overlay's cells: the object mode looks the same after the
// model editor's views have drawn a frame into the renderer's images.
TEST_F(WorldShot, TheObjectModeLooksTheSameAfterAModelEditorFrame) {
  TestSupport::Picture first, model, again;
  first.rgba = ::EditorShot::Draw(first.w, first.h);
  Edit::SetMode(1);
  model.rgba = ::EditorShot::Draw(model.w, model.h);
  Edit::SetMode(2);
  again.rgba = ::EditorShot::Draw(again.w, again.h);
  ASSERT_EQ(first.w, 640);
  ASSERT_EQ(again.w, 640);
  const TestSupport::PictureDifference d = TestSupport::ComparePictures(first.rgba, again.rgba, first.w, first.h);
  EXPECT_TRUE(d.matches()) << d.describe();
}
