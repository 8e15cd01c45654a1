// The world editor's per-frame driver: the cursor from the mouse ray against the ground, the
// current edit mode's update, the loaded rectangle of areas around the views, picking of world
// objects with the mouse ray, the undo key; and the world views' drawing.

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "editor/world/brush.h"
#include "editor/world/edit_mode.h"
#include "editor/world/global_draw.h"
#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/render/water.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

constexpr float REFINE_FRACTION = 1.0f / 64;  // of a sample: the cursor's accuracy
constexpr Int MAX_RAY_STEPS = 65536;
// The views' camera distances the mouse zoom keeps to.
constexpr float VIEW_MIN_DIST = 1, VIEW_MAX_DIST = 2000;

// Runs func with the display's view and the active camera of one world view, then puts both
// back (as the viewport's own drawing does).
template <typename F>
void WithView(const Viewport4::View& v, F func) {
  const Camera camera = ActiveCamera;
  const RectI viewRect = D.viewRectI;
  const Int viewMode = D.viewMode;
  const Vec2 viewFov = D.viewFov;
  const float viewNear = D.viewNear, viewFar = D.viewFar;
  D.view(v.viewport.rect, v.viewport.nearZ, v.viewport.farZ, Vec2(v.viewport.fov, v.viewport.fov), v.viewport.fovMode);
  v.camera.set();
  func();
  D.view(viewRect, viewNear, viewFar, viewFov, viewMode);
  camera.set();
}

// Ray against a box in local space: the entry distance along dir (0 when the origin is inside).
Bool RayBox(const Vec& o, const Vec& d, const Box& b, float& t) {
  float lo = 0, hi = 3.4e38f;
  const float* po = &o.x;
  const float* pd = &d.x;
  const float* bmin = &b.min.x;
  const float* bmax = &b.max.x;
  for (Int a = 0; a < 3; a++) {
    if (pd[a] == 0) {
      if (po[a] < bmin[a] || po[a] > bmax[a]) return false;
      continue;
    }
    float t0 = (bmin[a] - po[a]) / pd[a], t1 = (bmax[a] - po[a]) / pd[a];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > lo) lo = t0;
    if (t1 < hi) hi = t1;
    if (lo > hi) return false;
  }
  t = lo;
  return true;
}

void ListLoaded(Grid::Cell& cell, void* user) {
  Area* a = static_cast<Area*>(cell.data);
  if (a && a->loaded) static_cast<_Memc<Area*>*>(user)->add(a);
}

WorldEditor::View* ViewOf(Viewport& viewport) { return static_cast<Viewport4::View*>(viewport.user); }

}  // namespace

// ---------------------------------------------------------------- rays

Bool WorldEditor::viewRay(const Viewport4::View& v, const Vec2& screen, Vec& origin, Vec& dir) const {
  WithView(v, [&] {
    origin = ScreenToPos(screen, 0);
    dir = ScreenToPos(screen, 1) - origin;
  });
  const float l = dir.length();
  if (!(l > 0)) return false;
  dir = dir / l;
  return true;
}

float WorldEditor::sampleSize() const {
  const Int res = settings.heightmapRes > 1 ? settings.heightmapRes : 2;
  return settings.areaSize / float(res - 1);
}

Bool WorldEditor::groundHit(const Vec& origin, const Vec& dir, float range, Vec& hit) const {
  const float step = sampleSize() / 2;
  auto above = [&](float t) {
    const Vec p = origin + dir * t;
    return p.y - heightAt(p);
  };
  float prev = 0, prevAbove = above(0);
  if (prevAbove < 0) return false;  // the ray starts under the ground
  Int steps = Int(range / step) + 1;
  if (steps > MAX_RAY_STEPS) steps = MAX_RAY_STEPS;
  for (Int i = 1; i <= steps; i++) {
    const float t = Min(float(i) * step, range);
    const float a = above(t);
    if (a <= 0) {
      // Bisect between the last point above and this one.
      float lo = prev, hi = t;
      while ((hi - lo) > sampleSize() * REFINE_FRACTION) {
        const float mid = (lo + hi) / 2;
        if (above(mid) > 0)
          lo = mid;
        else
          hi = mid;
      }
      hit = origin + dir * hi;
      hit.y = heightAt(hit);
      return true;
    }
    prev = t;
    prevAbove = a;
  }
  return false;
}

