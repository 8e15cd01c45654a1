/*
 * Fills, steps, draws and empties the park. init needs the loaded models and the boat's route,
 * because the tourists' looks and the boat's first position come from them. update then moves the
 * parts, and draw, drawShadows and drawIcons read the state it leaves, with the built and bought
 * flags deciding which facilities appear. Ducks and fish start as point tables, become sampled
 * paths, and are moved by writing each path step into a mesh's transform. nextLevel rewinds the
 * running state, while clear gives back the loaded models and list memory.
 */
#include "game/park/world.h"

#include "engine/math/random.h"
#include "game/frame/settings.h"
#include "game/park/park_lists.h"
#include "engine/render/water.h"

namespace SVGame::Gplay {

// Tourists are appended, so a second call without clear in between would leave twelve of them.
// Index, world and body are set before placeAtStart, which therefore runs on a tourist that
// already knows its place in the list.
void World::init() {
  for (OE::Int i = 0; i < WORLD_TOURISTS; i++) {
    Tourist& t = tourists.add(Tourist());
    t.index = i;
    t.world = this;
    // Assigning a model loads its files again, so two tourists with the same look still have
    // separate skeletons and can be in different poses. The count test keeps an empty list from
    // being indexed.
    if (HumanModels.count > 0) t.body = HumanModels[OE::Int(OE::SharedRandom(HumanModels.count))];
    t.placeAtStart();
  }

  boat.placed = 0;
  const OE::Vec start = boat.route.evaluate(0);
  boat.body.setPosition(start);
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

// The tests match those in draw, so a tourist in state 0 or an unbuilt facility casts no shadow.
// Ducks and fish are left out and cast none.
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
    // Only states 2 to 11 show bubbles. A tourist in state 1 or 12 is still drawn by draw, but
    // without icons.
    if (t.state < 2 || t.state > 11) continue;
    t.moodBubble.draw();
    t.moodFace.draw();
    DrawProgressBar(t.queueBar);
    // A wish outside 0 to 5, such as -1, hides just the wish bubble; the mood and the queue bar
    // stay.
    if (t.wish >= 0 && t.wish <= 5) {
      t.wishBubble.draw();
      t.wishIcon.draw();
    }
  }
  // The second test keeps the icon drawn after ready is cleared until its alpha change is done, so
  // it can fade out instead of vanishing.
  if (bar.built && (bar.ready || !bar.icon.alphaDone)) bar.icon.draw();
  if (vet.bought) vet.icon.draw();
}

void World::nextLevel() {
  for (OE::Int i = 0; i < areas.count; i++) areas[i].reset();
  for (OE::Int i = 0; i < tourists.count; i++) tourists[i].placeAtStart();
  boat.reset();
  bar.timer = 0;
  // The bar's fields are cleared one by one and built is not among them, so a bar that has been
  // built stays for the next level.
  bar.ready = bar.carried = bar.hover = bar.served = bar.hold = 0;
  vet.reset();
}

namespace {

// The path's lists with their memory.
void Release(Path& path) {
  path.clear();
  path.points.del();
  path.samples.del();
}

}  // namespace

void World::clear() {
  scenery.del();
  for (OE::Int i = 0; i < WORLD_DUCKS; i++) {
    // Ducks and fish sit in fixed arrays that live as long as the world, so no list deletion frees
    // their meshes and each is released by hand.
    ducks[i].releaseMesh();
    Release(duckPaths[i]);
  }
  for (OE::Int i = 0; i < WORLD_FISH; i++) {
    fish[i].releaseMesh();
    Release(fishPaths[i]);
  }
  harbour.releaseMesh();
  areas.del();
  tourists.del();
  TouristIcons.del();
  HumanModels.del();
  boat.reset();
  Release(boat.route);
  boat.stopPoints.del();
  boat.body.release();
  boat.body.clips.del();
  boat.body.name.del();
  boat.wake.del();
  vet.reset();
  vet.bought = 0;
  vet.building.releaseMesh();
  vet.person.release();
  vet.person.name.del();
  bar.reset();
  souvenirs.releaseMesh();
  souvenirsBuilt = 0;
  AnimalIcons.del();
  PlantIcons.del();
  GfxFruits.del();
}

