// A source's editing commands: cursor movement by character, word, line, page and document,
// movement between braces, deleting, and the clipboard.

#include "editor/code/code_style.h"
#include "editor/code/source.h"
#include "engine/app/keyboard.h"
#include "engine/core/chars.h"
#include "engine/core/clipboard.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

// paste uses this to tell whether the clipboard still holds the line that copy kept in ClipText.
Bool SameText(const Str& a, const Str& b) {
  if (a.length != b.length) return false;
  for (Int i = 0; i < a.length; i++)
    if (a.data[i] != b.data[i]) return false;
  return true;
}

// The kind test passes over brace characters that were not tokenized as operators. Outside the
// text charAt gives 0, so the end of a line never matches.
Bool IsCodeBrace(const Source& s, const VecI2& p, Char brace) {
  return s.charAt(p) == brace && s.kindAt(p) == TOKEN_OPERATOR;
}

}  // namespace

Char Source::charAt(const VecI2& p) const { return posInText(p) ? line(p.y).data[p.x] : Char(0); }

Int Source::kindAt(const VecI2& p) const {
  if (!posInText(p)) return 0;
  const Line& l = line(p.y);
  // The kinds list can be shorter than the text; a character without an entry reports 0 instead of
  // reading past the list.
  return p.x < l.kinds.count ? l.kinds[p.x] : 0;
}

// The frame of the movement commands: no undo merging, the popup closed, and the selection
// cleared without Shift or started at the cursor with it.
void Source::startMove() {
  // Resetting the type also matters to deleteBack: after a move, Backspace no longer takes back a
  // whole brace keystroke.
  undo_type = UNDO_EDIT;
  closeSuggestions();
  // Runs before the caller changes the cursor, so with Shift the old position becomes the fixed
  // end of the selection.
  if (!TheKeyboard.shift)
    sel = VecI2(-1, -1);
  else if (!hasSelection())
    sel = cursor;
}

void Source::moveHome() {
  startMove();
  if (cursor.y >= lineCount()) {
    cursor.x = 0;
  } else {
    const Int indent = line(cursor.y).indent();
    // Toggles between the indentation and column 0: with an indent of 6, a cursor at column 10
    // goes to 6, then 0, then 6 again.
    cursor.x = cursor.x == indent ? 0 : indent;
  }
  scrollToCursor(false, true);
}

void Source::moveEnd() {
  startMove();
  cursor.x = cursor.y < lineCount() ? line(cursor.y).length : 0;
  scrollToCursor(false, true);
}

void Source::moveWordLeft() {
  startMove();
  if (cursor.x > 0) {
    cursor.x--;
    if (cursor.y >= 0 && cursor.y < lineCount()) {
      Int c = CharType(charAt(cursor));
      while (cursor.x > 0) {
        const VecI2 before(cursor.x - 1, cursor.y);
        const Int p = CharType(charAt(before));
        // Only the start of a word or symbol run ends the walk; spaces are crossed into the word
        // before them. In "foo bar", column 7 goes to 4, and 4 goes to 0.
        if ((c == CHAR_WORD || c == CHAR_SYMBOL) && p != c) break;
        c = p;
        // An operator on the left is not crossed, so operators are stopped at one by one: in "x =
        // y", column 4 goes to 3, just after the sign, and then to 2, just before it.
        if (c == CHAR_SYMBOL && kindAt(before) == TOKEN_OPERATOR) break;
        cursor.x--;
      }
    }
  } else if (cursor.y > 0) {
    cursor.y--;
    cursor.x = cursor.y < lineCount() ? line(cursor.y).trimmedLength() : 0;
  }
  scrollToCursor(false, true);
}

void Source::moveWordRight() {
  startMove();
  if (cursor.y >= 0 && cursor.y < lineCount()) {
    const Line& l = line(cursor.y);
    // From the trimmed length on, the command goes to column 0 of the next row; on the last row
    // the cursor stays.
    if (cursor.x < l.trimmedLength()) {
      const Int c = CharType(l.data[cursor.x++]);
      // Skips the rest of the run, then the spaces after it: in "foo  bar", column 0 goes to 3 and
      // on to 5. The kind tested is that of the next character, so a following operator is a stop
      // of its own.
      while (cursor.x < l.length && CharType(l.data[cursor.x]) == c &&
             !(c == CHAR_SYMBOL && kindAt(cursor) == TOKEN_OPERATOR))
        cursor.x++;
      while (cursor.x < l.length && l.data[cursor.x] == u' ') cursor.x++;
    } else if (cursor.y + 1 < lineCount()) {
      cursor = VecI2(0, cursor.y + 1);
    }
  }
  scrollToCursor(false, true);
}

