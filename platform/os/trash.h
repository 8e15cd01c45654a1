#pragma once

// The freedesktop Trash: "moving to the recycle bin". A file or folder on the same file
// system as the user's data folder goes to $XDG_DATA_HOME/Trash (files/ + info/*.trashinfo);
// one on another file system to $topdir/.Trash-$uid of its mount.

#include <string>

namespace OS {

// Moves `path` (UTF-8; a relative path is taken from the current folder; a symbolic link is
// moved itself, not its target) into the trash with its .trashinfo record. False with
// LastError when it is missing or can't be moved; nothing is left behind then.
bool TrashMove(const char* path);

// The home trash folder ($XDG_DATA_HOME/Trash); empty when unknown.
std::string TrashHomeFolder();

}  // namespace OS
