#include "engine/core/str.h"
#include "game/park/game_loader.h"

namespace SVGame {

using namespace OE;

// Stand-in: the save file's writer and reader replace these.
Bool GameLoader::createSaveData(const Str&) { return false; }
Bool GameLoader::loadSaveData(const Str&) { return true; }

}  // namespace SVGame
