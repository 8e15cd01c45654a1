// The localisation table (the strings file named by "Language.dat"), then look-ups by index.
// The game's font is not there, so the load stops after the table.
#include "fuzz/support/target.h"
#include "game/frame/data_files.h"
#include "game/frame/define_globals.h"
#include "game/frame/localization.h"

FUZZ_TARGET(data, size) {
  SVGame::StringsFile = OEFuzz::TempFile(data, size, "dat");
  SVGame::Localization::load();
  const OE::Int n = SVGame::Localization::table.count;
  for (OE::Int i : {OE::Int(-1), OE::Int(0), n / 2, n - 1, n}) SVGame::Localization::text(i);
  SVGame::Localization::table.clear();
}
