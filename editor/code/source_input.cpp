// A source's frame: the region's own update, the view's arrow buttons pulling the cursor along,
// the key table, Enter and Tab, the Ctrl commands, and the mouse.

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "editor/code/source.h"
#include "editor/frame/editor_mode.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// Ctrl+Home and Ctrl+End go to the view's top and bottom row, Ctrl+PageUp and Ctrl+PageDown
// to the document's ends.
constexpr Bool SWAP_CTRL_HOME_AND_PAGE = true;

// The banner line of Ctrl+Shift+Enter: a slash, 78 asterisks and a slash.
Str Banner() {
  Str s(u"/");
  for (Int i = 0; i < 78; i++) s += u'*';
  s += u'/';
  return s;
}

// A count of zero or less gives an empty string.
Str Spaces(Int n) {
  Str s;
  for (Int i = 0; i < n; i++) s += u' ';
  return s;
}

// The characters of src from `from` on appended to dst with their kinds.
void AppendWithKinds(Line& dst, const Line& src, Int from) {
  // A negative from starts at column 0, and one at or past the end appends nothing. A character
  // beyond the recorded kinds gets kind 0.
  for (Int i = from < 0 ? 0 : from; i < src.length; i++) {
    const Char t[2] = {src.data[i], 0};
    dst.appendText(Str(t), i < src.kinds.count ? src.kinds[i] : 0);
  }
}

// The first column of line l where code braces counted from its start fall below 0; -1 when
// they never do.
Int ClosingBrace(const Line& l) {
  // Only characters of kind TOKEN_OPERATOR count, so a brace in a string or comment is passed
  // over. In "{ a } }" the count runs 1, 0, -1 and column 6 is returned.
  Int count = 0;
  for (Int i = 0; i < l.length; i++) {
    const Int kind = i < l.kinds.count ? l.kinds[i] : 0;
    if (kind != TOKEN_OPERATOR) continue;
    if (l.data[i] == u'{') count++;
    if (l.data[i] == u'}' && --count < 0) return i;
  }
  return -1;
}

Str Tail(const Line& l, Int from) {
  Str s;
  if (from < l.length) AppendChars(s, l.data + from, l.length - from);
  return s;
}

}  // namespace

Bool Source::hasKeyboard() const {
  const GuiObj* focus = TheGui.kbFocus;
  if (!focus) return false;
  if (hasAncestor(focus)) return true;
  return focus == TheGui.desktop && EditorMode == 4 && !hidden;
}

// The range test lets callers index suggestions with the list's cursor once this returns true.
Bool Source::suggestionSelected() const {
  return !sug_region.hidden && sug_list.cursor >= 0 && sug_list.cursor < suggestions.count;
}

