// The mesh-overlay stage's per-area builder: each overlay touching the area projected onto the
// meshes and embedded objects the area's output file already holds.

#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"
#include "engine/core/chars.h"
#include "engine/core/chunk.h"
#include "engine/core/file.h"
#include "engine/mesh/mesh_overlay.h"

namespace OE {
namespace Edit {

namespace {

// Whether this run has written the area's output file (an older file holds nothing of it).
Bool OpenedThisRun(const VecI2& xy) {
  SectionHold hold(BuildLock);
  for (Int i = 0; i < BuildOpened.count; i++)
    if (BuildOpened[i] == xy) return true;
  return false;
}

void ReadTargets(const VecI2& xy, MeshGroup& group, Memb<Game::AreaObj>& embedded) {
  if (!OpenedThisRun(xy)) return;
  File f;
  if (f.openReadOS(BuildAreaFile(xy))) BuildReadTargets(f, group, embedded);
}

}  // namespace

void BuildReadTargets(File& f, MeshGroup& group, Memb<Game::AreaObj>& embedded) {
  ChunkReader r;
  if (!r.start(f)) return;
  while (File* c = r.next()) {
    if (r.version != 0) continue;
    if (Equal(r.name.data, u"Mesh", true) || Equal(r.name.data, u"Terrain", true)) {
      group.loadAdd(*c, nullptr);
    } else if (Equal(r.name.data, u"Embed Object", true)) {
      Memb<Game::AreaObj> records(32);
      if (BuildLoadEmbedObjects(*c, records))
        for (Int i = 0; i < records.count; i++) {
          Game::AreaObj& d = *embedded.addNew();
          d.matrix = records[i].matrix;
          d.material = records[i].material;
          d.mesh = records[i].mesh;
          d.phys = records[i].phys;
        }
    }
  }
}

Bool BuildSaveOverlays(File& f, const Memb<MeshOverlay>& overlays) {
  const UInt count = UInt(overlays.count);
  Bool ok = f.put(&count, 4);
  for (Int i = 0; i < overlays.count && ok; i++) ok = overlays[i].save(f);
  return ok;
}

void BuildOverlayArea(Grid::Cell& cell, void*) {
  Area* area = static_cast<Area*>(cell.data);
  if (!area || !area->buildList.count || BuildStopped()) return;
  MeshGroup group;
  Memb<Game::AreaObj> embedded(32);
  ReadTargets(area->xy(), group, embedded);
  Memb<MeshOverlay> overlays(32);
  for (Int k = area->buildList.count - 1; k >= 0; k--) {
    const BuildOverlay& o = BuildOverlays[Int(area->buildList[k])];
    if (!o.material) continue;
    for (Int i = 0; i < group.meshes.count; i++) {
      MeshOverlay& ov = *overlays.addNew();
      if (!ov.create(group.meshes[i], o.material, o.matrix, nullptr)) overlays.remove(overlays.count - 1, true);
    }
    for (Int i = 0; i < embedded.count; i++) {
      if (!embedded[i].mesh) continue;
      MeshOverlay& ov = *overlays.addNew();
      if (!ov.create(*embedded[i].mesh, o.material, o.matrix, &embedded[i].matrix))
        overlays.remove(overlays.count - 1, true);
    }
  }
  // Every overlay here has a material, so the order stays as made.
  if (overlays.count)
    BuildAppendChunks(area->xy(), [&](ChunkWriter& w) { BuildSaveOverlays(*w.beginChunk(u"Mesh Overlay", 0), overlays); });
  BuildAreaDone(*area);
}

}  // namespace Edit
}  // namespace OE
