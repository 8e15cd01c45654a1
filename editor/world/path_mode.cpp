// The path edit mode: painting the areas' path maps with a square brush of path cells, plain or
// by the terrain's slope, and the path brush size.

#include <climits>
#include <cmath>

#include "editor/frame/editor_mode.h"
#include "editor/world/edit_mode.h"
#include "editor/world/heightmap.h"
#include "editor/world/resolution_resize.h"
#include "editor/world/world_editor.h"
#include "engine/app/draw_immediate.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "engine/math/triangle.h"
#include "engine/mesh/area_objects.h"
#include "engine/render/object_matrices.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

constexpr float STEEP_NORMAL_Y = 0.77f;  // a triangle whose normal's y is below this is steep
constexpr Byte WALKABLE = 0, BLOCKED = 255;

// Held, or let go in this frame: the frame that sees the release has the pointer where the
// button came up, the stroke's last point (at a low frame rate a quick drag may end within one
// frame of its start).
Bool Down(Int b) { return (TheMouse.buttons[b] & (KEY_ON | KEY_RELEASED)) != 0; }

// The height-image columns (or rows) under path cell c of P along a side of S samples.
void CellSpan(Int c, Int S, Int P, Int& h0, Int& h1) {
  h0 = c * (S - 1) / P;
  h1 = (c + 1) * (S - 1) / P;
  if (h1 == h0) h1 = h0 + 1;
  if (h1 > S - 1) {
    h1 = S - 1;
    if (h0 >= S - 1) h0 = S - 2;
  }
}

}  // namespace

Bool EditModePath::CellSteep(const Heightmap& hm, Int x, Int y, Int P) {
  const Int W = hm.heights.w, H = hm.heights.h;
  Int hx0, hx1, hy0, hy1;
  CellSpan(x, W, P, hx0, hx1);
  CellSpan(y, H, P, hy0, hy1);
  const float sx = 1.0f / float(W - 1), sz = 1.0f / float(H - 1);
  for (Int j = hy0; j < hy1; j++)
    for (Int i = hx0; i < hx1; i++) {
      const Vec a(0, hm.height(i, j), 0), b(0, hm.height(i, j + 1), sz), c(sx, hm.height(i + 1, j), 0),
          d(sx, hm.height(i + 1, j + 1), sz);
      // The quad b, d, c, a and its four triangles.
      const Tri tris[4] = {Tri(b, c, a), Tri(b, d, c), Tri(d, c, a), Tri(b, d, a)};
      for (const Tri& t : tris)
        if (t.n.y < STEEP_NORMAL_Y) return true;
    }
  return false;
}

void DrawBlockedPathCells() {
  WorldEditor& w = WorldEdit;
  _Memc<Area*> visible;
  w.visibleAreas(visible);
  Matrix identity;
  SetObjMatrix(identity.identity());
  const float a = w.settings.areaSize;
  const Color red(150, 0, 0, 176);  // deep and dense enough to stand out from the grid overlay's orange
  for (Int k = 0; k < visible.count; k++) {
    const Area& area = *visible[k];
    if (!area.data || !area.data->areaPath) continue;
    const Image& map = area.data->areaPath->image;
    if (map.w < 1 || map.h < 1) continue;
    const Vec2 corner = area.position();
    const float cw = a / float(map.w), ch = a / float(map.h);
    for (Int y = 0; y < map.h; y++)
      for (Int x = 0; x < map.w; x++) {
        if (map.pixel(UInt(x), UInt(y)) != BLOCKED) continue;
        const float x0 = corner.x + cw * float(x), z0 = corner.y + ch * float(y);
        auto at = [&](float px, float pz) { return Vec(px, area.height(px, pz) + 0.05f, pz); };
        DrawQuad(red, at(x0, z0), at(x0 + cw, z0), at(x0 + cw, z0 + ch), at(x0, z0 + ch), true);
      }
  }
}

EditModePath::EditModePath() { name = u"Paths"; }

void EditModePath::createWindows() { PathResize.create(); }

void EditModePath::set(Bool on) {
  if (MainMenu.exists(u"Path")) MainMenu.show(u"Path", on);
  if (!on) PathResize.hide();
}

void EditModePath::setBrushSize(Int size) {
  WorldEdit.pathBrushSize = size < 0 ? 0 : size > MAX_BRUSH ? MAX_BRUSH : size;
}

