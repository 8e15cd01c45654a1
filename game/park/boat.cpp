#include "game/park/boat.h"

#include "engine/mesh/mesh.h"
#include "game/frame/frame_time.h"
#include "game/frame/sound_mgr.h"
#include "game/park/park_steps.h"

namespace SVGame::Gplay {

namespace {

// Two abreast on a thwart, 1.15 either side of the keel: a seated visitor (1.35 wide with its
// arms) then keeps clear of the gunwale's inner side, about 2.27 out on every boat.
constexpr float SEAT_OFFSETS[3][BOAT_SEATS][3] = {
    {{-1.15f, 4, 10}, {1.15f, 4, 10}, {-1.15f, 4, 14.5f}, {1.15f, 4, 14.5f}},
    {{-1.15f, 4, 10.5f}, {1.15f, 4, 10.5f}, {0, 4, 14}, {1.15f, 4, 6}},
    {{-1.15f, 4, 10.5f}, {1.15f, 4, 10.5f}, {-1.15f, 4, 14}, {1.15f, 4, 14}},
};

const char16_t* const BOAT_MODELS[3] = {u"Anim/Boat01", u"Anim/Boat02", u"Anim/Boat03"};

OE::Int LevelRow(OE::Int level) { return level < 1 ? 0 : level > 3 ? 2 : level - 1; }

}  // namespace

OE::Vec BoatSeatOffset(OE::Int level, OE::Int seat) {
  if (seat < 0 || seat >= BOAT_SEATS) seat = 0;
  const float* o = SEAT_OFFSETS[LevelRow(level)][seat];
  return OE::Vec(o[0], o[1], o[2]);
}

float Boat::topSpeed() const { return BOAT_TOP_SPEED[LevelRow(level)]; }

OE::Int Boat::stopPoint() const {
  if (stop < 0 || stop > 4 || stop >= stopPoints.count) return -1;
  return stopPoints[stop];
}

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
  braking = accelerating = 0;
  turning = 0;
  turnTime = 0;
  speed = 0;
  body.setPosition(route.points.count > 0 ? route.points[0] : OE::Vec(0, 0, 0));
  body.setRotation(OE::Vec(0, 0, 0));
  route.distance = 0;
  route.sampleIndex = 0;
  route.atEnd = 0;
  route.segment = 0;
  volume = 0;
  soundSlot = BOAT_NO_SOUND;
}

OE::Bool Boat::setLevel(OE::Int l) {
  if (l < 1 || l > 3) return false;
  level = l;
  seatCount = BOAT_SEAT_COUNT[l - 1];
  const OE::Vec position = body.position, rotation = body.rotation, scale = body.scale;
  const OE::Str model = BOAT_MODELS[l - 1];
  body.release();
  body.shared = 0;
  body.load(model);  // a missing model leaves the boat without one: it is not drawn
  body.clips.clear();
  body.clips.add(AnimClip{0, 5, 1, model + u".anim"});
  body.setScale(scale);
  body.setRotation(rotation);
  body.setPosition(position);
  PlayClip(body, 0, 1, true);
  return true;
}

OE::Bool Boat::isFull() const {
  for (OE::UInt i = 0; i < seatCount && i < OE::UInt(BOAT_SEATS); i++)
    if (!seatTaken[i]) return false;
  return true;
}

OE::UInt Boat::takeSeat(OE::Int area) {
  for (OE::UInt i = 0; i < seatCount && i < OE::UInt(BOAT_SEATS); i++) {
    if (seatTaken[i]) continue;
    seatTaken[i] = 1;
    seatStop[i] = area;
    return i;
  }
  return 0;
}

void Boat::depart() {
  const OE::Int previous = stop;
  stop = 5;
  OE::Int best = -1;
  for (OE::Int i = 0; i < BOAT_SEATS; i++)
    if (seatStop[i] < 5 && seatStop[i] > best) best = seatStop[i];
  if (best >= 0) stop = best;
  docked = atStart = 0;
  moving = accelerating = 1;
  speed = 0;
  if (previous == -1) {
    route.distance = 0;
    route.sampleIndex = 0;
    route.atEnd = 0;
    route.segment = 0;
  }
  GpsPlaceEntry(stop);
  Sounds.sounds[BOAT_IDLE_SOUND].stop();
  OE::Sound& engine = Sounds.sounds[BOAT_ENGINE_SOUND];
  engine.loop(true);
  engine.play();
  soundSlot = BOAT_ENGINE_SOUND;
}

void Boat::update() {
  wake.matrix.pos = body.position + OE::Vec(0, 2, 0);
  wake.update();

  if (unloading) {
    OE::Bool empty = true;
    for (OE::Int i = 0; i < BOAT_SEATS; i++)
      if (seatTaken[i]) empty = false;
    if (empty) {
      // Sailing on along the route would carry the bow past the dock and out of the basin
      // (the route runs in bow first, the dock faces out): the boat turns about into its dock.
      unloading = 0;
      moving = turning = 1;
      accelerating = braking = 0;
      speed = 0;
      docked = 0;
      turnTime = 0;
      turnFrom = body.position;
      turnFromHeading = body.rotation.y;
    }
  } else if (turning) {
    turnToDock();
  } else if ((stop != -1 && !docked && !braking) || accelerating) {
    sail();
  } else if (braking) {
    brake();
  }

  updateSound();
  body.update();
}

