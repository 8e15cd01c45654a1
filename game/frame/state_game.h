#pragma once

// Stand-in: the game screen with its state, level flow, boards, pop-up and drawing replaces
// this. Until then it only holds what a level's loading fills (camera, heads-up display,
// tutorial, park world, player, board) and links them.

#include "engine/core/types.h"
#include "game/frame/game_camera.h"
#include "game/frame/hud.h"
#include "game/park/game_board.h"
#include "game/park/player.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"

namespace SVGame {

class StateGame {
 public:
  GameCamera camera;
  Gplay::Hud hud;
  Gplay::Tutorial tutorial;
  OE::Byte writeSaveCopy = 1;
  Gplay::World world;
  Gplay::Player player;
  GameBoard board;
  OE::Byte goalReached = 0;
  OE::Byte levelEnded = 0;

  StateGame();
  virtual ~StateGame() = default;
  StateGame(const StateGame&) = delete;
  StateGame& operator=(const StateGame&) = delete;

  // Stand-in: the end of the time with its board and sounds; until then it only marks the
  // level as ended.
  void endLevel();
};

extern StateGame Game;

}  // namespace SVGame
