#pragma once

// The content check: every file the game loads at start-up, in the menu and for a level,
// loaded from the packs with the game's and the engine's own loaders, with the counts the code
// indexes. Missing and short items are collected as lines of text.

#include <string>
#include <vector>

namespace ContentCheck {

// Mounts root/Data/Engine.pak and root/Data/Desc.pak as the game does, reads
// root/Language.dat and checks every row; the packs are unmounted again. True when nothing is
// missing or short; every problem is one line of problems, also printed to standard error.
bool Run(const std::string& root, std::vector<std::string>& problems);

}  // namespace ContentCheck
