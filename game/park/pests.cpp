#include "game/park/pests.h"

#include <cmath>

#include "engine/math/random.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "game/frame/state_game.h"
#include "game/park/area.h"
#include "game/park/park_steps.h"
#include "game/park/player.h"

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
  hopMs = 0;
  timer = 0;
  body.setPosition(OE::Vec(0, PARROT_PARK_Y, 0));
  body.setScale(OE::Vec(2, 2, 2));
  HideAtOnce(icon);
}

const OE::Vec HYENA_STAND_OFF[5][8] = {
    {{10, 0, 10}, {0, 0, -13}, {2, 0, -14}, {10, 0, 10}, {-5, 0, 12}, {15, 0, 10}, {16, 0, 5}, {10, 0, 10}},
    {{10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}},
    {{10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}},
    {{10, 0, -10}, {10, 0, 10}, {-10, 0, -10}, {-10, 0, -10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}},
    {{10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}, {10, 0, 0}, {10, 0, 10}, {10, 0, 10}, {10, 0, 10}},
};

namespace {

// Visit length of both pests, ms.
constexpr OE::UInt PEST_VISIT_MS = 10000;
// Clicks that chase a pest off.
constexpr OE::UInt PEST_CLICKS = 5;
// Squared screen distance below which the mouse is over a pest.
constexpr float PEST_HOVER = 0.02f;
// Height above the plant the parrot comes from and flies off to.
constexpr float PARROT_FLIGHT = 100;
// A startled parrot's flap up off its perch: its length, and its height in the parrot's heights.
constexpr OE::UInt PARROT_HOP_MS = 450;
constexpr float PARROT_HOP_HEIGHTS = 0.8f;

// The bubble above a pest at the projection of the point, raised by 1.5 bubble heights; then
// the bubble's fades advance.
void PlaceBubble(Sprite& icon, const OE::Vec& at) {
  const OE::Vec2 p = OE::PosToScreen(at);
  icon.x = p.x;
  icon.y = p.y + 1.5f * icon.screenHeight();
  icon.update();
}

constexpr float CLICK_PULSE = 0.15f;
constexpr float CLICK_PULSE_MS = 300;

// Near the point the pest stands on, or anywhere on its drawn model, which reaches well above
// that point (a parrot's head and wings, a hyena's back).
// A parrot startled up off its perch answers where it is and where it sat (`lift` above its perch).
OE::Bool UnderMouse(const ObjAnim& body, float lift = 0) {
  const OE::Vec2 mouse = MousePosition();
  for (const float down : {0.0f, lift}) {
    const OE::Vec drop(0, down, 0);
    const OE::Vec2 d = mouse - OE::PosToScreen(body.position - drop);
    if (d.x * d.x + d.y * d.y < PEST_HOVER) return true;
    OE::Vec2 topLeft, bottomRight;
    if (body.object && body.object->mesh &&
        BoxScreenRect(
            body.object->mesh->box,
            [&](const OE::Vec& corner, OE::Vec2& s) { return OE::PosToScreen(corner * body.object->matrix - drop, s); },
            topLeft, bottomRight) &&
        InScreenRect(mouse, topLeft, bottomRight))
      return true;
    if (down == lift) break;
  }
  return false;
}

// A click for the pest under the pointer: one the player's hands did not use on a fruit or water.
OE::Bool PestClicked() { return MouseClicked() && !PlayerTookClick(); }

// Hover of a perched or visiting pest: the bubble brightens and grows while the mouse is on it.
void Hover(Sprite& icon, OE::Byte& hover, const ObjAnim& body, float lift = 0) {
  const OE::Bool over = UnderMouse(body, lift);
  if (over && !hover) {
    hover = 1;
    icon.fadeIn(800, -1, 255);
    icon.scaleEaseOut(-1, 1.0f, 500);
  } else if (!over && hover) {
    hover = 0;
    icon.fadeOut(800, -1, 180);
    icon.scaleEaseIn(-1, 0.64f, 500);
  }
}

void HideBubble(Sprite& icon, float from) {
  icon.fadeOut(800, from, 0);
  icon.scaleEaseIn(-1, 0, 500);
}

}  // namespace