WorldObject* WorldEditor::pick(const Vec& origin, const Vec& dir) const {
  WorldObject* best = nullptr;
  float bestT = 0;
  for (Int i = worldObjects.count() - 1; i >= 0; i--) {
    WorldObject* o = static_cast<WorldObject*>(worldObjects[i]);
    if (!o->visible) continue;
    Box box;
    if (!ObjectBox(o->mesh, o->physBody, box)) continue;
    Matrix m, inv;
    o->finalMatrix(m);
    m.inverseGeneral(inv);
    const Vec lo = origin * inv;
    const Vec ld = (origin + dir) * inv - lo;
    float t;
    if (RayBox(lo, ld, box, t) && (!best || t < bestT)) {
      best = o;
      bestT = t;
    }
  }
  return best;
}

// ---------------------------------------------------------------- per frame

void WorldEditor::Custom::update(const GuiCtx& ctx) {
  GuiCustom::update(ctx);
  if (ctx.hidden || hidden) return;
  WorldEdit.update();
}

void WorldEditor::update() {
  // The mouse's camera moves first (over the ground with Shift), then the areas around the
  // views, so that the cursor meets this frame's terrain.
  views.input(VIEW_MIN_DIST, VIEW_MAX_DIST, CAMERA_MOVE);
  updateLoadedRect();

  // The view under the mouse: over a world view and no window.
  View* over = nullptr;
  for (View& v : views.views)
    if (TheGui.underMouse == &v.viewport) over = &v;
  cursorOverView = over != nullptr;
  cursorValid = false;
  Vec origin, dir;
  const Bool ray = over && viewRay(*over, TheMouse.pos, origin, dir);
  if (ray) {
    Vec hit;
    if (groundHit(origin, dir, over->viewport.farZ, hit)) {
      cursorValid = true;
      cursorPos = hit;
      cursorArea = areaAt(hit);
    }
  }

  Brush.updateStroke();
  if (curEditMode >= 0 && curEditMode < editModes.count && editModes[curEditMode]) editModes[curEditMode]->update();

  // Picking in the object mode.
  if (ray && curEditMode == 1 && (TheMouse.buttons[0] & KEY_PUSHED)) {
    WorldObject* o = pick(origin, dir);
    selectionChangeDepth++;
    if (TheKeyboard.ctrl) {
      if (o) setSelected(o, !o->selected);
    } else {
      for (Int i = selection.count - 1; i >= 0; i--)
        if (selection[i] != o) setSelected(selection[i], false);
      if (o) setSelected(o, true);
    }
    endSelectionChange();
  }

  // Ctrl+Z while the world editor has the focus (no window is active).
  if (!TheGui.activeWindow && ModifiersHeld(1) && (TheKeyboard.states[OS::DIK_Z] & KEY_PUSHED)) {
    TheKeyboard.eat(OS::DIK_Z);
    undo();
  }
}

Int WorldEditor::viewReaches(RectI (&out)[4]) const {
  Int n = 0;
  for (Int i = 0; i < 4; i++) {
    if (views.selected != -1 && views.selected != i) continue;
    const View& v = views.views[i];
    const float r = v.viewport.farZ;
    const Vec& at = v.camera.at;
    out[n++] = areaRect(Rect(at.x - r, at.z - r, at.x + r, at.z + r));
  }
  return n;
}

RectI WorldEditor::viewsRect() const {
  RectI reach[4];
  const Int n = viewReaches(reach);
  RectI out = n ? reach[0] : RectI(0, 0, 0, 0);
  for (Int i = 1; i < n; i++) {
    out.min.x = Min(out.min.x, reach[i].min.x);
    out.min.y = Min(out.min.y, reach[i].min.y);
    out.max.x = Max(out.max.x, reach[i].max.x);
    out.max.y = Max(out.max.y, reach[i].max.y);
  }
  return out;
}

