#pragma once

#include "engine/core/types.h"

// The game's start-up hooks, called by the engine's application object, and the update of
// the engine's start state.
void InitBeforeDisplay();
OE::Bool InitGame();
OE::Bool StartUpdate();

namespace SVGame {

// Set by StartUpdate: the engine's start state has handed over to the game.
extern OE::Bool Started;

}  // namespace SVGame
