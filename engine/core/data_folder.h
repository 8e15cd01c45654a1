#pragma once

// Stand-in: the data folder of the file system services, which replace this file. Names that
// cannot be opened as they stand are tried again under it.

#include "engine/core/str.h"

namespace OE {

constexpr Int DATA_FOLDER_SIZE = 260;  // characters, terminator included

// The data folder text: empty when none is set, else ending with a slash.
const Char* GetDataFolder();

// Stand-in: sets the data folder to path with a "\" appended when it does not end with a
// slash; an empty path clears it. (No ".." resolution yet.)
void SetDataFolder(Str path);

}  // namespace OE
