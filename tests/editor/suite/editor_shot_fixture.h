#pragma once

// The editors drawn offscreen as the screenshot program (tools/editor_shot) draws them: a
// 640 x 480 display whose shaders are made on the real device, the editor a test names set up
// by prepareEditor, the suite taken away again at the end; and the program's own picture of
// the same editor, for the tests that check both draw alike.

#include <string>
#include <vector>

#include "engine/core/pak.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"
#include "tools/editor_shot/editor_shot.h"

class EditorShotTest : public DrawTest {
 protected:
  void prepare() override {
    OE::D.resW = 640;
    OE::D.resH = 480;
  }
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    OE::D3DDevice = watch->real;  // shaders are made on the real device
    ASSERT_TRUE(prepareEditor());
  }
  void TearDown() override {
    ::EditorShot::Finish();
    DrawTest::TearDown();
  }

  // Sets up the editor the tests draw; false when it cannot be set up. None by default.
  virtual bool prepareEditor() { return true; }

  // The GUI drawn as the program draws it.
  static TestSupport::Picture Shoot() {
    TestSupport::Picture p;
    p.rgba = ::EditorShot::Draw(p.w, p.h);
    return p;
  }

  // Data/TestScene.pak of the build mounted, when it is not yet.
  static bool MountTestScene() {
    return OE::LoadedPaks.find(u"Mesh\\Tube.mesh") || OE::LoadedPaks.add(OE::Str(OE_BINARY_DIR "/Data/TestScene.pak"));
  }

  // The picture the program writes with these arguments (those after the picture's name), in
  // a folder of its own; empty, with a failure, when the program fails.
  static TestSupport::Picture Program(const std::string& args) {
    const TempFolder folder;
    const std::string out = folder / "editor_shot.png";
    const TestSupport::ToolRun run = TestSupport::RunTool(OE_BINARY_DIR "/editor_shot", "'" + out + "' " + args);
    TestSupport::Picture p;
    EXPECT_EQ(run.code, 0) << run.out;
    if (run.code == 0) p.rgba = TestSupport::LoadPng(out, &p.w, &p.h);
    return p;
  }

  // The program run with these arguments draws the picture drawn here.
  static ::testing::AssertionResult ProgramDrawsTheSame(const std::string& args, const TestSupport::Picture& drawn) {
    const TestSupport::Picture p = Program(args);
    if (p.rgba.empty()) return ::testing::AssertionFailure() << "editor_shot " << args << " wrote no picture";
    if (p.w != drawn.w || p.h != drawn.h)
      return ::testing::AssertionFailure() << "the program's picture is " << p.w << " x " << p.h << ", not "
                                           << drawn.w << " x " << drawn.h;
    const TestSupport::PictureDifference d = TestSupport::ComparePictures(p.rgba, drawn.rgba, drawn.w, drawn.h);
    if (!d.matches()) return ::testing::AssertionFailure() << d.describe();
    return ::testing::AssertionSuccess();
  }
};
