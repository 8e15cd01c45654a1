#pragma once

// The two pests of every area: the parrot that raids plants and the hyena that scares outside
// animals back in.

#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/frame/sprite.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Area;

// Where the parrot waits and the hyena is parked between visits.
constexpr float PARROT_PARK_Y = 150;
constexpr float HYENA_PARK_Y = 200;

class Parrot {
 public:
  Area* area = nullptr;
  ObjAnim body;
  OE::Int state = 0;  // 0 waiting, 1 flying in, 2 perched, 3 flying off
  OE::UInt waitLimit = 0;
  OE::UInt timer = 0;
  OE::Int targetPlant = -1;
  OE::Vec flyTarget{0, 0, 0};
  OE::UInt clicks = 0;
  OE::Byte visiting = 0;
  OE::Byte holdClick = 0, holdEat = 0, holdStart = 0;
  Sprite icon;
  OE::Byte hover = 0;

  virtual ~Parrot() = default;

  // Area reset: waiting above the park, off its plant, bubble hidden.
  void reset();
  // Stand-in: the parrot's visits come with its own behaviour.
  void update();
};

class Hyena {
 public:
  Area* area = nullptr;
  ObjAnim body;
  OE::Int state = 0;  // 0 waiting, 1 arriving, 2 visiting, 3 leaving
  OE::Byte active = 0;
  OE::UInt waitLimit = 0;
  OE::UInt timer = 0;
  OE::Int targetAnimal = -1;
  Path path;
  OE::UInt clicks = 0;
  OE::Byte chased = 0;
  Sprite icon;
  OE::Byte hover = 0;
  OE::Byte holdStart = 0, holdVisit = 0;

  virtual ~Hyena() = default;

  // Area reset: waiting, parked above the park with its bubble hidden at once.
  void reset();
  // Stand-in: the hyena's visits come with its own behaviour.
  void update();
};

// A sprite hidden at once: alpha 0 and no fade running.
void HideAtOnce(Sprite& s);

}  // namespace SVGame::Gplay
