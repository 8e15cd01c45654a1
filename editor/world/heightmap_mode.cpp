// The heightmap edit mode: its windows and its main-menu element.

#include "editor/common/editor_mode.h"
#include "editor/common/stand_in_log.h"
#include "editor/world/edit_mode.h"
#include "editor/world/tool_stand_ins.h"

namespace OE {
namespace Edit {

void EditModeHeightmap::createWindows() {
  // Stand-in: the height, material and colour brush windows, the heightmap and colour-map
  // imports and the resize window are created here once they are built; the call is recorded.
  StandInCall("EditMode.createWindows Heightmap");
  if (MainMenu.exists(u"Heightmap")) MainMenu.show(u"Heightmap", false);
}

void EditModeHeightmap::set(Bool on) {
  if (MainMenu.exists(u"Heightmap")) MainMenu.show(u"Heightmap", on);
  // Stand-in: on shows the brush settings, height, material and colour brush windows, off hides
  // them with the import and resize windows, once they are built; until then the brush settings'
  // shown state is kept and the call recorded.
  BrushTools.settingsVisible = on;
  StandInCall(on ? "EditMode.set Heightmap 1" : "EditMode.set Heightmap 0");
}

}  // namespace Edit
}  // namespace OE
