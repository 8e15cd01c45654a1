// Typing into a source: the frame's characters inserted at the cursor with the layout rules
// around them (brace wrapping and pairs, semicolons past parentheses, spacing of ":", ";"
// and "//", access labels), then the reparse and the suggestion list.

#include "editor/code/code_editor.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"
#include "engine/app/keyboard.h"
#include "engine/core/chars.h"

namespace OE {
namespace Edit {

namespace {

// Turns the characters a frame brings into edits at the cursor. A selected suggestion is accepted
// first when a non-word character ends the word; then each character passes through rules that run
// before inserting, after inserting and after moving the cursor, most of them off in simple mode.
// The rules judge neighbours by the line's characters and by the token kinds stored beside them,
// so braces and semicolons inside strings don't count. One reparse and one suggest follow the
// loop. Finished words go into SuggestionHistory, whose order also ranks the suggestions.
Bool StartsUndoOfItsOwn(Char c) {
  return c == u'{' || c == u'(' || c == u'[' || c == u';' || c == u'"' || c == u'\'';
}

Bool IsLiteralKind(Int k) { return k == TOKEN_STRING || k == TOKEN_CHAR; }

Int KindOf(const Line& l, Int x) { return x >= 0 && x < l.kinds.count ? l.kinds[x] : 0; }

// Gives 0 outside the line, so the rules can look at x - 3 or x + 1 without a bounds test of their
// own.
Char CharOf(const Line& l, Int x) { return x >= 0 && x < l.length ? l.data[x] : Char(0); }

// Whether the line holds `word` with no word character on either side.
Bool HasWord(const Line& l, const char* word, Int from = 0, Bool at_start = false) {
  Int n = 0;
  while (word[n]) n++;
  for (Int i = from; i + n <= l.length; i++) {
    Bool same = true;
    for (Int k = 0; k < n && same; k++) same = l.data[i + k] == Char(word[k]);
    if (same && (i == 0 || CharType(l.data[i - 1]) != CHAR_WORD) &&
        (i + n == l.length || CharType(l.data[i + n]) != CHAR_WORD))
      return true;
    // With at_start the word must stand exactly at from, so a single position is tested.
    if (at_start) return false;
  }
  return false;
}

void InsertChar(Line& l, Int x, Char c, Int kind = 0) {
  const Char t[2] = {c, 0};
  l.insertText(x, Str(t), kind);
}

}  // namespace

// Searches from the newest end. The index doubles as a rank: a higher one was used more recently,
// and -1 sorts below every stored text.
Int findHistory(const Str& text) {
  for (Int i = SuggestionHistory.count - 1; i >= 0; i--) {
    const Str& h = SuggestionHistory[i];
    if (h.length != text.length) continue;
    Int k = 0;
    while (k < h.length && h.data[k] == text.data[k]) k++;
    if (k == h.length) return i;
  }
  return -1;
}

void addHistory(const Str& text) {
  const Int at = findHistory(text);
  // A text already present is taken out before it is added again, so it is held once, at the
  // newest end. A call grows the list by one at most, so dropping one entry keeps the limit.
  if (at >= 0) SuggestionHistory.remove(at, true);
  SuggestionHistory.add(text);
  if (SuggestionHistory.count > SUGGESTION_HISTORY_SIZE) SuggestionHistory.remove(0, true);
}

// Walks the tokens backward to the nearest brace and sums the brackets. In "f(a, g(b)" the walk
// meets ")" for -1, "(" for 0 and the outer "(" for 1, so the position is inside.
Bool Source::insideBrackets(const VecI2& p) const {
  Int i;
  if (!tokenAt(p, i)) return false;
  Int total = 0;
  for (; i >= 0; i--) {
    const Token& t = *tokens[i];
    if (t.is('{') || t.is('}')) break;
    if (t.is('(') || t.is('[') || t.is('<') || t.is(TemplateOpen)) total++;
    if (t.is(')') || t.is(']') || t.is('>') || t.is(TemplateClose)) total--;
  }
  return total > 0;
}

// A ":" typed after a name at a statement's start is a label's: no suggestion is accepted.
Bool Source::labelColon() const {
  Int i;
  const Token* t = tokenAt(cursor, i);
  if (!t || t->kind != TOKEN_IDENTIFIER) return false;
  // After a class name the colon may be the first half of "::", so it doesn't count as a label's.
  if (t->symbol && t->symbol->kind == SYMBOL_CLASS) return false;
  return i > 0 && EndsStatement(*tokens[i - 1]);
}

void Source::typeCharacters() {
  Keyboard& kb = TheKeyboard;
  const Bool simple = CodeEditor.options.simple_mode.on;
  CodeEditor.rememberPos();
  if (suggestionSelected() && CharType(kb.character) != CHAR_WORD) {
    const Char c = kb.character;
    Bool accepted = false;
    if (!CodeEditor.options.autocomplete_on_enter_only.on && !(c == u':' && labelColon())) {
      // No parentheses are asked for when "(" is the typed character, since the loop below inserts
      // that one and its partner.
      acceptSuggestion(false, true, c != u'(');
      accepted = true;
    }
    // A word typed out in full, equal to the selected suggestion, counts as used even though
    // nothing was accepted.
    if (!accepted && sug_pos.y >= 0 && sug_pos.y < lineCount() && sug_pos.y == cursor.y) {
      const Line& l = line(sug_pos.y);
      const Str& want = suggestions[sug_list.cursor].text;
      Str typed;
      if (sug_pos.x < cursor.x && cursor.x <= l.length) AppendChars(typed, l.data + sug_pos.x, cursor.x - sug_pos.x);
      Bool same = typed.length == want.length;
      for (Int k = 0; same && k < typed.length; k++) same = typed.data[k] == want.data[k];
      if (same) addHistory(want);
    }
  }

  Bool space = false;
  for (Char c = kb.character; c && kb.characterFirst(); c = kb.nextChar()) {
    if (c == u' ') space = true;
    if (hasSelection())
      deleteSelection(true, true);
    else
      addUndo(StartsUndoOfItsOwn(c) ? UNDO_BRACE : UNDO_TYPE);
    // The cursor may stand past the line's end. Padding makes x a valid position, which the
    // unchecked read of l.data[x - 1] below relies on.
    padLine(cursor.x, cursor.y);
    Line& l = line(cursor.y);
    Int x = cursor.x;
    if (CharType(c) != CHAR_WORD && !Overwrite && x > 0 && CharType(l.data[x - 1]) == CHAR_WORD) {
      const Int start = l.wordStart(x - 1);
      Str word;
      AppendChars(word, l.data + start, x - start);
      addHistory(word);
    }

    // Before inserting.
    if (!simple && c == u'{' && !l.blank()) {
      Int at;
      const Char before = l.prevNonSpace(x, &at);
      if (before == u')' && l.nextNonSpace(x, nullptr) != u')') {
        // Wraps the statement after a closed parenthesis: "if (a) b;" gets its "}" behind the
        // first operator ";". That position lies after x, so x still holds for the "{" inserted
        // later.
        for (Int i = x; i < l.length; i++)
          if (l.data[i] == u';' && KindOf(l, i) == TOKEN_OPERATOR) {
            InsertChar(l, i + 1, u'}', TOKEN_OPERATOR);
            break;
          }
      } else if (insideBrackets(cursor)) {
        // Inside brackets the brace belongs after the whole line: in "while (x)" the trimmed
        // length is 9, so it lands in column 10 with a blank before it.
        cursor.x = l.trimmedLength() + 1;
        padLine(cursor.x, cursor.y);
      }
    }
    if (!simple && c == u';' && CharOf(l, x - 1) != u')' && !IsLiteralKind(KindOf(l, x)) && !HasWord(l, "for")) {
      // Moves the semicolon behind the parentheses still open at x. In "f(g(a))" with x = 5 the
      // two ")" bring count to -1 and -2, each a new low, so the cursor ends at 7. A balanced pair
      // further on sets no new low and moves nothing.
      Int count = 0, lowest = 0;
      for (Int i = x; i < l.length; i++) {
        if (KindOf(l, i) != TOKEN_OPERATOR) continue;
        if (l.data[i] == u'(') count++;
        if (l.data[i] == u')' && --count < lowest) {
          lowest = count;
          cursor.x = i + 1;
        }
      }
    }

    // Inserting.
    x = cursor.x;
    if (Overwrite) l.removeChars(x, 1);
    InsertChar(l, x, c);
    Bool placed = false;  // a rule put the cursor where it stays

    // After inserting.
    if (!simple) {
      // Spacing a ":" waits for the next character, since a second ":" would make it "::". "b:c"
      // becomes "b : c"; the space at x goes in first, so x - 1 still points at the colon.
      if (!Overwrite && c != u':' && c != u' ' && CharOf(l, x - 1) == u':' && CharOf(l, x - 2) != u':') {
        const Int k = KindOf(l, x - 2);
        if (x < 2 || !(k == TOKEN_COMMENT || IsLiteralKind(k) || k == TOKEN_PREPROC)) {
          InsertChar(l, x, u' ');
          InsertChar(l, x - 1, u' ');
          cursor.x += 2;
          x += 2;
        }
      }
      if (c == u'{') {
        Int first, next;
        l.nextNonSpace(0, &first);
        const Bool alone = first == x && !l.nextNonSpace(x + 1, &next);
        if (alone) {
          const Int y = cursor.y;
          Bool deeper = false;
          if (y + 1 < lineCount()) {
            const Line& below = line(y + 1);
            // A "}" in the same column below, or a deeper indent there, means the block already
            // has a body, so no new one is made.
            deeper = CharOf(below, x) == u'}' || below.indent() > x;
          }
          if (!deeper) {
            insertLine(y + 1, Str());
            insertLine(y + 2, Str());
            padLine(x, y + 2);
            InsertChar(line(y + 2), x, u'}');
            // Keeps a line after the closing brace when the block ends the source.
            if (y + 2 == lineCount() - 1) addLine(Str());
            padLine(x + INDENT_SIZE, y + 1);
            cursor = VecI2(x + INDENT_SIZE, y + 1);
            placed = true;
          }
        } else if (l.trimmedLength() == x + 1 && l.prevNonSpace(x, nullptr)) {
          l.appendText(Str(u"}"), 0);
        }
      } else if (c == u'}') {
        // Steps back to the unmatched "{", counting operator braces alone. Blanks before the typed
        // "}" then go until it stands in that column: from column 6 to a "{" in column 2, four are
        // removed.
        VecI2 p(x, cursor.y);
        Int count = 0;
        for (;;) {
          stepBack(p);
          if (p.y < 0) break;
          if (kindAt(p) != TOKEN_OPERATOR) continue;
          if (charAt(p) == u'{') count++;
          if (charAt(p) == u'}') count--;
          if (count > 0) break;
        }
        if (p.y >= 0) {
          while (x > p.x && CharOf(l, x - 1) == u' ') {
            l.removeChars(--x, 1);
            cursor.x--;
          }
          if (CharOf(l, x + 1) == u'}') l.removeChars(x, 1);
        }
      } else if (c == u'(') {
        if (x + 1 >= l.length || l.data[x + 1] == u' ') InsertChar(l, x + 1, u')');
      } else if (c == u'[') {
        InsertChar(l, x + 1, u']');
      } else if (c == u'"' || c == u'\'') {
        // Typing a quote in front of the same quote steps over it: one copy is removed and the
        // cursor still advances.
        if (CharOf(l, x + 1) == c)
          l.removeChars(x, 1);
        else if (x == 0 || !IsLiteralKind(KindOf(l, x - 1)))
          InsertChar(l, x + 1, c);
      } else if ((c == u')' || c == u']' || c == u'.') && CharOf(l, x + 1) == c) {
        l.removeChars(x, 1);
      }
    }

    if (!placed) cursor.x++;
    CodeEditor.rememberPos();

    // After moving.
    if (!simple) {
      // The brace rule may have moved the cursor to another row, so the line is fetched anew.
      Line& m = line(cursor.y);
      x = cursor.x;
      const Char at = CharOf(m, x);
      if (c == u';' && at && at != u' ' && at != u'}' && !IsLiteralKind(KindOf(m, x))) {
        InsertChar(m, x, u' ');
        cursor.x++;
      } else if (CharOf(m, x - 2) == u';' && c != u' ' && c != u'}') {
        InsertChar(m, x - 1, u' ');
        cursor.x++;
      }
      if (c == u':') {
        const Int indent = m.indent();
        if (HasWord(m, "public", indent, true) || HasWord(m, "protected", indent, true) ||
            HasWord(m, "private", indent, true)) {
          if (CharOf(m, cursor.x - 2) == u' ') m.removeChars(--cursor.x - 1, 1);
          // The label moves out by one indent, or by what there is, and the new line starts one
          // indent deeper than the label.
          const Int removed = indent < INDENT_SIZE ? indent : INDENT_SIZE;
          m.removeChars(0, removed);
          const Int n = indent - removed + INDENT_SIZE;
          insertLine(cursor.y + 1, Str());
          padLine(n, cursor.y + 1);
          cursor = VecI2(n, cursor.y + 1);
        }
      } else if (c == u'/') {
        // Parts a trailing "//" from the text before it. A third slash takes this branch too, so
        // "///" isn't split by the rule below.
        const Char third = CharOf(m, x - 3);
        if (CharOf(m, x - 2) == u'/' && x >= 3 && third != u'/' && third != u' ') {
          InsertChar(m, x - 2, u' ');
          cursor.x++;
        }
      } else if (c != u' ' && x >= 3 && CharOf(m, x - 3) == u'/' && CharOf(m, x - 2) == u'/') {
        InsertChar(m, x - 1, u' ');
        cursor.x++;
      }
    }
  }

  // Reparses from the row above the cursor over three rows; on row 0, from is -1, so it starts at
  // 0 with two.
  const Int from = cursor.y - 1;
  reparse(from < 0 ? 0 : from, from < 0 ? 3 + from : 3);
  scrollToCursor(false, true);
  suggest(space ? -1 : 0);
  CodeEditor.rememberPos();
}

}  // namespace Edit
}  // namespace OE
