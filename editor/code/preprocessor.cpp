// The code editor's preprocessor: "#define" and "#undef", object-like and function-like macros
// expanded line by line, with pasting and self-disabling.

#include <algorithm>
#include <vector>

#include "editor/code/source.h"

namespace OE {
namespace Edit {

namespace {

Bool IsName(const Token& t) { return t.kind == TOKEN_KEYWORD || t.kind == TOKEN_IDENTIFIER; }

Int MacroOf(const MacroTable& table, const Token& t) { return IsName(t) ? FindMacro(table, t) : -1; }

Token& InsertToken(_Memc<Token>& list, Int at, const Token& t) {
  Token& r = *list.insertNew(at);
  r = t;
  return r;
}

// The disabled flags grown to the table's size when first needed, the new ones clear: most
// lines expand no macro that needs one.
void GrowFlags(Mems<Byte>& flags, Int count) {
  const Int old = flags.count;
  if (old >= count) return;
  const Int n = count > 2 * old ? count : 2 * old;  // kept between lines: grown in steps
  flags.setCount(n);
  for (Int i = old; i < n; i++) flags[i] = 0;
}

// The same order as CompareToken.
Bool NameLess(const Str& a, const Str& b) {
  const Int n = a.length < b.length ? a.length : b.length;
  for (Int i = 0; i < n; i++)
    if (a.data[i] != b.data[i]) return a.data[i] < b.data[i];
  return a.length < b.length;
}

}  // namespace

// The text is stored with the line in owner, so owner must be set before an expansion starts; it
// lasts until that line's texts are cleared for its next preprocessing.
const Char* Source::keepText(const Char* a, Int na, const Char* b, Int nb) {
  Str& s = *owner->texts.addNew();
  s.reserve(na + nb);
  if (na > 0) AppendChars(s, a, na);
  if (nb > 0) AppendChars(s, b, nb);
  return s.data;
}

// The result is a shared member that the next call overwrites, so use it before asking for another
// line.
const MacroTable& Source::macrosBefore(Int line) const {
  tableBefore(line, table_before);
  return table_before;
}

// Merges two name-sorted lists, the default macros and the last change of each name above the
// line. With defaults A and C, a line defining B and a later one undefining C, the result is A, B.
void Source::tableBefore(Int line, MacroTable& out) const {
  // The changing lines above, grouped by name in line order: each group's last change holds.
  std::vector<const Line*> changes;
  const Int n = line < lineCount() ? line : lineCount();
  for (Int i = 0; i < n; i++)
    if (this->line(i).table_changed) changes.push_back(&this->line(i));
  // The sort must be stable: equal names stay in line order, which makes the last of a group the
  // change in effect.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Line* a, const Line* b) { return NameLess(a->change->name, b->change->name); });
  out.clear();
  Int d = 0;
  auto same = [](const Str& a, const Str& b) { return !NameLess(a, b) && !NameLess(b, a); };
  for (size_t c = 0; c < changes.size();) {
    size_t e = c + 1;
    while (e < changes.size() && same(changes[e]->change->name, changes[c]->change->name)) e++;
    const Line& last = *changes[e - 1];
    const Str& name = last.change->name;
    while (d < DefaultMacros.count && NameLess(DefaultMacros[d].name, name)) out.add(DefaultMacros[d++]);
    // A changed name hides the default of the same name, whether it was redefined or undefined.
    if (d < DefaultMacros.count && same(DefaultMacros[d].name, name)) d++;
    if (!last.undefines) out.add(*last.change);
    c = e;
  }
  while (d < DefaultMacros.count) out.add(DefaultMacros[d++]);
}

void Source::preprocess(Int from, Int count) {
  if (!builtin) tokens.clear();
  if (!in_project) return;
  Int n = lineCount();
  // A negative count means all lines to the end.
  Int last = count < 0 ? n - 1 : from + count - 1;
  if (last > n - 1) last = n - 1;
  if (from < 0) from = 0;
  if (from > last) {
    collectTokens();
    return;
  }
  Int start = from;
  auto joined = [&](Int i) { return line(i).expansion_continues || line(i).continued; };
  if (start > 0 && joined(start - 1)) start--;
  while (start > 0 && joined(start)) start--;
  // Lines that began or stopped continuing a directive go with it.
  while (last + 1 < n && (line(last).ends_with_backslash || line(last + 1).continued_changed)) last++;

  MacroTable table;
  tableBefore(start, table);
  // The table is built once and carried down, each directive updating it for the lines below. The
  // call also moves i to the last line its expansion read, so arguments taken from following lines
  // are not processed twice.
  for (Int i = start; i <= last; i++) preprocessLine(i, table);
  collectTokens();
}

void Source::preprocessLine(Int& li, MacroTable& table) {
  Line& l = line(li);
  l.expansion_continues = l.expanded = l.table_changed = l.undefines = l.continued_changed = false;
  l.expanded_tokens.clear();
  l.texts.clear();
  if (l.change) l.change->reset();
  _Memc<Token>& tk = l.tokens;

  if (!l.preprocessor) {
    if (!table.count) return;
    Int first = 0;
    while (first < tk.count && MacroOf(table, tk[first]) < 0) first++;
    // A line without macros ends here with expanded still false and none of its tokens copied.
    if (first >= tk.count) return;
    l.expanded = true;
    if (loading && !l.expanded_tokens.data) {
      // A loaded line's expansion is kept in the source's store, with room for what it inserts.
      const Int room = 2 * tk.count;
      l.expanded_tokens.data = static_cast<Byte*>(store.alloc(UInt(ArrayBytes(room, Int(sizeof(Token))))));
      l.expanded_tokens.capacity = room;
    }
    l.expanded_tokens.reserve(tk.count);
    // Tokens before the first macro are copied as they are; the stream then pulls the rest from
    // the line one at a time, starting at index first.
    for (Int k = 0; k < first; k++) l.expanded_tokens.add(tk[k]);
    owner = &l;
    nesting = produced = 0;
    Mems<Byte>& disabled = line_disabled;  // every flag is clear again after each expansion
    TokenStream s;
    s.tokens = &l.expanded_tokens;
    s.pos = l.expanded_tokens.count;
    s.line = li;
    s.token = first;
    while (Token* t = streamPeek(s)) {
      Int m = MacroOf(table, *t);
      if (m >= 0 && budgetLeft()) {
        // Column and line are saved now, because t points into the list that the removal and the
        // expansion change.
        Int column = t->column;
        Line* at = t->line;
        s.tokens->remove(s.pos, true);
        expand(m, table, s, disabled, 0, column, at);
      } else {
        s.pos++;
      }
    }
    if (s.line > li) li = s.line;
    owner = nullptr;
    return;
  }

  if (!l.continued && tk.count) {
    if (tk[0].is("#define") && tk.count >= 2 && IsName(tk[1])) {
      l.table_changed = true;
      Macro* m = &l.changeRecord();
      m->setName(tk[1]);
      Int k = 2;
      _Memc<Int> names;  // token indexes of the parameter names
      // Only a "(" touching the name opens a parameter list: a name at column 8 with length 2
      // needs it at column 10. With a space between, the parenthesis belongs to the body.
      if (k < tk.count && tk[k].is('(') && tk[k].column == tk[1].column + tk[1].length) {
        m->params = 0;
        for (k++; k < tk.count; k++) {
          if (tk[k].kind == TOKEN_IDENTIFIER) {
            names.add(k);
            m->params++;
          } else if (!tk[k].is(',')) {
            k++;
            break;
          }
        }
      }
      // The backslash that continues the line is no part of the body.
      Int end = tk.count;
      if (l.ends_with_backslash && end > k && tk[end - 1].is('\\')) end--;
      for (; k < end; k++) {
        // A parameter is stored as its index and without text, anything else as an owned text:
        // "#define ADD(a, b) a + b" gives parameter 0, "+", parameter 1.
        MacroToken& e = *m->body.addNew();
        e.kind = tk[k].kind;
        if (tk[k].kind == TOKEN_IDENTIFIER)
          for (Int p = names.count - 1; p >= 0 && e.param < 0; p--)
            if (tk[names[p]].is(tk[k])) e.param = p;
        if (e.param < 0) e.setText(tk[k].text, tk[k].length);
      }
      // at receives the sorted place, so a new name keeps the table searchable; a known name is
      // replaced where it stands.
      Int at;
      const Int found = FindMacro(table, tk[1], &at);
      if (found < 0)
        *table.insertNew(at) = *m;
      else
        table[found] = *m;
    } else if (tk[0].is("#undef") && tk.count >= 2 && IsName(tk[1])) {
      Int found = FindMacro(table, tk[1]);
      // Undefining an unknown name records no change, so tableBefore passes over the line.
      if (found >= 0) {
        l.changeRecord().setName(tk[1]);
        l.undefines = l.table_changed = true;
        table.remove(found, true);
      }
    }
  }
  l.expanded = true;  // no directive reaches the parsers
}

// Crossing into another line marks that line as consumed: its old expansion, texts and macro
// change are dropped, since its tokens now belong to the line being expanded.
Token* Source::nextToken(Int& token, Int& li, Bool stop_at_line_end) {
  for (;;) {
    if (li < 0 || li >= lineCount()) return nullptr;
    Line& l = line(li);
    if (token < l.tokens.count) return &l.tokens[token++];
    if (stop_at_line_end || li + 1 >= lineCount()) return nullptr;
    li++;
    token = 0;
    Line& n = line(li);
    n.expansion_continues = true;
    n.expanded = true;
    n.expanded_tokens.clear();
    n.texts.clear();
    if (n.change) n.change->reset();
    n.table_changed = n.undefines = n.continued_changed = false;
  }
}

// Looks at the next token without leaving the line; one pulled from the line is appended to the
// list, so it stays there if the caller doesn't take it. A negative line means the list is all
// there is.
Token* Source::streamPeek(TokenStream& s) {
  if (s.pos < s.tokens->count) return &(*s.tokens)[s.pos];
  if (s.line < 0) return nullptr;
  Token* t = nextToken(s.token, s.line, true);
  if (!t) return nullptr;
  return &InsertToken(*s.tokens, s.tokens->count, *t);
}

// Unlike streamPeek this goes on into the following lines, which lets an argument list span
// several of them.
Bool Source::streamTake(TokenStream& s, Token& out) {
  if (s.pos < s.tokens->count) {
    out = (*s.tokens)[s.pos];
    s.tokens->remove(s.pos, true);
    return true;
  }
  if (s.line < 0) return false;
  Token* t = nextToken(s.token, s.line, false);
  if (!t) return false;
  out = *t;
  return true;
}

// Expands an argument in its own list before it is put into the body. The fresh flags let a macro
// that is disabled in the surrounding rescan still expand here.
void Source::expandArgument(_Memc<Token>& arg, const MacroTable& table) {
  Mems<Byte> fresh;
  TokenStream s;
  s.tokens = &arg;
  while (s.pos < arg.count) {
    Int m = MacroOf(table, arg[s.pos]);
    if (m >= 0 && budgetLeft()) {
      Int column = arg[s.pos].column;
      Line* at = arg[s.pos].line;
      arg.remove(s.pos, true);
      expand(m, table, s, fresh, 0, column, at);
    } else {
      s.pos++;
    }
  }
}

// The caller must have removed the macro's name, with stream.pos at its place. On return
// stream.pos is past the rescanned tokens, so the caller doesn't expand them a second time.
void Source::expand(Int macro, const MacroTable& table, TokenStream& stream, Mems<Byte>& disabled, Int depth,
                    Int column, Line* line) {
  nesting++;
  const Macro& m = table[macro];
  _Memc<Token>& list = *stream.tokens;

  // Arguments, read to the matching ")" (from the following lines when the list runs out).
  _Memc<_Memc<Token>> args;
  if (m.params >= 0) {
    Token* next = streamPeek(stream);
    if (next && next->is('(')) {
      Token t;
      streamTake(stream, t);
      // Commas split only at level 0: "((a, b), c)" gives the two arguments "(a, b)" and "c".
      Int level = 0;
      Bool any = false;
      args.addNew();
      while (streamTake(stream, t)) {
        if (t.is(')') && level == 0) break;
        any = true;
        if (t.is(',') && level == 0) {
          args.addNew();
          continue;
        }
        if (t.is('('))
          level++;
        else if (t.is(')'))
          level--;
        args[args.count - 1].add(t);
      }
      if (!any) args.clear();  // "()": no arguments
    }
  }
  for (Int a = 0; a < args.count; a++) expandArgument(args[a], table);

  // The body, pasting "##" as it goes.
  Int start = stream.pos;
  for (Int e = 0; e < m.body.count && produced < MAX_EXPANDED_TOKENS; e++) {
    const MacroToken& element = m.body[e];
    if (element.param >= 0) {
      // A parameter without a matching argument inserts nothing.
      if (element.param < args.count) {
        const _Memc<Token>& arg = args[element.param];
        for (Int k = 0; k < arg.count; k++, produced++) InsertToken(list, stream.pos++, arg[k]).depth = depth;
      }
    } else if (element.length > 0) {
      Token& t = *list.insertNew(stream.pos++);
      // The text is copied to the owner line because a later directive may replace the macro in
      // the table while the token lives on.
      t.text = keepText(element.text, element.length);
      t.length = element.length;
      t.kind = element.kind;
      t.column = column;
      t.line = line;
      t.depth = depth;
      produced++;
    }
    Int p = stream.pos;
    // Pasting happens as soon as the right side is in: for "a ## b ## c" the list becomes "ab",
    // then "abc". The later token is removed first so that the other index stays valid, and
    // stream.pos drops by the two removed.
    if (p >= 3 && list[p - 2].is("##")) {
      Token& a = list[p - 3];
      const Token& b = list[p - 1];
      a.text = keepText(a.text, a.length, b.text, b.length);
      a.length += b.length;
      list.remove(p - 1, true);
      list.remove(p - 2, true);
      stream.pos -= 2;
    }
  }

  // Rescan what was inserted, one depth deeper, with this macro disabled.
  stream.pos = start;
  GrowFlags(disabled, table.count);
  // The flag is indexed like the table and stops recursion: with "#define X X + 1" the inner X is
  // passed over and the result is X + 1. It is cleared at the end so that X can expand again
  // further along the line.
  disabled[macro] = 1;
  while (stream.pos < list.count && list[stream.pos].depth >= depth) {
    Int inner = MacroOf(table, list[stream.pos]);
    if (inner >= 0 && inner != macro && !disabled[inner] && budgetLeft()) {
      Int c = list[stream.pos].column;
      Line* at = list[stream.pos].line;
      list.remove(stream.pos, true);
      expand(inner, table, stream, disabled, depth + 1, c, at);
    } else {
      stream.pos++;
    }
  }
  disabled[macro] = 0;
  nesting--;
}

}  // namespace Edit
}  // namespace OE