OE::Int BusyAreas(const Area* own) {
  OE::Int n = 0;
  OE::Bool ownCounted = false;
  const OE::_Memc<Area>& areas = GameScreen.world.areas;
  for (OE::Int i = 0; i < areas.count; i++) {
    n += areas[i].busy();
    ownCounted |= &areas[i] == own;
  }
  if (own && !ownCounted) n += own->busy();
  return n;
}

Plant* Parrot::plant() const {
  AreaSector* s = area ? area->plantSector() : nullptr;
  if (!s || targetPlant < 0 || targetPlant >= s->plants.count) return nullptr;
  return &s->plants[targetPlant];
}

OE::Int Parrot::pickTarget() {
  if (BusyAreas(area) >= 2) return -1;
  const AreaSector* s = area ? area->plantSector() : nullptr;
  if (!s) return -1;
  OE::_Memc<OE::Int> living;
  for (OE::Int i = 0; i < s->plants.count; i++)
    if (s->plants[i].state != 2) living.add(i);
  if (living.count == 0) return -1;
  return living[OE::SharedRandom(0, living.count - 1)];
}

void Parrot::update() {
  body.update();
  PlaceBubble(icon, body.position);
  switch (state) {
    case 0: wait(); break;
    case 1: flyIn(); break;
    case 2: sit(); break;
    case 3: flyOff(); break;
    default: break;
  }
}

void Parrot::wait() {
  if (holdStart || !area) return;
  if (area->hyena.active && area->hyena.state != 3) {
    timer /= 2;
    return;
  }
  if (waitLimit == 0)
    waitLimit = visiting ? OE::UInt(OE::SharedRandom(2000, 3000))
                         : OE::UInt(OE::SharedRandom(Level.ParrotFlyTimeMin, Level.ParrotFlyTimeMax));
  if (timer < waitLimit) {
    timer += FrameMs;
    return;
  }
  targetPlant = pickTarget();
  waitLimit = waitLimit > 5000 ? waitLimit - 5000 : 0;
  timer = 0;
  if (targetPlant < 0) {
    visiting = 0;
    return;
  }
  visiting = 1;
  state = 1;
  area->setParrotOnPlant(targetPlant, 1);
  area->hyena.timer = 0;
  PlayClip(body, 0, 0, true);
  const OE::Vec at = area->plantPosition(targetPlant);
  body.setPosition(OE::Vec(at.x, at.y + PARROT_FLIGHT, at.z));
  body.setScale(OE::Vec(2, 2, 2));
  const OE::Int a = area->index >= 0 && area->index < 5 ? area->index : 0;
  flyTarget = OE::Vec(at.x, at.y + area->plantMeshBox(targetPlant).size().y * PARROT_LANDING[a], at.z);
  PlayParkSound(SOUND_PARROT_ARRIVES);
  icon.alpha = 0;
  icon.color.a = 0;
}

OE::Bool Parrot::flyTowards() {
  const OE::Vec d = flyTarget - body.position;
  const float len = d.length();
  if (len < 0.1f) return true;
  body.setPosition(body.position + d * (2 * FrameDelta));  // (d / |d|) x 2 |d| dt
  return false;
}

void Parrot::flyIn() {
  if (!flyTowards()) return;
  PlayClip(body, 1, 0, true);
  state = 2;
  waitLimit = PEST_VISIT_MS;
  timer = 0;
  const OE::Bool over = UnderMouse(body);
  icon.fadeIn(800, 0, over ? 255 : 180);
  icon.scaleEaseOut(0, over ? 1.0f : 0.64f, 500);
}

