#include "game/frame/state_game.h"

namespace SVGame {

namespace {

void TimeUp(void* game) { static_cast<StateGame*>(game)->endLevel(); }

}  // namespace

StateGame::StateGame() {
  player.world = &world;
  player.hud = &hud;
  player.goalFlag = &goalReached;
  player.onTimeUp = TimeUp;
  player.timeUpContext = this;
  board.boat = &world.boat;
  board.player = &player;
}

void StateGame::endLevel() { levelEnded = 1; }

}  // namespace SVGame
