/*
 * Leads the player through pages of tutorial steps by holding parts of the live park still and
 * freeing what the current step needs. startPage chooses a page and setStep a step; a step other
 * than 0 waits in nextStep while the pictures cross-fade, until update() makes it current and
 * enter() applies its holds. Clicks, HUD events and game events all move on through setStep. The
 * holds are flags on the tourists, animals, plants, buildings, HUD and player, so a page must end
 * through releaseHolds, after which finishPage starts a pending page or switches the tutorial off.
 */
#include "game/park/tutorial.h"

#include "engine/app/display.h"
#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "game/frame/hud.h"
#include "game/frame/localization.h"
#include "game/frame/state_game.h"
#include "game/park/area_sector.h"
#include "game/park/park_steps.h"
#include "game/park/player.h"
#include "game/park/world.h"

namespace SVGame::Gplay {

using OE::Byte;
using OE::Int;
using OE::Vec;
using OE::Vec2;

namespace {

// HUD graphics the arrow points at.
constexpr Int HUD_MENU_BUTTON = 9;
// The hint at the first step is a button: its text, and its plate under the mouse and
// elsewhere.
const OE::Color HINT_TEXT(255, 250, 232, 255);
const OE::Color HINT_HOVER(52, 120, 40, 255);
const OE::Color HINT_PLAIN(34, 82, 26, 255);
constexpr float HINT_TEXT_SIZE = 0.06f;

Hud& TheHud() { return GameScreen.hud; }
Player& ThePlayer() { return GameScreen.player; }
World& TheWorld() { return GameScreen.world; }

// Gives null for an area that doesn't exist, and the helpers below pass that null on, so callers
// need only one test at the end.
Area* AreaAt(Int k) {
  World& w = TheWorld();
  return k >= 0 && k < w.areas.count ? &w.areas[k] : nullptr;
}

OE::_Memc<Animal>* AnimalsOf(Int k) {
  Area* a = AreaAt(k);
  AreaSector* s = a ? a->animalSector() : nullptr;
  return s ? &s->animals : nullptr;
}

OE::_Memc<Plant>* PlantsOf(Int k) {
  Area* a = AreaAt(k);
  AreaSector* s = a ? a->plantSector() : nullptr;
  return s ? &s->plants : nullptr;
}

Animal* FirstAnimal(Int k) {
  OE::_Memc<Animal>* l = AnimalsOf(k);
  return l && l->count ? &(*l)[0] : nullptr;
}

Plant* PlantOf(Int k, Int i) {
  OE::_Memc<Plant>* l = PlantsOf(k);
  return l && i >= 0 && i < l->count ? &(*l)[i] : nullptr;
}

Sprite* SpriteOf(OE::_Memc<Sprite>& list, Int i) { return i >= 0 && i < list.count ? &list[i] : nullptr; }

// The GPS panel's button of the area.
Sprite* GpsButton(Int area) { return SpriteOf(TheHud().gps.entries, area); }

Tourist* FirstTourist() {
  World& w = TheWorld();
  return w.tourists.count ? &w.tourists[0] : nullptr;
}

void FreezeTourists() {
  World& w = TheWorld();
  for (Int i = 0; i < w.tourists.count; i++) w.tourists[i].frozen = 1;
}

// 1 locks and 0 opens; the menu comes first, the GPS panel second.
void LockHud(Byte menu, Byte gps) {
  TheHud().tutorialMenuLock = menu;
  TheHud().tutorialGpsLock = gps;
}

// Every animal of area k frozen and kept from hunger's end, the first one let loose again.
void HoldArea(Int k) {
  OE::_Memc<Animal>* l = AnimalsOf(k);
  if (!l) return;
  for (Int i = 0; i < l->count; i++) {
    Animal& a = (*l)[i];
    a.frozen = a.hungerHold = a.waitForFood = 1;
  }
  // Only the freeze is lifted: the first animal may move but still has its hunger held and waits
  // for food.
  if (l->count) (*l)[0].frozen = 0;
}

void FreezePlants(Int k) {
  if (OE::_Memc<Plant>* l = PlantsOf(k))
    for (Int i = 0; i < l->count; i++) (*l)[i].frozen = 1;
}

// The plant's current wait ends now, so that its next state (asking for care) comes at once.
void CompleteWait(Plant* p) {
  if (p && p->current) p->current->timer = p->current->time;
}

// The holds of the bar and vet pages over all five areas; the parrots only when asked.
void HoldPark(Byte parrots) {
  World& w = TheWorld();
  for (Int k = 0; k < w.areas.count; k++) {
    Area& a = w.areas[k];
    // The bar page holds the parrots, the vet page leaves them as they are.
    if (parrots) a.parrot.holdStart = a.parrot.holdEat = 1;
    a.hyena.holdStart = a.hyena.holdVisit = 1;
    if (OE::_Memc<Animal>* l = AnimalsOf(k))
      for (Int i = 0; i < l->count; i++) {
        Animal& x = (*l)[i];
        x.waitForFood = x.hungerHold = x.sicknessHold = 1;
      }
    if (OE::_Memc<Plant>* l = PlantsOf(k))
      for (Int i = 0; i < l->count; i++) (*l)[i].frozen = (*l)[i].parrotOn = 1;
  }
}

// Sets the opacity in both places that store it and marks the fade as done, so that a fade still
// running, such as the one skip() starts on the panel, doesn't carry on.
void StopFade(Sprite& s, float alpha) {
  s.alpha = alpha;
  s.color.a = Byte(alpha);
  s.fadingIn = s.fadingOut = false;
  s.alphaDone = true;
}

}  // namespace

void Tutorial::clear() {
  frame.clear();
  for (auto& p : pages) p.clear();
}

// Resets only the tutorial's own fields. Holds already set on the park stay until releaseHolds.
void Tutorial::reset() {
  enabled = 1;
  page = step = nextStep = arrow = 0;
  arrowBob = 0;
  arrowUp = 1;
  anchor = Vec2(0, 0);
  finishing = 0;
  heldClick = changeAsked = menuClicked = 0;
  click = 0;
  pendingSouvenir = pendingBar = pendingVet = 0;
}

// Page 0 has no flag and gives null. finishPage dereferences the result for each page from 1 up,
// so a new run page needs its flag here as well.
Byte* Tutorial::pending(Int p) {
  return p == 1 ? &pendingSouvenir : p == 2 ? &pendingBar : p == 3 ? &pendingVet : nullptr;
}

Sprite* Tutorial::picture(Int s) {
  if (page < 0 || page >= TUTORIAL_PAGES) return nullptr;
  return SpriteOf(pages[page], s);
}

// ---- steps

void Tutorial::startPage(Int p) {
  // Chooses the page but shows nothing and holds nothing; a setStep call must follow.
  if (!enabled || p < 0 || p >= TUTORIAL_RUN_PAGES) return;
  page = p;
  step = nextStep = arrow = 0;
  finishing = 0;
  if (frame.count) StopFade(frame[0], 255);
  if (Byte* flag = pending(p)) {
    *flag = 1;
    // The order makes the lowest pending page win, as the later line overrides the earlier. Asking
    // for page 3 while the bar is pending runs page 2, and the vet's flag stays set for finishPage
    // to find.
    if (pendingBar) page = 2;
    if (pendingSouvenir) page = 1;
  }
}

void Tutorial::setStep(Int n) {
  if (!enabled || finishing) return;
  if (page < 0 || page >= TUTORIAL_RUN_PAGES || n < 0 || n > TUTORIAL_LAST_STEP[page]) return;
  // Step 0 is entered at once, without waiting for a fade, because a nextStep of 0 means that no
  // change is pending.
  if (n == 0) {
    step = nextStep = 0;
    heldClick = 0;
    if (Sprite* s = picture(0)) s->fadeIn(TUTORIAL_FADE, 0, 255);
    enter(0);
    return;
  }
  nextStep = n;
  // Tells update() that a change was asked for this frame, so that the click which caused it is
  // not also held for the new step.
  changeAsked = 1;
  heldClick = 0;
  if (Sprite* s = picture(step)) s->fadeOut(TUTORIAL_FADE, 255, 0);
  if (Sprite* s = picture(n)) s->fadeIn(TUTORIAL_FADE, 0, 255);
}

void Tutorial::hide() {
  if (Sprite* s = picture(step)) s->fadeOut(TUTORIAL_FADE, 255, 0);
}

void Tutorial::restore(Byte on, Int savedPage, Int savedStep, Byte souvenir, Byte bar, Byte vet) {
  enabled = on;
  finishing = 0;
  nextStep = arrow = 0;
  // Cleared first so that startPage can't divert to another page: a saved page 3 with the bar
  // still pending would become page 2. The saved flags go back only at the end, over the one
  // startPage sets.
  pendingSouvenir = pendingBar = pendingVet = 0;
  if (!enabled) {
    page = savedPage;
    step = savedStep;
  } else {
    if (savedPage >= 1 && savedPage < TUTORIAL_RUN_PAGES) {
      startPage(savedPage);
    } else {
      page = savedPage;
      step = 0;
      if (frame.count) StopFade(frame[0], 255);
    }
    hide();
    setStep(savedStep);
  }
  pendingSouvenir = souvenir;
  pendingBar = bar;
  pendingVet = vet;
}

Int Tutorial::stepArea() const {
  if (!enabled || finishing || page != 0) return 5;
  // A pending step counts already, so the answer changes when the cross-fade begins and not when
  // it ends. 5 stands for no area.
  const Int s = nextStep ? nextStep : step;
  if (s == 3 || s == 4 || s >= 10) return 0;
  if (s == 5 || s == 6) return 4;
  return 5;
}

void Tutorial::enter(Int s) {
  switch (page) {
    case 0: enterPark(s); break;
    // Page 1 holds nothing and only shows its arrow.
    case 1: arrow = 1; break;
    case 2: enterBar(s); break;
    case 3: enterVet(s); break;
    default: break;
  }
}

// Builds the holds up in layers, each early step returning at its own layer: step 7 gets those of
// steps 3 and 4 before its own. That is how restore can enter a later step without running the
// ones before it.
void Tutorial::enterPark(Int s) {
  Hud& hud = TheHud();
  Player& player = ThePlayer();
  // Every step starts from step 0's: the HUD locked, the clock and the tourists still.
  LockHud(1, 1);
  // Stays paused through all of this page's steps; only releaseHolds starts the clock again.
  player.timerPaused = 1;
  FreezeTourists();
  hintStyle = OE::TextStyle();
  hintStyle.size = Vec2(HINT_TEXT_SIZE, HINT_TEXT_SIZE);
  hintStyle.color = HINT_TEXT;
  arrow = 0;
  // The menu button answers at the first step too: a player who clicks it wants the menu.
  if (s == 0) {
    LockHud(0, 1);
    return;
  }
  if (s == 1) {
    LockHud(0, 1);
    arrow = 2;
    return;
  }
  LockHud(0, 0);
  hud.tutorialArea = 0;
  if (s == 2) arrow = 2;
  if (s <= 2) return;
  // Step 3: planting in area 0, one tourist in the queue.
  arrow = 1;
  player.wateringTarget = TUTORIAL_PLANT;
  HoldArea(0);
  if (Tourist* t = FirstTourist()) {
    t->frozen = 0;
    // The first tourist may walk again after the general freeze, but its queue hold stays on until
    // releaseHolds.
    t->queueHold = 1;
  }
  if (s == 3) return;
  // Step 4, the base of every later step: area 4 too.
  HoldArea(4);
  hud.tutorialArea = 4;
  arrow = 2;
  Area* park = AreaAt(0);
  Plant* bed = PlantOf(0, TUTORIAL_PLANT);
  Animal* first = FirstAnimal(0);
  switch (s) {
    case 4: break;
    case 5: arrow = 1; break;
    case 6:
      hud.tutorialArea = 100;
      arrow = 2;
      break;
    // These three share the locked GPS panel. Step 8 blocks the boat and shows no arrow; step 9
    // must open the boat again, since the boat's leaving is what ends it.
    case 7:
    case 8:
    case 9:
      hud.tutorialArea = -1;
      LockHud(0, 1);
      arrow = s == 8 ? 0 : 1;
      player.boatBlocked = s == 8 ? 1 : 0;
      break;
    case 10:
    case 11:
      arrow = 0;
      player.wateringTarget = TUTORIAL_PLANT;
      player.boatBlocked = 0;
      // The bed is thawed and its wait ended, so that it asks for care at once. Each tending then
      // reaches onGameEvent, which leads from step 10 to 11 and on to 12.
      if (bed) bed->frozen = 0;
      CompleteWait(bed);
      LockHud(0, 0);
      hud.tutorialArea = 0;
      break;
    case 12:
      arrow = 0;
      player.boatBlocked = 0;
      hud.tutorialArea = 0;
      LockHud(0, 1);
      if (first) {
        // Lifting the hold and setting the timer to its limit makes the animal's wait run out now.
        // Step 13 puts the hold back.
        first->hungerHold = 0;
        first->timer = first->timerLimit;
      }
      break;
    case 13:
      arrow = 0;
      player.boatBlocked = 0;
      LockHud(0, 0);
      hud.tutorialArea = 0;
      if (first) first->hungerHold = 1;
      if (bed) bed->frozen = 1;
      break;
    default:  // 14 to 17: the parrot
      arrow = s <= 15 ? 1 : 0;
      player.boatBlocked = 0;
      LockHud(0, 0);
      hud.tutorialArea = 0;
      if (park) {
        park->parrot.holdEat = 1;
        // The parrot's wait is ended so that it comes at once, but clicks on it are held until
        // step 15. It is kept from eating through all four steps.
        if (s == 14) {
          park->parrot.timer = park->parrot.waitLimit;
          park->parrot.holdClick = 1;
        } else {
          park->parrot.holdClick = 0;
        }
      }
      break;
  }
}

void Tutorial::enterBar(Int s) {
  Bar& bar = TheWorld().bar;
  Player& player = ThePlayer();
  LockHud(1, 1);
  // Step 0 holds everything while the player looks at the bar; step 1 then frees the bar and the
  // input, with the drink timer set ahead. The park's other holds last until the page ends.
  bar.hold = 1;
  player.clearSelection();
  player.boatBlocked = 1;
  HoldPark(1);
  arrow = 1;
  if (s == 1) {
    bar.hold = 0;
    bar.timer = TUTORIAL_DRINK_TIMER;
    player.inputBlocked = 0;
  }
}

void Tutorial::enterVet(Int s) {
  World& w = TheWorld();
  Player& player = ThePlayer();
  LockHud(1, 1);
  w.bar.hold = 1;
  FreezeTourists();
  w.vet.hold = 1;
  player.clearSelection();
  player.boatBlocked = 1;
  HoldPark(0);
  arrow = 1;
  // From step 1 on the vet, the input and the boat are free, as step 2 ends when the boat leaves.
  // The bar and the tourists stay held until then.
  if (s >= 1) {
    w.vet.hold = 0;
    player.inputBlocked = 0;
    player.boatBlocked = 0;
  }
}

// ---- events

OE::Bool Tutorial::filterHudEvent(const HudEvent* event) {
  // True lets the HUD handle the event. Events are refused only at step 0, for code 3 without a
  // mouse click.
  if (!enabled || !event) return true;
  switch (event->code) {
    case 1:
      if (step == 2 || step == 4) setStep(step + 1);
      return true;
    case 2:
      if (step == 6) setStep(7);
      return true;
    case 3:
      // At the first step Escape is refused, but the menu button's click (the button sends
      // the event on the button's release) opens the pop-up, and it is not a click elsewhere
      // that starts the tour.
      if (step == 0) {
        if (!MouseClicked()) return false;
        // The next update() reads and clears this, so just that one click is kept from the step.
        menuClicked = 1;
        return true;
      }
      if (step == 1) setStep(2);
      return true;
    default: return true;
  }
}

void Tutorial::onGameEvent(Int code) {
  if (!enabled) return;
  if (code == TUTORIAL_PLANTED) {
    // The new plant is frozen at once, so it doesn't grow on while the next steps run. The bed of
    // area 0 is thawed again at step 10.
    if (step == 3) FreezePlants(0);
    if (step == 5) FreezePlants(4);
    setStep(step + 1);
  } else if (code == TUTORIAL_BOAT_LEFT) {
    if (page == 3 && step == 2) {
      // The flag must go before finishPage, which would otherwise start this page again.
      pendingVet = 0;
      releaseHolds();
      // After the holds are gone, the first animal of area 0 in state 2 calls the vet; the break
      // keeps it to one.
      if (OE::_Memc<Animal>* l = AnimalsOf(0))
        for (Int i = 0; i < l->count; i++)
          if ((*l)[i].state == 2) {
            (*l)[i].callVet();
            break;
          }
      finishPage();
    } else if (step == 9) {
      setStep(10);
    }
  } else if (code == TUTORIAL_TENDED) {
    Plant* bed = PlantOf(0, TUTORIAL_PLANT);
    // The first tending moves to step 11 and ends the plant's next wait, so that it soon asks
    // again. Step 11 repeats this for each tending until the bed has fruit and no parrot on it.
    if (step == 10) {
      setStep(11);
      CompleteWait(bed);
    } else if (step == 11) {
      if (bed && bed->hasFruit && !bed->parrotOn)
        setStep(12);
      else
        CompleteWait(bed);
    }
  }
}

// Clears the holds of every page whichever one is running, so any page can end here. A hold added
// to an enter function must be cleared here too, or it outlasts the tutorial.
void Tutorial::releaseHolds() {
  Hud& hud = TheHud();
  Player& player = ThePlayer();
  World& w = TheWorld();
  LockHud(0, 0);
  hud.tutorialArea = 100;
  for (Int i = 0; i < w.tourists.count; i++) w.tourists[i].frozen = w.tourists[i].queueHold = 0;
  player.wateringTarget = -1;
  player.boatBlocked = 0;
  player.timerPaused = 0;
  for (Int k = 0; k < w.areas.count; k++) {
    Area& a = w.areas[k];
    a.parrot.holdClick = a.parrot.holdEat = a.parrot.holdStart = 0;
    a.hyena.holdStart = a.hyena.holdVisit = 0;
    if (OE::_Memc<Animal>* l = AnimalsOf(k))
      for (Int i = 0; i < l->count; i++) {
        Animal& x = (*l)[i];
        x.waitForFood = x.hungerHold = x.sicknessHold = x.frozen = 0;
      }
    if (OE::_Memc<Plant>* l = PlantsOf(k))
      for (Int i = 0; i < l->count; i++) {
        Plant& p = (*l)[i];
        p.frozen = p.parrotOn = 0;
        // A plant being dragged is sent back: flyBack takes over the drag's value before the drag
        // is cleared.
        if (p.dragged) {
          p.flyBack = p.dragged;
          p.dragged = 0;
        }
      }
  }
  w.bar.hold = 0;
  w.vet.hold = 0;
  player.inputBlocked = 0;
}

void Tutorial::endPage(Int p) {
  // Does nothing unless page p is the one running. Clearing the flag before finishPage keeps the
  // page from starting over.
  if (!enabled || page != p) return;
  if (Byte* flag = pending(p)) *flag = 0;
  releaseHolds();
  finishPage();
}

// After a page's end: the lowest pending page runs, else the tutorial stops.
void Tutorial::finishPage() {
  for (Int p = 1; p < TUTORIAL_RUN_PAGES; p++)
    if (*pending(p)) {
      startPage(p);
      setStep(0);
      return;
    }
  enabled = 0;
}

void Tutorial::skip() {
  // The park is freed at once, but the tutorial stays enabled until waitPark sees the fade end.
  // Meanwhile setStep refuses every change.
  finishing = 1;
  releaseHolds();
  if (frame.count) frame[0].fadeOut(TUTORIAL_FADE, 255, 0);
  if (Sprite* s = picture(step)) s->fadeOut(TUTORIAL_FADE, 255, 0);
}

// ---- frames

void Tutorial::update() {
  if (!enabled) return;
  OE::Bool clicked = MouseClicked();
  if (!finishing && nextStep != 0) {
    Sprite* s = picture(nextStep);
    // A step without a picture counts as faded in, so a missing image can't stall the tour.
    if (!s || s->alphaDone) {
      step = nextStep;
      nextStep = 0;
      enter(step);
      // A click held during the fade is handed to the step in the very frame it begins.
      clicked = clicked || heldClick;
      heldClick = 0;
    }
  }
  // A click on a picture still fading in counts once that picture's step has come.
  if (nextStep != 0 && clicked && !changeAsked) heldClick = 1;
  // Steps see no click while a change is pending, so one click can't advance twice.
  click = clicked && nextStep == 0 && !menuClicked;
  menuClicked = 0;
  // Runs after the step change, so a new step places its arrow in the same frame. It may ask for a
  // change itself, hence changeAsked is cleared only afterwards.
  wait();
  changeAsked = 0;
  if (!enabled || (arrow != 1 && arrow != 2)) return;
  // The arrow moves up and down between 0 and ARROW_BOB_HEIGHT at an even speed. Clamping at each
  // end keeps a long frame from carrying it past.
  arrowBob += (arrowUp ? ARROW_BOB_SPEED : -ARROW_BOB_SPEED) * FrameDelta;
  if (arrowUp && arrowBob >= ARROW_BOB_HEIGHT) {
    arrowBob = ARROW_BOB_HEIGHT;
    arrowUp = 0;
  } else if (!arrowUp && arrowBob <= 0) {
    arrowBob = 0;
    arrowUp = 1;
  }
  if (Sprite* a = SpriteOf(frame, arrow)) {
    a->x = anchor.x;
    a->y = anchor.y + arrowBob;
  }
}

void Tutorial::layout() {
  Sprite* panel = SpriteOf(frame, 0);
  Vec2 centre(0, 0);
  if (panel) {
    const float w = panel->screenWidth();
    // Leaves a quarter of the panel's width free at the left edge: with a screen edge at -1 and a
    // width of 0.4 the centre lies at -0.7 and the panel begins at -0.9.
    panel->x = -OE::D.w + 0.25f * w + 0.5f * w;
    panel->y = -0.9f * OE::D.h;
    centre = Vec2(panel->x, panel->y);
    panel->update();
  }
  // The incoming picture is updated too; update() waits for its alphaDone before the step may
  // change.
  Sprite* shown[2] = {picture(step), nextStep ? picture(nextStep) : nullptr};
  for (Sprite* s : shown)
    if (s) {
      // Puts the picture's lower left corner on the panel's centre.
      s->x = centre.x + 0.5f * s->screenWidth();
      s->y = centre.y + 0.5f * s->screenHeight();
      s->update();
    }
}

float Tutorial::arrowHeight() {
  const Sprite* a = SpriteOf(frame, arrow);
  return a ? a->screenHeight() : 0;
}

void Tutorial::pointAt(const Vec& world, float raise) {
  anchor = OE::PosToScreen(world);
  // The raise counts in arrow heights, so the distance to the target grows with the arrow.
  anchor.y += raise * arrowHeight();
}

void Tutorial::pointAt(const Sprite* s, float raise) {
  // Without a sprite the anchor stays where it was.
  if (s) anchor = Vec2(s->x, s->y + raise * arrowHeight());
}

void Tutorial::hintBounds(Vec2& topLeft, Vec2& bottomRight) {
  // The text's width plus 0.6 of its size on either side, and 0.7 above and below: at size 0.06
  // that adds 0.036 and 0.042. Drawing and the mouse test both use this, so the plate seen is the
  // plate that answers. y grows upwards.
  const float halfW = 0.5f * hintStyle.textWidth(Localization::text(TUTORIAL_HINT_TEXT)) + 0.6f * hintStyle.size.y;
  const float halfH = 0.7f * hintStyle.size.y;
  topLeft = Vec2(hintPos.x - halfW, hintPos.y + halfH);
  bottomRight = Vec2(hintPos.x + halfW, hintPos.y - halfH);
}

OE::Bool Tutorial::overHint() {
  Vec2 topLeft, bottomRight;
  hintBounds(topLeft, bottomRight);
  return InScreenRect(MousePosition(), topLeft, bottomRight);
}

void Tutorial::wait() {
  // Must come first, as the hint is placed from the step picture's position.
  layout();
  World& w = TheWorld();
  switch (page) {
    case 0: waitPark(); break;
    case 1:
      pointAt(w.souvenirs.position, 1);
      if (click) endPage(1);
      break;
    case 2:
      if (step == 0) {
        pointAt(w.bar.building.position, 1);
        if (click) setStep(1);
      } else {
        pointAt(&w.bar.icon, 1);
      }
      break;
    case 3:
      if (step == 0) {
        pointAt(w.vet.building.position, 1);
        if (click) setStep(1);
      } else if (step == 1) {
        pointAt(w.vet.person.position, 1);
      } else {
        pointAt(w.boat.body.position, 1);
      }
      break;
    default: break;
  }
}

void Tutorial::waitPark() {
  Sprite* shown = picture(step);
  // The hint's button in the lower part of the step's picture, under its text.
  if (step == 0 && shown) hintPos = Vec2(shown->x, shown->y - 0.25f * shown->screenHeight());
  if (finishing) {
    const Sprite* panel = SpriteOf(frame, 0);
    // The hint fades with the panel, and the end is judged by the step's picture, or by the panel
    // if there is none.
    hintStyle.color.a = panel ? panel->color.a : 0;
    const Sprite* watched = shown ? shown : panel;
    if (!watched || watched->alphaDone) {
      enabled = 0;
      finishing = 0;
    }
    return;
  }
  Hud& hud = TheHud();
  World& w = TheWorld();
  Area* park = AreaAt(0);
  switch (step) {
    case 0: {
      const OE::Bool over = overHint();
      hintHover = over;
      if (click) {
        // A click on the hint ends the tour; one anywhere else begins it.
        if (over)
          skip();
        else
          setStep(1);
      }
      break;
    }
    case 1: pointAt(SpriteOf(hud.graphics, HUD_MENU_BUTTON), 1); break;
    case 2: pointAt(GpsButton(0), 1); break;
    case 3:
    case 5: {
      const Int k = step == 3 ? 0 : 4;
      Area* a = AreaAt(k);
      AreaSector* s = a ? a->plantSector() : nullptr;
      if (s && TUTORIAL_PLANT < s->points.count) pointAt(s->points[TUTORIAL_PLANT], 0.5f);
      // HoldArea doesn't hold the parrot, so it is kept from area 4 here in each frame of step 5.
      if (step == 5 && a) a->parrot.holdStart = 1;
      break;
    }
    case 4: pointAt(GpsButton(4), 1); break;
    case 6: pointAt(SpriteOf(hud.moodIcons, hud.rating), 1); break;
    case 7:
      if (Tourist* t = FirstTourist()) pointAt(&t->wishBubble, 1);
      break;
    case 9: pointAt(w.boat.body.position, 1); break;
    case 14:
    case 15:
      if (park) pointAt(park->parrot.body.position, 1.5f);
      if (step == 14 && click) setStep(15);
      // Step 15 ends when the parrot has gone. Without the nextStep test this would ask again in
      // each frame of the cross-fade and restart it every time.
      if (step == 15 && nextStep == 0 && park && !park->parrot.visiting) setStep(16);
      break;
    case 8:
    case 13:
    case 16:
    case 17:
      // Step 17 leads back to step 0, where the hint offers the way out.
      if (click) setStep(step == 17 ? 0 : step + 1);
      break;
    default: break;  // 10 to 12 advance on the player's actions
  }
}

void Tutorial::draw() {
  if (!enabled) return;
  // The order is the layering: the panel lowest, then the arrow, then the step's pictures, with
  // the hint on top.
  if (Sprite* panel = SpriteOf(frame, 0)) panel->draw();
  if (arrow == 1 || arrow == 2)
    if (Sprite* a = SpriteOf(frame, arrow)) a->draw();
  if (Sprite* s = picture(step)) s->draw();
  if (nextStep)
    if (Sprite* s = picture(nextStep)) s->draw();
  if (page == 0 && step == 0) {
    const OE::Str hint = Localization::text(TUTORIAL_HINT_TEXT);
    if (hint.length) {
      Vec2 topLeft, bottomRight;
      hintBounds(topLeft, bottomRight);
      OE::Color plate = hintHover ? HINT_HOVER : HINT_PLAIN;
      // The plate and its edge take the text's alpha, so the whole button fades as one after
      // skip().
      plate.a = hintStyle.color.a;
      OE::Color edge = HINT_TEXT;
      edge.a = hintStyle.color.a;
      const OE::Rect r(topLeft.x, bottomRight.y, bottomRight.x, topLeft.y);
      r.draw(plate, true);
      r.drawBorder(edge, 0.006f);
      hintStyle.draw(hintPos, hint.data);
    }
  }
}

}  // namespace SVGame::Gplay
