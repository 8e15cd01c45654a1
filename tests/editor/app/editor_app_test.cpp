// The editor program: its command line, its settings file, and what it opens by type.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "editor/app/editor_app.h"
#include "editor/app/quit_prompt.h"
#include "editor/code/code_editor.h"
#include "editor/code/source.h"
#include "editor/assets/data_browser.h"
#include "editor/assets/model_editor.h"
#include "editor/world/world_editor.h"
#include "engine/app/draw_batch.h"
#include "engine/render/renderer.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/text_layout.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/support/temp_folder.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::string Narrow(const Str& s) {
  const NarrowStr n(s.length ? s.data : u"");
  return n.data ? std::string(n.data) : std::string();
}

// Every file below a folder: its path from there and its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().string().substr(folder.size())] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

}  // namespace

TEST(EditorCommandLine, OptionsAndOnePath) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    const char *data, *open;
    Int w, h;
  } cases[] = {
      {{"oe_editor"}, true, "", "", 0, 0},
      {{"oe_editor", "World/Savanna"}, true, "", "/start/World/Savanna", 0, 0},
      {{"oe_editor", "--data", "d", "--size", "1280x800", "/abs/a.mesh"}, true, "/start/d", "/abs/a.mesh", 1280, 800},
      {{"oe_editor", "--size", "100x800"}, false, "", "", 0, 0},
      {{"oe_editor", "--size", "1280x"}, false, "", "", 0, 0},
      {{"oe_editor", "--data"}, false, "", "", 0, 0},
      {{"oe_editor", "--what"}, false, "", "", 0, 0},
      {{"oe_editor", "a", "b"}, false, "", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
    EditorStart s;
    s.startFolder = u"/start";
    Str error;
    ASSERT_EQ(ParseEditorCommandLine(int(c.args.size()), c.args.data(), s, error), c.ok);
    if (!c.ok) {
      EXPECT_GT(error.length, 0);
      continue;
    }
    EXPECT_EQ(Narrow(s.dataFolder), c.data);
    EXPECT_EQ(Narrow(s.open), c.open);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
  }
}

// Written and read back whole; a damaged file gives what it can and never a bad size; a
// missing folder is made.
TEST(EditorSettingsFile, RoundTripAndDamage) {
  TempFolder dir;
  const Str path = EngineName(dir / "User/Savanora/Editor.dat");
  EditorSettings s;
  s.dataFolder = u"/data/\u0141\u00f3d\u017a and spaces";
  s.width = 1600;
  s.height = 1200;
  s.syncAddress = u"127.0.0.1:17230";
  s.syncName = u"Ann";
  s.syncWorld = u"World/Savanna";
  ASSERT_TRUE(SaveEditorSettings(path, s));
  EditorSettings back;
  ASSERT_TRUE(LoadEditorSettings(path, back));
  EXPECT_TRUE(back == s) << Narrow(back.dataFolder);
  EXPECT_FALSE(std::filesystem::exists(dir / "User/Savanora/Editor.dat.tmp"));

  const char* damaged[] = {
      "WindowWidth = 99999999\nWindowHeight = -5\nServerAddress = \"10.0.0.1:1\"\n",
      "Junk junk = = \"\nServerAddress = \"10.0.0.1:1\"\nWindowWidth",
      "ServerAddress = \"10.0.0.1:1\"\nWindowWidth = 12\n\xff\xfe\x00",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    std::ofstream(dir / "damaged.dat", std::ios::binary) << text;
    EditorSettings d;
    d.width = d.height = 7;  // values the file does not name stay
    ASSERT_TRUE(LoadEditorSettings(EngineName(dir / "damaged.dat"), d));
    EXPECT_EQ(Narrow(d.syncAddress), "10.0.0.1:1");
    EXPECT_TRUE(d.width == 0 || d.width == 7);
    EXPECT_TRUE(d.height == 0 || d.height == 7);
  }
  // A value a line cannot hold is not kept, and spoils nothing after it.
  s.syncName = u"Ann \"the\" admin";
  ASSERT_TRUE(SaveEditorSettings(path, s));
  ASSERT_TRUE(LoadEditorSettings(path, back));
  EXPECT_EQ(back.syncName.length, 0);
  EXPECT_EQ(Narrow(back.syncWorld), "World/Savanna");

  EditorSettings none;
  EXPECT_FALSE(LoadEditorSettings(EngineName(dir / "missing.dat"), none));
}

