#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace SVGame {

// Writes size bytes into a temporary file beside path (path + ".tmp"), checking every write,
// then flushes the file to the disk, closes it and moves it over path. False when any step
// failed; path is then untouched and the temporary removed. Nothing waits: the game saves on
// the main thread, and a pause here would be a frame without a picture.
OE::Bool WriteBytesReplacing(const OE::Str& path, const void* data, OE::Int size);

}  // namespace SVGame
