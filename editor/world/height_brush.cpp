// The height brush: window, the stroke per frame, the per-area sampling and applying, the
// mesh rebuilds and the seams.

#include "editor/world/height_brush.h"
#include "editor/world/tool_bar.h"

#include <cmath>
#include <cstring>

#include "editor/frame/editor_mode.h"
#include "editor/world/brush.h"
#include "editor/world/heightmap.h"
#include "editor/world/waypoint.h"
#include "editor/world/world_object.h"
#include "editor/world/world_editor.h"
#include "engine/app/cpu.h"
#include "engine/app/display.h"
#include "engine/app/gpu_buffer.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

constexpr float UNDO_GAP = 0.5f;  // seconds between strokes that still share an undo step
constexpr float ON_GROUND = 0.1f;  // a point this close to the ground follows it
constexpr float FLOAT_EPS = 3.5e-5f;

const Char* const ModeNames[6] = {u"Down / Up", u"Level", u"Flatten", u"Average", u"Soften", u"Noise"};
const Char* const ModeDescs[6] = {
    u"Move Terrain Down with LMB and Up with RMB", u"Set Terrain Level with RMB", u"Flatten Terrain with RMB",
    u"Average Terrain with RMB", u"Soften Terrain with RMB", u"Apply Rough Noise with LMB and Soft Noise with RMB"};

// A path that is not in the menu counts as unchecked.
Bool MenuChecked(const Char* path) { return MainMenu.exists(path) && MainMenu.get(path); }

Bool Held(Int b) { return (TheMouse.buttons[b] & KEY_ON) != 0; }
Bool Pushed(Int b) { return (TheMouse.buttons[b] & KEY_PUSHED) != 0; }

// The world point of sample (i, j) of an area.
inline Vec2 SamplePoint(const Vec2& corner, float a, Int n, Int i, Int j) {
  // Samples 0 to n span the whole side, so sample n of one area and sample 0 of the next are the
  // same world point. The border heights are therefore stored twice and must be kept equal, see
  // copySeams.
  return Vec2(corner.x + a * float(i) / float(n), corner.y + a * float(j) / float(n));
}

Bool Usable(const Area& area) { return area.heightmap && area.heightmap->valid() && Brush.affects(area.xy()); }

// Gathers one area's share of the brush target on a worker thread. Averaging adds up weighted
// heights and weights; the other modes look for the sample nearest to the segment the cursor moved
// along. stroke() sets the starting values and does the final division.
void SampleArea(Area& area, Int, void*, void*) {
  HeightBrushClass& hb = HeightBrush;
  if (!Usable(area)) return;
  Heightmap& h = *area.heightmap;
  const Int n = h.res() - 1;
  const float a = WorldEdit.settings.areaSize;
  const Vec2 corner = area.position();
  const Vec2 A = WorldEdit.strokeStart, B = WorldEdit.strokeEnd;
  const Bool average = hb.mode.selected == HEIGHT_AVERAGE;
  Bool found = false;
  float bestD = 0, bestH = 0;
  double sumH = 0, sumW = 0;
  for (Int j = n; j >= 0; j--)
    for (Int i = n; i >= 0; i--) {
      const Vec2 p = SamplePoint(corner, a, n, i, j);
      if (average) {
        const float w = Brush.weight(p, false);
        sumH += double(h.height(i, j)) * w;
        sumW += w;
      } else {
        const float d = Dist(p, NearestOnSegment(p, A, B));
        if (!found || d < bestD) {
          found = true;
          bestD = d;
          bestH = h.height(i, j);
        }
      }
    }
  // The scan above works on locals; only merging into the shared target needs the lock.
  SectionHold hold(hb.lock);
  if (average) {
    hb.target += float(sumH);
    // In this mode targetDistance holds the sum of the weights, not a distance.
    hb.targetDistance += float(sumW);
  } else if (found && (hb.targetDistance < 0 || hb.targetDistance > bestD)) {
    // A negative distance means that no area has reported yet; after that only a nearer sample
    // replaces the target.
    hb.target = bestH;
    hb.targetDistance = bestD;
  }
}

