#include "game/park/assistant.h"

namespace SVGame::Gplay {

void Assistant::runState() {}

}  // namespace SVGame::Gplay
