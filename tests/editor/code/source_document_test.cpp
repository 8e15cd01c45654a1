// The source document: line queries and text operations, colour codes, undo snapshots and
// their merging, the backward and forward steps, and scrolling to the cursor.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "editor/code/code_style.h"
#include "editor/code/source.h"
#include "engine/graphics/text_style.h"
#include "tests/editor/code/code_fixture.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/support/cpu_time.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Narrow;

namespace {

std::string Lines(const Source& s) {
  std::string r;
  for (Int i = 0; i < s.lineCount(); i++) r += (i ? "|" : "") + Narrow(s.line(i));
  return r;
}

// A line tokenized by itself: its colour text.
std::string Colors(const char* text) {
  CodeTest::OneLine l(text);
  return Narrow(l.line.colorCode());
}

// The default style's values (this suite has no display to load the font), copied into the
// code style.
class SourceDocument : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetDefaultTextStyle();
    SetCodeStyle();
  }
  void TearDown() override {
    DefaultTextStyle = TextStyle(nullptr);
    SetCodeStyle();
    EditorTest::TearDown();
  }
  std::unique_ptr<Source> make(const std::vector<std::string>& lines) {
    auto s = std::make_unique<Source>();
    for (const std::string& l : lines) s->addLine(Str(l.c_str()));
    s->reparse(0, -1);
    return s;
  }
  // A typed character at the cursor, as the editing commands store it.
  static void type(Source& s, Char c, Int kind) {
    s.addUndo(kind);
    s.padLine(s.cursor.x, s.cursor.y);
    const Char t[2] = {c, 0};
    s.line(s.cursor.y).insertText(s.cursor.x++, Str(t), 0);
  }
};

TEST(SourceLine, QueriesOnSpacesAndWords) {
  struct Case {
    const char* text;
    Int indent, trimmed;
    bool blank;
    char last;
  } cases[] = {
      {"  a  ", 2, 3, false, ' '},
      {"   ", 0, 0, true, ' '},
      {"", 0, 0, true, 0},
      {"x;", 0, 2, false, ';'},
  };
  for (const Case& c : cases) {
    CodeTest::OneLine l(c.text);
    EXPECT_EQ(l.line.indent(), c.indent) << c.text;
    EXPECT_EQ(l.line.trimmedLength(), c.trimmed) << c.text;
    EXPECT_EQ(l.line.blank(), c.blank) << c.text;
    EXPECT_EQ(l.line.lastChar(), Char(c.last)) << c.text;
  }
  CodeTest::OneLine l("  ab  cd  ");
  Int at = 0;
  EXPECT_EQ(l.line.prevNonSpace(6, &at), u'b');
  EXPECT_EQ(at, 3);
  EXPECT_EQ(l.line.nextNonSpace(4, &at), u'c');
  EXPECT_EQ(at, 6);
  EXPECT_EQ(l.line.prevNonSpace(2, &at), Char(0));
  EXPECT_EQ(at, -1);
  EXPECT_EQ(l.line.nextNonSpace(8, &at), Char(0));
  EXPECT_EQ(at, -1);
}

TEST(SourceLine, WordBoundsStopAtSeparators) {
  CodeTest::OneLine l("foo(bar)+=x;;");
  // wordStart and wordEnd of each position: separators stand alone, a symbol run is one word.
  struct Case {
    Int x, start, end;
  } cases[] = {{0, 0, 3}, {2, 0, 3}, {3, 3, 4}, {5, 4, 7}, {7, 7, 8}, {9, 8, 10}, {11, 11, 12}, {12, 12, 13}, {13, 13, 13}, {-4, 0, 3}, {99, 13, 13}};
  for (const Case& c : cases) {
    EXPECT_EQ(l.line.wordStart(c.x), c.start) << c.x;
    EXPECT_EQ(l.line.wordEnd(c.x), c.end) << c.x;
  }
  // tokenStart steps back over spaces (kind 0) to the word before them.
  CodeTest::OneLine t("int   value");
  EXPECT_EQ(t.line.tokenStart(5), 0);
  EXPECT_EQ(t.line.tokenStart(9), 6);
  EXPECT_EQ(t.line.tokenStart(0), 0);
}

