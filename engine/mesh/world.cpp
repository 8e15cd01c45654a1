/*
 * Manages the areas of a world and finds those the main camera can see. The grid creates and
 * deletes the Area objects, while the lists and the area table hold plain pointers to them. For
 * visibility, the frustum is projected onto the ground in units of areas, its edges give a column
 * span for each row, and the areas inside the spans are listed, either row by row or in walks
 * along the view direction.
 */
#include "engine/mesh/world.h"

#include <climits>
#include <cmath>

#include "engine/math/cell_walker.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/view.h"

namespace OE::Game {

namespace {

void CreateArea(Grid::Cell& cell, const VecI2& xy) {
  Area* a = new Area;
  a->xy = xy;
  cell.data = a;
}

void DeleteArea(Grid::Cell& cell) {
  delete static_cast<Area*>(cell.data);
  cell.data = nullptr;
}

}  // namespace

World TheWorld;

World::World() : grid(CreateArea, DeleteArea) {
  areaCells.setCount(AREA_CELLS * AREA_CELLS);
  for (Int y = 0; y < AREA_CELLS; y++)
    for (Int x = 0; x < AREA_CELLS; x++) areaCells[y * AREA_CELLS + x] = {x, y};
}

World::~World() {
  del();
  areaCells.del();
}

World& World::del() {
  // The event wakes a waiting loader so that it can notice the stop request. Waiting for its end
  // comes before taking the lock, since a loader that needs the lock to finish would otherwise
  // block both threads.
  loader.requestStop();
  loaderEvent.set();
  loader.waitEnd(-1);
  SectionHold hold(lock);
  for (Int i = 0; i < loaded.count; i++)
    if (loaded[i].objects) loaded[i].objects->clear();
  // A maximum below the minimum makes area() return null for all coordinates. The lists and the
  // table are emptied before grid.del() deletes the areas they point to.
  areaRect = RectI(0, 0, -1, -1);
  loaded.del();
  for (_Memc<Area*>& l : lists) l.del();
  areaTable.del();
  rowSpans.del();
  grid.del();
  for (_Memc<UInt>& l : further) l.del();
  for (_Memc<UInt>& l : unused) l.del();
  decals.del();
  overlays.del();
  miniMap.del();
  name.del();
  dataName.del();
  for (Int& c : counters) c = 0;
  for (float& v : values) v = 0;
  return *this;
}

void World::resetAreaRender() {
  SectionHold hold(lock);
  for (Int l = LIST_REFRESH_FIRST; l <= LIST_REFRESH_LAST; l++)
    for (Int i = 0; i < lists[l].count; i++)
      if (Area* a = lists[l][i]; a && a->data) a->data->meshes.setShader();
}

void World::swapVisibleLists() {
  _Memc<Area*> held(static_cast<_Memc<Area*>&&>(lists[LIST_VISIBLE]));
  lists[LIST_VISIBLE] = static_cast<_Memc<Area*>&&>(lists[LIST_SPARE]);
  lists[LIST_SPARE] = static_cast<_Memc<Area*>&&>(held);
}

Area* World::area(Int x, Int z) const {
  if (x < areaRect.min.x || x > areaRect.max.x || z < areaRect.min.y || z > areaRect.max.y)
    return nullptr;
  // Rows follow one another in the table: with x from 2 to 5 and z from 10, area (3, 11) is entry
  // 1 * 4 + 1 = 5. The arithmetic is done in Long to avoid overflow.
  Long w = Long(areaRect.max.x) - areaRect.min.x + 1;
  Long i = (Long(z) - areaRect.min.y) * w + (Long(x) - areaRect.min.x);
  return i < areaTable.count ? areaTable[Int(i)] : nullptr;
}

void World::setVisibleAreas(_Memc<Area*>& list, Bool ordered) {
  // This exit leaves the list as it was; the later ones leave it cleared.
  if (!name.length || !rowSpans.count) return;
  list.clear();
  const Frustum& fr = FrustumMain;
  if (!fr.pointCount || settings.areaSize <= 0) return;
  const float size = settings.areaSize;
  // The half-area shift makes cell i reach from the middle of area i to the middle of area i + 1,
  // which is why both are marked below. With size 32, x = 40 maps to 0.75, so columns 0 and 1 are
  // taken.
  auto mapped = [size](const Vec& p) { return Vec2(p.x / size - 0.5f, p.z / size - 0.5f); };

  // Rows: every corner's row and the one above it, within the area rectangle.
  Int rowMin = INT_MAX, rowMax = INT_MIN;
  for (Int i = 0; i < fr.pointCount; i++) {
    Int z = Floor(mapped(fr.points[i]).y);
    if (z < rowMin) rowMin = z;
    if (z + 1 > rowMax) rowMax = z + 1;
  }
  if (rowMin < areaRect.min.y) rowMin = areaRect.min.y;
  if (rowMax > areaRect.max.y) rowMax = areaRect.max.y;
  if (rowMin > rowMax) return;
  auto span = [&](Int z) -> VecI2* {
    // Entry 0 belongs to the row before the rectangle, hence the offset of 1.
    Int i = z - areaRect.min.y + 1;
    return i >= 0 && i < rowSpans.count ? &rowSpans[i] : nullptr;
  };
  for (Int z = rowMin; z <= rowMax; z++)
    if (VecI2* s = span(z)) *s = VecI2(INT_MAX, INT_MIN);

  // Spans: the cells the frustum's edges cross, each widening its row and the one above.
  for (Int e = 0; e < fr.edgeCount; e++) {
    CellWalker w;
    for (w.start(mapped(fr.points[fr.edges[e].x]), mapped(fr.points[fr.edges[e].y])); w.active;
         w.step()) {
      const Int x = w.out.x, z = w.out.y;
      // Row rowMin - 1 still counts, because its cells also widen rowMin.
      if (z < rowMin - 1 || z > rowMax) continue;
      for (Int row = z; row <= z + 1; row++) {
        if (row < rowMin || row > rowMax) continue;
        if (VecI2* s = span(row)) {
          if (x < s->x) s->x = x;
          if (x + 1 > s->y) s->y = x + 1;
        }
      }
    }
  }
  Int colMin = INT_MAX, colMax = INT_MIN;
  for (Int z = rowMin; z <= rowMax; z++)
    if (VecI2* s = span(z); s && s->x <= s->y) {
      if (s->x < colMin) colMin = s->x;
      if (s->y > colMax) colMax = s->y;
    }
  if (colMin < areaRect.min.x) colMin = areaRect.min.x;
  if (colMax > areaRect.max.x) colMax = areaRect.max.x;
  if (colMin > colMax) return;

  // The projected frustum is convex, so filling between the outermost columns of a row covers its
  // inside too.
  auto inSpan = [&](Int x, Int z) {
    const VecI2* s = span(z);
    return s && x >= s->x && x <= s->y;
  };
  if (!ordered) {
    for (Int z = rowMin; z <= rowMax; z++)
      for (Int x = colMin; x <= colMax; x++)
        if (inSpan(x, z))
          if (Area* a = area(x, z)) list.add(a);
    return;
  }

  // Ordered: diagonal walks along the camera's direction, from the cells behind the view
  // across the ranges, each walk keeping the cells within the view range.
  const Vec& fwd = CamMatrix.z;
  float m = std::fabs(fwd.x) > std::fabs(fwd.z) ? std::fabs(fwd.x) : std::fabs(fwd.z);
  VecI2 step(0, 1);
  // Dividing by the larger component rounds the direction to one of eight steps: x 0.6 and z 0.9
  // give (1, 1), x 0.3 and z 0.9 give (0, 1). Looking straight up or down keeps (0, 1).
  if (m > 0) step = VecI2(Round(fwd.x / m), Round(fwd.z / m));
  if (!step.x && !step.y) step = VecI2(0, 1);
  const VecI2 cam(Floor(CamMatrix.pos.x / size), Floor(CamMatrix.pos.z / size));
  const Int r = TruncToInt(fr.range / size + 2.2f);
  auto walk = [&](Int x, Int z) {
    for (; x >= colMin && x <= colMax && z >= rowMin && z <= rowMax; x += step.x, z += step.y) {
      Long dx = Long(x) - cam.x, dz = Long(z) - cam.y;
      if (inSpan(x, z) && dx * dx + dz * dz <= Long(r) * r)
        if (Area* a = area(x, z)) list.add(a);
    }
  };
  // The row behind the walks (when they move in z), from the far column towards the column
  // behind them; then the column behind them (when they move in x), away from that row.
  const Int behindX = step.x > 0 ? colMin : colMax, behindZ = step.y > 0 ? rowMin : rowMax;
  Bool rowDone = false;
  if (step.y) {
    const Int dir = step.x < 0 ? 1 : -1;
    for (Int x = step.x < 0 ? colMin : colMax; x >= colMin && x <= colMax; x += dir)
      walk(x, behindZ);
    rowDone = true;
  }
  if (step.x) {
    const Int dir = step.y < 0 ? -1 : 1;
    Int z = step.y < 0 ? rowMax : rowMin;
    // The corner cell has already started a walk from the row, so the column skips it; otherwise
    // its diagonal would be listed twice. For step (1, 1) on 3 by 3 cells, three walks start on
    // the row and two on the column.
    if (rowDone) z += dir;
    for (; z >= rowMin && z <= rowMax; z += dir) walk(behindX, z);
  }
}

}  // namespace OE::Game
