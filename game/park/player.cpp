/*
 * Runs the park's game rules for the person at the mouse: the task clock, the goals, the income
 * and what a click does. The per-frame entry is update, which steps the clock, lets the harbour
 * take clicks, collects what tourists owe, then offers the selected area's click to fruit, water
 * and planting in that order, where a step that returns true keeps the later ones from running.
 * The steps share carriedFruit, carryingWater, wateringTarget and the selection marker. Moving to
 * another task goes through nextTask, which copies that task's settings into Level and the plant
 * templates. Bonuses are worked out afresh at the end of a frame instead of being added up.
 */
#include "game/park/player.h"

#include <initializer_list>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/app/sound.h"
#include "engine/math/scalar.h"
#include "game/frame/frame_time.h"
#include "game/frame/hud.h"
#include "game/frame/localization.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/sound_mgr.h"
#include "game/park/park_steps.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"
#include "engine/render/camera.h"
#include "engine/mesh/mesh.h"

namespace SVGame::Gplay {

using namespace OE;

// Filled from the settings record of the current task by applyLevelSettings; the tourists read
// their waiting times from here while they run.
constinit LevelValues Level;
// Raised by tourists as they leave, read by rateTourists, and set back to zero when nextTask
// starts another task.
constinit Int MoodCount[3] = {0, 0, 0};

// All goals are added together, so goals of 5000 and 1200 ask for 6200. An empty list gives 0,
// which earnings of 0 already meet.
Int Task::cashGoal() const {
  Int sum = 0;
  for (Int i = 0; i < cashGoals.count; i++) sum += cashGoals[i];
  return sum;
}

Player::~Player() {
  tipSprite.image = nullptr;
  waterCanSprite.image = nullptr;
  tipText.del();
  tasks.del();
  settings.del();
}

// Leaves the settings records in place, since applyLevelSettings still needs them. The world
// pointer becomes null, so it has to be set again before areas, tourists or plant templates can be
// reached from here.
void Player::reset() {
  carriedFruit = -1;
  wateringTarget = -1;
  selectedArea = 5;
  currentTask = 0;
  ticketPrice = 0;
  ratingBonus = careBonus = earningsBonus = timeBonus = 0;
  tipShown = showSelection = inputBlocked = boatBlocked = timerPaused = tookClick = 0;
  cash = 500;
  earnings = 0;
  world = nullptr;
  tipText.clear();
  tasks.clear();
  releaseMesh();
  tipSprite.image = nullptr;
  tipSprite.alphaDone = true;
  tipSprite.fadingIn = tipSprite.fadingOut = false;
}

// Looks the plant up through selectedArea, so it must run before the area changes. The range
// checks let it be called at any time, also with nothing carried or with no world.
void Player::dropFruit() {
  if (carriedFruit >= 0 && world && selectedArea >= 0 && selectedArea < world->areas.count) {
    if (AreaSector* s = world->areas[selectedArea].plantSector()) {
      if (carriedFruit < s->plants.count) {
        Plant& p = s->plants[carriedFruit];
        // Copied before dragged is cleared: a fruit flies home just when it was really being
        // dragged.
        p.flyBack = p.dragged;
        p.dragged = 0;
      }
    }
  }
  carriedFruit = -1;
}

void Player::selectArea(Int area) {
  // The fruit belongs to a plant of the old area, so it is let go while selectedArea still names
  // that area.
  dropFruit();
  selectedArea = area;
}

void Player::clearSelection() {
  // Stays set until something clears it, as nextTask does on moving to a further task; until then
  // boarding, sending the boat off and planting ignore the mouse.
  inputBlocked = 1;
  dropFruit();
}

void Player::nextTask() {
  dropFruit();
  // With three tasks the index goes 0, 1, 2 and then 3. At 3 task() returns null, which stops the
  // clock, the goal check and the bonuses in update.
  if (currentTask < tasks.count - 1) {
    currentTask++;
    selectedArea = 5;
    inputBlocked = boatBlocked = showSelection = 0;
    // Has to follow the increment, because the settings record is picked by currentTask.
    applyLevelSettings();
    earnings = 0;
    ratingBonus = careBonus = earningsBonus = timeBonus = 0;
    MoodCount[0] = MoodCount[1] = MoodCount[2] = 0;
    carryingWater = 0;
  } else {
    currentTask++;
  }
}

void Player::applyLevelSettings() {
  // Without a record for this task the former values of Level, the templates and the ticket price
  // stay in force.
  if (currentTask < 0 || currentTask >= settings.count) return;
  const LevelSettings& r = settings[currentTask];
  Level.TouristNextTime = r.TouristNextTime;
  Level.TouristQueueTime = r.TouristQueueTime;
  Level.AnimalNext = r.AnimalNext;
  for (Int i = 0; i < 3; i++) Level.AnimalOutsideTime[i] = r.AnimalOutsideTime[i];
  for (Int i = 0; i < 5; i++) {
    Level.AnimalHungryTime[i] = r.AnimalHungryTime[i];
    Level.AnimalHungryTimeMax[i] = r.AnimalHungryTimeMax[i];
  }
  Level.AnimalSickTime = r.AnimalSickTime;
  Level.AnimalToSickTime = r.AnimalToSickTime;
  Level.ParrotFlyTimeMin = r.ParrotFlyTimeMin;
  Level.ParrotFlyTimeMax = r.ParrotFlyTimeMax;
  Level.HyenaWalkTimeMin = r.HyenaWalkTimeMin;
  Level.HyenaWalkTimeMax = r.HyenaWalkTimeMax;
  if (world) {
    for (Int a = 0; a < world->areas.count && a < 5; a++) {
      // The times go into the templates, not into the plants standing in the sectors.
      _Memc<Plant>& templates = world->areas[a].plantTemplates;
      for (Int t = 0; t < templates.count; t++) {
        Plant& p = templates[t];
        // A template may hold fewer than three state records, so both bounds are needed.
        for (Int k = 0; k < 3 && k < p.states.count; k++) {
          p.states[k].minTime = r.PlantStateTime[k];
          p.states[k].maxTime = r.PlantStateTimeMax[k];
        }
      }
    }
  }
  ticketPrice = UInt(r.TicketPrice);
}

// Sums the upkeep of what has been built and appends it as one more cash goal, then writes the
// board's lines. Active areas aside, a boat of level 2 with the souvenir shop, the bar and the vet
// gives 500 + 200 + 150 + 500 = 1350. Call it once for a task: another call appends the upkeep
// again and cashGoal would count it twice.
void Player::buildTasks() {
  Task* t = task();
  if (!t) return;
  Int g = 0;
  if (world) {
    for (Int a = 0; a < world->areas.count; a++) {
      const Area& area = world->areas[a];
      if (area.active)
        if (const AreaLevel* l = area.level()) g += l->maintenance;
    }
    const Int boatLevel = world->boat.level;
    // A boat level outside 0 to 3 adds nothing and does not index the table.
    if (boatLevel >= 0 && boatLevel < 4) g += BOAT_MAINTENANCE[boatLevel];
    if (world->souvenirsBuilt) g += 200;
    if (world->bar.built) g += 150;
    if (world->vet.bought) g += 500;
  }
  t->cashGoals.add(g);
  // The board reads goal 0 as the earnings and goal 1 as the upkeep, so the task's own goal must
  // be in the list before the upkeep is appended. The empty Str in front makes the plus signs join
  // text.
  const Str first = Str() + (t->cashGoals.count > 0 ? t->cashGoals[0] : 0) + Localization::text(4);
  const Str second = Str() + (t->cashGoals.count > 1 ? t->cashGoals[1] : 0) + Localization::text(4);
  // One line a goal: a sentence split over three short lines does not read as one.
  t->texts.add(Localization::text(66) + " " + first + " " + Localization::text(67));
  t->texts.add(Str());
  t->texts.add(Localization::text(66) + " " + second + " " + Localization::text(68));
}

Int Player::taskCashGoal() const {
  const Task* t = task();
  return t ? t->cashGoal() : 0;
}

// Besides the goal line this puts the pointer's tools back to rest: the tip is fully hidden with
// no fade running, the water is gone, and a target of -1 lets updateCareActions accept any asking
// plant again.
void Player::taskGoalText() {
  if (hud) hud->goalLine = Str("1. ") + Localization::text(16) + " " + taskCashGoal() + " " + Localization::text(17);
  tipSprite.alpha = 0;
  tipSprite.color.a = 0;
  tipSprite.alphaDone = true;
  tipSprite.fadingIn = tipSprite.fadingOut = false;
  wateringTarget = -1;
  showSelection = 0;
  carryingWater = 0;
}

Bool Player::isTaskComplete() const {
  const Task* t = task();
  // update sets goalReached anew from the earnings, so a completed goal can become open again when
  // planting costs money.
  if (!t || !t->goalReached) return false;
  for (Int i = 0; i < t->items.count; i++)
    if (!t->items[i].done) return false;
  return true;
}

void Player::countFeeding() {
  if (Task* t = task())
    for (Int i = 0; i < t->items.count; i++)
      if (t->items[i].kind == 0) t->items[i].value++;
}

// Collects what the tourists have flagged and clears each flag, so a visit or a souvenir is paid
// once although this runs every frame.
void Player::payTourists() {
  if (!world) return;
  for (Int i = 0; i < world->tourists.count; i++) {
    Tourist& tr = world->tourists[i];
    if (tr.paidTicket) {
      // At price 100 in task 2 a happy tourist (mood 2) pays 50 * 2 + 3 * 100 = 400. The shift
      // halves the price in whole numbers, so 25 counts as 12.
      UInt pay = (ticketPrice >> 1) * UInt(currentTask) + (tr.mood + 1) * ticketPrice;
      // firstWish is used because wish has already been turned into 5 by the time the ticket is
      // flagged.
      const Int wish = tr.firstWish;
      if (wish >= 0 && wish <= 4 && wish < world->areas.count) {
        const Area& a = world->areas[wish];
        if (a.activeAnimals() > 0) {
          // A quarter of the price, rounded down: 30 gives 7. At price 100, two basic animals and
          // one top animal outside add 25 * 2 + 2 * 25 * 1 = 100.
          const UInt q = UInt(Floor(float(ticketPrice) * 0.25f));
          pay += q * UInt(a.countOutsideBasic()) + 2 * q * UInt(a.countOutsideTop());
        }
      }
      cash += Int(pay);
      earnings += Int(pay);
      tr.paidTicket = 0;
    }
    if (tr.boughtSouvenir) {
      cash += 50;
      earnings += 50;
      tr.boughtSouvenir = 0;
    }
  }
}

void Player::update() {
  // Cleared before any click is looked at, so the flag speaks for this frame alone.
  tookClick = 0;
  if (Task* t = task()) {
    if (!timerPaused) t->elapsed += FrameMs;
    if (t->elapsed < t->timeLimit) {
      if (hud) {
        hud->timeElapsed = t->elapsed;
        hud->timeLimit = t->timeLimit;
        // Both times are unsigned; the test above guarantees that the difference does not wrap
        // below zero.
        if (t->timeLimit - t->elapsed <= TIME_WARNING_MS) hud->showTimeWarning();
      }
    } else {
      // Losing inTime also removes the earnings bonus in updateBonuses.
      t->inTime = 0;
      // The callback must leave the task array in place, since t is used again after it returns.
      if (onTimeUp) onTimeUp(timeUpContext);
      // Holding the clock at the limit keeps this branch taken on later frames, so the callback
      // has to accept being called repeatedly while this task stays current.
      t->elapsed = t->timeLimit;
    }
    // Checked before payTourists, so money collected in this frame counts towards the goal in the
    // next one. The outside flag is raised here and not lowered again.
    t->goalReached = earnings >= t->cashGoal();
    if (t->goalReached && goalFlag) *goalFlag = 1;
  }
  updateTourists();
  payTourists();
  if (world && selectedArea >= 0 && selectedArea < 5 && selectedArea < world->areas.count) {
    if (const AreaLevel* l = world->areas[selectedArea].level()) {
      for (Int s = 0; s < l->sectors.count; s++) {
        if (l->sectors[s].type != SECTOR_PLANTS) continue;
        if (updateAnimalActions()) continue;
        if (updateCareActions()) continue;
        updatePlantActions();
        // Reached when neither fruit nor care claimed the frame, so letting go of the button over
        // a plant that asks for care does not empty the can.
        if ((TheMouse.buttons[0] & KEY_RELEASED) && carryingWater) {
          carryingWater = 0;
          waterCanSprite.scaleEaseIn(-1, 0, 500);
          waterCanSprite.fadeOut(800, 255, 0);
          Sound& pour = Sounds.sounds[13];
          pour.volume(1.0f);
          pour.play();
        }
      }
    }
  }
  waterCanSprite.update();
  // The can follows the pointer even while it is hidden, so it fades in at the right place.
  waterCanSprite.x = Cursor.mousePos.x;
  waterCanSprite.y = Cursor.mousePos.y;
  if (task()) updateBonuses();
}

// The largest mood count sets the rating, and a tie goes to the happier mood: 3 unhappy, 3 neutral
// and 1 happy give rating 1. With no visitors counted yet all are equal and the rating is 2. In
// the second task rating 1 is worth 2 * 750 = 1500.
void Player::rateTourists() {
  const Int m = Max(MoodCount[2], Max(MoodCount[1], MoodCount[0]));
  rating = m == MoodCount[2] ? 2 : m == MoodCount[1] ? 1 : 0;
  if (hud) hud->rating = rating;
  ratingBonus = (currentTask + 1) * (rating == 2 ? 1250 : rating == 1 ? 750 : 0);
}

void Player::updateBonuses() {
  Task* t = task();
  if (!t) return;
  // Task 2 gives 3 * 100 + 1000 = 1300. One active area whose animal went back takes the whole
  // bonus away in the loop below.
  careBonus = (currentTask + 1) * 100 + (currentTask >= 2 ? 1000 : 0);
  if (world)
    for (Int a = 0; a < world->areas.count; a++)
      if (world->areas[a].active && world->areas[a].animalWentBack()) careBonus = 0;
  earningsBonus = t->inTime && retries == 0 ? earnings / 2 : 0;
  // Whole seconds are taken first: 45500 ms left make 45 seconds and 450. Any retry removes this
  // bonus and the earnings bonus.
  timeBonus = t->elapsed < t->timeLimit && retries == 0 ? Int((t->timeLimit - t->elapsed) / 1000) * 10 : 0;
  rateTourists();
}

void Player::drawSelection() {
  if (!showSelection) return;
  // Scaled by the frame time, so the marker turns at the same rate at any frame rate, and it
  // stands still while hidden.
  rotation.y += SELECTION_TURN * FrameDelta;
  setRotation(rotation);
  draw();
}

namespace {

// The tutorial's page on the bar, which a served drink ends.
constexpr Int TUTORIAL_BAR_PAGE = 2;

// From the mouse to the carried fruit icon, kept while the fruit is carried.
Vec2 GrabOffset(0, 0);

constexpr float ICON_FADE = 800;
constexpr float CAN_SCALE_MS = 500;
constexpr Int SOUND_WATER = 13;
constexpr Int SOUND_FED = 26;

Bool MousePushed() { return (TheMouse.buttons[0] & KEY_PUSHED) != 0; }

// The cursor's text, unless someone holds it.
void SetCursorText(const Str* text) {
  if (!Cursor.flag) Cursor.hint = text;
}

// The screen point of the circle's centre nearest to it inside the rectangle.
Bool CircleMeetsRect(const Vec2& centre, float radius, const Vec2& topLeft, const Vec2& bottomRight) {
  // Screen y grows upwards, so the bottom edge is the lower bound of the clamp.
  const Vec2 c(Clamp(centre.x, topLeft.x, bottomRight.x), Clamp(centre.y, bottomRight.y, topLeft.y));
  const Vec2 d = centre - c;
  // Just touching does not count. A circle at (0, 0) with radius 5 and a rectangle whose nearest
  // point is (3, 4) compare 25 > 25, which is false. A centre inside the rectangle has distance 0
  // and hits with any positive radius.
  return radius * radius > d.x * d.x + d.y * d.y;
}

Bool FruitOverAnimal(const Animal& a, const Sprite& fruit) {
  Vec2 p;
  // Starting from 0 means that a projection which sets no radius cannot produce a hit.
  float r = 0;
  a.projectedCircle(p, r);
  return CircleMeetsRect(p, r, fruit.screenTopLeft(), fruit.screenBottomRight());
}

}  // namespace

// selectedArea 5 stands for no area, so callers must expect null.
Area* Player::area() const {
  if (!world || selectedArea < 0 || selectedArea >= 5 || selectedArea >= world->areas.count) return nullptr;
  return &world->areas[selectedArea];
}

// Works in two phases: with empty hands it looks for a ripe fruit under the pointer, otherwise it
// moves the carried one and handles the drop. It returns true on mere hovering too, which keeps
// the same click from also planting a bed.
Bool Player::updateAnimalActions() {
  if (carryingWater) return false;
  // Needed here because updatePlantActions, which also steps the tip's fade, is not reached when
  // this method claims the frame.
  tipSprite.update();
  Area* a = area();
  AreaSector* plants = a ? a->plantSector() : nullptr;
  if (!plants) return false;
  const Vec2 mouse = MousePosition();

  // An index that no longer fits the plant list is treated as carrying nothing.
  if (carriedFruit < 0 || carriedFruit >= plants->plants.count) {
    carriedFruit = -1;
    for (Int u = 0; u < plants->plants.count; u++) {
      Plant& p = plants->plants[u];
      if (!p.hasFruit || p.parrotOn) continue;
      if (!InScreenRect(mouse, p.fruitIcon.screenTopLeft(), p.fruitIcon.screenBottomRight())) continue;
      if (MouseClicked()) {
        tookClick = 1;
        carriedFruit = u;
        p.dragged = 1;
        p.flyBack = 0;
        // Keeps the icon from jumping to the pointer: grabbed at 0.47 with its centre at 0.50, the
        // icon stays 0.03 to the right, so a pointer at 0.60 puts it at 0.63.
        GrabOffset = Vec2(p.fruitIcon.x - mouse.x, p.fruitIcon.y - mouse.y);
      }
      showSelection = 0;
      tipSprite.fadeOut(ICON_FADE, -1, 0);
      tipShown = 0;
      SetCursorText(nullptr);
      return true;
    }
    return false;
  }

  Plant& fruit = plants->plants[carriedFruit];
  showSelection = 0;
  AreaSector* animals = a->animalSector();
  const Int count = animals ? animals->animals.count : 0;
  for (Int i = 0; i < count; i++) {
    Animal& x = animals->animals[i];
    if (FruitOverAnimal(x, fruit.fruitIcon) && x.foodRequests > 0) {
      setPosition(x.body.position);
      showSelection = 1;
      x.hungerIcon.fadeIn(ICON_FADE, -1, 255);
    } else {
      x.hungerIcon.fadeOut(ICON_FADE, -1, 180);
    }
  }
  // Moved before the click is handled, so the drop is judged at this frame's pointer position.
  fruit.fruitIcon.x = mouse.x + GrabOffset.x;
  fruit.fruitIcon.y = mouse.y + GrabOffset.y;

  if (MouseClicked()) {
    tookClick = 1;
    Bool fed = false;
    for (Int i = 0; i < count; i++) {
      Animal& x = animals->animals[i];
      if (x.foodRequests == 0 || !FruitOverAnimal(x, fruit.fruitIcon)) continue;
      const UInt before = x.foodRequests;
      x.feed();
      // feed may leave the request count as it was, so the fruit is used up only if the count
      // really fell. The break keeps one fruit from feeding two animals.
      fed = x.foodRequests < before;
      break;
    }
    if (fed) {
      PlayParkSound(SOUND_FED);
      countFeeding();
      showSelection = 0;
      Tutorial& t = ParkTutorial();
      if (t.enabled) t.setStep(t.step + 1);
      fruit.clearSelection();
    } else {
      // A drop that fed nobody sends the fruit back to its plant, where it can be picked again.
      fruit.flyBack = fruit.dragged;
      fruit.dragged = 0;
    }
    carriedFruit = -1;
  }
  return true;
}

// Without water it watches the well; with water it looks for a plant to pour on. A true result
// claims the frame, while false lets update go on to planting or to emptying the can.
Bool Player::updateCareActions() {
  Area* a = area();
  AreaSector* plants = a ? a->plantSector() : nullptr;
  if (!plants) return false;

  if (!carryingWater) {
    const Vec2 w = PosToScreen(a->well.position);
    const Vec2 topLeft(w.x + a->wellLeftTopX, w.y + a->wellLeftTopY);
    const Vec2 bottomRight(w.x + a->wellRightBottomX, w.y + a->wellRightBottomY);
    // The rectangle around the well's foot, or anywhere on the well's model (its roof too).
    Vec2 modelTopLeft, modelBottomRight;
    const Vec2 mouse = MousePosition();
    const Bool over = InScreenRect(mouse, topLeft, bottomRight) ||
                      (ModelScreenRect(a->well, modelTopLeft, modelBottomRight) &&
                       InScreenRect(mouse, modelTopLeft, modelBottomRight));
    if (!over || !MouseClicked()) return false;
    tookClick = 1;
    carryingWater = 1;
    waterCanSprite.scaleEaseOut(-1, 1, CAN_SCALE_MS);
    waterCanSprite.fadeIn(ICON_FADE, 0, 255);
    PlayParkSound(SOUND_WATER);
    return true;
  }

  // The care icon first (the last hit wins); then a plant that asks for care answers on its bed
  // and on its model too: the icon rises with the growing plant, off the bed a player clicks.
  Int u = -1;
  const Vec2 mouse = MousePosition();
  // Finds a plant by its bed first and then by its model, and skips plants that do not ask for
  // care. The corner variables are reused for both rectangles.
  auto onPlant = [&](Int i) {
    if (i < 0 || i >= plants->plants.count || !plants->plants[i].careNeeded) return false;
    Vec2 topLeft, bottomRight;
    plants->bedRect(i, topLeft, bottomRight);
    if (i < plants->points.count && InScreenRect(mouse, topLeft, bottomRight)) return true;
    const ObjStatic* model = plants->plants[i].currentModel();
    return model && ModelScreenRect(*model, topLeft, bottomRight) && InScreenRect(mouse, topLeft, bottomRight);
  };
  // A target of -1 accepts any plant; any other value limits the search to that one plant.
  if (wateringTarget < 0) {
    for (Int i = 0; i < plants->points.count; i++)
      if (plants->hitPlantIcon(i)) u = i;
    for (Int i = 0; i < plants->points.count && u < 0; i++)
      if (onPlant(i)) u = i;
  } else if (plants->hitPlantIcon(wateringTarget) || onPlant(wateringTarget)) {
    u = wateringTarget;
  }
  if (u < 0) {
    showSelection = 0;
    return false;
  }
  SetCursorText(nullptr);
  setPosition(plants->points[u]);
  showSelection = 1;
  plants->highlightPlants(u);
  Plant& p = plants->plants[u];
  // An icon hit does not prove that care is wanted, so the marker may show on a plant that takes
  // no water.
  if (!p.careNeeded) return false;
  if (MouseClicked()) {
    tookClick = 1;
    carryingWater = 0;
    waterCanSprite.scaleEaseIn(-1, 0, CAN_SCALE_MS);
    waterCanSprite.fadeOut(ICON_FADE, 255, 0);
    p.tend();
    PlayParkSound(SOUND_WATER);
    ParkTutorial().onGameEvent(3);
  }
  return true;
}

namespace {

OE::Bool AnyTouristIn(const World& w, std::initializer_list<Int> states) {
  for (Int i = 0; i < w.tourists.count; i++)
    for (Int s : states)
      if (w.tourists[i].state == s) return true;
  return false;
}

}  // namespace

Bool BoatScreenRect(const Boat& boat, Vec2& topLeft, Vec2& bottomRight) {
  const Mesh* m = boat.body.mesh();
  if (!m) return false;
  const Vec p = boat.body.position;
  // The box is in the mesh's own space, so each corner is moved by the boat's position before it
  // is projected.
  return BoxScreenRect(
      m->box, [&](const Vec& corner, Vec2& s) { return PosToScreen(corner + p, s); }, topLeft, bottomRight);
}

void Player::updateTourists() {
  if (!world) return;
  World& w = *world;
  Boat& boat = w.boat;
  const Vec2 mouse = MousePosition();
  const Bool clicked = MouseClicked();
  // Taken once before the loop: while someone is on the way to the boat, no queued tourist takes a
  // click.
  const Bool walkingToBoat = AnyTouristIn(w, {2});
  const Bool vetBoarding = w.vet.state == 2 || w.vet.state == 3;
  Tutorial& tutorial = ParkTutorial();
  Bool hovered = false;
  for (Int i = 0; i < w.tourists.count; i++) {
    Tourist& t = w.tourists[i];
    if (t.state != 4) continue;
    // Where bubbles overlap, the first tourist in the list gets the pointer and the others are
    // dimmed.
    const Bool over = !hovered && InScreenRect(mouse, t.wishBubble.screenTopLeft(), t.wishBubble.screenBottomRight());
    t.highlightBubbles(over ? 1 : 0);
    if (!over) continue;
    hovered = true;
    if (!clicked || walkingToBoat) continue;
    // A carried drink goes before boarding, so this click refreshes the tourist's patience and
    // leaves him in the queue.
    if (w.bar.ready && w.bar.carried && !inputBlocked) {
      w.bar.serve();
      t.queueTimer = 0;
      t.mood = 2;
      if (tutorial.enabled) tutorial.endPage(TUTORIAL_BAR_PAGE);
      break;
    }
    if (boat.atStart && !boat.isFull() && !vetBoarding && !inputBlocked && !boatBlocked) {
      // The seat is reserved first, because arrive builds the path from the boat and seat it is
      // given.
      const Int seat = Int(boat.takeSeat(t.wish));
      t.arrive(&boat, seat);
      t.highlightBubbles(0);
      if (tutorial.enabled && tutorial.step == 7) tutorial.setStep(8);
      break;
    }
  }

  Vec2 topLeft, bottomRight;
  const Bool inside = BoatScreenRect(boat, topLeft, bottomRight) && InScreenRect(mouse, topLeft, bottomRight);
  ObjStatic* model = boat.body.object;
  if (!inside) {
    if (model) model->highlighted = 0;
    return;
  }
  if (boat.moving) return;
  if (model) model->highlighted = 1;
  Bool anySeated = false;
  for (Int s = 0; s < BOAT_SEATS; s++) anySeated = anySeated || boat.seatTaken[s];
  // The boat waits until nobody is walking up, stepping in or settling (states 2, 5 and 6). This
  // also stops the click that has just boarded a tourist from sending the boat off.
  if (!clicked || !anySeated || inputBlocked || boatBlocked || AnyTouristIn(w, {2, 5, 6}) ||
      w.vet.state == 2 || w.vet.state == 3)
    return;
  if (model) model->highlighted = 0;
  boat.depart();
  tutorial.onGameEvent(2);
}

void Player::hideTip() {
  // Callers run this on frame after frame; the flag keeps the fade from being started over.
  if (!tipShown) return;
  tipShown = 0;
  tipSprite.fadeOut(ICON_FADE, 255, 0);
}

void Player::updatePlantActions() {
  if (carryingWater) return;
  Area* a = area();
  AreaSector* plants = a ? a->plantSector() : nullptr;
  if (!plants) return;
  const Vec2 mouse = MousePosition();
  Int u = inputBlocked ? -1 : plants->hitTest(mouse);
  // Both lists are indexed with u below, so it has to fit both.
  if (u >= plants->plants.count || u >= plants->points.count) u = -1;
  // A visiting hyena standing on an empty bed takes the click aimed at it: the bed under it is
  // not planted (and paid for) by the same click.
  if (a->hyena.state == 2 && a->hyena.hover) u = -1;
  // While a watering target is set, beds other than that one are not offered for planting.
  const Bool otherTarget = wateringTarget >= 0 && wateringTarget != u;
  if (u < 0 || otherTarget) {
    showSelection = 0;
  } else if (plants->plants[u].state == 2) {
    setPosition(plants->points[u]);
    showSelection = 1;
  }

  if (u < 0) {
    SetCursorText(nullptr);
    hideTip();
  } else if (plants->plants[u].state == 2 && !otherTarget) {
    // Kept in a member, because the cursor is handed a pointer to it.
    tipText = Str() + a->replantPrice + Localization::text(4);
    SetCursorText(&tipText);
    if (!MousePushed()) {
      if (!tipShown) {
        tipShown = 1;
        tipSprite.fadeIn(ICON_FADE, 0, 255);
      }
      tipSprite.x = mouse.x;
      // Raised by its own height, as screen y grows upwards.
      tipSprite.y = mouse.y + tipSprite.screenHeight();
    } else {
      // The price comes off earnings and not off cash, so planting can push a goal already met out
      // of reach again.
      earnings -= a->replantPrice;
      if (hud) hud->addEarningsChange(-a->replantPrice);
      plants->clickPlant(u, Vec(0, 0, 0));
      tipSprite.fadeOut(ICON_FADE, -1, 0);
      tipShown = 0;
      SetCursorText(nullptr);
      PlayParkSound(SOUND_WATER);
      ParkTutorial().onGameEvent(0);
    }
  } else if (plants->plants[u].state != 2) {
    hideTip();
  }
  tipSprite.update();
}

}  // namespace SVGame::Gplay
