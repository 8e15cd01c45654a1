// The world editor's main object: construction, the area grid's helpers, the height query,
// the multithreaded area walk, undo steps, reset and shut-down.

#include "editor/world/world_editor.h"

#include "editor/frame/editor_mode.h"
#include "editor/world/heightmap.h"
#include "engine/gui/gui.h"
#include "engine/core/file_system.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar.h"
#include "engine/render/instances.h"

namespace OE {
namespace Edit {

// Ties the area grid to the objects in its cells, answers position and height questions against
// that grid, and clears the world state. The grid makes and frees areas through the two callbacks
// here, while callers reach them through areaGet, which also links a new area to its neighbours.
// The queries turn world coordinates into cell indices by flooring over settings.areaSize, so that
// size has to stay the same while areas are loaded. Shut-down goes through del, which calls reset,
// so the order of clearing in reset holds for both.
WorldEditor::WorldEditor() {
  settings.reset();
  settings.areaSize = 64.0f;
  EditorAreaDraw = [](const void* area) { static_cast<const Area*>(area)->draw(); };
}

WorldEditor::~WorldEditor() { del(); }

void WorldEditor::CreateArea(Grid::Cell& cell, const VecI2& xy) {
  // The area is built in the cell's block, so its constructor finds itself in the grid.
  cell.data = Alloc(UInt(sizeof(Area)));
  new (cell.data) Area(xy);
}

void WorldEditor::DeleteArea(Grid::Cell& cell) {
  Area* a = static_cast<Area*>(cell.data);
  if (!a) return;
  // The area was built by placement new in a block from Alloc, so it is destroyed and freed in two
  // steps; delete would not match.
  a->~Area();
  Free(a);
  cell.data = nullptr;
}

void WorldEditor::CreateAreaData(Area::Data*& slot, Area& area) { slot = new Area::Data(area); }

Area* WorldEditor::areaGet(const VecI2& xy) {
  // The lookup comes first so that link runs just for an area that was missing before this call.
  if (Area* a = areas.find(xy)) return a;
  Area* a = areas.get(xy);
  if (a) a->link();
  return a;
}

VecI2 WorldEditor::areaAt(const Vec& pos) const {
  // Floor rather than truncation keeps negative positions apart: with size 64, x = -1 gives area
  // -1, where a plain cast would give 0.
  return VecI2(Floor(pos.x / settings.areaSize), Floor(pos.z / settings.areaSize));
}

RectI WorldEditor::areaRect(const Rect& r) const {
  float s = settings.areaSize;
  // A maximum exactly on a border takes in the next area: with size 64, the span 0 to 64 gives 0
  // to 1.
  return RectI(Floor(r.min.x / s), Floor(r.min.y / s), Floor(r.max.x / s), Floor(r.max.y / s));
}

Matrix WorldEditor::areaMatrix(const VecI2& area) const {
  Matrix m;
  float s = settings.areaSize;
  m.setScalePos(s, Vec(float(area.x) * s, 0, float(area.y) * s));
  return m;
}

namespace {

struct HeightSearch {
  Vec2 point;
  VecI2 centre;
  float size;
  Area* best = nullptr;
  float bestDist = 0;
};

void NearestWithHeightmap(Grid::Cell& cell, void* user) {
  HeightSearch& s = *static_cast<HeightSearch*>(user);
  Area* a = static_cast<Area*>(cell.data);
  if (!a || !a->heightmap) return;
  if (a->x == s.centre.x && a->y == s.centre.y) {
    s.best = a;
    s.bestDist = -1;  // the own area beats every other
    return;
  }
  // A bestDist of -1 marks that the own area was found, so cells visited later cannot replace it.
  if (s.bestDist < 0) return;
  Rect square(float(a->x) * s.size, float(a->y) * s.size, float(a->x + 1) * s.size, float(a->y + 1) * s.size);
  float d = Dist(s.point, square);
  if (!s.best || d < s.bestDist) {
    s.best = a;
    s.bestDist = d;
  }
}

}  // namespace

// Looks in the point's own area, then in the 5 x 5 and the 9 x 9 areas around it, and stops at the
// first square that holds a heightmap. The nearest area is asked for the original point, even when
// that lies outside it. The result is 0 when nothing is found, which a caller cannot tell from
// ground at height 0.
float WorldEditor::heightAt(const Vec2& xz) const {
  HeightSearch s;
  s.point = xz;
  s.size = settings.areaSize;
  s.centre = VecI2(Floor(xz.x / s.size), Floor(xz.y / s.size));
  static constexpr Int Margins[3] = {0, 2, 4};
  for (Int m : Margins) {
    RectI r(s.centre.x - m, s.centre.y - m, s.centre.x + m, s.centre.y + m);
    areas.grid.func(r, NearestWithHeightmap, &s);
    if (s.best) return s.best->height(xz.x, xz.y);
  }
  return 0;
}

namespace {

struct AreaThreadCall {
  WorldEditor::AreaThreadFunc func;
  void* user;
};

void CallAreaThread(Grid::Cell& cell, Int thread, void* threadData, void* user) {
  AreaThreadCall& c = *static_cast<AreaThreadCall*>(user);
  // The workers share one user pointer, so func must guard what it writes through it; threadData
  // is the worker's own block.
  if (Area* a = static_cast<Area*>(cell.data)) c.func(*a, thread, threadData, c.user);
}

}  // namespace

void WorldEditor::areasMtFunc(const RectI& rect, AreaThreadFunc func, void* user, Int threads) {
  _Memc<> scratch(AREA_SCRATCH_SIZE, nullptr, nullptr);
  AreaThreadCall call{func, user};
  areas.grid.mtFunc(rect, CallAreaThread, &call, threads, scratch);
}

void WorldEditor::clearUndo() {
  // The lock covers areaCopies alone; the kinds' undo lists are cleared outside it.
  undoLock.enter();
  areaCopies.clear();
  undoLock.leave();
  for (Int i = 0; i < kinds.count; i++) {
    kinds[i].undo.clear();
    kinds[i].created.clear();
  }
}

void WorldEditor::reset() {
  worldNotLoaded = true;
  loadedRect = RectI(0, 0, 0, 0);
  loadedRectSet = false;
  areas.del();
  clearUndo();
  // These two lists hold pointers to objects in worldObjects, so they are emptied before the pool
  // destroys those objects.
  selection.clear();
  storeList.clear();
  worldObjects.clear();
  for (Int i = 0; i < kinds.count; i++) {
    ObjGlobalKind& k = kinds[i];
    if (k.list) k.list->clear();
    if (k.pool) k.pool->clear();
    k.undo.clear();
    k.removed.clear();
    k.unread.clear();
  }
}

void WorldEditor::del() {
  connection.del();
  reset();
  // Runs after reset has dropped the areas, and before setFolders replaces the path it reads.
  if (tempFolder.length) FolderDelete(tempFolder);
  setFolders(Str(), Str());
  deleteEnvironmentWindow();
}

void WorldEditor::createSmallWindows() {
  Desktop* desktop = TheGui.desktop;
  goTo.create();
  newWorldWindow.create();
  miniMap.create();
  syncConnect.create();
  syncRestore.create();
  sessions.create();
  for (Window* w : {static_cast<Window*>(&goTo), static_cast<Window*>(&newWorldWindow), static_cast<Window*>(&miniMap),
                    static_cast<Window*>(&syncConnect), static_cast<Window*>(&syncRestore),
                    static_cast<Window*>(&sessions)}) {
    desktop->addChild(w);
    w->hide();
  }
}

void WorldEditor::deleteSmallWindows() {
  // The rows go before their window, and the windows then go in the reverse order of their
  // creation.
  sessions.clearRows();
  for (Window* w : {static_cast<Window*>(&sessions), static_cast<Window*>(&syncRestore), static_cast<Window*>(&syncConnect),
                    static_cast<Window*>(&miniMap), static_cast<Window*>(&newWorldWindow), static_cast<Window*>(&goTo)})
    w->del();
  for (WindowIO& io : dialogs) io.del();
}

}  // namespace Edit
}  // namespace OE
