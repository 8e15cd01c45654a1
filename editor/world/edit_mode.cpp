// The edit modes' names.

#include "editor/world/edit_mode.h"

namespace OE {
namespace Edit {

EditModeHeightmap::EditModeHeightmap() { name = u"Heightmap"; }
EditModeWater::EditModeWater() { name = u"Water"; }
EditModeWaypoint::EditModeWaypoint() { name = u"Waypoints"; }

}  // namespace Edit
}  // namespace OE
