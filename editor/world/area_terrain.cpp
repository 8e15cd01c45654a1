// An area's terrain: creating its heightmap and drawing it for the renderer's blend list.

#include "editor/world/area.h"
#include "editor/world/heightmap.h"
#include "editor/world/material_brush.h"
#include "editor/world/world_editor.h"
#include "engine/app/draw_immediate.h"
#include "engine/mesh/area_objects.h"
#include "engine/render/object_matrices.h"

namespace OE {
namespace Edit {

void Area::createHeightmap(Bool matchNeighbours, Bool undo) {
  if (heightmap) return;
  if (undo) saveUndo();
  modified = true;
  modTime.setNowUTC();
  MaterialPtr material = MaterialBrush.material(true);
  heightmap = new Heightmap;
  heightmap->create(*this, material, matchNeighbours);
  if (!data) return;
  // The new heightmap replaces one whose bytes were kept unread.
  for (Int i = data->chunks.count - 1; i >= 0; i--)
    if (data->chunks[i].name == "Heightmap") data->chunks.remove(i, true);
  if (!data->areaPath) {
    data->areaPath = new Game::AreaPath;
    data->areaPath->create(WorldEdit.settings.pathRes);
  }
}

void Area::draw() const {
  if (loaded) {
    if (heightmap && WorldEdit.brushTech) heightmap->drawOverlay(*this);
    return;
  }
  Matrix identity;
  SetObjMatrix(identity.identity());
  const float s = WorldEdit.settings.areaSize;
  const Vec2 p = position();
  DrawQuad(Color(255, 255, 255, 32), Vec(p.x, 0, p.y), Vec(p.x + s, 0, p.y), Vec(p.x + s, 0, p.y + s),
           Vec(p.x, 0, p.y + s), true);
}

}  // namespace Edit
}  // namespace OE
