#pragma once

// Stand-in: the heads-up display with its panels, buttons, cash notes, clock and GPS panel
// replaces this. Until then it loads the lists and the font its load names (so that a missing
// file still fails the level load), lays nothing out and keeps the values the player writes.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/font.h"
#include "game/frame/sprite.h"

namespace SVGame::Gplay {

class Hud {
 public:
  OE::Int rating = 0;
  OE::Font font;
  OE::_Memc<Sprite> graphics;    // "Desc/HudGfx.dat"
  OE::_Memc<Sprite> moodIcons;   // "Desc/MoodIcons.dat"
  OE::_Memc<Sprite> gpsSprites;  // "Desc/GpsSprites.dat"
  OE::UInt timeLimit = 0, timeElapsed = 0;  // ms, written by the player every frame
  OE::Str goalLine;                         // the task's goal text
  OE::Byte warned = 0;
  OE::Byte warningDismissed = 0;

  // Stand-in: reads the HUD graphics, the font, the mood icons and the GPS sprites; false at
  // the first that fails (its message dropped).
  OE::Bool load();
  // Stand-in: the level layout; nothing to lay out yet.
  OE::Bool init();
  // Stand-in: only raises the warning flag once per level.
  void showTimeWarning();
  // The lists emptied and the font released, so that a new load starts empty.
  void clear();
};

}  // namespace SVGame::Gplay
