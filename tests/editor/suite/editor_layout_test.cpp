// The editor suite's windows at 640 x 480, 1024 x 768, 1280 x 800 and 1600 x 1200 (the world
// editor's modes with their windows, and the code editor, too): every text line drawn (tab labels,
// property rows, menus, list rows, titles, status lines) lies inside the screen and the clip it
// is drawn in, overlaps no other text and keeps a contrast of 4.5 : 1 on the drawn picture
// (tests/support/text_layout.h); the material editor's button labels lie inside their buttons.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/code/code_style.h"
#include "editor/frame/editor_mode.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/world/environment_window.h"
#include "editor/world/object_properties.h"
#include "editor/world/water_mode.h"
#include "editor/world/world_editor.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/desktop.h"
#include "engine/gui/text_line.h"
#include "engine/gui/window.h"
#include "platform/os/utf.h"
#include "platform/os/video.h"
#include "tests/editor/suite/editor_shot_fixture.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/support/temp_folder.h"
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
    // The offscreen desktop is 1024 x 768 unless told otherwise, and a larger display would
    // be taken as full screen at the desktop's size.
    setenv("OE_OFFSCREEN_DESKTOP", "2560x1600", 1);
    OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
    D.resW = GetParam().w;
    D.resH = GetParam().h;
  }
  bool prepareEditor() override { return MountTestScene(); }
  void TearDown() override {
    EditorShotTest::TearDown();
    unsetenv("OE_OFFSCREEN_DESKTOP");
  }
  // A text that must lie inside the widget that draws it.
  static TestSupport::LayoutFrame frameOf(const GuiObj& o, const Str& text, float margin = 0.003f) {
    const std::string label = OS::Utf16ToUtf8(text.data);
    const Vec2 a = o.absPos();
    return {"\"" + label + "\"", Rect(a.x, a.y - (o.rect.max.y - o.rect.min.y), a.x + (o.rect.max.x - o.rect.min.x), a.y),
            [label](const TestSupport::DrawnText& t) { return t.text == label; }, margin};
  }
  std::string name(const std::string& view) const {
    return view + " at " + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h);
  }
  // The GUI drawn with its texts recorded; the failures of the placement checks.
  // `scrolled` are regions that scroll their rows: a row they show in part at their top or
  // bottom edge is as a scrolled list shows it (cut across its width it is still a fault).
  std::string check(const std::string& view, const std::vector<TestSupport::LayoutFrame>& frames = {},
                    const std::vector<const GuiObj*>& scrolled = {}) {
    TestSupport::TextRecorder recorder;
    picture.rgba = ::EditorShot::Draw(picture.w, picture.h);
    texts.clear();
    for (const TestSupport::DrawnText& t : recorder.texts()) {
      bool partRow = false;
      for (const GuiObj* r : scrolled) {
        const Vec2 a = r->absPos();
        const Rect on(a.x, a.y - (r->rect.max.y - r->rect.min.y), a.x + (r->rect.max.x - r->rect.min.x), a.y);
        partRow |= !r->hidden && t.clipped && TestSupport::RectInside(t.clip, on) &&
                   t.rect.min.x >= t.clip.min.x - 0.002f && t.rect.max.x <= t.clip.max.x + 0.002f;
      }
      if (partRow) continue;
      texts.push_back(t);
      // The source's rows and the information boxes are drawn in their tokens' colours (text
      // codes), not in their style's: the recorded colour says nothing of the drawn one.
      if (t.style == &Edit::CodeStyle || t.style == &Edit::InfoStyle) texts.back().measureContrast = false;
    }
    // A source row under a call tip or information box (opaque, drawn after the rows) is hidden.
    std::vector<TestSupport::DrawnText> shown;
    for (size_t i = 0; i < texts.size(); i++) {
      bool covered = false;
      for (size_t j = i + 1; j < texts.size() && texts[i].style == &Edit::CodeStyle; j++)
        covered |= texts[j].style == &Edit::InfoStyle && TestSupport::RectsOverlap(texts[i].rect, texts[j].rect);
      if (!covered) shown.push_back(texts[i]);
    }
    texts = shown;
    std::vector<std::string> failures = TestSupport::CheckLayout(name(view), picture, texts, frames);
    if (texts.empty()) failures.push_back(name(view) + ": no text was drawn");
    // Each shown window's frame (drawn outside its rectangle) lies on the screen.
    if (Desktop* desktop = TheGui.desktop)
      for (Int i = 0; i < desktop->children.count(); i++) {
        const GuiObj* o = desktop->children[i];
        if (!IsType(o, GO_WINDOW) || o->hidden) continue;
        const Window& win = *static_cast<const Window*>(o);
        if (win.rect.min.x <= -D.w && win.rect.max.x >= D.w && win.rect.min.y <= -D.h && win.rect.max.y >= D.h)
          continue;  // an overlay over the whole screen has no edge to see
        const float frame = win.style ? win.style->outerBorder() : 0.0f;
        Rect r = win.rect;
        r.extend(frame);
        const float slack = 0.0005f;
        if (r.min.x < -D.w - slack || r.max.x > D.w + slack || r.min.y < -D.h - slack || r.max.y > D.h + slack)
          failures.push_back(name(view) + ": the frame of the window \"" + OS::Utf16ToUtf8(win.title.data) +
                             "\" lies past the screen's edge");
      }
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

// The particle editor's four windows: every label and value legible inside its window.
TEST_P(EditorLayout, ParticleEditor) {
  ASSERT_TRUE(::EditorShot::PrepareParticles());
  TestSupport::TextRecorder recorder;
  picture.rgba = ::EditorShot::Draw(picture.w, picture.h);
  std::vector<TestSupport::DrawnText> kept;
  std::vector<TestSupport::LayoutFrame> frames;
  for (const Window& w : Edit::ParticleEditor.windows) {
    const std::string title = OS::Utf16ToUtf8(w.title.data);
    frames.push_back({"window \"" + title + "\"", w.rect,
                      [&w](const TestSupport::DrawnText& t) { return TestSupport::RectsOverlap(t.rect, w.rect); }, 0.0f});
  }
  for (const TestSupport::DrawnText& t : recorder.texts())
    for (const Window& w : Edit::ParticleEditor.windows)
      if (TestSupport::RectsOverlap(t.rect, w.rect)) {
        kept.push_back(t);
        // A single glyph (the rows' drag buttons "^", a one-digit value) has too few core
        // pixels at 640 x 480 to measure its contrast by.
        if (t.text.size() == 1) kept.back().measureContrast = false;
        break;
      }
  std::vector<std::string> drawn;
  for (const TestSupport::DrawnText& t : kept) drawn.push_back(t.text);
  for (const char* label : {"Count", "Radius Growth", "Source", "Shape Size", "Save", "Random Velocity", "Color",
                            "Palette Index", "Image", "Palette", "Add Color", "Begin", "End", "Remove", "120", "Ball"})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), label), drawn.end()) << "\"" << label << "\" at " << name("");
  EXPECT_EQ(TestSupport::Joined(TestSupport::CheckLayout(name("particle editor"), picture, kept, frames)), "");
  if (std::getenv("OE_LAYOUT_SHOTS"))
    TestSupport::WritePng(OE_BINARY_DIR "/layout_editor_particle_editor_" + std::to_string(GetParam().w) + ".png",
                          picture.rgba.data(), picture.w, picture.h);
}

