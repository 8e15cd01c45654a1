// The source's editing commands: movement with its selection rules, word steps by character
// class, page moves, brace movement, the deleting commands and the clipboard.

#include <gtest/gtest.h>

#include "engine/core/clipboard.h"
#include "tests/editor/code/source_fixture.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Narrow;

namespace {

using SourceCommands = SourceEditTest;

TEST_F(SourceCommands, CharacterStepsStopAtColumnZeroAndRunPastTheEnd) {
  auto s = make({"ab", "cd"});
  s->cursor = VecI2(0, 1);
  s->moveLeft();
  EXPECT_EQ(s->cursor, VecI2(0, 1));
  s->cursor = VecI2(2, 0);
  s->moveRight();
  s->moveRight();
  EXPECT_EQ(s->cursor, VecI2(4, 0));
  // A selection without Shift collapses to its earlier or later end in text order.
  s->sel = VecI2(1, 1);
  s->cursor = VecI2(1, 0);
  s->moveRight();
  EXPECT_EQ(s->cursor, VecI2(1, 1));
  EXPECT_FALSE(s->hasSelection());
  s->sel = VecI2(1, 1);
  s->moveLeft();
  EXPECT_EQ(s->cursor, VecI2(1, 1));
  // Shift+Left starts the selection where the cursor was and moves.
  TheKeyboard.shift = true;
  s->moveLeft();
  EXPECT_EQ(s->sel, VecI2(1, 1));
  EXPECT_EQ(s->cursor, VecI2(0, 1));
}

TEST_F(SourceCommands, VerticalStepsWithAndWithoutShift) {
  auto s = make({"0", "1", "2", "3", "4", "5"});
  s->cursor = VecI2(5, 2);
  TheKeyboard.shift = true;
  s->moveDown();
  EXPECT_EQ(s->sel, VecI2(5, 2));
  EXPECT_EQ(s->cursor, VecI2(5, 3));
  TheKeyboard.shift = false;
  s->moveDown();
  EXPECT_FALSE(s->hasSelection());
  EXPECT_EQ(s->cursor, VecI2(5, 4));
  // Up with a selection leaves from its earlier row; the last line and row 0 stop the steps.
  s->sel = VecI2(0, 1);
  s->moveUp();
  EXPECT_EQ(s->cursor, VecI2(5, 0));
  s->moveUp();
  EXPECT_EQ(s->cursor.y, 0);
  s->cursor.y = 5;
  s->moveDown();
  EXPECT_EQ(s->cursor.y, 5);
}

TEST_F(SourceCommands, HomeTogglesEndAndDocumentEnds) {
  auto s = make({"   abcdefgh", "xy"});
  s->cursor = VecI2(7, 0);
  for (Int want : {3, 0, 3}) {
    s->moveHome();
    EXPECT_EQ(s->cursor.x, want);
  }
  s->moveEnd();
  EXPECT_EQ(s->cursor.x, 11);
  s->cursor = VecI2(4, 7);  // below the text
  s->moveHome();
  EXPECT_EQ(s->cursor.x, 0);
  s->moveEnd();
  EXPECT_EQ(s->cursor.x, 0);
  s->moveDocEnd();
  EXPECT_EQ(s->cursor, VecI2(2, 1));
  s->moveDocStart();
  EXPECT_EQ(s->cursor, VecI2(0, 0));
}

TEST_F(SourceCommands, WordStepsByCharacterClass) {
  auto s = make({"ab  cd", "x+=y; // a+=b", "next"});
  s->cursor = VecI2(0, 0);
  s->moveWordRight();
  EXPECT_EQ(s->cursor, VecI2(4, 0));
  s->cursor = VecI2(6, 0);
  s->moveWordRight();
  EXPECT_EQ(s->cursor, VecI2(0, 1));
  // Left: "cd" is one step, the spaces go with "ab"; from column 0 to the previous line's end.
  s->cursor = VecI2(6, 0);
  s->moveWordLeft();
  EXPECT_EQ(s->cursor.x, 4);
  s->moveWordLeft();
  EXPECT_EQ(s->cursor.x, 0);
  s->cursor = VecI2(0, 2);
  s->moveWordLeft();
  EXPECT_EQ(s->cursor, VecI2(13, 1));
  // In code each operator character is a step; in a comment a symbol run is one.
  struct Case {
    Int from, to;
  } right[] = {{0, 1}, {1, 2}, {2, 3}, {10, 12}};
  for (const Case& c : right) {
    s->cursor = VecI2(c.from, 1);
    s->moveWordRight();
    EXPECT_EQ(s->cursor.x, c.to) << "right from " << c.from;
  }
  s->cursor = VecI2(3, 1);
  s->moveWordLeft();
  EXPECT_EQ(s->cursor.x, 2);
  s->cursor = VecI2(12, 1);  // after "+=" of the comment
  s->moveWordLeft();
  EXPECT_EQ(s->cursor.x, 10);
}

TEST_F(SourceCommands, PageMovesKeepTheCursorsScreenPlaceWhenItWasVisible) {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; i++) lines.push_back("line " + std::to_string(i));
  auto s = make(lines, 10);
  const float h = LineHeight();
  s->cursor = VecI2(0, 2);
  ASSERT_TRUE(s->cursorVisible());
  s->movePageDown();
  EXPECT_EQ(s->cursor.y, 12);
  EXPECT_NEAR(s->vBar.offset, 10 * h, 1e-4f);
  EXPECT_EQ(s->firstVisibleRow(), 10);
  // Off screen: the cursor moves by a page and the view comes to it.
  s->cursor = VecI2(0, 40);
  ASSERT_FALSE(s->cursorVisible());
  s->movePageDown();
  EXPECT_EQ(s->cursor.y, 50);
  EXPECT_TRUE(s->cursorVisible());
  EXPECT_EQ(s->lastVisibleRow(), 51);
  s->movePageUp();
  EXPECT_EQ(s->cursor.y, 40);
  EXPECT_EQ(s->lastVisibleRow(), 41);
  s->movePageTop();
  EXPECT_EQ(s->cursor.y, 31);
  s->movePageBottom();
  EXPECT_EQ(s->cursor.y, 40);
}