namespace {

class EditorAppTest : public EditorDisplayTest {
 protected:
  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    TheEditorStart = EditorStart();
    TheEditorStart.settingsPath = EngineName(dir / "Editor.dat");
    TheEditorSettings = EditorSettings();
  }
  void TearDown() override {
    WorldEdit.setFolders(Str(), Str());
    WorldEdit.sessions.hide();
    SetMode(-1);
    TheEditorStart = EditorStart();
    EditorDisplayTest::TearDown();
  }
  // The fixture world copied into the test's folder: opening it makes its session there. Only
  // its "Edit" folder: a session an editor run over the fixture left would ask to be resumed.
  Str world() {
    std::filesystem::create_directories(dir / "World/Savanna");
    std::filesystem::copy(std::string(OE_EDITOR_FIXTURES) + "/World/Savanna/Edit", dir / "World/Savanna/Edit",
                          std::filesystem::copy_options::recursive);
    return EngineName(dir / "World/Savanna");
  }
};

}  // namespace

// A world folder goes to the world editor, another folder and a file of no editor to the data
// browser, a mesh to the model editor; a name that is not there shows the data folder and says
// so in a message naming it. What opens says nothing.
TEST_F(EditorAppTest, OpensWhatItIsGivenByType) {
  const Str w = world();
  OpenGiven(w);
  EXPECT_EQ(CurrentMode(), 2);
  EXPECT_EQ(Narrow(WorldEdit.worldFolder), Narrow(w));
  EXPECT_EQ(Narrow(DataBrowser.folder), dir.path) << "the browser's tab lists the data folder";
  SetMode(-1);

  std::filesystem::create_directories(dir / "Notes");
  std::ofstream(dir / "Notes/read.txt") << "text";
  OpenGiven(EngineName(dir / "Notes"));
  EXPECT_EQ(CurrentMode(), 0);
  EXPECT_EQ(Narrow(DataBrowser.folder), dir / "Notes");
  SetMode(-1);
  OpenGiven(EngineName(dir / "Notes/read.txt"));
  EXPECT_EQ(CurrentMode(), 0);
  const List<DataBrowserClass::File>& list = DataBrowser.lists[LIST_FOLDER];
  ASSERT_GE(list.cursor, 0);
  EXPECT_EQ(Narrow(DataBrowser.files[LIST_FOLDER][list.cursor].name), "read.txt");
  SetMode(-1);

  SetDataFolder(EngineName(OE_EDITOR_FIXTURES));  // the mesh's material is named from there
  OpenGiven(EngineName(std::string(OE_EDITOR_FIXTURES) + "/Mesh/Box.mesh"));
  EXPECT_EQ(CurrentMode(), 1);
  EXPECT_GT(ModelEditor.mesh.parts.count, 0);
  SetMode(-1);
  SetDataFolder(EngineName(dir.path));

  EXPECT_EQ(TheGui.msgBoxes(), 0);
  OpenGiven(EngineName(dir / "World/Savana"));
  EXPECT_EQ(CurrentMode(), 0);
  EXPECT_EQ(Narrow(DataBrowser.folder), dir.path);
  ASSERT_EQ(TheGui.msgBoxes(), 1) << "a world that is not there is said";
  const std::string said = Narrow(TheGui.msgBoxAt(0)->message.text);
  EXPECT_NE(said.find(dir / "World/Savana"), std::string::npos) << said;
  EXPECT_NE(said.find("does not exist"), std::string::npos) << said;
}

// The address typed into the synchronisation window is written to the settings file and put
// back into the window at the next start.
TEST_F(EditorAppTest, TypedServerAddressIsKept) {
  SettingsToSuite(TheEditorSettings);
  WorldEdit.syncConnect.lines[0].set(u"127.0.0.1:17231");
  ASSERT_TRUE(EditorKeepSettings());
  EditorSettings read;
  ASSERT_TRUE(LoadEditorSettings(TheEditorStart.settingsPath, read));
  EXPECT_EQ(Narrow(read.syncAddress), "127.0.0.1:17231");
  EXPECT_EQ(Narrow(read.dataFolder), dir.path);

  WorldEdit.syncConnect.lines[0].set(Str());
  SettingsToSuite(read);
  EXPECT_EQ(Narrow(WorldEdit.syncConnect.lines[0].text), "127.0.0.1:17231");
}