namespace {

// A point on the water plane; the height is added by FillPath, so one table serves for any depth.
struct PathPoint {
  float x, z;
};

// The closed rounds on the water, ends repeated for the spline.
constexpr PathPoint DUCK_0[] = {{180, 40}, {180, 40}, {200, 40}, {210, -10}, {150, -5}, {170, 40}, {180, 40}, {180, 40}};
constexpr PathPoint DUCK_1[] = {{110, 60}, {110, 60}, {180, 140}, {220, 100}, {240, 40},
                                {160, 45}, {150, 30}, {80, 30},   {110, 60},  {110, 60}};
constexpr PathPoint DUCK_2[] = {{60, -160},  {60, -160}, {110, -160}, {120, -110},
                                {50, -120}, {60, -160}, {60, -160},  {60, -160}};
constexpr PathPoint DUCK_3[] = {{70, -150},  {70, -150},  {70, -150}, {60, -130},
                                {110, -120}, {100, -150}, {70, -150}, {70, -150}};
// The outer two points differ here, but the second and the second to last are both {210, 40}.
// Every table keeps these two equal, which closes the round; an edited table must do the same.
constexpr PathPoint FISH_0[] = {{205, 35}, {210, 40}, {210, 20}, {220, 18}, {225, 35}, {210, 40}, {220, 25}};
constexpr PathPoint FISH_1[] = {{190, 50}, {190, 50}, {180, 40}, {150, 20}, {160, 30}, {170, 35}, {190, 50}, {190, 50}};
constexpr PathPoint FISH_2[] = {{200, 10}, {200, 10}, {190, 10}, {190, 20}, {180, 10},
                                {175, 0},  {190, 20}, {200, 10}, {200, 10}};
constexpr PathPoint FISH_3[] = {{130, 30}, {130, 30}, {100, 40}, {90, 25}, {110, 30}, {120, 35}, {130, 30}, {130, 30}};
constexpr PathPoint FISH_4[] = {{55, 15}, {60, 20}, {60, 0}, {70, -2}, {75, 15}, {60, 20}, {70, 5}};
constexpr PathPoint FISH_5[] = {{70, -10}, {70, -10}, {80, -20}, {60, -30}, {70, -35}, {80, -20}, {70, -10}, {70, -10}};
constexpr PathPoint FISH_6[] = {{80, 0},   {80, 0},  {90, 0},  {90, -20}, {70, -30},
                                {70, -10}, {75, 0},  {80, 0},  {80, 0}};
constexpr PathPoint FISH_7[] = {{45, -65}, {50, -70}, {50, -80}, {60, -52}, {65, -65}, {50, -70}, {60, -55}};
constexpr PathPoint FISH_8[] = {{70, -50}, {70, -50}, {80, -60}, {60, -70}, {70, -75}, {80, -60}, {70, -50}, {70, -50}};
constexpr PathPoint FISH_9[] = {{60, -40},  {60, -40}, {70, -40}, {70, -60}, {50, -70},
                                {50, -50}, {55, -40}, {60, -40}, {60, -40}};

struct PathTable {
  const PathPoint* points;
  OE::Int count;
};

// Takes the length from the array type, since the rounds differ in size: DUCK_0 gives 8, DUCK_1
// gives 10 and FISH_0 gives 7.
template <OE::Int N>
constexpr PathTable Table(const PathPoint (&p)[N]) {
  return {p, N};
}

// The rows must keep pace with WORLD_DUCKS. A larger constant without a new row would compile,
// leave a null table with count 0, and give that duck a path without points.
constexpr PathTable DUCK_PATHS[WORLD_DUCKS] = {Table(DUCK_0), Table(DUCK_1), Table(DUCK_2), Table(DUCK_3)};
constexpr PathTable FISH_PATHS[WORLD_FISH] = {Table(FISH_0), Table(FISH_1), Table(FISH_2), Table(FISH_3),
                                              Table(FISH_4), Table(FISH_5), Table(FISH_6), Table(FISH_7),
                                              Table(FISH_8), Table(FISH_9)};

constexpr float DUCK_HEIGHT = 0.5f;

// The table's points at height y into the path, its progress cleared and its samples built.
void FillPath(Path& path, const PathTable& table, float y) {
  OE::_Memc<OE::Vec> list;
  for (OE::Int i = 0; i < table.count; i++) list.add(OE::Vec(table.points[i].x, y, table.points[i].z));
  path.points = list;
  path.distance = 0;
  path.sampleIndex = 0;
  path.atEnd = 0;
  path.segment = 0;
  // Comes last because the samples belong to the points just assigned.
  path.buildSamples();
}

// One step along the closed round: back to the start once the end is reached.
void Swim(ObjStatic& body, Path& path, float speed) {
  OE::Vec r(0, 0, 0);
  const OE::Vec p = path.advance(speed, &r);
  // The body still gets the position and rotation of this step; only the path is rewound, so the
  // next call starts the round again. As the round is closed, the restart does not show as a jump.
  if (path.atEnd) {
    path.distance = 0;
    path.sampleIndex = 0;
    path.atEnd = 0;
    path.segment = 0;
    path.rotation = OE::Vec(0, 0, 0);
  }
  body.setPosition(p);
  body.setRotation(r);
}

// Both the updates and the draws ask this, so at profile 0 the animals are hidden and stand still,
// and they go on from the same spot when the profile is raised.
OE::Bool SceneryMoves() { return Settings.gfxProfile >= 1; }

}  // namespace

