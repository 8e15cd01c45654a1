// Stand-in: the later editors' operations that the frame calls, recording each call.

#include "editor/common/later_editors.h"

#include "editor/common/stand_in_log.h"

namespace OE {
namespace Edit {

void OpenTextStyle(PropWin&, Str name) { StandInCall("TextStyleWindow.open", name); }
void OpenGuiStyle(PropWin&, Str name) { StandInCall("GuiStyleWindow.open", name); }

void ModelSnapshotTake() { StandInCall("ModelSnapshot.take"); }

}  // namespace Edit
}  // namespace OE
