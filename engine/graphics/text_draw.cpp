// Text drawing through the batcher: glyph quads with text codes, alignment, the cursor and the
// selection (main thread only).
#include "engine/graphics/text_draw.h"

#include <cstring>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/app/keyboard.h"
#include "engine/app/text_edit.h"
#include "engine/core/chars.h"
#include "engine/graphics/font.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/rect.h"
#include "engine/math/scalar.h"

namespace OE {

// Null means nobody listens. Constant initialisation sets it before any dynamic initialiser runs,
// so one of those may already install a hook.
constinit TextDrawnHook TextDrawn = nullptr;

namespace {

constexpr Color WHITE(255, 255, 255, 255);
constexpr float FONT_SHADE1 = 5.0f;

// A filled rectangle from (x0, y0) to (x1, y1).
void FillRect(Color c, float x0, float y0, float x1, float y1) { Rect(x0, y0, x1, y1).draw(c, true); }

void SetParam(ShaderParam* p, float v) {
  if (p) p->set(v);
}

// Direct3D takes the bias as the bit pattern of a float in a DWORD, hence the memcpy instead of a
// numeric conversion. Only sampler 0 is changed.
void SetTextBias(float bias) {
  if (!D3DDevice) return;
  DisplayLocker locker;
  DWORD bits;
  std::memcpy(&bits, &bias, 4);
  D3DDevice->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, bits);
}

Char CharAt(const Char8* t8, const Char* t16, Int i) { return t16 ? t16[i] : NarrowToWideChar(t8[i]); }

}  // namespace

// A code overrides colour and shadow independently; whatever it leaves to the style, or a null
// code, uses the style's own value.
void TextStyle::applyTextCode(Bool coverageColor, const TextCode* code) const {
  Color c = !code || code->colorMode == TEXT_CODE_STYLE ? color : code->color;
  Byte s = !code || code->shadowMode == TEXT_CODE_STYLE ? shadow : code->shadow;
  if (coverageColor) {
    // The blend factor is device state, not part of a vertex, so glyphs queued in the old colour
    // are flushed before it changes.
    TheDrawBatch.flush();
    D.blendFactor(c);
    TheDrawBatch.color(Color(c.a, c.a, c.a, c.a));
  } else {
    TheDrawBatch.color(c);
    SetParam(MainShader.FontShadow, s / 255.0f);
  }
}