void World::buildDuckPaths() {
  for (OE::Int i = 0; i < WORLD_DUCKS; i++) duckSpeeds[i] = OE::SharedRandom(1.0f, 2.0f);
  for (OE::Int i = 0; i < WORLD_DUCKS; i++) FillPath(duckPaths[i], DUCK_PATHS[i], DUCK_HEIGHT);
}

void World::buildFishPaths() {
  for (OE::Int i = 0; i < WORLD_FISH; i++) {
    // The draws come from the shared generator, so their number and order matter: speed and two
    // sizes for each fish, then all the depths. Adding or moving one shifts the values that later
    // callers get.
    fishSpeeds[i] = OE::SharedRandom(6.0f, 12.0f);
    const float a = OE::SharedRandom(1.0f, 1.5f);
    const float b = OE::SharedRandom(1.0f, 1.5f);
    // X and Y share one factor and Z has its own: a = 1.2 and b = 1.4 give (1.2, 1.2, 1.4). The
    // scale survives swimming, because the setters rebuild the matrix from all three stored parts.
    fish[i].setScale(OE::Vec(a, a, b));
  }
  for (OE::Int i = 0; i < WORLD_FISH; i++) {
    // Negated to put the round below y = 0: a draw of 2 gives y = -2, while the ducks swim at 0.5.
    const float depth = -float(OE::SharedRandom(1, 3));
    FillPath(fishPaths[i], FISH_PATHS[i], depth);
  }
}

void World::updateDucks() {
  if (!SceneryMoves()) return;
  for (OE::Int i = 0; i < WORLD_DUCKS; i++) Swim(ducks[i], duckPaths[i], duckSpeeds[i]);
}

void World::updateFish() {
  if (!SceneryMoves()) return;
  for (OE::Int i = 0; i < WORLD_FISH; i++) Swim(fish[i], fishPaths[i], fishSpeeds[i]);
}

void World::drawDucks() {
  if (!SceneryMoves()) return;
  for (OE::Int i = 0; i < WORLD_DUCKS; i++) ducks[i].draw();
}

void World::drawFish() {
  if (!SceneryMoves()) return;
  for (OE::Int i = 0; i < WORLD_FISH; i++) fish[i].draw();
}

}  // namespace SVGame::Gplay
