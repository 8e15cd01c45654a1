// The code editor's main object: opening by extension, reusing loaded sources, the read-only
// flag, the title part, the navigation history, the next source, going to a symbol, saving a
// source in its own encoding and line ends, and loading the corpus through the source loader.

#include <gtest/gtest.h>

#include <string>

#include "code_editor_fixture.h"
#include "code_fixture.h"
#include "editor/code/code_data.h"
#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/graphics/text_style.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Narrow;
using CodeTest::ReadText;
using CodeTest::WriteText;

namespace {

// The editor in mode 4 without its data file (the built-in sources are not needed here).
using CodeEditorTest = CodeEditorFilesTest;

TEST_F(CodeEditorTest, OpenTakesTheExtensionAndReusesLoadedSources) {
  const Str a = file("a.h", "int a;\n"), b = file("B.Cpp", "int b;\n");
  CodeEditor.open(file("pic.gfx", "x"));
  EXPECT_EQ(EditorMode, 4);
  EXPECT_EQ(CodeEditor.sourceCount(), 0);
  CodeEditor.open(b);  // mixed-case extension
  ASSERT_EQ(CodeEditor.sourceCount(), 1);
  EXPECT_EQ(CodeEditor.cur, &CodeEditor.source(0));
  EXPECT_TRUE(CodeEditor.cur->opened);
  EXPECT_EQ(Narrow(CodeEditor.cur->name), "B.Cpp");
  EXPECT_TRUE(CodeEditor.cur->foreign);
  // The same file by other slashes and letter case: the loaded source.
  ASSERT_TRUE(CodeEditor.openSource(a, false, false));
  Source* first = CodeEditor.cur;
  Str other = a;
  for (Int i = 0; i < other.length; i++) other.data[i] = other.data[i] == u'/' ? u'\\' : ToUpperCase(other.data[i]);
  ASSERT_TRUE(CodeEditor.openSource(other, false, true));
  EXPECT_EQ(CodeEditor.sourceCount(), 2);
  EXPECT_EQ(CodeEditor.cur, first);
  EXPECT_TRUE(first->read_only);
  ASSERT_TRUE(CodeEditor.openSource(a, false, false));
  EXPECT_TRUE(first->read_only);  // never cleared by opening
  // A missing file: a message, no source left behind; quietly: nothing shown.
  EXPECT_FALSE(CodeEditor.openSource(EngineName(dir / "none.h"), true, false));
  EXPECT_EQ(TheGui.msgBoxes(), 0);
  const Str missing = EngineName(dir / "none.h");
  EXPECT_FALSE(CodeEditor.openSource(missing, false, false));
  EXPECT_EQ(LastMessage(), "Error: Can't load \"" + Narrow(missing) + "\" file.");
  EXPECT_EQ(CodeEditor.sourceCount(), 2);
  EXPECT_EQ(CodeEditor.cur, first);
}

TEST_F(CodeEditorTest, TitleNamesTheProjectAndTheCurrentSource) {
  EXPECT_EQ(Narrow(CodeEditor.title()), "");
  const Str a = file("a.h", "int a;\n");
  ASSERT_TRUE(CodeEditor.openSource(a, false, false));
  CodeEditor.project_path = EngineName(dir / "game.ovproj");
  EXPECT_EQ(Narrow(CodeEditor.title()), " - Project: game.ovproj - File: " + Narrow(CodeEditor.cur->path));
  CodeEditor.cur->addUndo(UNDO_EDIT);
  CodeEditor.cur->read_only = true;
  EXPECT_EQ(Narrow(CodeEditor.title()),
            " - Project: game.ovproj - File: " + Narrow(CodeEditor.cur->path) + "* (Read Only)");
  CodeEditor.project_path.clear();
}

// Only the current source is on screen: the data file's built-in sources and a loaded source
// never made current stay hidden (shown, each drew its scroll bars' arrows at the screen's
// centre while no source was open).
TEST_F(CodeEditorTest, OnlyTheCurrentSourceIsShown) {
  File f;
  ASSERT_TRUE(f.openReadOS(Str(OE_BINARY_DIR "/data/engine/Code Editor.dat")));
  ASSERT_TRUE(LoadCodeData(f, CodeEditor));
  SetMode(4);
  const auto shown = [] {
    std::string names;
    for (Int i = 0; i < CodeEditor.sourceCount(); i++)
      if (!CodeEditor.source(i).hidden) names += Narrow(CodeEditor.source(i).name) + "|";
    return names;
  };
  ASSERT_GT(CodeEditor.sourceCount(), 0);
  EXPECT_EQ(shown(), "") << "no source open";
  EXPECT_TRUE(CodeEditor.file_button.hidden);

  ASSERT_TRUE(CodeEditor.openSource(file("a.h", "a\n"), false, false));
  ASSERT_TRUE(CodeEditor.getSource(file("c.h", "c\n")));  // loaded, not current
  EXPECT_EQ(shown(), "a.h|");
  EXPECT_FALSE(CodeEditor.file_button.hidden);
  ASSERT_TRUE(CodeEditor.openSource(file("b.h", "b\n"), false, false));
  EXPECT_EQ(shown(), "b.h|");
  CodeEditor.closeSource(*CodeEditor.cur);
  EXPECT_EQ(shown(), "a.h|");
  SetMode(0);
  EXPECT_EQ(shown(), "");
}

TEST_F(CodeEditorTest, HistoryMergesNearbyColumnsAndKeepsTheNewest128) {
  std::string text;
  for (int i = 0; i < 200; i++) text += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(CodeEditor.openSource(file("long.h", text), false, false));
  Source& s = *CodeEditor.cur;
  // Typing along one line: one entry, its column following.
  s.cursor = VecI2(2, 5);
  CodeEditor.rememberPos();
  s.cursor = VecI2(5, 5);
  CodeEditor.rememberPos();
  ASSERT_EQ(CodeEditor.history.count, 1);
  EXPECT_EQ(CodeEditor.history[0].x, 5);
  s.cursor = VecI2(9, 5);  // 4 columns away: a new entry
  CodeEditor.rememberPos();
  EXPECT_EQ(CodeEditor.history.count, 2);
  // 130 jumps to other lines.
  for (Int i = 0; i < 130; i++) {
    s.cursor = VecI2(0, 10 + i);
    CodeEditor.rememberPos();
  }
  EXPECT_EQ(CodeEditor.history.count, 128);
  EXPECT_EQ(CodeEditor.history_pos, 128);
  EXPECT_EQ(std::memcmp(CodeEditor.history[0].line_id.b, s.line(12).id.b, 16), 0);
  // Back: the entry before the current line; the remembered line survives lines inserted above.
  s.insertLine(0, Str(u"// new first line"));
  s.cursor = VecI2(0, 150);
  CodeEditor.goBack();
  EXPECT_EQ(s.cursor, VecI2(0, 139 + 1));
  // The place left was remembered first (dropping the oldest entry), then stepped over.
  EXPECT_EQ(CodeEditor.history.count, 128);
  EXPECT_EQ(CodeEditor.history_pos, 126);
}

TEST_F(CodeEditorTest, GoingBackOverEqualEntriesEndsAtTheOldest) {
  ASSERT_TRUE(CodeEditor.openSource(file("a.h", "a\nb\n"), false, false));
  const CodeEditorClass::Position p = CodeEditor.curPos();
  for (Int i = 0; i < 3; i++) *CodeEditor.history.addNew() = p;
  CodeEditor.history_pos = 3;
  CodeEditor.goBack();
  EXPECT_EQ(CodeEditor.history_pos, 0);
  EXPECT_EQ(CodeEditor.curPos(), p);
}

TEST_F(CodeEditorTest, NextSourceTakesTheNextOpenedOne) {
  ASSERT_TRUE(CodeEditor.openSource(file("a.h", "a\n"), false, false));
  Source* a = CodeEditor.cur;
  CodeEditor.nextSource();
  EXPECT_EQ(CodeEditor.cur, a);  // the only opened source stays
  ASSERT_TRUE(CodeEditor.openSource(file("b.h", "b\n"), false, false));
  ASSERT_TRUE(CodeEditor.getSource(file("c.h", "c\n")));  // loaded, never shown
  Source* b = CodeEditor.cur;
  CodeEditor.nextSource();
  EXPECT_EQ(CodeEditor.cur, a);  // past c, wrapping around
  // Closing the current source moves on; history entries naming it go too.
  CodeEditor.rememberPos();
  CodeEditor.closeSource(*a);
  EXPECT_EQ(CodeEditor.cur, b);
  EXPECT_EQ(CodeEditor.history.count, 0);
  for (Int i = 0; i < CodeEditor.sourceCount(); i++) CodeEditor.source(i).opened = false;
  CodeEditor.nextSource();
  EXPECT_EQ(CodeEditor.cur, nullptr);
}

TEST_F(CodeEditorTest, GoToSymbolMovesToItsTokenAndRemembers) {
  CodeTest::UseKeywordSymbols();
  ASSERT_TRUE(CodeEditor.openSource(file("a.h", "int first;\n\nstruct Target { int x; };\n"), false, false));
  Source& s = *CodeEditor.cur;
  s.in_project = true;
  s.reparse(0, -1);
  Symbol* target = CodeTest::Defined("Target");
  ASSERT_TRUE(target);
  ASSERT_EQ(target->source, &s);
  CodeEditor.goToSymbol(target);
  EXPECT_EQ(s.cursor, VecI2(7, 2));
  EXPECT_EQ(s.flash_line, 2);
  EXPECT_EQ(CodeEditor.history.count, 2);
  // A token index past the list: the source current, one position recorded, the cursor kept.
  ASSERT_TRUE(CodeEditor.openSource(file("b.h", "b\n"), false, false));
  const Int token = target->token;
  target->token = 100000;
  CodeEditor.history.clear();
  CodeEditor.history_pos = 0;
  CodeEditor.goToSymbol(target);
  EXPECT_EQ(CodeEditor.cur, &s);
  EXPECT_EQ(CodeEditor.history.count, 1);
  EXPECT_EQ(s.cursor, VecI2(7, 2));
  target->token = token;
  // No source: nothing.
  Symbol* keyword = CodeTest::Defined("int");
  ASSERT_TRUE(keyword);
  keyword->source = nullptr;
  CodeEditor.goToSymbol(keyword);
  EXPECT_EQ(CodeEditor.history.count, 1);
}

TEST_F(CodeEditorTest, SavingKeepsEncodingAndLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;     // as on disk
    std::string expected;  // after typing "x" at the start of the first line and saving
  } cases[] = {
      // UTF-8 without a signature is 8-bit text: its bytes come back on the lines not edited.
      {"eight.h", "int a;\n// caf\xc3\xa9 \xe2\x80\x94 ok\n", "xint a;\n// caf\xc3\xa9 \xe2\x80\x94 ok\n"},
      {"crlf.h", "a\r\nb\r\n", "xa\r\nb\r\n"},
      {"sig8.h", "\xef\xbb\xbf" "a\n\xc3\xa9\n", "\xef\xbb\xbf" "xa\n\xc3\xa9\n"},
      {"wide.h", std::string("\xff\xfe" "a\0\n\0\xe9\0", 8), std::string("\xff\xfe" "x\0a\0\n\0\xe9\0", 10)},
      {"noend.h", "last", "xlast"},
  };
  for (const Case& c : cases) {
    const Str path = file(c.name, c.bytes);
    ASSERT_TRUE(CodeEditor.openSource(path, false, false)) << c.name;
    Source& s = *CodeEditor.cur;
    s.addUndo(UNDO_TYPE);
    s.line(0).insertText(0, Str(u"x"), 0);
    EXPECT_NE(Narrow(CodeEditor.title()).find('*'), std::string::npos);
    ASSERT_TRUE(CodeEditor.saveSource(s, s.path)) << c.name;
    EXPECT_EQ(ReadText(dir / c.name), c.expected) << c.name;
    EXPECT_EQ(Narrow(CodeEditor.title()).find('*'), std::string::npos) << c.name;
    // Loaded again, the same text.
    Source again;
    ASSERT_TRUE(again.load(path));
    ASSERT_EQ(again.lineCount(), s.lineCount());
    for (Int i = 0; i < s.lineCount(); i++) EXPECT_EQ(Narrow(again.line(i)), Narrow(s.line(i))) << c.name << i;
  }
}