void Source::movePage(Int dir) {
  startMove();
  const float h = LineHeight();
  // The small addend keeps a quotient such as 19.99999, a rounding error away from 20 rows, from
  // being truncated to 19.
  Int n = h > 0 ? TruncToInt((content.max.y - content.min.y) / h + 0.0001f) : 1;
  if (n < 1) n = 1;
  // Taken before the move, because it chooses the scrolling: a visible cursor has the view
  // scrolled by the page distance along with it, while a hidden one is scrolled to.
  const Bool visible = cursorVisible();
  cursor.y += dir * n;
  const Int last = lineCount() ? lineCount() - 1 : 0;
  if (cursor.y > last) cursor.y = last;
  if (cursor.y < 0) cursor.y = 0;
  if (visible) {
    vBar.scroll(dir * n * h, true);
    // The bar's offset is in the units of the line height, while scroll counts cells, hence the
    // division.
    scroll.y = h > 0 ? vBar.wantedOffset() / h : 0;
  } else {
    scrollToCursor(false, true);
  }
}

void Source::movePageUp() { movePage(-1); }
void Source::movePageDown() { movePage(1); }

void Source::movePageTop() {
  startMove();
  cursor.y = firstVisibleRow();
  if (cursor.y < 0) cursor.y = 0;
  scrollToCursor(false, true);
}

void Source::movePageBottom() {
  startMove();
  // The last visible row may be only partly shown, so the cursor goes to the row above it.
  cursor.y = lastVisibleRow() - 1;
  if (cursor.y > lineCount() - 1) cursor.y = lineCount() - 1;
  // Must follow the clamp to the last row, which gives -1 for a source without lines.
  if (cursor.y < 0) cursor.y = 0;
  scrollToCursor(false, true);
}

void Source::moveDocStart() {
  startMove();
  cursor = VecI2(0, 0);
  vBar.scrollFit(0, true);
  scroll.y = 0;
}

void Source::moveDocEnd() {
  startMove();
  if (lineCount()) {
    cursor.y = lineCount() - 1;
    cursor.x = line(cursor.y).length;
  } else {
    cursor = VecI2(0, 0);
  }
  scrollToCursor(false, true);
}

// Left and Right: a selection without Shift collapses to its earlier or later end.
void Source::moveSide(Int dir) {
  // startMove is not used here: without Shift it would clear the selection before its ends could
  // be read.
  undo_type = UNDO_EDIT;
  closeSuggestions();
  const Bool shift = TheKeyboard.shift;
  if (hasSelection() && !shift) {
    VecI2 a, b;
    selOrdered(a, b);
    cursor = dir < 0 ? a : b;
    sel = VecI2(-1, -1);
  } else {
    if (shift && !hasSelection()) sel = cursor;
    // The column has no upper limit, so the cursor may stand past the end of its line; commands
    // that insert there pad the line first.
    cursor.x += dir;
    if (cursor.x < 0) cursor.x = 0;
  }
  scrollToCursor(false, true);
}

void Source::moveLeft() { moveSide(-1); }
void Source::moveRight() { moveSide(1); }

// Up and Down: a selection without Shift is left from its end in the direction of the move.
void Source::moveRow(Int dir) {
  undo_type = UNDO_EDIT;
  closeSuggestions();
  const Bool shift = TheKeyboard.shift;
  if (hasSelection() && !shift) {
    // With the selection starting at row 3 and the cursor at row 7, Up leaves from row 3 to row 2,
    // and Down from row 7 to row 8. The column stays the cursor's own.
    if (dir < 0 ? sel.y < cursor.y : sel.y > cursor.y) cursor.y = sel.y;
    sel = VecI2(-1, -1);
  } else if (shift && !hasSelection()) {
    sel = cursor;
  }
  cursor.y += dir;
  const Int last = lineCount() ? lineCount() - 1 : 0;
  if (cursor.y > last) cursor.y = last;
  if (cursor.y < 0) cursor.y = 0;
  scrollToCursor(false, true);
}

void Source::moveUp() { moveRow(-1); }
void Source::moveDown() { moveRow(1); }

void Source::prevBrace() {
  // Searches with a copy, so the cursor and view stay put when no brace is found. Stepping comes
  // before testing, so a brace under the cursor is not found again.
  for (VecI2 p = cursor;;) {
    stepBack(p);
    if (p.y < 0) return;
    if (IsCodeBrace(*this, p, u'{') || IsCodeBrace(*this, p, u'}')) {
      cursor = p;
      scrollToCursor(false, true);
      return;
    }
  }
}

void Source::nextBrace() {
  for (VecI2 p = cursor;;) {
    stepFwd(p);
    if (p.y >= lineCount()) return;
    if (IsCodeBrace(*this, p, u'{') || IsCodeBrace(*this, p, u'}')) {
      cursor = p;
      scrollToCursor(false, true);
      return;
    }
  }
}

