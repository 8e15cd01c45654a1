// The waypoint edit mode: the "Waypoints" kind.

#include "editor/common/editor_mode.h"
#include "editor/world/edit_mode.h"
#include "editor/world/world_editor.h"

namespace OE {
namespace Edit {

void EditModeWaypoint::createWindows() {
  WorldEditor& w = WorldEdit;
  RegisterGlobalKind(u"Waypoints", w.waypoints, w.waypointList, Int(sizeof(Waypoint)), ElementConstructor<Waypoint>(),
                     ElementDestructor<Waypoint>(), Waypoint::Copy, nullptr);
  if (MainMenu.exists(u"Waypoint")) MainMenu.show(u"Waypoint", false);
  StandInEditMode::createWindows();
}

}  // namespace Edit
}  // namespace OE
