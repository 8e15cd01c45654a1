// Taking back the current undo step: every area copy is read back over its area and every
// global-object copy over the live object with the same UID; then the step ends.

#include "editor/world/world_editor.h"

namespace OE {
namespace Edit {

void WorldEditor::undo() {
  deselectAll();
  undoLock.enter();
  for (Int i = 0; i < areaCopies.count; i++) {
    AreaCopy& c = areaCopies[i];
    Area* a = areaGet(c.xy);
    if (!a) continue;
    a->unloadData(false);
    a->loaded = true;
    areaDataCreator(a->data, *a);
    if (c.file.seek(0)) a->read(c.file);
    a->modTime = c.modTime;
    a->modified = true;
    buildTerrain(RectI(c.xy.x, c.xy.y, c.xy.x, c.xy.y));
  }
  undoLock.leave();
  for (Int k = 0; k < kinds.count; k++) UndoKind(kinds[k]);
  clearUndo();
}

}  // namespace Edit
}  // namespace OE
