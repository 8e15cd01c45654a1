#include "game/frame/next_screens.h"

#include "engine/app/display.h"

namespace SVGame {

using namespace OE;

constinit PlayerStandIn Player;

namespace {

void TimeUp(void* game) { static_cast<StateGame*>(game)->endLevel(); }

}  // namespace

StateGame::StateGame() : state(stateUpdate, stateDraw) {
  player.world = &world;
  player.hud = &hud;
  player.goalFlag = &goalReached;
  player.onTimeUp = TimeUp;
  player.timeUpContext = this;
  board.boat = &world.boat;
  board.player = &player;
}

void StateGame::endLevel() { levelEnded = 1; }

void StateGame::startLevel() { GameScreen.levelStarts++; }

void StateGame::clear() {
  levelEnded = 0;
  gameCompleted = 0;
  CutScene.seen = 0;
  CutScene.steps[0] = CutScene.steps[1] = CutSceneSteps();
}

Bool StateGame::stateUpdate() { return true; }

void StateGame::stateDraw() { D.clear(Color(0, 0, 0, 255)); }

}  // namespace SVGame