void TextStyle::drawText(float x, float y, const Char8* t8, const Char* t16, Int n, const TextCode* codes,
                         Int codeCount, Int offset) const {
  const Font& f = fontUsed();
  Int cursor = -1, anchor = -1;
  if (edit && TheApp.active()) {
    // The edit counts from the start of the whole text and this call draws one line of it. With a
    // line offset of 10, cursor 12 becomes 2, and cursor 4 becomes -6, which matches no character.
    cursor = edit->cursor - offset;
    // No selection stays none whatever the line's offset.
    if (edit->selStart >= 0) anchor = edit->selStart - offset;
  }
  if (t16 && !t16[0]) t16 = nullptr;
  if (t8 && !t8[0]) t8 = nullptr;
  Bool hasText = t16 || t8;
  // Empty text still goes on when there is a cursor, so that an empty edit shows its caret.
  if (!hasText && cursor == -1) return;

  // Placement.
  float sx = f.height ? size.x / f.height : 0.0f, sy = f.height ? size.y / f.height : 0.0f;
  float gap = space.x * size.y;
  float H = size.y + (f.padTop + f.padBottom) * sy;
  // Alignment names the side of the point on which the text lies, with y growing upwards. An
  // align.x of 1 starts at x, 0 centres and -1 ends at x; an align.y of -1 puts the top edge at y,
  // and 1 puts the bottom there.
  float ax = align.x * 0.5f - 0.5f, ay = (align.y + 1) * 0.5f;
  float w = 0;
  // Measuring is skipped when the text starts at x, as the width would be multiplied by 0.
  if (!Equal(ax, 0.0f)) w = t16 ? textWidth(t16, n) : t8 ? textWidth(t8, n) : 0.0f;
  // The hook gets the box without font padding and before pixel snapping.
  if (TextDrawn && hasText) {
    const float tw = t16 ? textWidth(t16, n) : textWidth(t8, n);
    const float left = x + tw * ax, top = y + size.y * ay;
    TextDrawn(t8, t16, n, Rect(left, top - size.y, left + tw, top), *this);
  }
  Vec2 start(x + w * ax - f.padLeft * sx, y + size.y * ay + f.padTop * sy);
  // In fixed mode the pen marks the middle of a glyph, not its left edge, so it starts half a gap
  // in.
  if (mode == TEXT_FIXED) start.x += gap / 2;
  D.alignToPixel(start);
  const float y0 = start.y;
  float pen = start.x;

  // Index just after the last character passed, where the pen comes to rest.
  Int drawn = 0;
  float cursorX = 0, anchorX = 0;
  Bool cursorSeen = false, anchorSeen = false;
  Char cursorChar = 0;
  if (hasText) {
    SetTextBias(-D.textBias);
    Byte prevAlpha = 0;
    if (f.coverageColor) {
      prevAlpha = D.alpha(ALPHA_SCREEN_FACTOR);
      TheDrawBatch.colorAdd(Color(0, 0, 0, 0));
    }
    Vec2 px = D.screenToPixelSize(size);
    float p = Min(px.x, px.y);
    float b = Min(0.01f * Max(color.r, color.g, color.b), 1.0f);
    // Small and bright text gets a higher exponent. At 18 pixels with a channel at 255, b is 1 and
    // the result is 1 + 13 / 13 = 2; from 31 pixels up it stays 1, and it never exceeds 3.
    SetParam(MainShader.FontPow, 1 + Clamp((31 - p) * b / 13, 0.0f, 2.0f));
    SetParam(MainShader.FontShade0, shade / 255.0f);
    SetParam(MainShader.FontShade1, FONT_SHADE1);

    // Text codes point into the UTF-16 text.
    Int current = t16 ? FindTextCode(codes, codeCount, t16) : -1;
    // A line can begin in the middle of the text, so the code already in force at its start is
    // applied before the first glyph.
    Int next = current + 1;
    applyTextCode(f.coverageColor, current >= 0 ? &codes[current] : nullptr);

    // n counts down to 0, so a negative n leaves the terminating zero as the end of the text.
    for (Int i = 0; n != 0; i++, n--) {
      Char c = CharAt(t8, t16, i);
      if (!c) break;
      // Codes must be sorted by position. Several may share one position, in which case each is
      // applied and the last one holds.
      while (t16 && next < codeCount && t16 + i >= codes[next].position) {
        current = next++;
        applyTextCode(f.coverageColor, &codes[current]);
      }
      const Glyph* g = t16 ? f.glyph(c) : f.glyph(t8[i]);
      // Spaces and characters without a glyph or page draw nothing, but they still move the pen
      // below.
      if (c != u' ' && g && g->page < f.pages.count) {
        float left = pen;
        if (mode == TEXT_FIXED) left -= (g->advance / 2) * sx;
        // Only the drawn edge is snapped. The pen keeps its fraction, so rounding does not build
        // up along the line.
        D.alignToPixelX(left);
        TheDrawBatch.image(&f.pages[g->page]);
        float gw = (g->advance + f.padLeft + f.padRight) * sx;
        if (f.coverageColor)
          TheDrawBatch.glyph(left, y0, gw, H, g->tx0, g->ty0, g->tx1, g->ty1);
        else
          TheDrawBatch.glyphShaded(left, y0, gw, H, g->tx0, g->ty0, g->tx1, g->ty1);
      }
      // The position is taken before the pen advances, which puts the caret in front of character
      // i.
      if (i == cursor) {
        cursorX = pen;
        cursorChar = c;
        cursorSeen = true;
      }
      if (i == anchor) {
        anchorX = pen;
        anchorSeen = true;
      }
      Int a = t16 ? f.advance(mode, t16 + i) : f.advance(mode, t8 + i);
      pen += a * sx + gap;
      drawn = i + 1;
    }
    // The batch is ended while the text bias and alpha mode are still set; both are put back
    // afterwards.
    TheDrawBatch.end();
    SetTextBias(0);
    if (f.coverageColor) D.alpha(prevAlpha);
  }

  // Cursor and selection.
  if (cursor == drawn) {
    cursorX = pen;
    cursorChar = 0;
    cursorSeen = true;
  }
  // A line that does not hold the cursor gets neither highlight nor caret.
  if (!cursorSeen) return;
  if (anchor == drawn) {
    anchorX = pen;
    anchorSeen = true;
  }
  // An anchor outside the drawn text has no far edge here: no highlight.
  if (anchor != -1 && anchorSeen) FillRect(TEXT_SELECTION_COLOR, cursorX, y0 - H, anchorX, y0);
  // Tested after the highlight, so the selection stays visible while the caret is hidden.
  if (TheKeyboard.caretHidden) return;
  // edit cannot be null here: cursorSeen needs a cursor of 0 or more, and only an edit supplies
  // one.
  if (!edit->overwrite)
    DrawCaret(color, Vec2(cursorX, y0), H);
  else
    drawCursorBlock(Vec2(cursorX, y0), H, cursorChar);
}

