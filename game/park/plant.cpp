#include "game/park/plant.h"

#include "engine/math/random.h"

namespace SVGame::Gplay {

namespace {

OE::UInt RandomWait(const PlantState& r) { return OE::UInt(OE::SharedRandom(r.minTime, r.maxTime)); }

}  // namespace

Plant::Plant() {
  bar.visible = 1;
  bar.size = OE::Vec2(0.06f, 0.01f);
  bar.border = 0.001f;
  bar.borderColor = bar.fillColor = OE::Color(212, 170, 0, 255);
}

void Plant::clear() {
  current = nullptr;
  states.clear();
  fruitIcon.image = nullptr;
  careIcon.image = nullptr;
  state = 2;
  careNeeded = parrotOn = hasFruit = exhausted = regrowPending = dragged = regrowRunning = flyBack = careHover =
      growing = shrinking = frozen = 0;
  harvestCount = regrowTimer = 0;
}

void Plant::copyFrom(const Plant& o) {
  if (&o == this) return;
  states = o.states;
  state = o.state;
  current = o.current ? &states[OE::Int(o.current - o.states.elements())] : nullptr;
  areaIndex = o.areaIndex;
  careNeeded = o.careNeeded;
  parrotOn = o.parrotOn;
  hasFruit = o.hasFruit;
  exhausted = o.exhausted;
  harvestCount = o.harvestCount;
  regrowPending = o.regrowPending;
  fruitIcon = o.fruitIcon;
  dragged = o.dragged;
  regrowRunning = o.regrowRunning;
  fruitHome = o.fruitHome;
  flyBack = o.flyBack;
  careIcon = o.careIcon;
  careHover = o.careHover;
  regrowTimer = o.regrowTimer;
  growing = o.growing;
  shrinking = o.shrinking;
  bar = o.bar;
  frozen = o.frozen;
}

void Plant::addState(OE::UInt id) {
  for (OE::Int i = 0; i < states.count; i++)
    if (states[i].stage == id) return;
  const OE::Int at = current ? OE::Int(current - states.elements()) : -1;
  states.addNew()->stage = id;
  if (at >= 0) current = &states[at];  // the records may have moved
}

ObjStatic* Plant::addStage(OE::UInt id) {
  for (OE::Int i = 0; i < states.count; i++)
    if (states[i].stage == id) return states[i].meshes.addNew();
  return nullptr;
}

void Plant::pointCurrent() { current = state >= 0 && state < states.count ? &states[state] : nullptr; }

ObjStatic* Plant::currentModel() const {
  if (!current || current->meshes.count == 0) return nullptr;
  const OE::UInt n = OE::UInt(current->meshes.count);
  return &current->meshes[OE::Int(current->stage < n ? current->stage : n - 1)];
}

void Plant::placeStages(const OE::Vec& position) {
  for (OE::Int r = 0; r < states.count; r++)
    for (OE::Int m = 0; m < states[r].meshes.count; m++) states[r].meshes[m].setPosition(position);
}

void Plant::advance() {
  if (states.count < 3) return;  // a plant without its three records cannot grow
  states[0].stage = state == 1 ? states[1].stage : 0;
  state = 0;
  current = &states[0];
  setNeedIcon(0);
  const float a = float(OE::SharedRandom(0, 314)) * 0.01f;
  for (OE::Int r = 0; r < states.count; r++)
    for (OE::Int m = 0; m < states[r].meshes.count; m++) states[r].meshes[m].setRotation(OE::Vec(0, a, 0));
  current->time = RandomWait(*current);
  current->timer = 0;
  if (ObjStatic* model = currentModel()) model->setScale(OE::Vec(0, 0, 0));
  growing = 1;
  fruitIcon.alpha = 0;
  fruitIcon.color.a = 0;
  fruitIcon.fadingIn = fruitIcon.fadingOut = false;
  fruitIcon.alphaDone = true;
}

void Plant::setNeedIcon(OE::Byte on) {
  if (careNeeded == on) return;
  careNeeded = on;
  if (on) {
    careIcon.fadeIn(800, 0, 180);
    careIcon.scaleEaseOut(0, 0.8f, 500);
  } else {
    careIcon.fadeOut(800, -1, 0);
    careIcon.scaleEaseIn(-1, 0, 500);
    careHover = 0;
  }
}

void Plant::showHighlight(OE::Byte on) {
  if (on)
    careIcon.fadeIn(800, -1, 255);
  else
    careIcon.fadeOut(800, -1, 180);
}

void Plant::update() {}

}  // namespace SVGame::Gplay
