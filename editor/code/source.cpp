#include <cstring>
#include <vector>

#include "editor/code/source.h"

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

constinit Bool Overwrite = false;
constinit Bool ClipLine = false;
Str ClipText;

SourceMode::SourceMode() : lines(Int(sizeof(Line)), 32, ElementConstructor<Line>(), ElementDestructor<Line>()) {
  lines.slots.arena = &store;
}

SourceMode::~SourceMode() { lines.del(); }

Source::Source() {
  edit_time.setNowUTC();
  Region::create();
  if (TheGui.desktop) TheGui.desktop->addChild(this);
  sug_region.create();
  Region::addChild(&sug_region);
  static const ListColumn column(&Suggestion::display, -1, Str());
  sug_list.create();
  sug_list.setColumns(&column, 1, true);
  // The source keeps the keyboard focus while the popup is open: its selected row is drawn
  // without the list's own focus.
  sug_list.cursorMode = LIST_CURSOR_ALWAYS;
  sug_region.addChild(&sug_list);
  sug_region.hide();
  layoutLines();
  setVirtualSize();
}

void Source::hide() {
  closeSuggestions();
  Region::hide();
}

void Source::closeSuggestions() {
  prefix.clear();
  suggestions.clear();
  sug_list.setData(suggestions);
  sug_region.hide();
}

Source::~Source() {
  CodeEditor.sourceRemoved(*this);
  opened = false;
  // The symbols that the source's tokens hold and those it defined are released in one batch:
  // one at a time, each would shift the table's name order.
  CacheLocker lock(Symbols);
  Symbols.beginBatch();
  // Symbols that this source declared forget it.
  for (Int i = 0; i < Symbols.elms(); i++)
    if (Symbols[i].source == this) Symbols[i].source = nullptr;
  clearLines();
  tokens.del();
  // No key is kept for a next overload: the batch's end removes the released overloads, so a
  // kept key would only name a new one, at the cost of a copy for every overload.
  for (Int i = symbols.count - 1; i >= 0; i--) symbols[i].undefine(false);
  symbols.del();
  Symbols.endBatch();
}

void Source::clearLines() {
  // The rows leave the child list as one block: one by one, each would search and shift it.
  std::vector<GuiObj*> rows;
  rows.reserve(size_t(lineCount()));
  for (Int i = 0; i < lineCount(); i++) {
    Line& l = line(i);
    if (l.GuiObj::parent == this) rows.push_back(static_cast<Text*>(&l));
  }
  if (!rows.empty()) removeChildren(rows.data(), Int(rows.size()));
  lines.clear();
}

Line& Source::addLine(const Str& text) { return insertLine(lineCount(), text); }

Line& Source::insertLine(Int i, const Str& text) {
  if (i < 0) i = 0;
  if (i > lineCount()) i = lineCount();
  Line& l = *static_cast<Line*>(lines.insertNew(i));
  if (loading && text.length) {
    // A loaded line's text is copied once, at its length, into the source's store.
    static_cast<Str&>(l).data = static_cast<Char*>(store.alloc(UInt(text.length + 1) * sizeof(Char)));
    std::memcpy(l.data, text.data, size_t(text.length + 1) * sizeof(Char));
    l.capacity = text.length + 1;
    l.length = text.length;
  } else {
    l.setText(text);
  }
  l.source = this;
  l.index = i;
  // A line inserted inside a macro call that spans lines belongs to it until preprocessed:
  // the run of marked lines that leads back to the call's first line stays unbroken.
  if (i + 1 < lineCount() && line(i + 1).expansion_continues) l.expansion_continues = true;
  return l;
}

void Source::removeLine(Int i) {
  if (i >= 0 && i < lineCount()) lines.removeSlot(i, true);
}

void Source::tokenizeLines() {
  Bool comment = false, cont = false;
  for (Int i = 0; i < lineCount(); i++) {
    Line& l = line(i);
    l.index = i;
    l.source = this;
    l.tokenize(comment, cont);
    comment = l.ends_in_comment;
    cont = l.ends_with_backslash;
  }
}

void Source::collectTokens() {
  Int n = 0;
  for (Int i = 0; i < lineCount(); i++) {
    const Line& l = line(i);
    n += l.expanded ? l.expanded_tokens.count : l.tokens.count;
  }
  tokens.setCount(n);
  Int at = 0;
  for (Int i = 0; i < lineCount(); i++) {
    Line& l = line(i);
    _Memc<Token>& list = l.expanded ? l.expanded_tokens : l.tokens;
    for (Int k = 0; k < list.count; k++) tokens[at++] = &list[k];
  }
}

Token* Source::tokenAt(const VecI2& pos, Int& index) const {
  // The last token at or before column x - 1 of line y.
  Int lo = 0, hi = tokens.count;
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    const Token& t = *tokens[mid];
    Int row = t.line ? t.line->index : 0;
    Bool after = row > pos.y || (row == pos.y && t.column > pos.x - 1);
    if (after)
      hi = mid;
    else
      lo = mid + 1;
  }
  index = lo - 1;
  return index >= 0 ? tokens[index] : nullptr;
}

void Source::selOrdered(VecI2& a, VecI2& b) const {
  a = sel;
  b = cursor;
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
}

void Source::padLine(Int x, Int y) {
  if (y < 0) return;
  while (lineCount() <= y) addLine(Str());
  Line& l = line(y);
  if (l.length < x) {
    Str spaces;
    for (Int i = l.length; i < x; i++) spaces += u' ';
    l.appendText(spaces, 0);
  }
}

Bool Source::posInText(const VecI2& p) const { return p.y >= 0 && p.y < lineCount() && p.x >= 0 && p.x < line(p.y).length; }

void Source::stepBack(VecI2& p) const {
  if (p.y >= lineCount()) {
    p.y = lineCount();
    p.x = 0;
  }
  if (p.y >= 0 && p.x > 0) {
    p.x--;
    if (p.x >= line(p.y).length) p.x = line(p.y).length - 1;
    if (p.x >= 0) return;
  }
  // The last character of the nearest line above that has one.
  for (p.y--; p.y >= 0; p.y--)
    if (line(p.y).length) {
      p.x = line(p.y).length - 1;
      return;
    }
  p.x = 0;
}

void Source::stepFwd(VecI2& p) const {
  if (p.y < 0) {
    p.y = 0;
    p.x = -1;
  }
  if (p.y < lineCount() && p.x + 1 < line(p.y).length) {
    p.x++;
    return;
  }
  // The first character of the nearest line below that has one.
  for (p.y++; p.y < lineCount(); p.y++)
    if (line(p.y).length) {
      p.x = 0;
      return;
    }
  p.y = lineCount();
  p.x = 0;
}

Symbol* Source::newLocalSpace(Symbol* parent, Int token) {
  Str key;
  if (parent) {
    key = parent->path;
    key += parent->child_counter++;
  } else {
    key = UniqueName();
  }
  SymbolPtr& s = *symbols.addNew();
  s.define(key);
  s->declare(parent, SYMBOL_SPACE, token, parent ? parent->source : this);
  return s();
}

}  // namespace Edit
}  // namespace OE