void TextStyle::drawCursorBlock(const Vec2& pos, float h, Int c) const {
  const Font& f = fontUsed();
  float w;
  if (c >= 0 && c < 65536) {
    const Glyph* g = c ? f.glyph(Char(c)) : nullptr;
    w = g && f.height ? size.x / f.height * g->advance : 0.0f;
  } else {
    // A c outside the 16-bit range stands for no character, so the width comes from the fixed cell
    // or from half the height.
    w = mode == TEXT_FIXED ? space.x * size.x : h / 2;
  }
  // The previous alpha mode is put back afterwards, so that later drawing is not inverted.
  Byte prev = D.alpha(ALPHA_INVERT);
  FillRect(WHITE, pos.x, pos.y - h, pos.x + w, pos.y);
  D.alpha(prev);
}

void TextStyle::drawChar(const Vec2& pos, float h, Int c) const {
  if (c < 0 || c >= 65536) {
    drawCursorBlock(pos, h, c);
    return;
  }
  // A size.y of 0 would also divide by zero in the scaling below.
  if (!c || size.y <= 0) return;
  const Font& f = fontUsed();
  TextStyle cell = *this;
  // Without this, drawText would draw the edit's caret and selection again inside the cell.
  cell.edit = nullptr;
  cell.align = Vec2(1, -1);  // right of and below pos
  // The cell's height is the glyph height with the font's padding above and below.
  const float pad = f.height ? float(f.padTop + f.padBottom) / f.height : 0.0f;
  // With a font height of 32 and 8 units of vertical padding, pad is 0.25. A cell height of 10
  // then gives size.y = 8, and drawText adds 2 of padding to reach 10 again.
  cell.size = size * (h / (size.y * (1 + pad)));
  // drawText places the padded glyph quad left of and above the point by the padding.
  const float px = f.height ? cell.size.x / f.height : 0.0f, py = f.height ? cell.size.y / f.height : 0.0f;
  const Char one[2] = {Char(c), 0};
  cell.drawText(pos.x + f.padLeft * px, pos.y - f.padTop * py, nullptr, one, 1, nullptr, 0, 0);
}

// pos is the top-left corner, and the width is a tenth of the height.
void DrawCaret(Color c, const Vec2& pos, float h) { FillRect(c, pos.x, pos.y - h, pos.x + 0.1f * h, pos.y); }

// These overloads draw the text as a single piece without codes, so the offset is 0 and edit
// positions need no shift.
void TextStyle::draw(float x, float y, const Char* t, Int n) const { drawText(x, y, nullptr, t, n, nullptr, 0, 0); }
void TextStyle::draw(float x, float y, const Char8* t, Int n) const { drawText(x, y, t, nullptr, n, nullptr, 0, 0); }
void TextStyle::draw(const Vec2& pos, const Char* t, Int n) const { draw(pos.x, pos.y, t, n); }
void TextStyle::draw(const Vec2& pos, const Char8* t, Int n) const { draw(pos.x, pos.y, t, n); }

void TextStyle::drawLines(const Rect& rect, const _Memc<SplitLine>& lines, const TextCode* codes,
                          Int codeCount) const {
  Int c = lines.count;
  if (!c) return;
  float lineHeight = space.y * size.y;
  float x = (0.5f - 0.5f * align.x) * (rect.max.x - rect.min.x) + rect.min.x;
  float b = (c - 1) * lineHeight + rect.min.y;
  float y = (0.5f - 0.5f * align.y) * (rect.max.y - b) + b;
  for (Int i = 0; i < c; i++) {
    const SplitLine& l = lines[i];
    // Each line gets the full code list and its own offset, from which drawText finds the starting
    // code and the local cursor.
    drawText(x, y - i * lineHeight, nullptr, l.start, l.length, codes, codeCount, l.offset);
  }
}

void TextStyle::drawSplit(const Rect& rect, const Char* t, Int splitMode, const TextCode* codes,
                          Int codeCount) const {
  if (!t || !t[0]) return;
  // The line buffer is shared, so each call overwrites the lines of the one before.
  SplitTextLines(SplitLineBuffer, t, *this, rect.max.x - rect.min.x, splitMode);
  drawLines(rect, SplitLineBuffer, codes, codeCount);
}

}  // namespace OE