void Source::update(const GuiCtx& ctx) {
  Region::update(ctx);
  Keyboard& kb = TheKeyboard;

  // Ctrl+Up and Ctrl+Down push the same two buttons further down. The cursor is first held to the
  // last row, then to the first visible one, so the second wins: with 10 lines and a view starting
  // at row 12 it lands on row 12, past the text. enter() adds the lines needed in such a case.
  if ((vBar.back.on || vBar.forward.on) && !cursorVisible()) {
    closeSuggestions();
    undo_type = UNDO_EDIT;
    Int last = lastVisibleRow() - 1;
    if (last > lineCount() - 1) last = lineCount() - 1;
    if (cursor.y > last) cursor.y = last;
    Int first = firstVisibleRow();
    if (first < 0) first = 0;
    if (cursor.y < first) cursor.y = first;
  }
  // This runs on below zero; draw() shows the flash only while the value is positive.
  flash_time -= Clock.delta;

  if (hasKeyboard()) {
    // The frame's keys and typed characters, and those queued behind them, in their order.
    Bool space = false, typed = false;
    for (;;) {
      if (kb.characterFirst()) {
        const KeyModifiersScope mods(true);
        if (kb.ctrl) {
          const Char c = kb.character;
          // The case of the character picks the command, not the state of Shift. In a read-only
          // source the character is still consumed, only without effect.
          if (c == u'Z') {
            if (!read_only) redo();
          } else if (c == u'z') {
            if (!read_only) undo();
          } else if (c == u' ') {
            space = true;
          }
          kb.nextChar();
        } else if (!(kb.states[OS::DIK_LMENU] & KEY_ON) && !read_only) {
          // With the left Alt held or in a read-only source, characters are dropped one by one
          // below, so the loop still advances.
          typeCharacters();
          typed = true;
        } else {
          kb.nextChar();
        }
        continue;
      }
      if (!kb.key && !kb.nextKey()) break;
      if (kb.key == OS::VK_SPACE) space = true;
      {
        const KeyModifiersScope mods(false);
        pressKey(kb.key);
      }
      kb.nextKey();
    }
    if (typed) kb.clear();  // nothing else takes the typed keys
    if (kb.ctrl) {
      // Space is only noted in the loop and acted on here, so several in one frame, or one seen
      // both as key and as character, open the suggestions once.
      if (space) suggest(1);
      // Alt is excluded because pressKey() uses Ctrl+Alt+Up and Ctrl+Alt+Down for blockStart() and
      // blockEnd().
      if (!kb.alt) {
        if (kb.states[OS::DIK_UP] & KEY_ON) vBar.back.push();
        if (kb.states[OS::DIK_DOWN] & KEY_ON) vBar.forward.push();
      }
    }
  }

  updateMouse(ctx);
  const float w = CellWidth(), h = LineHeight();
  // The bars count in screen units and scroll in cells: an offset of three line heights gives
  // scroll.y = 3. The tests keep a zero cell size from dividing.
  scroll.x = w > 0 ? hBar.wantedOffset() / w : 0;
  scroll.y = h > 0 ? vBar.wantedOffset() / h : 0;
}

void Source::pressKey(Int k) {
  const Keyboard& kb = TheKeyboard;
  const Bool ctrl = kb.ctrl, shift = kb.shift, alt = kb.alt;
  const Bool none = !ctrl && !shift && !alt;
  const Bool popup = !sug_region.hidden;
  switch (k) {
    case OS::VK_DELETE:
      if (shift)
        cut();
      else if (ctrl && !alt)
        deleteWordForward();
      else if (none)
        deleteForward();
      break;
    case OS::VK_BACK:
      if (ctrl && !shift && !alt)
        deleteWordBack();
      else if (none)
        deleteBack();
      break;
    case OS::VK_LEFT:
      if (!alt) ctrl ? moveWordLeft() : moveLeft();
      break;
    case OS::VK_RIGHT:
      if (!alt) ctrl ? moveWordRight() : moveRight();
      break;
    case OS::VK_HOME:
      if (alt) break;
      if (ctrl)
        SWAP_CTRL_HOME_AND_PAGE ? movePageTop() : moveDocStart();
      else
        moveHome();
      break;
    case OS::VK_END:
      if (alt) break;
      if (ctrl)
        SWAP_CTRL_HOME_AND_PAGE ? movePageBottom() : moveDocEnd();
      else
        moveEnd();
      break;
    case OS::VK_PRIOR:
    case OS::VK_NEXT: {
      if (alt) break;
      const Bool up = k == OS::VK_PRIOR;
      if (ctrl) {
        if (SWAP_CTRL_HOME_AND_PAGE)
          up ? moveDocStart() : moveDocEnd();
        else
          up ? movePageTop() : movePageBottom();
      } else if (popup) {
        const float h = LineHeight();
        // A page is the number of whole code lines that fit the popup's height: 10.5 lines move
        // the list by 10.
        const Int rows = h > 0 ? TruncToInt((sug_region.rect.max.y - sug_region.rect.min.y) / h) : 0;
        setListCursor(sug_list.cursor + (up ? -rows : rows));
      } else {
        up ? movePageUp() : movePageDown();
      }
      break;
    }
    case OS::VK_INSERT:
      if (ctrl)
        copy();
      else if (shift)
        paste();
      else if (!alt)
        Overwrite = !Overwrite;
      break;
    case OS::VK_UP:
    case OS::VK_DOWN: {
      const Bool up = k == OS::VK_UP;
      // Ctrl alone does nothing here, since update() turns the held key into scrolling.
      if (ctrl && alt)
        up ? blockStart() : blockEnd();
      else if (alt)
        up ? prevBrace() : nextBrace();
      else if (!ctrl) {
        if (popup)
          setListCursor(sug_list.cursor + (up ? -1 : 1));
        else
          up ? moveUp() : moveDown();
      }
      break;
    }
    case OS::VK_ESCAPE:
      // The popup and the call tip close; the tip comes back once the cursor moves.
      closeSuggestions();
      tip_closed_at = cursor;
      break;
    case OS::VK_RETURN:
      // Every other combination goes to enter(), which reads the modifiers again to choose between
      // the banner, Alt's jump and a plain break.
      if (ctrl && !shift)
        goToDefinition();
      else
        enter();
      break;
    case OS::VK_TAB:
      if (!read_only) tab();
      break;
    default:
      break;
  }
}

