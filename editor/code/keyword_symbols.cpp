/*
 * Turns the text of the keyword table into symbols in two passes. Lines are first split into words
 * and checked into rows; only when the whole text has passed are the rows defined and declared. A
 * bad line thus stops the work before any symbol exists. Loading from a file gathers the lines
 * into one text and goes the same way.
 */
#include "editor/code/keyword_symbols.h"

#include "editor/code/basic_type.h"
#include "editor/code/token.h"
#include "engine/core/text_file.h"

namespace OE {
namespace Edit {

namespace {

// The defaults describe a line of just a word and a kind: no basic type, not a type, not a
// specifier.
struct Row {
  Str word;
  SymbolKind kind = SYMBOL_NONE;
  Int basic_type = BT_NONE;
  Bool type = false, specifier = false;
};

Bool Same(const Str& s, const char* t) {
  Int i = 0;
  for (; t[i]; i++)
    if (i >= s.length || s.data[i] != Char(t[i])) return false;
  return i == s.length;
}

Bool IsSpace(Char c) { return c == u' ' || c == u'\t' || c == u'\r'; }

// The words of one line (at most five, so that a longer line is caught as an error).
Int SplitWords(const Char* t, Int n, Str* words, Int max) {
  Int count = 0;
  for (Int i = 0; i < n;) {
    while (i < n && IsSpace(t[i])) i++;
    if (i >= n) break;
    Int start = i;
    while (i < n && !IsSpace(t[i])) i++;
    // Returns before the extra word is written, so the array is not overrun; with max 4 a fifth
    // word gives 5, which ParseRow refuses.
    if (count == max) return max + 1;
    words[count].clear();
    AppendChars(words[count++], t + start, i - start);
  }
  return count;
}

Bool ParseRow(const Str* w, Int count, Row& row) {
  if (count < 2 || count > 4) return false;
  row.word = w[0];
  if (Same(w[1], "keyword")) {
    row.kind = SYMBOL_KEYWORD;
  } else if (Same(w[1], "preprocessor")) {
    row.kind = SYMBOL_PREPROC;
    return count == 2;
  } else {
    return false;
  }
  if (count >= 3) {
    static const struct {
      const char* name;
      Int type;
    } types[] = {{"void", BT_VOID}, {"bool", BT_BOOL},     {"int", BT_INT},   {"float", BT_FLOAT},
                 {"double", BT_DOUBLE}, {"char", BT_CHAR}, {"-", BT_NONE}};
    Bool known = false;
    for (const auto& t : types)
      if (Same(w[2], t.name)) {
        row.basic_type = t.type;
        // "-" fills the third place without making the word a type, which lets a row name a
        // specifier that has no basic type.
        row.type = t.type != BT_NONE;
        known = true;
      }
    if (!known) return false;
  }
  if (count == 4) {
    if (!Same(w[3], "specifier")) return false;
    row.specifier = true;
  }
  return true;
}

}  // namespace

Bool DefineKeywordSymbols(const Str& text, _Memc<SymbolPtr>& defined, Int* error_line) {
  _Memc<Row> rows;
  Str words[5];
  Int line = 0;
  // The <= gives the text behind the last newline its own turn, even when empty. Blank and comment
  // lines are counted too, so error_line is the position in the text, from 1.
  for (Int i = 0; i <= text.length;) {
    Int end = i;
    while (end < text.length && text.data[end] != u'\n') end++;
    line++;
    Int start = i;
    while (start < end && IsSpace(text.data[start])) start++;
    Bool comment = end - start >= 2 && text.data[start] == u'/' && text.data[start + 1] == u'/';
    if (!comment && start < end) {
      Row row;
      if (!ParseRow(words, SplitWords(text.data + start, end - start, words, 4), row)) {
        if (error_line) *error_line = line;
        return false;
      }
      rows.add(row);
    }
    i = end + 1;
  }
  for (Int r = 0; r < rows.count; r++) {
    const Row& row = rows[r];
    SymbolPtr s;
    s.define(row.word);
    defined.add(s);
    s->declare(SymbolPtr(), row.kind, 0, nullptr);
    // A symbol whose definition count is not 1 after declaring keeps the properties it had, though
    // it is still in defined.
    if (s->definitions != 1) continue;
    s->is_type = row.type;
    s->basic_type = row.basic_type;
    s->specifier = row.specifier;
  }
  return true;
}

Bool LoadKeywordSymbols(const Str& path, _Memc<SymbolPtr>& defined) {
  TextFile f;
  if (!f.openRead(path)) return false;
  Str text;
  while (!f.atEnd()) {
    text += f.getLine();
    text += u'\n';
  }
  return DefineKeywordSymbols(text, defined);
}

}  // namespace Edit
}  // namespace OE
