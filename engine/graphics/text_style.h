#pragma once

// Text styles: font, spacing mode, colour, shadow, shade, alignment, size and spacing, and an
// optional edit state whose cursor and selection the drawing shows; TXDS files.

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

struct Font;
struct TextEdit;
struct TextCode;
struct SplitLine;

constexpr UInt TXDS_TAG = 0x53445854;  // "TXDS"
constexpr UInt TXDS_VERSION = 3;       // the newest version read

// Spacing modes.
enum : Int {
  TEXT_FIXED = 0,         // fixed-width cells of space.x * size.y
  TEXT_PROPORTIONAL = 1,  // glyph advance widths
  TEXT_KERNED = 2,        // advance widths with kerning
};

// Split modes of SplitTextLines.
enum : Int {
  SPLIT_LINE_FEEDS = 0,  // (and any other value) break at line feeds only
  SPLIT_WORDS = 1,       // word wrap; a word longer than the width runs over
  SPLIT_WORDS_BREAK = 2, // word wrap; a word longer than the width is broken
  SPLIT_CHARS = 3,       // wrap at any character
};

struct TextStyle {
  Int mode;
  Byte shadow;  // 0..255
  Byte shade;   // 0..255
  Color color;
  Vec2 align;   // -1..1 per axis: x 1 right of the point, y 1 above it
  Vec2 size;    // screen units of the nominal glyph height (y) and its width scale (x)
  Vec2 space;   // x: gap between characters (cell width in fixed mode), y: line spacing; times size.y
  Font* font;   // null: the default font
  TextEdit* edit;  // cursor and selection to draw; never stored

  TextStyle();  // a copy of the default style
  // The all-zero style (the default style before the display exists).
  explicit constexpr TextStyle(decltype(nullptr))
      : mode(0), shadow(0), shade(0), color(0, 0, 0, 0), align(0, 0), size(0, 0), space(0, 0),
        font(nullptr), edit(nullptr) {}

  // TXDS files; a failure leaves the default style.
  Bool load(const Str& name);

  // The font drawn with.
  Font& fontUsed() const;

  // ---- measuring and splitting (n: characters, negative for all)
  float textWidth(const Char* t, Int n = -1) const;
  float textWidth(const Char8* t, Int n = -1) const;
  float textWidth(const Str& s) const;
  // Characters that fit in the offset x (half: rounded to the nearest boundary).
  Int charIndexAt(const Char* t, float x, Bool half) const;
  Int lineCount(const Char* t, float width, Int splitMode) const;

  // ---- drawing (main thread)
  void draw(float x, float y, const Char* t, Int n = -1) const;
  void draw(float x, float y, const Char8* t, Int n = -1) const;
  void draw(const Vec2& pos, const Char* t, Int n = -1) const;
  void draw(const Vec2& pos, const Char8* t, Int n = -1) const;
  // The core of every line draw: one of t8 and t16 is used (the other null).
  void drawText(float x, float y, const Char8* t8, const Char* t16, Int n, const TextCode* codes,
                Int codeCount, Int offset) const;
  void drawLines(const Rect& rect, const _Memc<SplitLine>& lines, const TextCode* codes, Int codeCount) const;
  void drawSplit(const Rect& rect, const Char* t, Int splitMode, const TextCode* codes = nullptr,
                 Int codeCount = 0) const;
  // The overwrite cursor at its top-left point; c: the character under it (65536 and above,
  // or negative: none).
  void drawCursorBlock(const Vec2& pos, float h, Int c) const;
  // One character cell with its top-left corner at pos and h high: the character's glyph
  // (the style's width-to-height proportion kept), or for a code of 65536 and above (or
  // negative) only the cell, as the overwrite block one cell wide.
  void drawChar(const Vec2& pos, float h, Int c) const;
  void applyTextCode(Bool coverageColor, const TextCode* code) const;
};

// Told of every text line drawn, before its glyphs: its characters (one of t8 and t16, n
// characters or all when negative), the rectangle its measured width and character height
// cover on the screen, and the style. Layout checks set it; null in the program.
using TextDrawnHook = void (*)(const Char8* t8, const Char* t16, Int n, const Rect& rect, const TextStyle& style);
extern constinit TextDrawnHook TextDrawn;

// The global default style: all zero until the display creates the default font.
extern constinit TextStyle DefaultTextStyle;
// Styles shared by TXDS file name.
extern Cache<TextStyle> TextStyles;

// Gives the default style its values (mode 2, shadow 255, shade 230, white, centred, size
// 0.08, space (0.06, 1), the default font).
void SetDefaultTextStyle();

}  // namespace OE