TEST_F(SourceCommands, BraceMovesSkipBracesInCommentsAndStrings) {
  auto s = make({"void f() {", "  if(a) { // }", "    g(\"{\");", "  }", "}"});
  s->cursor = VecI2(9, 0);  // on the body's brace
  s->blockStart();
  EXPECT_EQ(s->cursor, VecI2(9, 0));  // no code brace before it
  s->blockEnd();                      // not on a "}": the end of the block it stands in
  EXPECT_EQ(s->cursor, VecI2(0, 4));
  s->cursor = VecI2(2, 3);  // the inner block's end: its start
  s->blockStart();
  EXPECT_EQ(s->cursor, VecI2(8, 1));
  s->blockStart();  // on "{": the first code brace before it, of either kind
  EXPECT_EQ(s->cursor, VecI2(9, 0));
  s->cursor = VecI2(0, 2);
  s->nextBrace();
  EXPECT_EQ(s->cursor, VecI2(2, 3));
  s->prevBrace();
  EXPECT_EQ(s->cursor, VecI2(8, 1));
  s->cursor = VecI2(0, 4);
  s->blockEnd();  // nothing after it: no move
  EXPECT_EQ(s->cursor, VecI2(0, 4));
}

TEST_F(SourceCommands, DeleteForwardPadsAndJoinsButNotAfterTheLastLine) {
  auto s = make({"ab", "cd"});
  s->cursor = VecI2(2, 1);
  s->deleteForward();
  EXPECT_EQ(Lines(*s), "ab|cd");
  s->cursor = VecI2(4, 0);
  s->deleteForward();
  EXPECT_EQ(Lines(*s), "ab  cd");
  s->cursor = VecI2(1, 0);
  s->deleteForward();
  EXPECT_EQ(Lines(*s), "a  cd");
  // Backspace: joins at column 0, steps back to the last line from below the text.
  auto b = make({"ab", "cd"});
  b->cursor = VecI2(0, 1);
  b->deleteBack();
  EXPECT_EQ(Lines(*b), "abcd");
  EXPECT_EQ(b->cursor, VecI2(2, 0));
  b->cursor = VecI2(0, 5);
  b->deleteBack();
  EXPECT_EQ(b->cursor, VecI2(4, 0));
  b->deleteBack();
  EXPECT_EQ(Lines(*b), "abc");
}

