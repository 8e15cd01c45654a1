#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace SVGame {

// Writes size bytes into a temporary file beside path (path + ".tmp"), checking every write;
// waits pauseMs (the main thread blocked, as the game's save does), then flushes the file to
// the disk, closes it and moves it over path. False when any step failed; path is then
// untouched and the temporary removed.
OE::Bool WriteBytesReplacing(const OE::Str& path, const void* data, OE::Int size, OE::Int pauseMs = 0);

}  // namespace SVGame
