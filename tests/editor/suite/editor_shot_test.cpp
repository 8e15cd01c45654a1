// The model editor in its animation mode drawn offscreen as the screenshot program draws it:
// the four views of the posed tube, the mode tabs' grey strip, and the timeline with its bars,
// key rows and event dots, against a reference picture; the material editor with a material
// open, the GUI editor and the data browser against theirs.

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/keyboard.h"
#include "tests/editor/suite/editor_shot_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;

namespace {

class EditorShot : public EditorShotTest {
 protected:
  bool prepareEditor() override { return MountTestScene() && ::EditorShot::Prepare(); }

  static bool Is(const uint8_t* px, int r, int g, int b) {
    return std::abs(px[0] - r) <= 3 && std::abs(px[1] - g) <= 3 && std::abs(px[2] - b) <= 3;
  }
};

// The material editor with the sphere material of the test scene open.
class MaterialShot : public EditorShot {
 protected:
  bool prepareEditor() override { return MountTestScene() && ::EditorShot::PrepareMaterial(); }
};

}  // namespace

TEST_F(MaterialShot, MaterialEditorMatchesTheReference) {
  const Edit::MaterialEditor2& m = Edit::MaterialEditor;
  EXPECT_EQ(std::u16string(m.title.data), u"Material - Material/Sphere.mtrl");
  EXPECT_EQ(m.slots[Edit::MSLOT_BASE0].image.image, m.edited->base0.image);
  EXPECT_NE(m.slots[Edit::MSLOT_BASE1].image.image, nullptr);
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/material_editor_shot.png"));
  EXPECT_TRUE(ProgramDrawsTheSame("--size 640x480 --material", p));
}

// Red and Alpha moved down on an opaque material, the frame's update takes them into the
// material: the preview ball loses its red in the next frame (not a part of the way each frame
// over the last picture); Apply (in the model editor) keeps that.
TEST_F(MaterialShot, ThePreviewFollowsRedAndAlphaAndApply) {
  Edit::MaterialEditor2& m = Edit::MaterialEditor;
  m.activate();
  const Vec2 a = m.viewport.absPos();
  const Rect on(a.x, a.y - (m.viewport.rect.max.y - m.viewport.rect.min.y),
                a.x + (m.viewport.rect.max.x - m.viewport.rect.min.x), a.y);
  // The mean colour of the preview's middle third.
  auto ball = [&](const TestSupport::Picture& p) {
    const auto px = [&](float x) { return int((x + D.w) / (2 * D.w) * p.w); };
    const auto py = [&](float y) { return int((D.h - y) / (2 * D.h) * p.h); };
    const float w3 = (on.max.x - on.min.x) / 3, h3 = (on.max.y - on.min.y) / 3;
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = py(on.max.y - h3); y < py(on.min.y + h3); y++)
      for (int x = px(on.min.x + w3); x < px(on.max.x - w3); x++, n++)
        for (int c = 0; c < 3; c++) sum[c] += p.rgba[(size_t(y) * p.w + x) * 4 + c];
    return std::vector<double>{sum[0] / n, sum[1] / n, sum[2] / n};
  };
  TheGui.update();
  const std::vector<double> before = ball(Shoot());
  m.sliders[0].setOffsetNorm(1.0f);  // Red 0
  m.sliders[3].setOffsetNorm(0.8f);  // Alpha 0.2
  TheGui.update();
  EXPECT_NEAR(m.edited->color.x, 0.0f, 1e-4f);
  EXPECT_NEAR(m.edited->color.w, 0.2f, 1e-4f);
  const std::vector<double> moved = ball(Shoot());
  TheGui.update();
  const std::vector<double> again = ball(Shoot());
  // The new colour shows in the first frame, not a part of the way there.
  EXPECT_NEAR(again[0], moved[0], 3);
  EXPECT_LT(moved[0], before[0] - 20) << "the ball's red: " << before[0] << " then " << moved[0];
  m.buttons[3].push();  // Apply
  TheGui.update();
  const std::vector<double> applied = ball(Shoot());
  EXPECT_NEAR(applied[0], moved[0], 3);
  EXPECT_NEAR(applied[1], moved[1], 3);
}

