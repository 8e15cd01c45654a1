#pragma once

// Bitmap fonts: glyph records on GFX page images, character maps and band kerning; FONT files.

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"

namespace OE {

struct File;

constexpr UInt FONT_TAG = 0x544E4F46;  // "FONT"
constexpr UInt FONT_VERSION = 2;       // the newest version read
constexpr UShort GLYPH_NONE = 0xFFFF;  // a map entry without a glyph
constexpr Int GLYPH_BANDS = 8;
constexpr Byte BAND_EMPTY = 255;       // a band that holds no pixel of the glyph

// One glyph: 36 bytes, the same in memory and in FONT files.
struct Glyph {
  Char chr;        // 0 = no character
  Byte page;       // index of its page image
  Byte advance;    // advance width in font pixels
  Byte bands[GLYPH_BANDS][2];  // free pixels left of the first and right of the last pixel
  float tx0, ty0;  // texture corners of the glyph cell with its padding, 0..1 on the page
  float tx1, ty1;
};
static_assert(sizeof(Glyph) == 36, "glyph records are 36 bytes");

struct Font {
  // Header: b0 to b5.
  Byte coverageColor;  // pages hold per-channel coverage, drawn with the colour as blend factor
  Byte height;         // nominal glyph height in pixels
  Byte padLeft, padRight, padTop, padBottom;  // padding of each glyph cell on the pages
  UShort narrow[256];   // 8-bit (code page) character -> glyph
  UShort wide[65536];   // UTF-16 character -> glyph
  Mems<Glyph> glyphs;
  Mems<Image> pages;

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Releases pages and glyphs; the empty font.
  Font& del();

  // FONT files. A failed load leaves the font empty, or (a failed page) partly filled.
  Bool load(File& f);
  Bool load(const Str& name);
  Bool loadGlyphs(File& f);
  void setupMaps();

  // The glyph of a character; null when it has none.
  const Glyph* glyph(Char c) const;
  const Glyph* glyph(Char8 c) const;

  // Advance of the character at t in font pixels for a spacing mode: 1 the advance width,
  // 2 that plus the kerning with the next character, any other 0.
  Int advance(Int mode, const Char* t) const;
  Int advance(Int mode, const Char8* t) const;
  // 0 or negative: half the narrowest gap between the pair over the eight bands.
  Int kerning(Char a, Char b) const;
  Int kerning(Char8 a, Char8 b) const;
  // Sum of the advances of the first n characters (all for n < 0); the last counted one
  // adds its advance width without kerning.
  Int textWidthPixels(Int mode, const Char* t, Int n) const;
  Int textWidthPixels(Int mode, const Char8* t, Int n) const;

 private:
  void clearHeader();
};

// The default font ("font/Arial.font"), used by every style without a font of its own.
extern Font DefaultFont;
// Fonts shared by file name; a font that cannot be loaded ends the program on require.
extern Cache<Font> Fonts;

// Display create: the default font and the default text style.
void CreateDefaultFont();
// Display delete: the text-style cache, the font cache, then the default font.
void DeleteFonts();

}  // namespace OE
