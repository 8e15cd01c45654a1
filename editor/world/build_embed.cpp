// The embedding stage's per-area builder: objects reaching beyond their area clipped to each
// area they touch, oversized meshes split, their physics joined; and the area output file.

#include "editor/world/mesh_clip.h"
#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"
#include "engine/core/chunk.h"
#include "engine/core/file.h"

namespace OE {
namespace Edit {

namespace {

// Gathers the objects listed for an area, cuts them to its square and appends the result to the
// area's output file. BuildEmbedArea runs once per grid cell and reads the area's buildList as
// indices into BuildEmbeds; render meshes and physics take separate paths and meet again when the
// chunks are written. Output files go through BuildOpenArea, whose list of opened areas is shared
// under BuildLock. The list writers store a count followed by the records.
constexpr UInt EMBED_MASK = 0xffffff3f;  // every component but the bones
constexpr float EMBED_WELD = 3.5e-5f;
constexpr Int SPLIT_VERTICES = 12000;
constexpr float SPLIT_LENGTH = 4.0f;

// Ties go to the earlier axis: a size of (1, 2, 2) gives 1, the y axis.
Int LongestAxis(const Vec& size) { return size.x >= size.y ? (size.x >= size.z ? 0 : 2) : (size.y >= size.z ? 1 : 2); }

}  // namespace

// ---------------------------------------------------------------- area files

Str BuildAreaFile(const VecI2& xy) { return BuildOutput + u"Area/" + xy; }

// The first opening in a run starts the file anew, dropping what an earlier run left; later ones
// append, so the stages can add chunks in turn. Only the list is handled under the lock, not the
// file opening.
Bool BuildOpenArea(const VecI2& xy, File& f) {
  Bool first;
  {
    SectionHold hold(BuildLock);
    first = true;
    for (Int i = 0; i < BuildOpened.count && first; i++)
      if (BuildOpened[i] == xy) first = false;
    if (first) BuildOpened.add(xy);
  }
  const Str name = BuildAreaFile(xy);
  if (first ? f.openWrite(name) : f.openAppend(name)) return true;
  BuildFail(name);
  return false;
}

// Empties the list so that the next stage starts without this stage's indices. The counter is
// raised and reported under one lock, so progress does not go backwards when areas finish
// together.
void BuildAreaDone(Area& area) {
  area.buildList.clear();
  SectionHold hold(BuildLock);
  WorldEdit.progress(Int(++BuildDone), Int(BuildTotal));
}

// The normals point out of the square, and no plane bounds the height. Area (2, -1) with size 64
// spans x 128..192 and z -64..0.
void BuildAreaPlanes(const VecI2& xy, Plane planes[4]) {
  const float s = WorldEdit.settings.areaSize;
  const Vec lo(float(xy.x) * s, 0, float(xy.y) * s), hi(float(xy.x + 1) * s, 0, float(xy.y + 1) * s);
  planes[0] = Plane(lo, Vec(-1, 0, 0));
  planes[1] = Plane(lo, Vec(0, 0, -1));
  planes[2] = Plane(hi, Vec(1, 0, 0));
  planes[3] = Plane(hi, Vec(0, 0, 1));
}

// ---------------------------------------------------------------- list writers

Bool BuildSaveEmbedObjects(File& f, const Memb<Game::AreaObj>& records) {
  const UInt count = UInt(records.count);
  Bool ok = f.put(&count, 4);
  for (Int i = 0; i < records.count && ok; i++) ok = records[i].save(f);
  return ok;
}

// After a failure records may hold some entries already read, so a caller should use them only
// when this returns true.
Bool BuildLoadEmbedObjects(File& f, Memb<Game::AreaObj>& records) {
  UInt count = 0;
  if (!f.get(&count, 4)) return false;
  // Each record holds a 48-byte matrix at least: a count the chunk cannot hold is damage.
  if (ULong(count) * 48 > f.left()) return false;
  for (UInt i = 0; i < count; i++)
    if (!records.addNew()->load(f)) return false;
  return true;
}

Bool BuildSaveGrass(File& f, const Memb<Game::AreaEmbed>& records) {
  const UInt count = UInt(records.count);
  Bool ok = f.put(&count, 4);
  for (Int i = 0; i < records.count && ok; i++) ok = records[i].save(f);
  return ok;
}

// ---------------------------------------------------------------- splitting

void BuildSplitMeshes(Memb<Mesh>& meshes) {
  // Each pass can halve a piece, so one mesh ends as eight at most. New halves go to the end,
  // behind the downward loop, and wait for the next pass. With evenly spread vertices, 30000
  // become 15000 twice, then 7500 four times, and the third pass finds nothing to split.
  for (Int pass = 0; pass < 3; pass++)
    for (Int i = meshes.count - 1; i >= 0; i--) {
      Mesh& m = meshes[i];
      const Vec size = m.box.size();
      const Int axis = LongestAxis(size);
      const float length = axis == 0 ? size.x : axis == 1 ? size.y : size.z;
      // Both conditions have to hold: a dense but short mesh stays whole.
      if (m.vtxs() <= SPLIT_VERTICES || length < SPLIT_LENGTH) continue;
      Vec normal(0, 0, 0);
      (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = 1;
      Mesh& first = *meshes.addNew();
      SplitMesh(meshes[i], nullptr, first, meshes[i], Plane(m.box.center(), normal), MESH_ALL, EMBED_WELD);
    }
}

// ---------------------------------------------------------------- the builder

void BuildEmbedArea(Grid::Cell& cell, void*) {
  Area* area = static_cast<Area*>(cell.data);
  if (!area || !area->buildList.count || BuildStopped()) return;
  Plane planes[4];
  BuildAreaPlanes(area->xy(), planes);
  MeshGroup group;
  MeshGroup singles;  // the single-LOD results, joined into one mesh below
  Memb<MeshBase> physBases(32);
  _Memc<Shape> shapes;
  for (Int k = area->buildList.count - 1; k >= 0; k--) {
    const BuildEmbed& e = BuildEmbeds[Int(area->buildList[k])];
    if (e.mesh) {
      Mesh clipped;
      ClipMesh(*e.mesh, &e.matrix, clipped, planes, 4, EMBED_MASK, EMBED_WELD);
      if (clipped.parts.count) {
        // An object without a material of its own keeps those of its mesh.
        if (e.material) clipped.setMaterial(e.material);
        (clipped.lodCount() == 1 ? singles.addMesh() : group.addMesh()).swap(clipped);
      }
    }
    if (e.phys) {
      Memb<MeshBase> sources(8);
      for (Int p = 0; p < e.phys->parts.count; p++) {
        const PhysPart& part = e.phys->parts[p];
        // Basic shapes are placed by the object's matrix and kept whole; convex and mesh parts are
        // turned into polygons, which can be cut at the area's sides.
        if (part.kind == PHYS_SHAPE) {
          Shape s = part.shape;
          s *= e.matrix;
          shapes.add(s);
        } else if (part.kind == PHYS_CONVEX || part.kind == PHYS_MESH) {
          sources.addNew()->create(part);
        }
      }
      if (sources.count) {
        _Memc<const MeshBase*> list;
        // The pointers are taken only after sources has stopped growing.
        for (Int i = 0; i < sources.count; i++) list.add(&sources[i]);
        MeshBase joined, clipped;
        joined.create(list.elements(), list.count);
        ClipPositions(joined, &e.matrix, clipped, planes, 4, EMBED_WELD);
        // An object can be listed here and still have no face inside the square; such empty
        // results are dropped.
        if (clipped.tris || clipped.quads) physBases.addNew()->swap(clipped);
      }
    }
  }

  if (singles.meshes.count) {
    Memb<Mesh> list(32);
    Mesh& joined = *list.addNew();
    joined.create(singles);
    // BuildSplitMeshes picks its axis and centre from the box, so the box has to be set before the
    // call.
    joined.setBox();
    BuildSplitMeshes(list);
    for (Int i = 0; i < list.count; i++) group.addMesh().swap(list[i]);
  }
  group.setBox(true);
  group.setRender();
  group.delBase();

  PhysBody body;
  Bool ok = true;
  if (physBases.count) {
    _Memc<const MeshBase*> list;
    for (Int i = 0; i < physBases.count; i++) list.add(&physBases[i]);
    MeshBase joined;
    joined.create(list.elements(), list.count);
    // Vertices of neighbouring objects are merged first, so that the quad and edge steps can work
    // across their seams.
    joined.weldVtx(MESH_VTX_POSITION, 0.01f, true);
    joined.trisToQuads(0.999f);
    joined.simplifyEdges(0.999f, -1.0f, false);
    PhysPart& part = body.addPart();
    ok = part.createMeshSource(joined);
    // A part that came out empty is taken off the end again, so the body holds no part without a
    // kind.
    if (part.kind == PHYS_NONE) body.setParts(body.parts.count - 1);
  }
  for (Int i = 0; i < shapes.count; i++) body.addPart().create(shapes[i], 0);

  // With nothing left after clipping the output file is not touched. Otherwise both chunks are
  // written, even when one of them is empty.
  if (ok && (group.meshes.count || body.parts.count)) {
    BuildAppendChunks(area->xy(), [&](ChunkWriter& w) {
      group.save(*w.beginChunk(u"Mesh", 0), nullptr);
      body.create(WorldEdit.physOptions[0], WorldEdit.physOptions[1], WorldEdit.physOptions[2]);
      body.save(*w.beginChunk(u"Phys", 0));
    });
  } else if (!ok) {
    BuildFail(BuildAreaFile(area->xy()));
  }
  // Reached after a failure too, so the list is cleared and the progress count still moves on.
  BuildAreaDone(*area);
}

}  // namespace Edit
}  // namespace OE
