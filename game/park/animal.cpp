/*
 * Runs one animal's round trip: waiting inside, walking a path out, staying outside under hunger
 * and sickness timers, and walking back. update() drives it each frame by placing the bubbles,
 * advancing the body, sitting out a pause and then calling the handler for the current state. A
 * trip holds two shared resources, the route's occupied flag and a place in AnimalsOutside, and
 * walkBack() gives both back. feed(), callVet() and healed() change the flags and timers that the
 * handlers read.
 */
#include "game/park/animal.h"

#include "engine/math/random.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "game/park/area.h"
#include "game/park/park_steps.h"
#include "game/park/player.h"

namespace SVGame::Gplay {

// Both start at 0, and waitInside() compares them with >=, so no animal leaves until a limit is
// raised, as Area::applyLevel() does.
constinit OE::Int AnimalsOutside[5] = {0, 0, 0, 0, 0};
constinit OE::Int AnimalsOutsideLimit[5] = {0, 0, 0, 0, 0};

Animal::Animal() {
  timeBar.visible = 1;  // the sector draws it only while a request is up
  timeBar.size = OE::Vec2(0.06f, 0.01f);
  timeBar.border = 0.001f;
}

void Animal::clear() {
  body.release();
  path.clear();
  for (Sprite* s : {&hungerIcon, &vetIcon, &thirdIcon, &fruitIcon, &actionIcon}) s->image = nullptr;
}

// The route travels only as the number pathIndex, so the new sector must list its paths in the
// same order. The caller sets sectorAnimals afterwards; without it the animal sees no others in
// holdOthers() or the sickness checks.
void Animal::copyFrom(const Animal& o) {
  if (&o == this) return;
  area = o.area;
  index = o.index;
  areaIndex = o.areaIndex;
  sectorAnimals = nullptr;
  body = o.body;
  state = o.state;
  mood = o.mood;
  pathIndex = o.pathIndex;
  path = o.path;
  frozen = o.frozen;
  speed = o.speed;
  paused = o.paused;
  timerLimit = o.timerLimit;
  timer = o.timer;
  foodRequests = o.foodRequests;
  hungerHold = o.hungerHold;
  justFed = o.justFed;
  hungerIcon = o.hungerIcon;
  vetFlag = o.vetFlag;
  sicknessHold = o.sicknessHold;
  sickTimer = o.sickTimer;
  vetIcon = o.vetIcon;
  waitForFood = o.waitForFood;
  thirdIcon = o.thirdIcon;
  fruitIcon = o.fruitIcon;
  actionIcon = o.actionIcon;
  timeBar = o.timeBar;
  soundToggle = o.soundToggle;
}

void Animal::resetTimers() {
  area = nullptr;
  index = 5;
  sectorAnimals = nullptr;
  outsidePaths = nullptr;
  state = 0;
  mood = 2;
  pathIndex = -1;
  frozen = paused = hungerHold = justFed = vetFlag = sicknessHold = waitForFood = soundToggle = 0;
  timerLimit = timer = foodRequests = sickTimer = 0;
}

// Keeps the area and sector links, unlike resetTimers(). Neither AnimalsOutside nor the occupied
// flag of a held route changes here.
void Animal::resetState() {
  state = 0;
  mood = 2;
  pathIndex = -1;
  frozen = paused = hungerHold = justFed = vetFlag = sicknessHold = waitForFood = soundToggle = 0;
  timerLimit = timer = foodRequests = sickTimer = 0;
  for (Sprite* s : {&hungerIcon, &vetIcon}) {
    s->alpha = 0;
    s->color.a = 0;
    s->scaleX = s->scaleY = 0;
  }
  timeBar.value = timeBar.max = 0;
  path.distance = 0;
  path.sampleIndex = 0;
  path.atEnd = 0;
  path.segment = 0;
  hungerIcon.fadeOut(800, 0, 180);
}

namespace {

// The area index as a counter index; -1 outside 0..4.
OE::Int Species(OE::Int areaIndex) { return areaIndex >= 0 && areaIndex < 5 ? areaIndex : -1; }

}  // namespace

OutsidePath* Animal::outsidePath(OE::Int i) const {
  if (!outsidePaths || i < 0 || i >= outsidePaths->count) return nullptr;
  return &(*outsidePaths)[i];
}

// An unknown species gets a wait of 0, which runs out on the next frame outside.
OE::UInt Animal::nextHungerTime() const {
  const OE::Int s = Species(areaIndex);
  if (s < 0) return 0;
  return OE::UInt(OE::SharedRandom(Level.AnimalHungryTime[s], Level.AnimalHungryTimeMax[s]));
}

// Each species has two calls, split by index. With 6 animals in area 4, indices 0 to 3 give sound
// 8 and the rest sound 9.
OE::Int Animal::idleSound() const {
  const OE::Int s = Species(areaIndex) < 0 ? 0 : areaIndex;
  return index <= AREA_ANIMALS[s] / 2 ? 2 * s : 2 * s + 1;
}

OE::Int Animal::pickFreePath() {
  if (!outsidePaths) return -1;
  for (OE::Int i = 0; i < outsidePaths->count; i++) {
    const OutsidePath& p = (*outsidePaths)[i];
    if (p.occupied) continue;
    if (i != pathIndex) {
      path.points = p.points;
      path.distance = 0;
      path.sampleIndex = 0;
      path.atEnd = 0;
      path.segment = 0;
      path.buildSamples();
    }
    return i;
  }
  return -1;
}

// Spaces out departures. An animal that already holds a route and is counting down is held too,
// and its count starts again from 0 after the pause.
void Animal::holdOthers() {
  if (!sectorAnimals) return;
  for (OE::Int i = 0; i < sectorAnimals->count; i++) {
    Animal& a = (*sectorAnimals)[i];
    if (&a == this || a.state != 0) continue;
    a.paused = 1;
    a.timerLimit = OE::UInt(Level.AnimalNext);
    a.timer = 0;
  }
}

void Animal::placeBubbles() {
  const float height = ModelHeight(body);
  for (Sprite* s : {&hungerIcon, &vetIcon}) {
    s->update();
    const OE::Vec at(body.position.x, body.position.y + 1.5f * height + 0.5f * s->screenHeight(), body.position.z);
    const OE::Vec2 p = OE::PosToScreen(at);
    s->x = p.x;
    s->y = p.y;
  }
  fruitIcon.x = hungerIcon.x;
  fruitIcon.y = hungerIcon.y;
  fruitIcon.scaleX = hungerIcon.scaleX * 0.5f;
  fruitIcon.scaleY = hungerIcon.scaleY * 0.5f;
  fruitIcon.alpha = hungerIcon.alpha;
  fruitIcon.color.a = hungerIcon.color.a;
}

void Animal::layOutTimeBar() {
  const Sprite& bubble = vetFlag ? vetIcon : hungerIcon;
  timeBar.center = OE::Vec2(bubble.x, bubble.y - 0.6f * bubble.screenHeight());
  timeBar.size.x = 0.9f * bubble.screenWidth();
  const OE::Color c = vetFlag ? OE::Color(129, 160, 34, bubble.color.a) : OE::Color(26, 137, 174, bubble.color.a);
  timeBar.borderColor = timeBar.fillColor = c;
  // While sick, the bar follows the sickness time instead of hunger. The value is capped because
  // timer runs past timerLimit when waitForFood keeps a hungry animal outside.
  const OE::UInt limit = vetFlag ? OE::UInt(Level.AnimalSickTime) : timerLimit;
  const OE::UInt value = vetFlag ? sickTimer : timer;
  timeBar.max = float(limit);
  timeBar.value = float(value < limit ? value : limit);
}

void Animal::update() {
  if (frozen) return;
  placeBubbles();
  body.update();
  // A pause borrows timer and timerLimit from the state handlers, so it clears timer before
  // handing over. The body keeps animating meanwhile, whereas frozen stops that too.
  if (paused) {
    timer += FrameMs;
    if (timer < timerLimit) return;
    paused = 0;
    timer = 0;
  }
  switch (state) {
    case 0: waitInside(); break;
    case 1: walkOut(); break;
    case 2:
      stayOutside();
      // stayOutside() may just have sent the animal home, and the bar belongs only to state 2.
      if (state == 2) layOutTimeBar();
      break;
    case 3: walkBack(); break;
    default: break;
  }
}

void Animal::waitInside() {
  const OE::Int s = Species(areaIndex);
  if (s < 0 || AnimalsOutside[s] >= AnimalsOutsideLimit[s]) return;
  // The route is claimed before the countdown, so that no other animal picks it while this one
  // waits.
  if (pathIndex < 0) {
    if (!area || !area->hasLivingPlant()) return;
    const OE::Int p = pickFreePath();
    if (p < 0) return;
    pathIndex = p;
    (*outsidePaths)[p].occupied = 1;
    holdOthers();
  }
  timer += FrameMs;
  const OE::Int m = mood >= 0 && mood < 3 ? mood : 2;
  // Staggers the herd by index: with a time of 1000 ms, index 0 leaves at once and index 3 after
  // 6000 ms.
  const OE::UInt wait = OE::UInt(Level.AnimalOutsideTime[m]) * OE::UInt(index < 0 ? 0 : index) * 2;
  if (timer < wait) return;
  AnimalsOutside[s]++;
  state = 1;
  mood = 2;
  foodRequests = 0;
  if (path.points.count > 0) body.setPosition(path.points[0]);
  PlayClip(body, 0, 0, true);
}

void Animal::walkOut() {
  OE::Vec rot;
  const OE::Vec at = path.advance(speed, &rot);
  body.setPosition(at);
  body.setRotation(rot);
  if (!path.atEnd) return;
  state = 2;
  timer = 0;
  timerLimit = nextHungerTime();
  PlayClip(body, 1, 0, false);
}

// Sickness replaces hunger: the open request is dropped, and stayOutside() stops the hunger timer
// while vetFlag is set. From here sickTimer measures how long the animal has been sick, no longer
// the time until it may fall sick.
void Animal::fallSick() {
  vetFlag = 1;
  sickTimer = 0;
  vetIcon.fadeIn(1200, 0, 255);
  vetIcon.scaleEaseOut(0, 0.8f, 500);
  foodRequests = 0;
  mood = 2;
  timer = 0;
  hungerIcon.fadeOut(800, 255, 0);
}

void Animal::stayOutside() {
  if (!hungerHold && !vetFlag) {
    timer += FrameMs;
    // Hunger runs out in two stages. If the drawn limits are 20000 and 30000 ms, the bubble
    // appears after 20 seconds, and an unfed animal walks home 30 seconds later, unless
    // waitForFood holds it.
    if (timer >= timerLimit) {
      if (foodRequests == 0) {
        hungerIcon.fadeIn(1200, 0, 180);
        hungerIcon.scaleEaseOut(0, 0.8f, 500);
        foodRequests = 1;
        timerLimit = nextHungerTime();
        timer = 0;
      } else if (!waitForFood) {
        state = 3;
        timer = timerLimit = foodRequests = 0;
        hungerIcon.fadeOut(1200, 255, 0);
        hungerIcon.scaleEaseIn(-1, 0, 500);
        PlayClip(body, 0, 2 * ClipSpeed(body, 0), true);
        return;
      }
    }
  }

  if (CurrentTaskIndex() >= 5 && !sicknessHold) {
    sickTimer += FrameMs;
    if (vetFlag) {
      if (sickTimer >= OE::UInt(Level.AnimalSickTime)) {
        vetIcon.fadeOut(1200, 255, 0);
        vetIcon.scaleEaseIn(-1, 0, 500);
        vetFlag = 0;
        sickTimer = 0;
        state = 3;
        timer = timerLimit = 0;
        PlayClip(body, 0, 2 * ClipSpeed(body, 0), true);
        return;
      }
    } else if (sickTimer >= OE::UInt(Level.AnimalToSickTime)) {
      // Values 6 to 10 out of 0 to 10 make the animal sick, and only if no other in the sector is.
      // Otherwise the whole waiting time starts over.
      const OE::Int r = OE::SharedRandom(0, 10);
      OE::Bool otherSick = false;
      if (sectorAnimals)
        for (OE::Int i = 0; i < sectorAnimals->count; i++)
          if (&(*sectorAnimals)[i] != this && (*sectorAnimals)[i].vetFlag) otherSick = true;
      if (r > 5 && !otherSick)
        fallSick();
      else
        sickTimer = 0;
    }
  }

  if (ClipEnded(body)) idleAnimation();
}

// Called when a clip has ended. Feeding earns clip 4 once; otherwise clips 2 and 3 alternate. The
// call sounds only at every second start of clip 2 in the focused area, through soundToggle.
void Animal::idleAnimation() {
  if (justFed) {
    PlayClip(body, 4, 0, false);
    justFed = 0;
    return;
  }
  if (body.current == 2) {
    PlayClip(body, 3, 0, false);
    return;
  }
  PlayClip(body, 2, 0, false);
  if (FocusedArea() != areaIndex) return;
  if (!soundToggle) {
    PlayParkSound(idleSound());
    soundToggle = 1;
  } else {
    soundToggle = 0;
  }
}

// Goes back along the same route at twice the speed, with the yaw turned by about half a circle.
// Only on arrival are the place outside and the route freed for others.
void Animal::walkBack() {
  OE::Vec rot;
  const OE::Vec at = path.advanceBack(2 * speed, &rot);
  body.setPosition(at);
  body.setRotation(OE::Vec(0, rot.y + 3.14f, 0));
  if (!path.atEnd) return;
  const OE::Int s = Species(areaIndex);
  if (s >= 0 && AnimalsOutside[s] > 0) AnimalsOutside[s]--;
  state = 0;
  if (OutsidePath* p = outsidePath(pathIndex)) p->occupied = 0;
  pathIndex = -1;
  timer = timerLimit = foodRequests = 0;
}

void Animal::feed() {
  if (foodRequests > 0) foodRequests--;
  // Food given on the way home turns the animal round: it pauses for 1000 ms, then walks out again
  // on the route it still holds.
  if (state == 3) {
    if (foodRequests == 0) {
      mood = 2;
      timer = 0;
      state = 1;
      paused = 1;
      timerLimit = 1000;
    } else {
      mood = 1;
    }
  }
  // Restarts the hunger wait but keeps timerLimit as last drawn, even if there was no request to
  // meet.
  if (foodRequests == 0) {
    mood = 2;
    timer = 0;
    hungerIcon.fadeOut(1200, 255, 0);
  }
  justFed = 1;
}

void Animal::callVet() {
  if (sectorAnimals)
    for (OE::Int i = 0; i < sectorAnimals->count; i++)
      if (&(*sectorAnimals)[i] != this && (*sectorAnimals)[i].vetFlag) return;
  fallSick();
}

void Animal::healed() {
  if (vetFlag) {
    vetIcon.fadeOut(800, 255, 0);
    vetIcon.scaleEaseIn(-1, 0, 500);
  }
  vetFlag = 0;
  sickTimer = 0;
}

// The smaller horizontal side of the mesh box is used as an offset along both x and z. A box 2 by
// 3 gives r = 2, so the edge point lies about 2.83 away on the ground before projection. Without a
// mesh the radius is 0.
void Animal::projectedCircle(OE::Vec2& position, float& radius) const {
  position = OE::PosToScreen(body.position);
  float r = 0;
  if (const OE::Mesh* m = body.mesh()) {
    const OE::Vec size = m->box.size();
    r = size.x < size.z ? size.x : size.z;
  }
  const OE::Vec2 edge = OE::PosToScreen(OE::Vec(body.position.x + r, body.position.y, body.position.z + r));
  radius = (edge - position).length();
}

// Needs outsidePaths linked first: the walk's points are rebuilt from the route that pathIndex
// names, and the route is marked occupied again.
void Animal::restoreState() {
  if (pathIndex >= 0 || (state >= 1 && state <= 3)) {
    path.clear();
    if (OutsidePath* p = outsidePath(pathIndex)) {
      path.rebuild(p->points, 1);
      p->occupied = 1;
    }
  }
  if (state == 1) {
    PlayClip(body, 0, 0, true);
  } else if (state == 2) {
    PlayClip(body, 3, 0, false);
    if (body.current == 3 && body.clips.count > 3) {
      const AnimClip& c = body.clips[3];
      const OE::Int herd = Species(areaIndex) < 0 ? 1 : AREA_ANIMALS[areaIndex];
      // Spreads the starting points so that the herd does not move in step: index 2 of 5 begins
      // two fifths into the clip.
      body.time = c.start + (c.end - c.start) / float(herd) * float(index);
    }
    if (foodRequests == 1) {
      hungerIcon.fadeIn(1200, 0, 180);
      hungerIcon.scaleEaseOut(0, 0.8f, 500);
    }
    if (vetFlag) {
      vetIcon.fadeIn(1200, 0, 255);
      vetIcon.scaleEaseOut(0, 0.8f, 500);
    }
  } else if (state == 3) {
    hungerIcon.alpha = 0;
    hungerIcon.color.a = 0;
    PlayClip(body, 0, 0, true);
  }
}

}  // namespace SVGame::Gplay
