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

// What a HUD click asks the game screen to do: 1 focus area `arg`, 2 back to the overview,
// 3 the pause pop-up, 8 drop the selection.
struct HudEvent {
  OE::Int code = 0;
  OE::Int arg = 0;
};

// Stand-in: the GPS panel with its route strip, area buttons and stop pointer replaces this;
// until then it records the boat's calls.
class HudGps {
 public:
  OE::Int pointerStop = -1;  // where the stop pointer was placed last, -1 hidden
  OE::Int placeCalls = 0, hideCalls = 0;

  virtual ~HudGps() = default;
  void placeEntry(OE::Int stop) {
    pointerStop = stop;
    placeCalls++;
  }
  void hideBoatIcon() {
    pointerStop = -1;
    hideCalls++;
  }
};

class Hud {
 public:
  HudGps gps;
  OE::Int rating = 0;
  OE::Font font;
  OE::_Memc<Sprite> graphics;    // "Desc/HudGfx.dat"
  OE::_Memc<Sprite> moodIcons;   // "Desc/MoodIcons.dat"
  OE::_Memc<Sprite> gpsSprites;  // "Desc/GpsSprites.dat"
  OE::UInt timeLimit = 0, timeElapsed = 0;  // ms, written by the player every frame
  OE::Str goalLine;                         // the task's goal text
  OE::Byte warned = 0;
  OE::Byte warningDismissed = 0;
  // Set by the tutorial: the menu and mood buttons / the GPS buttons ignore the mouse; the
  // only area the GPS panel lets the player pick (-1 or 100 any).
  OE::Byte tutorialMenuLock = 0, tutorialGpsLock = 0;
  OE::Int tutorialArea = -1;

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
