#pragma once

// The game's side of the mouse cursor: the cursor sprites of "Desc/Cursors.dat", the mouse of
// the frame and a hint text shown below the pointer.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "engine/math/vec.h"
#include "game/frame/sprite.h"

namespace SVGame {

class MouseCursor {
 public:
  OE::_Memc<Sprite> cursors;
  OE::Int current = 0;  // the cursor sprite shown
  OE::Int second = 0;
  OE::Vec2 mousePos{0, 0}, mouseDelta{0, 0};  // of the frame, screen units
  OE::Byte flag = 0;
  OE::Byte hintRequested = 0;
  const OE::Str* hint = nullptr;  // owned by whoever set it
  OE::Font font;                  // "Fonts/Aklatanic.font"
  OE::TextStyle style{nullptr};   // the hint's
  OE::Vec2 hintPos{0, 0};

  MouseCursor();

  // The sprite list, then the font; the hint's style is the GUI's text style in white with a
  // full shadow. False when either does not load.
  OE::Bool load();
  // The first sprite stays; the others are shrunk to nothing and made transparent.
  void reset();
  // Every sprite hidden, the indexes, flags and hint cleared.
  void hideAll();
  // Once per frame: the mouse, and the hint position half the current sprite's height above
  // the pointer (at the pointer without a current sprite or its image).
  void update();
};

extern MouseCursor Cursor;

}  // namespace SVGame
