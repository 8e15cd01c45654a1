// The test program starts no game: the engine's application object gets empty hooks.
#include "engine/app/game_hooks.h"

const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
