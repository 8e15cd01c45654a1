#pragma once

// Measuring, line splitting and drawing of text with a text style (main thread only).

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace OE {

// One line of a split text.
struct SplitLine {
  const Char* start;  // first character, inside the whole text
  Int length;         // characters; -1 = to the end of the text
  Int offset;         // index of the first character in the whole text
};

// Values of the mode fields of a text code.
enum : Int {
  TEXT_CODE_KEEP = 0,     // carried from the previous record
  TEXT_CODE_SET = 1,      // set by an opening code
  TEXT_CODE_RESTORE = 2,  // restored by a closing code
  TEXT_CODE_STYLE = 3,    // the style's own value
};

// An inline colour and shadow change, in effect from a character of the plain text on.
struct TextCode {
  Int shadowMode;
  Int colorMode;
  Byte shadow;
  Color color;
  const Char* position;
};

// The one line buffer every split writes into; valid until the next split.
extern _Memc<SplitLine> SplitLineBuffer;

// Splits t into lines that fit width (split modes SPLIT_*); returns lines.
_Memc<SplitLine>& SplitTextLines(_Memc<SplitLine>& lines, const Char* t, const TextStyle& style, float width,
                                 Int splitMode);

// The first record at the position, else the last one before it; -1 when none is.
Int FindTextCode(const TextCode* codes, Int count, const Char* position);

// The code editor's caret: a filled rectangle h high and 0.1 h wide hanging from pos.
void DrawCaret(Color c, const Vec2& pos, float h);

// The colour of selected text's highlight.
constexpr Color TEXT_SELECTION_COLOR(51, 128, 204, 64);

}  // namespace OE
