/*
 * Runs two park facilities frame by frame: a bar that brings out a drink icon the player can carry
 * on the pointer, and a vet who boards the boat, heals sick animals and walks home. The vet is a
 * state machine: 0 and 1 at home, 2 to 4 boarding, 5 riding, 6 treating, 7 leaving the boat, 8 and
 * 9 walking off and back. One Path serves the walks, so a builder has to run at each change of leg
 * before walk() advances along it. The vet shares the boat's seat arrays and the tourists' goAhead
 * flags, which settle who leaves first.
 */
#include "game/park/facilities.h"

#include <initializer_list>

#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh.h"
#include "game/park/area_sector.h"
#include "game/park/boat.h"
#include "game/park/park_steps.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"

namespace SVGame::Gplay {

// ready stays set here, which keeps update() moving and fading the icon at the pointer. update()
// clears ready only when the fade has ended, and the wait for the next drink then counts from the
// timer zeroed here.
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

namespace {

// Time from a served drink to the next one, ms.
constexpr OE::UInt BAR_DRINK_MS = 5000;

}  // namespace

void Bar::update() {
  if (!built) return;
  if (!ready) {
    if (hold) return;
    // The frame that crosses the limit also brings the drink: 4990 ms plus a 16 ms frame gives
    // 5006, and the test below passes at once. With hold set the timer stands still.
    if (timer < BAR_DRINK_MS) timer += FrameMs;
    if (timer >= BAR_DRINK_MS) {
      ready = 1;
      carried = 0;
      icon.fadeIn(800, 0, 180);
    }
    if (!ready && icon.alphaDone) return;
  }

  const OE::Vec2 mouse = MousePosition();
  const OE::Vec2 tl = icon.screenTopLeft(), br = icon.screenBottomRight();
  const OE::Bool inside = tl.x <= mouse.x && mouse.x <= br.x && br.y <= mouse.y && mouse.y <= tl.y;
  if (inside) {
    if (!hover) {
      hover = 1;
      icon.fadeIn(800, -1, 255);
    }
    if (MouseClicked()) {
      // The grab offset keeps the icon from jumping to the pointer: with the pointer at x 0.30 and
      // the icon at 0.28 the offset is 0.02, and the icon stays at 0.28. A second click clears
      // carried, and the icon returns to the building in the same frame.
      if (!carried) grabOffset = OE::Vec2(mouse.x - icon.x, mouse.y - icon.y);
      carried = !carried;
    }
  } else if (hover) {
    hover = 0;
    icon.fadeOut(800, -1, 180);
  }

  if (!carried && !served) {
    const OE::Vec2 at = OE::PosToScreen(building.position);
    icon.x = at.x;
    icon.y = at.y;
    icon.update();
    return;
  }
  icon.x = mouse.x - grabOffset.x;
  icon.y = mouse.y - grabOffset.y;
  if (served && icon.alphaDone) ready = carried = served = 0;
  icon.update();
}

namespace {

// Walking speed along the vet's paths, units per second.
constexpr float VET_SPEED = 10;
// The order in which seats are left.
constexpr OE::Int LEAVE_ORDER[BOAT_SEATS] = {1, 0, 3, 2};

// The values follow the order of VET_CLIPS in the loader, which fills the person's clip list; a
// change to one needs the same change in the other.
enum VetClip : OE::Int {
  VET_WALK = 0,
  VET_STAND = 1,
  VET_STEP_IN = 2,
  VET_SETTLE = 3,
  VET_SEATED = 4,
  VET_TREAT = 5,
  VET_RISE_RIGHT = 6,  // seats 1 and 3
  VET_RISE_LEFT = 7,   // seats 0 and 2
};

OE::Vec SeatOffset(const Boat& boat, OE::Int seat) { return BoatSeatOffset(boat.level, seat); }

// The boarding point beside the boat for the seat, at height y.
OE::Vec BoardingPoint(const Boat& boat, OE::Int seat, float y) {
  float width = 0;
  if (const OE::Mesh* m = boat.body.mesh()) width = m->box.size().x;
  const OE::Vec b = boat.body.position;
  return OE::Vec(b.x + 0.8f * width, y, b.z + SeatOffset(boat, seat).z);
}

// The first occupied seat in the leaving order; -1 when the boat is empty.
OE::Int NextToLeave(const Boat& boat) {
  for (OE::Int s : LEAVE_ORDER)
    if (boat.seatTaken[s]) return s;
  return -1;
}

void LetTouristsLeave(World* world, OE::Byte go) {
  if (!world) return;
  World& w = *world;
  for (OE::Int i = 0; i < w.tourists.count; i++)
    if (w.tourists[i].state == 9) w.tourists[i].goAhead = go;
}

OE::Bool TouristLooking(const World* world) {
  if (!world) return false;
  const World& w = *world;
  for (OE::Int i = 0; i < w.tourists.count; i++)
    if (w.tourists[i].state == 8) return true;
  return false;
}

// The points into the path, its progress cleared and its samples built.
void SetPath(Path& path, std::initializer_list<OE::Vec> points) {
  // Callers pass at least four points, the fewest the loader accepts for a path too, and repeat an
  // end point where the walk itself has only two.
  OE::_Memc<OE::Vec> list;
  for (const OE::Vec& p : points) list.add(p);
  path.rebuild(list, 1);
  path.rotation = OE::Vec(0, 0, 0);
}

}  // namespace

void Vet::reset() {
  state = 0;
  leaveStep = 0;
  hover = 0;
  seat = -1;
  target = 5;
  searchFrom = 5;
  hold = 0;
}

// The start is clamped to the last area: with five areas a searchFrom of 5 begins at 4. The search
// only goes down, as the boat serves the highest requested area first.
OE::Int Vet::targetAnimal() const {
  if (searchFrom < 0 || !world) return -1;
  const World& w = *world;
  for (OE::Int a = searchFrom < w.areas.count - 1 ? searchFrom : w.areas.count - 1; a >= 0; a--) {
    const AreaSector* s = w.areas[a].animalSector();
    if (!s) continue;
    for (OE::Int i = 0; i < s->animals.count; i++)
      if (s->animals[i].vetFlag) return a;
  }
  return -1;
}

void Vet::walk(OE::Bool turn) {
  OE::Vec r(0, 0, 0);
  person.setPosition(path.advance(VET_SPEED, &r));
  if (turn) person.setRotation(r);
}

void Vet::followSeat() {
  if (!boat) return;
  OE::Matrix3 m;
  m.identity();
  m.rotateY(boat->body.rotation.y);
  // The offset is turned by the boat's yaw before it is added, so the vet stays on the seat
  // through bends. The shift of -1 in z matches the end of buildPathOntoSeat(), which avoids a
  // jump when riding begins on an unturned boat.
  const OE::Vec offset = (SeatOffset(*boat, seat) + OE::Vec(0, 0, -1)) * m;
  person.setPosition(boat->body.position + offset);
  person.setRotation(boat->body.rotation);  // facing the bow
}

void Vet::placeIcon() {
  const OE::Vec p = person.position;
  const OE::Vec2 at = OE::PosToScreen(OE::Vec(p.x, p.y + ModelHeight(person), p.z + 2));
  icon.x = at.x;
  icon.y = at.y;
}

void Vet::showIcon() {
  icon.fadeIn(800, 0, 180);
  icon.scaleEaseOut(0, 0.8f, 500);
}

void Vet::buildPathToBoat() {
  const OE::Vec own = person.position;
  const OE::Vec b = boat ? BoardingPoint(*boat, seat, own.y) : own;
  SetPath(path, {own, own, OE::Vec(home.x - 10, home.y, home.z - 10), OE::Vec(home.x - 10, home.y, home.z - 20),
                 seat <= 1 ? OE::Vec(b.x + 5, b.y, b.z + 5) : OE::Vec(b.x + 5, b.y, b.z), b, b});
}

// The first point is read from the old path, before SetPath() replaces it; after buildPathToBoat()
// index 3 is the second corner near home.
void Vet::buildPathIntoBoat() {
  const OE::Vec own = person.position;
  const OE::Vec s = boat ? boat->body.position + SeatOffset(*boat, seat) : own;
  SetPath(path, {path.points.count > 3 ? path.points[3] : own, own, s, s});
}

void Vet::buildPathOntoSeat() {
  const OE::Vec own = person.position;
  const OE::Vec s = boat ? boat->body.position + SeatOffset(*boat, seat) + OE::Vec(0, 0, -1) : own;
  SetPath(path, {own, own, s, s});
}

void Vet::buildPathToMirrorSeat() {
  const OE::Vec own = person.position;
  OE::Vec m = own;
  if (boat) {
    const OE::Vec o = SeatOffset(*boat, seat), b = boat->body.position;
    m = OE::Vec(b.x - o.x, b.y + o.y, b.z - o.z);
  }
  SetPath(path, {own, own, m, m});
}

void Vet::buildPathOffBoat() {
  const OE::Vec own = person.position;
  const float landing = world ? world->harbour.position.x : 0;
  const OE::Vec off(landing + 8, 1, own.z);
  SetPath(path, {own, own, off, off});
}

void Vet::buildPathAway() {
  const OE::Vec own = person.position;
  const OE::Vec away(own.x - 120, 1, own.z);
  SetPath(path, {own, own, away, away});
}

// Does not start from where the person stands: it re-enters at home.x + 120, that is 140 for the
// default home, after buildPathAway() has taken it 120 units to the other side.
void Vet::buildPathHome() {
  const OE::Vec h = home;
  SetPath(path, {OE::Vec(h.x + 120, h.y, h.z), OE::Vec(h.x + 120, h.y, h.z), OE::Vec(h.x + 40, h.y, h.z - 10),
                 OE::Vec(h.x + 5, h.y, h.z + 5), h, OE::Vec(h.x - 10, h.y, h.z - 10)});
}

void Vet::freeSeat() {
  if (!boat || seat < 0 || seat >= BOAT_SEATS) return;
  boat->seatTaken[seat] = 0;
  boat->seatStop[seat] = -1;
}

// Called each frame of state 6. At the target stop it waits for the treatment clip, heals every
// animal in the area's animal sector, and looks for the next sick area from the same one
// downwards.
void Vet::treat() {
  if (!boat) {
    state = 5;
    return;
  }
  if (target == 5) {
    if (!ClipEnded(person)) return;
    state = 5;
    if (seat >= 0 && seat < BOAT_SEATS) boat->seatStop[seat] = -1;
    PlayClip(person, VET_SEATED, 0, true);
    if (!TouristLooking(world)) boat->depart();
    return;
  }
  if ((boat->docked || boat->unloading) && boat->stop == target) {
    if (!ClipEnded(person)) return;
    if (world && target >= 0 && target < world->areas.count)
      if (AreaSector* s = world->areas[target].animalSector())
        for (OE::Int i = 0; i < s->animals.count; i++) s->animals[i].healed();
    searchFrom = target;
    target = targetAnimal();
    if (target < 0) {
      target = 5;
      if (seat >= 0 && seat < BOAT_SEATS) boat->seatStop[seat] = -1;
    } else {
      // The old seat is freed before a new one is taken, so a full boat still has one to give.
      // takeSeat() hands out the first free seat, so a vet from seat 2 moves to seat 0 if that is
      // empty.
      freeSeat();
      seat = OE::Int(boat->takeSeat(target));
    }
    if (!TouristLooking(world)) boat->depart();
  }
  state = 5;
}

void Vet::atHome() {
  placeIcon();
  const OE::Vec2 mouse = MousePosition();
  const OE::Bool inside = InScreenRect(mouse, icon.screenTopLeft(), icon.screenBottomRight()) && !hold;
  if (inside && !hover) {
    hover = 1;
    icon.fadeIn(800, -1, 255);
  } else if (!inside && hover) {
    hover = 0;
    icon.fadeOut(800, -1, 180);
  }
  // isFull() is tested first because takeSeat() returns 0 both for seat 0 and for no seat at all.
  if (!hover || !MouseClicked() || !boat || boat->isFull() || !boat->atStart) return;
  searchFrom = 4;
  target = targetAnimal();
  // With nothing sick the vet still sails, booked for area 0, where ride() starts a treatment
  // because the stop equals its target.
  if (target < 0) target = 0;
  seat = OE::Int(boat->takeSeat(target));
  buildPathToBoat();
  state = 2;
  PlayClip(person, VET_WALK, 0, true);
  icon.fadeOut(800, 255, 0);
  icon.scaleEaseIn(-1, 0, 500);
  hover = 0;
  Tutorial& t = ParkTutorial();
  if (t.enabled) t.setStep(t.step + 1);
}

// Step 1 waits for the vet's turn in the leaving order, step 4 climbs out, and step 0 frees the
// seat and walks away. The seat stays taken until the climb has ended, since NextToLeave() reads
// the seat flags: with a tourist in seat 1 and the vet in seat 0, the tourist goes first.
void Vet::leaveBoat() {
  if (leaveStep == 1) {
    if (!boat || NextToLeave(*boat) != seat) {
      LetTouristsLeave(world, 1);
      return;
    }
    PlayClip(person, seat == 1 || seat == 3 ? VET_RISE_RIGHT : VET_RISE_LEFT, 0, false);
    leaveStep = 4;
    buildPathOffBoat();
    LetTouristsLeave(world, 0);
    return;
  }
  if (leaveStep == 4) {
    LetTouristsLeave(world, 0);
    OE::Vec r(0, 0, 0);
    person.setPosition(path.advance(VET_SPEED, &r));
    person.setRotation(OE::Vec(-r.x, -r.y, -r.z));
    if (path.atEnd && ClipEnded(person)) leaveStep = 0;
    return;
  }
  freeSeat();
  LetTouristsLeave(world, 1);
  buildPathAway();
  state = 8;
}

void Vet::update() {
  if (!bought) return;
  person.update();
  icon.update();
  switch (state) {
    case 0:
      PlayClip(person, VET_STAND, 0, true);
      person.setPosition(home);
      person.setRotation(homeRotation);
      showIcon();
      placeIcon();
      state = 1;
      break;
    case 1: atHome(); break;
    case 2:
      walk(true);
      if (path.atEnd) {
        state = 3;
        PlayClip(person, VET_STEP_IN, 0, false);
        buildPathIntoBoat();
      }
      break;
    case 3:
      walk(true);
      if (path.atEnd && ClipEnded(person)) {
        state = 4;
        PlayClip(person, VET_SETTLE, 0, false);
        buildPathOntoSeat();
      }
      break;
    case 4:
      walk(false);
      if (path.atEnd && ClipEnded(person)) {
        state = 5;
        PlayClip(person, VET_SEATED, 0, true);
      }
      break;
    case 5: ride(); break;
    case 6: treat(); break;
    case 7: leaveBoat(); break;
    case 8:
      // leaveBoat() enters this state with the rising clip still set; the test starts the walk
      // once instead of restarting it every frame.
      if (person.current != VET_WALK) PlayClip(person, VET_WALK, 0, true);
      walk(true);
      if (path.atEnd) {
        buildPathHome();
        state = 9;
      }
      break;
    case 9:
      walk(true);
      if (path.atEnd) {
        state = 1;
        PlayClip(person, VET_STAND, 0, true);
        showIcon();
      }
      break;
    default: break;
  }
}

void Vet::ride() {
  followSeat();
  if (!boat || !(boat->docked || boat->unloading)) return;
  const OE::Int s = boat->stop;
  const OE::Int t = targetAnimal();
  // Either the next sick area is at this stop, even if the vet was booked elsewhere, or the booked
  // stop is reached, even if nothing there is sick any more.
  if (t == s || (s == target && target != 5)) {
    if (t == s) target = s;
    state = 6;
    PlayClip(person, VET_TREAT, 0, false);
  } else if (s == 5 && target == 5) {
    state = 7;
    leaveStep = 1;
    buildPathToMirrorSeat();
  }
}

void Vet::restoreState() {
  hover = 0;
  switch (state) {
    // State 0 places the person at home and shows the bubble again on the next update.
    case 1: state = 0; break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      buildPathOntoSeat();
      PlayClip(person, VET_SEATED, 0, true);
      // The seated clip never ends: a vet stepping in or settling goes on seated, and one
      // leaving the boat waits for its turn again.
      if (state == 3 || state == 4) state = 5;
      if (state == 7) leaveStep = 1;
      break;
    case 6:
      buildPathOntoSeat();
      PlayClip(person, VET_TREAT, 0, false);
      break;
    case 8:
      buildPathAway();
      PlayClip(person, VET_WALK, 0, true);
      break;
    case 9:
      buildPathHome();
      PlayClip(person, VET_WALK, 0, true);
      break;
    default: break;
  }
}

}  // namespace SVGame::Gplay
