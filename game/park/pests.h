#pragma once

// The two pests of every area: the parrot that raids plants and the hyena that scares outside
// animals back in.

#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/frame/sprite.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Animal;
class Area;
class Plant;

// Where the parrot waits and the hyena is parked between visits.
constexpr float PARROT_PARK_Y = 150;
constexpr float HYENA_PARK_Y = 200;

class Parrot {
 public:
  Area* area = nullptr;
  ObjAnim body;
  OE::Int state = 0;  // 0 waiting, 1 flying in, 2 perched, 3 flying off
  OE::UInt waitLimit = 0;
  OE::UInt timer = 0;
  OE::Int targetPlant = -1;
  OE::Vec flyTarget{0, 0, 0};
  OE::UInt clicks = 0;
  OE::Byte visiting = 0;
  OE::Byte holdClick = 0, holdEat = 0, holdStart = 0;
  Sprite icon;
  OE::Byte hover = 0;
  OE::UInt hopMs = 0;  // what is left of the start a click gives it on its perch

  virtual ~Parrot() = default;

  // Area reset: waiting above the park, off its plant, bubble hidden.
  void reset();
  // The save reader's re-entry after the saved fields are back.
  void restoreState();
  void update();
  // A plant of the area that is not withered, at random; -1 when none or when two areas of
  // the park are busy with a pest.
  OE::Int pickTarget();
  void wait();
  void flyIn();
  void sit();
  void flyOff();

 private:
  Plant* plant() const;
  // Moves towards flyTarget, slowing down on arrival; true within 0.1 of it.
  OE::Bool flyTowards();
  void leavePlant();
  // A click that does not chase it off startles it: it flaps up off its perch and settles again.
  void hop();
};

class Hyena {
 public:
  Area* area = nullptr;
  ObjAnim body;
  OE::Int state = 0;  // 0 waiting, 1 arriving, 2 visiting, 3 leaving
  OE::Byte active = 0;
  OE::UInt waitLimit = 0;
  OE::UInt timer = 0;
  OE::Int targetAnimal = -1;
  Path path;
  OE::UInt clicks = 0;
  OE::Byte chased = 0;
  Sprite icon;
  OE::Byte hover = 0;
  OE::Byte holdStart = 0, holdVisit = 0;

  virtual ~Hyena() = default;

  // Area reset: waiting, parked above the park with its bubble hidden at once.
  void reset();
  void update();
  // An outside animal of the area without the vet flag, at random; -1 when none or when two
  // areas of the park are busy with a pest.
  OE::Int pickTarget();
  // At the stand-off point of the target animal, facing it.
  void placeAtTarget();
  // The target animal's route with its last two points at the hyena, set to its end.
  void buildPathBack();
  void wait();
  void arrive();
  void visit();
  void leave();

 private:
  Animal* animal() const;
  void goHome();
};

// Hyena stand-off offsets by area and animal index.
extern const OE::Vec HYENA_STAND_OFF[5][8];
// Parrot landing height factor by area.
constexpr float PARROT_LANDING[5] = {1.0f, 0.95f, 1.0f, 0.95f, 0.8f};
// Game sounds of the pests.
enum : OE::Int { SOUND_PARROT_CLICKED = 27, SOUND_PARROT_ARRIVES = 28, SOUND_HYENA_ARRIVES = 29, SOUND_HYENA_CLICKED = 30 };
// Areas of the park busy with a pest, the asking area counted even outside the park's list.
OE::Int BusyAreas(const Area* own);

// A sprite hidden at once: alpha 0 and no fade running.
void HideAtOnce(Sprite& s);

}  // namespace SVGame::Gplay
