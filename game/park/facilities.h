#pragma once

// The park's bought facilities with people in them: the bar with its drink icon and the vet
// with its building, its person and the bubble the player clicks.

#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/frame/sprite.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Boat;
class World;

class Bar {
 public:
  OE::Byte built = 0;
  ObjStatic building;
  Sprite icon;
  OE::UInt timer = 0;  // ms since the last drink was served
  OE::Byte ready = 0;
  OE::Byte carried = 0;
  OE::Byte hover = 0;
  OE::Byte served = 0;
  OE::Byte hold = 0;
  OE::Vec2 grabOffset{0, 0};

  virtual ~Bar() = default;

  // The carried drink handed over: it fades away and the next one is prepared.
  void serve();
  // Not built, no drink; the building's own mesh and the icon's image released.
  void reset();
  // A drink 5 s after the last one was served; hover, pick-up and drop by click.
  void update();
};

constexpr float VET_HOME_X = 20, VET_HOME_Y = 0.3f, VET_HOME_Z = -320;
constexpr float VET_HOME_YAW = -2.2f;

class Vet {
 public:
  OE::Byte bought = 0;
  ObjStatic building;
  ObjAnim person;
  Sprite icon;
  OE::Int state = 0;
  OE::Int leaveStep = 0;
  OE::Vec home{VET_HOME_X, VET_HOME_Y, VET_HOME_Z};
  OE::Vec homeRotation{0, VET_HOME_YAW, 0};
  Path path;
  OE::Byte hover = 0;
  Boat* boat = nullptr;
  OE::Int seat = -1;
  OE::Int target = 5;
  OE::Int searchFrom = 5;
  OE::Byte hold = 0;
  // The park it works in (its areas and tourists); set by the world.
  World* world = nullptr;

  virtual ~Vet() = default;

  // Level change: waiting at home to be called again; the boat link stays.
  void reset();
  // When bought: the person's clip, the icon's fades, then the state's step.
  void update();
  // From searchFrom down to 0, the first area with a sick animal; -1 when none.
  OE::Int targetAnimal() const;
  // The treatment at the boat's stop, or the seat given up on the way home.
  void treat();
  // The seated vet kept on its seat of the moving boat.
  void followSeat();
  // The save reader's re-entry once the saved fields are back: the path and clip of the
  // saved state.
  void restoreState();

  void buildPathToBoat();
  void buildPathIntoBoat();
  void buildPathOntoSeat();
  void buildPathToMirrorSeat();
  void buildPathOffBoat();
  void buildPathAway();
  void buildPathHome();

 private:
  void walk(OE::Bool turn);
  void placeIcon();
  void showIcon();
  void freeSeat();
  void atHome();
  void ride();
  void leaveBoat();
};

}  // namespace SVGame::Gplay
