// The code editor's navigation history: cursor positions remembered before jumps (lines by id),
// going back through them, and going to a symbol's definition.

#include <cstdlib>
#include <cstring>

#include "editor/code/code_editor.h"

namespace OE {
namespace Edit {

CodeEditorClass::Position CodeEditorClass::curPos() const {
  Position p;
  if (!cur) return p;
  p.x = cur->cursor.x;
  if (cur->cursor.y >= 0 && cur->cursor.y < cur->lineCount()) p.line_id = cur->line(cur->cursor.y).id;
  p.source = cur;
  return p;
}

// history_pos is the index just after the entry last remembered; a new position goes in there,
// ahead of any entries that goBack stepped over.
void CodeEditorClass::rememberPos() {
  if (!cur) return;
  const Position p = curPos();
  const Int k = history_pos;
  if (k - 1 >= 0 && k - 1 < history.count) {
    Position& prev = history[k - 1];
    if (prev == p) return;
    // Small moves on one line update the entry: from column 10, column 13 overwrites it, while
    // column 14 adds a new one.
    if (prev.source == p.source && !std::memcmp(prev.line_id.b, p.line_id.b, 16) && std::abs(prev.x - p.x) < 4) {
      prev.x = p.x;
      return;
    }
  }
  if (k < history.count && history[k] == p) {
    history_pos = k + 1;
    return;
  }
  *history.insertNew(k) = p;
  history_pos = k + 1;
  if (history_pos > HISTORY_SIZE) {
    // Dropping the oldest entry shifts the rest down by one, so history_pos follows.
    history.remove(0, true);
    history_pos--;
  } else if (history.count - history_pos > HISTORY_SIZE) {
    history.removeLast();
  }
}

void CodeEditorClass::goTo(const Position& p) {
  const Bool changed = p.source != cur;
  setCurrent(p.source);
  if (!cur) return;
  cur->closeSuggestions();
  cur->sel = VecI2(-1, -1);
  // The cursor stays at the start when no line carries the remembered id any more.
  cur->cursor = VecI2(0, 0);
  for (Int i = cur->lineCount() - 1; i >= 0; i--)
    if (!std::memcmp(cur->line(i).id.b, p.line_id.b, 16)) {
      cur->cursor = VecI2(p.x, i);
      break;
    }
  cur->scrollToCursor(true, changed);
}

// The current position is remembered first, so the loop has to step over it: with A stored and the
// cursor at B, the history becomes A, B; index 1 equals the start and index 0 leads to A.
void CodeEditorClass::goBack() {
  if (history_pos - 1 < 0 || history_pos - 1 >= history.count) return;
  rememberPos();
  const Position q = curPos();
  while (history_pos > 0) {
    history_pos--;
    goTo(history[history_pos]);
    if (!(curPos() == q)) break;
  }
}

void CodeEditorClass::goToSymbol(Symbol* s) {
  if (!s || !s->source) return;
  rememberPos();
  Source* before = cur;
  Source& target = *s->source;
  setCurrent(&target);
  if (s->token >= 0 && s->token < target.tokens.count) {
    const Token& t = *target.tokens[s->token];
    const Int row = t.line ? t.line->index : 0;
    target.gotoLine(row, cur != before);
    target.cursor = VecI2(t.column, row);
    rememberPos();
  }
}

}  // namespace Edit
}  // namespace OE
