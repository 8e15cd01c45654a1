#pragma once

#include "engine/core/array.h"
#include "engine/core/grid.h"
#include "engine/core/lock.h"
#include "engine/core/pool.h"
#include "engine/core/str.h"
#include "engine/core/thread.h"
#include "engine/core/types.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
#include "engine/mesh/area_data.h"
#include "engine/mesh/area_objects.h"
#include "engine/mesh/mesh_overlay.h"
#include "engine/mesh/world_settings.h"

namespace OE::Game {

struct WorldLoadedArea {
  Area* area = nullptr;
  MemPool* objects = nullptr;  // the area's objects, not owned
};

struct WorldAreaCell {
  Int x, y;
};

// The engine's world of square areas. In this program nothing gives it a name or areas: every
// query finds nothing and no loader thread is started.
struct World {
  static constexpr Int AREA_CELLS = 128;
  static constexpr Int LISTS = 8;
  static constexpr Int LIST_VISIBLE = 0;
  static constexpr Int LIST_REFRESH_FIRST = 1, LIST_REFRESH_LAST = 3;  // display-reset lists
  static constexpr Int LIST_SPARE = 4;  // the visible list's spare, for narrowed or mirrored frusta

  Bool flag0 = true, flag1 = true;
  MiniMap miniMap;
  Str name, dataName;
  Int counters[4] = {0, 0, 0, 0};
  float values[4] = {0, 0, 0, 0};
  _Memc<WorldLoadedArea> loaded;
  _Memc<UInt> further[2];
  _Memc<VecI2> rowSpans;  // {minX, maxX} per area row, one spare row below the first
  RectI areaRect{0, 0, -1, -1};
  _Memc<Area*> areaTable;  // one per cell of areaRect, row by row
  _Memc<Area*> lists[LISTS];
  GridOf<Area> grid;
  WorldSettings settings;
  Mems<WorldAreaCell> areaCells;  // AREA_CELLS x AREA_CELLS, each knowing its place
  _Memc<UInt> unused[2];
  CriticalSection lock;
  Thread loader;
  SignalEvent loaderEvent;
  _Memc<AreaDecal> decals;
  _Memc<MeshOverlay> overlays;

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Stops the loader thread, then releases every area and empties the lists.
  World& del();
  // Re-selects the shaders of the areas whose render data the display reset refreshes.
  void resetAreaRender();
  // The areas the camera's frustum covers; ordered: along the camera's direction, nearest
  // rows first. Without a name or rows the list is left as it is.
  void setVisibleAreas(_Memc<Area*>& list, Bool ordered);
  void updateVisibleAreas() { setVisibleAreas(lists[LIST_VISIBLE], true); }
  // Exchanges the visible-area list with its spare: a pass that looks through another frustum
  // swaps, updates and swaps back, leaving the frame's visible areas as they were.
  void swapVisibleLists();

  // The area at (x, z), or null.
  Area* area(Int x, Int z) const;
};

extern World TheWorld;

}  // namespace OE::Game