void Source::enter() {
  if (read_only) return;
  const Keyboard& kb = TheKeyboard;
  undo_type = UNDO_EDIT;
  // The undo step comes before the first change, which may already be the filler lines added for a
  // cursor below the text.
  addUndo(UNDO_EDIT);
  while (lineCount() <= cursor.y) addLine(Str());
  if (kb.ctrl && kb.shift) {
    insertLine(cursor.y, Banner());
    // The banner pushes the cursor's row down by one, so the cursor follows its text.
    cursor.y++;
  } else {
    if (kb.alt && !kb.ctrl) {
      // Alt+Enter breaks the line just after the next brace instead of at the cursor. The move may
      // leave the text's last row, hence the second fill.
      nextBrace();
      moveRight();
      while (lineCount() <= cursor.y) addLine(Str());
    }
    // braceEnter() changes nothing when it returns false, so simpleEnter() then starts from the
    // untouched line.
    if (suggestionSelected())
      acceptSuggestion(true, false, true);
    else if (CodeEditor.options.simple_mode.on || !braceEnter())
      simpleEnter();
  }
  // Row 10 gives reparse(6, 4) and row 2 gives reparse(0, 2): the start stops at 0 and the second
  // argument shrinks by as much.
  const Int from = cursor.y - 4;
  reparse(from < 0 ? 0 : from, from < 0 ? 4 + from : 4);
  closeSuggestions();
  scrollToCursor(false, true);
}

void Source::simpleEnter() {
  // This reference is used again after insertLine(), so a line must stay in place in memory when
  // another is inserted. braceEnter() relies on the same.
  Line& l = line(cursor.y);
  const Int x = cursor.x;
  // The new line repeats the indentation, but never more than the columns left of the cursor. With
  // indent 4 and the cursor at 2, two spaces are added before a tail that still has two of its
  // own, so the text stays at column 4.
  Int n = l.blank() ? l.length : l.indent();
  if (x < n) n = x;
  Str text = Spaces(n);
  text += Tail(l, x);
  insertLine(cursor.y + 1, text);
  l.clip(x);
  cursor = VecI2(n, cursor.y + 1);
}

