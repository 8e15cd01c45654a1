// The world editor in its object mode over the fixture world, drawn offscreen as the
// screenshot program draws it: the textured terrain with the grid overlay, the placed objects
// and the selected one's box, against a reference picture; the program draws the same.

#include <string>
#include <vector>

#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/tool_run.h"
#include "tools/editor_shot/editor_shot.h"

using namespace OE;

namespace {

class WorldShot : public DrawTest {
 protected:
  void prepare() override {
    D.resW = 640;
    D.resH = 480;
  }
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // shaders are made on the real device
    ASSERT_TRUE(::EditorShot::PrepareWorld(Str(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES))));
  }
  void TearDown() override {
    ::EditorShot::Finish();
    DrawTest::TearDown();
  }
};

}  // namespace

TEST_F(WorldShot, ObjectModeOverTheFixtureWorldMatchesTheReference) {
  const Edit::WorldEditor& w = Edit::WorldEdit;
  EXPECT_EQ(w.curEditMode, 1);
  EXPECT_NE(w.brushTech, nullptr) << "the grid overlay";
  ASSERT_EQ(w.selection.count, 1);
  TestSupport::Picture p;
  p.rgba = ::EditorShot::Draw(p.w, p.h);
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/world_editor_shot.png"));
  // The program draws the same.
  const std::string out = OE_BINARY_DIR "/world_editor_shot_test.png";
  const TestSupport::ToolRun run = TestSupport::RunTool(OE_BINARY_DIR "/editor_shot", "'" + out + "' --size 640x480 --view world");
  ASSERT_EQ(run.code, 0) << run.out;
  int pw = 0, ph = 0;
  const std::vector<uint8_t> png = TestSupport::LoadPng(out, &pw, &ph);
  ASSERT_EQ(pw, p.w);
  const TestSupport::PictureDifference d = TestSupport::ComparePictures(png, p.rgba, p.w, p.h);
  EXPECT_TRUE(d.matches()) << d.describe();
}
