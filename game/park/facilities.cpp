#include "game/park/facilities.h"

namespace SVGame::Gplay {

void Bar::serve() {
  if (carried) icon.fadeOut(800, -1, 0);
  carried = 0;
  served = 1;
  timer = 0;
}

void Bar::reset() {
  timer = 0;
  ready = carried = hover = served = hold = 0;
  built = 0;
  building.releaseMesh();
  icon.image = nullptr;
  icon.fadingIn = icon.fadingOut = false;
  icon.alphaDone = true;
  icon.darkening = icon.brightening = false;
  icon.brightnessDone = true;
  icon.growing = icon.shrinking = false;
  icon.scaleDone = true;
  icon.scaleX = icon.scaleY = 1;
  icon.color = OE::Color(255, 255, 255, 255);
}

void Bar::update() {}

void Vet::reset() {
  state = 0;
  leaveStep = 0;
  hover = 0;
  seat = -1;
  target = 5;
  searchFrom = 5;
  hold = 0;
}

void Vet::update() {}

}  // namespace SVGame::Gplay
