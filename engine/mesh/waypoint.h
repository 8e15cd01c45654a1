#pragma once

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace OE {

struct File;

struct WaypointPoint {
  Vec pos;
  float dist;  // path length from the first point
};

namespace Game {

// A polyline of points with the running distance along it, in "WPNT" files.
struct Waypoint {
  Byte loopMode = 0;
  Mems<WaypointPoint> points;

  Waypoint& setCount(Int n);  // new points are not initialised
  Waypoint& del();
  Waypoint& updateLengths();

  Bool save(File& f) const;  // the body, without the signature
  Bool save(Str name) const;
  Bool load(File& f);         // the body
  Bool loadFile(File& f);     // the signature and the body
  Bool load(Str name);
};

}  // namespace Game

extern Cache<Game::Waypoint> WaypointCache;

}  // namespace OE