// Closing the program with a code editor source changed and not saved asks first: Cancel goes
// on, "Save All and Quit" writes the source and ends; with nothing changed it ends at once.
TEST_F(EditorAppTest, QuittingWithUnsavedSourcesAsks) {
  CodeEditor.data_loaded = true;  // its data file is not what this checks
  TheQuitPrompt.create();
  TheApp.closeCallback = EditorCloseRequest;
  const std::string path = dir / "Park.ov";
  std::ofstream(path) << "int visitors;\n";
  ASSERT_TRUE(CodeEditor.openSource(EngineName(path), true, false));
  Source& s = *CodeEditor.cur;
  s.cursor = VecI2(0, 0);
  s.deleteForward();  // "nt visitors;"
  ASSERT_TRUE(s.changed());

  TheApp.closed = false;
  TheApp.close();
  EXPECT_FALSE(TheApp.closed) << "asked first";
  EXPECT_FALSE(TheQuitPrompt.hidden);
  EXPECT_NE(Narrow(TheQuitPrompt.message.text).find("Park.ov"), std::string::npos);
  {
    // Each button's label drawn inside its button (the first two ran into each other).
    TestSupport::TextRecorder recorder;
    D.beginScene();
    TheGui.draw();
    D.endScene();
    for (const Button* b : {&TheQuitPrompt.saveAll, &TheQuitPrompt.discard, &TheQuitPrompt.cancel}) {
      const std::string label = Narrow(b->text);
      const Vec2 a = b->absPos();
      const Rect on(a.x, a.y - (b->rect.max.y - b->rect.min.y), a.x + (b->rect.max.x - b->rect.min.x), a.y);
      int drawn = 0;
      for (const TestSupport::DrawnText& t : recorder.texts())
        if (t.text == label) {
          drawn++;
          EXPECT_TRUE(TestSupport::RectInside(t.rect, on)) << label;
        }
      EXPECT_EQ(drawn, 1) << label;
      EXPECT_LE(on.max.x, D.w);
      EXPECT_GE(on.min.x, -D.w);
    }
  }
  TheQuitPrompt.cancel.push();
  TheGui.update();
  EXPECT_TRUE(TheQuitPrompt.hidden);
  EXPECT_FALSE(TheApp.closed);

  TheApp.close();
  TheQuitPrompt.saveAll.push();
  TheGui.update();
  EXPECT_TRUE(TheApp.closed);
  EXPECT_FALSE(s.changed());
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.substr(0, 12), "nt visitors;");

  TheApp.closed = false;
  TheApp.close();
  EXPECT_TRUE(TheApp.closed) << "nothing unsaved: no question";
  TheApp.closed = false;
  TheApp.closeCallback = nullptr;
  CodeEditor.closeSource(s);
  TheQuitPrompt.del();
}

// Closing the program with world changes not saved asks first, naming the world, and the
// session folder stays until the answer: Cancel goes on, "Quit Without Saving" ends and leaves
// the world's folder as it was, "Save All and Quit" saves the world and ends. Opened and left
// as it was, or after a save, the world asks nothing; what a synchronisation put into the
// session counts as a change too.
TEST_F(EditorAppTest, QuittingWithWorldChangesAsks) {
  TheQuitPrompt.create();
  TheApp.closeCallback = EditorCloseRequest;
  const Str w = world();
  SetDataFolder(EngineName(OE_EDITOR_FIXTURES));  // the areas' materials are named from there
  OpenGiven(w);
  ASSERT_EQ(CurrentMode(), 2);
  const std::string temp = Narrow(WorldEdit.tempFolder), edit = Narrow(WorldEdit.editFolder);
  ASSERT_TRUE(std::filesystem::is_directory(temp));
  _Memc<VecI2> areas;
  WorldEdit.listAreas(areas);
  ASSERT_GT(areas.count, 0);
  auto close = [] {
    TheApp.closed = false;
    TheApp.close();
    TheGui.update();
  };

  for (Int i = 0; i < areas.count; i++) ASSERT_TRUE(WorldEdit.areaGet(areas[i])->load());
  close();
  EXPECT_TRUE(TheApp.closed) << "opened and loaded, nothing changed: no question";

  ASSERT_GT(WorldEdit.worldObjects.count(), 0);
  WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects[0]);
  const Vec was = o.matrix.pos;
  o.setPosition(was + Vec(0.5f, 0, 0));
  const auto before = Tree(edit);
  close();
  EXPECT_FALSE(TheApp.closed) << "asked first";
  EXPECT_FALSE(TheQuitPrompt.hidden);
  EXPECT_NE(Narrow(TheQuitPrompt.message.text).find("\"Savanna\""), std::string::npos) << Narrow(TheQuitPrompt.message.text);
  TheQuitPrompt.cancel.push();
  TheGui.update();
  EXPECT_TRUE(TheQuitPrompt.hidden);
  EXPECT_FALSE(TheApp.closed);
  EXPECT_TRUE(std::filesystem::is_directory(temp)) << "the session stays";

  close();
  TheQuitPrompt.discard.push();
  TheGui.update();
  EXPECT_TRUE(TheApp.closed);
  EXPECT_EQ(Tree(edit), before) << "quit without saving: the world's folder as it was";

  close();
  ASSERT_FALSE(TheApp.closed) << "still changed";
  TheQuitPrompt.saveAll.push();
  TheGui.update();
  EXPECT_TRUE(TheApp.closed);
  EXPECT_NE(Tree(edit), before) << "saved";
  close();
  EXPECT_TRUE(TheApp.closed) << "saved: no question";

  // A file brought by a synchronisation after the save.
  const std::string brought = temp + "/Area/9, 9";
  std::filesystem::copy_file(edit + "/Area/" + std::to_string(areas[0].x) + ", " + std::to_string(areas[0].y), brought);
  close();
  EXPECT_FALSE(TheApp.closed) << "a synchronised area not saved";
  TheQuitPrompt.discard.push();
  TheGui.update();

  // A new world: empty, nothing to lose; with an area, asked about by a name that says so.
  WorldEdit.newWorld(64, 64, 32);
  close();
  EXPECT_TRUE(TheApp.closed);
  WorldEdit.areaGet(VecI2(0, 0))->changed(false, nullptr);
  close();
  EXPECT_FALSE(TheApp.closed);
  EXPECT_NE(Narrow(TheQuitPrompt.message.text).find("new world"), std::string::npos);
  TheQuitPrompt.hide();

  TheApp.closed = false;
  TheApp.closeCallback = nullptr;
  WorldEdit.del();
  TheQuitPrompt.del();
  SetDataFolder(EngineName(dir.path));
}