namespace {

Bool SameRect(const RectI& a, const RectI& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

}  // namespace

void WorldEditor::updateLoadedRect() {
  if (!tempFolder.length) return;  // no world open
  RectI reach[4];
  const Int n = viewReaches(reach);
  Bool same = loadedRectSet && n == loadedReaches;
  for (Int i = 0; same && i < n; i++) same = SameRect(reach[i], loadedReach[i]);
  if (same) return;
  loadedRect = viewsRect();
  loadedRectSet = true;
  loadedReaches = n;
  for (Int i = 0; i < n; i++) loadedReach[i] = reach[i];
  // Areas out of every reach: saved when needed, then unloaded.
  _Memc<Area*> loaded;
  areas.grid.func(ListLoaded, &loaded);
  for (Int i = 0; i < loaded.count; i++) {
    Area* a = loaded[i];
    Bool within = false;
    for (Int k = 0; k < n && !within; k++) within = Inside(VecI2(a->x, a->y), reach[k]);
    if (!within) a->unload();
  }
  for (Int k = 0; k < n; k++) {
    const RectI& r = reach[k];
    for (Int y = r.min.y; y <= r.max.y; y++)
      for (Int x = r.min.x; x <= r.max.x; x++)
        if (Area* a = areaGet(VecI2(x, y))) a->load();
  }
  for (Int k = 0; k < n; k++) buildTerrain(reach[k]);
}

namespace {

// A loaded area's terrain mesh when it has none yet.
void BuildMissingTerrain(Area& a, Int, void* scratch, void*) {
  if (a.loaded && a.heightmap && !a.heightmap->mesh.parts.count)
    a.heightmap->build(a, scratch, true, true);
}

}  // namespace

void WorldEditor::buildTerrain(const RectI& rect) { areasMtFunc(rect, BuildMissingTerrain, nullptr, 1); }

// ---------------------------------------------------------------- drawing

Box WorldEditor::areaBox(const Area& a) const {
  const float s = settings.areaSize;
  const Vec2 p = a.position();
  float lo = 0, hi = 0;
  if (a.heightmap && a.heightmap->mesh.box.min.y <= a.heightmap->mesh.box.max.y) {
    lo = a.heightmap->mesh.box.min.y * s;
    hi = a.heightmap->mesh.box.max.y * s;
  }
  return Box(Vec(p.x, lo, p.y), Vec(p.x + s, hi, p.y + s));
}

void WorldEditor::visibleAreas(_Memc<Area*>& out) const {
  out.clear();
  _Memc<Area*> loaded;
  areas.grid.func(ListLoaded, &loaded);
  Matrix identity;
  identity.identity();
  for (Int i = 0; i < loaded.count; i++)
    if (FrustumMain.intersects(areaBox(*loaded[i]), identity)) out.add(loaded[i]);
}

namespace {

void CollectWorld() {
  if (TheRenderer.pass == RENDER_WATER_SURFACES) return DrawWaterSurfaces();
  if (TheRenderer.pass != RENDER_COLLECT) return;
  WorldEditor& w = WorldEdit;
  AddEditorSun();
  // No early-depth pass: the terrain and the objects hide little of each other, and the
  // solid pass would draw each of them a second time in every view.
  const Bool early = false;
  _Memc<Area*> visible;
  w.visibleAreas(visible);
  const float half = w.settings.areaSize / 2;
  for (Int i = 0; i < visible.count; i++) {
    Area& a = *visible[i];
    if (a.heightmap && a.heightmap->mesh.parts.count)
      a.heightmap->mesh.draw(w.areaMatrix(a.xy()), Vec(0, 0, 0), Vec(0, 0, 0), early);
    const Vec2 p = a.position();
    AddBlendArea(&a, Vec(p.x + half, 0, p.y + half));
  }
  for (Int i = w.worldObjects.count() - 1; i >= 0; i--) {
    const WorldObject& o = *static_cast<const WorldObject*>(w.worldObjects[i]);
    if (!o.visible || !o.mesh.mesh) continue;
    Matrix m;
    o.finalMatrix(m);
    if (!FrustumMain.intersects(o.mesh->box, m)) continue;
    o.mesh->draw(m, Vec(0, 0, 0), Vec(0, 0, 0), early);
  }
}

}  // namespace

void DrawWorldView(Viewport& viewport) {
  Viewport4::View* view = ViewOf(viewport);
  if (!view) return;
  view->camera.set();
  const Byte type = TheRenderer.mainType;
  // Lakes show their material's fixed reflection: no mirrored pass of the world in each view.
  const Byte reflect = TheWater.reflect;
  TheWater.reflect = 0;
  TheRenderer.type(RT_FORWARD);
  TheRenderer(CollectWorld);
  TheRenderer.type(type);
  TheWater.reflect = reflect;
  // What follows is in world space: no object matrix left from the scene's meshes (a point's
  // marker is projected through it).
  SetStaticMatrix(Matrix().identity());
  DrawGlobalObjects();
  // The selected objects' boxes as outlines.
  const WorldEditor& w = WorldEdit;
  for (Int i = w.selection.count - 1; i >= 0; i--) {
    const WorldObject* o = w.selection[i];
    Box box;
    if (!o || !o->visible || !ObjectBox(o->mesh, o->physBody, box)) continue;
    Matrix m;
    o->finalMatrix(m);
    OrientedBox(box, m).draw(Color(255, 255, 0, 255), false);
  }
  if (w.curEditMode == 2) DrawBlockedPathCells();
}

}  // namespace Edit
}  // namespace OE
