#pragma once

// The worker an area can hire: it tends plants and, with the feeding service, feeds animals.

#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Animal;
class Area;
class AreaSector;
class Plant;

class Assistant {
 public:
  ObjAnim body;
  Area* area = nullptr;
  AreaSector* plantSector = nullptr;
  AreaSector* animalSector = nullptr;
  OE::Byte hired = 0;
  OE::Byte plantCare = 0;
  OE::Byte feeds = 0;
  OE::Vec home{0, 0, 0};
  OE::Vec homeRotation{0, 0, 0};
  OE::Vec cellOffset{0, 0, 0};
  Path path;
  OE::Int state = 0;    // 0 start .. 5 walking back
  OE::Int lastJob = 0;  // 0 none, 1 plant, 2 animal
  OE::UInt timer = 0;
  OE::Int targetPlant = -1;
  OE::Int targetAnimal = -1;

  virtual ~Assistant() = default;

  // The handler of the current state (the area advances the body's animation first).
  void runState();
  void startWalk();  // 0
  void idle();       // 1
  void walkTo();     // 2
  void work();       // 3
  void finish();     // 4
  void walkBack();   // 5

  // Takes work of the kind (1 plants, 2 animals) when there is some.
  OE::Bool findWork(OE::Int kind);
  // Turns towards the plant sector's last spot point plus the offset.
  void faceTarget();
  // Own position twice, then the target plant's spot point plus the offset twice.
  void buildPathTo(OE::Byte reset);
  // Own position twice, home twice, from the start.
  void buildPathBack();
  // The save reader's re-entry after the saved fields are back.
  void restoreState();

 private:
  Plant* plant() const;
  Animal* animal() const;
};

}  // namespace SVGame::Gplay
