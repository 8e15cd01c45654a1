#pragma once

// How code is shown: the colour theme by token kind and the fixed-cell text style of the rows.

#include "engine/graphics/text_style.h"
#include "engine/math/color.h"

namespace OE {
namespace Edit {

// Entries 0 to 9 by token kind, 10 the selection background, 11 the bracket highlight.
constexpr Int THEME_COLORS = 12;
constexpr Int THEME_SELECTION = 10;
constexpr Int THEME_BRACKET = 11;
extern Color Theme[THEME_COLORS];

// The text style of code rows: a copy of the default style drawn in fixed cells.
extern TextStyle CodeStyle;
// The text style of the call tip and the information box: a copy of the default style, its
// lines hanging from the top-left corner.
extern TextStyle InfoStyle;
// The cell width of the default font in fixed spacing, as a factor of the glyph height.
constexpr float CODE_CELL_FACTOR = 0.6f;
// Copies the default style into CodeStyle and InfoStyle (once the default font is loaded).
void SetCodeStyle();

// One character's width and one row's height in the code style.
inline float CellWidth() { return CodeStyle.size.x * CodeStyle.space.x; }
inline float LineHeight() { return CodeStyle.size.y * CodeStyle.space.y; }

}  // namespace Edit
}  // namespace OE
