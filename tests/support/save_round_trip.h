#pragma once

// Round trips of the running game screen's park through its save file, in the child of a game
// harness run (game_harness.h): the park saved, cleared, loaded again by loading stage 5 as the
// menu does, saved; twice. The second round trip must give the bytes of the first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/startup.h"
#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "tests/support/game_files.h"

namespace TestSupport {

// A file of the game's folder in the user data folder.
inline std::string UserGameFile(const std::string& name) {
  return std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/" + name;
}

// The park's bytes as the save writer would write them now.
inline std::string ParkSaveBytes() {
  SVGame::SaveData d;
  SVGame::CollectSave(SVGame::GameScreen, d);
  OE::_Memc<OE::Byte> bytes;
  SVGame::EncodeSave(d, bytes);
  return std::string(reinterpret_cast<const char*>(bytes.data), size_t(bytes.count));
}

namespace round_trip_detail {

// The level cleared, loaded again from the user folder's `from` (stage 5) and saved to `to`;
// the bytes written, empty when a step failed.
inline std::string Reload(const char* from, const char* to) {
  SVGame::GameScreen.clear();
  OE::Int status = 0;
  if (!SVGame::LoadStage(&status, 5, SVGame::Profiles.folder + from)) return "";
  if (!SVGame::GameLoader::createSaveData(SVGame::Profiles.folder + to)) return "";
  return ReadFile(UserGameFile(to));
}

}  // namespace round_trip_detail

// The park saved to "played.sav", then two round trips ("first.sav", "second.sav"); `first`
// gets the first round trip's bytes.
inline ::testing::AssertionResult SaveRoundTripsAgree(std::string* first = nullptr) {
  using round_trip_detail::Reload;
  if (!SVGame::GameLoader::createSaveData(SVGame::Profiles.folder + "played.sav"))
    return ::testing::AssertionFailure() << "the park was not saved";
  const std::string a = Reload("played.sav", "first.sav");
  if (a.empty()) return ::testing::AssertionFailure() << "the first round trip failed";
  const std::string b = Reload("first.sav", "second.sav");
  if (b.empty()) return ::testing::AssertionFailure() << "the second round trip failed";
  if (first) *first = a;
  if (a == b) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) at++;
  return ::testing::AssertionFailure() << "the second round trip differs from the first at byte " << at << " of "
                                       << a.size() << " (" << b.size() << " the second time)";
}

}  // namespace TestSupport
