// A source driven through the real input layer: typed characters with the layout rules
// around them, Enter and Tab, undo from the keys, Ctrl+Space and mouse clicks.

#include <gtest/gtest.h>

#include <fstream>

#include "editor/code/code_editor.h"
#include "engine/core/file_name.h"
#include "tests/editor/code/source_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Narrow;

namespace {

class SourceInput : public SourceEditTest {
 protected:
  void TearDown() override {
    CodeEditor.options.simple_mode.on = false;
    SourceEditTest::TearDown();
  }
  // A source on screen holding the keyboard, with the cursor at `at`.
  std::unique_ptr<Source> focused(const std::vector<std::string>& lines, VecI2 at) {
    auto s = make(lines);
    s->cursor = at;
    GuiObj::setKeyboardFocus(s.get());
    return s;
  }
  // Each character typed in a frame of its own, as a person types.
  void type(const char* text) {
    for (const char* c = text; *c; c++) {
      const char one[2] = {*c, 0};
      ASSERT_TRUE(OS::InjectText(one));
      GuiFrame();
    }
  }
  // Ctrl (and Shift) held, then a key: key events only, each press in a frame of its own.
  void chord(Int dik, bool shift) {
    Key(OS::DIK_LCONTROL, true);
    GuiFrame();
    if (shift) Key(OS::DIK_LSHIFT, true);
    GuiFrame();
    Key(dik, true);
    GuiFrame();
    Key(dik, false);
    if (shift) Key(OS::DIK_LSHIFT, false);
    Key(OS::DIK_LCONTROL, false);
    GuiFrame();
  }
};

TEST_F(SourceInput, BracketPairsTypeOverAndBackspace) {
  struct Case {
    const char* line;
    Int x;
    const char* typed;
    const char* want;
    Int cursor;
  } cases[] = {
      {"f", 1, "(", "f()", 2},
      {"f", 1, "()", "f()", 3},         // ")" steps over the automatic one
      {"f x", 2, "(", "f (x", 3},       // before a word: no pair
      {"v", 1, "[1]", "v[1]", 4},
      {"a = ", 4, "\"", "a = \"\"", 5},
      {"a = ", 4, "\"b\"", "a = \"b\"", 7},  // the closing quote is typed over
      {"s = \"ab\";", 6, "\"", "s = \"a\"b\";", 7},  // inside a string: no pair
      {"c = ", 4, "'", "c = ''", 5},
      {"f(a)", 3, ";", "f(a);", 5},      // the semicolon goes past the closing parenthesis
      {"for(x)", 5, ";", "for(x; )", 7},  // not in a line with "for"
      {"g(\"a)\")", 5, ";", "g(\"a);\")", 6},  // not inside a string
      {"a", 1, "//", "a //", 4},
      {"a //", 4, "x", "a // x", 6},
      {"x = a", 5, "?b:c", "x = a?b : c", 11},
      {"std", 3, "::x", "std::x", 6},
  };
  for (const Case& c : cases) {
    auto s = focused({c.line}, VecI2(c.x, 0));
    type(c.typed);
    EXPECT_EQ(Lines(*s), c.want) << c.line << " + " << c.typed;
    EXPECT_EQ(s->cursor, VecI2(c.cursor, 0)) << c.line << " + " << c.typed;
  }
  // Backspace right after "(" takes the pair back at once.
  auto s = focused({"f"}, VecI2(1, 0));
  type("(");
  Tap(OS::DIK_BACK);
  EXPECT_EQ(Lines(*s), "f");
  EXPECT_EQ(s->cursor, VecI2(1, 0));
}

TEST_F(SourceInput, BracesOpenBlocksAndAlign) {
  // Alone on an indented empty line: the brace, an indented line for the cursor, the closing one.
  auto s = focused({"if(a)", "", "end"}, VecI2(3, 1));
  type("{");
  EXPECT_EQ(Lines(*s), "if(a)|   {|      |   }|end");
  EXPECT_EQ(s->cursor, VecI2(6, 2));
  // With a deeper line below only the brace is typed.
  auto d = focused({"if(a)", "", "      deeper"}, VecI2(3, 1));
  type("{");
  EXPECT_EQ(Lines(*d), "if(a)|   {|      deeper");
  EXPECT_EQ(d->cursor, VecI2(4, 1));
  // After text the closing brace follows at once; after ")" with a statement it wraps it.
  auto t = focused({"void f()"}, VecI2(9, 0));
  type("{");
  EXPECT_EQ(Lines(*t), "void f() {}");
  EXPECT_EQ(t->cursor, VecI2(10, 0));
  auto w = focused({"if(a) b;"}, VecI2(5, 0));
  type("{");
  EXPECT_EQ(Lines(*w), "if(a){ b;}");
  // A closing brace lines up with its opening one.
  auto c = focused({"   {", "         "}, VecI2(9, 1));
  type("}");
  EXPECT_EQ(Lines(*c), "   {|   }");
  EXPECT_EQ(c->cursor, VecI2(4, 1));
}

TEST_F(SourceInput, EnterSplitsAroundBraces) {
  auto s = focused({"if(a) {"}, VecI2(7, 0));
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Lines(*s), "if(a)|{|   ");
  EXPECT_EQ(s->cursor, VecI2(3, 2));
  // Between a pair: the closing brace gets a line at the opening one's level.
  auto p = focused({"   if(a) {}"}, VecI2(10, 0));
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Lines(*p), "   if(a)|   {|      |   }|");
  EXPECT_EQ(p->cursor, VecI2(6, 2));
  // A brace that begins its line keeps its place; what followed it is indented below.
  auto b = focused({"{ a; }"}, VecI2(1, 0));
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Lines(*b), "{|   a; |}|");
  EXPECT_EQ(b->cursor, VecI2(3, 1));
  // Without a brace, and always in simple mode: the new line is indented like the old one.
  auto n = focused({"   a(b);"}, VecI2(5, 0));
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Lines(*n), "   a(|   b);");
  EXPECT_EQ(n->cursor, VecI2(3, 1));
  CodeEditor.options.simple_mode.on = true;
  auto m = focused({"if(a) {"}, VecI2(7, 0));
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Lines(*m), "if(a) {|");
  EXPECT_EQ(m->cursor, VecI2(0, 1));
  // Simple mode types without rules too.
  type("(");
  EXPECT_EQ(Lines(*m), "if(a) {|(");
}