void Boat::sail() {
  const float top = topSpeed();
  if (accelerating) {
    speed += top * FrameDelta;
    if (speed >= top) {
      speed = top;
      accelerating = 0;
    }
  } else {
    speed = top;
  }
  OE::Vec rot;
  body.setPosition(route.advance(speed, &rot));
  body.setRotation(rot);
  const OE::Int n = route.points.count;
  // The end is met whatever the frame's step: a long frame may carry the boat over the last
  // segment whole (the route then ends), and the boat leaving the pier may reach it while
  // still speeding up.
  if (route.atEnd) {
    arrive();
    return;
  }
  if (route.segment >= n - 3) {
    braking = 1;
    if (!accelerating) speed = top;
    accelerating = 0;
    return;
  }
  if (accelerating) return;
  const OE::Int sp = stopPoint();
  if ((sp >= 0 && route.segment >= sp - 1) || route.segment == n - 6) {
    braking = 1;
    speed = top;
  }
}

void Boat::brake() {
  const OE::Int next = route.segment + 1;
  const OE::Bool hasNext = next >= 0 && next < route.points.count;
  const float d = hasNext ? OE::Dist(body.position, route.points[next]) : 0;
  speed = 2 * d;
  if (speed > topSpeed()) speed = topSpeed();
  if (speed < 0) speed = 0;
  OE::Vec rot;
  body.setPosition(route.advance(speed, &rot));
  body.setRotation(rot);
  const OE::Int sp = stopPoint();
  const float left = hasNext ? OE::Dist(body.position, route.points[next]) : 0;
  if ((sp >= 0 && route.segment == sp) || route.atEnd || left <= 0.1f) arrive();
}

void Boat::turnToDock() {
  turnTime += FrameDelta;
  const OE::Int n = route.points.count;
  if (turnTime >= BOAT_TURN_SECONDS || n < 2) {
    turning = 0;
    route.atEnd = 1;
    arrive();
    return;
  }
  // About the middle of the hull, which glides from where it lay at the pier to where it lies
  // at the dock while the heading eases round to the level start's.
  const float s = turnTime / BOAT_TURN_SECONDS, e = s * s * (3 - 2 * s);
  OE::Vec middle(0, 0, 0);
  if (const OE::Mesh* m = body.mesh()) middle = OE::Vec((m->box.min.x + m->box.max.x) / 2, 0, (m->box.min.z + m->box.max.z) / 2);
  auto turned = [&](float heading) { return middle * ObjectMatrix(OE::Vec(0, 0, 0), OE::Vec(0, heading, 0), OE::Vec(1, 1, 1)); };
  const OE::Vec dock = route.points[n - 2];
  const OE::Vec from = turnFrom + turned(turnFromHeading), to = dock + middle;
  const float heading = turnFromHeading * (1 - e);
  body.setPosition(from + (to - from) * e - turned(heading));
  body.setRotation(OE::Vec(0, heading, 0));
}

void Boat::arrive() {
  docked = 1;
  moving = braking = 0;
  const OE::Int n = route.points.count;
  if (route.atEnd || route.segment >= n - 3) {
    route.distance = 0;
    route.sampleIndex = 0;
    route.atEnd = 0;
    route.segment = 0;
    GpsHideBoatIcon();
    atStart = 1;
    // At the curve's end (the route's start, its dock) and facing as at the level's start, not
    // turned as it came in nor short of the end by its braking.
    if (n >= 2) body.setPosition(route.points[n - 2]);
    body.setRotation(OE::Vec(0, 0, 0));
  } else if (route.segment == n - 6) {
    unloading = 1;
  }
  Sounds.sounds[BOAT_ENGINE_SOUND].stop();
  OE::Sound& idle = Sounds.sounds[BOAT_IDLE_SOUND];
  idle.loop(true);
  idle.play();
  soundSlot = BOAT_IDLE_SOUND;
}

void Boat::updateSound() {
  OE::Sound& engine = Sounds.sounds[BOAT_ENGINE_SOUND];
  OE::Sound& idle = Sounds.sounds[BOAT_IDLE_SOUND];
  if (body.object && body.object->visible()) {
    volume += FrameDelta;
    if (volume > BOAT_VOLUME) volume = BOAT_VOLUME;
    OE::Sound& s = moving ? engine : idle;
    s.volume(volume);
    if (!s.playing()) {
      s.loop(true);
      s.play();
    }
    return;
  }
  volume -= FrameDelta;
  if (volume < 0) volume = 0;
  for (OE::Sound* s : {&engine, &idle})
    if (s->playing()) s->volume(volume);
}

}  // namespace SVGame::Gplay
