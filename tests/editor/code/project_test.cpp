// Projects, settings and the small windows of the code editor: project files read and written,
// the sources kept in step, renaming items, the settings grammar and file, Visual Studio
// detection, and the go-to-line window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "code_editor_fixture.h"
#include "code_fixture.h"
#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "engine/app/keyboard.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/xml.h"
#include "engine/graphics/text_style.h"
#include "platform/os/key_codes.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Narrow;
using CodeTest::ReadText;
using CodeTest::WriteText;
using Filter = CodeEditorClass::Filter;

namespace {

// UTF-16 with its mark, as the editor writes project files.
std::string Utf16(const std::string& ascii) {
  std::string r = "\xff\xfe";
  for (char c : ascii) {
    r += c;
    r += '\0';
  }
  return r;
}

class ProjectTest : public CodeEditorFilesTest {
 protected:
  void TearDown() override {
    CodeEditorFilesTest::TearDown();
    SuggestionHistory.clear();
  }
  // Paths as the editor keeps them (backslashes) against the test's.
  static bool Same(const Str& a, const Str& b) { return EqualPath(a.data, b.data); }
  static Filter* Root() { return CodeEditor.findProjectRoot(); }
};

TEST_F(ProjectTest, ProjectFileNamesRelativeAbsoluteAndOtherRootsIgnored) {
  FolderCreate(EngineName(dir / "sub"));
  file("sub/rel.h");
  TempFolder other;
  WriteText(other / "abs.h", "int y;\n");
  const std::string abs = other / "abs.h";
  const std::string xml = "<Library Name=\"Lib\"><File Name=\"lib.h\"/></Library>"
                          "<APPLICATION Name=\"C:\\\\Games\\\\Game\">"
                          "<Folder Name=\"Code\" opened=\"1\"><File Name=\"sub\\rel.h\"/><File Name=\"" + abs + "\"/>"
                          "<File Name=\"D:\\x\\drive.h\"/><File Name=\"\\\\server\\share\\net.h\"/><File/></Folder>"
                          "<Folder Name=\"Closed\" opened=\"0\"><File Name=\"c.h\"/></Folder>"
                          "</APPLICATION>";
  WriteText(dir / "game.ovproj", Utf16(xml));
  CodeEditor.loadProject(EngineName(dir / "game.ovproj"));
  ASSERT_EQ(CodeEditor.items.count(), 1);  // the Library root is not read
  Filter* root = Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(Narrow(root->name), "Game");
  ASSERT_EQ(root->childCount(), 2);
  // The list's order: "Closed" before "Code", files by name.
  const Filter& code = root->child(1);
  EXPECT_TRUE(code.expanded);
  EXPECT_FALSE(root->child(0).expanded);
  ASSERT_EQ(code.childCount(), 4);
  std::vector<std::string> paths;
  for (Int i = 0; i < 4; i++) paths.push_back(Narrow(code.child(i).path));
  std::sort(paths.begin(), paths.end());
  const std::vector<std::string> expected = {abs, "D:\\x\\drive.h", Narrow(EngineName(dir.path)) + "\\sub\\rel.h",
                                             "\\\\server\\share\\net.h"};
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(paths, sorted);
  // The readable files became project sources.
  ASSERT_EQ(CodeEditor.sourceCount(), 2);
  for (Int i = 0; i < 2; i++) EXPECT_TRUE(CodeEditor.source(i).in_project);
  EXPECT_EQ(Narrow(CodeEditor.title()), " - Project: game.ovproj");
  // The list: every item a row, a closed folder's file there but not shown; folders before
  // files, each sorted by name.
  EXPECT_EQ(CodeEditor.item_list.elms, 8);
  EXPECT_EQ(CodeEditor.item_list.visibleElms, 7);
  EXPECT_EQ(Narrow(root->child(0).name), "Closed");
  EXPECT_EQ(Narrow(root->child(1).child(0).name), "abs.h");
}

TEST_F(ProjectTest, SavedProjectsKeepInsideNamesRelativeAndOthersFull) {
  const Str inside = file("in.h");
  CodeEditor.setProject(EngineName(dir / "p.ovproj"));
  Filter& root = *static_cast<Filter*>(CodeEditor.items.addNew());
  root.setProject(u"App");
  Filter& folder = root.addChild().setFolder(u"Src");
  folder.expanded = true;
  folder.addChild().setFile(inside, false);
  folder.addChild().setFile(u"/elsewhere/out.h", false);
  Filter& builtin = *static_cast<Filter*>(CodeEditor.items.addNew());
  builtin.builtin = true;
  builtin.type = 1;
  builtin.name = u"Library";
  ASSERT_TRUE(CodeEditor.saveProject(EngineName(dir / "p.ovproj")));
  const std::string bytes = ReadText(dir / "p.ovproj");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe");
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  EXPECT_NE(text.find("<Application Name=\"App\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<Folder Name=\"Src\" opened=\"1\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<File Name=\"in.h\""), std::string::npos) << text;
  EXPECT_NE(text.find("<File Name=\"/elsewhere/out.h\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Library"), std::string::npos) << text;
  // Read back: the same tree.
  CodeEditor.loadProject(EngineName(dir / "p.ovproj"));
  ASSERT_TRUE(Root());
  ASSERT_EQ(Root()->childCount(), 1);
  EXPECT_TRUE(Same(Root()->child(0).child(0).path, inside));
}

TEST_F(ProjectTest, ClosingAProjectKeepsOpenedAndBuiltinSources) {
  const Str a = file("a.h"), b = file("b.h");
  WriteText(dir / "p.ovproj", Utf16("<Application><File Name=\"a.h\"/><File Name=\"b.h\"/></Application>"));
  CodeEditor.loadProject(EngineName(dir / "p.ovproj"));
  ASSERT_EQ(CodeEditor.sourceCount(), 2);
  ASSERT_TRUE(CodeEditor.openSource(a, false, false));
  CodeEditor.loadProject(Str());
  EXPECT_EQ(CodeEditor.items.count(), 0);
  ASSERT_EQ(CodeEditor.sourceCount(), 1);
  EXPECT_EQ(CodeEditor.cur, &CodeEditor.source(0));
  EXPECT_FALSE(CodeEditor.cur->in_project);
  EXPECT_EQ(Narrow(CodeEditor.title()).find("Project"), std::string::npos);
  // A project that does not load: a message, the sources and the project stay.
  CodeEditor.loadProject(EngineName(dir / "missing.ovproj"));
  EXPECT_EQ(LastMessage(), "Error: Error loading \"" + Narrow(EngineName(dir / "missing.ovproj")) + "\" project.");
  EXPECT_EQ(CodeEditor.sourceCount(), 1);
  (void)b;
}

TEST_F(ProjectTest, RenamingAnItem) {
  const Str a = file("a.h");
  file("taken.h");
  WriteText(dir / "p.ovproj", Utf16("<Application><File Name=\"a.h\"/><File Name=\"taken.h\"/></Application>"));
  CodeEditor.loadProject(EngineName(dir / "p.ovproj"));
  Filter& item = Root()->child(0);
  CodeEditor.rename_id = item.id;
  // Only the letter case: nothing.
  CodeEditor.renameItem(u"A.H");
  EXPECT_EQ(Narrow(item.name), "a.h");
  // Onto an existing file: refused with the message.
  CodeEditor.renameItem(u"taken.h");
  EXPECT_NE(LastMessage().find("File already exists!"), std::string::npos);
  EXPECT_TRUE(Same(item.path, a));
  // "<" and ">" go; the file, the source and the project follow.
  CodeEditor.renameItem(u"<b>.h");
  const std::string renamed = dir / "b.h";
  EXPECT_EQ(Narrow(item.name), "b.h");
  EXPECT_TRUE(Same(item.path, EngineName(renamed)));
  EXPECT_EQ(ReadText(renamed), "int x;\n");
  EXPECT_TRUE(CodeEditor.findSource(EngineName(renamed)));
  EXPECT_NE(ReadText(dir / "p.ovproj").find(std::string("b\0.\0h\0", 6)), std::string::npos);
}

// The project panel at work: a double click closes and opens a branch of the tree and opens a
// file in it, F2 (or "CE Edit/Rename") opens the rename window on the item at the cursor with
// its name selected, the renamed item keeps the cursor, and the file dialogs start in the
// project's folder, else in the data folder.
TEST_F(ProjectTest, TreeOpensFilesRenamesItemsAndDialogsStartInTheProjectsFolder) {
  auto choose = [](const char16_t* element, const char16_t* item) {
    CMenuItem* it = MainMenu.elms[MainMenu.element(element)].menu.item(Str(item));
    ASSERT_TRUE(it && it->userFunc) << Narrow(Str(item));
    it->userFunc(it->user);
  };
  SetDataFolder(EngineName(dir.path));
  choose(u"CE File", u"Open");
  EXPECT_TRUE(Same(CodeEditor.io_source.folder, EngineName(dir.path + "/"))) << "the data folder without a project";
  CodeEditor.io_source.hide();

  FolderCreate(EngineName(dir / "game"));
  const Str a = file("game/a.h");
  WriteText(dir / "game/p.ovproj", Utf16("<Application Name=\"Game\"><File Name=\"a.h\"/></Application>"));
  CodeEditor.loadProject(EngineName(dir / "game/p.ovproj"));
  MainMenu.set(u"CE View/Project", true, true);
  SetMode(4);
  GuiFrame();
  ASSERT_FALSE(CodeEditor.project_region.hidden);
  choose(u"CE File", u"Open");
  EXPECT_TRUE(Same(CodeEditor.io_source.folder, EngineName(dir.path + "/game/"))) << "the project's folder";
  CodeEditor.io_source.hide();
  choose(u"CE File", u"Open Project");
  EXPECT_TRUE(Same(CodeEditor.io_project.folder, EngineName(dir.path + "/game/")));
  CodeEditor.io_project.hide();

  // A double click on a row, as a person gives it: two pushes a moment apart.
  List<Filter>& list = CodeEditor.item_list;
  auto doubleClick = [&](const char* name) {
    Int row = -1;
    for (Int r = 0; r < list.visibleElms; r++)
      if (Narrow(list.visToData(r)->name) == name) row = r;
    ASSERT_GE(row, 0) << name << " is not shown";
    const Vec2 at(list.absPos().x + 0.1f, list.absPos().y - list.headerSpace() - (float(row) + 0.5f) * list.rowHeight);
    MoveTo(at);
    GuiFrame();
    for (bool down : {true, false, true, false}) {
      Press(down, at);
      Frame(now += 0.05f);
      TheGui.update();
      EndFrame();
    }
  };
  auto shown = [&](const char* name) {
    for (Int r = 0; r < list.visibleElms; r++)
      if (Narrow(list.visToData(r)->name) == name) return true;
    return false;
  };
  ASSERT_TRUE(shown("a.h")) << "the project's branch is open";
  doubleClick("Game");
  EXPECT_FALSE(shown("a.h")) << "closed";
  doubleClick("Game");
  doubleClick("a.h");
  ASSERT_TRUE(CodeEditor.cur) << "the file opened";
  EXPECT_TRUE(Same(CodeEditor.cur->path, a));
  EXPECT_TRUE(CodeEditor.cur->hasKeyboard());

  // F2 on the tree renames the item at the cursor; Enter takes the typed name.
  GuiObj::setKeyboardFocus(&list);
  Tap(OS::DIK_F2);
  CodeEditorClass::RenameWindow& w = CodeEditor.rename_window;
  ASSERT_FALSE(w.hidden);
  EXPECT_EQ(Narrow(w.text.text), "a.h");
  EXPECT_EQ(w.text.edit.selStart, 0) << "the name selected";
  ASSERT_TRUE(OS::InjectText("b.h"));
  GuiFrame();
  Tap(OS::DIK_RETURN);
  EXPECT_TRUE(w.hidden);
  EXPECT_EQ(ReadText(dir / "game/b.h"), "int x;\n");
  EXPECT_TRUE(Same(CodeEditor.cur->path, EngineName(dir / "game/b.h")));
  choose(u"CE Edit", u"Rename");
  EXPECT_FALSE(w.hidden) << "the menu's command";
  EXPECT_EQ(Narrow(w.text.text), "b.h");
  w.hide();
  SetMode(-1);
}

TEST_F(ProjectTest, SettingsApplyInTheirOrder) {
  const Str a = file("a.h", "0\n1\n2\n3\n"), b = file("b.h");
  TempFolder vs;
  FolderCreateTree(EngineName(vs / "Common7/IDE"));
  WriteText(vs / "Common7/IDE/VCExpress.exe", "x");
  XmlElement s;
  const std::string xml = "<Settings><Theme Color=\"1\"/><Edit SimpleMode=\"true\" ImmediateScroll=\"2\"/>"
                          "<OpenedFiles><File Cursor=\"1 1\"/><File Name=\"" + Narrow(b) + "\"/>"
                          "<File Name=\"" + Narrow(a) + "\" Const=\"1\" Cursor=\"5 2\"/>"
                          "<File Name=\"/missing.h\" Cursor=\"3 3\"/></OpenedFiles>"
                          "<VisualStudio Path=\"" + vs.path + "\"/>"
                          "<SuggestionHistory>a b c d e f g h i j k l m n o p q r</SuggestionHistory></Settings>";
  WriteText(dir / "s.xml", xml);
  ASSERT_TRUE(CodeEditor.readSettings(EngineName(dir / "s.xml")));
  CodeEditor.options.simple_mode.set(true);
  CodeEditor.loadSettings(CodeEditor.settings);
  EXPECT_TRUE(CodeEditor.options.color.on);
  EXPECT_FALSE(CodeEditor.options.simple_mode.on);  // "true" is not a number
  EXPECT_TRUE(CodeEditor.options.immediate_scroll.on);
  ASSERT_TRUE(CodeEditor.cur);
  EXPECT_TRUE(Same(CodeEditor.cur->path, a));  // the last reopened file stays current
  EXPECT_EQ(CodeEditor.cur->cursor, VecI2(5, 2));
  EXPECT_TRUE(CodeEditor.cur->read_only);
  EXPECT_EQ(CodeEditor.sourceCount(), 2);
  EXPECT_EQ(Narrow(CodeEditor.vs_exe), vs.path + "\\Common7\\IDE\\VCExpress.exe");
  EXPECT_EQ(CodeEditor.vs_version, -1);
  EXPECT_EQ(SuggestionHistory.count, 18);  // taken whole
  // Visual Studio: both executables prefer devenv; a trailing slash is the same folder; an
  // empty path finds nothing.
  WriteText(vs / "Common7/IDE/devenv.exe", "x");
  CodeEditor.setVisualStudioPath(Str((vs.path + "/").c_str()));
  EXPECT_EQ(Narrow(CodeEditor.vs_exe), vs.path + "/Common7\\IDE\\devenv.exe");
  EXPECT_EQ(Narrow(CodeEditor.options.vs_path_line.text), vs.path + "/");
  CodeEditor.setVisualStudioPath(Str());
  EXPECT_EQ(CodeEditor.vs_exe.length, 0);
  EXPECT_EQ(CodeEditor.vs_version, -1);
}

TEST_F(ProjectTest, SettingsWrittenAtExitAreReadAtTheNextStart) {
  const Str a = file("a.h", "0\n1\n2\n");
  WriteText(dir / "p.ovproj", Utf16("<Application><File Name=\"a.h\"/></Application>"));
  CodeEditor.loadProject(EngineName(dir / "p.ovproj"));
  ASSERT_TRUE(CodeEditor.openSource(a, false, true));
  CodeEditor.cur->cursor = VecI2(1, 2);
  CodeEditor.options.immediate_scroll.set(true);
  SuggestionHistory.add(Str(u"Vec"));
  CodeEditor.vs_path = u"/opt/vs";
  const Str path = EngineName(dir / "settings/Code Editor.xml");
  ASSERT_TRUE(CodeEditor.writeSettings(path));
  // The next start: an empty editor reads and applies them.
  CodeEditor.del();
  CodeEditor.create();
  CodeEditor.data_loaded = true;
  SuggestionHistory.clear();
  ASSERT_TRUE(CodeEditor.readSettings(path));
  CodeEditor.loadSettings(CodeEditor.settings);
  EXPECT_EQ(Narrow(CodeEditor.project_path), Narrow(EngineName(dir / "p.ovproj")));
  ASSERT_TRUE(CodeEditor.cur);
  EXPECT_TRUE(Same(CodeEditor.cur->path, a));
  EXPECT_EQ(CodeEditor.cur->cursor, VecI2(1, 2));
  EXPECT_TRUE(CodeEditor.cur->read_only);
  EXPECT_TRUE(CodeEditor.options.immediate_scroll.on);
  EXPECT_EQ(Narrow(CodeEditor.vs_path), "/opt/vs");
  ASSERT_EQ(SuggestionHistory.count, 1);
  EXPECT_EQ(Narrow(SuggestionHistory[0]), "Vec");
}

TEST_F(ProjectTest, GoToLineWindow) {
  std::string text;
  for (int i = 0; i < 250; i++) text += "line\n";
  text.pop_back();
  ASSERT_TRUE(CodeEditor.openSource(file("long.h", text), false, false));
  Source& s = *CodeEditor.cur;
  ASSERT_EQ(s.lineCount(), 250);
  s.cursor = VecI2(2, 4);
  CodeEditorClass::GotoLineWindow& w = CodeEditor.goto_window;
  w.activate();
  EXPECT_EQ(Narrow(w.title), "Go To Line (1..250)");
  EXPECT_EQ(Narrow(w.text.text), "5");
  EXPECT_EQ(w.text.edit.selStart, 0);
  EXPECT_EQ(w.text.edit.cursor, 1);
  const struct {
    const char* typed;
    Int row;
  } cases[] = {{"0", 0}, {"-3", 0}, {"999", 249}, {"x", 0}, {"120", 119}};
  for (const auto& c : cases) {
    w.activate();
    w.text.set(Str(c.typed));
    TheKeyboard.key = OS::VK_RETURN;
    const GuiCtx ctx;
    w.update(ctx);
    EXPECT_EQ(s.cursor.y, c.row) << c.typed;
    EXPECT_EQ(s.cursor.x, 2) << c.typed;
    EXPECT_TRUE(w.hidden);
    EXPECT_TRUE(s.hasKeyboard()) << "typing goes on at the line: " << c.typed;
  }
  // Enter remembered the place before each jump: back to the row before the last jump.
  CodeEditor.goBack();
  EXPECT_EQ(s.cursor.y, 0);
}

// Both small windows close on Escape while they have the keyboard, the source keeps its cursor.
TEST_F(ProjectTest, EscapeClosesTheGoToLineAndRenameWindows) {
  ASSERT_TRUE(CodeEditor.openSource(file("short.h", "a\nb\nc"), false, false));
  CodeEditor.cur->cursor = VecI2(0, 1);
  for (Window* w : {static_cast<Window*>(&CodeEditor.goto_window), static_cast<Window*>(&CodeEditor.rename_window)}) {
    w->activate();
    ASSERT_FALSE(w->hidden);
    ASSERT_EQ(TheGui.activeWindow, w);
    TheKeyboard.key = OS::VK_ESCAPE;
    const GuiCtx ctx;
    w->update(ctx);
    EXPECT_TRUE(w->hidden) << Narrow(w->title);
    TheKeyboard.key = 0;
    if (w == &CodeEditor.goto_window) {
      EXPECT_TRUE(CodeEditor.cur->hasKeyboard()) << "the source has the keys again";
    }
  }
  EXPECT_EQ(CodeEditor.cur->cursor, VecI2(0, 1));
}

}  // namespace
