/*
 * Stores a path as points with running distances, and moves it to and from files. The body is a
 * version, a count, 16 bytes per point and the loop mode; the versions that take a name put a
 * signature in front. updateLengths is separate, so it has to be called after points change and
 * before saving. A failed load leaves no points and loop mode 0.
 */
#include "engine/mesh/waypoint.h"

#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/registry_order.h"
#include "engine/mesh/record_io.h"

namespace OE {

namespace {

constexpr UInt WPNT_TAG = 0x544E5057;  // "WPNT"

Bool LoadWaypoint(void* w, Str name) { return static_cast<Game::Waypoint*>(w)->load(name); }

}  // namespace

OE_REGISTRY(1) Cache<Game::Waypoint> WaypointCache(32, LoadWaypoint);

namespace Game {

Waypoint& Waypoint::setCount(Int n) {
  points.setCount(n > 0 ? n : 0);
  return *this;
}

Waypoint& Waypoint::del() {
  points.del();
  return *this;
}

Waypoint& Waypoint::updateLengths() {
  if (!points.count) return *this;
  // Each distance builds on the one before: gaps of 3 and 4 give 0, 3 and 7.
  points[0].dist = 0;
  for (Int i = 1; i < points.count; i++)
    points[i].dist = points[i - 1].dist + Dist(points[i - 1].pos, points[i].pos);
  return *this;
}

Bool Waypoint::save(File& f) const {
  RecordWriter w(f);
  w.var(0).u32(UInt(points.count));
  for (Int i = 0; i < points.count && w.ok; i++) w.put(&points[i].pos, 12).f32(points[i].dist);
  w.u8(loopMode);
  return w.ok;
}

Bool Waypoint::save(Str name) const {
  FileReplace out;
  if (!out.open(name)) return false;
  UInt tag = WPNT_TAG;
  return out.commit(out.file.put(&tag, 4) && save(out.file));
}

Bool Waypoint::load(File& f) {
  UInt version = 0, count = 0;
  auto fail = [this] {
    del();
    loopMode = 0;
    return false;
  };
  if (!ReadVar(f, version) || version != 0) return fail();
  // ReadCount covers only the points; the second test adds the loop mode byte, so two points need
  // 33 bytes.
  if (!ReadCount(f, count, 16) || ULong(count) * 16 + 1 > f.left()) return fail();
  setCount(Int(count));
  for (Int i = 0; i < points.count; i++)
    if (!f.get(&points[i].pos, 12) || !f.get(&points[i].dist, 4)) return fail();
  if (!f.get(&loopMode, 1)) return fail();
  return true;
}

Bool Waypoint::loadFile(File& f) {
  UInt tag = 0;
  if (!f.get(&tag, 4) || tag != WPNT_TAG) {
    del();
    loopMode = 0;
    return false;
  }
  return load(f);
}

Bool Waypoint::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    del();
    loopMode = 0;
    return false;
  }
  return loadFile(f);
}

}  // namespace Game
}  // namespace OE
