// The game's globals and start-up hooks, defined once for this test program as the game
// defines them.
#include "game/frame/define_globals.h"
