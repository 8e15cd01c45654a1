#pragma once

// The "Water" and "Waypoint" menus' commands: new lakes, rivers and waypoints at the cursor,
// a point added to the selected waypoint, and removing the selected object; each its own
// undo step.

#include "editor/world/world_editor.h"

namespace OE {

struct MenuNode;

namespace Edit {

// Half the side of a new lake's square and the length of a new river's edge, world units.
inline constexpr float NEW_LAKE_HALF = 4.0f;
inline constexpr float NEW_RIVER_LENGTH = 8.0f;
inline constexpr float NEW_RIVER_WIDTH = 2.0f;

// The items of the "Water" and "Waypoint" elements (hidden until their modes show them).
void AddGlobalObjectMenus(MenuNode& root);

// The kind whose pool this is, or null.
ObjGlobalKind* KindOfPool(MemPool& pool);
// Where a new object or point goes: the cursor on the ground, else the current view's target
// on the ground.
Vec CreationPoint();

Lake* NewLake();
River* NewRiver();
void DeleteWater();  // the selected lake, else the selected river
Waypoint* NewWaypoint();
Bool AddWaypointPoint();  // false without a selected waypoint
void DeleteWaypoint();

}  // namespace Edit
}  // namespace OE