// A height of the world sample one step outside the area, read from the edge copies: the direct
// neighbour's, else the diagonal one's for a corner sample, else the sample itself.
float OutsideHeight(const HeightBrushClass& hb, const Area& area, Int i, Int j, Int di, Int dj, float own) {
  const Int n = area.heightmap->res() - 1;
  // Which neighbour holds the world sample (i + di, j + dj), and where.
  auto read = [&](Int ax, Int ay, Int x, Int y, float& out) {
    // A copy of another resolution is refused, since its sample indices would not match this
    // area's.
    const HeightBrushClass::EdgeCopy* e = hb.edgeOf(VecI2(area.x + ax, area.y + ay));
    if (!e || e->res != n + 1) return false;
    // The copies hold the lines one step inside the border, because the border line itself is
    // shared with the neighbour.
    if (x == 1) out = e->col1[size_t(y)];
    else if (x == n - 1) out = e->colN[size_t(y)];
    else if (y == 1) out = e->row1[size_t(x)];
    else if (y == n - 1) out = e->rowN[size_t(x)];
    else return false;
    return true;
  };
  const Int x = i + di, y = j + dj;
  Int ax = 0, ay = 0, lx = x, ly = y;
  // Stepping out skips the shared border sample. With n = 32, x = -1 is sample 31 of the left
  // area, whose sample 32 is this area's sample 0.
  if (x < 0) ax = -1, lx = n - 1;
  if (x > n) ax = 1, lx = 1;
  if (y < 0) ay = -1, ly = n - 1;
  if (y > n) ay = 1, ly = 1;
  float v;
  if (read(ax, ay, lx, ly, v)) return v;
  // A corner sample: the diagonal area holds the same world sample.
  const Bool cornerI = i == 0 || i == n, cornerJ = j == 0 || j == n;
  if (cornerI && cornerJ) {
    if (di != 0) {
      // Stepping in x out of the area at a corner row: the area below or above.
      const Int by = j == 0 ? -1 : 1;
      // For example, stepping left from (0, 0) without a left area reads (n - 1, n) of the area
      // below and to the left.
      if (read(ax, by, lx, j == 0 ? n : 0, v)) return v;
    } else {
      const Int bx = i == 0 ? -1 : 1;
      if (read(bx, ay, i == 0 ? n : 0, ly, v)) return v;
    }
  }
  return own;
}

