#pragma once

// The tutorial: a panel with one picture per step, a bobbing arrow pointing at what the step
// is about, and holds that keep parts of the park still until the player has done what the
// step asks. Page 0 runs over the first game; pages 1, 2 and 3 run when the souvenir stall,
// the bar or the vet is bought. It acts on the game screen's HUD, player and park world.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "engine/math/vec.h"
#include "game/frame/sprite.h"

namespace SVGame::Gplay {

struct HudEvent;

constexpr OE::Int TUTORIAL_PAGES = 5;
// Pages that run: 0 the park, 1 the souvenir stall, 2 the bar, 3 the vet.
constexpr OE::Int TUTORIAL_RUN_PAGES = 4;
// The last step of each running page.
constexpr OE::Int TUTORIAL_LAST_STEP[TUTORIAL_RUN_PAGES] = {17, 0, 1, 2};
// Alpha units per second of the panel and the step pictures.
constexpr float TUTORIAL_FADE = 1000;
// Screen units per second and the height of the arrow's bob.
constexpr float ARROW_BOB_SPEED = 0.08f, ARROW_BOB_HEIGHT = 0.05f;
// Localized text of the hint that skips the tutorial.
constexpr OE::Int TUTORIAL_HINT_TEXT = 60;
// The plant bed the park page plants, waters and harvests.
constexpr OE::Int TUTORIAL_PLANT = 4;
// The bar's timer that makes a drink ready at once, ms.
constexpr OE::UInt TUTORIAL_DRINK_TIMER = 5100;

// Game events the player's actions report.
enum : OE::Int { TUTORIAL_PLANTED = 0, TUTORIAL_BOAT_LEFT = 2, TUTORIAL_TENDED = 3 };

class Tutorial {
 public:
  OE::_Memc<Sprite> frame;  // "Desc/Tutorial0.dat": 0 the panel, 1 and 2 the arrows
  OE::_Memc<Sprite> pages[TUTORIAL_PAGES];  // "Desc/Tutorial1.dat" to "Desc/Tutorial5.dat"
  OE::Byte enabled = 1;
  OE::Int page = 0;
  OE::Int step = 0;
  OE::Int nextStep = 0;  // the step being faded to, 0 when none
  OE::Int arrow = 0;  // 0 none, 1 or 2 the frame sprite shown as arrow
  float arrowBob = 0;
  OE::Byte arrowUp = 1;
  OE::Vec2 anchor{0, 0};  // where the arrow points, screen units
  OE::TextStyle hintStyle{nullptr};
  OE::Vec2 hintPos{0, 0};  // the centre of the first step's hint button
  OE::Bool hintHover = 0;
  OE::Byte finishing = 0;  // the player skipped; the panel fades out
  // A click made while a picture changes, kept for the step it changes to; the click of the
  // frame that asked for the change is not kept.
  OE::Byte heldClick = 0, changeAsked = 0;
  OE::Bool click = 0;  // this frame's click for the current step's wait
  // The frame's click opened the pause pop-up from the menu button at the park page's first
  // step: it does not also start the tour.
  OE::Byte menuClicked = 0;
  // Pages 1, 2 and 3 waiting to run (set when the map screen sells the building).
  OE::Byte pendingSouvenir = 0, pendingBar = 0, pendingVet = 0;

  virtual ~Tutorial() = default;

  // The sprite lists emptied.
  void clear();
  // Back to the constructed state; the sprite lists stay.
  void reset();

  // One frame: a finished picture change enters its step, the step's wait, the arrow's bob.
  void update();
  void draw();

  // Page p (1 to 3) marked pending, then the lowest pending page made current with step 0,
  // no arrow and the panel shown. Page 0 only becomes current. Nothing while disabled. The
  // map screen queues a page with enabled = 1, startPage and setStep(0).
  void startPage(OE::Int p);
  // 0 restarts the page at once with step 0's entry; another step of the page is faded to and
  // entered when its picture is in. A step past the page's last is ignored, as is every call
  // while disabled.
  void setStep(OE::Int n);
  // False refuses the HUD event; some events advance the step.
  OE::Bool filterHudEvent(const HudEvent* event);
  // TUTORIAL_PLANTED, TUTORIAL_BOAT_LEFT or TUTORIAL_TENDED.
  void onGameEvent(OE::Int code);
  // Every hold on the HUD, the player and the park cleared at once.
  void releaseHolds();
  // Ends page p when it is the page running (serving a drink ends the bar page): its pending
  // flag and the holds cleared, then the lowest pending page runs or the tutorial stops.
  void endPage(OE::Int p);
  // The current step's picture fades out.
  void hide();
  // The save reader's restore: the enabled flag, the page (pages 1 to 3 through startPage),
  // the current picture hidden and the step (through setStep), the pending flags last.
  void restore(OE::Byte on, OE::Int savedPage, OE::Int savedStep, OE::Byte souvenir, OE::Byte bar, OE::Byte vet);
  // The area (0 to 4, 5 the overview) in which the running step plays: the park page's steps
  // need the player at area 0 or 4. The save keeps no selection, so a restored park goes there.
  OE::Int stepArea() const;
  // The pending flag of page p (1 to 3); null for another page.
  OE::Byte* pending(OE::Int p);

  // The picture of step s of the current page; null past the page's list.
  Sprite* picture(OE::Int s);

 private:
  void enter(OE::Int s);
  void enterPark(OE::Int s);
  void enterBar(OE::Int s);
  void enterVet(OE::Int s);
  void wait();
  void waitPark();
  void layout();
  void finishPage();
  void skip();
  // Points the arrow at a world position / a screen sprite, raised by that many arrows.
  void pointAt(const OE::Vec& world, float raise);
  void pointAt(const Sprite* s, float raise);
  float arrowHeight();
  // The hint's rectangle holds the mouse.
  OE::Bool overHint();
  // The hint button's corners on the screen.
  void hintBounds(OE::Vec2& topLeft, OE::Vec2& bottomRight);
};

}  // namespace SVGame::Gplay
