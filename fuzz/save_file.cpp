// The save file read into the save tests' small park: the whole file is checked against the
// park's level before anything of it is applied.
#include "fuzz/support/target.h"
#include "game/frame/define_globals.h"
#include "game/park/game_loader.h"
#include "tests/game/frame/save_fixture.h"

FUZZ_TARGET(data, size) {
  static bool park = [] {
    save_test::BuildSavePark(SVGame::GameScreen);
    return true;
  }();
  (void)park;
  SVGame::GameLoader::loadSaveData(OEFuzz::TempFile(data, size, "sav"));
}
