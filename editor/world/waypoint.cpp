// Waypoints of the world editor: their entries in the "Waypoints" pak, bounds and copies.

#include "editor/world/waypoint.h"

#include "editor/world/world_editor.h"
#include "engine/core/file.h"
#include "engine/mesh/record_io.h"

namespace OE {
namespace Edit {

namespace {

constexpr UInt ENTRY_VERSION = 1;

}  // namespace

Waypoint::Waypoint() { name = uid.toHex(); }

// The world editor holds its selection and hover as plain pointers, so a dying waypoint clears the
// ones that name it; otherwise the next refresh or drag would follow a freed object.
Waypoint::~Waypoint() {
  WorldEditor& w = WorldEdit;
  if (w.waypointSel == this) w.waypointSel = nullptr;
  if (w.waypointHover == this) w.waypointHover = nullptr;
}

Bool Waypoint::valid() { return points.count > 0; }

void Waypoint::changed() {
  ObjGlobal::changed();
  updateLengths();
}

void Waypoint::setBounds() {
  if (!points.count) {
    bounds = Rect(0, 0, 0, 0);
  } else {
    // The box starts at the first point rather than at zero, so the world's origin is not drawn
    // into the bounds of a distant path. Heights play no part: x and z become the rectangle's two
    // axes.
    const Vec& p = points[0].pos;
    bounds = Rect(p.x, p.z, p.x, p.z);
    for (Int i = 1; i < points.count; i++) bounds.include(Vec2(points[i].pos.x, points[i].pos.z));
  }
  areaRange = WorldEdit.areaRect(bounds);
}

Bool Waypoint::save(File& f) {
  f.putVarUInt(ENTRY_VERSION);
  if (!ObjGlobal::save(f)) return false;
  RecordWriter w(f);
  w.string(name);
  return w.ok && Game::Waypoint::save(f);
}

Bool Waypoint::load(File& f, const UID& id, const DateTime& time) {
  UInt version = 0;
  if (!ReadVar(f, version)) return false;
  switch (version) {
    case 1:
      if (!ObjGlobal::load(f, id, time)) return false;
      break;
    case 0: {
      // Older entries: the area range instead of the base record.
      RectI r;
      if (!f.get(&r, 16)) return false;
      const float a = WorldEdit.settings.areaSize;
      areaRange = r;
      // The bounds are estimated a quarter area inside the range's outer edges. With an area size
      // of 32, areas 2 to 3 give 72 to 120.
      bounds = Rect(float(r.min.x) * a + a / 4, float(r.min.y) * a + a / 4, float(r.max.x) * a + 3 * a / 4,
                    float(r.max.y) * a + 3 * a / 4);
      uid = id;
      modTime = time;
    } break;
    default:
      return false;
  }
  if (!ReadStr(f, name)) return false;
  return Game::Waypoint::load(f);
}

// Copies member by member, since the copy operations are deleted. A field added to the waypoint
// must be added here too, or copies will lack it.
void Waypoint::Copy(void* dest, const void* src) {
  Waypoint& d = *static_cast<Waypoint*>(dest);
  const Waypoint& s = *static_cast<const Waypoint*>(src);
  if (&d == &s) return;
  d.bounds = s.bounds;
  d.areaRange = s.areaRange;
  d.uid = s.uid;
  d.modTime = s.modTime;
  d.loopMode = s.loopMode;
  d.points = s.points;
  d.name = s.name;
  d.touched = s.touched;
}

}  // namespace Edit
}  // namespace OE
