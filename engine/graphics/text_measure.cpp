// Text measuring and line splitting.
#include "engine/core/chars.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/text_style.h"

namespace OE {

_Memc<SplitLine> SplitLineBuffer;

namespace {

// Size of one font pixel on screen along x; 0 for a font without a height.
float PixelWidth(const TextStyle& s, const Font& f) { return f.height ? s.size.x / f.height : 0.0f; }

// A negative n, or one past the end, measures the whole text. Fixed mode charges a full cell per
// character, while the other modes put a gap only between characters, hence k - 1: four characters
// with a gap of 0.01 get 0.04 in fixed mode, but their glyph widths plus 0.03 in the others.
template <typename C>
float TextWidthOf(const TextStyle& s, const C* t, Int n) {
  Int length = Length(t);
  if (!length || !n) return 0;
  Int k = n >= 0 && n < length ? n : length;
  const Font& f = s.fontUsed();
  float gap = s.space.x * s.size.y;
  if (s.mode != TEXT_PROPORTIONAL && s.mode != TEXT_KERNED) return k * gap;
  Int pixels = f.textWidthPixels(s.mode, t, k);
  return (pixels ? pixels * PixelWidth(s, f) : 0.0f) + (k - 1) * gap;
}

}  // namespace

float TextStyle::textWidth(const Char* t, Int n) const { return TextWidthOf(*this, t, n); }
float TextStyle::textWidth(const Char8* t, Int n) const { return TextWidthOf(*this, t, n); }
float TextStyle::textWidth(const Str& s) const { return TextWidthOf(*this, s.data, s.length); }

// Walks the cells, taking each width off x until the rest falls inside one. With cells 10 wide and
// x = 16, the plain form stops at 1, while half passes the second cell's middle (6 > 5) and gives
// 2.
Int TextStyle::charIndexAt(const Char* t, float x, Bool half) const {
  if (!t || !t[0]) return 0;
  const Font& f = fontUsed();
  float sx = PixelWidth(*this, f), gap = space.x * size.y;
  Int i = 0;
  for (; t[i]; i++) {
    Int a = f.advance(mode, t + i);
    float w = (a ? a * sx : 0.0f) + gap;
    if ((half ? w / 2 : w) >= x) break;
    x -= w;
  }
  return i;
}

_Memc<SplitLine>& SplitTextLines(_Memc<SplitLine>& lines, const Char* t, const TextStyle& style, float width,
                                 Int splitMode) {
  lines.clear();
  if (!t || !t[0]) return lines;
  if (splitMode < SPLIT_WORDS || splitMode > SPLIT_CHARS) {
    lines.add(SplitLine{t, -1, 0});
    for (Int i = 0; t[i]; i++) {
      if (t[i] != u'\n') continue;
      SplitLine& last = lines[lines.count - 1];
      // The open line ends before the feed and a new one starts after it, so a trailing feed
      // leaves an empty last line.
      last.length = i - last.offset;
      lines.add(SplitLine{t + i + 1, -1, i + 1});
    }
    return lines;
  }
  Bool words = splitMode != SPLIT_CHARS;
  for (const Char* p = t;;) {
    Int n = style.charIndexAt(p, width + EPS, false);
    Int end = -1, space = -1;
    // Index n, the first character that does not fit, is tested too: a space or feed there is
    // dropped from the line and needs no room.
    for (Int i = 0; i <= n; i++) {
      if (!p[i] || p[i] == u'\n') {
        end = i;
        break;
      }
      if (words && p[i] == u' ') space = i;
    }
    if (end < 0) end = space;
    if (end < 0) {
      if (splitMode == SPLIT_WORDS) {
        end = n + 1;
        while (p[end] && p[end] != u'\n' && p[end] != u' ') end++;
      } else {
        // Taking at least one character keeps the loop advancing when not even one fits.
        end = n > 1 ? n : 1;
      }
    }
    lines.add(SplitLine{p, end, Int(p - t)});
    p += end;
    if (!*p) break;
    // One separator is swallowed per break, so further spaces begin the next line.
    if (*p == u'\n' || *p == u' ') p++;
  }
  return lines;
}

// Overwrites SplitLineBuffer, so lines from an earlier split into it are lost. Empty text counts 0
// lines.
Int TextStyle::lineCount(const Char* t, float width, Int splitMode) const {
  return SplitTextLines(SplitLineBuffer, t, *this, width, splitMode).count;
}

Int FindTextCode(const TextCode* codes, Int count, const Char* position) {
  Int found = -1;
  for (Int i = 0; i < count; i++) {
    if (codes[i].position == position) return i;
    if (codes[i].position < position) found = i;
  }
  return found;
}

}  // namespace OE
