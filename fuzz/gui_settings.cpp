// The menu's GUI settings ("Desc/GuiSettings.dat"): the text style, its font by name and the
// GUI's text styles set from it.
#include "fuzz/support/target.h"
#include "game/frame/define_globals.h"
#include "game/frame/state_menu.h"

FUZZ_TARGET(data, size) {
  SVGame::Menu.loadGuiSettings(OEFuzz::TempFile(data, size, "dat"));
  SVGame::Menu.guiFont.del();
}