Bool Source::braceEnter() {
  Line& l = line(cursor.y);
  const Int x = cursor.x;
  Int b = -1, at = -1;
  // A brace at or after the cursor counts only when text stands before it; otherwise the nearest
  // character before the cursor must be the brace. With the cursor in front of a brace that begins
  // its line neither holds, and Enter is a simple one.
  if (l.nextNonSpace(x, &at) == u'{' && l.prevNonSpace(at, nullptr)) {
    b = at;
  } else if (l.prevNonSpace(x, &at) == u'{') {
    b = at;
  }
  if (b < 0) return false;
  const Int y = cursor.y;
  // The division rounds an uneven indent down: with an INDENT_SIZE of 4, an indent of 6 gives
  // level 4 and inner 8.
  const Int level = l.indent() / INDENT_SIZE * INDENT_SIZE, inner = level + INDENT_SIZE;
  Int after = -1;
  l.nextNonSpace(b + 1, &after);
  if (!l.prevNonSpace(b, nullptr)) {
    // The brace begins the line: what follows it goes to an indented line of its own, and a
    // closing brace among it to a line at the brace's level.
    Line& n1 = insertLine(y + 1, Spaces(inner));
    // The kinds travel with the text because ClosingBrace() needs them at once, while enter()
    // reparses only after this method returns.
    if (after >= 0) AppendWithKinds(n1, l, after);
    const Int p = ClosingBrace(n1);
    if (p >= 0) {
      Str text = Spaces(level);
      text += Tail(n1, p);
      insertLine(y + 2, text);
      n1.clip(p);
      // When the closing brace has become the last line, an empty one is added so that a row
      // remains below it.
      if (y + 2 == lineCount() - 1) addLine(Str());
    }
    cursor = VecI2(inner, y + 1);
    l.clip(b + 1);
    l.trimRight();
  } else {
    // Text stands before the brace: the brace goes to a line of its own below it.
    Str brace = Spaces(level);
    brace += u'{';
    insertLine(y + 1, brace);
    Line& n2 = insertLine(y + 2, Spaces(inner));
    if (after >= 0) AppendWithKinds(n2, l, after);
    // From "if (a) { b(); }" come four lines: the condition, the opening brace, b(); indented, and
    // the closing brace.
    const Int p = ClosingBrace(n2);
    if (p >= 0) {
      Str text = Spaces(level);
      text += Tail(n2, p);
      insertLine(y + 3, text);
      n2.clip(p);
      if (y + 3 == lineCount() - 1) addLine(Str());
    }
    cursor = VecI2(inner, y + 2);
    // The cut is at b, not b + 1 as above, because the brace itself has moved down. It comes last,
    // since the text after the brace was read from this line.
    l.clip(b);
    l.trimRight();
  }
  return true;
}

void Source::tab() {
  const Bool shift = TheKeyboard.shift;
  // With the option on, Tab indents even while a suggestion is selected.
  if (!CodeEditor.options.autocomplete_on_enter_only.on && suggestionSelected()) {
    acceptSuggestion(true, true, true);
    return;
  }
  undo_type = UNDO_EDIT;
  addUndo(UNDO_EDIT);
  if (hasSelection()) {
    VecI2 a, b;
    selOrdered(a, b);
    // A selection that ends at column 0 leaves that row out: from row 3 to column 0 of row 6, rows
    // 3 to 5 are shifted.
    Int last = b.x != 0 ? b.y : b.y - 1;
    if (last > lineCount() - 1) last = lineCount() - 1;
    for (Int row = a.y < 0 ? 0 : a.y; row <= last; row++) {
      Line& l = line(row);
      if (shift) {
        Int n = 0;
        while (n < INDENT_SIZE && n < l.length && l.data[n] == u' ') n++;
        l.removeChars(0, n);
      } else if (l.length) {
        // Empty rows stay empty rather than gain trailing spaces.
        l.insertText(0, Spaces(INDENT_SIZE), 0);
      }
    }
    for (VecI2* p : {&cursor, &sel}) {
      if (shift)
        p->x = p->x > INDENT_SIZE ? p->x - INDENT_SIZE : 0;
      else if (p->x != 0)
        p->x += INDENT_SIZE;
    }
    // Both ends can meet at column 0 after unindenting, and (-1, -1) stands for no selection.
    if (cursor == sel) sel = VecI2(-1, -1);
    reparse(a.y < 0 ? 0 : a.y, b.y - a.y + 1);
    closeSuggestions();
    return;
  }
  if (shift) {
    if (cursor.y >= lineCount()) {
      cursor.x = 0;
    } else {
      Line& l = line(cursor.y);
      if (cursor.x > l.length) {
        cursor.x = l.length;
      } else {
        // The previous stop lies strictly left of the cursor: with an INDENT_SIZE of 4, column 6
        // goes to 4 and column 4 to 0. The loop ends early at the first character that is not a
        // space.
        Int stop = (cursor.x - 1) / INDENT_SIZE * INDENT_SIZE;
        if (stop < 0) stop = 0;
        while (cursor.x > stop && l.data[cursor.x - 1] == u' ') l.removeChars(--cursor.x, 1);
      }
    }
  } else {
    // The cursor may stand beyond the line's end or below the last line, so padding comes before
    // the line is fetched.
    padLine(cursor.x, cursor.y);
    Line& l = line(cursor.y);
    // The next stop lies strictly right: with an INDENT_SIZE of 4, both 4 and 6 go to 8, so n is
    // at least 1.
    const Int stop = (cursor.x + INDENT_SIZE) / INDENT_SIZE * INDENT_SIZE;
    const Int n = stop - cursor.x;
    if (Overwrite) l.removeChars(cursor.x, n);
    l.insertText(cursor.x, Spaces(n), 0);
    cursor.x = stop;
  }
  reparse(cursor.y, 1);
  closeSuggestions();
  scrollToCursor(false, true);
}

