// The game screen on the headless game with the shipped level: play from the menu loads the
// level and its save and starts the task with its board; the save written at the level start
// reads back into the same bytes, also after minutes of play.

#include <cstdlib>
#include <string>

#include "engine/app/mouse.h"
#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/startup.h"
#include "game/frame/state_game.h"
#include "game/frame/state_menu.h"
#include "game/park/game_loader.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"

using namespace TestSupport;
using SVGame::GameScreen;
using SVGame::Menu;
using SVGame::Profiles;

namespace {

bool InGame() { return OE::CurrentState == &GameScreen.state; }

std::string SaveNow(const char* name) {
  return ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/" + name);
}

// The game started with the profile "Ann" (the opening story seen), the intro skipped and play
// clicked: loading stage 5 and the level's start.
::testing::AssertionResult StartInGame(GameHarness& game) {
  game.drawEvery = 50;
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  game.tapKey(OS::DIK_RETURN, 1);
  auto r = game.runUntil([] { return OE::CurrentState == &Menu.state; }, 20);
  if (!r) return r;
  SVGame::CutScene.seen = 1;
  game.movePointer(Menu.playPos.x, Menu.playPos.y, 1);
  game.click(0, 2);
  return game.runUntil(InGame, 20);
}

// The level loaded again as the menu does (stage 5 from the save file) and saved to `name`.
std::string ReloadAndSave(GameHarness& game, const char* name) {
  GameScreen.clear();
  OE::Int status = 0;
  EXPECT_TRUE(SVGame::LoadStage(&status, 5, Profiles.saveFile()));
  EXPECT_TRUE(SVGame::GameLoader::createSaveData(Profiles.folder + name));
  game.step(1);
  return SaveNow(name);
}

}  // namespace

TEST(GameScreen, PlayStartsTheTaskAndItsSaveReadsBackTheSame) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    ASSERT_TRUE(box.run());
    return;
  }
  GameHarness game;
  ASSERT_TRUE(StartInGame(game));
  EXPECT_TRUE(GameScreen.taskStartBoard);
  EXPECT_EQ(GameScreen.board.current, SVGame::BOARD_TASK_START);
  EXPECT_EQ(GameScreen.world.areas.count, 5);
  EXPECT_EQ(GameScreen.world.areas[0].animalSector()->animals.count, 7) << "the save reader made the animals";
  const std::string start = SaveNow("Ann.sav");
  ASSERT_EQ(start.size(), size_t(SVGame::SaveFileSize(GameScreen)));

  // The start board takes a click once it has come in; then the park runs.
  ASSERT_TRUE(game.runUntil([] { return GameScreen.board.idle(); }, 60));
  game.click(0, 0);
  ASSERT_TRUE(game.step(3));
  EXPECT_FALSE(GameScreen.taskStartBoard);

  EXPECT_EQ(ReloadAndSave(game, "again.sav"), start) << "save, clear, stage 5, save";

  // Three minutes of play, then two round trips: the second changes nothing.
  ASSERT_TRUE(GameScreen.player.task());
  GameScreen.player.task()->timeLimit = 3600000;
  game.drawEvery = 500;
  ASSERT_TRUE(game.step(180000 / game.stepMs));
  ASSERT_TRUE(InGame());
  ASSERT_TRUE(SVGame::GameLoader::createSaveData(Profiles.saveFile()));
  const std::string played = SaveNow("Ann.sav");
  const std::string first = ReloadAndSave(game, "first.sav");
  ASSERT_TRUE(SVGame::GameLoader::createSaveData(Profiles.saveFile()));
  const std::string second = ReloadAndSave(game, "second.sav");
  EXPECT_EQ(second, first);
  size_t differing = 0;
  for (size_t i = 0; i < played.size() && i < first.size(); i++) differing += played[i] != first[i];
  std::printf("bytes re-derived by the first round trip after play: %zu\n", differing);
  // The loaded level stays in the game screen's globals until the program's exit, so the
  // live-block count of the delete is not compared here.
  game.stop();
}
