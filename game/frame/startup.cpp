#include "game/frame/startup.h"

#include "engine/app/mouse.h"
#include "engine/app/state.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/render/noop.h"

namespace SVGame {

OE::Bool Started = false;

namespace {

// Stand-in: the game's intro screen, until the game frame's screens are built. It runs until
// the window is closed.
OE::Bool IntroUpdate() { return true; }
constinit OE::State StateIntro(IntroUpdate, OE::NoOp);

}  // namespace

}  // namespace SVGame

// Stand-in: the game frame's first hook (data paks, language, settings file, application
// name) replaces this. Of it only the data paks are mounted so far: the display needs the
// engine pak's shaders.
void InitBeforeDisplay() {
  OE::LoadedPaks.addOrExit(u"Data/Engine.pak");
  OE::SetDataFolder(u"Data");
  OE::LoadedPaks.addOrExit(u"Data/Desc.pak");
}

// Stand-in: the game frame's second hook (display settings, volumes, cursor, start-up
// loading) replaces this.
OE::Bool InitGame() { return true; }

// Hands over to the game's intro screen at once, with the mouse cursor hidden.
OE::Bool StartUpdate() {
  SVGame::StateIntro.set(0, false);
  OE::TheMouse.visible(false);
  SVGame::Started = true;
  return true;
}
