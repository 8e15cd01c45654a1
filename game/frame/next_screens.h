#pragma once

// Stand-in: the screen the menu leaves for and the player record it carries the attempt
// counter through. The game screen and the park's player replace these;
// until then it is an empty state that clears to black and counts the calls the menu
// makes, so that the menu's switch is tested.

#include "engine/app/state.h"
#include "engine/core/types.h"
#include "game/frame/game_camera.h"
#include "game/frame/hud.h"
#include "game/frame/state_cut_scene.h"
#include "game/park/game_board.h"
#include "game/park/player.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"

namespace SVGame {

// Stand-in: the park player's attempt counter and restore flag.
struct PlayerStandIn {
  OE::UInt attempts = 0;
  OE::Byte restore = 0;
};
extern constinit PlayerStandIn Player;

// Stand-in: the game screen. Until it comes it holds what loading stage 5 fills (camera,
// heads-up display, tutorial, park world, player, board), linked to each other.
class StateGame {
 public:
  GameCamera camera;
  Gplay::Hud hud;
  Gplay::Tutorial tutorial;
  Gplay::World world;
  Gplay::Player player;
  GameBoard board;
  OE::Byte goalReached = 0;
  OE::Byte levelEnded = 0;
  OE::State state;
  OE::Byte writeSaveCopy = 0;  // the level's start writes the save copy
  OE::Byte gameCompleted = 0;  // every task of the park is done
  OE::Int levelStarts = 0;     // calls of startLevel
  OE::Int focusedArea = 5;     // the area shown close up, 5 when none

  StateGame();
  virtual ~StateGame() = default;

  StateGame(const StateGame&) = delete;
  StateGame& operator=(const StateGame&) = delete;

  // Stand-in: the end of the time with its board and sounds; until then it only marks the
  // level as ended.
  void endLevel();
  static void startLevel();
  // Stand-in: of the level's content only the game-completed and level-end flags and the
  // cut-scene screen's seen flag and step states are cleared.
  void clear();
  static OE::Bool stateUpdate();
  static void stateDraw();
};

extern StateGame GameScreen;

}  // namespace SVGame