// Applies the mode to one area on a worker thread. The area is marked as changed before its
// heights are written, the mesh is patched after them, and the object moves are only recorded.
void ApplyArea(Area& area, Int thread, void*, void*) {
  HeightBrushClass& hb = HeightBrush;
  if (!Usable(area)) return;
  area.changed(true, nullptr);
  {
    SectionHold hold(hb.lock);
    Bool listed = false;
    // Areas stay listed over several frames until they are rebuilt, so an area may already be
    // here; the lock covers both the search and the adding.
    for (Int i = 0; i < hb.changedAreas.count && !listed; i++) listed = hb.changedAreas[i] == &area;
    if (!listed) *hb.changedAreas.addNew() = &area;
  }
  Heightmap& h = *area.heightmap;
  // Objects standing on the ground, before any height changes.
  _Memc<WorldObject*> standing;
  if (MenuChecked(u"Heightmap/Affect Objects"))
    for (Int i = 0; i < area.objects.count; i++)
      if (area.objects[i]->onTerrain()) standing.add(area.objects[i]);

  const Int n = h.res() - 1;
  const float a = WorldEdit.settings.areaSize;
  const Vec2 corner = area.position();
  // Noise pixels per height sample, at most 1. An area of side 16 with n = 64 gives 0.5, one of
  // side 32 with n = 32 is capped from 2 to 1.
  const float s = Min(2 * a / float(n), 1.0f);
  // Where a cell begins in the 256 pixel noise, so that the pattern runs on from area to area.
  // With n = 32 and s = 1, cell 3 starts at 96 and cell 4 at 128. The remainder of a negative cell
  // is negative, so cell -1 gives -32 and is moved to 224.
  auto offset = [&](Int cell) {
    Int o = Round(float(cell) * float(n) * s) % 256;
    return o < 0 ? o + 256 : o;
  };
  const float ox = float(offset(area.x)), oy = float(offset(area.y));
  const Int m = hb.mode.selected;
  float strength = Brush.strength;
  if (m == HEIGHT_DOWN_UP && Held(0)) strength = -strength;
  const Image& noise = hb.noise[Held(1) ? 1 : 0];
  // At s = 1 the coordinates are whole pixels and linear reading is enough; below that the samples
  // fall between pixels.
  const Bool cubic = s < 0.999965f;
  for (Int j = n; j >= 0; j--)
    for (Int i = n; i >= 0; i--) {
      const float w = Brush.weight(SamplePoint(corner, a, n, i, j), true);
      if (w == 0) continue;
      float& hv = h.height(i, j);
      switch (m) {
        case HEIGHT_DOWN_UP:
          hv += w * strength;
          break;
        case HEIGHT_LEVEL:
        case HEIGHT_AVERAGE:
          // The factor depends on the brush weight: weight 1 gives 0.5 and weight 0.2 gives 0.9.
          DampTowards(hv, hb.target, 1 - w / 2, strength);
          break;
        case HEIGHT_FLATTEN: {
          // The step is limited to the strength before it is weighted. From height 4 to target 10
          // with strength 2 and weight 0.5 the sample rises by 1.
          const float d = hb.target - hv;
          hv += (d < -strength ? -strength : d > strength ? strength : d) * w;
          break;
        }
        case HEIGHT_SOFTEN: {
          auto at = [&](Int di, Int dj) {
            const Int x = i + di, y = j + dj;
            if (x >= 0 && x <= n && y >= 0 && y <= n) return h.height(x, y);
            // Neighbouring areas may be changing on other workers at this moment, so their heights
            // come from the copies made before the pass and not from their heightmaps.
            return OutsideHeight(hb, area, i, j, di, dj, hv);
          };
          const float avg = (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)) / 4;
          DampTowards(hv, avg, 1 - w / 2, strength);
          break;
        }
        case HEIGHT_NOISE: {
          const float x = float(i) * s + ox, y = float(j) * s + oy;
          const float q = cubic ? noise.getPixelF(x, y, false) : noise.pixelFLinear(x, y, false);
          // Maps the noise from 0..1 to -1..1, so a value of 0.5 leaves the height alone and 0.75
          // adds half the weighted strength.
          hv += (2 * q - 1) * w * strength;
          break;
        }
        default:
          break;
      }
    }
  // Shows the new heights at once, as the rebuild of the listed areas comes only on some frames.
  PatchTerrainHeights(area);
  // The objects' new heights; the main thread moves them after the pass.
  std::vector<HeightBrushClass::ObjectMove>& moves = hb.objectMoves[size_t(thread)];
  for (Int i = 0; i < standing.count; i++) {
    WorldObject* o = standing[i];
    moves.push_back({o, area.height(o->matrix.pos.x, o->matrix.pos.z)});
  }
}

void RebuildArea(Area& area, Int, void* scratch, void*) {
  if (!area.heightmap || !area.heightmap->valid()) return;
  // A full rebuild makes the mesh anew; otherwise the existing one gets the new heights, and its
  // box is updated after them.
  if (WorldEdit.fullRebuild) {
    area.heightmap->build(area, scratch, true, true);
  } else {
    area.heightmap->updateHeights(area);
    area.heightmap->updateBox();
  }
}

// The bounding rectangle of a list of areas.
RectI ListRect(const Memb<Area*>& list) {
  // The list must not be empty, as the first area starts the rectangle; rebuildChanged returns
  // early for that reason.
  RectI r(list[0]->x, list[0]->y, list[0]->x, list[0]->y);
  for (Int i = 1; i < list.count; i++) r.include(list[i]->xy());
  return r;
}

struct ListedCall {
  const Memb<Area*>* list;
};

// The rectangle handed to the workers can hold areas that were not changed, and these are passed
// over here. Changed areas (0, 0) and (3, 2) span 12 cells, of which two are rebuilt.
void RebuildListed(Area& area, Int thread, void* scratch, void* user) {
  const Memb<Area*>& list = *static_cast<ListedCall*>(user)->list;
  for (Int i = 0; i < list.count; i++)
    if (list[i] == &area) {
      RebuildArea(area, thread, scratch, nullptr);
      return;
    }
}

}  // namespace

