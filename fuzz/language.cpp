// "Language.dat": the per-language file names and the user's title folder.
#include "fuzz/support/target.h"
#include "game/frame/data_files.h"
#include "game/frame/define_globals.h"

FUZZ_TARGET(data, size) {
  SVGame::ReadLanguageFile(OEFuzz::TempFile(data, size, "dat"));
  SVGame::AppNameFile = u"Desc/AppName.dat";
  SVGame::StringsFile = u"Desc/Strings EN.dat";
  SVGame::TitleFolder = u"Savanora/";
}
