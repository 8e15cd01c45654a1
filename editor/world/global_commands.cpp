// The "Water" and "Waypoint" menus: creating lakes, rivers and waypoints at the cursor, adding a
// waypoint point and removing the selected object.

#include "editor/world/global_commands.h"

#include "editor/world/water_mode.h"
#include "editor/world/waypoint_mode.h"
#include "engine/gui/cmenu.h"

namespace OE {
namespace Edit {

namespace {

void NewLakeChosen(void*) { NewLake(); }
void NewRiverChosen(void*) { NewRiver(); }
void DeleteWaterChosen(void*) { DeleteWater(); }
void NewWaypointChosen(void*) { NewWaypoint(); }
void AddPointChosen(void*) { AddWaypointPoint(); }
void DeleteWaypointChosen(void*) { DeleteWaypoint(); }

// Finds the kind by the pool's address, so T must be the type that pool holds. The undo is cleared
// only once a kind is found, which makes the creation its own step and leaves the undo alone when
// this returns null.
template <typename T>
T* Create(MemPool& pool) {
  ObjGlobalKind* kind = KindOfPool(pool);
  if (!kind) return nullptr;
  WorldEdit.clearUndo();
  return static_cast<T*>(CreateGlobal(*kind));
}

}  // namespace

void AddGlobalObjectMenus(MenuNode& root) {
  MenuNode& water = root.add(u"Water");
  water.add(u"New Lake").item.userFunc = NewLakeChosen;
  water.add(u"New River").item.userFunc = NewRiverChosen;
  water.add(u"Delete").item.userFunc = DeleteWaterChosen;
  MenuNode& waypoint = root.add(u"Waypoint");
  waypoint.add(u"New Waypoint").item.userFunc = NewWaypointChosen;
  waypoint.add(u"Add Point").item.userFunc = AddPointChosen;
  waypoint.add(u"Delete").item.userFunc = DeleteWaypointChosen;
  // A toggle without a function: the item itself holds the on or off state.
  waypoint.add(u"Heightmap Aligning").item.flag(MENU_TOGGLE);
}

// Compares pool addresses, so only a pool registered in the editor's kinds gives a result.
ObjGlobalKind* KindOfPool(MemPool& pool) {
  WorldEditor& w = WorldEdit;
  for (Int i = w.kinds.count - 1; i >= 0; i--)
    if (w.kinds[i].pool == &pool) return &w.kinds[i];
  return nullptr;
}

// The cursor position is returned as it is. The fallback keeps the x and z of the camera's target,
// or of the origin without a current view, and takes y from the ground there.
Vec CreationPoint() {
  const WorldEditor& w = WorldEdit;
  if (w.cursorValid) return w.cursorPos;
  Vec p = w.views.current ? w.views.current->camera.at : Vec(0, 0, 0);
  p.y = w.heightAt(p);
  return p;
}

Lake* NewLake() {
  WorldEditor& w = WorldEdit;
  Lake* l = Create<Lake>(w.lakes);
  if (!l) return nullptr;
  const Vec c = CreationPoint();
  const float h = NEW_LAKE_HALF;
  // All four corners share the height of the creation point, so the outline is level even over
  // sloping ground. With a half side of 4 around x 10, z 20 it runs (6, 16), (6, 24), (14, 24),
  // (14, 16).
  _Memc<Vec>& o = *l->outlines.addNew();
  // Clockwise over x and z: the side the surface fills.
  for (const Vec& d : {Vec(-h, 0, -h), Vec(-h, 0, h), Vec(h, 0, h), Vec(h, 0, -h)}) o.add(c + d);
  l->changed();
  l->buildMesh();
  SelectWaterTab(0);
  w.lakeSel = l;
  w.lakeSelOutline = 0;
  w.lakeSelPoint = 0;
  return l;
}

River* NewRiver() {
  WorldEditor& w = WorldEdit;
  River* r = Create<River>(w.rivers);
  if (!r) return nullptr;
  const Vec c = CreationPoint();
  // The second point lies 8 units along x at the first one's height. The edge joins them by index,
  // so both must be added before the mesh is built.
  r->points.add(River::Point{NEW_RIVER_WIDTH, c});
  r->points.add(River::Point{NEW_RIVER_WIDTH, c + Vec(NEW_RIVER_LENGTH, 0, 0)});
  r->edges.add(VecI2(0, 1));
  r->changed();
  r->buildMesh();
  SelectWaterTab(1);
  w.riverSel = r;
  // The far end is selected, not the starting point.
  w.riverSelPoint = 1;
  return r;
}

void DeleteWater() {
  WorldEditor& w = WorldEdit;
  // Only one object goes per call: with both a lake and a river selected, the lake is removed and
  // the river stays.
  ObjGlobal* o = w.lakeSel ? static_cast<ObjGlobal*>(w.lakeSel) : static_cast<ObjGlobal*>(w.riverSel);
  if (!o) return;
  w.clearUndo();
  RemoveGlobal(*o);
}

Waypoint* NewWaypoint() {
  WorldEditor& w = WorldEdit;
  Waypoint* p = Create<Waypoint>(w.waypoints);
  if (!p) return nullptr;
  p->setCount(1);
  p->points[0].pos = CreationPoint();
  p->points[0].dist = 0;
  p->changed();
  w.waypointSel = p;
  w.waypointSelPoint = 0;
  WaypointProps.refresh();
  return p;
}

Bool AddWaypointPoint() {
  WorldEditor& w = WorldEdit;
  Waypoint* p = w.waypointSel;
  if (!p) return false;
  w.clearUndo();
  // The undo state is saved before the count grows, so it holds the waypoint without the new
  // point.
  p->saveUndo();
  // The old count is the new point's index: a waypoint of 3 points gets its fourth at index 3,
  // which then becomes the selected one.
  const Int n = p->points.count;
  p->setCount(n + 1);
  p->points[n].pos = CreationPoint();
  p->points[n].dist = 0;
  p->changed();
  w.waypointSelPoint = n;
  return true;
}

void DeleteWaypoint() {
  WorldEditor& w = WorldEdit;
  if (!w.waypointSel) return;
  w.clearUndo();
  RemoveGlobal(*w.waypointSel);
}

}  // namespace Edit
}  // namespace OE
