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
// Top speed by level 1 to 3, world units per second.
constexpr float BOAT_TOP_SPEED[3] = {30, 40, 50};
// Seats by level 1 to 3.
constexpr OE::UInt BOAT_SEAT_COUNT[3] = {2, 3, 4};
// Volume of the boat's sounds while it is in view; it changes by 1 per second.
constexpr float BOAT_VOLUME = 0.45f;
// How long the boat takes to turn about from the pier to its dock, seconds.
constexpr float BOAT_TURN_SECONDS = 3;
// Game sound slots of the idle and the engine sound; the slot before either played.
constexpr OE::Int BOAT_IDLE_SOUND = 20, BOAT_ENGINE_SOUND = 21, BOAT_NO_SOUND = 33;

// Where a passenger sits, in the boat's frame, by level 1 to 3 and seat 0 to 3 (rows of
// seats a level does not have stay unused); the level is clamped to 1..3.
OE::Vec BoatSeatOffset(OE::Int level, OE::Int seat);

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
  // Turning about from the pier to its dock once the last passenger has left (the basin is too
  // short to sail on past the dock): the seconds turned so far and the pose it turns from.
  OE::Byte turning = 0;
  float turnTime = 0;
  OE::Vec turnFrom{0, 0, 0};
  float turnFromHeading = 0;

  Boat() = default;
  virtual ~Boat() = default;
  Boat(const Boat&) = delete;
  Boat& operator=(const Boat&) = delete;

  // Level start: seats free, no stop, waiting at the route's first point, quiet.
  void reset();
  // Once per frame: the wake, sailing and braking along the route, arrival, the sounds.
  void update();
  // The level's model (transform kept), seats and animation; false outside 1 to 3.
  OE::Bool setLevel(OE::Int l);
  // Every seat the level has is taken.
  OE::Bool isFull() const;
  // The first free seat of the level taken for a passenger asking for that area; 0 and
  // nothing changed when none is free.
  OE::UInt takeSeat(OE::Int area);
  // Off to the highest requested area, else to the harbour.
  void depart();

  float topSpeed() const;
  // The route point of an area's stop; -1 for the harbour or an area without one.
  OE::Int stopPoint() const;

 private:
  void sail();
  void brake();
  void turnToDock();
  void arrive();
  void updateSound();
};

}  // namespace SVGame::Gplay
