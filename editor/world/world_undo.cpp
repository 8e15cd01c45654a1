// Taking back the current undo step: every area copy is read back over its area and every
// global-object copy over the live object with the same UID; then the step ends.

#include <cstring>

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
  for (Int k = 0; k < kinds.count; k++) {
    ObjGlobalKind& kind = kinds[k];
    if (!kind.pool || !kind.copy) continue;
    for (Int i = 0; i < kind.undo.count; i++) {
      const ObjGlobal& copy = kind.undoCopy(i);
      for (Int j = kind.pool->count() - 1; j >= 0; j--)
        if (std::memcmp(kind.object(j).uid.b, copy.uid.b, 16) == 0) {
          kind.copy(&kind.object(j), &copy);
          break;
        }
    }
  }
  clearUndo();
}

}  // namespace Edit
}  // namespace OE
