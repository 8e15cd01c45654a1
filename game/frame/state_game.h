#pragma once

// The game screen: one level of the park played with its camera, heads-up display, tutorial,
// world, player, message board and pause pop-up; the level flow from the task's start board to
// the completed-task or time-up board, retries, the end of the game, and the moments at which
// the save file and its backup copy are written.

#include "engine/app/state.h"
#include "engine/core/types.h"
#include "game/frame/game_camera.h"
#include "game/frame/hud.h"
#include "game/frame/message_popup.h"
#include "game/frame/state_map.h"
#include "game/frame/state_cut_scene.h"
#include "game/park/game_board.h"
#include "game/park/player.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"

namespace SVGame {

// Sounds of the level flow and the boat's two looping sound handles.
enum : OE::Int {
  SOUND_POPUP_CLICK = 10,
  SOUND_LEVEL_START = 24,
  SOUND_TASK_DONE = 31,
  SOUND_BOAT_ENGINE = 20,
  SOUND_BOAT_IDLE = 21,
  SOUND_NONE = 33,
};
// The board sprites: the task's start, the completed task, the time up, the finished game.
enum : OE::Int { BOARD_TASK_START = 0, BOARD_TASK_DONE = 1, BOARD_TIME_UP = 2, BOARD_GAME_DONE = 3 };
// The cash a retried task starts with at least.
constexpr OE::Int RETRY_MIN_CASH = 500;

class StateGame {
 public:
  GameCamera camera;
  Gplay::Hud hud;
  Gplay::Tutorial tutorial;
  OE::Byte writeSaveCopy = 1;
  Gplay::World world;
  Gplay::Player player;
  GameBoard board;
  OE::Byte taskStartBoard = 0;
  OE::Byte taskDoneBoard = 0;
  OE::Byte allTasksDoneBoard = 0;
  OE::Byte levelEnded = 0;
  OE::Byte gameCompleted = 0;
  OE::State state;
  MessagePopup popup;
  OE::Int focusedArea = 5;
  OE::Byte paused = 0;
  OE::Byte clearOnLeave = 0;
  OE::Byte saveOnLeave = 0;
  OE::Int carryCash = 0;
  // The player's goal flag points here.
  OE::Byte goalReached = 0;
  // Set by updateLevelEnd in the frame it starts the ending cut-scene.
  OE::Byte endingStarted = 0;
  // Writes that failed and were not yet told to the player (SAVE_FAILED_*); a later successful
  // write of the same file clears its bit. The menu tells the player when it is entered.
  OE::Byte saveFailed = 0;
  static constexpr OE::Byte SAVE_FAILED_FILE = 1, SAVE_FAILED_COPY = 2;

  StateGame();
  virtual ~StateGame();

  StateGame(const StateGame&) = delete;
  StateGame& operator=(const StateGame&) = delete;

  static OE::Bool stateUpdate();
  static void stateDraw();
  static void stateShut();

  // Starts or continues the player's current task; called before switching to this state.
  static void startLevel();
  OE::Bool update();
  void draw();
  static void render();
  void shut();
  void clear();
  // The time of the task is over: the time-up board.
  void endLevel();
  void nextLevel();
  void focusArea(OE::Int area);
  void deselectArea(OE::Bool fly);
  void updateHudButtons();
  OE::Bool updateLevelEnd();
  static void onHudEvent(Gplay::HudEvent* event);

  // Writes the active profile's save file, or its copy; a failure is noted in saveFailed.
  void writeSave(OE::Bool copy);

  // The boat's playing sound (when it has one) at the volume, and the sound manager stepped.
  void boatSoundVolume(float volume);

  // The screen the static callbacks work on: the first constructed, until it is destroyed.
  static StateGame* self;
};

extern StateGame GameScreen;

}  // namespace SVGame
