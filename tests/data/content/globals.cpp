// The game frame's globals of this test program.
#include "game/frame/define_globals.h"