void Source::blockStart() {
  // Starting at 2 on an opening brace makes the nearest brace before it the target, whichever kind
  // it is: the balance becomes 3 or 1, both positive.
  Int balance = charAt(cursor) == u'{' ? 2 : 0;
  for (VecI2 p = cursor;;) {
    stepBack(p);
    if (p.y < 0) return;
    const Int before = balance;
    if (IsCodeBrace(*this, p, u'{')) balance++;
    if (IsCodeBrace(*this, p, u'}')) balance--;
    // Stops at the opening brace that encloses the start. In "{ a { b } c", going back from c
    // gives -1, 0, then 1 at the outer brace. The change test matters when the balance starts at
    // 2, where an ordinary character would otherwise stop the search.
    if (balance != before && balance > 0) {
      cursor = p;
      scrollToCursor(false, true);
      return;
    }
  }
}

void Source::blockEnd() {
  // Mirrors blockStart: from a closing brace the next brace gives -1 or -3, so either kind stops
  // the search.
  Int balance = charAt(cursor) == u'}' ? -2 : 0;
  for (VecI2 p = cursor;;) {
    stepFwd(p);
    if (p.y >= lineCount()) return;
    const Int before = balance;
    if (IsCodeBrace(*this, p, u'{')) balance++;
    if (IsCodeBrace(*this, p, u'}')) balance--;
    if (balance != before && balance < 0) {
      cursor = p;
      scrollToCursor(false, true);
      return;
    }
  }
}

void Source::deleteSelection(Bool add_undo, Bool close_popup) {
  if (read_only) return;
  if (add_undo) {
    undo_type = UNDO_EDIT;
    // The snapshot is stored before the selection is checked; paste relies on this for its undo
    // step when nothing is selected.
    addUndo(UNDO_EDIT);
  }
  if (close_popup) closeSuggestions();
  if (!hasSelection()) return;
  VecI2 a, b;
  selOrdered(a, b);
  if (a.y == b.y) {
    if (a.y >= 0 && a.y < lineCount()) line(a.y).removeChars(a.x, b.x - a.x);
  } else if (a.y >= 0 && a.y < lineCount()) {
    // The later end may lie below the last line; then there is no tail to join, and every row
    // after the first is removed.
    const Bool b_line = b.y < lineCount();
    line(a.y).clip(a.x);
    if (b_line) line(b.y).removeChars(0, b.x);
    const Int between = (b_line ? b.y : lineCount()) - a.y - 1;
    // The same index is removed each time because the rows below move up. For a selection from row
    // 2 to row 5, row 3 is removed twice, which leaves the old row 5 at row 3 to be joined to row
    // 2.
    for (Int i = 0; i < between; i++) removeLine(a.y + 1);
    if (b_line) {
      line(a.y).appendText(line(a.y + 1), 0);
      removeLine(a.y + 1);
    }
  }
  sel = VecI2(-1, -1);
  cursor = a;
  reparse(a.y, 1);
  scrollToCursor(false, true);
}

void Source::deleteForward() {
  if (read_only) return;
  if (hasSelection()) {
    deleteSelection(true, true);
    return;
  }
  closeSuggestions();
  addUndo(UNDO_DELETE);
  if (cursor.y < 0 || cursor.y >= lineCount()) return;
  Line& l = line(cursor.y);
  if (cursor.x >= l.length) {
    if (cursor.y + 1 >= lineCount()) return;
    // Makes the joined text start at the cursor: with a line of 5 characters and the cursor at
    // column 8, three spaces are added first.
    padLine(cursor.x, cursor.y);
    l.appendText(line(cursor.y + 1), 0);
    removeLine(cursor.y + 1);
  } else {
    l.removeChars(cursor.x, 1);
  }
  reparse(cursor.y, 1);
}

void Source::deleteBack() {
  if (read_only) return;
  if (hasSelection()) {
    deleteSelection(true, true);
    return;
  }
  closeSuggestions();
  if (undo_type == UNDO_BRACE && undos.count) {
    // The whole keystroke with what it added goes; the state before it stays a snapshot.
    const Undo copy = undos[undos.count - 1];
    // The snapshot was copied first because this call works on the list that holds it.
    addUndo(UNDO_DELETE);
    restore(copy);
    return;
  }
  addUndo(UNDO_DELETE);
  const Int n = lineCount();
  if (cursor.x == 0) {
    // Below the last line there is no text to delete; the cursor only returns to the end of that
    // line.
    if (cursor.y >= n) {
      cursor.y = n ? n - 1 : 0;
      cursor.x = n ? line(cursor.y).length : 0;
      scrollToCursor(false, true);
    } else if (cursor.y > 0) {
      Line& above = line(cursor.y - 1);
      // Read before the append, so the cursor lands where the two lines meet.
      cursor.x = above.length;
      above.appendText(line(cursor.y), 0);
      removeLine(cursor.y);
      cursor.y--;
      reparse(cursor.y, 1);
      scrollToCursor(false, true);
    }
    return;
  }
  if (cursor.y >= n || cursor.y < 0) {
    cursor.x = 0;
    return;
  }
  cursor.x--;
  line(cursor.y).removeChars(cursor.x, 1);
  reparse(cursor.y, 1);
  scrollToCursor(false, true);
  suggest(-1);
}