TEST(SourceLine, TextOperationsKeepBothKindListsAsLongAsTheText) {
  CodeTest::OneLine l("int x;");
  Line& line = l.line;
  line.tokenize(true, false);  // the other record made: both kind lists follow the text
  line.tokenize(false, false);
  ASSERT_NE(line.alt, nullptr);
  line.insertText(3, Str(u"eger"), TOKEN_KEYWORD);
  EXPECT_EQ(Narrow(line), "integer x;");
  line.removeChars(-2, 4);
  EXPECT_EQ(Narrow(line), "teger x;");
  line.appendText(Str(u"  "), 0);
  line.appendChar(u'z');
  line.insertText(99, Str(u"!"), 2);
  EXPECT_EQ(Narrow(line), "teger x;  z!");
  line.clip(9);
  line.trimRight();
  EXPECT_EQ(Narrow(line), "teger x;");
  for (const _Memc<Byte>* k : {&line.kinds, &line.alt->kinds}) EXPECT_EQ(k->count, line.length);
  EXPECT_TRUE(line.dirty);
  // The inserted kind entries sit where the text went: "eger" kept the keyword kind.
  EXPECT_EQ(line.kinds[1], TOKEN_KEYWORD);
  EXPECT_EQ(line.alt->kinds[4], TOKEN_KEYWORD);
  line.setText(Str(u"ab"));
  line.insertText(1, Str(u"-"), 2);
  EXPECT_EQ(line.kinds.count, 3);
}

