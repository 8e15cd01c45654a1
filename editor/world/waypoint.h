#pragma once

// Waypoints in the world editor: a world-global object carrying the game's waypoint record
// (loop mode and points with running distances), with a name and the height brush's flag.

#include "editor/world/obj_global.h"
#include "engine/mesh/waypoint.h"

namespace OE {
namespace Edit {

struct Waypoint : ObjGlobal, Game::Waypoint {
  Str name;  // a new waypoint's is its UID in 32 hexadecimal digits
  Byte touched = 0;  // the height brush moved one of its points

  Waypoint();
  ~Waypoint() override;
  Waypoint(const Waypoint&) = delete;
  Waypoint& operator=(const Waypoint&) = delete;

  Bool valid() override;
  void changed() override;  // also the running distances
  void setBounds() override;
  Bool save(File& f) override;
  Bool load(File& f, const UID& id, const DateTime& time) override;

  static void Copy(void* dest, const void* src);
};

}  // namespace Edit
}  // namespace OE