void EditModePath::update() {
  WorldEditor& w = WorldEdit;
  // The brush size: '[' smaller, ']' bigger while the views have the focus.
  if (!TheGui.activeWindow) {
    if (TheKeyboard.states[OS::DIK_LBRACKET] & KEY_PUSHED) setBrushSize(w.pathBrushSize - 1);
    if (TheKeyboard.states[OS::DIK_RBRACKET] & KEY_PUSHED) setBrushSize(w.pathBrushSize + 1);
  }
  const Bool painting = w.cursorOverView && (Down(0) || Down(1));
  if (painting && !painted) w.clearUndo();
  const Bool goesOn = painted && strokeHad;
  painted = painting;
  if (!painting || !w.cursorValid) {
    strokeHad = false;
    return;
  }
  // From the last frame's point to this one's: a quick drag at a low frame rate leaves no gaps.
  const Vec2 to(w.cursorPos.x, w.cursorPos.z), from = goesOn ? strokeLast : to;
  strokeLast = to;
  strokeHad = true;
  const float a = w.settings.areaSize;
  const float r = a / float(w.settings.pathRes) * float(w.pathBrushSize);
  const VecI2 lo = w.areaAt(Vec(Min(from.x, to.x) - r, 0, Min(from.y, to.y) - r)),
              hi = w.areaAt(Vec(Max(from.x, to.x) + r, 0, Max(from.y, to.y) + r));
  Bool slope = MainMenu.exists(u"Path/Slope Based") && MainMenu.get(u"Path/Slope Based");
  for (Int y = lo.y; y <= hi.y; y++)
    for (Int x = lo.x; x <= hi.x; x++)
      if (Area* area = w.areaGet(VecI2(x, y))) paintArea(*area, slope, from, to);
}

void EditModePath::paintArea(Area& area, Bool slope, const Vec2& from, const Vec2& to) {
  WorldEditor& w = WorldEdit;
  if (!area.data) return;  // not loaded
  if (slope && (!area.heightmap || !area.heightmap->valid())) return;
  const float a = w.settings.areaSize;
  const Int P = w.settings.pathRes, s = w.pathBrushSize;
  // The stroke in this area's cells, stepped at half a cell: the square around each cell met.
  const Vec2 f((from.x / a - float(area.x)) * float(P), (from.y / a - float(area.y)) * float(P));
  const Vec2 t((to.x / a - float(area.x)) * float(P), (to.y / a - float(area.y)) * float(P));
  const Int steps = Min(Ceil(Max(std::fabs(t.x - f.x), std::fabs(t.y - f.y)) * 2), 1 << 16);
  auto cellAt = [&](Int k) {
    const float u = steps ? float(k) / float(steps) : 0;
    return VecI2(Floor(f.x + (t.x - f.x) * u), Floor(f.y + (t.y - f.y) * u));
  };
  Bool reaches = false;
  for (Int k = 0; k <= steps && !reaches; k++) {
    const VecI2 c = cellAt(k);
    reaches = c.x + s >= 0 && c.x - s < P && c.y + s >= 0 && c.y - s < P;
  }
  if (!reaches) return;
  area.changed(true, nullptr);
  Game::AreaPath*& path = area.data->areaPath;
  if (!path) {
    path = new Game::AreaPath;
    if (!path->create(P)) {
      delete path;
      path = nullptr;
      return;
    }
  }
  Image& map = path->image;
  const Bool left = Down(0);
  VecI2 last(INT32_MIN, INT32_MIN);
  for (Int k = 0; k <= steps; k++) {
    const VecI2 c = cellAt(k);
    if (c.x == last.x && c.y == last.y) continue;
    last = c;
    const Int xLo = Max(c.x - s, 0), xHi = Min(c.x + s, map.w - 1), yLo = Max(c.y - s, 0), yHi = Min(c.y + s, map.h - 1);
    for (Int y = yLo; y <= yHi; y++)
      for (Int x = xLo; x <= xHi; x++) {
        if (!slope) {
          map.setPixel(UInt(x), UInt(y), left ? WALKABLE : BLOCKED);
        } else if (CellSteep(*area.heightmap, x, y, map.w)) {
          if (Down(1)) map.setPixel(UInt(x), UInt(y), BLOCKED);
        } else if (left) {
          map.setPixel(UInt(x), UInt(y), WALKABLE);
        }
      }
  }
  path->buildGraph();
}

}  // namespace Edit
}  // namespace OE
