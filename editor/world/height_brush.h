#pragma once

// The height brush window: six modes that lower, raise, level, flatten, average, soften or
// roughen the terrain under the brush while a mouse button is held, carrying objects standing
// on the ground with it. Strokes run over the brush's areas on worker threads; the terrain
// meshes get their vertex heights patched every frame and are rebuilt every eighth frame and
// when the stroke ends; the samples on shared area edges are kept equal. One global instance.

#include <vector>

#include "engine/core/array.h"
#include "engine/core/lock.h"
#include "engine/graphics/image.h"
#include "engine/gui/tabs.h"
#include "engine/gui/window.h"
#include "engine/math/rect.h"

namespace OE {
namespace Edit {

struct Area;
struct Waypoint;
struct WorldObject;

enum : Int {
  HEIGHT_DOWN_UP = 0,
  HEIGHT_LEVEL = 1,
  HEIGHT_FLATTEN = 2,
  HEIGHT_AVERAGE = 3,
  HEIGHT_SOFTEN = 4,
  HEIGHT_NOISE = 5,
};

struct HeightBrushClass : Window {
  // An object standing on the ground and the height it takes after this frame's pass.
  struct ObjectMove {
    WorldObject* object;
    float y;
  };
  // The rows and columns one in from each edge of an area's heightmap, as they were before the
  // pass: what Soften reads of its neighbours.
  struct EdgeCopy {
    VecI2 xy;
    Int res;
    std::vector<float> col1, colN, row1, rowN;  // column 1, column n - 1, row 1, row n - 1
  };

  Image noise[2];  // [0] rough, [1] soft
  Tabs mode;
  float target = 0;
  float targetDistance = -1;
  CriticalSection lock;
  Memb<Waypoint*> trackedWaypoints{32};
  struct TrackedPoint {
    Waypoint* waypoint;
    Int point;
  };
  Memb<TrackedPoint> trackedPoints{32};
  Memb<Area*> changedAreas{32};
  Int threads = 0;  // worker threads of the passes; 0: one per processor core
  float lastApplied = 0;
  // Per worker: the objects the pass moves (applied on the main thread after it).
  std::vector<std::vector<ObjectMove>> objectMoves;
  std::vector<EdgeCopy> edges;

  HeightBrushClass() { hidden = 1; }
  ~HeightBrushClass() override;

  void create();
  void update(const GuiCtx& ctx) override;
  // The stroke of this frame (the part of update after the window's own).
  void stroke();
  Int selectedMode() const { return mode.selected; }
  void setMode(Int index);  // -1: idle
  // The waypoints' points on the ground within the brush's areas (main thread).
  void collectWaypoints();
  // The tracked points onto the new ground, an undo copy of each waypoint moved; lists emptied.
  void moveWaypoints();
  // Rebuilds every changed area's terrain mesh in parallel and empties the list.
  void rebuildChanged();
  // Orders the changed areas by row and column.
  void sortChanged();
  // Copies the shared edges of the changed areas from their neighbours.
  void copySeams();
  // The heights of the rectangle's edge rows and columns before a Soften pass.
  void copyEdges(const RectI& rect);
  const EdgeCopy* edgeOf(const VecI2& xy) const;
  Int threadCount() const;

  static void MakeNoise(Image& image, Byte blurRange);
};

extern HeightBrushClass HeightBrush;

// Sets every vertex height of the area's terrain mesh from its heightmap sample.
void PatchTerrainHeights(Area& area);

}  // namespace Edit
}  // namespace OE