TEST_F(SourceCommands, BackspaceTakesABracketKeystrokeBackWhole) {
  auto s = make({"f"});
  s->cursor = VecI2(1, 0);
  s->addUndo(UNDO_BRACE);  // typing "(" also inserts ")"
  s->line(0).insertText(1, Str(u"()"), 0);
  s->cursor.x = 2;
  s->deleteBack();
  EXPECT_EQ(Lines(*s), "f");
  EXPECT_EQ(s->cursor, VecI2(1, 0));
  // The state before the Backspace is the last snapshot.
  s->undo();
  EXPECT_EQ(Lines(*s), "f()");
}

TEST_F(SourceCommands, WordDeletes) {
  auto s = make({"alpha beta+gamma"});
  s->cursor = VecI2(0, 0);
  s->deleteWordForward();
  EXPECT_EQ(Lines(*s), "beta+gamma");
  s->cursor = VecI2(10, 0);
  s->deleteWordBack();
  EXPECT_EQ(Lines(*s), "beta+");
  EXPECT_EQ(s->cursor, VecI2(5, 0));
}

TEST_F(SourceCommands, WholeLineCopyCutAndPasteAbove) {
  auto s = make({"one", "two", "three"});
  s->cursor = VecI2(1, 1);
  s->copy();
  EXPECT_EQ(Narrow(GetClipboardText()), "two\r\n");
  EXPECT_TRUE(ClipLine);
  s->cursor = VecI2(2, 2);
  s->paste();  // above the cursor's line, which is not split
  EXPECT_EQ(Lines(*s), "one|two|two|three");
  EXPECT_EQ(s->cursor, VecI2(2, 3));
  s->cursor = VecI2(0, 0);
  s->cut();
  EXPECT_EQ(Narrow(GetClipboardText()), "one\r\n");
  EXPECT_EQ(Lines(*s), "two|two|three");
  s->cursor = VecI2(5, 2);
  s->paste();
  EXPECT_EQ(Lines(*s), "two|two|one|three");
  // Below the text: an empty clipboard and no whole line.
  s->cursor = VecI2(0, 9);
  s->copy();
  EXPECT_FALSE(ClipLine);
  EXPECT_EQ(Narrow(GetClipboardText()), "");
  // Text that only looks like the copied line is pasted as text.
  ASSERT_TRUE(SetClipboardText(Str(u"x\r\ny")));
  s->cursor = VecI2(1, 0);
  s->paste();
  EXPECT_EQ(Lines(*s), "tx|ywo|two|one|three");
  EXPECT_EQ(s->cursor, VecI2(1, 1));
}

TEST_F(SourceCommands, SelectionOverRowsCopiesAndDeletes) {
  auto s = make({"0", "1", "2", "3", "row4", "row5", "row6!"});
  s->sel = VecI2(4, 4);
  s->cursor = VecI2(2, 6);
  s->copy();
  EXPECT_EQ(Narrow(GetClipboardText()), "\r\nrow5\r\nro");
  EXPECT_FALSE(ClipLine);
  s->cut();
  EXPECT_EQ(Lines(*s), "0|1|2|3|row4w6!");
  EXPECT_EQ(s->cursor, VecI2(4, 4));
  EXPECT_FALSE(s->hasSelection());
  // Pasting it back splits the line again; over a selection it replaces it.
  s->paste();
  EXPECT_EQ(Lines(*s), "0|1|2|3|row4|row5|row6!");
  EXPECT_EQ(s->cursor, VecI2(2, 6));
  s->sel = VecI2(0, 6);
  s->paste();
  EXPECT_EQ(Lines(*s), "0|1|2|3|row4|row5||row5|row6!");
}

TEST_F(SourceCommands, ReadOnlySourcesOnlyMoveAndCopy) {
  auto s = make({"keep", "this"});
  s->read_only = true;
  s->cursor = VecI2(2, 0);
  ASSERT_TRUE(SetClipboardText(Str(u"zz")));
  s->paste();
  s->cut();
  s->deleteForward();
  s->deleteBack();
  s->deleteWordBack();
  s->sel = VecI2(2, 1);
  s->deleteSelection(true, true);
  EXPECT_EQ(Lines(*s), "keep|this");
  EXPECT_EQ(s->undos.count, 0);
  s->copy();
  EXPECT_EQ(Narrow(GetClipboardText()), "ep\r\nth");
  s->moveDown();
  EXPECT_EQ(s->cursor, VecI2(2, 1));
}

}  // namespace
