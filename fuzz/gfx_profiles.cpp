// The graphics profiles file ("Desc/GfxProfiles.dat").
#include "fuzz/support/target.h"
#include "game/frame/data_files.h"
#include "game/frame/define_globals.h"

FUZZ_TARGET(data, size) {
  // The profiles are global, so resetting them keeps values from an earlier input out of this one.
  for (SVGame::GfxProfile& p : SVGame::GfxProfiles) p = SVGame::GfxProfile();
  SVGame::ReadGfxProfiles(OEFuzz::TempFile(data, size, "dat"));
}