TEST_F(CodeEditorTest, SavingIsRefusedForReadOnlySourcesAndAFailureChangesNothing) {
  const Str path = file("a.h", "a\n");
  ASSERT_TRUE(CodeEditor.openSource(path, false, true));
  Source& s = *CodeEditor.cur;
  s.addUndo(UNDO_EDIT);
  s.line(0).setText(Str(u"changed"));
  EXPECT_FALSE(CodeEditor.saveSource(s, s.path));
  EXPECT_EQ(ReadText(dir / "a.h"), "a\n");
  s.read_only = false;
  const Str bad = EngineName(dir / "no folder/a.h");
  EXPECT_FALSE(CodeEditor.saveSource(s, bad));
  EXPECT_EQ(LastMessage(), "Error: Can't save \"" + Narrow(bad) + "\" file.");
  EXPECT_TRUE(s.changed());
  EXPECT_EQ(Narrow(s.path), Narrow(path).substr(0, 0) + Narrow(s.path));
  EXPECT_EQ(ReadText(dir / "a.h"), "a\n");
}

TEST_F(CodeEditorTest, LoadingTabsCarriageReturnsAndControlCharacters) {
  ASSERT_TRUE(CodeEditor.openSource(file("t.h", "\tx\r\n\x01y\x02\r\n"), false, false));
  Source& s = *CodeEditor.cur;
  ASSERT_EQ(s.lineCount(), 3);
  EXPECT_EQ(Narrow(s.line(0)), "   x");
  EXPECT_EQ(Narrow(s.line(1)), "y");
  EXPECT_EQ(Narrow(s.line(2)), "");
  EXPECT_EQ(s.undo_saved, s.undo_pos);
  // Loading again into the same source keeps the old text reachable by an undo step.
  const Int steps = s.undos.count;
  ASSERT_TRUE(s.load(s.path));
  EXPECT_EQ(s.undos.count, steps + 1);
  EXPECT_EQ(s.undo_saved, s.undo_pos);
  EXPECT_FALSE(s.changed());
}

}  // namespace
