#pragma once

// The large panel laid over the park at the start and end of a level: it slides in, dims the
// park behind a veil, fades its texts with it and ducks the music for the time-up board.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "game/frame/sprite.h"

namespace SVGame {

namespace Gplay {
class Boat;
class Player;
}  // namespace Gplay

// The board's slide (ms) and the veil's darkest alpha.
constexpr float BOARD_SLIDE_MS = 500;
constexpr float BOARD_VEIL = 128;
// The pictures drawn with board 1's lines (the icon, sprite 3) are one row high, and board 2's
// icon two rows, in board heights, whatever their images' own sizes: the rows below board 1's
// icon are spaced by its height, and sprite 3 is itself a whole board.
constexpr float BOARD_ROW_PICTURE = 0.1f;
// The boards' character sizes and the task lines' step (screen units, scaled with the pictures).
constexpr float BOARD_TITLE_SIZE = 0.12f;
constexpr float BOARD_TEXT_SIZE = 0.1f;
constexpr float BOARD_LINE_STEP = 0.11f;
// Sound of the time-up board.
constexpr OE::Int BOARD_TIME_UP_SOUND = 32;

class GameBoard {
 public:
  OE::_Memc<Sprite> sprites;  // 0 the task board, 1 to 3 the others; 3 also beside line 2 of board 1
  Tween slide;
  OE::Byte showing = 0;
  OE::Byte hiding = 0;
  OE::Byte active = 1;
  OE::Int current = 0;
  OE::Font font;
  OE::TextStyle titleStyle{nullptr};
  OE::TextStyle textStyle{nullptr};
  Sprite icon;
  OE::Str lines[4];
  float shade = 0;
  OE::Byte clickArmed = 0;  // the left button was pressed since the board came up
  // The boat whose engine is silenced and the player whose task the board shows; set by the
  // game screen.
  Gplay::Boat* boat = nullptr;
  Gplay::Player* player = nullptr;

  virtual ~GameBoard();

  void show(OE::Int i);
  void hide();
  void update();
  void draw();
  // The sprites emptied and the font released, so that a new load starts empty.
  void clear();

  // Neither opening nor closing.
  OE::Bool idle() const { return !showing && !hiding; }

  Sprite* currentSprite() const { return current >= 0 && current < sprites.count ? &sprites[current] : nullptr; }
};

}  // namespace SVGame
