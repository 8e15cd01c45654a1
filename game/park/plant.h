#pragma once

// One plant bed of an area's plant sector: three state records (growing, wilting, withered)
// with their growth-stage models and waits, the fruit and care icons, and the harvest count.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/frame/progress_bar.h"
#include "game/frame/sprite.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

struct PlantState {
  OE::UInt stage = 0;  // the state's id from the description until first set
  OE::_Memc<ObjStatic> meshes;  // growth stages, smallest first
  OE::Int minTime = 0;  // ms
  OE::Int maxTime = 0;  // ms, inclusive
  OE::UInt time = 0;
  OE::UInt timer = 0;
};

class Plant {
 public:
  PlantState* current = nullptr;
  OE::_Memc<PlantState> states;
  OE::Int state = 2;  // 0 growing, 1 wilting, 2 withered
  OE::Int areaIndex = 5;
  OE::Byte careNeeded = 0;
  OE::Byte parrotOn = 0;
  OE::Byte hasFruit = 0;
  OE::Byte exhausted = 0;
  OE::UInt harvestCount = 0;
  OE::Byte regrowPending = 0;
  Sprite fruitIcon;
  OE::Byte dragged = 0;
  OE::Byte regrowRunning = 0;
  OE::Vec2 fruitHome{0, 0};
  OE::Byte flyBack = 0;
  Sprite careIcon;
  OE::Byte careHover = 0;
  OE::UInt regrowTimer = 0;
  OE::Byte growing = 0;
  OE::Byte shrinking = 0;
  ProgressBar bar;
  OE::Byte frozen = 0;

  Plant();
  virtual ~Plant() = default;
  Plant(const Plant&) = delete;
  Plant& operator=(const Plant&) = delete;

  // No records, both icon images released, every flag and counter 0, withered.
  void clear();
  // Records with their models (shared), state, flags, counters, timers, icons and bar.
  void copyFrom(const Plant& other);
  // A record with that id unless one exists.
  void addState(OE::UInt id);
  // An empty model appended to the record with that id; null when there is none.
  ObjStatic* addStage(OE::UInt id);
  // The record of the current state (null when the plant has fewer records).
  void pointCurrent();
  // Every model of every record put at the position.
  void placeStages(const OE::Vec& position);
  // Plants or replants the bed and ends wilting.
  void advance();
  // Raises or lowers the care request with its icon.
  void setNeedIcon(OE::Byte on);
  // The care icon brightens to 255 or dims to 180.
  void showHighlight(OE::Byte on);
  // The model of the current stage; null without one.
  ObjStatic* currentModel() const;
  // Save reader's re-entry: the current record and the icons that were up.
  void restoreState();
  // Once per frame from the sector.
  void update();
  // The care action of the player or the assistant.
  void tend();
  // The fruit was taken (given to an animal or eaten by the parrot).
  void clearSelection();
  // The plant's top: the current model's position raised by half its height.
  OE::Vec top() const;

  void updateIcons();
  void bearFruit();
  void startWilting();
  void die();
  void growStep();
  void shrinkStep();
  void startShrink();
  void glideFruitHome();
};

}  // namespace SVGame::Gplay
