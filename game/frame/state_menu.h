#pragma once

// The menu screen.

#include "engine/app/state.h"
#include "engine/core/types.h"

namespace SVGame {

// Stand-in: the menu screen with its windows, sprites and GUI replaces this empty screen; until
// then it only clears the screen to black, its data load and its reset do nothing.
class StateMenu {
 public:
  OE::State state;
  OE::Int resets = 0;  // calls of reset, for the screens that hand over to the menu

  StateMenu();
  virtual ~StateMenu() = default;

  // Loading stage 4.
  OE::Bool loadData();
  // Before the menu is requested.
  void reset();

  static OE::Bool stateUpdate();
  static void stateDraw();
};

extern StateMenu Menu;

}  // namespace SVGame