// Writes the heightmap's heights into the vertices of each detail level without making the mesh
// anew. Only the y of the positions changes; the heightmap must be present.
void PatchTerrainHeights(Area& area) {
  Heightmap& h = *area.heightmap;
  const Int n = h.res() - 1;
  for (Int li = 0; li < h.mesh.lodCount(); li++) {
    MeshLod& lod = h.mesh.lod(li);
    for (Int p = 0; p < lod.parts.count; p++) {
      MeshRender& rd = lod.parts[p].render;
      const Int posOfs = rd.vtxOfs(MESH_VTX_POSITION);
      if (posOfs < 0 || !rd.vtxs()) continue;
      Byte* v = rd.vb.lock(BUF_LOCK_WRITE);  // a lock without flags keeps the contents
      if (!v) continue;
      for (Int i = 0; i < rd.vtxs(); i++, v += rd.stride()) {
        Vec pos;
        std::memcpy(&pos, v + posOfs, 12);
        // Positions run from 0 to 1 over the area, so x = 0.25 with n = 32 belongs to sample 8.
        // Rounding absorbs float error and the clamp keeps the index inside the heightmap.
        Int x = Round(pos.x * float(n)), y = Round(pos.z * float(n));
        x = x < 0 ? 0 : x > n ? n : x;
        y = y < 0 ? 0 : y > n ? n : y;
        pos.y = h.height(x, y);
        std::memcpy(v + posOfs, &pos, 12);
      }
      rd.vb.unlock();
    }
  }
}

HeightBrushClass::~HeightBrushClass() {
  for (Image& i : noise) i.del();
}

// Fills the image with random bytes and blurs them; a wider blur gives smoother bumps. Blurring
// narrows the spread of values, so normalizing comes last.
void HeightBrushClass::MakeNoise(Image& image, Byte blurRange) {
  image.createSoft(256, 256, IMAGE_I8);
  for (Int y = 255; y >= 0; y--)
    for (Int x = 255; x >= 0; x--) image.setPixel(UInt(x), UInt(y), SharedRandom(256u));
  image.blur(blurRange, false);
  image.normalize(true, true, true, true);
}

void HeightBrushClass::create() {
  const float width = Max(0.26f, ToolTitleWidth(u"Height Brush"));
  float y0 = D.h;
  if (MainMenu.rect.max.y > MainMenu.rect.min.y) y0 = MainMenu.rect.min.y;  // under the menu bar
  Window::create(Rect(D.w - ToolFrame() - width, y0 - 0.35f - ToolBarExtra(), D.w - ToolFrame(), y0), u"Height Brush");
  setBarHeight(ToolBarHeight());
  hide();
  flags |= WIN_DEACTIVATE_ON_LEAVE;
  if (Desktop* desktop = TheGui.desktop) desktop->addChild(this);
  mode.create(ModeNames, 6);
  mode.layoutMode = 2;  // a column
  // The client area hangs below y = 0, so its lower edge is the negative of the window's height
  // less the title bar.
  const Rect c(0, -(rect.max.y - rect.min.y - barHeight), rect.max.x - rect.min.x, 0);
  mode.layout(Rect(c.min.x + 0.01f, c.min.y + 0.01f, c.max.x - 0.01f, c.max.y - 0.01f), 0);
  for (Int i = 0; i < 6; i++) mode.tab(i).setDesc(ModeDescs[i]);
  // Also runs when the mode is switched off, so the other brush tools are dealt with only if a
  // mode is now selected, while the shaders are set in both cases.
  mode.setFunc([](void*) {
    if (HeightBrush.mode.selected >= 0) ExclusiveBrushTool(0);
    WorldEdit.setShaders();
  });
  addChild(&mode);
  MakeNoise(noise[1], 5);
  MakeNoise(noise[0], 2);
}

// A negative index switches the brush off by toggling the selected tab; with nothing selected it
// does nothing.
void HeightBrushClass::setMode(Int index) {
  if (index < 0) {
    if (mode.selected >= 0) mode.toggle(mode.selected, true);
  } else {
    mode.set(index, true);
  }
}

// A positive thread setting wins; otherwise the number of cores is used, at least 1.
Int HeightBrushClass::threadCount() const { return threads > 0 ? threads : (CpuCores() > 1 ? CpuCores() : 1); }

void HeightBrushClass::update(const GuiCtx& ctx) {
  Window::update(ctx);
  stroke();
}

