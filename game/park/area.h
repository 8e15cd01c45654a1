#pragma once

// A park area: bought, then upgraded level by level; each level a building and its sectors.
// The area owns its harbour, well, parrot, hyena and assistant and the templates its animals
// and plants are made from.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/box.h"
#include "engine/math/vec.h"
#include "game/park/animal.h"
#include "game/park/area_sector.h"
#include "game/park/assistant.h"
#include "game/park/pests.h"
#include "game/park/plant.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

// The index of an area that is not placed yet.
constexpr OE::Int AREA_NONE = 5;

class AreaLevel {
 public:
  OE::_Memc<AreaSector> sectors;  // 0 animals, 1 plants
  ObjStatic building;
  OE::Int upgradeTask = 0;
  OE::Int price = 0;
  OE::Int maintenance = 0;

  AreaSector* animalSector() const { return sectors.count > 0 ? &sectors[0] : nullptr; }
  AreaSector* plantSector() const { return sectors.count > 1 ? &sectors[1] : nullptr; }
};

class Area {
 public:
  ObjStatic harbour;
  Parrot parrot;
  Hyena hyena;
  OE::Str name;
  OE::Int index = AREA_NONE;
  OE::Byte active = 0;
  OE::_Memc<AreaLevel> levels;
  OE::Int currentLevel = 0;
  Assistant assistant;
  OE::Vec center{0, 0, 0};
  float yaw = 0, pitch = 0;
  OE::Int replantPrice = 0;
  OE::Int waterPrice = 0;
  OE::Byte wentBack = 0;
  ObjStatic well;
  float wellLeftTopX = 0, wellLeftTopY = 0, wellRightBottomX = 0, wellRightBottomY = 0;
  OE::_Memc<Animal> animalTemplates;
  OE::_Memc<Plant> plantTemplates;

  Area();
  virtual ~Area();
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  // The harbour's own mesh, the name, the templates and the levels released; prices 0.
  void clear();
  // Level change: sickness cancelled, pests back to waiting, the went-back latch cleared.
  void reset();
  void update();
  void draw();
  void drawIcons();
  void drawShadows(OE::Bool full);

  // Animals allowed outside at a level: T / 2 + 1, T / 2 + 2, then T (T the area's animals).
  OE::Int levelValue(OE::Int level) const;
  // The same for area `area` (0 past the five areas).
  static OE::Int OutsideLimit(OE::Int area, OE::Int level);
  // Animals out of the current animal sector among the first T / 2 + 2, and among the rest.
  OE::Int countOutsideBasic() const;
  OE::Int countOutsideTop() const;
  // Animals of the current animal sector walking out or outside.
  OE::Int activeAnimals() const;
  // Latched: some animal of the current animal sector walked back since the last reset.
  OE::Bool animalWentBack();
  // Activates an inactive area, else moves the living state into the next level; then loads
  // the current level's building, whose result it returns. False, changing nothing, when the
  // next level cannot take the current one's animals, plants and outside paths.
  OE::Bool upgrade();
  // The outside limit of the current level and the assistant's sectors and home rotation.
  void applyLevel();

  AreaLevel* level() const { return currentLevel >= 0 && currentLevel < levels.count ? &levels[currentLevel] : nullptr; }
  AreaSector* animalSector() const { return level() ? level()->animalSector() : nullptr; }
  AreaSector* plantSector() const { return level() ? level()->plantSector() : nullptr; }
  // The plant sector holds a plant that is not withered.
  OE::Bool hasLivingPlant() const;
  // Sets plant i's parrot flag (nothing for an index outside the plant sector).
  void setParrotOnPlant(OE::Int i, OE::Byte on);
  // Plant i's current stage model: its position and its mesh's box (zero without one).
  OE::Vec plantPosition(OE::Int i) const;
  OE::Box plantMeshBox(OE::Int i) const;
  // A pest of this area is out: the hyena active and not leaving, or the parrot visiting.
  OE::Bool busy() const;

 private:
  // The members' links back to this area (areas move when their list grows).
  void link();
};

}  // namespace SVGame::Gplay
