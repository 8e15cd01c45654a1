#pragma once

// The user's data folder and the player profiles kept in "Profiles.dat" in the game's folder.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace SVGame {

// The user's application-data folder with "/" appended and backslashes turned into "/"; empty
// when the system cannot tell it.
OE::Str UserDataFolder();
void FixPathSlashes(OE::Str& path);

// A plain file name inside one folder: not empty, no "/" or "\", not "." or "..", no
// character below 32.
OE::Bool IsPlainFileName(const OE::Str& name);
// The name without the characters a file name cannot hold (< > : " / \ | ? * and those below
// 32) followed by the ending.
OE::Str SaveFileNameFor(const OE::Str& name, const char* ending);

struct Profile {
  OE::Str name;
  OE::Str saveFile;      // relative to the game's folder
  OE::Str saveFileCopy;  // the backup copy, likewise
};

class ProfilesManager {
 public:
  OE::Str path;    // of the profiles file
  OE::Str folder;  // the user's game folder, with a slash
  OE::Int active = -1;  // -1: none
  OE::_Memc<Profile> profiles;

  virtual ~ProfilesManager() = default;

  // Reads fileName from the user's game folder, appending its profiles; a missing file is
  // created empty. False only when it can neither be read nor created. Save-file names that
  // are not plain file names are made again from the profile name, and the active index is
  // kept within -1 .. count - 1.
  OE::Bool load(const OE::Str& fileName);
  // False when the file could not be written whole (the old file is then left as it was).
  OE::Bool save();
  // 1 when added (and the file written), -1 when a profile of that name exists.
  OE::Int add(const OE::Str& name);
  // Deletes the profile's save files and the profile; the active index follows its profile.
  void remove(OE::Int index);
  // The first profile of that name, letter case ignored; -1 when none.
  OE::Int find(const OE::Str& name) const;
  // Folder + the active profile's save file names; empty while no profile is active.
  OE::Str saveFile() const;
  OE::Str saveFileCopy() const;
};

extern ProfilesManager Profiles;

}  // namespace SVGame
