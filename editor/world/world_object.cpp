// Stand-in: a world object's undo hooks and type instance, recording each call.

#include "editor/world/world_object.h"

#include "editor/common/stand_in_log.h"

namespace OE {
namespace Edit {

void WorldObject::createInstance() { StandInCall("WorldObject.createInstance"); }
void WorldObject::saveUndo() { StandInCall("WorldObject.saveUndo"); }
void WorldObject::changed() { StandInCall("WorldObject.changed"); }

}  // namespace Edit
}  // namespace OE
