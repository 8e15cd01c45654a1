#include "game/park/pests.h"

#include "game/park/area.h"

namespace SVGame::Gplay {

void HideAtOnce(Sprite& s) {
  s.alpha = 0;
  s.color.a = 0;
  s.fadingIn = s.fadingOut = false;
  s.alphaDone = true;
}

void Parrot::reset() {
  state = 0;
  if (area) area->setParrotOnPlant(targetPlant, 0);
  targetPlant = -1;
  clicks = 0;
  visiting = holdClick = 0;
  hover = 0;
  timer = 0;
  body.setPosition(OE::Vec(0, PARROT_PARK_Y, 0));
  body.setScale(OE::Vec(2, 2, 2));
  HideAtOnce(icon);
}

void Parrot::update() {}

void Hyena::reset() {
  state = 0;
  active = 0;
  timer = 0;
  clicks = 0;
  chased = 0;
  hover = 0;
  holdStart = holdVisit = 0;
  targetAnimal = -1;
  HideAtOnce(icon);
  body.setPosition(OE::Vec(0, HYENA_PARK_Y, 0));
}

void Hyena::update() {}

}  // namespace SVGame::Gplay