void Source::selectWord() {
  closeSuggestions();
  undo_type = UNDO_EDIT;
  sel = cursor;
  if (cursor.y >= 0 && cursor.y < lineCount()) {
    const Line& l = line(cursor.y);
    Int x = cursor.x;
    // At the line's end the last character is used, so the word ending there is selected.
    if (x >= l.length && x > 0) x--;
    sel = VecI2(l.wordStart(x), cursor.y);
    cursor = VecI2(l.wordEnd(x), cursor.y);
    if (sel == cursor) sel = VecI2(-1, -1);
  }
  scrollToCursor(false, true);
}

void Source::updateMouse(const GuiCtx& ctx) {
  GuiObj* focus = TheGui.mouseFocus;
  if (!focus || !hasAncestor(focus)) return;
  const Mouse& m = TheMouse;
  if (sug_list.hasAncestor(focus)) {
    if (m.buttons[0] & KEY_PUSHED) {
      // With no row lit, the list keeps its cursor and that suggestion is accepted.
      if (sug_list.lit >= 0) setListCursor(sug_list.lit);
      acceptSuggestion(true, true, true);
    } else if (m.buttons[1] & KEY_ON) {
      if (sug_list.lit >= 0) setListCursor(sug_list.lit);
    } else if (m.buttons[2] & KEY_PUSHED) {
      closeSuggestions();
    } else if (m.buttons[4] & KEY_PUSHED) {
      deleteBack();
    }
    // Clicks on the list end here, so they never move the text cursor behind it.
    return;
  }
  if (vBar.hasAncestor(focus) || hBar.hasAncestor(focus) || corner.hasAncestor(focus) ||
      sug_region.hasAncestor(focus))
    return;
  const float w = CellWidth(), h = LineHeight();
  if (w <= 0 || h <= 0) return;
  float x = m.pos.x - (ctx.offset.x + content.min.x) + hBar.offset;
  // Screen y grows upward, so rows below the top have negative y: -2.5 line heights is row 2.
  // Positions left of or above the text are held to column or row 0, but nothing limits the far
  // ends.
  float y = m.pos.y - (ctx.offset.y + content.max.y) - vBar.offset;
  if (x < 0) x = 0;
  if (y > 0) y = 0;
  const float col = x / w, row = -y / h;
  // At column 3.7 cell is 3, the character under the pointer, and nearest is 4, the closest gap
  // between characters, which suits placing the cursor and dragging.
  const VecI2 cell(TruncToInt(col), TruncToInt(row)), nearest(Round(col), TruncToInt(row));
  if (m.buttons[0] & KEY_DOUBLE) {
    // Without an anchor, holding the button after a double click cannot turn the selected word
    // into a drag selection.
    drag = VecI2(-1, -1);
    cursor = cell;
    selectWord();
  } else if (m.buttons[0] & KEY_PUSHED) {
    undo_type = UNDO_EDIT;
    closeSuggestions();
    sel = VecI2(-1, -1);
    cursor = nearest;
    drag = cursor;
    scrollToCursor(false, true);
  } else if ((m.buttons[0] & KEY_ON) && !(drag == VecI2(-1, -1))) {
    cursor = nearest;
    // The anchor stays where the button went down while the cursor follows the mouse; back at the
    // anchor, the selection is dropped.
    sel = drag;
    if (sel == cursor) sel = VecI2(-1, -1);
  } else if (m.buttons[2] & KEY_PUSHED) {
    // The cursor moves first because goToDefinition() takes no position.
    cursor = cell;
    goToDefinition();
  } else if (m.buttons[1] & KEY_PUSHED) {
    CodeEditor.goBack();
  } else if (m.buttons[4] & KEY_PUSHED) {
    deleteBack();
  }
}

}  // namespace Edit
}  // namespace OE
