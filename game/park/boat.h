#pragma once

// The park's tourist boat: its model of the current level, its route with the stop points of
// the areas, the seats with the areas their passengers asked for, and its sailing flags.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/render/particles.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

constexpr OE::Int BOAT_SEATS = 4;

class Boat {
 public:
  ObjAnim body;
  Path route;
  OE::_Memc<OE::Int> stopPoints;  // route point of each area's stop
  OE::Particles wake;
  OE::UInt seatCount = 2;
  OE::Byte seatTaken[BOAT_SEATS] = {0, 0, 0, 0};
  OE::Int seatStop[BOAT_SEATS] = {-1, -1, -1, -1};
  OE::Byte unloading = 0;
  OE::Int stop = -1;  // 0..4 an area, 5 the harbour, -1 none
  OE::Byte docked = 0;
  OE::Byte atStart = 1;
  OE::Byte moving = 0;
  OE::Int level = 1;
  OE::Byte braking = 0;
  OE::Byte accelerating = 0;
  float speed = 0;
  float volume = 0;
  OE::Int soundSlot = 33;
  // Set once the world has put the boat on its route; the world draws only a placed boat.
  OE::Byte placed = 0;

  Boat() = default;
  virtual ~Boat() = default;
  Boat(const Boat&) = delete;
  Boat& operator=(const Boat&) = delete;

  // Level start: seats free, no stop, waiting at the route's first point, quiet.
  void reset();
  // Stand-in: sailing, stops and sounds come with the boat's own behaviour.
  void update();
  // Stand-in: only takes the level (false outside 1 to 3); the level's model, seats and
  // animation come with the boat's own behaviour.
  OE::Bool setLevel(OE::Int l);
};

}  // namespace SVGame::Gplay
