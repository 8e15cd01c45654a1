#pragma once

// The game screen (a stand-in until it is built, see next_screens.h).

#include "game/frame/next_screens.h"
