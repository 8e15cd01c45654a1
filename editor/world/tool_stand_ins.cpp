// Stand-in: the world editor's tools that the editor frame calls, recording each call.

#include "editor/world/tool_stand_ins.h"

#include "editor/common/stand_in_log.h"

namespace OE {
namespace Edit {

void SyncRequestList(void*, Str folder) { StandInCall("Sync.requestList", folder); }

}  // namespace Edit
}  // namespace OE
