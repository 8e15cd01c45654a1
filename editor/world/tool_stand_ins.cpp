// Stand-in: the world editor's tools that the editor frame calls, recording each call.

#include "editor/world/tool_stand_ins.h"

#include "editor/common/stand_in_log.h"

namespace OE {
namespace Edit {

void ObjectProperties::refreshMeshList() { StandInCall("ObjectProperties.refreshMeshList"); }
void ObjectProperties::refreshSkeletonList() { StandInCall("ObjectProperties.refreshSkeletonList"); }
void ObjectProperties::refreshMaterialList() { StandInCall("ObjectProperties.refreshMaterialList"); }
void ObjectProperties::refreshPhysList() { StandInCall("ObjectProperties.refreshPhysList"); }
void ObjectProperties::refreshObjectList() { StandInCall("ObjectProperties.refreshObjectList"); }
void ObjectProperties::refresh() { StandInCall("ObjectProperties.refresh"); }
void ObjectProperties::refreshWith(Str path) { StandInCall("ObjectProperties.refresh", path); }
Object ObjectProperties::templ;

void SyncRequestList(void*, Str folder) { StandInCall("Sync.requestList", folder); }

}  // namespace Edit
}  // namespace OE
