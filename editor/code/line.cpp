// A line's text operations, queries, word bounds and its drawn row with colour codes.

#include "editor/code/line.h"

#include "engine/core/chars.h"
#include "editor/code/code_style.h"

namespace OE {
namespace Edit {

namespace {

// A kind list brought to n entries: cut, or grown with kind 0.
void FitKinds(_Memc<Byte>& kinds, Int n) {
  if (kinds.count > n) kinds.setCount(n);
  while (kinds.count < n) kinds.add(0);
}

// length is the text's length before the insertion. Fitting the list to it first makes x a valid
// place even when the list had fallen behind the text.
void InsertKinds(_Memc<Byte>& kinds, Int length, Int x, Int n, Int kind) {
  FitKinds(kinds, length);
  for (Int i = 0; i < n; i++) *kinds.insertNew(x) = Byte(kind);
}

void RemoveKinds(_Memc<Byte>& kinds, Int length, Int x, Int n) {
  FitKinds(kinds, length);
  // Removing at the same x each time works because the later entries move down.
  for (Int i = 0; i < n; i++) kinds.remove(x, true);
}

Bool Separator(Char c) {
  switch (c) {
    case u'(': case u')': case u',': case u';': case u'[': case u']': case u'{': case u'}': return true;
    default: return false;
  }
}

// Eight digits in the order red, green, blue, alpha: 255, 128, 0, 255 becomes FF8000FF.
void AppendHexColor(Str& s, const Color& c) {
  static const Char DIGITS[] = u"0123456789ABCDEF";
  for (Byte b : {c.r, c.g, c.b, c.a}) {
    s += DIGITS[b >> 4];
    s += DIGITS[b & 15];
  }
}

}  // namespace

// The line owns both records through plain pointers, which is why copying a line is deleted.
Line::~Line() {
  delete alt;
  delete change;
}

Macro& Line::changeRecord() {
  if (!change) change = new Macro;
  return *change;
}

void Line::insertText(Int x, const Str& t, Int kind) {
  if (x < 0) x = 0;
  if (x > length) x = length;
  // Taken before the text grows, because the kind lists are fitted to the old length. The tokens
  // are not adjusted here; dirty marks them as out of date.
  const Int old = length;
  Str::insert(x, t);
  InsertKinds(kinds, old, x, t.length, kind);
  if (alt) InsertKinds(alt->kinds, old, x, t.length, kind);
  dirty = true;
}

void Line::appendChar(Char c) {
  const Char t[2] = {c, 0};
  insertText(length, Str(t), 0);
}

void Line::removeChars(Int x, Int n) {
  if (x < 0) {
    // The part of the range before the line's start is taken off the count: x = -2 with n = 5
    // removes the first three characters.
    n += x;
    x = 0;
  }
  if (n > length - x) n = length - x;
  // Set ahead of the early return, so a call that removes nothing still marks the line.
  dirty = true;
  if (n < 1) return;
  const Int old = length;
  Str::remove(x, n);
  RemoveKinds(kinds, old, x, n);
  if (alt) RemoveKinds(alt->kinds, old, x, n);
}

void Line::clip(Int x) {
  if (x < 0) x = 0;
  if (x < length) removeChars(x, length - x);
  dirty = true;
}

void Line::trimRight() {
  while (length && data[length - 1] == u' ') removeChars(length - 1, 1);
  dirty = true;
}

Int Line::indent() const {
  for (Int i = 0; i < length; i++)
    if (data[i] != u' ') return i;
  return 0;
}

Int Line::trimmedLength() const {
  for (Int i = length; i > 0; i--)
    if (data[i - 1] != u' ') return i;
  return 0;
}

Bool Line::blank() const { return trimmedLength() == 0; }

Char Line::lastChar() const { return length ? data[length - 1] : Char(0); }

// Looks strictly before x, whereas nextNonSpace begins at x itself. When only spaces are found
// both return 0 and set at to -1.
Char Line::prevNonSpace(Int x, Int* at) const {
  if (x > length) x = length;
  for (Int i = x - 1; i >= 0; i--)
    if (data[i] != u' ') {
      if (at) *at = i;
      return data[i];
    }
  if (at) *at = -1;
  return 0;
}

Char Line::nextNonSpace(Int x, Int* at) const {
  for (Int i = x < 0 ? 0 : x; i < length; i++)
    if (data[i] != u' ') {
      if (at) *at = i;
      return data[i];
    }
  if (at) *at = -1;
  return 0;
}

Int Line::wordStart(Int x) const {
  if (x < 0) x = 0;
  if (x > length) x = length;
  // A separator stands alone.
  if (x < length && Separator(data[x])) return x;
  const Int type = CharType(x < length ? data[x] : Char(0));
  while (x > 0 && CharType(data[x - 1]) == type && !Separator(data[x - 1])) x--;
  return x;
}

// In "foo(bar" a start at 0 gives 3, and a start on the '(' gives 4, as a separator is a word of
// its own.
Int Line::wordEnd(Int x) const {
  if (x < 0) x = 0;
  if (x >= length) return x > length ? length : x;
  const Char at = data[x];
  const Int type = CharType(at);
  Int i = x + 1;
  if (Separator(at)) return i;
  while (i < length && CharType(data[i]) == type && !Separator(data[i])) i++;
  return i;
}

// Steps back over characters of kind 0 or 1, the two that colorCode gives no colour of their own,
// and takes the start of the word reached there.
Int Line::tokenStart(Int x) const {
  if (x < 1) return wordStart(x);
  while (x > 0) {
    const Int k = x < kinds.count ? kinds[x] : 0;
    if (k != 0 && k != 1) break;
    x--;
  }
  return wordStart(x);
}

Str Line::colorCode() const {
  Str out;
  Color written(0, 0, 0, 0);
  Int run = -1;
  for (Int i = 0; i < length; i++) {
    const Int k = i < kinds.count ? kinds[i] : 0;
    // Kinds 0 and 1 continue in the colour already running, so a gap does not split it. The upper
    // bound keeps k inside Theme.
    if (k != run && k != 0 && k != 1 && k < THEME_COLORS) {
      run = k;
      const Color& c = Theme[k];
      // Two kinds that share a colour share one tag, since the colours are compared and not the
      // kinds.
      if (c.r != written.r || c.g != written.g || c.b != written.b || c.a != written.a) {
        if (out.length) out += u"[/color]";
        out += u"[color=";
        AppendHexColor(out, c);
        out += u']';
        written = c;
      }
    }
    out += data[i];
  }
  return out;
}

void Line::draw(const GuiCtx& ctx) {
  if (GuiObj::hidden || ctx.hidden) return;
  const Rect r = GuiObj::rect + ctx.offset;
  // Rows wholly above or below the clip leave before any colour codes are built; one that merely
  // touches its edge counts as outside.
  if (r.min.y >= ctx.clip.max.y || r.max.y <= ctx.clip.min.y) return;
  // The codes are made at the first draw that gets this far and used again for as long as colored
  // stays set.
  if (!colored) {
    colored = true;
    setCode(colorCode());
  }
  Text::draw(ctx);
}

}  // namespace Edit
}  // namespace OE
