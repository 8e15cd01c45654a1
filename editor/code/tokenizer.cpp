// The line tokenizer: a kind for every character, then tokens grouped from the kinds.

#include <utility>

#include "editor/code/keywords.h"
#include "editor/code/line.h"
#include "editor/code/source.h"
#include "engine/core/chars.h"

namespace OE {
namespace Edit {

// Counts records built: tokenize and alternative each add one, while swapping in a record that is
// already made adds nothing.
Long Line::Tokenizations = 0;

namespace {

// Length of the operator that starts at i (the character there is of kind 2).
Int OperatorLength(const Char* t, Int i, Int n) {
  // Reading past the end of the text gives 0, which matches no operator character, so a lone "<"
  // at the end of a line has length 1.
  auto at = [&](Int k) -> Char { return k < n ? t[k] : Char(0); };
  Char c = t[i], c1 = at(i + 1), c2 = at(i + 2);
  switch (c) {
    case u'!':
      if (c1 == u'=') return 2;
      if (c1 == u'!' && c2 == u'=') return 3;
      return 1;
    case u'#':
      return c1 == u'#' ? 2 : 1;
    case u'%':
    case u'*':
    case u'/':
      return c1 == u'=' ? 2 : 1;
    case u'&':
      return c1 == u'=' || c1 == u'&' ? 2 : 1;
    case u'+':
      return c1 == u'=' || c1 == u'+' ? 2 : 1;
    case u'-':
      if (c1 == u'>') return c2 == u'*' ? 3 : 2;
      return c1 == u'=' || c1 == u'-' ? 2 : 1;
    case u'.':
      return c1 == u'*' ? 2 : 1;
    case u':':
      return c1 == u':' ? 2 : 1;
    case u'<':
      if (c1 == u'=') return 2;
      return c1 == u'<' && c2 == u'=' ? 3 : 1;
    // ">>" without "=" stays two tokens of length 1, so each ">" in "A<B<C>>" can close its own
    // template list.
    case u'>':
      if (c1 == u'=') return 2;
      return c1 == u'>' && c2 == u'=' ? 3 : 1;
    case u'=':
      if (c1 == u'=') return c2 == u'=' ? 3 : 2;
      return 1;
    case u'^':
      return c1 == u'=' || c1 == u'^' ? 2 : 1;
    case u'|':
      return c1 == u'=' || c1 == u'|' ? 2 : 1;
    default:
      return 1;
  }
}

}  // namespace

void LineMode::create(const Str& text, Line& line, Bool starts_comment, Bool cont) {
  const Char* t = text.data;
  const Int n = text.length;
  starts_in_comment = starts_comment;
  continued = cont;
  preprocessor = cont;
  ends_in_comment = ends_with_backslash = false;  // expansion_continues is the preprocessor's
  tokens.clear();
  // While its source loads, a record's first buffers come from the source's arena; a record that
  // already has a buffer keeps using it.
  MemArena* store = line.source && line.source->loading ? &line.source->store : nullptr;
  if (store && !kinds.data && n) {
    kinds.data = static_cast<Byte*>(store->alloc(UInt(n)));
    kinds.capacity = n;
  }
  kinds.setCount(n);
  auto at = [&](Int k) -> Char { return k >= 0 && k < n ? t[k] : Char(0); };

  Int state = starts_comment ? TOKEN_COMMENT : TOKEN_NONE;
  Bool escape = false, line_comment = false;
  for (Int i = 0; i < n; i++) {
    Char c = t[i], next = at(i + 1);
    if (escape) {  // 1
      // The character after a backslash takes the literal's kind unexamined, so the quote in \"
      // does not close the string.
      escape = false;
      kinds[i] = Byte(state);
      continue;
    }
    if (line_comment) {  // 2
      kinds[i] = TOKEN_COMMENT;
      continue;
    }
    // before keeps the state ahead of this character. At an opening quote it is not yet the
    // literal's kind, so that quote is not taken for the closing one.
    Int before = state, kind;
    if ((state == TOKEN_STRING || state == TOKEN_CHAR) && c == u'\\') {  // 3
      escape = true;
      kind = state;
    } else if (state == TOKEN_NUMBER && c == u'.') {  // 4
      kind = TOKEN_NUMBER;
    } else if (state == TOKEN_COMMENT || state == TOKEN_STRING || state == TOKEN_CHAR) {  // 5
      kind = state;
    } else if (c == u'/' && next == u'*') {  // 6
      kinds[i] = TOKEN_COMMENT;
      kinds[i + 1] = TOKEN_COMMENT;
      state = TOKEN_COMMENT;
      i++;
      continue;
    } else if (c == u'/' && next == u'/') {  // 7
      kind = TOKEN_COMMENT;
      line_comment = true;
    } else if (c == u' ') {  // 8
      kind = TOKEN_NONE;
    } else if (c == u'"') {
      kind = TOKEN_STRING;
    } else if (c == u'\'') {
      kind = TOKEN_CHAR;
    } else if (CharType(c) == CHAR_SYMBOL) {  // 9
      // A single "#" starts a run that the letters after it join, so "#define" becomes one token;
      // either "#" of "##" is an operator.
      kind = (c == u'#' && at(i - 1) != u'#' && next != u'#') ? TOKEN_PREPROC : TOKEN_OPERATOR;
    } else if (state == TOKEN_KEYWORD || state == TOKEN_IDENTIFIER) {  // 10
      kind = state;
    } else if (c >= u'0' && c <= u'9') {
      // Digits inside a word were caught by the branch above, so "x1" stays an identifier, while
      // the letters of "0xFF" stay in the number through the next branch.
      kind = TOKEN_NUMBER;
    } else if (state == TOKEN_PREPROC || state == TOKEN_NUMBER) {
      kind = state;
    } else if (i > 0 && CharType(t[i - 1]) == CHAR_WORD) {
      kind = state;
    } else {
      kind = TOKEN_IDENTIFIER;
    }
    kinds[i] = Byte(kind);
    state = kind;
    if (kind == TOKEN_PREPROC) preprocessor = true;  // 11
    if (escape || line_comment) continue;
    if (before == TOKEN_COMMENT) {
      if (c == u'*' && next == u'/') {
        kinds[i + 1] = TOKEN_COMMENT;
        state = TOKEN_NONE;
        i++;
      }
    } else if ((before == TOKEN_STRING && c == u'"') || (before == TOKEN_CHAR && c == u'\'')) {
      state = TOKEN_NONE;
    } else if (kind == TOKEN_OPERATOR) {
      state = TOKEN_NONE;
    }
  }
  // A "//" comment also leaves state at TOKEN_COMMENT but ends with its line, hence the second
  // test.
  ends_in_comment = state == TOKEN_COMMENT && !line_comment;
  ends_with_backslash = preprocessor && n > 0 && t[n - 1] == u'\\';

  // Grouping, after a count of the tokens: the list is allocated once, to its size. The
  // token starting at i is this long (0: no token starts there).
  auto tokenLength = [&](Int i) -> Int {
    const Int kind = kinds[i];
    if (kind == TOKEN_NONE || kind == TOKEN_COMMENT || kind == 1) return 0;
    if (kind == TOKEN_OPERATOR) return OperatorLength(t, i, n);
    Int len = 1;
    while (i + len < n && kinds[i + len] == kind) len++;
    return len;
  };
  Int groups = 0;
  for (Int i = 0; i < n;) {
    const Int len = tokenLength(i);
    groups += len > 0;
    i += len > 0 ? len : 1;
  }
  if (store && !tokens.data && groups) {
    tokens.data = static_cast<Byte*>(store->alloc(UInt(ArrayBytes(groups, Int(sizeof(Token))))));
    tokens.capacity = groups;
  }
  tokens.reserve(groups);
  for (Int i = 0; i < n;) {
    const Int len = tokenLength(i);
    if (len == 0) {
      i++;
      continue;
    }
    const Int kind = kinds[i];
    Token& tok = *tokens.addNew();
    // Tokens point into the line's own characters, so they are valid only until the text changes.
    tok.text = t + i;
    tok.length = len;
    tok.column = i;
    tok.kind = kind;
    tok.line = &line;
    if (kind == TOKEN_IDENTIFIER) {
      // A keyword wins over a preprocessor word, which counts only on a preprocessor line. In "#
      // define" the space ends the run of "#", so the word after it can get its kind only here.
      Int retag = FindKeyword(tok) ? TOKEN_KEYWORD
                  : (preprocessor && FindPreprocWord(tok)) ? TOKEN_PREPROC
                                                           : TOKEN_IDENTIFIER;
      if (retag != kind) {
        tok.kind = retag;
        // The kinds are also the highlighting colours, so the whole word changes with its token.
        for (Int k = 0; k < len; k++) kinds[i + k] = Byte(retag);
      }
    }
    i += len;
  }
}

void Line::setText(const Str& text) {
  static_cast<Str&>(*this) = text;
  // The tokens of both records pointed into the old text, so neither list may outlive the
  // assignment.
  kinds.clear();
  tokens.clear();
  if (alt) {
    alt->kinds.clear();
    alt->tokens.clear();
  }
  expanded_tokens.clear();
  texts.clear();
  dirty = true;
}

void Line::tokenize(Bool starts_in_comment, Bool cont) {
  // Both records were made for one continued state: a change of it makes them anew.
  if (continued != cont) continued_changed = true;
  if (dirty || continued != cont) {
    // The other record is built only when a comment above flips this line's start state.
    LineMode::create(*this, *this, starts_in_comment, cont);
    // The other record belongs to the old text or the old continued state; with alt_made off,
    // alternative builds it again when it is needed.
    if (alt && alt->tokens.count) alt->tokens.clear();
    alt_made = false;
    Tokenizations++;
    dirty = false;
  } else if (LineMode::starts_in_comment != starts_in_comment) {
    // This makes sure the opposite record exists before the swap. Afterwards alt holds the former
    // one, so flipping back costs no tokenizing.
    alternative();
    // The preprocessor's mark stays with the line, whichever record is current.
    Bool continues = expansion_continues;
    LineMode& current = *this;
    std::swap(current, *alt);
    expansion_continues = continues;
  }
}

LineMode& Line::alternative() {
  if (!alt) alt = new LineMode;
  // While the line is dirty nothing is built, and the record returned may be empty.
  if (!alt_made && !dirty) {
    alt->create(*this, *this, !LineMode::starts_in_comment, continued);
    alt_made = true;
    Tokenizations++;
  }
  return *alt;
}

}  // namespace Edit
}  // namespace OE