TEST_F(EditorShot, ModelEditorInAnimationModeMatchesTheReference) {
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/model_editor_shot.png"));
  // The mode tabs' grey strip shows between the editor tabs and the model editor's mode tabs.
  const float gap = (Edit::ModeTabs.rect.max.x + 0.03f + D.w) / (2 * D.w);
  EXPECT_TRUE(Is(p.at(int(gap * float(p.w)), 3), 204, 204, 204));
  // The timeline: its grey below the rows, the green bar at 0.6 s of the 1 s animation, the
  // yellow cue bar at 0.75 s, and magenta event dots.
  EXPECT_TRUE(Is(p.at(5, p.h - 2), 153, 153, 153));
  EXPECT_TRUE(Is(p.at(int(0.6f * 640), p.h - 2), 0, 255, 0));
  EXPECT_TRUE(Is(p.at(int(0.75f * 640), p.h - 2), 255, 255, 0));
  int magenta = 0;
  for (int y = p.h - 24; y < p.h; y++)
    for (int x = 0; x < p.w; x++) magenta += Is(p.at(x, y), 255, 0, 255);
  EXPECT_GT(magenta, 10);
}

TEST_F(EditorShot, TimelineDrawsOnlyInTheAnimationMode) {
  Edit::ModelEditorClass& e = Edit::ModelEditor;
  DrawRecorder& rec = record();
  e.drawTimeline();
  TheDrawBatch.end();
  EXPECT_GT(rec.draws.size(), 0u);
  e.setMode(0);
  rec.draws.clear();
  e.drawTimeline();
  TheDrawBatch.end();
  EXPECT_EQ(rec.draws.size(), 0u);
}

// The GUI editor and the data browser, drawn here and by the program, against their references.
class SuiteShot : public EditorShotTest {
 protected:
  bool prepareEditor() override { return MountTestScene(); }
  void TearDown() override {
    TheKeyboard.ctrl = false;
    EditorShotTest::TearDown();
  }
  // The program's picture of the view.
  static TestSupport::Picture ProgramView(const std::string& view) { return Program("--size 640x480 --view " + view); }
};

TEST_F(SuiteShot, GuiEditorMatchesTheReference) {
  ASSERT_TRUE(::EditorShot::PrepareGuiEditor());
  const TestSupport::Picture p = Shoot();
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/gui_editor_shot.png"));
  if (!TestSupport::WritingReferences()) {
    EXPECT_TRUE(TestSupport::MatchesReference(ProgramView("gui"), OE_TEST_DIR "/gui_editor_shot.png"));
  }
  // The screen proportions' magenta cross runs through the middle of the screen.
  int magenta = 0;
  for (int x = p.w / 2 - 2; x <= p.w / 2 + 2; x++) {
    const uint8_t* px = p.at(x, p.h / 8);
    magenta += px[0] > 240 && px[1] < 15 && px[2] > 240;
  }
  EXPECT_GT(magenta, 0);
}

TEST_F(SuiteShot, SelectionFrameIsBrighterWhileCtrlIsHeld) {
  ASSERT_TRUE(::EditorShot::PrepareGuiEditor());
  // A pixel of the frame's red border, on the selected button's left edge.
  const GuiObj* b = Edit::GuiElements.selected;
  ASSERT_NE(b, nullptr);
  const Vec2 a = b->absPos();
  const float x = a.x + 0.004f, y = a.y - (b->rect.max.y - b->rect.min.y) / 4;
  auto red = [&](bool ctrl) {
    TheKeyboard.ctrl = ctrl;
    const TestSupport::Picture p = Shoot();
    const uint8_t* px = p.at(int((x + D.w) / (2 * D.w) * float(p.w)), int((D.h - y) / (2 * D.h) * float(p.h)));
    return std::vector<int>{px[0], px[1], px[2]};
  };
  const std::vector<int> dim = red(false), bright = red(true);
  // Over the light button the red border shows by the green and blue it takes away.
  EXPECT_GE(bright[0], 200);
  EXPECT_LT(bright[1] + 60, dim[1]) << "green";
  EXPECT_LT(bright[2] + 60, dim[2]) << "blue";
  EXPECT_LT(dim[1], 250) << "the dim frame shows too";
}

