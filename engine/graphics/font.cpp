/*
 * Turns FONT files into glyph records, page images and two character maps, and measures text with
 * them. Loading reads the header, the glyph records and then the pages, and builds the maps from
 * the glyphs in between. Measuring goes from a character through a map to a glyph index, which is
 * checked against the glyph count before use. The UTF-16 and 8-bit variants differ only in the map
 * they read and share the same helpers for advance and kerning.
 */
#include "engine/graphics/font.h"

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/text_style.h"

namespace OE {

namespace {

// The smallest GFX image with its tag (a version-0 header), for bounding a page count.
constexpr ULong MIN_PAGE_BYTES = 18;

Bool LoadFontByName(void* font, Str name) { return static_cast<Font*>(font)->load(name); }

// Kerning of two glyph indexes of a font with count glyphs.
Int KerningOf(const Font& f, UShort a, UShort b) {
  // Also rejects GLYPH_NONE, so a pair with an unmapped character gets no kerning.
  if (a >= f.glyphs.count || b >= f.glyphs.count) return 0;
  const Glyph& ga = f.glyphs[a];
  const Glyph& gb = f.glyphs[b];
  Int s = -1;
  for (Int k = 0; k < GLYPH_BANDS; k++) {
    Byte right = ga.bands[k][1], left = gb.bands[k][0];
    // A band counts only if both glyphs have pixels in it; a pair that shares no band keeps s at
    // -1 and gets 0.
    if (right < BAND_EMPTY && left < BAND_EMPTY) {
      Int sum = Int(right) + Int(left);
      if (s < 0 || sum < s) s = sum;
    }
  }
  // With band sums of 6, 3 and 5 the narrowest gap is 3, and 3 / 2 = 1 gives a kerning of -1.
  return s < 0 ? 0 : -(s / 2);
}

Int AdvanceOf(const Font& f, Int mode, UShort g, UShort next) {
  if (mode != 1 && mode != 2) return 0;
  Int a = g < f.glyphs.count ? f.glyphs[g].advance : 0;
  if (mode == 2) a += KerningOf(f, g, next);
  return a;
}

UShort MapOf(const Font& f, Char c) { return f.wide[c]; }
UShort MapOf(const Font& f, Char8 c) { return f.narrow[Byte(c)]; }

template <typename C>
Int TextWidthPixelsOf(const Font& f, Int mode, const C* t, Int n) {
  if ((mode != 1 && mode != 2) || !t || !t[0] || n == 0) return 0;
  Int sum = 0;
  for (Int i = 0; t[i] && (n < 0 || i < n); i++) {
    Bool last = !t[i + 1] || (n >= 0 && i + 1 == n);
    UShort g = MapOf(f, t[i]);
    // The last counted character is measured in mode 1, so it is not kerned against a character
    // beyond n. In mode 2, "AV" gives advance(A) + kerning(A, V) + advance(V).
    sum += last ? AdvanceOf(f, 1, g, GLYPH_NONE) : AdvanceOf(f, mode, g, MapOf(f, t[i + 1]));
  }
  return sum;
}

}  // namespace

Font DefaultFont;
OE_REGISTRY(1) Cache<Font> Fonts(64, LoadFontByName);

Font::Font() {
  clearHeader();
  // Zeroed maps name glyph 0, but lookups still find nothing because the glyph count is 0 too.
  ZeroMem(narrow, Int(sizeof(narrow)));
  ZeroMem(wide, Int(sizeof(wide)));
}

Font::~Font() { del(); }

void Font::clearHeader() {
  coverageColor = height = 0;
  padLeft = padRight = padTop = padBottom = 0;
}

Font& Font::del() {
  pages.del();
  glyphs.del();
  clearHeader();
  ZeroMem(narrow, Int(sizeof(narrow)));
  ZeroMem(wide, Int(sizeof(wide)));
  return *this;
}

Bool Font::loadGlyphs(File& f) {
  UInt n = 0;
  // The count is compared with the bytes left, in 64 bits, before any memory is set aside for it.
  if (!f.get(&n, 4) || ULong(n) * sizeof(Glyph) > f.left()) return false;
  glyphs.setCount(Int(n));
  return f.get(glyphs.data, Int(n * sizeof(Glyph)));
}

Bool Font::load(File& f) {
  del();
  UInt tag = 0;
  if (!f.get(&tag, 4) || tag != FONT_TAG || f.atEnd()) {
    del();
    return false;
  }
  UInt version = 0;
  f.getVarUInt(version);
  Byte h[6] = {};
  Bool ok = false;
  switch (version) {
    case 0:
      ok = f.get(h + 1, 3);
      // Version 0 stores one pair of paddings: the left one serves as the top and the right one as
      // the bottom. The coverage flag h[0] stays 0.
      h[4] = h[2];
      h[5] = h[3];
      break;
    case 1: ok = f.get(h + 1, 5); break;
    case 2: ok = f.get(h, 6); break;
    default: break;
  }
  UInt pageCount = 0;
  if (ok) ok = f.get(&pageCount, 4) && ULong(pageCount) * MIN_PAGE_BYTES <= f.left();
  if (ok) {
    coverageColor = h[0];
    height = h[1];
    padLeft = h[2];
    padRight = h[3];
    padTop = h[4];
    padBottom = h[5];
    pages.setCount(Int(pageCount));
    ok = loadGlyphs(f);
  }
  if (!ok) {
    del();
    return false;
  }
  // Needs only the glyphs, so the maps are complete even when a page below fails to load.
  setupMaps();
  for (Int i = 0; i < pages.count; i++)
    if (!pages[i].load(f)) return false;
  return true;
}

Bool Font::load(const Str& name) {
  File f;
  if (!f.openRead(name)) {
    del();
    return false;
  }
  return load(f);
}

void Font::setupMaps() {
  SetMem(narrow, 0xFF, Int(sizeof(narrow)));
  SetMem(wide, 0xFF, Int(sizeof(wide)));
  Int question = -1, star = -1, hash = -1, dot = -1;
  // Runs backwards so that the lowest index wins among duplicates: if glyphs 3 and 7 have the same
  // character, 7 is stored first and 3 replaces it.
  for (Int i = glyphs.count - 1; i >= 0; i--) {
    Char c = glyphs[i].chr;
    if (!c) continue;
    Char8 n = WideToNarrowChar(c);
    // Only characters that survive the round trip enter the narrow map; the others would claim the
    // slot of a mere lookalike.
    if (NarrowToWideChar(n) != c) n = 0;
    if (n) {
      narrow[Byte(n)] = UShort(i);
      if (n == '?') question = i;
      if (n == '*') star = i;
      if (n == '#') hash = i;
      if (n == '.') dot = i;
    }
    wide[c] = UShort(i);
  }
  Int fallback = question >= 0 ? question : star >= 0 ? star : hash >= 0 ? hash : dot;
  if (fallback < 0) return;
  // Both loops start at 1, so the terminating 0 stays without a glyph.
  for (Int i = 1; i < 256; i++)
    if (narrow[i] == GLYPH_NONE) narrow[i] = UShort(fallback);
  for (Int i = 1; i < 65536; i++)
    if (wide[i] == GLYPH_NONE) wide[i] = UShort(fallback);
}

const Glyph* Font::glyph(Char c) const {
  UShort g = wide[c];
  return g < glyphs.count ? &glyphs[g] : nullptr;
}

const Glyph* Font::glyph(Char8 c) const {
  UShort g = narrow[Byte(c)];
  return g < glyphs.count ? &glyphs[g] : nullptr;
}

Int Font::advance(Int mode, const Char* t) const {
  // t[1] is read only when t[0] is not the terminator, so an empty string is not read past its
  // end.
  return AdvanceOf(*this, mode, wide[t[0]], t[0] ? wide[t[1]] : GLYPH_NONE);
}

Int Font::advance(Int mode, const Char8* t) const {
  return AdvanceOf(*this, mode, narrow[Byte(t[0])], t[0] ? narrow[Byte(t[1])] : GLYPH_NONE);
}

Int Font::kerning(Char a, Char b) const { return KerningOf(*this, wide[a], wide[b]); }
Int Font::kerning(Char8 a, Char8 b) const { return KerningOf(*this, narrow[Byte(a)], narrow[Byte(b)]); }

Int Font::textWidthPixels(Int mode, const Char* t, Int n) const { return TextWidthPixelsOf(*this, mode, t, n); }
Int Font::textWidthPixels(Int mode, const Char8* t, Int n) const { return TextWidthPixelsOf(*this, mode, t, n); }

void CreateDefaultFont() {
  DefaultFont.load(Str(u"font/Arial.font"));
  SetDefaultTextStyle();
}

void DeleteFonts() {
  TextStyles.del();
  Fonts.del();
  DefaultFont.del();
}

}  // namespace OE
