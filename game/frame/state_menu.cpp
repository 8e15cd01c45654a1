#include "game/frame/state_menu.h"

#include "engine/app/display.h"

namespace SVGame {

using namespace OE;

StateMenu::StateMenu() : state(stateUpdate, stateDraw) {}

// Stand-in: the menu's data (GUI settings, menu sprites, windows) is not loaded yet.
Bool StateMenu::loadData() { return true; }

// Stand-in: the menu's windows and sprites are not built yet; only the call is counted.
void StateMenu::reset() { resets++; }

Bool StateMenu::stateUpdate() { return true; }

void StateMenu::stateDraw() { D.clear(Color(0, 0, 0, 255)); }

}  // namespace SVGame