// Without the screen proportions nothing before the read-outs and the selection frame turns the
// clipping off for them: they show all the same.
TEST_F(SuiteShot, ReadOutsAndSelectionFrameShowWithoutTheScreenProportions) {
  ASSERT_TRUE(::EditorShot::PrepareGuiEditor());
  Edit::MainMenu.set(u"GE View/Screen Proportions", false, true);
  TheKeyboard.ctrl = true;
  const TestSupport::Picture p = Shoot();
  auto at = [&](float x, float y) {
    return p.at(int((x + D.w) / (2 * D.w) * float(p.w)), int((D.h - y) / (2 * D.h) * float(p.h)));
  };
  // The "Mouse:" and "Object:" lines: light letters on their dark backing at the bottom left.
  const float pixel = 2 * D.h / float(p.h);
  for (float bottom : {-D.h + 0.04f, -D.h}) {
    int light = 0, dark = 0;
    for (float y = bottom + 0.005f; y < bottom + 0.035f; y += pixel)
      for (float x = -D.w + 0.005f; x < -D.w + 0.3f; x += pixel) {
        const uint8_t* px = at(x, y);
        light += px[0] > 140 && px[1] > 140 && px[2] > 140;
        dark += px[0] < 40 && px[1] < 40 && px[2] < 40;
      }
    EXPECT_GT(light, 8) << bottom;
    EXPECT_GT(dark, 200) << bottom;
  }
  // The frame's red border on the selected button's left edge.
  const GuiObj* b = Edit::GuiElements.selected;
  ASSERT_NE(b, nullptr);
  const Vec2 a = b->absPos();
  const uint8_t* px = at(a.x + 0.004f, a.y - (b->rect.max.y - b->rect.min.y) / 4);
  EXPECT_GE(px[0], 200);
  EXPECT_LT(px[1], 120);
}

// An emitter opened in the particle mode is drawn in the model editor's views, turned to it.
TEST_F(SuiteShot, TheParticleModeDrawsItsEmitterInTheViews) {
  ASSERT_TRUE(::EditorShot::PrepareParticles());
  Edit::ModelEditorClass& e = Edit::ModelEditor;
  EXPECT_EQ(e.views.views[0].camera.at.z, e.particles.matrix.pos.z);
  const TestSupport::Picture with = Shoot();
  e.particles.source = PARTICLE_SOURCE_NONE;  // inactive: nothing drawn
  const TestSupport::Picture without = Shoot();
  ASSERT_EQ(with.rgba.size(), without.rgba.size());
  // The pixels of the top-left view that the particles change.
  const Viewport& v = e.views.views[0].viewport;
  const Vec2 a = v.absPos();
  auto px = [&](float x) { return int((x + D.w) / (2 * D.w) * float(with.w)); };
  auto py = [&](float y) { return int((D.h - y) / (2 * D.h) * float(with.h)); };
  int changed = 0;
  for (int y = py(a.y); y < py(a.y - (v.rect.max.y - v.rect.min.y)); y++)
    for (int x = px(a.x); x < px(a.x + (v.rect.max.x - v.rect.min.x)); x++) {
      const uint8_t *p = with.at(x, y), *q = without.at(x, y);
      changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
    }
  EXPECT_GT(changed, 300);
}

TEST_F(SuiteShot, DataBrowserMatchesTheReference) {
  ASSERT_TRUE(::EditorShot::PrepareBrowser());
  EXPECT_TRUE(TestSupport::MatchesReference(Shoot(), OE_TEST_DIR "/data_browser_shot.png"));
  if (!TestSupport::WritingReferences()) {
    EXPECT_TRUE(TestSupport::MatchesReference(ProgramView("browser"), OE_TEST_DIR "/data_browser_shot.png"));
  }
}