namespace {

class SmallScreenTitles : public EditorAppTest {
 protected:
  void prepare() override {
    D.resW = 640;
    D.resH = 480;
  }
};

}  // namespace

// At 640 x 480 the file dialog's and the "Unsaved Changes" window's titles are drawn legible on
// their bars (they were 6 to 8 pixels of grey on blue): letters at least 9 pixels tall with a
// contrast of 4.5 : 1. Every window the suite puts on the desktop has a bar of 16 pixels or
// more (the object list's was 11) and lies on the screen; the two windows grown for their bars
// keep their contents inside them.
TEST_F(SmallScreenTitles, FileDialogAndQuitPromptTitlesAreReadable) {
  TheQuitPrompt.create();
  ASSERT_NE(TheGui.desktop, nullptr);
  for (Int i = 0; i < TheGui.desktop->children.count(); i++) {
    const GuiObj* o = TheGui.desktop->children[i];
    if (!IsType(o, GO_WINDOW)) continue;
    const Window& win = *static_cast<const Window*>(o);
    if (!win.barVisible) continue;
    EXPECT_GE(win.barHeight * D.resH / (2 * D.h), 16.0f) << Narrow(win.title);
    EXPECT_GE(win.rect.min.y, -D.h - 0.001f) << Narrow(win.title);
    EXPECT_LE(win.rect.max.y, D.h + 0.001f) << Narrow(win.title);
  }

  WindowIO& dialog = CodeEditor.io_source;
  dialog.load();
  TheQuitPrompt.ask(u"Park.ov", Str());
  struct Shown {
    Window* window;
    std::string title;
  };
  for (const Shown& s : {Shown{&dialog, Narrow(dialog.title)}, Shown{&TheQuitPrompt, "Unsaved Changes"}}) {
    SCOPED_TRACE(s.title);
    for (Window* other : {static_cast<Window*>(&dialog), static_cast<Window*>(&TheQuitPrompt)})
      if (other != s.window) other->hide();
    s.window->show();
    s.window->activate();
    TestSupport::TextRecorder recorder;
    D.clear(Color(96, 104, 112, 255));
    D.alpha(ALPHA_BLEND);
    TheGui.draw();
    TheDrawBatch.end();
    const TestSupport::Picture picture = TestSupport::ReadPicture(TheRenderer.backBuffer.surface);
    ASSERT_EQ(picture.h, 480);
    std::vector<TestSupport::DrawnText> titles;
    for (const TestSupport::DrawnText& t : recorder.texts())
      if (t.text == s.title) titles.push_back(t);
    ASSERT_EQ(titles.size(), 1u);
    const TestSupport::TextMeasure m = TestSupport::MeasureText(picture, titles[0]);
    EXPECT_GE(m.height, 9) << "pixels of the title's letters";
    EXPECT_GE(m.contrast, 4.5);
    EXPECT_EQ(TestSupport::Joined(TestSupport::CheckLayout("title of " + s.title, picture, titles)), "");
    // The window's contents lie below the bar, inside the window.
    const float clientHigh = s.window->client.max.y - s.window->client.min.y;
    for (Int i = 0; i < s.window->children.count(); i++) {
      const GuiObj* c = s.window->children[i];
      if (c->hidden) continue;
      EXPECT_LE(c->rect.max.y, 0.001f) << i;
      EXPECT_GE(c->rect.min.y, -clientHigh - 0.001f) << i;
    }
  }
  TheQuitPrompt.hide();
  dialog.hide();
  TheQuitPrompt.del();
}