TEST(SourceLine, ColourCodes) {
  struct Case {
    const char* text;
    const char* colors;
  } cases[] = {
      // the keyword run takes the space after it; the operator has the last colour written
      {"int x;", "[color=0000FFFF]int [/color][color=000000FF]x;"},
      // leading spaces come before the first tag, in the text's own colour (the result is not
      // empty there, so the closing code comes first and closes nothing)
      {"  int", "  [/color][color=0000FFFF]int"},
      // identifier, operator, identifier: all black, one run
      {"a+b", "[color=000000FF]a+b"},
      {"x = \"s\"; // c",
       "[color=000000FF]x = [/color][color=A31515FF]\"s\"[/color][color=000000FF]; [/color][color=008000FF]// c"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Colors(c.text), c.colors) << c.text;
}

TEST_F(SourceDocument, TypedCharactersMergeAndBracesDoNot) {
  auto s = make({""});
  for (char c : std::string("abcdefghij")) type(*s, Char(c), UNDO_TYPE);
  EXPECT_EQ(s->undos.count, 1);
  for (Int i = 0; i < 3; i++) type(*s, u'(', UNDO_BRACE);
  EXPECT_EQ(s->undos.count, 4);
  // A Delete after typing starts a snapshot, a second one merges into it.
  s->addUndo(UNDO_DELETE);
  s->addUndo(UNDO_DELETE);
  EXPECT_EQ(s->undos.count, 5);
  EXPECT_EQ(s->undo_pos, 5);
  EXPECT_EQ(Lines(*s), "abcdefghij(((");
}

TEST_F(SourceDocument, StarAfterAnEditAndAfterTheLoadedStateWasCutAway) {
  auto s = make({"one", "two"});
  EXPECT_FALSE(s->changed());
  type(*s, u'x', UNDO_TYPE);
  EXPECT_TRUE(s->changed());
  // Back to the loaded state: no star.
  s->undo();
  EXPECT_FALSE(s->changed());
  EXPECT_EQ(Lines(*s), "one|two");
  EXPECT_EQ(s->undo_saved, 0);
  // Loaded at snapshot 1, then stepped back before it and edited: the list is cut below the
  // loaded index, that state is gone and the star stays whatever the steps.
  auto t = make({"a"});
  type(*t, u'1', UNDO_EDIT);
  t->undo_saved = t->undo_pos;  // as a load after the first edit leaves it
  t->undo();
  t->undo();
  EXPECT_EQ(t->undo_pos, 0);
  type(*t, u'2', UNDO_EDIT);
  EXPECT_EQ(t->undo_saved, -1);
  EXPECT_TRUE(t->changed());
  type(*t, u'3', UNDO_EDIT);
  t->undo();
  t->undo();
  EXPECT_TRUE(t->changed());
}

TEST_F(SourceDocument, RedoRightAfterAnEditRestoresNothing) {
  auto s = make({"abc"});
  type(*s, u'x', UNDO_EDIT);
  const UID id = s->line(0).id;
  s->redo();
  EXPECT_EQ(Lines(*s), "xabc");
  EXPECT_EQ(s->undo_pos, 1);
  EXPECT_EQ(s->undos.count, 1);
  EXPECT_EQ(std::memcmp(s->line(0).id.b, id.b, 16), 0);
}

TEST_F(SourceDocument, BackwardStepThenRedoKeepsTextStarAndLineIds) {
  auto s = make({"first", "second", "third"});
  UID ids[3];
  for (Int i = 0; i < 3; i++) ids[i] = s->line(i).id;
  s->cursor = VecI2(2, 1);
  type(*s, u'#', UNDO_EDIT);
  s->line(2).setText(Str(u"changed"));
  s->cursor = VecI2(0, 2);
  EXPECT_TRUE(s->changed());

  s->undo();
  EXPECT_EQ(Lines(*s), "first|second|third");
  EXPECT_FALSE(s->changed());
  EXPECT_EQ(s->cursor, VecI2(2, 1));
  for (Int i = 0; i < 3; i++) EXPECT_EQ(std::memcmp(s->line(i).id.b, ids[i].b, 16), 0) << i;

  s->redo();
  EXPECT_EQ(Lines(*s), "first|se#cond|changed");
  EXPECT_TRUE(s->changed());
  EXPECT_EQ(s->cursor, VecI2(0, 2));
  for (Int i = 0; i < 3; i++) EXPECT_EQ(std::memcmp(s->line(i).id.b, ids[i].b, 16), 0) << i;
  // A further redo has nothing after the last snapshot.
  s->redo();
  EXPECT_EQ(Lines(*s), "first|se#cond|changed");
  // Restored lines are parsed again: the keyword kinds are back.
  auto k = make({"int a;"});
  k->addUndo(UNDO_EDIT);
  k->line(0).setText(Str(u"zzz"));
  k->undo();
  EXPECT_EQ(k->line(0).kinds[0], TOKEN_KEYWORD);
}

TEST_F(SourceDocument, SnapshotHoldsTheLinesCompressed) {
  // Lines with characters beyond 8 bits survive the round trip.
  auto s = make({"a\xc3\xa9", ""});
  s->line(1).setText(Str(u"\u4e2d\u6587"));
  s->addUndo(UNDO_EDIT);
  const File& f = s->undos[0].data;
  Byte sig[4] = {};
  const_cast<File&>(f).seek(0);
  const_cast<File&>(f).get(sig, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sig), 4), "CMPR");
  s->line(1).setText(Str(u"gone"));
  s->undo();
  EXPECT_EQ(s->line(1).length, 2);
  EXPECT_EQ(s->line(1)[0], Char(0x4e2d));
}