// Run from another folder (as from the repository root) with a relative picture name: the
// packs are found beside the program, the picture lands in the folder it was started in.
TEST_F(EditorShot, ProgramWritesTheSamePicture) {
  const TestSupport::Picture p = Shoot();
  TempFolder started;
  const std::string out = started.path + "/editor_shot_test.png";
  const TestSupport::ToolRun run = TestSupport::RunCommand("cd '" + started.path + "' && '" OE_BINARY_DIR
                                                           "/editor_shot' editor_shot_test.png --size 640x480");
  ASSERT_EQ(run.code, 0) << run.out;
  int w = 0, h = 0;
  const std::vector<uint8_t> png = TestSupport::LoadPng(out, &w, &h);
  ASSERT_EQ(w, p.w);
  ASSERT_EQ(h, p.h);
  const TestSupport::PictureDifference d = TestSupport::ComparePictures(png, p.rgba, p.w, p.h);
  EXPECT_TRUE(d.matches()) << d.describe();
  EXPECT_EQ(TestSupport::RunTool(OE_BINARY_DIR "/editor_shot", "x.png --size 9").code, 2);
  EXPECT_EQ(TestSupport::RunTool(OE_BINARY_DIR "/editor_shot", "x.png --view sky").code, 2);
}

namespace {

// A crate of two parts imported from an OBJ file with its MTL and a generated checker
// picture, in a folder of the test's own, into an output folder (the picture shows names
// relative to it).
class EditorImportShot : public EditorShotTest {
 protected:
  const TempFolder source, output;
  const std::string folder = source.path, written = output.path;

  void SetUp() override {
    EditorShotTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<uint8_t> checker;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        const bool dark = (x + y) % 2;
        checker.insert(checker.end(), {uint8_t(dark ? 90 : 220), uint8_t(dark ? 60 : 170), uint8_t(dark ? 30 : 90), 255});
      }
    ASSERT_TRUE(TestSupport::WritePng(folder + "/crate.png", checker.data(), 8, 8));
    const std::string mtl = "newmtl Crate\nKd 1 1 1\nmap_Kd crate.png\nnewmtl Lid\nKd 0.2 0.5 0.9\n";
    const std::string obj =
        "mtllib crate.mtl\n"
        "v -0.5 0.5 -0.5\nv 0.5 0.5 -0.5\nv 0.5 1.5 -0.5\nv -0.5 1.5 -0.5\n"
        "v -0.5 0.5 0.5\nv 0.5 0.5 0.5\nv 0.5 1.5 0.5\nv -0.5 1.5 0.5\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "o sides\nusemtl Crate\n"
        "f 1/1 2/2 3/3 4/4\nf 6/1 5/2 8/3 7/4\nf 5/1 1/2 4/3 8/4\nf 2/1 6/2 7/3 3/4\n"
        "o lid\nusemtl Lid\nf 4/1 3/2 7/3 8/4\nf 5/1 6/2 2/3 1/4\n";
    WriteBytes(folder + "/crate.mtl", std::vector<OE::Byte>(mtl.begin(), mtl.end()));
    WriteBytes(folder + "/crate.obj", std::vector<OE::Byte>(obj.begin(), obj.end()));
    ASSERT_TRUE(::EditorShot::PrepareImport(EngineName(folder + "/crate.obj"), EngineName(written)));
  }
};

}  // namespace

TEST_F(EditorImportShot, ModelEditorInMeshModeMatchesTheReference) {
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/model_editor_mesh_shot.png"));
  // The selected part's lines (light text on the black views) under the top tabs at the left
  // edge, and nothing light below them.
  auto light = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = 0; x < 200; x++) {
        const uint8_t* px = p.at(x, y);
        n += px[0] > 140 && px[1] > 140 && px[2] > 140 && std::abs(px[0] - px[2]) < 20;
      }
    return n;
  };
  EXPECT_GT(light(36, 124), 200);
  EXPECT_EQ(light(130, 200), 0);
  // The crate is lit by the views' sun as the data browser's preview is: its parts draw in the
  // forward solid pass (without forward techniques they went to the blend list, drawn flat).
  const Mesh& mesh = Edit::ModelEditor.mesh;
  ASSERT_EQ(mesh.parts.count, 2);
  for (Int i = 0; i < mesh.parts.count; i++) EXPECT_NE(mesh.parts[i].forwardSet, nullptr) << i;
  // The program draws the same picture.
  EXPECT_TRUE(ProgramDrawsTheSame("--size 640x480 --import '" + folder + "/crate.obj'", p));
}
