// The player profiles file ("Profiles.dat") in the user's game folder (here the fuzz folder),
// then the save-file paths built from it and a look-up by name.
#include <cstdlib>

#include "fuzz/support/target.h"
#include "game/frame/define_globals.h"
#include "game/frame/profiles.h"

FUZZ_TARGET(data, size) {
  static bool folder = [] {
    setenv("XDG_DATA_HOME", OEFuzz::TempFolder().c_str(), 1);
    SVGame::TitleFolder = OE::Str();
    return true;
  }();
  (void)folder;
  OEFuzz::TempFile(data, size, "profiles");
  SVGame::ProfilesManager profiles;
  if (!profiles.load(OE::Str(u"input.profiles"))) return;
  profiles.saveFile();
  profiles.saveFileCopy();
  profiles.find(OE::Str(u"Player"));
}
