#pragma once

// Folders the program asks the system for (UTF-8 paths without a trailing slash).

#include <string>

namespace OS {

// The user's home folder ($HOME, else the password database); empty when unknown.
std::string HomeFolder();
// The per-user application-data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. Empty when neither can be told.
std::string AppDataFolder();
// The full path of the running executable (/proc/self/exe); empty on failure.
std::string ExecutablePath();

}  // namespace OS
