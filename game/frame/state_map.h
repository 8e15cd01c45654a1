#pragma once

// The map screen between two tasks: the park seen from the game camera flying from area to
// area, an overlay with a page of buttons for each area that may be visited and one for the
// park, the cash, the task bar and the map panel that sells the page's upgrades. A bought area
// level drops into place with a camera shake.

#include "engine/app/state.h"
#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "engine/math/vec.h"
#include "game/frame/map_panel.h"
#include "game/frame/sprite.h"

namespace SVGame {

class StateGame;
namespace Gplay {
class Area;
}

class StateMap {
 public:
  static constexpr OE::Int AREAS = 5;
  static constexpr OE::UInt PARK_PAGE = 5;
  static constexpr OE::Int MAP_SPRITES = 5;     // pictures "Desc/MapSprites.dat" must hold
  static constexpr OE::Int UPGRADE_ICONS = 31;  // pictures "Desc/MapUpgradesIcons.dat" must hold
  static constexpr OE::Int ASSISTANT_PRICE = 500, FEEDING_PRICE = 600;
  static constexpr OE::Int BOAT_PRICE[2] = {4000, 10000};
  static constexpr OE::Int BUILDING_PRICE[3] = {4000, 8000, 10000};  // stall, bar, vet
  static constexpr float DROP_HEIGHT = 100;  // units
  static constexpr float DROP_SPEED = 400;   // units per second
  static constexpr OE::UInt DROP_MS = 2000;  // the overlay's absence after a purchase
  static constexpr OE::Int CLICK_SOUND = 10, BUY_SOUND = 12, DROP_SOUND = 22;

  OE::State state;
  StateGame* game = nullptr;
  OE::_Memc<Sprite> mapSprites;    // 0 strip tile, 1 and 2 arrows, 3 and 4 task bar ends
  OE::_Memc<Sprite> photos;        // loaded, not drawn
  OE::Int pageKind = 0;            // 0 area page, 1 park page
  OE::UInt currentPage = 0;        // area 0 to 4, 5 the park
  OE::Byte pageAreaActive = 0;
  OE::UInt pageAreaLevel = 0;
  OE::_Memc<Sprite> upgradeIcons;  // buttons, looks, panel pieces
  OE::UInt boatStep = 0;           // the boat's level minus 1
  OE::Byte dropping = 0;
  OE::Vec dropPos{0, 0, 0};
  OE::Byte landed = 0;
  OE::UInt dropTimer = 0;  // ms
  OE::Int action = 0;      // the offer in the panel, 1 to 7
  // The player's cash during the visit, signed as the player's is: a task may leave it
  // negative, which buys nothing.
  OE::Int cash = 0;
  OE::TextStyle textStyle;  // the HUD's cash-change style; the panel's styles start from it
  OE::TextStyle cashStyle;  // the cash amount: light and unshaded on its dark plate
  float taskProgress = 0;
  OE::Byte started = 0;  // the buttons were handled once under the hint message
  MapPanel mapPanel;
  OE::Byte boughtThisVisit[AREAS] = {0, 0, 0, 0, 0};

  StateMap();
  virtual ~StateMap();

  StateMap(const StateMap&) = delete;
  StateMap& operator=(const StateMap&) = delete;

  static OE::Bool stateInit();
  static void stateShut();
  static OE::Bool stateUpdate();
  static void stateDraw();

  OE::Bool init();
  OE::Bool update();
  void draw();
  void shut();

  void updatePaging();
  OE::UInt nextArea();
  OE::UInt prevArea();
  void updateBackButton();
  void updateAreaPanel();
  void updateUpgradePanel();
  void drawAreaInfo();
  void buyUpgrade();
  void animatePointer();
  void drawStrips();
  void drawAreaButtons();
  void drawUpgradeButtons();
  void drawCash();
  void drawTaskBar();
  static void render();

  // The area of the park world at index i; null when the world lacks it.
  Gplay::Area* area(OE::Int i) const;
  // The area is active, or its number is listed in the current task's available areas.
  OE::Bool mayVisit(OE::Int i) const;
  // The player's current task index.
  OE::Int taskIndex() const;

 private:
  static StateMap* self;
  // Starts tutorial page p for a bought building.
  void startTutorialPage(OE::Int p);
};

extern StateMap MapScreen;

}  // namespace SVGame
