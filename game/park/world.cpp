#include "game/park/world.h"

#include "engine/math/random.h"
#include "game/park/park_lists.h"
#include "engine/render/water.h"

namespace SVGame::Gplay {

void World::init() {
  for (OE::Int i = 0; i < WORLD_TOURISTS; i++) {
    Tourist& t = tourists.add(Tourist());
    t.index = i;
    t.world = this;
    if (HumanModels.count > 0) t.body = HumanModels[OE::Int(OE::SharedRandom(HumanModels.count))];
    t.placeAtStart();
  }

  boat.placed = 0;
  const OE::Vec start = boat.route.evaluate(0);
  boat.body.position = start;
  if (boat.body.object) boat.body.object->setPosition(start);
  boat.placed = 1;

  buildDuckPaths();
  buildFishPaths();

  queueOrigin = OE::Vec(QUEUE_ORIGIN_X, QUEUE_ORIGIN_Y, QUEUE_ORIGIN_Z);
  harbour.setPosition(OE::Vec(HARBOUR_X, HARBOUR_Y, HARBOUR_Z));
  harbour.setRotation(OE::Vec(0, HARBOUR_YAW, 0));
}

void World::update() {
  OE::WaterMtrlDefault.scroll(OE::Vec2(WATER_FLOW, WATER_FLOW));
  for (OE::Int i = 0; i < areas.count; i++) areas[i].update();
  boat.update();
  bar.update();
  vet.update();
  for (OE::Int i = 0; i < tourists.count; i++) tourists[i].update();
  updateDucks();
  updateFish();
}

void World::draw() {
  for (OE::Int i = 0; i < scenery.count; i++) scenery[i].draw();
  for (OE::Int i = 0; i < areas.count; i++) areas[i].draw();
  for (OE::Int i = 0; i < tourists.count; i++)
    if (tourists[i].state != 0) DrawModel(tourists[i].body);
  if (boat.placed) DrawModel(boat.body);
  if (bar.built) bar.building.draw();
  if (souvenirsBuilt) souvenirs.draw();
  if (vet.bought) {
    vet.building.draw();
    DrawModel(vet.person);
  }
  harbour.draw();
  drawDucks();
  drawFish();
}

void World::drawShadows() {
  for (OE::Int i = 0; i < areas.count; i++) areas[i].drawShadows(true);
  for (OE::Int i = 0; i < scenery.count; i++) scenery[i].drawShadow();
  for (OE::Int i = 0; i < tourists.count; i++)
    if (tourists[i].state != 0) DrawModelShadow(tourists[i].body);
  if (boat.placed) DrawModelShadow(boat.body);
  if (bar.built) bar.building.drawShadow();
  if (souvenirsBuilt) souvenirs.drawShadow();
  if (vet.bought) {
    vet.building.drawShadow();
    DrawModelShadow(vet.person);
  }
  harbour.drawShadow();
}

void World::drawIcons() {
  for (OE::Int i = 0; i < areas.count; i++) areas[i].drawIcons();
  for (OE::Int i = 0; i < tourists.count; i++) {
    Tourist& t = tourists[i];
    if (t.state < 2 || t.state > 11) continue;
    t.moodBubble.draw();
    t.moodFace.draw();
    DrawProgressBar(t.queueBar);
    if (t.wish >= 0 && t.wish <= 5) {
      t.wishBubble.draw();
      t.wishIcon.draw();
    }
  }
  if (bar.built && (bar.ready || !bar.icon.alphaDone)) bar.icon.draw();
  if (vet.bought) vet.icon.draw();
}

void World::nextLevel() {
  for (OE::Int i = 0; i < areas.count; i++) areas[i].reset();
  for (OE::Int i = 0; i < tourists.count; i++) tourists[i].placeAtStart();
  boat.reset();
  bar.timer = 0;
  bar.ready = bar.carried = bar.hover = bar.served = bar.hold = 0;
  vet.reset();
}

void World::clear() {
  scenery.clear();
  for (OE::Int i = 0; i < WORLD_DUCKS; i++) {
    ducks[i].releaseMesh();
    duckPaths[i].clear();
  }
  for (OE::Int i = 0; i < WORLD_FISH; i++) {
    fish[i].releaseMesh();
    fishPaths[i].clear();
  }
  harbour.releaseMesh();
  areas.clear();
  tourists.clear();
  TouristIcons.clear();
  HumanModels.clear();
  boat.reset();
  boat.route.clear();
  boat.stopPoints.clear();
  boat.wake.del();
  vet.reset();
  vet.bought = 0;
  vet.building.releaseMesh();
  vet.person.release();
  bar.reset();
  souvenirs.releaseMesh();
  souvenirsBuilt = 0;
  AnimalIcons.clear();
  PlantIcons.clear();
  GfxFruits.clear();
}

void World::buildDuckPaths() {}
void World::buildFishPaths() {}
void World::updateDucks() {}
void World::updateFish() {}
void World::drawDucks() {}
void World::drawFish() {}

}  // namespace SVGame::Gplay
