#pragma once

// A piece of an area level: the animal enclosure with its animals and outside paths, or the
// plant beds with their plants; the world points things stand at and their icon rectangles.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/park/animal.h"
#include "game/park/plant.h"

namespace SVGame::Gplay {

// One walking route of an animal out of its enclosure.
struct OutsidePath {
  OE::_Memc<OE::Vec> points;
  OE::Byte occupied = 0;  // an animal holds this route
};

enum : OE::Int { SECTOR_ANIMALS = 0, SECTOR_PLANTS = 1, SECTOR_EMPTY = 2 };

// Half the side of the world square a point's icon covers when it has no offsets.
constexpr float SECTOR_POINT_HALF = 10;
// The dug mound the park lays under a plant sector's points (world units about the point): a
// bed answers clicks wherever it is drawn, which the icon rectangles do not cover up close.
constexpr float BED_HALF_X = 1.6f, BED_HALF_Z = 1.3f, BED_LOW = 0.1f, BED_HIGH = 0.35f;

class AreaSector {
 public:
  OE::Int type = SECTOR_EMPTY;
  OE::_Memc<OE::Vec> points;
  OE::_Memc<OE::Vec2> iconTopLeft;      // offsets added to a point's screen position
  OE::_Memc<OE::Vec2> iconBottomRight;
  OE::_Memc<OutsidePath> outsidePaths;
  OE::_Memc<Animal>* animalTemplates = nullptr;
  OE::_Memc<Plant>* plantTemplates = nullptr;
  OE::_Memc<Animal> animals;  // animal sector only
  OE::_Memc<Plant> plants;    // plant sector only

  explicit AreaSector(OE::Int type = SECTOR_EMPTY) : type(type) {}
  virtual ~AreaSector();
  AreaSector(const AreaSector&) = delete;
  AreaSector& operator=(const AreaSector&) = delete;

  // Cancels every animal's sickness; shown vet icons fade out.
  void clear();
  void update();
  void draw();
  void drawShadows();
  void drawIcons();

  // The screen rectangle of point i's icon: top-left (smaller x, larger y), bottom-right.
  void pointRect(OE::Int i, OE::Vec2& topLeft, OE::Vec2& bottomRight) const;
  // A plant sector's point i as a click target: its rectangle together with its mound's screen
  // rectangle; the rectangle alone elsewhere.
  void bedRect(OE::Int i, OE::Vec2& topLeft, OE::Vec2& bottomRight) const;
  // The first point under the screen position, else the first plant whose care icon is under
  // it; -1 when none.
  OE::Int hitTest(const OE::Vec2& position) const;
  // Plant i asks for care and the cursor is on its care icon.
  OE::Bool hitPlantIcon(OE::Int i) const;
  // Below 0 every living plant's care icon dims; else plant i (unless withered) highlights.
  void highlightPlants(OE::Int i);
  // Plants bed i at its point; a non-zero position gives x and z, the point keeps y.
  void clickPlant(OE::Int i, const OE::Vec& position);
};

// Whether a screen position lies in a rectangle given by its top-left and bottom-right.
OE::Bool InScreenRect(const OE::Vec2& p, const OE::Vec2& topLeft, const OE::Vec2& bottomRight);

}  // namespace SVGame::Gplay