void HeightBrushClass::copyEdges(const RectI& rect) {
  edges.clear();
  // One cell more on each side, since samples on the rim of the brushed areas read from their
  // direct and diagonal neighbours.
  for (Int y = rect.min.y - 1; y <= rect.max.y + 1; y++)
    for (Int x = rect.min.x - 1; x <= rect.max.x + 1; x++) {
      const Area* a = WorldEdit.areaFind(VecI2(x, y));
      if (!a || !a->heightmap || !a->heightmap->valid()) continue;
      const Heightmap& h = *a->heightmap;
      const Int r = h.res(), n = r - 1;
      if (r < 3) continue;
      EdgeCopy e;
      e.xy = VecI2(x, y);
      e.res = r;
      e.col1.resize(size_t(r));
      e.colN.resize(size_t(r));
      e.row1.resize(size_t(r));
      e.rowN.resize(size_t(r));
      for (Int k = 0; k < r; k++) {
        e.col1[size_t(k)] = h.height(1, k);
        e.colN[size_t(k)] = h.height(n - 1, k);
        e.row1[size_t(k)] = h.height(k, 1);
        e.rowN[size_t(k)] = h.height(k, n - 1);
      }
      edges.push_back(std::move(e));
    }
}

// The pointer refers into the edges list and holds only until that list is next filled or cleared.
const HeightBrushClass::EdgeCopy* HeightBrushClass::edgeOf(const VecI2& xy) const {
  for (const EdgeCopy& e : edges)
    if (e.xy == xy) return &e;
  return nullptr;
}

// One frame of the brush: find the target, note the waypoints on the ground, change the heights on
// the workers, then move objects and waypoints here. Seams are copied on each call, and a frame
// without a stroke rebuilds whatever is still listed.
void HeightBrushClass::stroke() {
  WorldEditor& w = WorldEdit;
  const Bool left = Held(0), right = Held(1);
  const Bool acts = !hidden && w.cursorValid && mode.selected >= 0 && (left || right);
  if (acts) {
    // A new undo step needs a fresh press with the other button up and more than half a second
    // since the last acting frame. Two clicks 0.3 seconds apart therefore share one step.
    if (((Pushed(1) && !left) || (Pushed(0) && !right)) && Clock.gameTime - lastApplied > UNDO_GAP) w.clearUndo();
    if (!TheKeyboard.alt) {
      const Int m = mode.selected, t = threadCount();
      const RectI range = Brush.areaRange;
      // Level and Flatten take their target only on the press and keep it while the button is
      // held; Average finds a new one each frame.
      if ((m == HEIGHT_LEVEL || m == HEIGHT_FLATTEN) && (Pushed(0) || Pushed(1))) {
        target = 0;
        targetDistance = -1;
        w.areasMtFunc(range, SampleArea, nullptr, t);
      } else if (m == HEIGHT_AVERAGE) {
        target = 0;
        targetDistance = 0;
        w.areasMtFunc(range, SampleArea, nullptr, t);
        // If no sample had any weight the sum is 0 and the division is left out.
        if (targetDistance != 0) target /= targetDistance;
      }
      // Must come before the heights change: afterwards a point that stood on the ground could no
      // longer be told from one floating above it.
      if (MenuChecked(u"Heightmap/Affect Waypoints")) collectWaypoints();
      if (m == HEIGHT_SOFTEN) copyEdges(range);
      objectMoves.assign(size_t(t), {});
      w.areasMtFunc(range, ApplyArea, nullptr, t);
      edges.clear();
      sortChanged();
      // The objects standing on the ground follow it, on this thread.
      for (std::vector<ObjectMove>& list : objectMoves)
        for (const ObjectMove& mv : list) {
          mv.object->matrix.pos.y = mv.y;
          mv.object->changed(true);
        }
      objectMoves.clear();
      moveWaypoints();
      // Rebuilding is spread out to one frame in eight during a stroke. The areas stay listed in
      // between, and the first frame without a stroke takes the rest.
      if (Clock.frameCounter % 8 == 0) rebuildChanged();
    }
  }
  // On a frame without a stroke this comes before the rebuild, so the meshes get the joined
  // borders.
  copySeams();
  if (acts)
    lastApplied = Clock.gameTime;
  else
    rebuildChanged();
}

