// The suggestion popup of a source: candidates visible at the cursor scored against the typed
// prefix, members after ".", "->" and "::", preprocessor words after "#" and the macros above
// the line; ordered by score and history, placed under the prefix, and accepted into the text.

#include <algorithm>
#include <vector>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "editor/code/fuzzy_score.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"
#include "editor/code/visibility.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

// Builds the list of names that fit at the cursor, shows it and puts the chosen one into the text.
// suggest fixes sug_pos and prefix, gathers macros and symbols into suggestions, removes
// duplicates, sorts and hands the result to sug_list. placePopup and acceptSuggestion both work
// from sug_pos, so it must keep marking the prefix's start while the list is open. Use feeds back
// through the history: accepting a name raises its rank next time.
constexpr float POPUP_HEIGHT = 0.5f;
constexpr float POPUP_TEXT_PADDING = 0.02f;  // beside the widest text in the list's column

Int KindAt(const Line& l, Int x) { return x >= 0 && x < l.kinds.count ? l.kinds[x] : 0; }

// Case-sensitive order of UTF-16 code units.
Int CompareExact(const Str& a, const Str& b) {
  const Int n = a.length < b.length ? a.length : b.length;
  for (Int i = 0; i < n; i++)
    if (a.data[i] != b.data[i]) return a.data[i] < b.data[i] ? -1 : 1;
  return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

Int CompareNoCase(const Str& a, const Str& b) {
  const Int n = a.length < b.length ? a.length : b.length;
  for (Int i = 0; i < n; i++)
    if (const Int c = Compare(a.data[i], b.data[i])) return c;
  return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

Int LeadingUnderscores(const Str& s) {
  Int n = 0;
  while (n < s.length && s.data[n] == u'_') n++;
  return n;
}

Bool IsFunctionKind(const Symbol* s) { return s && (s->kind == SYMBOL_FUNC || s->kind == SYMBOL_FUNC_LIST); }

Bool IsSuperName(const Str& n) {
  return CompareExact(n, Str(u"base")) == 0 || CompareExact(n, Str(u"super")) == 0 ||
         CompareExact(n, Str(u"__super")) == 0;
}

// The history rank is looked up once here, so the sort needn't search. text is what gets inserted,
// while display, with its parentheses for functions, serves for the width.
void AddRecord(_Memc<Source::Suggestion>& out, Int score, const Str& name, Symbol* symbol) {
  Source::Suggestion& r = *out.addNew();
  r.score = score;
  r.history = findHistory(name);
  r.text = name;
  r.display = name;
  if (IsFunctionKind(symbol)) {
    r.display += u'(';
    r.display += NarrowToWideChar(Char8(0x85));
    r.display += u')';
  }
  r.symbol = symbol;
}

}  // namespace

// force decides what an empty prefix does: 1 opens the list anyway, 0 opens it after a member
// separator, and -1 needs that separator to end right at the cursor.
void Source::suggest(Int force) {
  closeSuggestions();
  if (!in_project) return;
  sug_pos = cursor;
  if (cursor.y >= 0 && cursor.y < lineCount()) {
    const Line& l = line(cursor.y);
    const Int k = cursor.x > 0 && cursor.x <= l.length ? KindAt(l, cursor.x - 1) : 0;
    if (k == TOKEN_IDENTIFIER || k == TOKEN_KEYWORD || k == TOKEN_PREPROC) {
      sug_pos.x = l.wordStart(cursor.x - 1);
      // The "#" joins the prefix, which is how the search below knows to offer preprocessor words.
      if (sug_pos.x > 0 && l.data[sug_pos.x - 1] == u'#') sug_pos.x--;
      AppendChars(prefix, l.data + sug_pos.x, cursor.x - sug_pos.x);
    } else {
      Int i;
      const Token* t = tokenAt(cursor, i);
      if (t && IsMemberSeparator(*t)) {
        const Bool adjacent = t->line == &l && t->column + t->length == cursor.x;
        if (force >= 0 || adjacent) force = 1;
      }
    }
  }
  if (!prefix.length && force < 1) return;
  // Runs before the token and scope are looked up, so both come from the tokens it leaves behind.
  if (in_project || builtin) parseFunctionAtCursor();

  // The context: the token at the prefix and its scope.
  Int ti;
  Token* t = tokenCovering(sug_pos, ti);
  Symbol* scope = nullptr;
  if (t) {
    scope = t->scope;
    // A name being declared is new, so existing names are offered there on explicit request alone.
    if (t->declaration && force < 1) {
      prefix.clear();
      return;
    }
  } else {
    t = tokenAt(sug_pos, ti);
    // Past a "}" the position is already outside the block that brace closes, so the parent scope
    // applies.
    if (t) scope = t->is('}') && t->scope ? t->scope->parent() : t->scope;
  }
  if (sug_pos.y >= 0 && sug_pos.y < lineCount()) {
    const Line& l = line(sug_pos.y);
    // On a directive's line the list serves the first token; past it, and on continued lines, even
    // a forced call gives up.
    if (l.continued || (l.preprocessor && l.tokens.count && l.tokens[0].column + l.tokens[0].length <= sug_pos.x)) {
      prefix.clear();
      return;
    }
  }

  // Member mode.
  Bool member = false, direct = false, self = true, object = false, protected_ok = false, static_scope = false;
  Symbol* type = nullptr;
  if (t && t->initializer) {
    member = direct = true;
    type = scope;
  } else if (t) {
    Int mi = ti;
    // With an empty prefix, as in "a.", the token is the separator itself; in "a.b" it is the name
    // and the separator is one token back.
    if (!IsMemberSeparator(*t)) mi = ti - 1;
    if (mi >= 0 && IsMemberSeparator(*tokens[mi])) {
      Bool instance = false, found = false;
      Int ptr = 0;
      type = expressionAt(mi, instance, ptr, found, -1, false);
      object = instance;
      member = true;
      if (type && IsSuperName(type->name)) {
        type = scope ? scope->enclosingClass() : nullptr;
        self = false;
      }
      // A qualified name such as "Base::" inside a non-static method of a derived class may reach
      // protected members.
      if (!instance && scope) {
        Symbol* f = scope->enclosingFunction();
        Symbol* c = scope->enclosingClass();
        if (f && !(f->modifiers & MODIF_STATIC) && c && derivesFrom(c, type, true, false)) protected_ok = true;
      }
      if (type && type->kind == SYMBOL_CLASS && (!scope || scope->kind == SYMBOL_NAMESPACE)) static_scope = true;
    }
  }

  // Candidates.
  const Bool hash = prefix.length && prefix.data[0] == u'#';
  if (!hash && !member) {
    const MacroTable& macros = macrosBefore(sug_pos.y);
    for (Int i = 0; i < macros.count; i++) {
      const Macro& m = macros[i];
      // An empty prefix gives every candidate the score 1, so visibility alone decides.
      const Int score = prefix.length ? fuzzyScore(m.name, prefix, m.upper) : 1;
      if (score > 0) AddRecord(suggestions, score, m.name, nullptr);
    }
  }
  {
    CacheLocker lock(Symbols);
    for (Int i = Symbols.elms() - 1; i >= 0; i--) {
      Symbol& s = Symbols[i];
      // The table also keeps elements that have no definition at present. Overloads are unnamed
      // and so are passed over; the function list that holds them stands for them.
      if (!s.named || !s.definitions) continue;
      if (hash && !member) {
        if (s.kind != SYMBOL_PREPROC || !visibleFree(s, scope)) continue;
      } else {
        if (s.kind == SYMBOL_PREPROC) continue;
        if (member ? !visibleMember(s, type, scope, self, object, protected_ok, static_scope, direct)
                   : !visibleFree(s, scope))
          continue;
      }
      const Int score = prefix.length ? fuzzyScore(s.name, prefix, s.upper) : 1;
      if (score > 0) AddRecord(suggestions, score, s.name, &s);
    }
  }
  if (!suggestions.count) {
    closeSuggestions();
    return;
  }

  // Duplicates: of equal texts the deeper symbol stays (a macro counts as deepest), the later
  // one on equal depth.
  std::vector<Suggestion*> order;
  // The sorts move pointers into suggestions, so that array must stay untouched until the records
  // are copied out.
  for (Int i = 0; i < suggestions.count; i++) order.push_back(&suggestions[i]);
  std::stable_sort(order.begin(), order.end(),
                   [](const Suggestion* a, const Suggestion* b) { return CompareExact(a->text, b->text) < 0; });
  auto depth = [](const Suggestion* r) { return r->symbol ? r->symbol->level : 99999; };
  std::vector<Suggestion*> kept;
  for (Suggestion* r : order) {
    if (!kept.empty() && CompareExact(kept.back()->text, r->text) == 0) {
      // A symbol's level is its parent's plus one, so a local at level 3 replaces a global of the
      // same name at level 1, as it hides it in the code.
      if (depth(r) >= depth(kept.back())) kept.back() = r;
      continue;
    }
    kept.push_back(r);
  }
  if (prefix.length) {
    std::stable_sort(kept.begin(), kept.end(), [](const Suggestion* a, const Suggestion* b) {
      // Best match first, then the most recently used, then the shorter name; the last tie runs in
      // reverse order, "ac" before "ab".
      if (a->score != b->score) return a->score > b->score;
      if (a->history != b->history) return a->history > b->history;
      if (a->text.length != b->text.length) return a->text.length < b->text.length;
      return CompareExact(a->text, b->text) > 0;
    });
  } else {
    std::stable_sort(kept.begin(), kept.end(), [](const Suggestion* a, const Suggestion* b) {
      // Without a prefix there is no score to go by, so the list is alphabetical regardless of
      // case, with underscored names last.
      const Int ua = LeadingUnderscores(a->text), ub = LeadingUnderscores(b->text);
      if (ua != ub) return ua < ub;
      return CompareNoCase(a->text, b->text) < 0;
    });
  }
  // Built as a separate list because kept still points into suggestions.
  _Memc<Suggestion> sorted;
  for (const Suggestion* r : kept) *sorted.addNew() = *r;
  suggestions = sorted;

  sug_list.setData(suggestions);
  sug_list.cursor = 0;
  // Must come before placePopup, which returns at once for a hidden region.
  sug_region.show();
  placePopup();
  sug_list.scrollTo(0, true);
}

void Source::placePopup() {
  if (sug_region.hidden || !suggestions.count) return;
  // The list's column as wide as its widest text; the popup wider by the margin of its bar.
  const TextStyle& style = sug_list.style();
  float column = 0;
  for (Int i = 0; i < suggestions.count; i++) {
    const float w = style.textWidth(suggestions[i].display);
    if (w > column) column = w;
  }
  column += POPUP_TEXT_PADDING;
  sug_list.columnWidth(0, column);
  const float w = CellWidth(), h = LineHeight();
  const float width = column + popup_margin, height = POPUP_HEIGHT;
  // Rows run downward into negative y, so the popup's top edge is the lower edge of the cursor's
  // row.
  Rect r(sug_pos.x * w, -(sug_pos.y + 1) * h - height, sug_pos.x * w + width, -(sug_pos.y + 1) * h);
  // On the screen the content's origin lies at the client area's top, scrolled.
  const float screen_bottom = r.min.y + content.max.y + vBar.offset;
  if (screen_bottom < -0.95f * D.h) {
    // Too low on the screen, the popup goes above the row. For row 2 with h = 0.05 its bottom
    // moves from -0.65 by 0.55 to -0.10, the row's upper edge.
    r.min.y += height + h;
    r.max.y += height + h;
  }
  sug_region.setRect(r);
}

void Source::setListCursor(Int row) {
  // While the list has the keyboard focus its cursor is left alone. Otherwise the row is clamped
  // to the list, and an empty list gets -1.
  if (TheGui.kbFocus == &sug_list) return;
  const Int count = suggestions.count;
  if (row >= count) row = count - 1;
  if (row < 0) row = 0;
  sug_list.cursor = count ? row : -1;
  if (count) sug_list.scrollTo(row);
}

void Source::acceptSuggestion(Bool auto_space, Bool add_undo, Bool add_parens) {
  if (add_undo) {
    // Taken before the first change, so one undo step brings back both a deleted selection and the
    // typed prefix.
    undo_type = UNDO_EDIT;
    addUndo(UNDO_EDIT);
  }
  if (hasSelection()) {
    deleteSelection(false, false);
    sug_pos = cursor;
  }
  if (!suggestionSelected()) return;
  // A copy, since the calls below may change the list while pick.symbol is still needed after the
  // reparse.
  const Suggestion pick = suggestions[sug_list.cursor];
  addHistory(pick.text);

  padLine(sug_pos.x, sug_pos.y);
  Line& l = line(sug_pos.y);
  // Replaces the text from sug_pos to the cursor: in "x = fo" that is columns 4 to 6, and after
  // "foo" goes in the cursor stands at 7. A cursor on another row removes nothing.
  Int end = cursor.y == sug_pos.y ? cursor.x : sug_pos.x;
  if (end > l.length) end = l.length;
  if (end > sug_pos.x) l.removeChars(sug_pos.x, end - sug_pos.x);
  l.insertText(sug_pos.x, pick.text, 0);
  cursor = VecI2(sug_pos.x + pick.text.length, sug_pos.y);
  // Refreshes the tokens that the test for a type at a statement's start reads.
  reparse(cursor.y, 1);

  Symbol* sym = pick.symbol();
  if (auto_space) {
    Bool space = sym && sym->is_enum;
    if (!space) {
      Int i;
      const Token* t = tokenAt(cursor, i);
      space = t && t->symbol && t->symbol->is_type && isStatementStart(i);
    }
    if (space) {
      line(cursor.y).insertText(cursor.x, Str(u" "), 0);
      cursor.x++;
      reparse(cursor.y, 1);
    }
  }
  // Existing parentheses are kept. Otherwise the cursor moves one column, to stand between the new
  // pair.
  if (add_parens && IsFunctionKind(sym) && charAt(cursor) != u'(') {
    line(cursor.y).insertText(cursor.x, Str(u"()"), TOKEN_OPERATOR);
    cursor.x++;
    reparse(cursor.y, 1);
  }
  scrollToCursor(false, false);
  closeSuggestions();
}

}  // namespace Edit
}  // namespace OE