TEST_F(SourceInput, AccessLabelMovesOneLevelLeft) {
  auto s = focused({"class A", "{", "      public"}, VecI2(12, 2));
  type(":");
  EXPECT_EQ(Lines(*s), "class A|{|   public:|      ");
  EXPECT_EQ(s->cursor, VecI2(6, 3));
}

TEST_F(SourceInput, TabIndentsSelectedRowsAndStepsToTabStops) {
  auto s = focused({"l0", "l1", "l2", "l3", "l4", "l5", "", "l7"}, VecI2(0, 7));
  s->sel = VecI2(2, 4);
  Tap(OS::DIK_TAB);
  EXPECT_EQ(Lines(*s), "l0|l1|l2|l3|   l4|   l5||l7");
  EXPECT_EQ(s->sel, VecI2(5, 4));
  EXPECT_EQ(s->cursor, VecI2(0, 7));
  Key(OS::DIK_LSHIFT, true);
  Tap(OS::DIK_TAB);
  Key(OS::DIK_LSHIFT, false);
  GuiFrame();
  EXPECT_EQ(Lines(*s), "l0|l1|l2|l3|l4|l5||l7");
  EXPECT_EQ(s->sel, VecI2(2, 4));
  // Without a selection: to the next tab stop, and Shift back to the previous one.
  auto t = focused({"ab"}, VecI2(1, 0));
  Tap(OS::DIK_TAB);
  EXPECT_EQ(Lines(*t), "a  b");
  EXPECT_EQ(t->cursor, VecI2(3, 0));
  Tap(OS::DIK_TAB);
  EXPECT_EQ(Lines(*t), "a     b");
  Key(OS::DIK_LSHIFT, true);
  Tap(OS::DIK_TAB);
  Key(OS::DIK_LSHIFT, false);
  GuiFrame();
  EXPECT_EQ(Lines(*t), "a  b");
  EXPECT_EQ(t->cursor, VecI2(3, 0));
}

TEST_F(SourceInput, ReadOnlyIgnoresTypingButMoves) {
  auto s = focused({"abc"}, VecI2(1, 0));
  s->read_only = true;
  type("x");
  Tap(OS::DIK_RETURN);
  Tap(OS::DIK_DELETE);
  Tap(OS::DIK_RIGHT);
  EXPECT_EQ(Lines(*s), "abc");
  EXPECT_EQ(s->cursor, VecI2(2, 0));
  EXPECT_EQ(s->undos.count, 0);
}

