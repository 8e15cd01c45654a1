/*
 * Updates and draws the animals or plants of one sector and turns its world points into screen
 * rectangles for clicks. The sector type picks the list to walk, so an empty sector updates and
 * draws nothing. On a click, hitTest widens point rectangles through bedRect and returns an index
 * that clickPlant or highlightPlants can take. Points, icon offsets and plants are joined by
 * index, but their lengths may differ, hence the bounds checks.
 */
#include "game/park/area_sector.h"

#include <utility>

#include "engine/render/camera.h"
#include "game/frame/mouse_cursor.h"
#include "game/park/park_steps.h"

namespace SVGame::Gplay {

OE::Bool InScreenRect(const OE::Vec2& p, const OE::Vec2& topLeft, const OE::Vec2& bottomRight) {
  // Screen y grows upwards and the edges count as inside: with corners (10, 50) and (40, 20), the
  // position (40, 20) hits and (41, 30) misses.
  return topLeft.x <= p.x && p.x <= bottomRight.x && bottomRight.y <= p.y && p.y <= topLeft.y;
}

AreaSector::~AreaSector() {
  clear();
  animals.del();
  plants.del();
  outsidePaths.del();
  iconBottomRight.del();
  iconTopLeft.del();
  points.del();
}

void AreaSector::clear() {
  for (OE::Int i = 0; i < animals.count; i++) {
    Animal& a = animals[i];
    // drawIcons keeps drawing a vet icon until its alphaDone, so the fade started here still shows
    // after the flag is wiped below.
    if (a.vetFlag) {
      a.vetIcon.fadeOut(800, 255, 0);
      a.vetIcon.scaleEaseIn(-1, 0, 500);
    }
  }
  for (OE::Int i = 0; i < animals.count; i++) {
    animals[i].vetFlag = 0;
    animals[i].sickTimer = 0;
  }
}

void AreaSector::update() {
  if (type == SECTOR_ANIMALS) {
    for (OE::Int i = 0; i < animals.count; i++) animals[i].update();
  } else if (type == SECTOR_PLANTS) {
    for (OE::Int i = 0; i < plants.count; i++) plants[i].update();
  }
}

void AreaSector::draw() {
  if (type == SECTOR_ANIMALS) {
    for (OE::Int i = 0; i < animals.count; i++)
      if (animals[i].state != 0) DrawModel(animals[i].body);
  } else if (type == SECTOR_PLANTS) {
    for (OE::Int i = 0; i < plants.count; i++)
      if (ObjStatic* m = plants[i].currentModel()) m->draw();
  }
}

void AreaSector::drawShadows() {
  if (type == SECTOR_ANIMALS) {
    for (OE::Int i = 0; i < animals.count; i++)
      if (animals[i].state != 0) DrawModelShadow(animals[i].body);
  } else if (type == SECTOR_PLANTS) {
    for (OE::Int i = 0; i < plants.count; i++)
      if (ObjStatic* m = plants[i].currentModel()) m->drawShadow();
  }
}

void AreaSector::drawIcons() {
  if (type == SECTOR_ANIMALS) {
    for (OE::Int i = 0; i < animals.count; i++) {
      Animal& a = animals[i];
      const OE::Bool asks = a.foodRequests > 0 || a.vetFlag;
      if (asks || !a.hungerIcon.alphaDone) {
        a.hungerIcon.draw();
        a.fruitIcon.draw();
      }
      // The bar has no fade to finish, so unlike the icons it goes as soon as nothing is asked.
      if (asks) DrawProgressBar(a.timeBar);
      if (a.vetFlag || !a.vetIcon.alphaDone) a.vetIcon.draw();
    }
  } else if (type == SECTOR_PLANTS) {
    for (OE::Int i = 0; i < plants.count; i++) {
      Plant& p = plants[i];
      if (p.hasFruit || !p.fruitIcon.alphaDone || !p.fruitIcon.brightnessDone) p.fruitIcon.draw();
      if (p.careNeeded || !p.careIcon.alphaDone) p.careIcon.draw();
    }
  }
}

void AreaSector::pointRect(OE::Int i, OE::Vec2& topLeft, OE::Vec2& bottomRight) const {
  if (i < 0 || i >= points.count) {
    topLeft = bottomRight = OE::Vec2(0, 0);
    return;
  }
  const OE::Vec& p = points[i];
  // These offsets are added after projection, so the rectangle keeps its screen size at any camera
  // distance.
  if (i < iconTopLeft.count && i < iconBottomRight.count) {
    const OE::Vec2 s = OE::PosToScreen(p);
    topLeft = s + iconTopLeft[i];
    bottomRight = s + iconBottomRight[i];
    return;
  }
  topLeft = OE::PosToScreen(OE::Vec(p.x - SECTOR_POINT_HALF, p.y, p.z - SECTOR_POINT_HALF));
  bottomRight = OE::PosToScreen(OE::Vec(p.x + SECTOR_POINT_HALF, p.y, p.z + SECTOR_POINT_HALF));
  // Depending on the camera's heading the projected corners can come out reversed, and
  // InScreenRect would then reject every position.
  if (topLeft.x > bottomRight.x) std::swap(topLeft.x, bottomRight.x);
  if (topLeft.y < bottomRight.y) std::swap(topLeft.y, bottomRight.y);
}

void AreaSector::bedRect(OE::Int i, OE::Vec2& topLeft, OE::Vec2& bottomRight) const {
  pointRect(i, topLeft, bottomRight);
  if (type != SECTOR_PLANTS || i < 0 || i >= points.count) return;
  const OE::Vec& p = points[i];
  OE::Vec2 tl, br;
  const OE::Box mound(OE::Vec(p.x - BED_HALF_X, p.y - BED_LOW, p.z - BED_HALF_Z),
                      OE::Vec(p.x + BED_HALF_X, p.y + BED_HIGH, p.z + BED_HALF_Z));
  // Without a mound rectangle the point's own stands. Otherwise the outer edges win: x from 100 to
  // 140 joined with 90 to 120 gives 90 to 140.
  if (!BoxScreenRect(mound, [](const OE::Vec& c, OE::Vec2& s) { return OE::PosToScreen(c, s); }, tl, br)) return;
  topLeft = OE::Vec2(OE::Min(topLeft.x, tl.x), OE::Max(topLeft.y, tl.y));
  bottomRight = OE::Vec2(OE::Max(bottomRight.x, br.x), OE::Min(bottomRight.y, br.y));
}

OE::Int AreaSector::hitTest(const OE::Vec2& position) const {
  // Beds come before care icons and lower indices before higher ones where they overlap. The index
  // may belong to a point that has no plant.
  for (OE::Int u = 0; u < points.count; u++) {
    OE::Vec2 tl, br;
    bedRect(u, tl, br);
    if (InScreenRect(position, tl, br)) return u;
  }
  for (OE::Int u = 0; u < plants.count; u++) {
    const Plant& p = plants[u];
    if (p.careNeeded && InScreenRect(position, p.careIcon.screenTopLeft(), p.careIcon.screenBottomRight())) return u;
  }
  return -1;
}

OE::Bool AreaSector::hitPlantIcon(OE::Int i) const {
  if (i < 0 || i >= plants.count) return false;
  const Plant& p = plants[i];
  return p.careNeeded && InScreenRect(Cursor.mousePos, p.careIcon.screenTopLeft(), p.careIcon.screenBottomRight());
}

void AreaSector::highlightPlants(OE::Int i) {
  if (i < 0) {
    for (OE::Int u = 0; u < plants.count; u++)
      if (plants[u].state != 2) plants[u].careIcon.fadeOut(800, -1, 180);
    return;
  }
  if (i < plants.count && plants[i].state != 2) plants[i].showHighlight(1);
}

void AreaSector::clickPlant(OE::Int i, const OE::Vec& position) {
  if (i < 0 || i >= plants.count) return;
  plants[i].advance();
  OE::Vec at = i < points.count ? points[i] : OE::Vec(0, 0, 0);
  // An all-zero position means none was given. The point (10, 2, 30) with position (12, 7, 28)
  // plants at (12, 2, 28).
  if (position.x != 0 || position.y != 0 || position.z != 0) {
    at.x = position.x;
    at.z = position.z;
  }
  plants[i].placeStages(at);
}

}  // namespace SVGame::Gplay