void Parrot::leavePlant() {
  hopMs = 0;
  PlayClip(body, 0, 0, true);
  state = 3;
  if (area) area->setParrotOnPlant(targetPlant, 0);
  flyTarget.y += PARROT_FLIGHT;
  targetPlant = -1;
  clicks = 0;
  HideBubble(icon, -1);
}

void Parrot::sit() {
  if (timer > waitLimit && !holdEat) {
    if (Plant* p = plant()) {
      p->harvestCount = 5;
      p->clearSelection();
    }
    leavePlant();
    visiting = 1;
    return;
  }
  timer += FrameMs;
  hop();
  Hover(icon, hover, body, hopMs ? body.position.y - flyTarget.y : 0);
  if (hover && PestClicked() && !holdClick) {
    clicks++;
    PlayParkSound(SOUND_PARROT_CLICKED);
    if (clicks >= PEST_CLICKS) {
      leavePlant();
      visiting = 0;
    } else {
      // Each click shows: the parrot flaps up off the plant and settles again, and its bubble
      // jumps, larger the nearer the parrot is to flying off.
      hopMs = PARROT_HOP_MS;
      PlayClip(body, 0, 0, true);
      icon.scaleEaseIn(1.0f + CLICK_PULSE * float(clicks), 1.0f, CLICK_PULSE_MS);
    }
  }
}

void Parrot::hop() {
  if (!hopMs) return;
  hopMs = hopMs > FrameMs ? hopMs - FrameMs : 0;
  const OE::Mesh* m = body.mesh();
  const float height = (m ? m->box.size().y : 1.0f) * body.scale.y;
  const float t = 1 - float(hopMs) / float(PARROT_HOP_MS);
  body.setPosition(flyTarget + OE::Vec(0, PARROT_HOP_HEIGHTS * height * std::sin(3.14159265f * t), 0));
  if (!hopMs) PlayClip(body, 1, 0, true);
}

void Parrot::flyOff() {
  if (!flyTowards()) return;
  PlayClip(body, 0, 0, true);
  state = 0;
  waitLimit = 0;
  timer = 0;
}

void Parrot::restoreState() {
  hopMs = 0;
  body.setScale(OE::Vec(2, 2, 2));
  icon.scaleX = icon.scaleY = 0.64f;
  icon.alpha = 180;
  icon.color.a = 180;
  if (state == 1) {
    PlayClip(body, 0, 0, true);
    if (area) area->setParrotOnPlant(targetPlant, 1);
  } else if (state == 2) {
    PlayClip(body, 1, 0, true);
  } else if (state == 3) {
    PlayClip(body, 0, 0, true);
  }
}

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

Animal* Hyena::animal() const {
  AreaSector* s = area ? area->animalSector() : nullptr;
  if (!s || targetAnimal < 0 || targetAnimal >= s->animals.count) return nullptr;
  return &s->animals[targetAnimal];
}

OE::Int Hyena::pickTarget() {
  if (BusyAreas(area) >= 2) return -1;
  const AreaSector* s = area ? area->animalSector() : nullptr;
  if (!s) return -1;
  OE::_Memc<OE::Int> outside;
  for (OE::Int i = 0; i < s->animals.count; i++)
    if (s->animals[i].state == 2 && !s->animals[i].vetFlag) outside.add(i);
  if (outside.count == 0) return -1;
  return outside[OE::SharedRandom(0, outside.count - 1)];
}

void Hyena::update() {
  body.update();
  PlaceBubble(icon, OE::Vec(body.position.x, body.position.y + ModelHeight(body), body.position.z));
  switch (state) {
    case 0: wait(); break;
    case 1: arrive(); break;
    case 2: visit(); break;
    case 3: leave(); break;
    default: break;
  }
}

