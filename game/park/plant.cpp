/*
 * Runs a plant's life through three records chosen by state: growing and fruiting (0), wilting (1)
 * and dead (2), each with its own models. update drives the clocks and the icons: in state 0 a
 * finished wait asks for care, which tend answers by raising the stage or, at the last one, by
 * bearing fruit. clearSelection takes the fruit and starts regrowth or marks the plant exhausted;
 * an exhausted plant left without care wilts stage by stage until it dies. current points into
 * states, so it has to be set again whenever state changes or the array moves.
 */
#include "game/park/plant.h"

#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "game/frame/mouse_cursor.h"
#include "game/park/park_steps.h"

namespace SVGame::Gplay {

namespace {

// The position lies on the icon's screen rectangle.
OE::Bool InsideIcon(const Sprite& icon, const OE::Vec2& p) {
  const OE::Vec2 tl = icon.screenTopLeft(), br = icon.screenBottomRight();
  // Screen y grows upwards here, so the top left corner has the larger y.
  return tl.x <= p.x && p.x <= br.x && br.y <= p.y && p.y <= tl.y;
}

OE::UInt RandomWait(const PlantState& r) { return OE::UInt(OE::SharedRandom(r.minTime, r.maxTime)); }

// Height of model i of the record; 0 outside its list or without a mesh.
float StageHeight(const PlantState& r, OE::Int i) {
  return i >= 0 && i < r.meshes.count ? ModelHeight(&r.meshes[i]) : 0;
}

// a / b for the two heights with the smaller (or larger) over the other; 1 when the divisor
// is 0 (a stage without a mesh).
float HeightRatio(float a, float b, OE::Bool smallerOverLarger) {
  const float lo = a < b ? a : b, hi = a < b ? b : a;
  const float num = smallerOverLarger ? lo : hi, den = smallerOverLarger ? hi : lo;
  return den > 0 ? num / den : 1.0f;
}

// The index of the model the record shows (its stage, held inside the list); -1 without one.
OE::Int ShownStage(const PlantState& r) {
  if (r.meshes.count == 0) return -1;
  return r.stage < OE::UInt(r.meshes.count) ? OE::Int(r.stage) : r.meshes.count - 1;
}

}  // namespace

Plant::Plant() {
  bar.visible = 1;
  bar.size = OE::Vec2(0.06f, 0.01f);
  bar.border = 0.001f;
  bar.borderColor = bar.fillColor = OE::Color(212, 170, 0, 255);
}

void Plant::clear() {
  // Dropped before the records it points into are cleared.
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
  // The other plant's pointer leads into its own array, so just the index is carried over to the
  // copied records.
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

// While the records are being set up, stage doubles as their id; growth later overwrites it, so
// records and models have to be added before the plant starts to live. A duplicate id is ignored.
void Plant::addState(OE::UInt id) {
  for (OE::Int i = 0; i < states.count; i++)
    if (states[i].stage == id) return;
  const OE::Int at = current ? OE::Int(current - states.elements()) : -1;
  states.addNew()->stage = id;
  if (at >= 0) current = &states[at];  // the records may have moved
}

// Null when no record has the id. Use the model before adding another, as the list may move when
// it grows.
ObjStatic* Plant::addStage(OE::UInt id) {
  for (OE::Int i = 0; i < states.count; i++)
    if (states[i].stage == id) return states[i].meshes.addNew();
  return nullptr;
}

// state is also the index of its record; current becomes null when that record does not exist.
void Plant::pointCurrent() { current = state >= 0 && state < states.count ? &states[state] : nullptr; }

ObjStatic* Plant::currentModel() const {
  if (!current || current->meshes.count == 0) return nullptr;
  const OE::UInt n = OE::UInt(current->meshes.count);
  // A stage past the end of the list shows the last model, since the records may hold different
  // numbers of models.
  return &current->meshes[OE::Int(current->stage < n ? current->stage : n - 1)];
}

// Moves the models of all records, so a change of stage or state leaves the plant on its spot.
void Plant::placeStages(const OE::Vec& position) {
  for (OE::Int r = 0; r < states.count; r++)
    for (OE::Int m = 0; m < states[r].meshes.count; m++) states[r].meshes[m].setPosition(position);
}

// Starts the growing record, either afresh or as the recovery of a wilting plant.
void Plant::advance() {
  if (states.count < 3) return;  // a plant without its three records cannot grow
  // Has to run before state is overwritten: a wilting plant recovers at the stage it has sunk to,
  // and one coming from another state begins at 0.
  states[0].stage = state == 1 ? states[1].stage : 0;
  state = 0;
  current = &states[0];
  setNeedIcon(0);
  // One random heading, 0 to 3.14, is shared by all models, so the plant does not turn when its
  // stage changes.
  const float a = float(OE::SharedRandom(0, 314)) * 0.01f;
  for (OE::Int r = 0; r < states.count; r++)
    for (OE::Int m = 0; m < states[r].meshes.count; m++) states[r].meshes[m].setRotation(OE::Vec(0, a, 0));
  current->time = RandomWait(*current);
  current->timer = 0;
  // growStep brings the model up from nothing.
  if (ObjStatic* model = currentModel()) model->setScale(OE::Vec(0, 0, 0));
  growing = 1;
  fruitIcon.alpha = 0;
  fruitIcon.color.a = 0;
  fruitIcon.fadingIn = fruitIcon.fadingOut = false;
  fruitIcon.alphaDone = true;
}

void Plant::setNeedIcon(OE::Byte on) {
  // Without this check a repeated call would start the fades over.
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

// The point halfway up the shown model, where the icons are placed; the origin when there is no
// model.
OE::Vec Plant::top() const {
  const ObjStatic* m = currentModel();
  if (!m) return OE::Vec(0, 0, 0);
  return OE::Vec(m->position.x, m->position.y + ModelHeight(m) * 0.5f, m->position.z);
}

// Derives the record pointer from state and starts the icons' fades again. setNeedIcon would not
// do for the care icon: careNeeded is already set, so it would return at once.
void Plant::restoreState() {
  pointCurrent();
  if (hasFruit) {
    fruitIcon.fadeIn(1200, 0, 180);
    fruitIcon.scaleEaseOut(0, 1.12f, 500);
  }
  if (careNeeded) {
    careIcon.fadeIn(800, 0, 180);
    careIcon.scaleEaseOut(0, 0.8f, 500);
  }
}

void Plant::update() {
  // Runs even without a current record, so a fade already started can finish.
  careIcon.update();
  if (!current) return;
  growStep();
  // A frozen plant still completes its growth step, but its clocks, fruit and hover stand still.
  if (frozen) return;
  updateIcons();
  shrinkStep();

  if (state == 0) {
    // The wait is paused while fruit hangs on the plant or is being dragged.
    if (!dragged && !hasFruit) {
      if (!careNeeded) {
        current->timer += FrameMs;
        if (current->timer >= current->time) {
          setNeedIcon(1);
          current->timer = 0;
        }
      } else if (exhausted) {
        current->timer += FrameMs;
        if (current->timer >= current->time) {
          current->timer = 0;
          startWilting();
          startShrink();
        }
      }
    }
  } else if (state == 1) {
    // tend just clears careNeeded on a wilting plant; the recovery happens here on the next
    // update.
    if (!careNeeded) {
      current->timer = 0;
      advance();
    } else {
      current->timer += FrameMs;
      if (current->timer >= current->time) {
        // Each full wait costs one stage: a plant that starts wilting at stage 2 drops to 1, then
        // to 0, and dies at the end of the third wait.
        if (current->stage > 0) {
          current->stage--;
          current->timer = 0;
          startShrink();
        } else {
          die();
        }
      }
    }
  }

  // Comes after the state changes above, so the icon sits on the model that is shown now.
  const OE::Vec2 at = OE::PosToScreen(top());
  careIcon.x = at.x;
  careIcon.y = at.y;
  if (careNeeded) {
    const OE::Bool inside = InsideIcon(careIcon, Cursor.mousePos);
    if (inside && !careHover) {
      careHover = 1;
      careIcon.fadeIn(800, -1, 255);
    } else if (!inside && careHover) {
      careHover = 0;
      careIcon.fadeOut(800, -1, 180);
    }
  }
}

void Plant::updateIcons() {
  if (!current) return;
  if (regrowRunning) {
    regrowTimer += FrameMs;
    if (regrowTimer > 10000) {
      // If the fruit icon is still fading, a parrot sits on the plant or care is needed, the timer
      // below starts over and the check comes again after another ten seconds.
      if (fruitIcon.alphaDone && regrowPending && !parrotOn && !careNeeded) {
        bearFruit();
        regrowPending = 0;
        regrowRunning = 0;
      }
      regrowTimer = 0;
    }
    fruitIcon.update();
    return;
  }
  fruitHome = OE::PosToScreen(top());
  if (flyBack) {
    // While the fruit glides home its position must not be snapped to fruitHome.
    glideFruitHome();
  } else if (!dragged) {
    fruitIcon.x = fruitHome.x;
    fruitIcon.y = fruitHome.y;
  }
  const OE::Bool inside = InsideIcon(fruitIcon, MousePosition());
  if (inside && fruitIcon.alphaDone && !flyBack && !parrotOn && !PlayerCarriesWater() && hasFruit)
    fruitIcon.fadeIn(800, -1, 255);
  else if (!inside && fruitIcon.alphaDone)
    fruitIcon.fadeOut(800, -1, 180);
  fruitIcon.update();
}

void Plant::glideFruitHome() {
  const OE::Vec2 d(fruitHome.x - fruitIcon.x, fruitHome.y - fruitIcon.y);
  const float dist = d.length();
  // The speed falls with the square of the distance: 2.5 units a second at 0.5 away, 0.1 at 0.1.
  // The glide is therefore ended at 0.01 instead of waiting for an exact arrival.
  fruitIcon.x += d.x * dist * 10 * FrameDelta;
  fruitIcon.y += d.y * dist * 10 * FrameDelta;
  if (dist < 0.01f) flyBack = 0;
}

void Plant::tend() {
  if (state == 0 && current) {
    current->time = RandomWait(*current);
    current->timer = 0;
    const OE::Int count = current->meshes.count;
    // With three models, care at stages 0 and 1 raises the stage and care at stage 2 brings fruit.
    // A record without models goes straight to fruit.
    if (OE::Int(current->stage) < count - 1) {
      const OE::Int before = OE::Int(current->stage);
      current->stage++;
      // The new model starts at the height of the old one, so the change does not jump: heights 2
      // and 3 give a scale of 0.67, which growStep raises to 1.
      const float s = HeightRatio(StageHeight(*current, before), StageHeight(*current, before + 1), true);
      current->meshes[before + 1].setScale(OE::Vec(s, s, s));
      growing = 1;
    } else {
      bearFruit();
    }
  }
  exhausted = 0;
  if (careNeeded) {
    careNeeded = 0;
    careIcon.fadeOut(800, -1, 0);
    careIcon.scaleEaseIn(-1, 0, 500);
    careHover = 0;
  }
}

void Plant::bearFruit() {
  if (current) {
    // A new wait is drawn now, but it starts to count once the fruit is gone.
    current->time = RandomWait(*current);
    current->timer = 0;
  }
  fruitIcon.fadeIn(1200, 0, 180);
  fruitIcon.scaleEaseOut(0, 1.12f, 500);
  hasFruit = 1;
  dragged = regrowRunning = flyBack = 0;
  regrowTimer = 0;
}

void Plant::clearSelection() {
  flyBack = dragged;
  dragged = 0;
  // Five pickings raise the count to 5 and let the fruit regrow; the sixth exhausts the plant. The
  // parrot sets the count to 5 before it calls this, so its visit exhausts the plant at once.
  if (harvestCount < 5) {
    harvestCount++;
    regrowPending = 1;
    regrowRunning = 1;
    hasFruit = 0;
    regrowTimer = 0;
  } else {
    harvestCount = 0;
    hasFruit = 0;
    exhausted = 1;
    // With nothing pending the regrow timer cannot bring fruit by itself; the plant has to be
    // tended first.
    regrowPending = 0;
    regrowRunning = 1;
  }
  fruitIcon.fadeOut(1200, -1, 0);
}

void Plant::startWilting() {
  if (states.count < 3) return;
  // Read before state changes, so the wilted model matches the stage the plant had reached.
  states[1].stage = state == 0 ? states[0].stage : 0;
  state = 1;
  current = &states[1];
  if (!careNeeded) setNeedIcon(1);
  current->time = RandomWait(*current);
  current->timer = 0;
}

void Plant::startShrink() {
  if (!current) return;
  const OE::Int n = ShownStage(*current);
  ObjStatic* model = currentModel();
  if (n < 0 || !model) return;
  if (current->meshes.count < 2) {  // nothing to shrink from
    model->setScale(OE::Vec(1, 1, 1));
    return;
  }
  // Compares with the next higher stage, the one just left when a stage is lost; at the top of the
  // list the one below stands in.
  const OE::Int m = n + 1 < current->meshes.count ? n + 1 : n - 1;
  // Heights 3 for the stage left and 2 for the one shown give 1.5, so the smaller model starts as
  // tall as the larger one and shrinkStep brings it down to 1.
  const float s = HeightRatio(StageHeight(*current, m), StageHeight(*current, n), false);
  model->setScale(OE::Vec(s, s, s));
  shrinking = 1;
}

void Plant::die() {
  setNeedIcon(0);
  for (OE::Int r = 0; r < states.count && r < 3; r++) {
    states[r].stage = 0;
    states[r].timer = 0;
  }
  state = 2;
  // Points at the third record, or at nothing when the plant has fewer; update then stops after
  // the care icon.
  pointCurrent();
  exhausted = 0;
}

void Plant::growStep() {
  if (!growing) return;
  ObjStatic* m = currentModel();
  if (!m) {
    growing = 0;
    return;
  }
  float s = m->scale.x;
  // Aims at 1.1 because an approach that slows towards 1 itself would keep creeping up to it;
  // passing 1 ends the growth at exactly full size.
  s += (1.1f - s) * 10 * FrameDelta;
  if (s >= 1) {
    s = 1;
    growing = 0;
  }
  m->setScale(OE::Vec(s, s, s));
}

void Plant::shrinkStep() {
  if (!shrinking) return;
  ObjStatic* m = currentModel();
  if (!m) {
    shrinking = 0;
    return;
  }
  float s = m->scale.x;
  // The same from above: the aim of 0.9 lets the scale cross 1, where it is held.
  s -= (s - 0.9f) * 10 * FrameDelta;
  if (s <= 1) {
    s = 1;
    shrinking = 0;
  }
  m->setScale(OE::Vec(s, s, s));
}

}  // namespace SVGame::Gplay
