#pragma once

// Stand-in: the map screen the game screen leaves for after a completed task. The map screen
// replaces it; until then it is an empty state that clears to black.

#include "engine/app/state.h"
#include "engine/core/types.h"

namespace SVGame {

class StateGame;

// Stand-in: the map screen; the game screen switches to it after a completed task.
class StateMap {
 public:
  OE::State state;
  StateGame* game = nullptr;  // the game screen that switched here

  StateMap();
  virtual ~StateMap() = default;

  static OE::Bool stateUpdate();
  static void stateDraw();
};

extern StateMap MapScreen;

}  // namespace SVGame
