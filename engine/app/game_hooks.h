#pragma once

#include "engine/core/types.h"

namespace OE {

// The game's two start-up hooks and the update of the engine's start state. The program's
// globals define the table (the game's InitBeforeDisplay, InitGame and StartUpdate); the
// engine library calls the game only through it. A null entry is skipped: create then
// succeeds and the start state's update ends the loop.
struct GameHooks {
  void (*initBeforeDisplay)();  // after the socket layer, before the window
  Bool (*initGame)();           // last step of create; its result is create's
  Bool (*startUpdate)();        // update of the engine's start state
};

extern const GameHooks TheGameHooks;

}  // namespace OE