void Hyena::wait() {
  if (holdStart || !area) return;
  if (area->parrot.visiting) {
    timer /= 2;
    return;
  }
  if (waitLimit == 0) waitLimit = OE::UInt(OE::SharedRandom(Level.HyenaWalkTimeMin, Level.HyenaWalkTimeMax));
  if (timer < waitLimit) {
    timer += FrameMs;
    return;
  }
  if (FocusedArea() == area->index) return;  // never while the player looks at the area
  targetAnimal = pickTarget();
  waitLimit = timer = 0;
  if (targetAnimal < 0) {
    active = 0;
    return;
  }
  area->parrot.timer = 0;
  icon.fadeIn(800, 0, 180);
  icon.scaleEaseOut(0, 0.64f, 500);
  active = 1;
  state = 1;
  PlayClip(body, 0, 0, true);
  placeAtTarget();
  PlayParkSound(SOUND_HYENA_ARRIVES);
}

void Hyena::arrive() {
  PlayClip(body, 1, 0, true);
  state = 2;
  waitLimit = PEST_VISIT_MS;
  timer = 0;
}

void Hyena::goHome() {
  buildPathBack();
  state = 3;
  waitLimit = timer = 0;
  HideBubble(icon, 255);
}

void Hyena::visit() {
  if (holdVisit) return;
  Animal* a = animal();
  if (timer >= waitLimit) {
    goHome();
    if (a) {
      a->foodRequests = 1;
      a->timer = a->timerLimit + 1;
    }
    return;
  }
  timer += FrameMs;
  if (!a || a->state == 3) timer = waitLimit;
  Hover(icon, hover, body);
  if (body.current == 2 && ClipEnded(body)) PlayClip(body, 1, 0, true);
  if (hover && PestClicked()) {
    PlayClip(body, 2, 0, false);
    clicks++;
    PlayParkSound(SOUND_HYENA_CLICKED);
    if (clicks >= PEST_CLICKS) {
      goHome();
      PlayClip(body, 0, 0, true);
      chased = 1;
      clicks = 0;
    }
  }
}

void Hyena::leave() {
  if (timer < waitLimit) timer += FrameMs;
  if (body.current == 2 && !ClipEnded(body)) return;
  Animal* a = animal();
  if (body.current != 0) PlayClip(body, 0, 2 * (a ? ClipSpeed(a->body, 0) : 0), true);
  const float v = chased ? 50.0f : 1.2f * (a ? a->speed : 0);
  OE::Vec rot;
  const OE::Vec at = path.advanceBack(v, &rot);
  body.setPosition(at);
  body.setRotation(OE::Vec(0, rot.y + 3.14f, 0));
  if (!path.atEnd) return;
  // Home: parked above the park, as after a reset (the route's start lies open in the yard,
  // in front of a stall's door, in the way of the next animal out).
  body.setPosition(OE::Vec(0, HYENA_PARK_Y, 0));
  chased = 0;
  targetAnimal = -1;
  state = 0;
  active = 0;
  timer = waitLimit = 0;
}

void Hyena::placeAtTarget() {
  const Animal* a = animal();
  if (!a || !area) return;
  const OE::Int ai = area->index >= 0 && area->index < 5 ? area->index : 0;
  const OE::Vec off = targetAnimal < 8 ? HYENA_STAND_OFF[ai][targetAnimal] : HYENA_STAND_OFF[ai][7];
  const OE::Vec at = a->body.position + off;
  body.setPosition(at);
  body.setRotation(OE::Vec(0, Heading(a->body.position - at), 0));
}

void Hyena::buildPathBack() {
  const Animal* a = animal();
  if (!a) {
    path.clear();
    return;
  }
  OE::_Memc<OE::Vec> points = a->path.points;
  const OE::Int n = points.count;
  for (OE::Int i = n - 2 < 0 ? 0 : n - 2; i < n; i++) points[i] = body.position;
  path.rebuild(points, 1);
  if (path.samples.count > 0) {
    path.sampleIndex = path.samples.count - 1;
    path.distance = path.samples[path.samples.count - 1].distance;
  }
  path.atEnd = 1;
}

}  // namespace SVGame::Gplay
