#pragma once

// One animal of an area's animal sector: its links, animated body, walk along an outside
// path, hunger and sickness timers and the icons above it.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "game/frame/progress_bar.h"
#include "game/frame/sprite.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Area;
struct OutsidePath;

// Animals per area (species), areas 0 to 4.
constexpr OE::Int AREA_ANIMALS[5] = {7, 5, 5, 5, 6};
// Per area: animals outside now and how many may be out at the current level.
extern OE::Int AnimalsOutside[5];
extern OE::Int AnimalsOutsideLimit[5];

class Animal {
 public:
  Area* area = nullptr;
  OE::Int index = 5;
  OE::Int areaIndex = 0;
  OE::_Memc<Animal>* sectorAnimals = nullptr;
  OE::_Memc<OutsidePath>* outsidePaths = nullptr;
  ObjAnim body;
  OE::Int state = 0;  // 0 inside, 1 walking out, 2 outside, 3 walking back
  OE::Int mood = 2;
  OE::Int pathIndex = -1;
  Path path;
  OE::Byte frozen = 0;
  float speed = 0;
  OE::Byte paused = 0;
  OE::UInt timerLimit = 0;
  OE::UInt timer = 0;
  OE::UInt foodRequests = 0;
  OE::Byte hungerHold = 0;
  OE::Byte justFed = 0;
  Sprite hungerIcon;
  OE::Byte vetFlag = 0;
  OE::Byte sicknessHold = 0;
  OE::UInt sickTimer = 0;
  Sprite vetIcon;
  OE::Byte waitForFood = 0;
  Sprite thirdIcon;
  Sprite fruitIcon;
  Sprite actionIcon;
  ProgressBar timeBar;
  OE::Byte soundToggle = 0;

  Animal();
  virtual ~Animal() = default;
  Animal(const Animal&) = delete;
  Animal& operator=(const Animal&) = delete;

  // Model, path and the five icon images released.
  void clear();
  // Everything but the sector links (null) and the outside paths (kept); the body is loaded
  // again by name.
  void copyFrom(const Animal& other);
  // Unplaced: no area, index 5, no sector links, inside, every timer, counter and flag 0.
  void resetTimers();
  // Back inside with every timer, hold and flag 0, bubbles hidden, the path's progress gone.
  void resetState();
  // Called by the save reader once it has put the saved fields back.
  void restoreState();
  // Once per frame from the sector: bubbles, animation, pause, then the state handler.
  void update();
  // One food request met (the player's fruit or the assistant).
  void feed();
  // Sick now, unless another animal of the sector already is.
  void callVet();
  // The vet's treatment ended.
  void healed();
  // The animal's screen position and the screen radius of its body.
  void projectedCircle(OE::Vec2& position, float& radius) const;
  // The first outside route nobody holds, -1 when none; a different route is copied into the
  // own path with its progress cleared. It does not mark the route.
  OE::Int pickFreePath();
  // Every other animal of the sector still inside waits `AnimalNext` before going on.
  void holdOthers();
  // A hunger wait of the species, both bounds included.
  OE::UInt nextHungerTime() const;
  // The game sound of this animal's idle call.
  OE::Int idleSound() const;

  void waitInside();
  void walkOut();
  void stayOutside();
  void walkBack();

 private:
  void placeBubbles();
  void layOutTimeBar();
  void idleAnimation();
  void fallSick();
  OutsidePath* outsidePath(OE::Int i) const;
};

}  // namespace SVGame::Gplay
