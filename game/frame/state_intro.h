#pragma once

// The intro screen: full-screen splash images on black, each fading in and cross-fading into
// the next, then the menu; Enter, Escape or a click goes to the menu at once.

#include "engine/app/state.h"
#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"
#include "game/frame/sprite.h"

namespace SVGame {

// One splash of "Splash/Splash.dat". The two plain times are kept; the screen uses the alpha
// times (ms).
struct Splash {
  float showTime = 0, showAlphaTime = 0, hideTime = 0, hideAlphaTime = 0;
  OE::Image* image = nullptr;  // owned

  Splash() = default;
  Splash(const Splash&) = delete;
  Splash& operator=(const Splash&) = delete;
  ~Splash() { delete image; }
};

class StateIntro {
 public:
  static constexpr float ALPHA_CHANGE = 25400;  // hundredths of an alpha unit
  static constexpr float MENU_FADE = 0.5f;      // seconds

  OE::State state;
  OE::_Memc<Splash> splashes;
  Tween fadeIn, fadeOut;  // values in hundredths of an alpha unit
  OE::Int showing = 0;    // the splash fading in
  OE::Int hiding = -1;    // the splash fading out
  OE::Byte hideRunning = 0;

  StateIntro();
  virtual ~StateIntro();

  // Loading stage 3: the splashes of "Splash/Splash.dat"; false when it does not load. An
  // attribute missing from an element keeps the previous element's value; an image belongs to
  // the element that names it.
  OE::Bool loadSplashes();

  static OE::Bool init();
  OE::Bool update();
  void draw();
  static void shut();

  static OE::Bool stateUpdate();
  static void stateDraw();

 private:
  static StateIntro* self;
  void toMenu();
};

extern StateIntro Intro;

}  // namespace SVGame
