// Lakes, rivers and waypoints in the world views: the water surfaces with the water shader in
// the renderer's water pass, the points as small markers (the hovered and the selected one in
// colours of their own) while their mode is current, and the waypoints as line strips through
// their points.

#include "editor/world/global_draw.h"

#include "editor/world/water_mode.h"
#include "editor/world/waypoint_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/render/camera.h"

namespace OE {
namespace Edit {

namespace {

constexpr float MARKER = 0.008f;  // half the side of a point's marker, screen units
const Color PointColor(255, 255, 255, 255);
const Color HoverColor(255, 230, 0, 255);
const Color SelectedColor(255, 60, 40, 255);
const Color PathColor(240, 170, 40, 255);

Color Marker(Bool selected, Bool hovered) { return selected ? SelectedColor : hovered ? HoverColor : PointColor; }

}  // namespace

void DrawWaterSurfaces() {
  const WorldEditor& w = WorldEdit;
  for (Int i = 0; i < w.lakeList.count; i++)
    if (const WaterMesh* m = static_cast<const Lake*>(w.lakeList[i])->mesh) m->draw();
  for (Int i = 0; i < w.riverList.count; i++)
    if (const WaterMesh* m = static_cast<const River*>(w.riverList[i])->mesh) m->draw();
}

void DrawGlobalObjects() {
  const WorldEditor& w = WorldEdit;
  const Byte alpha = D.alpha(ALPHA_BLEND);
  DrawBatch& b = TheDrawBatch;
  b.color(PathColor);
  for (Int i = 0; i < w.waypointList.count; i++) {
    const Waypoint& p = *static_cast<const Waypoint*>(w.waypointList[i]);
    for (Int k = 1; k < p.points.count; k++) b.line(p.points[k - 1].pos, p.points[k].pos);
  }
  b.end();

  if (w.curEditMode == WATER_MODE_INDEX) {
    for (Int i = 0; i < w.lakeList.count; i++) {
      const Lake* l = static_cast<const Lake*>(w.lakeList[i]);
      for (Int o = 0; o < l->outlines.count; o++)
        for (Int k = 0; k < l->outlines[o].count; k++) {
          const Bool sel = l == w.lakeSel && o == w.lakeSelOutline && k == w.lakeSelPoint;
          const Bool hov = l == w.lakeHover && o == w.lakeHoverOutline && k == w.lakeHoverPoint;
          l->outlines[o][k].draw(Marker(sel, hov), MARKER);
        }
    }
    for (Int i = 0; i < w.riverList.count; i++) {
      const River* r = static_cast<const River*>(w.riverList[i]);
      for (Int k = 0; k < r->points.count; k++)
        r->points[k].pos.draw(Marker(r == w.riverSel && k == w.riverSelPoint, r == w.riverHover && k == w.riverHoverPoint),
                              MARKER);
    }
  }
  if (w.curEditMode == WAYPOINT_MODE_INDEX) {
    for (Int i = 0; i < w.waypointList.count; i++) {
      const Waypoint* p = static_cast<const Waypoint*>(w.waypointList[i]);
      for (Int k = 0; k < p->points.count; k++)
        p->points[k].pos.draw(
            Marker(p == w.waypointSel && k == w.waypointSelPoint, p == w.waypointHover && k == w.waypointHoverPoint), MARKER);
    }
  }
  D.alpha(alpha);
}

}  // namespace Edit
}  // namespace OE
