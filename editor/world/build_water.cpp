// The water stage's per-area builder: each lake and river surface touching the area clipped to
// its square.

#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"

namespace OE {
namespace Edit {

void BuildWaterArea(Grid::Cell& cell, void*) {
  Area* area = static_cast<Area*>(cell.data);
  if (!area || !area->buildList.count || BuildStopped()) return;
  // Stand-in: each index names a lake (or, with bit 31, a river) whose built water mesh is
  // clipped to the area's planes with every component and saved as a "Water" surface, once the
  // water bodies exist in the world editor; no index is added until then.
  area->buildList.clear();
  SectionHold hold(BuildLock);
  WorldEdit.progress(Int(++BuildDone), Int(BuildTotal));
}

}  // namespace Edit
}  // namespace OE
