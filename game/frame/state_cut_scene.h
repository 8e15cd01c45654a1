#pragma once

// The cut-scene screen: the opening story before the first level and the closing story after
// the last task, pictures shown step by step with cross-fades, a step at a click or after five
// seconds, a skip text in the picture's lower right corner and the screen's own music.

#include "engine/app/state.h"
#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "game/frame/sprite.h"
#include "game/frame/sound_mgr.h"

namespace SVGame {

// The init callback of the screens whose entry needs nothing.
OE::Bool StateNoInit();

// One scene's progress: the step shown, the step a transition leads to, whether it runs.
struct CutSceneSteps {
  OE::Int step = 0;
  OE::Int next = 1;
  OE::Byte transition = 0;
};

class StateCutScene {
 public:
  static constexpr OE::UInt STEP_MS = 5000;     // a step without a click
  static constexpr float FADE_SPEED = 500;      // alpha units per second
  static constexpr float SWITCH_FADE = 0.5f;    // seconds
  static constexpr OE::Int SCENE0_SPRITES = 19;  // A0 to A18
  static constexpr OE::Int SCENE1_SPRITES = 7;   // B0 to B6
  static constexpr OE::Int SCENE0_END = 11;      // the last step of the opening story
  static constexpr OE::Int SCENE1_END = 5;       // the last step of the closing story
  static constexpr OE::Int SKIP_TEXT = 59;

  OE::State state;
  OE::_Memc<Sprite> scene0;  // "Desc/Cut-scene/Scene01.dat"
  OE::_Memc<Sprite> scene1;  // "Desc/Cut-scene/Scene02.dat"
  OE::Int scene = 0;
  OE::Byte seen = 0;  // the opening story was seen (saved with the game)
  OE::TextStyle textStyle;
  float skipX = 0, skipY = 0;
  OE::UInt timer = 0;  // ms since the step began
  SoundMgr sounds;     // the screen's own music list
  CutSceneSteps steps[2];
  // The opening story has ended: the next update starts the level; until the screen is left
  // its frames show the loading note, the first of them before the load begins.
  OE::Byte levelPending = 0;
  OE::Byte loadingShown = 0;

  StateCutScene();
  virtual ~StateCutScene();

  StateCutScene(const StateCutScene&) = delete;
  StateCutScene& operator=(const StateCutScene&) = delete;

  // Loads and lays out both scenes, switches here with a fade and starts the music.
  void start(OE::Int scene);
  // Scene 0's layout.
  void layoutSprites();
  // Scene 1's layout, and scene 0 back at its first step.
  void reset();

  OE::Bool update();
  void draw();
  static void shut();

  // The two scripts: a step of each frame, and the sprites of the current step.
  void updateScene1();
  void updateScene2();
  void drawScene1();
  void drawScene2();

  // The scene's list holds every sprite its layout and script address.
  OE::Bool playable(OE::Int scene) const;
  // The box of the skip text holds the point.
  OE::Bool overSkipText(const OE::Vec2& p) const;

  static OE::Bool stateUpdate();
  static void stateDraw();

 private:
  static StateCutScene* self;
  // The end of a scene, by a skip or after its last step.
  void endScene();
  // Waits for a click or the step time, then starts the fades of the step; while they run,
  // ends the transition once every sprite fading in is done. The three lists end at -1.
  void stepScene(OE::_Memc<Sprite>& list, CutSceneSteps& s, const OE::Int* drawn, const OE::Int* out,
                 const OE::Int* in, OE::Int lastStep);
};

extern StateCutScene CutScene;

}  // namespace SVGame
