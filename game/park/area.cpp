/*
 * Holds one area of the park together and passes updates, drawing and shadows on to its current
 * level's sectors, its assistant, parrot and hyena. Plants and animals live in the sectors of a
 * level, so upgrade() copies them into the next level before making it current. applyLevel() must
 * follow any change of level, because the assistant keeps pointers to the sectors and the outside
 * limit depends on the level.
 */
#include "game/park/area.h"

#include "engine/mesh/mesh.h"

namespace SVGame::Gplay {

Area::Area() { link(); }

Area::~Area() { clear(); }

// The three helpers reach their area through these pointers, so the methods that run or reset them
// call this first.
void Area::link() {
  parrot.area = this;
  hyena.area = this;
  assistant.area = this;
}

void Area::clear() {
  harbour.releaseMesh();
  name.clear();
  animalTemplates.clear();
  plantTemplates.clear();
  levels.clear();
  replantPrice = 0;
  waterPrice = 0;
}

OE::Int Area::levelValue(OE::Int lvl) const { return OutsideLimit(index, lvl); }

// An area of 7 animals allows 4, 5 and then 7 outside at levels 0, 1 and 2; one of 5 allows 3, 4
// and 5.
OE::Int Area::OutsideLimit(OE::Int area, OE::Int lvl) {
  if (area < 0 || area >= AREA_NONE) return 0;
  const OE::Int t = AREA_ANIMALS[area];
  if (lvl == 0) return t / 2 + 1;
  if (lvl == 1) return t / 2 + 2;
  return t;
}

void Area::applyLevel() {
  link();
  if (index >= 0 && index < AREA_NONE) AnimalsOutsideLimit[index] = levelValue(currentLevel);
  assistant.plantSector = plantSector();
  assistant.animalSector = animalSector();
  // Takes whatever rotation the body has at this moment as the one to return to.
  assistant.homeRotation = assistant.body.rotation;
}

namespace {

// Out of the enclosure: neither inside nor walking back.
OE::Bool CountsOutside(const Animal& a) { return a.state != 0 && a.state != 3; }

}  // namespace

// Splits the herd by index, not by who left first. With 7 animals, basic is 4, so indices 0 to 4
// are counted here and 5 and 6 in countOutsideTop().
OE::Int Area::countOutsideBasic() const {
  const AreaSector* s = animalSector();
  if (!s || index < 0 || index >= AREA_NONE) return 0;
  const OE::Int basic = AREA_ANIMALS[index] / 2 + 1;
  OE::Int n = 0;
  for (OE::Int u = 0; u < s->animals.count && u <= basic; u++) n += CountsOutside(s->animals[u]);
  return n;
}

OE::Int Area::countOutsideTop() const {
  const AreaSector* s = animalSector();
  if (!s || index < 0 || index >= AREA_NONE) return 0;
  const OE::Int basic = AREA_ANIMALS[index] / 2 + 1;
  OE::Int n = 0;
  for (OE::Int u = basic + 1; u < s->animals.count; u++) n += CountsOutside(s->animals[u]);
  return n;
}

OE::Int Area::activeAnimals() const {
  const AreaSector* s = animalSector();
  OE::Int n = 0;
  if (s)
    for (OE::Int u = 0; u < s->animals.count; u++) n += s->animals[u].state == 1 || s->animals[u].state == 2;
  return n;
}

// The answer is remembered until reset(). State 3 ends when the animal is home, so a return is
// noticed only if this is called during the walk.
OE::Bool Area::animalWentBack() {
  if (wentBack) return true;
  if (const AreaSector* s = animalSector()) {
    for (OE::Int u = 0; u < s->animals.count; u++) {
      if (s->animals[u].state == 3) {
        wentBack = 1;
        return true;
      }
    }
  }
  return false;
}

// The first call only activates the area; later ones move it up a level. A false from the final
// load comes after the level has already changed.
OE::Bool Area::upgrade() {
  link();
  if (!active) {
    active = 1;
  } else {
    AreaLevel* cur = level();
    AreaLevel* next = currentLevel + 1 < levels.count ? &levels[currentLevel + 1] : nullptr;
    if (!cur || !next) return false;
    AreaSector* curPlants = cur->plantSector();
    AreaSector* curAnimals = cur->animalSector();
    AreaSector* nextPlants = next->plantSector();
    AreaSector* nextAnimals = next->animalSector();
    const OE::Int plants = curPlants ? curPlants->plants.count : 0;
    const OE::Int animals = curAnimals ? curAnimals->animals.count : 0;
    const OE::Int paths = curAnimals ? curAnimals->outsidePaths.count : 0;
    // Checked before anything is moved, so a refusal leaves both levels as they were. It also
    // guarantees that a next sector exists wherever there is something to copy.
    if (plants > (nextPlants ? nextPlants->plants.count : 0) ||
        animals > (nextAnimals ? nextAnimals->animals.count : 0) ||
        paths > (nextAnimals ? nextAnimals->outsidePaths.count : 0))
      return false;

    cur->building.releaseMesh();
    for (OE::Int i = 0; i < plants; i++) nextPlants->plants[i].copyFrom(curPlants->plants[i]);
    for (OE::Int i = 0; i < animals; i++) {
      Animal& a = nextAnimals->animals[i];
      a.copyFrom(curAnimals->animals[i]);
      // copyFrom() leaves these links out, since the old ones lead into the previous level's
      // sector.
      a.sectorAnimals = &nextAnimals->animals;
      a.outsidePaths = &nextAnimals->outsidePaths;
    }
    if (nextAnimals)
      for (OE::Int u = 0; u < nextAnimals->outsidePaths.count; u++)
        nextAnimals->outsidePaths[u].occupied = u < paths ? curAnimals->outsidePaths[u].occupied : 0;
    currentLevel++;
    applyLevel();
  }
  AreaLevel* now = level();
  return now && now->building.load(now->building.name);
}

void Area::reset() {
  link();
  if (AreaLevel* l = level())
    for (OE::Int i = 0; i < l->sectors.count; i++) l->sectors[i].clear();
  hyena.reset();
  parrot.reset();
  wentBack = 0;
}

void Area::update() {
  if (!active || index == AREA_NONE) return;
  link();
  if (AreaLevel* l = level())
    for (OE::Int i = 0; i < l->sectors.count; i++) l->sectors[i].update();
  if (assistant.hired) {
    assistant.body.update();
    assistant.runState();
  }
  parrot.update();
  hyena.update();
}

void Area::draw() {
  if (!active || index == AREA_NONE) return;
  if (AreaLevel* l = level()) {
    l->building.draw();
    for (OE::Int i = 0; i < l->sectors.count; i++) l->sectors[i].draw();
  }
  harbour.draw();
  if (assistant.hired) DrawModel(assistant.body);
  if (parrot.state != 0) DrawModel(parrot.body);
  DrawModel(hyena.body);
  well.draw();
}

void Area::drawIcons() {
  if (!active || index == AREA_NONE) return;
  if (AreaLevel* l = level())
    for (OE::Int i = 0; i < l->sectors.count; i++) l->sectors[i].drawIcons();
  // An icon is still drawn after its visitor has gone, until its closing fade has finished.
  if (hyena.active || !hyena.icon.alphaDone) hyena.icon.draw();
  if (parrot.visiting || !parrot.icon.brightnessDone) parrot.icon.draw();
}

// Without full, only the building, harbour and well cast shadows; the sectors, assistant and hyena
// are left out.
void Area::drawShadows(OE::Bool full) {
  if (!active) return;
  AreaLevel* l = level();
  if (l) l->building.drawShadow();
  if (full) {
    if (l)
      for (OE::Int i = 0; i < l->sectors.count; i++) l->sectors[i].drawShadows();
    if (assistant.hired) DrawModelShadow(assistant.body);
    DrawModelShadow(hyena.body);
  }
  harbour.drawShadow();
  well.drawShadow();
}

// Plants in state 2 do not count. Animal::waitInside() asks this before claiming a route, so
// animals without one stay in when no plant is left.
OE::Bool Area::hasLivingPlant() const {
  if (const AreaSector* s = plantSector())
    for (OE::Int i = 0; i < s->plants.count; i++)
      if (s->plants[i].state != 2) return true;
  return false;
}

void Area::setParrotOnPlant(OE::Int i, OE::Byte on) {
  AreaSector* s = plantSector();
  if (s && i >= 0 && i < s->plants.count) s->plants[i].parrotOn = on;
}

OE::Vec Area::plantPosition(OE::Int i) const {
  const AreaSector* s = plantSector();
  if (!s || i < 0 || i >= s->plants.count) return OE::Vec(0, 0, 0);
  const ObjStatic* m = s->plants[i].currentModel();
  return m ? m->position : OE::Vec(0, 0, 0);
}

// The box is the mesh's own, with no plant position added; a bad index or a missing mesh gives an
// empty box at the origin.
OE::Box Area::plantMeshBox(OE::Int i) const {
  const AreaSector* s = plantSector();
  if (!s || i < 0 || i >= s->plants.count) return OE::Box(OE::Vec(0, 0, 0), OE::Vec(0, 0, 0));
  const ObjStatic* m = s->plants[i].currentModel();
  return m && m->mesh ? m->mesh->box : OE::Box(OE::Vec(0, 0, 0), OE::Vec(0, 0, 0));
}

// A hyena in state 3 no longer counts, even while it is active.
OE::Bool Area::busy() const { return (hyena.active && hyena.state != 3) || parrot.visiting; }

}  // namespace SVGame::Gplay
