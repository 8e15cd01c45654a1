#pragma once

// The menu screen: the background with the pulsing logo, four text captions (play, options,
// credits, quit), the welcome line that opens the profiles window, and the four menu windows.
// It is the only screen that updates and draws the GUI manager. Play shows the loading note,
// runs loading stage 5 in the next update and leaves for the game or the cut-scene screen one
// update after that.

#include "engine/app/state.h"
#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "engine/math/vec.h"
#include "game/frame/menu_windows.h"
#include "game/frame/sprite.h"

namespace SVGame {

// The player's attempt counter, carried across a reload from the save copy.
extern constinit OE::UInt AttemptCount;

class StateMenu {
 public:
  static constexpr float FADE = 0.5f;  // seconds

  OE::State state;
  OE::Int loadStatus = 0;  // 2 once loading stage 5 succeeded
  ProfileNameWindow nameWindow;
  ProfilesWindow profilesWindow;
  OptionsWindow optionsWindow;
  CreditsWindow creditsWindow;
  OE::_Memc<Sprite> menuSprites;
  Sprite background;
  Sprite logo;
  OE::Byte logoGrowing = 0, logoShrinking = 0;
  float logoBob = 0;
  OE::Byte logoBobUp = 0;
  OE::Font guiFont;
  OE::TextStyle guiStyle{nullptr};
  OE::Byte switchPending = 0;
  OE::TextStyle welcomeStyle{nullptr};
  OE::TextStyle playStyle{nullptr}, optionsStyle{nullptr}, creditsStyle{nullptr}, quitStyle{nullptr};
  OE::Vec2 playPos{0, 0}, optionsPos{0, 0}, creditsPos{0, 0}, quitPos{0, 0};
  OE::Byte loaded = 0;
  // Caption clicks: four consecutive bytes, written as one word.
  union {
    struct {
      OE::Byte playRequest, optionsRequest, creditsRequest, quitRequest;
    };
    OE::UInt requests = 0;
  };
  OE::Byte profilesRequest = 0;
  OE::Byte restartFromCopy = 0;
  // A play or restart waits one update for its load, so that a frame with the loading note
  // answers first; the note stays (and the captions rest) until the menu is left or the load
  // fails.
  OE::Byte loadingShown = 0;

  // The loading stage the play request runs (the start-up's; tests put their own in).
  OE::Bool (*loadStage)(OE::Int* status, OE::Int stage, const OE::Str& saveFile);

  StateMenu();
  virtual ~StateMenu();

  // Loading stage 4: profiles, GUI settings, menu sprites, background and logo, sky and water.
  OE::Bool loadData();
  // "Desc/GuiSettings.dat": the GUI's text styles and the windows' text style; missing parts
  // leave everything as it was. Always true.
  OE::Bool loadGuiSettings(const OE::Str& file = OE::Str(u"Desc/GuiSettings.dat"));
  void loadBackground();
  void reset();
  void backFromCutScene();
  void backFromGame();

  OE::Bool init();
  OE::Bool update();
  void draw();
  void updateButtons();
  void updateLogo();
  void drawButtonTexts();

  // Any of the four windows is open.
  OE::Bool windowOpen() const;
  // The welcome line's text; empty while no profile is active.
  OE::Str welcomeText() const;

  static OE::Bool stateInit();
  static OE::Bool stateUpdate();
  static void stateDraw();
  static void stateShut();

 private:
  static StateMenu* self;
};

extern StateMenu Menu;

}  // namespace SVGame
