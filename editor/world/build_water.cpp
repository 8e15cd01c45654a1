// The water stage's per-area builder: each lake and river surface touching the area clipped to
// its square.

#include "editor/world/lake_river.h"
#include "editor/world/mesh_clip.h"
#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"
#include "engine/core/chunk.h"
#include "engine/core/file.h"
#include "engine/render/water.h"

namespace OE {
namespace Edit {

namespace {

// The built surface of the water body an index names, or null.
const WaterMesh* SurfaceOf(UInt index) {
  WorldEditor& w = WorldEdit;
  // The BUILD_RIVER bit selects the list and is masked off to leave the position in it; a position
  // past the end gives null.
  const Int i = Int(index & ~BUILD_RIVER);
  if (index & BUILD_RIVER) return i < w.rivers.count() ? static_cast<const River*>(w.rivers[i])->mesh : nullptr;
  return i < w.lakes.count() ? static_cast<const Lake*>(w.lakes[i])->mesh : nullptr;
}

}  // namespace

// The count goes first, and the first failed write stops the rest.
Bool BuildSaveWater(File& f, const Memb<WaterMesh>& surfaces) {
  const UInt count = UInt(surfaces.count);
  Bool ok = f.put(&count, 4);
  for (Int i = 0; i < surfaces.count && ok; i++) ok = surfaces[i].save(f);
  return ok;
}

void BuildWaterArea(Grid::Cell& cell, void*) {
  Area* area = static_cast<Area*>(cell.data);
  if (!area || !area->buildList.count || BuildStopped()) return;
  Plane planes[4];
  BuildAreaPlanes(area->xy(), planes);
  Memb<WaterMesh> surfaces(8);
  MeshBase clipped;
  for (Int k = 0; k < area->buildList.count; k++) {
    const WaterMesh* water = SurfaceOf(area->buildList[k]);
    if (!water) continue;
    ClipMeshBase(water->base, nullptr, clipped, planes, 4, MESH_ALL, 3.5e-5f);
    // A body can be listed for the area and still have no surface inside the square.
    if (!clipped.vtxs && !clipped.edges && !clipped.tris && !clipped.quads) continue;
    // The entry is added before it is known to be usable, so a failed create takes it out again
    // and the saved count matches the surfaces written.
    if (!surfaces.addNew()->create(clipped, water->kind, water->depth, water->material))
      surfaces.remove(surfaces.count - 1, true);
  }
  // An area left without surfaces gets no water chunk but is still counted as done below.
  if (surfaces.count)
    BuildAppendChunks(area->xy(), [&](ChunkWriter& w) { BuildSaveWater(*w.beginChunk(u"Water", 0), surfaces); });
  BuildAreaDone(*area);
}

}  // namespace Edit
}  // namespace OE
