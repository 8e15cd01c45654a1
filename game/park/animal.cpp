#include "game/park/animal.h"

namespace SVGame::Gplay {

constinit OE::Int AnimalsOutside[5] = {0, 0, 0, 0, 0};
constinit OE::Int AnimalsOutsideLimit[5] = {0, 0, 0, 0, 0};

Animal::Animal() {
  timeBar.size = OE::Vec2(0.06f, 0.01f);
  timeBar.border = 0.001f;
}

void Animal::clear() {
  body.release();
  path.clear();
  for (Sprite* s : {&hungerIcon, &vetIcon, &thirdIcon, &fruitIcon, &actionIcon}) s->image = nullptr;
}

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

void Animal::update() {}

}  // namespace SVGame::Gplay
