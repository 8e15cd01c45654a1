// The editor suite's windows at 640 x 480 and 1024 x 768: every text line drawn (tab labels,
// property rows, menus, list rows, titles, status lines) lies inside the screen and the clip it
// is drawn in, overlaps no other text and keeps a contrast of 4.5 : 1 on the drawn picture
// (tests/support/text_layout.h); the material editor's button labels lie inside their buttons.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/frame/editor_mode.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/model_editor.h"
#include "tests/editor/suite/editor_shot_fixture.h"
#include "tests/support/text_layout.h"

using namespace OE;

namespace {

struct Screen {
  int w, h;
};

class EditorLayout : public EditorShotTest, public ::testing::WithParamInterface<Screen> {
 protected:
  TestSupport::Picture picture;
  std::vector<TestSupport::DrawnText> texts;

  void prepare() override {
    D.resW = GetParam().w;
    D.resH = GetParam().h;
  }
  bool prepareEditor() override { return MountTestScene(); }
  std::string name(const std::string& view) const {
    return view + " at " + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h);
  }
  // The GUI drawn with its texts recorded; the failures of the placement checks.
  std::string check(const std::string& view, const std::vector<TestSupport::LayoutFrame>& frames = {}) {
    TestSupport::TextRecorder recorder;
    picture.rgba = ::EditorShot::Draw(picture.w, picture.h);
    texts = recorder.texts();
    std::vector<std::string> failures = TestSupport::CheckLayout(name(view), picture, texts, frames);
    if (texts.empty()) failures.push_back(name(view) + ": no text was drawn");
    if (std::getenv("OE_LAYOUT_SHOTS")) {
      std::string file = OE_BINARY_DIR "/layout_editor_" + view + "_" + std::to_string(GetParam().w) + ".png";
      for (char& c : file)
        if (c == ' ') c = '_';
      TestSupport::WritePng(file, picture.rgba.data(), picture.w, picture.h);
    }
    return TestSupport::Joined(failures);
  }
};

}  // namespace

TEST_P(EditorLayout, ModelEditor) {
  ASSERT_TRUE(::EditorShot::Prepare());
  EXPECT_EQ(check("model editor"), "");
  // Every tab row's labels, and the highlighted event's name, drawn and legible.
  std::vector<std::string> wanted = {"Browser", "Model", "World",     "Gui",         "Code",     "Mesh",     "Skeleton",
                                     "Animation", "Physics", "Particle", "Destructible", "Orientation", "Rotation", "Position",
                                     "Scale",   "Roar"};
  std::vector<TestSupport::DrawnText> kept;
  for (const TestSupport::DrawnText& t : texts)
    for (const std::string& w : wanted)
      if (t.text == w) kept.push_back(t);
  std::vector<std::string> drawn;
  for (const TestSupport::DrawnText& t : kept) drawn.push_back(t.text);
  for (const std::string& w : wanted)
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), w), drawn.end()) << "\"" << w << "\" is not drawn at " << name("");
  EXPECT_EQ(TestSupport::Joined(TestSupport::CheckLayout(name("model editor"), picture, kept)), "");
}

TEST_P(EditorLayout, MaterialEditor) {
  ASSERT_TRUE(::EditorShot::PrepareMaterial());
  std::vector<TestSupport::LayoutFrame> frames;
  for (const Button& b : Edit::MaterialEditor.buttons) {
    const Vec2 a = b.absPos();
    std::string label;
    for (Int i = 0; i < b.text.length; i++) label += char(b.text.data[i]);  // ASCII labels
    frames.push_back({"button \"" + label + "\"",
                      Rect(a.x, a.y - (b.rect.max.y - b.rect.min.y), a.x + (b.rect.max.x - b.rect.min.x), a.y),
                      [label](const TestSupport::DrawnText& t) { return t.text == label; }, 0.003f});
  }
  EXPECT_EQ(check("material editor", frames), "");
}

TEST_P(EditorLayout, GuiEditor) {
  ASSERT_TRUE(::EditorShot::PrepareGuiEditor());
  EXPECT_EQ(check("gui editor"), "");
}

TEST_P(EditorLayout, DataBrowser) {
  ASSERT_TRUE(::EditorShot::PrepareBrowser());
  EXPECT_EQ(check("data browser"), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorLayout, ::testing::Values(Screen{640, 480}, Screen{1024, 768}),
                         [](const ::testing::TestParamInfo<Screen>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
