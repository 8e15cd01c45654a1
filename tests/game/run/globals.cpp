// The game's globals and start-up hooks, defined once for this test program as the game
// defines them.
#include "engine/app/game_hooks.h"
#include "game/frame/define_globals.h"
#include "game/frame/startup.h"

const OE::GameHooks OE::TheGameHooks{InitBeforeDisplay, InitGame, StartUpdate};
