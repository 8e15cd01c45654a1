#pragma once

// The worker an area can hire: it tends plants and, with the feeding service, feeds animals.

#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Area;
class AreaSector;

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

  // Stand-in: the handler of the current state comes with the assistant's own behaviour.
  void runState();
};

}  // namespace SVGame::Gplay
