// The edit modes' names and the stand-in operations of the modes not built yet.

#include "editor/world/edit_mode.h"

#include <string>

#include "editor/common/stand_in_log.h"
#include "platform/os/utf.h"

namespace OE {
namespace Edit {

namespace {

std::string Name(const EditMode& m) { return OS::Utf16ToUtf8(m.name.data ? m.name.data : u""); }

}  // namespace

void StandInEditMode::createWindows() { StandInCall(("EditMode.createWindows " + Name(*this)).c_str()); }
void StandInEditMode::set(Bool on) { StandInCall(("EditMode.set " + Name(*this) + " " + std::to_string(Int(on))).c_str()); }
void StandInEditMode::update() { StandInCall(("EditMode.update " + Name(*this)).c_str()); }

EditModeHeightmap::EditModeHeightmap() { name = u"Heightmap"; }
EditModeWater::EditModeWater() { name = u"Water"; }
EditModeWaypoint::EditModeWaypoint() { name = u"Waypoints"; }

}  // namespace Edit
}  // namespace OE