TEST_F(SourceDocument, ScrollToCursorKeepsEightColumnsOfSlack) {
  auto s = make({std::string(300, 'x'), "y"});
  const float w = CellWidth(), h = LineHeight();
  ASSERT_GT(w, 0);
  s->place(Rect(-0.5f, -0.5f, -0.5f + 80 * w, -0.5f + 10 * h));
  ASSERT_NEAR(s->content.max.x - s->content.min.x, 80 * w, 1e-4f);
  s->cursor = VecI2(200, 0);
  EXPECT_FALSE(s->cursorVisible());
  s->scrollToCursor(false, true);
  const float last = (s->hBar.offset + 80 * w) / w;
  EXPECT_NEAR(last, 208, 1e-3f);
  EXPECT_NEAR(s->scroll.x, 128, 1e-3f);
  EXPECT_TRUE(s->cursorVisible());
  // Back to column 3: the view's left edge comes to it.
  s->cursor = VecI2(3, 0);
  s->scrollToCursor(false, true);
  EXPECT_NEAR(s->hBar.offset / w, 3, 1e-3f);
  // gotoLine clips the row and flashes it.
  s->gotoLine(50, true);
  EXPECT_EQ(s->cursor.y, 1);
  EXPECT_EQ(s->flash_line, 50);
  EXPECT_FLOAT_EQ(s->flash_time, 1.0f);
}

TEST_F(SourceDocument, LinesAreLaidOutInRowsAndPadded) {
  auto s = make({"ab", "c"});
  const float h = LineHeight();
  EXPECT_EQ(s->line(1).GuiObj::parent, s.get());
  EXPECT_NEAR(s->line(1).GuiObj::rect.max.y, -h, 1e-5f);
  EXPECT_NEAR(s->line(1).GuiObj::rect.min.y, -2 * h, 1e-5f);
  EXPECT_NEAR(s->line(0).GuiObj::rect.max.x, 2 * CellWidth(), 1e-5f);
  s->padLine(4, 3);
  EXPECT_EQ(Lines(*s), "ab|c||    ");
  // Stepping through the text skips empty lines and leaves it at both ends.
  VecI2 p(0, 3);
  s->stepBack(p);
  EXPECT_EQ(p, VecI2(0, 1));
  s->stepBack(p);
  EXPECT_EQ(p, VecI2(1, 0));
  s->stepBack(p);
  s->stepBack(p);
  EXPECT_EQ(p.y, -1);
  p = VecI2(0, 1);
  s->stepFwd(p);
  EXPECT_EQ(p, VecI2(0, 3));
  p = VecI2(3, 3);
  s->stepFwd(p);
  EXPECT_EQ(p.y, 4);
  s->sel = VecI2(5, 1);
  s->cursor = VecI2(0, 1);
  VecI2 a, b;
  s->selOrdered(a, b);
  EXPECT_EQ(a, VecI2(0, 1));
  EXPECT_EQ(b, VecI2(5, 1));
}

// A large source's rows leave its child list in one pass when it closes or loads another
// text: one by one, every row searched and shifted the list (seconds of CPU for 100,000 rows).
TEST_F(SourceDocument, ManyRowsAreTakenOutAtOnce) {
  auto s = std::make_unique<Source>();
  for (int i = 0; i < 100000; i++) s->addLine(Str(u"x"));
  s->layoutLines();
  ASSERT_EQ(s->line(99999).GuiObj::parent, s.get());
  const Int others = s->children.count() - s->lineCount();
  auto a = TestSupport::ThreadCpuTime();
  s->clearLines();
  const auto cleared = TestSupport::ThreadCpuTime() - a;
  EXPECT_EQ(s->children.count(), others) << "only the rows left";
  EXPECT_EQ(s->lineCount(), 0);
  for (int i = 0; i < 100000; i++) s->addLine(Str(u"y"));
  s->layoutLines();
  a = TestSupport::ThreadCpuTime();
  s.reset();
  const auto closed = TestSupport::ThreadCpuTime() - a;
  EXPECT_LT(cleared, std::chrono::milliseconds(500));
  EXPECT_LT(closed, std::chrono::milliseconds(500));
}

}  // namespace
