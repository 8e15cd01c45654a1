/*
 * Drives the area's worker as a state machine, one handler per runState call. A plant job goes
 * from idling (1) through walking out (2), working (3) and walking back (5) to idling; a feeding
 * job goes from 1 to 4 and back, without a walk. findWork starts either job and stores its target
 * as an index, which later handlers look up again and recheck, since the need may have gone
 * meanwhile.
 */
#include "game/park/assistant.h"

#include "game/frame/frame_time.h"
#include "game/park/area.h"
#include "game/park/park_steps.h"

namespace SVGame::Gplay {

namespace {

// Walking speed, world units per second.
constexpr float ASSISTANT_SPEED = 20;
// Idle time between two searches for work, ms.
constexpr OE::UInt ASSISTANT_IDLE_MS = 20000;

// work() and finish() wait on ClipEnded for the work and feed clips, which are therefore played
// with false as the last argument, unlike the other two.
enum : OE::Int { CLIP_WALK = 0, CLIP_STAND = 1, CLIP_WORK = 2, CLIP_FEED = 3 };

}  // namespace

// Null without a sector or when the index is out of range, which covers the -1 that means no
// target.
Plant* Assistant::plant() const {
  if (!plantSector || targetPlant < 0 || targetPlant >= plantSector->plants.count) return nullptr;
  return &plantSector->plants[targetPlant];
}

Animal* Assistant::animal() const {
  if (!animalSector || targetAnimal < 0 || targetAnimal >= animalSector->animals.count) return nullptr;
  return &animalSector->animals[targetAnimal];
}

void Assistant::runState() {
  switch (state) {
    case 0: startWalk(); break;
    case 1: idle(); break;
    case 2: walkTo(); break;
    case 3: work(); break;
    case 4: finish(); break;
    case 5: walkBack(); break;
    default: break;
  }
}

OE::Bool Assistant::findWork(OE::Int kind) {
  OE::Int plantCandidate = -1, animalCandidate = -1;
  // A visiting parrot only keeps new plant work from being taken; a walk already begun carries on.
  if (plantSector && !(area && area->parrot.visiting))
    for (OE::Int i = 0; i < plantSector->plants.count && plantCandidate < 0; i++)
      if (plantSector->plants[i].careNeeded) plantCandidate = i;
  if (feeds && animalSector)
    for (OE::Int i = 0; i < animalSector->animals.count && animalCandidate < 0; i++)
      if (animalSector->animals[i].foodRequests > 0) animalCandidate = i;
  if (kind == 1 && plantCandidate >= 0) {
    targetPlant = plantCandidate;
    state = 2;
    timer = 0;
    lastJob = 1;
    PlayClip(body, CLIP_WALK, 0, true);
    // The path reads targetPlant, so the target has to be set before this call.
    buildPathTo(1);
    return true;
  }
  if (kind == 2 && animalCandidate >= 0) {
    lastJob = 2;
    targetAnimal = animalCandidate;
    state = 4;
    timer = 0;
    PlayClip(body, CLIP_FEED, 0, false);
    return true;
  }
  return false;
}

void Assistant::faceTarget() {
  if (!plantSector || plantSector->points.count == 0) return;  // nothing to face
  const OE::Vec spot = plantSector->points[plantSector->points.count - 1] + cellOffset;
  body.setRotation(OE::Vec(0, Heading(spot - body.position), 0));
}

void Assistant::buildPathTo(OE::Byte reset) {
  // A plant without a spot point of its own is tended from where the worker stands.
  OE::Vec to = body.position;
  if (plantSector && targetPlant >= 0 && targetPlant < plantSector->points.count)
    to = plantSector->points[targetPlant] + cellOffset;
  OE::_Memc<OE::Vec> points;
  points.add(body.position);
  points.add(body.position);
  // The curve ends at the last point but one, as Boat::arrive also relies on, so the target is
  // added twice to be reached.
  points.add(to);
  points.add(to);
  path.rebuild(points, reset);
}

void Assistant::buildPathBack() {
  OE::_Memc<OE::Vec> points;
  points.add(body.position);
  points.add(body.position);
  points.add(home);
  points.add(home);
  path.rebuild(points, 1);
}

void Assistant::startWalk() {
  PlayClip(body, CLIP_STAND, 0, true);
  faceTarget();
  body.setPosition(home);
  state = 1;
}

void Assistant::idle() {
  timer += FrameMs;
  if (timer < ASSISTANT_IDLE_MS) return;
  // Jobs alternate: after a plant the animals are tried first, after an animal the plants. With
  // lastJob 1 and no hungry animal, lastJob drops to 0 and plants are tried in the same call. When
  // nothing is found the timer stays past the limit, so the search repeats on the next call
  // instead of waiting another 20 seconds.
  if (lastJob == 1 || lastJob == 0) {
    if (findWork(2)) {
      timer = 0;
      return;
    }
    lastJob = 0;
  }
  if (lastJob == 2 || lastJob == 0) {
    if (findWork(1))
      timer = 0;
    else
      lastJob = 0;
  }
}

void Assistant::walkTo() {
  OE::Vec rot;
  const OE::Vec at = path.advance(ASSISTANT_SPEED, &rot);
  body.setPosition(at);
  body.setRotation(rot);
  if (!path.atEnd) return;
  state = 3;
  Plant* p = plant();
  // If the care is no longer needed on arrival, no work clip starts and work() sends the worker
  // home on the next call.
  if (p && p->careNeeded) {
    PlayClip(body, CLIP_WORK, 0, false);
    if (targetPlant < plantSector->points.count)
      body.setRotation(OE::Vec(0, Heading(plantSector->points[targetPlant] - body.position), 0));
  }
}

void Assistant::work() {
  if (Plant* p = plant(); p && p->careNeeded) {
    if (!ClipEnded(body)) return;
    p->tend();
  }
  targetPlant = -1;
  state = 5;
  PlayClip(body, CLIP_WALK, 0, true);
  buildPathBack();
}

void Assistant::finish() {
  if (!ClipEnded(body)) return;
  // The request is checked again because it may have been met while the clip ran.
  if (Animal* a = animal(); a && a->foodRequests > 0) a->feed();
  state = 1;
  targetAnimal = -1;
}

void Assistant::walkBack() {
  OE::Vec rot;
  const OE::Vec at = path.advance(ASSISTANT_SPEED, &rot);
  body.setPosition(at);
  body.setRotation(rot);
  if (!path.atEnd) return;
  state = 1;
  PlayClip(body, CLIP_STAND, 0, true);
  body.setRotation(homeRotation);
}

void Assistant::restoreState() {
  // The state itself is kept; clips and paths are set up anew from the restored position and
  // target. State 0 needs nothing, as runState will call startWalk.
  switch (state) {
    case 1:
      PlayClip(body, CLIP_STAND, 0, true);
      body.setPosition(home);
      break;
    case 2:
      PlayClip(body, CLIP_WALK, 0, true);
      buildPathTo(0);
      timer = 0;
      lastJob = 1;
      break;
    case 3: PlayClip(body, CLIP_WORK, 0, false); break;
    case 4: PlayClip(body, CLIP_FEED, 0, false); break;
    case 5:
      PlayClip(body, CLIP_WALK, 0, true);
      buildPathBack();
      break;
    default: break;
  }
}

}  // namespace SVGame::Gplay