void HeightBrushClass::collectWaypoints() {
  WorldEditor& w = WorldEdit;
  const RectI& r = Brush.areaRange;
  for (Int i = w.waypointList.count - 1; i >= 0; i--) {
    Waypoint* wp = static_cast<Waypoint*>(w.waypointList[i]);
    if (!wp) continue;
    // Only waypoints whose range of areas overlaps the brush's are tested point by point; ranges
    // that touch in a single cell count as overlapping.
    const RectI& a = wp->areaRange;
    if (a.max.x < r.min.x || a.min.x > r.max.x || a.max.y < r.min.y || a.min.y > r.max.y) continue;
    Bool any = false;
    for (Int p = 0; p < wp->points.count; p++) {
      const Vec& pos = wp->points[p].pos;
      if (std::fabs(pos.y - w.heightAt(pos)) > ON_GROUND) continue;
      *trackedPoints.addNew() = TrackedPoint{wp, p};
      any = true;
    }
    if (any) {
      // Cleared here so that moveWaypoints can tell which of the tracked waypoints really moved.
      wp->touched = 0;
      *trackedWaypoints.addNew() = wp;
    }
  }
}

// Puts the tracked points back on the ground after the pass. Without collected points both lists
// are empty and nothing happens.
void HeightBrushClass::moveWaypoints() {
  WorldEditor& w = WorldEdit;
  for (Int i = trackedPoints.count - 1; i >= 0; i--) {
    const TrackedPoint& t = trackedPoints[i];
    Vec& pos = t.waypoint->points[t.point].pos;
    const float h = w.heightAt(pos);
    if (std::fabs(pos.y - h) <= FLOAT_EPS) continue;
    // The undo state is saved once per waypoint, before its first point moves, so it holds all the
    // old heights.
    if (!t.waypoint->touched) {
      t.waypoint->saveUndo();
      t.waypoint->touched = 1;
    }
    pos.y = h;
  }
  // Called once per moved waypoint, after all its points have their new heights.
  for (Int i = 0; i < trackedWaypoints.count; i++)
    if (trackedWaypoints[i]->touched) trackedWaypoints[i]->changed();
  trackedPoints.clear();
  trackedWaypoints.clear();
}

void HeightBrushClass::sortChanged() {
  // By row, then column: the seams are copied in the same order whichever worker came first.
  auto before = [](const Area* a, const Area* b) { return a->y != b->y ? a->y < b->y : a->x < b->x; };
  // An insertion sort, which suits the short list; each area is in it once, so there are no ties.
  for (Int i = 1; i < changedAreas.count; i++)
    for (Int j = i; j > 0 && before(changedAreas[j], changedAreas[j - 1]); j--) std::swap(changedAreas[j], changedAreas[j - 1]);
}

// Makes the doubled border samples equal by overwriting this area's border with the neighbour's:
// with r = 33, column 0 takes column 32 of the left area. Only listed areas are written. Corners
// are written more than once and the last copy counts, so the order of the directions and of the
// areas matters.
void HeightBrushClass::copySeams() {
  for (Int k = changedAreas.count - 1; k >= 0; k--) {
    Area& a = *changedAreas[k];
    if (!a.heightmap || !a.heightmap->valid()) continue;
    Heightmap& h = *a.heightmap;
    const Int r = h.res(), n = r - 1;
    if (Heightmap* o = NeighbourHeightmap(a, AREA_BELOW, r))
      for (Int i = 0; i <= n; i++) h.height(i, 0) = o->height(i, n);
    if (Heightmap* o = NeighbourHeightmap(a, AREA_ABOVE, r))
      for (Int i = 0; i <= n; i++) h.height(i, n) = o->height(i, 0);
    if (Heightmap* o = NeighbourHeightmap(a, AREA_LEFT, r))
      for (Int j = 0; j <= n; j++) h.height(0, j) = o->height(n, j);
    if (Heightmap* o = NeighbourHeightmap(a, AREA_RIGHT, r))
      for (Int j = 0; j <= n; j++) h.height(n, j) = o->height(0, j);
    // Comes last, so the corner at (0, n) ends with the diagonal area's value if that area is
    // there, whatever the left and upper copies put in it.
    if (Heightmap* o = NeighbourHeightmap(a, AREA_LEFT_ABOVE, r)) h.height(0, n) = o->height(n, 0);
  }
}

void HeightBrushClass::rebuildChanged() {
  if (!changedAreas.count) return;
  ListedCall call{&changedAreas};
  WorldEdit.areasMtFunc(ListRect(changedAreas), RebuildListed, &call, threadCount());
  // Cleared only after the workers' call, as they search this very list through the pointer in
  // call.
  changedAreas.clear();
}

}  // namespace Edit
}  // namespace OE
