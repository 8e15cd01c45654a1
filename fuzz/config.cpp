// The player's settings file ("Config.dat"), read over the defaults, the screen scale taken
// from what it holds, and the settings written back.
#include "fuzz/support/target.h"
#include "game/frame/define_globals.h"
#include "game/frame/frame_time.h"
#include "game/frame/settings.h"

FUZZ_TARGET(data, size) {
  SVGame::DefaultSettings = SVGame::GameSettings();
  SVGame::DefaultSettings.screenWidth = 1680;
  SVGame::DefaultSettings.screenHeight = 1050;
  SVGame::Settings = SVGame::DefaultSettings;
  if (!SVGame::LoadConfig(OEFuzz::TempFile(data, size, "dat"))) return;
  volatile double scale = SVGame::ScreenScale();
  (void)scale;
  SVGame::SaveConfig(OE::Str((OEFuzz::TempFolder() + "/written.dat").c_str()));
}
