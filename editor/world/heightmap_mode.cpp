// The heightmap edit mode: its windows and its main-menu element.

#include "editor/common/editor_mode.h"
#include "editor/common/stand_in_log.h"
#include "editor/world/brush.h"
#include "editor/world/edit_mode.h"
#include "editor/world/height_brush.h"

namespace OE {
namespace Edit {

void EditModeHeightmap::createWindows() {
  Brush.create();
  HeightBrush.create();
  // Stand-in: the material and colour brush windows, the heightmap and colour-map imports and
  // the resize window are created here once they are built; the call is recorded.
  StandInCall("EditMode.createWindows Heightmap");
  if (MainMenu.exists(u"Heightmap")) MainMenu.show(u"Heightmap", false);
}

void EditModeHeightmap::set(Bool on) {
  if (MainMenu.exists(u"Heightmap")) MainMenu.show(u"Heightmap", on);
  if (on) {
    Brush.show();
    HeightBrush.show();
  } else {
    Brush.hide();
    HeightBrush.hide();
  }
  // Stand-in: on shows the material and colour brush windows, off hides them with the import
  // and resize windows, once they are built; the call is recorded.
  StandInCall(on ? "EditMode.set Heightmap 1" : "EditMode.set Heightmap 0");
}

}  // namespace Edit
}  // namespace OE
