#include "game/park/boat.h"

namespace SVGame::Gplay {

void Boat::reset() {
  for (OE::Int i = 0; i < BOAT_SEATS; i++) {
    seatTaken[i] = 0;
    seatStop[i] = -1;
  }
  unloading = 0;
  stop = -1;
  docked = 0;
  atStart = 1;
  moving = 0;
  body.setPosition(route.points.count > 0 ? route.points[0] : OE::Vec(0, 0, 0));
  body.setRotation(OE::Vec(0, 0, 0));
  route.distance = 0;
  route.sampleIndex = 0;
  route.atEnd = 0;
  route.segment = 0;
  volume = 0;
  soundSlot = 33;
}

void Boat::update() {}

OE::Bool Boat::setLevel(OE::Int l) {
  if (l < 1 || l > 3) return false;
  level = l;
  return true;
}

}  // namespace SVGame::Gplay
