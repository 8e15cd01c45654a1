/*
 * An empty screen state whose update returns true and whose draw clears the display to black.
 */
#include "game/frame/next_screens.h"

#include "engine/app/display.h"

namespace SVGame {

using namespace OE;

StateMap::StateMap() : state(stateUpdate, stateDraw) {}

Bool StateMap::stateUpdate() { return true; }

void StateMap::stateDraw() { D.clear(Color(0, 0, 0, 255)); }

}  // namespace SVGame
