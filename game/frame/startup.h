#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

// The game's start-up hooks, called by the engine's application object, and the update of
// the engine's start state.
void InitBeforeDisplay();
OE::Bool InitGame();
OE::Bool StartUpdate();

namespace SVGame {

class SoundMgr;

// Set by StartUpdate: the engine's start state has handed over to the game.
extern OE::Bool Started;
// Cleared by InitBeforeDisplay when the settings file can neither be read nor written.
extern OE::Bool ConfigOk;
// The settings file: the user's game folder + "Config.dat".
extern OE::Str ConfigPath;

// A loading stage (2 strings, cursors, sounds and music; 3 splashes; 4 menu data; 5 the level
// and the save file; any other nothing). On success it writes 2 into *status, pauses a second
// and shows the system cursor; a failing load returns false at once with the cursor hidden.
OE::Bool LoadStage(OE::Int* status, OE::Int stage, const OE::Str& saveFile);

// The sound manager's playlist on the music player from a track, fading in over 10 s and the
// replaced song out over 3 s.
void StartMusic(SoundMgr& sounds, OE::Int track);

}  // namespace SVGame
