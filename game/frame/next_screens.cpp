#include "game/frame/next_screens.h"

#include "engine/app/display.h"

namespace SVGame {

using namespace OE;

constinit PlayerStandIn Player;

StateGame::StateGame() : state(stateUpdate, stateDraw) {}

void StateGame::startLevel() { GameScreen.levelStarts++; }

Bool StateGame::stateUpdate() { return true; }

void StateGame::stateDraw() { D.clear(Color(0, 0, 0, 255)); }

StateCutScene::StateCutScene() : state(stateUpdate, stateDraw) {}

void StateCutScene::reset() { resets++; }

void StateCutScene::start(Int s) {
  scene = s;
  state.set(0.5f);
}

Bool StateCutScene::stateUpdate() { return true; }

void StateCutScene::stateDraw() { D.clear(Color(0, 0, 0, 255)); }

}  // namespace SVGame