void Source::deleteWordForward() {
  if (read_only) return;
  if (!hasSelection()) {
    const VecI2 from = cursor;
    moveWordRight();
    // Set after the move, since startMove clears the selection when Shift is not held.
    sel = from;
  }
  deleteSelection(true, true);
}

void Source::deleteWordBack() {
  if (read_only) return;
  if (!hasSelection()) {
    const VecI2 from = cursor;
    moveWordLeft();
    sel = from;
  }
  deleteSelection(true, true);
}

void Source::copy() {
  closeSuggestions();
  if (!hasSelection()) {
    if (cursor.y < 0 || cursor.y >= lineCount()) {
      ClipLine = false;
      SetClipboardText(Str());
    } else {
      // The flag and the kept text let paste recognise a whole-line copy and insert it as a row of
      // its own.
      ClipLine = true;
      ClipText = line(cursor.y);
      ClipText += u"\r\n";
      SetClipboardText(ClipText);
    }
    return;
  }
  VecI2 a, b;
  selOrdered(a, b);
  if (b.y > lineCount() - 1) b.y = lineCount() - 1;
  Str text;
  for (Int row = a.y; row <= b.y; row++) {
    if (row > a.y) text += u"\r\n";
    if (row < 0) continue;
    const Line& l = line(row);
    Int from = row == a.y ? a.x : 0;
    // The selection's end can lie past the end of the line, so it is cut to the line's length.
    Int to = row == b.y ? (b.x < l.length ? b.x : l.length) : l.length;
    if (from < 0) from = 0;
    if (from < to) AppendChars(text, l.data + from, to - from);
  }
  ClipLine = false;
  SetClipboardText(text);
}

void Source::cut() {
  if (read_only) return;
  copy();
  // copy leaves the selection in place, so it can still be deleted here.
  if (hasSelection()) {
    deleteSelection(true, true);
    return;
  }
  undo_type = UNDO_EDIT;
  addUndo(UNDO_EDIT);
  if (cursor.y >= 0 && cursor.y < lineCount()) {
    removeLine(cursor.y);
    reparse(cursor.y, 1);
  }
}

void Source::paste() {
  if (read_only) return;
  deleteSelection(true, true);
  Str text = GetClipboardText();
  if (!text.length) return;
  const Int r0 = cursor.y;
  // The flag alone is not enough: the clipboard may have been given other text since the copy,
  // which then takes the ordinary path.
  if (ClipLine && SameText(text, ClipText)) {
    Str one;
    for (Int i = 0; i < text.length; i++)
      if (text.data[i] != u'\r' && text.data[i] != u'\n') one += text.data[i];
    while (lineCount() < cursor.y) addLine(Str());
    insertLine(cursor.y, one);
    // The row goes in above the cursor's line, so stepping down keeps the cursor on the same text
    // and column.
    cursor.y++;
  } else {
    _Memc<Str> pieces;
    Str piece;
    for (Int i = 0; i < text.length; i++) {
      const Char c = text.data[i];
      // Dropping CR makes CR LF and LF split alike: "a\r\nb\n" gives "a", "b" and an empty last
      // piece, which puts the cursor on a new row.
      if (c == u'\r') continue;
      if (c == u'\n') {
        pieces.add(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    pieces.add(piece);
    padLine(cursor.x, cursor.y);
    for (Int k = 0; k < pieces.count; k++) {
      // Each later piece first splits the line at the cursor and carries the tail down. Pasting
      // "1\n2" at column 2 of "abXY" gives "ab1XY", then "ab1" and "XY", and finally "ab1" and
      // "2XY" with the cursor at column 1.
      if (k) {
        Line& l = line(cursor.y);
        Str rest;
        if (cursor.x < l.length) AppendChars(rest, l.data + cursor.x, l.length - cursor.x);
        l.clip(cursor.x);
        insertLine(cursor.y + 1, rest);
        cursor = VecI2(0, cursor.y + 1);
      }
      line(cursor.y).insertText(cursor.x, pieces[k], 0);
      cursor.x += pieces[k].length;
    }
  }
  // Covers the first changed row through the cursor's row: from row 4 to row 6 that is 3 rows.
  reparse(r0, cursor.y - r0 + 1);
  scrollToCursor(false, true);
}

}  // namespace Edit
}  // namespace OE
