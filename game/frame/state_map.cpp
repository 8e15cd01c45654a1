/*
 * Lets the player look round the park and spend cash on it, drawing buttons and a sales panel over
 * the 3D view. The state object calls static functions that pass on to the instance in self, and
 * init copies cash, area level and boat step out of the player and the world. In a step, a clicked
 * button sets action, drawAreaInfo fills the panel for that action, and the purchase runs once the
 * panel counts as clicked. Purchases change the world at once, while cash stays a local copy until
 * updateBackButton or shut hands it to the player. A dropping area level suspends buttons and
 * overlay until animatePointer ends it.
 */
#include "game/frame/state_map.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/math/rect.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/render/water.h"
#include "game/frame/frame_time.h"
#include "game/frame/game_camera.h"
#include "game/frame/localization.h"
#include "game/frame/state_game.h"
#include "game/frame/settings.h"
#include "game/frame/sound_mgr.h"
#include "game/park/park_steps.h"
#include "game/park/world.h"

namespace SVGame {

using namespace OE;

StateMap* StateMap::self = nullptr;

namespace {

// Tints tell a button's standing: white for owned or under the mouse, dimmed but opaque for an
// offer, and grey with alpha 200 for what can't be had yet.
const Color WHITE(255, 255, 255, 255);
const Color DIMMED(200, 200, 200, 255);
const Color GREY(200, 200, 200, 200);

// Map screen sounds come from the game's sound manager.
void PlaySound(Int n) { Gplay::PlayParkSound(n); }

Bool Clicked() { return Gplay::MouseClicked(); }

// The game screen the map returns to; the global one until the game screen set its own.
StateGame& Game() { return MapScreen.game ? *MapScreen.game : GameScreen; }

// A reference into the game screen's own world, so whatever is bought here is in the park without
// a copy back.
Gplay::World& World() { return Game().world; }

// An amount of cash with its unit.
Str Amount(Int v) {
  Str s;
  s += v;
  return s + Localization::text(4);
}

void Place(Sprite& s, float x, float y) {
  s.x = x;
  s.y = y;
}

// The overview the camera returns to when the map is left.
void PlaceAtOverview(GameCamera& camera) {
  // A camera without a current mode is left as it is.
  if (GameCameraMode* m = camera.mode()) {
    m->pos = Vec(OVERVIEW_X, OVERVIEW_Y, OVERVIEW_Z);
    m->yaw = OVERVIEW_YAW;
    m->roll = 0;
  }
}

}  // namespace

// Registers the object in self, which the static callbacks dereference without a test; the state
// must not run before this constructor has.
StateMap::StateMap() : state(stateUpdate, stateDraw, stateInit, stateShut) { self = this; }

StateMap::~StateMap() {
  // Clears the pointer only if it still names this object, so destroying an older instance can't
  // unhook a newer one.
  if (self == this) self = nullptr;
}

Bool StateMap::stateInit() { return self->init(); }
void StateMap::stateShut() { self->shut(); }
void StateMap::stateDraw() { self->draw(); }

Bool StateMap::stateUpdate() {
  Gplay::World& w = World();
  // Hired assistants go on working behind the overlay. They advance once per call of this
  // callback, outside the step loop in update.
  for (Int i = 0; i < w.areas.count; i++) {
    Gplay::Area& a = w.areas[i];
    if (!a.active || !a.assistant.hired) continue;
    a.assistant.body.update();
    a.assistant.runState();
  }
  return self->update();
}

Gplay::Area* StateMap::area(Int i) const {
  Gplay::World& w = World();
  // Both ends are tested, so a page number without an area gives null; callers rely on that
  // instead of checking the range themselves.
  return i >= 0 && i < w.areas.count ? &w.areas[i] : nullptr;
}

Int StateMap::taskIndex() const { return Game().player.currentTask; }

Bool StateMap::mayVisit(Int i) const {
  const Gplay::Area* a = area(i);
  if (!a) return false;
  if (a->active) return true;
  if (const Gplay::Task* t = Game().player.task()) {
    // The task lists areas by numbers that start at 1, while i starts at 0: the entry 3 opens
    // index 2.
    for (Int k = 0; k < t->availableAreas.count; k++)
      if (t->availableAreas[k] == i + 1) return true;
  }
  return false;
}

// ---------------------------------------------------------------- entering and leaving

Bool StateMap::init() {
  if (!LoadSpriteList(u"Desc/MapSprites.dat", mapSprites)) return false;
  if (!LoadSpriteList(u"Desc/MapUpgradesIcons.dat", upgradeIcons)) return false;
  if (!LoadSpriteList(u"Desc/MapPhotos.dat", photos)) return false;
  // The screen addresses its pictures by number: short lists are refused as unreadable ones.
  if (mapSprites.count < MAP_SPRITES || upgradeIcons.count < UPGRADE_ICONS) return false;

  StateGame& g = Game();
  Gplay::World& w = g.world;
  Gplay::Player& player = g.player;
  pageKind = 0;
  currentPage = 0;
  const Gplay::Area* a0 = area(0);
  // The screen opens on area 0, so its state is copied now; updatePaging renews these copies in
  // each step it runs.
  pageAreaActive = a0 ? a0->active : 0;
  pageAreaLevel = a0 ? UInt(a0->currentLevel) : 0;
  dropping = 0;
  // Clamped to 1 to 3 so that boatStep stays within 0 to 2: a level of 0 gives step 0, a level of
  // 5 gives step 2.
  const Int boatLevel = w.boat.level < 1 ? 1 : w.boat.level > 3 ? 3 : w.boat.level;
  boatStep = UInt(boatLevel - 1);
  action = 0;
  // Purchases are paid from this copy. The player's own amount stays unchanged until the visit
  // ends, so code that needs the current sum must read this one.
  cash = player.cash;
  textStyle = g.hud.deltaStyle;
  textStyle.color.a = 255;
  // The note's green shaded to half at the letters' feet read at under 2 : 1 on the dark plate.
  cashStyle = textStyle;
  cashStyle.shade = 255;
  cashStyle.color = Color(150, 225, 80, 255);

  // A fraction of the task list: task 3 of 12 gives 0.25. An empty list gives 0 instead of a
  // division by zero.
  taskProgress = player.tasks.count > 0 ? float(player.currentTask) / float(player.tasks.count) : 0.0f;
  Sprite& fill = upgradeIcons[13];
  // Cuts the picture's right edge to the share done: from left 0 and right 1, a progress of 0.25
  // leaves right at 0.25. The cut works on the current edges, so a second run on the same sprite
  // would shorten it again.
  fill.right = fill.left + (fill.right - fill.left) * taskProgress;

  if (a0) g.camera.flyTo(a0->center, a0->yaw, a0->pitch);

  MapPanel& p = mapPanel;
  // The panel gets sprites of its own, so the halved dots and the alpha set below leave the loaded
  // icons untouched.
  p.panel = upgradeIcons[27];
  p.messagePanel = upgradeIcons[26];
  p.actionButton = upgradeIcons[24];
  p.closeButton = upgradeIcons[25];
  p.dotEmpty = upgradeIcons[28];
  p.dotFull = upgradeIcons[29];
  p.dotEmpty.scaleX = p.dotEmpty.scaleY = 0.5f;
  p.dotFull.scaleX = p.dotFull.scaleY = 0.5f;
  for (TextStyle& s : p.styles) s = textStyle;
  // A darker brown and green than the heads-up display's: (141, 112, 24) and the cash's green
  // read at under 4.5 : 1 on the panels' cream; these reach 5 : 1.
  const Color brown(112, 86, 18, 255);
  p.styles[0].color = brown, p.styles[0].size = Vec2(0.08f, 0.08f);
  // Labels and lines a little larger than 0.06 and 0.04: smaller, a line of small letters is
  // under 1.4 % of the screen's height.
  p.styles[1].color = brown, p.styles[1].size = Vec2(0.068f, 0.068f);
  p.styles[2].color = brown, p.styles[2].size = Vec2(0.05f, 0.05f);
  p.styles[3].color = Color(36, 100, 0, 255), p.styles[3].size = Vec2(0.06f, 0.06f);
  // Looks like style 2 but is kept apart because update fades its alpha along with the message
  // panel.
  p.styles[4] = p.styles[2];
  p.title = Str();
  p.level = 1;
  // Starts the panel fully transparent with its fade marked done; draw leaves it out until it
  // becomes visible or a fade begins.
  p.panel.color.a = 0;
  p.panel.alpha = 0;
  p.panel.alphaDone = true;
  p.panel.fadingIn = p.panel.fadingOut = false;
  p.visible = 0;
  p.clicked = 0;
  p.showAction = 1;
  p.messageMode = 0;

  started = 0;

  // Number of the first of three consecutive hint texts, or -1 for no hint. Task 1 shows texts 90,
  // 91 and 92; tasks 2 to 4 drop their hint once the boat, stall or bar it belongs to has been
  // bought.
  Int first = -1;
  switch (player.currentTask) {
    case 1: first = 90; break;
    case 2: first = w.boat.level == 1 ? 93 : -1; break;
    case 3: first = w.souvenirsBuilt ? -1 : 96; break;
    case 4: first = w.bar.built ? -1 : 99; break;
    case 5: first = 87; break;
    case 6: first = 102; break;
    case 7: first = 105; break;
    default: break;
  }
  if (first >= 0) {
    p.messageMode = 1;
    for (Int i = 0; i < 3; i++) p.lines[i] = Localization::text(first + i);
    p.show();
  }

  // The flags hold for one visit, so an area can gain another level after the map is entered
  // again.
  for (Byte& b : boughtThisVisit) b = 0;
  return true;
}

void StateMap::shut() {
  mapSprites.clear();
  upgradeIcons.clear();
  photos.clear();
  StateGame& g = Game();
  // The overview is written after the reset, into the mode the camera has by then.
  g.camera.reset();
  g.player.selectArea(Gplay::AREA_NONE);
  g.focusedArea = Gplay::AREA_NONE;
  PlaceAtOverview(g.camera);
  // Hands over what is left of the visit's cash; without this line the purchases would cost
  // nothing on this way out.
  g.player.cash = cash;
}

// ---------------------------------------------------------------- update

Bool StateMap::update() {
  Game().camera.update();
  if (Clicked()) PlaySound(CLICK_SOUND);
  // The body runs once for each time step that is due, so one call of update may handle several
  // steps or none.
  while (UpdateFrameTime()) {
    Sounds.update();
    World().boat.update();
    MapPanel& p = mapPanel;
    if (p.messageMode) {
      if (Clicked() && p.visible) p.hide();
      // The hint ends only when its panel has also finished fading. Until then messageMode stays
      // set and the buttons below remain blocked.
      if (!p.visible && p.messagePanel.alphaDone) {
        started = 0;
        p.messageMode = 0;
      }
    }
    // Under a hint the buttons are handled in a single pass, which gives them their places and
    // colours for drawing; started then holds them still until the hint is gone.
    if (!(p.messageMode && started)) {
      // The rest of the step is skipped during a drop, so no page change or further purchase can
      // move currentPage or pageAreaLevel away from the falling building.
      if (dropping) {
        animatePointer();
        continue;
      }
      updateBackButton();
      updatePaging();
      if (pageKind == 0)
        updateAreaPanel();
      else
        updateUpgradePanel();
      started = 1;
    }
    if (p.messageMode) {
      Place(p.messagePanel, 0, 0);
      p.messagePanel.update();
      p.styles[4].color.a = p.messagePanel.color.a;
    } else {
      p.update();
    }
  }
  TheWater.scroll(Vec2(Gplay::WATER_FLOW, Gplay::WATER_FLOW));
  return true;
}

// Searches upward from the page after the current one and wraps from area 4 to 0. On page 1 with
// only areas 0 and 1 open it tests 2, 3 and 4 and returns 0. The park page follows area 4, and
// also comes up when no area is open.
UInt StateMap::nextArea() {
  Int a;
  if (currentPage >= PARK_PAGE) {
    a = 0;
  } else {
    a = Int(currentPage) + 1;
    if (a == AREAS) return PARK_PAGE;
  }
  // With no area that may be visited the search gives up after one round.
  for (Int tested = 0; tested < AREAS; tested++) {
    if (mayVisit(a)) return UInt(a);
    a = a == AREAS - 1 ? 0 : a + 1;
  }
  return PARK_PAGE;
}

// The mirror of nextArea: page 0 leads to the park, and the park starts the search at area 4. From
// page 3 with areas 0 and 3 open it tests 2 and 1 and returns 0.
UInt StateMap::prevArea() {
  if (currentPage == 0) return PARK_PAGE;
  Int a = currentPage >= PARK_PAGE ? AREAS - 1 : Int(currentPage) - 1;
  for (Int tested = 0; tested < AREAS; tested++) {
    if (mayVisit(a)) return UInt(a);
    a = a == 0 ? AREAS - 1 : a - 1;
  }
  return PARK_PAGE;
}

void StateMap::updatePaging() {
  const float W = D.w;
  for (Int side = 0; side < 2; side++) {
    // Side 0 is the left arrow and goes back, side 1 the right arrow and goes forward.
    Sprite& arrow = mapSprites[1 + side];
    const Bool over = MouseOver(arrow);
    if (over)
      arrow.scaleEaseOut(-1, 1.2f, 500);
    else
      arrow.scaleEaseIn(-1, 1.0f, 500);
    if (over && Clicked()) {
      currentPage = side == 0 ? prevArea() : nextArea();
      if (currentPage < PARK_PAGE) {
        pageKind = 0;
        if (Gplay::Area* a = area(Int(currentPage))) Game().camera.flyTo(a->center, a->yaw, a->pitch);
        // An open panel still shows the offer of the page just left, so it is closed on any page
        // change.
        if (mapPanel.visible) {
          action = 1;
          mapPanel.hide();
        }
      } else {
        pageKind = 1;
        Game().deselectArea(true);
        if (mapPanel.visible) mapPanel.hide();
      }
    }
    const float w = arrow.screenWidth();
    // The arrow's centre lies 0.6 of its width in from the screen edge, which leaves a gap of a
    // tenth: 0.02 for an arrow 0.2 wide.
    Place(arrow, side == 0 ? 0.6f * w - W : W - 0.6f * w, 0);
    arrow.update();
  }
  // Copied afresh in each step because the button code and the drawing read the copies. The park
  // page counts as active at level 0.
  const Gplay::Area* a = currentPage < PARK_PAGE ? area(Int(currentPage)) : nullptr;
  if (a) {
    pageAreaLevel = UInt(a->currentLevel);
    pageAreaActive = a->active;
  } else {
    pageAreaLevel = 0;
    pageAreaActive = 1;
  }
}

void StateMap::updateBackButton() {
  Sprite& back = upgradeIcons[10];
  if (MouseOver(back)) {
    back.color.a = 255;
    if (Clicked()) {
      StateGame& g = Game();
      g.state.set(0, false);
      // The level start writes the save file: it gets the cash left after this visit.
      g.player.cash = cash;
      g.startLevel();
    }
  } else {
    back.color.a = 200;
  }
  // Placed on the middle line of the top strip, as the page buttons and the cash are.
  Place(back, 0.1f - D.w, D.h - 0.5f * mapSprites[0].screenHeight());
}

void StateMap::updateAreaPanel() {
  Gplay::Area* a = area(Int(currentPage));
  if (!a) return;
  // Level indexes start at 0, so L + 1 is the level for sale. In an active area at level 0, button
  // 0 is white, button 1 is the offer and button 2 stays grey.
  const Int L = Int(pageAreaLevel);
  const Int task = taskIndex();
  // 1. The level buttons and their locked looks.
  for (Int i = 0; i < 3; i++) {
    Sprite& button = upgradeIcons[i];
    Color c = GREY;
    const Bool next = pageAreaActive ? i == L + 1 : i == 0;
    // An offer the level list does not hold is not made.
    const Bool offered = next && !boughtThisVisit[currentPage] && L + 1 < a->levels.count;
    if (i <= L && pageAreaActive) {
      c = WHITE;
    } else if (offered) {
      if (MouseOver(button)) {
        c = WHITE;
        if (Clicked()) {
          // The order matters: drawAreaInfo chooses its content by action, and the panel should be
          // filled before it shows.
          action = 1;
          drawAreaInfo();
          mapPanel.show();
        }
      } else {
        c = DIMMED;
      }
    }
    button.color = c;
    // The open and the locked picture get the same colour, since drawAreaButtons decides which of
    // the two appears.
    upgradeIcons[i + 3].color = c;
    button.update();
    upgradeIcons[i + 3].update();
  }
  // 2. The assistant and its feeding service.
  if (task >= 6) {
    Gplay::Assistant& as = a->assistant;
    Sprite &hire = upgradeIcons[6], &feed = upgradeIcons[8];
    // Plant care comes first: the feeding offer answers the mouse only once it is bought, and then
    // from task 7 on.
    if (as.plantCare) {
      hire.color = upgradeIcons[7].color = WHITE;
      if (task >= 7) {
        Color c = GREY;
        if (as.feeds) {
          c = WHITE;
        } else if (MouseOver(feed) && pageAreaActive) {
          c = WHITE;
          if (Clicked()) {
            action = 3;
            drawAreaInfo();
            mapPanel.show();
          }
        }
        feed.color = upgradeIcons[9].color = c;
      }
    } else {
      Color c = GREY;
      if (MouseOver(hire) && pageAreaActive) {
        c = WHITE;
        if (Clicked()) {
          action = 2;
          drawAreaInfo();
          mapPanel.show();
        }
      }
      hire.color = upgradeIcons[7].color = c;
      upgradeIcons[9].color = GREY;
    }
    for (Int i = 6; i <= 9; i++) upgradeIcons[i].update();
  }
  // 3. The purchase.
  if (!(mapPanel.clicked && mapPanel.visible) || currentPage >= PARK_PAGE) return;
  // Prices are tested again here against the cash copy. If it doesn't suffice nothing changes and
  // the panel stays open.
  switch (action) {
    case 1: {
      if (L + 1 >= a->levels.count || a->levels[L + 1].price > cash) break;
      buyUpgrade();
      // Must be renewed by hand: updatePaging doesn't run during the drop, and animatePointer
      // picks the falling building by this level.
      pageAreaLevel = UInt(a->currentLevel);
      mapPanel.hide();
      break;
    }
    case 2:
      if (cash < ASSISTANT_PRICE) break;
      a->assistant.hired = 1;
      a->assistant.plantCare = 1;
      cash -= ASSISTANT_PRICE;
      mapPanel.hide();
      break;
    case 3:
      if (cash < FEEDING_PRICE) break;
      a->assistant.hired = 1;
      a->assistant.feeds = 1;
      cash -= FEEDING_PRICE;
      mapPanel.hide();
      break;
    default: break;
  }
}

// Switches the tutorial on and puts it at the first step of page p; the caller passes 1 for the
// stall, 2 for the bar and 3 for the vet.
void StateMap::startTutorialPage(Int p) {
  Gplay::Tutorial& t = Game().tutorial;
  t.enabled = 1;
  t.startPage(p);
  t.setStep(0);
}

void StateMap::updateUpgradePanel() {
  Gplay::World& w = World();
  const Int task = taskIndex();
  for (UInt k = 0; k < 3; k++) {
    Sprite& button = upgradeIcons[15 + k];
    Color c = GREY;
    // At step 0 the first boat button is white, the second is for sale and the third is grey; a
    // step can't be skipped.
    if (k <= boatStep) {
      c = WHITE;
    } else if (k == boatStep + 1) {
      if (MouseOver(button)) {
        c = WHITE;
        if (Clicked()) {
          action = 4;
          drawAreaInfo();
          mapPanel.show();
        }
      } else {
        c = DIMMED;
      }
    }
    button.color = upgradeIcons[18 + k].color = c;
    button.update();
    upgradeIcons[18 + k].update();
  }
  const Byte built[3] = {w.souvenirsBuilt, w.bar.built, w.vet.bought};
  for (Int b = 0; b < 3; b++) {
    // The stall needs task 3, the bar 4 and the vet 5. The thresholds rise, so the first one
    // missed ends the loop.
    if (task < 3 + b) break;
    Sprite& button = upgradeIcons[21 + b];
    Color c = GREY;
    if (built[b]) {
      c = WHITE;
    } else if (MouseOver(button)) {
      c = WHITE;
      if (Clicked()) {
        action = 5 + b;
        drawAreaInfo();
        mapPanel.show();
      }
    }
    button.color = c;
  }
  if (!(mapPanel.clicked && mapPanel.visible)) return;
  if (action == 4) {
    // The step test comes first because BOAT_PRICE holds two prices, and step 2 would read past
    // its end.
    if (boatStep >= 2 || cash < BOAT_PRICE[boatStep]) return;
    cash -= BOAT_PRICE[boatStep];
    // Levels are one above the step, and the purchase adds one more: step 0 buys level 2 for 4000,
    // step 1 buys level 3 for 10000.
    w.boat.setLevel(Int(boatStep) + 2);
    PlaySound(BUY_SOUND);
    boatStep++;
    // After the first boat purchase the panel stays open and is refilled with the next price;
    // after the second there is nothing left to offer.
    if (boatStep == 2)
      mapPanel.hide();
    else
      drawAreaInfo();
  } else if (action >= 5 && action <= 7) {
    // Actions 5, 6 and 7 map to 0, 1 and 2, the index shared by the price list, the flags below
    // and the tutorial pages.
    const Int b = action - 5;
    if (cash < BUILDING_PRICE[b]) return;
    cash -= BUILDING_PRICE[b];
    PlaySound(BUY_SOUND);
    if (b == 0) w.souvenirsBuilt = 1;
    if (b == 1) w.bar.built = 1;
    if (b == 2) w.vet.bought = 1;
    mapPanel.hide();
    startTutorialPage(b + 1);
  }
}

// ---------------------------------------------------------------- the panel's offer

void StateMap::drawAreaInfo() {
  // Fills the panel for the current page kind and action without charging anything. It reads
  // pageAreaLevel, boatStep and cash, so it has to run again when one of them changes while the
  // panel is open.
  MapPanel& p = mapPanel;
  const Int L = Int(pageAreaLevel);
  auto picture = [&](Int n) {
    p.titleAsPicture = 1;
    // A copy of the icon turned white, because the button itself may be grey or dimmed at this
    // moment.
    p.titlePicture = upgradeIcons[n];
    p.titlePicture.color = WHITE;
  };
  auto fill = [&](Int price, Int newCost, Int currentCost) {
    p.values[0] = Amount(price);
    p.values[1] = Amount(newCost);
    p.values[2] = Amount(currentCost);
    // The buy button is offered only if the cash covers the price: 500 against a price of 500 is
    // enough, 499 is not.
    p.showAction = cash >= price;
  };
  if (pageKind == 0) {
    Gplay::Area* a = area(Int(currentPage));
    if (!a) return;
    switch (action) {
      case 1: {
        if (a->currentLevel == 2) {
          p.hide();
          return;
        }
        // Both the current and the next level are read below, so both indexes must lie in the
        // list; otherwise the panel keeps its earlier content.
        if (L + 1 >= 3 || L + 1 >= a->levels.count || L >= a->levels.count) return;
        p.showLevel = 1;
        p.titleAsPicture = 0;
        p.title = Localization::text(25 + Int(currentPage));
        // Shown counting from 1 for an active area: index 1 appears as level 2.
        p.level = L + (a->active ? 1 : 0);
        fill(a->levels[L + 1].price, a->levels[L + 1].maintenance, a->levels[L].maintenance);
        p.lines[0] = Localization::text(25 + Int(currentPage));
        Str value = Localization::text(72) + ": ";
        value += a->levelValue(L + 1);
        p.lines[1] = value;
        p.lines[2] = Localization::text(73);
        break;
      }
      case 2:
        p.showLevel = 0;
        picture(6);
        p.level = 0;
        fill(ASSISTANT_PRICE, 100, 0);
        p.lines[0] = Localization::text(74);
        p.lines[1] = Localization::text(78) + ": " + Localization::text(75);
        p.lines[2] = Str();
        break;
      case 3:
        p.showLevel = 0;
        picture(8);
        p.level = 2;
        // The current cost of 100 is the new cost named in the hiring offer, so the two offers
        // have to be changed together.
        fill(FEEDING_PRICE, 600, 100);
        p.lines[0] = Localization::text(74);
        p.lines[1] = Localization::text(78) + ": " + Localization::text(76);
        p.lines[2] = Localization::text(77);
        break;
      default: break;
    }
    return;
  }
  switch (action) {
    case 4: {
      if (boatStep >= 2) {
        p.hide();
        return;
      }
      p.showLevel = 1;
      // Picks the button of the boat on sale, not the owned one: step 0 shows icon 16, step 1 icon
      // 17.
      picture(16 + Int(boatStep));
      p.level = Int(boatStep) + 1;
      // The running costs form a chain, 250 to 500 and then 500 to 750: the new cost of one step
      // is the current cost of the next.
      fill(BOAT_PRICE[boatStep], boatStep == 0 ? 500 : 750, boatStep == 0 ? 250 : 500);
      p.lines[0] = Localization::text(69);
      Str seats = Localization::text(70) + ": ";
      seats += boatStep == 0 ? 3 : 4;
      p.lines[1] = seats;
      p.lines[2] = Localization::text(71);
      break;
    }
    case 5:
      p.showLevel = 0;
      picture(21);
      p.level = 2;
      fill(BUILDING_PRICE[0], 200, 0);
      p.lines[0] = Localization::text(80);
      p.lines[1] = Localization::text(81) + " " + Amount(50);
      p.lines[2] = Str();
      break;
    case 6:
      p.showLevel = 0;
      picture(22);
      p.level = 2;
      fill(BUILDING_PRICE[1], 150, 0);
      for (Int i = 0; i < 3; i++) p.lines[i] = Localization::text(82 + i);
      break;
    case 7:
      p.showLevel = 0;
      picture(23);
      p.level = 2;
      fill(BUILDING_PRICE[2], 500, 0);
      p.lines[0] = Localization::text(85);
      p.lines[1] = Localization::text(86);
      p.lines[2] = Str();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- buying a level and its drop

void StateMap::buyUpgrade() {
  Gplay::Area* a = area(Int(currentPage));
  if (!a) return;
  // Fixed before upgrade() raises the area's level, so that L + 1 below still names the level just
  // bought.
  const Int L = Int(pageAreaLevel);
  // The new building lands where the present one stands, so the place is read before the upgrade.
  if (Gplay::AreaLevel* now = a->level()) dropPos = now->building.position;
  // Charged only when the park took the level (activated the area or raised its level); a
  // level whose building did not load stays bought and paid, without the drop.
  const Int before = a->currentLevel;
  const Byte wasActive = a->active;
  const Bool loaded = a->upgrade();
  if (a->currentLevel != before || a->active != wasActive) cash -= a->levels[L + 1].price;
  if (!loaded) return;
  dropping = 1;
  landed = 0;
  dropTimer = 0;
  ObjStatic& building = a->levels[L + 1].building;
  // Starts 100 units above its place. At 400 units per second it is down after a quarter of a
  // second, well within the 2000 ms the overlay stays away.
  building.setPosition(dropPos + Vec(0, DROP_HEIGHT, 0));
  PlaySound(DROP_SOUND);
  PlaySound(BUY_SOUND);
  boughtThisVisit[currentPage] = 1;
}

// Moves the falling building and times the pause of the overlay. The timer also runs after the
// landing and without a building to move, so the pause ends in every case.
void StateMap::animatePointer() {
  dropTimer += FrameMs;
  Gplay::Area* a = area(Int(currentPage));
  if (!landed && a && Int(pageAreaLevel) < a->levels.count) {
    ObjStatic& building = a->levels[pageAreaLevel].building;
    Vec p = building.position;
    p.y -= DROP_SPEED * FrameDelta;
    // A step may carry the building below its place; setting dropPos itself makes it rest at the
    // exact height.
    if (p.y <= dropPos.y) {
      building.setPosition(dropPos);
      float& shake = Game().camera.shakeIntensity[2];
      // Adds to any shake still under way and holds the sum within 0 to 1: 0.7 becomes 1, not 1.2.
      shake += 0.5f;
      if (shake < 0) shake = 0;
      if (shake > 1) shake = 1;
      landed = 1;
    } else {
      building.setPosition(p);
    }
  }
  // Ending the drop lets update handle the buttons again and draw show the overlay.
  if (dropTimer >= DROP_MS) dropping = 0;
}

// ---------------------------------------------------------------- drawing

void StateMap::drawStrips() {
  const Sprite& tile = mapSprites[0];
  const float W = D.w, H = D.h, w0 = tile.screenWidth(), h0 = tile.screenHeight();
  // A tile without width would divide by zero in the count below.
  if (w0 <= 0) return;
  // Rounded down after adding one, so the row reaches the right edge: a half width of 1.6 and
  // tiles of 0.5 give 7 tiles, 3.5 wide for a screen of 3.2.
  const Int n = Int(2 * W / w0 + 1);
  Sprite s = tile;
  for (Int k = 0; k < n; k++) {
    const float x = 0.5f * w0 - W + float(k) * w0;
    Place(s, x, H - 0.5f * h0);
    s.draw();
    Place(s, x, 0.5f * h0 - H);
    s.draw();
  }
}

void StateMap::drawAreaButtons() {
  const Gplay::Area* a = area(Int(currentPage));
  float x = 0.5f - D.w;
  const float y = D.h - 0.5f * mapSprites[0].screenHeight();
  const Int L = Int(pageAreaLevel) > 2 ? 2 : Int(pageAreaLevel);
  // Last button drawn with its open picture. An active area at level 0 shows 0 and 1 open and 2
  // locked, with the badge on 0 alone.
  const Int n = pageAreaActive && L < 2 ? L + 1 : L;
  for (Int i = 0; i <= n; i++) {
    Sprite& b = upgradeIcons[i];
    // Drawing also lays the buttons out: the mouse tests in updateAreaPanel use the positions set
    // here.
    Place(b, x, y);
    Place(upgradeIcons[i + 3], x, y);
    b.draw();
    if (i <= L && pageAreaActive) {
      // One badge sprite serves all owned levels, moved and drawn again for each.
      Sprite& badge = upgradeIcons[30];
      Place(badge, x + 0.2f * b.screenWidth(), y - 0.2f * b.screenHeight());
      badge.draw();
    }
    x += 1.1f * b.screenWidth();
  }
  for (Int i = n + 1; i <= 2; i++) {
    Place(upgradeIcons[i], x, y);
    Place(upgradeIcons[i + 3], x, y);
    upgradeIcons[i + 3].draw();
    x += 1.1f * upgradeIcons[i].screenWidth();
  }
  const Int task = taskIndex();
  if (task >= 6) {
    x += upgradeIcons[0].screenWidth();
    Place(upgradeIcons[6], x, y);
    Place(upgradeIcons[7], x, y);
    upgradeIcons[6].draw();
  }
  if (task >= 7) {
    x += upgradeIcons[6].screenWidth();
    Place(upgradeIcons[8], x, y);
    Place(upgradeIcons[9], x, y);
    const Bool service = a && (a->assistant.feeds || a->assistant.plantCare);
    upgradeIcons[service ? 8 : 9].draw();
  }
}

void StateMap::drawUpgradeButtons() {
  float x = 0.5f - D.w;
  const float y = D.h - 0.5f * mapSprites[0].screenHeight();
  // The last open boat picture is the one for sale, or the owned one at step 2, where no further
  // boat exists.
  const UInt n = boatStep < 2 ? boatStep + 1 : boatStep;
  for (UInt k = 0; k <= 2; k++) {
    Sprite& b = upgradeIcons[15 + k];
    Place(b, x, y);
    Place(upgradeIcons[18 + k], x, y);
    (k <= n ? b : upgradeIcons[18 + k]).draw();
    x += 1.1f * b.screenWidth();
  }
  const Int task = taskIndex();
  for (Int b = 0; b < 3 && task >= 3 + b; b++) {
    // Moves on by the width of the building before this one; the first needs no move because the
    // boat loop already stepped past its last button.
    if (b > 0) x += 1.1f * upgradeIcons[20 + b].screenWidth();
    Place(upgradeIcons[21 + b], x, y);
    upgradeIcons[21 + b].draw();
  }
}

void StateMap::drawCash() {
  Sprite& icon = upgradeIcons[11];
  Place(icon, D.w - 0.5f, D.h - 0.5f * mapSprites[0].screenHeight());
  // The amount begins right of the coins and ends inside the screen (a long one moves both
  // to the left), on a dark plate of its own so that it reads on the strip.
  const Str text = Amount(cash);
  const float tw = cashStyle.textWidth(text), iw = icon.screenWidth(), gap = 0.02f;
  // How far the plate would pass the margin. With a half width of 1.6, the icon 0.2 wide at 1.1
  // and text 0.5 wide, the excess is 0.16: the icon moves to 0.94 and the plate ends at 1.58.
  const float over = icon.x + 0.5f * iw + 2 * gap + tw - (D.w - gap);
  if (over > 0) icon.x -= over;
  icon.draw();
  const float left = icon.x + 0.5f * iw + gap, hh = 0.6f * cashStyle.size.y;
  Rect(left, icon.y - hh, left + tw + gap, icon.y + hh).draw(Color(20, 12, 4, 200), true);
  cashStyle.draw(left + 0.5f * (tw + gap), icon.y, text.data);
}

void StateMap::drawTaskBar() {
  const float y = 0.5f * mapSprites[0].screenHeight() - D.h;
  Sprite &back = upgradeIcons[12], &fill = upgradeIcons[13], &frame = upgradeIcons[14];
  const float w12 = back.screenWidth();
  Place(back, 0, y);
  // Lines up the left edges of fill and back, so the bar grows to the right: a fill 0.5 wide in a
  // back 2 wide is centred at -0.75.
  Place(fill, -0.5f * w12 + 0.5f * fill.screenWidth(), y);
  Place(frame, 0, y);
  Sprite &left = mapSprites[3], &right = mapSprites[4];
  left.scaleX = left.scaleY = right.scaleX = right.scaleY = 0.5f;
  Place(left, -0.5f * w12 - 0.2f * left.screenWidth(), y);
  Place(right, 0.5f * w12 + 0.2f * right.screenWidth(), y);
  back.draw();
  fill.draw();
  frame.draw();
  left.draw();
  right.draw();
}

void StateMap::draw() {
  // The park is drawn first, through render, and the overlay goes on top; during a drop the park
  // is all that shows.
  TheRenderer(render);
  if (dropping) return;
  drawStrips();
  upgradeIcons[10].draw();
  if (pageKind == 0)
    drawAreaButtons();
  else
    drawUpgradeButtons();
  mapSprites[1].draw();
  mapSprites[2].draw();
  drawCash();
  drawTaskBar();
  MapPanel& p = mapPanel;
  // A panel that is closing is no longer visible but still fading, so the fade states are tested
  // too; otherwise it would vanish at once.
  if (p.visible || !p.panel.alphaDone || !p.messagePanel.alphaDone) {
    if (p.messageMode)
      p.drawTexts();
    else
      p.draw();
  }
}

void StateMap::render() {
  Gplay::World& w = World();
  // The renderer is given this function and the current pass decides what it does: cast shadows or
  // submit the models. An object added to the park needs an entry in both passes.
  switch (TheRenderer.pass) {
    case RENDER_SHADOW:
      if (!Settings.shadows) return;
      for (Int i = 0; i < w.areas.count; i++) {
        Gplay::Area& a = w.areas[i];
        if (!a.active) continue;
        a.harbour.drawShadow();
        a.well.drawShadow();
        // An active area may have no level object, so the pointer is tested before its building is
        // used.
        if (Gplay::AreaLevel* l = a.level()) l->building.drawShadow();
      }
      if (w.boat.placed) DrawModelShadow(w.boat.body);
      if (w.souvenirsBuilt) w.souvenirs.drawShadow();
      if (w.bar.built) w.bar.building.drawShadow();
      if (w.vet.bought) {
        w.vet.building.drawShadow();
        DrawModelShadow(w.vet.person);
      }
      for (Int i = 0; i < w.scenery.count; i++) w.scenery[i].drawShadow();
      break;
    case RENDER_COLLECT:
      for (Int i = 0; i < w.scenery.count; i++) w.scenery[i].draw();
      for (Int i = 0; i < w.areas.count; i++) {
        Gplay::Area& a = w.areas[i];
        if (!a.active) continue;
        if (Gplay::AreaLevel* l = a.level()) l->building.draw();
        a.harbour.draw();
        a.well.draw();
      }
      w.harbour.draw();
      if (w.boat.placed) DrawModel(w.boat.body);
      if (w.souvenirsBuilt) w.souvenirs.draw();
      if (w.bar.built) w.bar.building.draw();
      if (w.vet.bought) w.vet.building.draw();
      break;
    default: break;
  }
}

}  // namespace SVGame