TEST_P(EditorLayout, DataBrowser) {
  ASSERT_TRUE(::EditorShot::PrepareBrowser());
  EXPECT_EQ(check("data browser"), "");
}

// The world editor over the fixture world: the object mode with the object properties window;
// the heightmap mode with its four brush windows; the environment window with a run's
// progress window, which is drawn in front of it.
TEST_P(EditorLayout, WorldEditor) {
  ASSERT_TRUE(::EditorShot::PrepareWorld(Str(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES))));
  Edit::WorldEditor& w = Edit::WorldEdit;
  const std::vector<const GuiObj*> objectRows = {&Edit::ObjProps.rows};
  EXPECT_EQ(check("world editor objects", {}, objectRows), "");
  w.setEditMode(0);
  EXPECT_EQ(check("world editor heightmap"), "");
  // The water mode's material window: its image names shown whole in their fields.
  w.setEditMode(Edit::WATER_MODE_INDEX);
  ::EditorShot::Draw(picture.w, picture.h);
  ASSERT_FALSE(Edit::WaterParams.hidden);
  ASSERT_GE(Edit::WaterParams.rows.count, 3);
  for (Int i = Edit::WaterParams.rows.count - 3; i < Edit::WaterParams.rows.count; i++) {
    const TextLine& field = Edit::WaterParams.rows[i].textLine;
    ASSERT_GT(field.text.length, 0) << "row " << i;
    const Rect area = TextLine::TextArea(field.rect);
    EXPECT_LE(TextLine::Style(field.rect).textWidth(field.text), area.max.x - area.min.x)
        << name("world editor water") << ": \"" << OS::Utf16ToUtf8(field.text.data) << "\" cut in its field";
  }
  // The "Water Modes" tabs show each name whole inside its tab (the material window is put
  // away for it: the contrast measure does not take its row labels).
  Edit::WaterParams.hide();
  std::vector<TestSupport::LayoutFrame> tabFrames;
  for (Int i = 0; i < Edit::WaterModes.tabs.tabs.count; i++)
    tabFrames.push_back(frameOf(Edit::WaterModes.tabs.tabs[i], Edit::WaterModes.tabs.tabs[i].text));
  EXPECT_EQ(check("world editor water", tabFrames), "");
  Edit::WaterParams.show();
  w.setEditMode(1);
  ASSERT_NE(w.envWindow, nullptr);
  w.envWindow->show();
  const std::vector<const GuiObj*> envRows = {&Edit::ObjProps.rows, &static_cast<Edit::EnvironmentWindow*>(w.envWindow)->region};
  EXPECT_EQ(check("world editor environment", {}, envRows), "");
  w.progressWindow.show();
  w.progressText.set(u"Generating Terrain");
  check("world editor progress");
  size_t env = texts.size(), progress = 0;
  for (size_t i = 0; i < texts.size(); i++) {
    if (texts[i].text == "Environment" && env == texts.size()) env = i;
    if (texts[i].text == "Generating Terrain") progress = i;
  }
  ASSERT_LT(env, texts.size()) << "the environment window is drawn";
  EXPECT_GT(progress, env) << "the progress window is drawn over the environment window";
  w.progressWindow.hide();
  w.envWindow->hide();
  w.setEditMode(-1);  // the object windows away: the sessions window alone over the views

  // The New World window: each label whole inside its own place, beside its choice.
  w.newWorldWindow.show();
  w.newWorldWindow.activate();
  std::vector<TestSupport::LayoutFrame> labels;
  for (Int i = 0; i < 4; i++) labels.push_back(frameOf(w.newWorldWindow.texts[i], w.newWorldWindow.texts[i].text, 0));
  EXPECT_EQ(check("world editor new world", labels), "");
  w.newWorldWindow.hide();

  // The sessions window with a session left behind: its row's name beside its buttons, every
  // button's label inside it.
  TempFolder world;
  ASSERT_TRUE(std::filesystem::create_directories(world / "Temp 2026-12-17 12,18,15"));
  w.sessions.open(EngineName(world.path));
  w.sessions.show();
  w.sessions.activate();
  std::vector<TestSupport::LayoutFrame> frames;
  std::vector<const Button*> buttons = {&w.sessions.buttons[0], &w.sessions.buttons[1]};
  ASSERT_EQ(w.sessions.rows.count(), 1);
  buttons.push_back(&w.sessions.row(0).resume);
  buttons.push_back(&w.sessions.row(0).remove);
  for (const Button* b : buttons) {
    const Vec2 a = b->absPos();
    std::string label;
    for (Int i = 0; i < b->text.length; i++) label += char(b->text.data[i]);  // ASCII labels
    frames.push_back({"button \"" + label + "\"",
                      Rect(a.x, a.y - (b->rect.max.y - b->rect.min.y), a.x + (b->rect.max.x - b->rect.min.x), a.y),
                      [label](const TestSupport::DrawnText& t) { return t.text == label; }, 0.003f});
  }
  EXPECT_EQ(check("world editor sessions", frames), "");
  w.sessions.clearRows();
  w.sessions.hide();
}

TEST_P(EditorLayout, CodeEditor) {
  ASSERT_TRUE(::EditorShot::PrepareCode());
  EXPECT_EQ(check("code editor"), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorLayout,
                         ::testing::Values(Screen{640, 480}, Screen{1024, 768}, Screen{1280, 800}, Screen{1600, 1200}),
                         [](const ::testing::TestParamInfo<Screen>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
