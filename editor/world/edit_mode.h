#pragma once

// The world editor's edit modes: heightmap, object, path, waypoint and water. Each mode owns
// the windows of its tools, shows and hides them, and runs its per-frame input handling; the
// main object keeps the list of modes in index order and the index of the current one.

#include "engine/core/str.h"
#include "engine/math/vec.h"

namespace OE {
namespace Edit {

struct Area;
struct Heightmap;

struct EditMode {
  Str name;   // its main-menu item is "World/" + name
  Str name2;  // the second text
  UInt words[3] = {0, 0, 0};

  EditMode() = default;
  EditMode(const EditMode&) = delete;
  EditMode& operator=(const EditMode&) = delete;
  virtual ~EditMode() = default;

  virtual void createWindows() = 0;  // once, when the world editor is created
  virtual void set(Bool on) = 0;     // shows or hides the mode's windows
  virtual void update() = 0;         // per frame while current
};

// The object mode: shows and hides the object windows (object_mode.h) as it is entered and left.
struct EditModeObject : EditMode {
  EditModeObject();
  void createWindows() override;
  void set(Bool on) override;
  void update() override;
};
// The heightmap mode: the brush, import and resize windows and the "Heightmap" menu.
struct EditModeHeightmap : EditMode {
  EditModeHeightmap();
  void createWindows() override;
  void set(Bool on) override;
  void update() override {}
};
// The water mode (water_mode.h): lakes and rivers, the "Water Modes" and water material windows.
struct EditModeWater : EditMode {
  EditModeWater();
  void createWindows() override;
  void set(Bool on) override;
  void update() override;
};
// The waypoint mode (waypoint_mode.h): waypoints and the "Waypoint Properties" window.
struct EditModeWaypoint : EditMode {
  EditModeWaypoint();
  void createWindows() override;
  void set(Bool on) override;
  void update() override;
};
// The path mode: paints the areas' path maps; its window is the path resize window.
struct EditModePath : EditMode {
  static constexpr Int MAX_BRUSH = 16;  // path cells around the centre cell
  Bool painted = false;                 // painted in the previous frame
  Bool strokeHad = false;               // a point of the stroke was painted in the previous frame
  Vec2 strokeLast{0, 0};                // and where (x, z)

  EditModePath();
  void createWindows() override;
  void set(Bool on) override;
  void update() override;
  // Paints the loaded area's cells under the brush moved from `from` to `to` (world x, z: the
  // last frame's point and this one's), plain or by slope.
  void paintArea(Area& area, Bool slope, const Vec2& from, const Vec2& to);
  static void setBrushSize(Int size);
  // Whether any terrain triangle under path cell (x, y) of a P x P map is steep.
  static Bool CellSteep(const Heightmap& heightmap, Int x, Int y, Int P);
};
// The blocked path cells of the visible areas over the terrain (the path mode's view).
void DrawBlockedPathCells();

// Constructed in this order at start-up: object (index 1), heightmap (0), water (4),
// waypoint (3), path (2).
extern EditModeObject ModeObject;
extern EditModeHeightmap ModeHeightmap;
extern EditModeWater ModeWater;
extern EditModeWaypoint ModeWaypoint;
extern EditModePath ModePath;

}  // namespace Edit
}  // namespace OE