// Keys and characters pressed within one frame (quick typing in a slow frame) take effect in
// the order they came.
TEST_F(SourceInput, KeysAndCharactersOfOneFrameInTheirOrder) {
  auto press = [this](Int dik, const char* typed) {
    Key(dik, true);
    if (typed) {
      EXPECT_TRUE(OS::InjectText(typed));
    }
    Key(dik, false);
  };
  auto s = focused({"ab"}, VecI2(2, 0));
  Key(OS::DIK_LSHIFT, true);  // a capital: Shift is not held for the keys after it
  press(OS::DIK_X, "X");
  Key(OS::DIK_LSHIFT, false);
  press(OS::DIK_HOME, nullptr);
  press(OS::DIK_Y, "y");
  press(OS::DIK_END, nullptr);
  press(OS::DIK_RETURN, nullptr);
  press(OS::DIK_Z, "z");
  GuiFrame();
  EXPECT_EQ(Lines(*s), "yabX|z");
  EXPECT_EQ(s->cursor, VecI2(1, 1));
}

TEST_F(SourceInput, UndoAndRedoFromKeyEventsAndCtrlSpace) {
  TempFolder dir;
  const std::string path = dir / "u.h";
  std::ofstream(path) << "int a;\n";
  ASSERT_TRUE(CodeEditor.openSource(EngineName(path.c_str()), false, false));
  Source& s = *CodeEditor.cur;
  GuiObj::setKeyboardFocus(&s);
  auto star = [] { return Narrow(CodeEditor.title()).find('*') != std::string::npos; };
  type("x");
  EXPECT_EQ(Lines(s), "xint a;|");
  EXPECT_TRUE(star());
  chord(OS::DIK_Z, false);
  EXPECT_EQ(Lines(s), "int a;|");
  EXPECT_FALSE(star());
  chord(OS::DIK_Z, true);
  EXPECT_EQ(Lines(s), "xint a;|");
  EXPECT_TRUE(star());
  // Ctrl+Space opens the list for the word before the cursor.
  s.in_project = true;
  s.reparse(0, -1);
  CodeTest::UseKeywordSymbols();
  s.cursor = VecI2(3, 0);
  ASSERT_TRUE(s.sug_region.hidden);
  chord(OS::DIK_SPACE, false);
  EXPECT_FALSE(s.sug_region.hidden);
  EXPECT_EQ(Narrow(s.prefix), "xin");
  EXPECT_GE(s.suggestions.count, 1);
  EXPECT_EQ(Lines(s), "xint a;|");
}

TEST_F(SourceInput, ClicksPlaceTheCursorOnTheNearestBoundaryAndDragSelects) {
  auto s = focused({"abcdef", "ghij"}, VecI2(0, 0));
  const float w = CellWidth(), h = LineHeight();
  const Vec2 origin(s->rect.min.x, s->rect.max.y);
  auto at = [&](float col, float row) { return Vec2(origin.x + col * w, origin.y - row * h); };
  Click(at(2.75f, 0.5f));  // the right half of "c"
  EXPECT_EQ(s->cursor, VecI2(3, 0));
  Click(at(1.25f, 1.5f));  // the left half of "h"
  EXPECT_EQ(s->cursor, VecI2(1, 1));
  EXPECT_FALSE(s->hasSelection());
  // A drag from row 0 to row 1 selects between the two places.
  MoveTo(at(1.1f, 0.5f));
  GuiFrame();
  Press(true, at(1.1f, 0.5f));
  GuiFrame();
  MoveTo(at(3.1f, 1.5f));
  GuiFrame();
  Press(false, at(3.1f, 1.5f));
  GuiFrame();
  EXPECT_EQ(s->sel, VecI2(1, 0));
  EXPECT_EQ(s->cursor, VecI2(3, 1));
  // The fifth button is Backspace: here it deletes the selection.
  ASSERT_TRUE(OS::InjectMouseButton(4, true, Px(at(3.1f, 1.5f).x), Py(at(3.1f, 1.5f).y)));
  GuiFrame();
  ASSERT_TRUE(OS::InjectMouseButton(4, false, Px(at(3.1f, 1.5f).x), Py(at(3.1f, 1.5f).y)));
  GuiFrame();
  EXPECT_EQ(Lines(*s), "aj");
}

}  // namespace
