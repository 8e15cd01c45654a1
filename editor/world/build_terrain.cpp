// The terrain stage's per-area builder: the terrain's heightmap, mesh and physics, the area's
// objects by access mode, its path map, and the objects reaching beyond it for embedding.

#include "editor/world/heightmap.h"
#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"
#include "engine/core/chars.h"
#include "engine/core/chunk.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/core/sort.h"
#include "engine/math/random.h"

namespace OE {
namespace Edit {

namespace {

// A null resource, or one the cache holds no name for, gives an empty string, so the result can go
// straight to putString.
const Char* CacheName(Cache<>& cache, const void* resource) {
  const Char* n = resource ? cache.name(resource) : nullptr;
  return n ? n : u"";
}

// Without a box, zeros are written instead, so the record takes the same 24 bytes either way and a
// reader needs no flag.
void PutBox(File& f, Bool have, const Box& box) {
  const Box b = have ? box : Box(Vec(0, 0, 0), Vec(0, 0, 0));
  f.put(&b.min, 12);
  f.put(&b.max, 12);
}

// The first box replaces the placeholder instead of being merged with it; otherwise the zero box
// at the origin would stretch the result to the world's centre.
void IncludeBox(Bool& have, Box& box, const Box& b) {
  if (have) {
    box.include(b);
  } else {
    box = b;
    have = true;
  }
}

// From the last LOD to LOD 0: a LOD without parts, or with no fewer triangles than the one
// before it, goes; LOD 1 becomes a copy of LOD 0 instead, keeping its distance.
void CleanLods(Mesh& mesh) {
  // Going downwards, removing LOD l leaves the indices still to be visited unchanged. With 1000,
  // 1200 and 300 triangles, LOD 2 stays because 300 is below 1200, and LOD 1 becomes a copy of LOD
  // 0 because 1200 is not below 1000.
  for (Int l = mesh.lodCount() - 1; l >= 0; l--) {
    MeshLod& lod = mesh.lod(l);
    const Bool bad = !lod.parts.count || (l >= 1 && lod.trisTotal() >= mesh.lod(l - 1).trisTotal());
    if (!bad) continue;
    if (l == 0) {
      // LOD 0 is the last one visited, so the loop ends here; WriteTerrain then finds no parts and
      // writes neither the mesh nor the physics.
      mesh.del();
    } else if (l == 1) {
      const float dist = lod.dist;
      lod.create(mesh.parts.count);
      lod.dist = dist;
      for (Int i = 0; i < mesh.parts.count; i++) lod.parts[i].create(mesh.parts[i]);
    } else {
      mesh.removeLod(l);
    }
  }
}

void WriteHeightmapChunk(ChunkWriter& w, const Heightmap& h) {
  // Keeps one sample out of every 1 << s, with both edges included. For a resolution of 129 and s
  // = 2 that is (128 >> 2) + 1 = 33 samples, the last read at 32 << 2 = 128. The far edge is hit
  // only when res - 1 is divisible by 1 << s.
  const Int s = WorldEdit.detail(), n = ((h.res() - 1) >> s) + 1;
  const float size = WorldEdit.settings.areaSize;
  Image heights, slots;
  heights.create(n, n, 1, IMAGE_F32, IMAGE_MODE_SOFT, 1);
  slots.create(n, n, 1, IMAGE_I8, IMAGE_MODE_SOFT, 1);
  for (Int y = 0; y < n; y++)
    for (Int x = 0; x < n; x++) {
      const Int hx = x << s, hy = y << s;
      // The pitch counts bytes, so the row offset is added before the cast and x then steps in
      // floats. The stored height is scaled by the area's side.
      reinterpret_cast<float*>(heights.data + heights.pitch * UInt(y))[x] = h.height(hx, hy) * size;
      const float* wt = h.weight(hx, hy);
      // A sample blends up to three materials; only the slot with the largest weight is kept, as
      // one byte.
      slots.data[slots.pitch * UInt(y) + UInt(x)] = h.index(hx, hy)[MaxIndex(wt[0], wt[1], wt[2])];
    }
  File& f = *w.beginChunk(u"Heightmap", 0);
  heights.save(f);
  slots.save(f);
  const UInt count = UInt(h.materials.count);
  f.put(&count, 4);
  // The names follow their count from the last material to the first; a material without a cached
  // name still gets an empty entry, so the count holds.
  for (Int i = h.materials.count - 1; i >= 0; i--) f.putString(CacheName(MaterialCache, h.materials[i].material));
}

// The terrain mesh in world space, its physics, "Mesh" and "Phys"; false when the physical
// part cannot be made.
Bool WriteTerrain(ChunkWriter& w, Area& area, void* scratch) {
  Heightmap& h = *area.heightmap;
  h.build(area, scratch, true, true);
  Mesh mesh;
  mesh.create(h.mesh);
  for (Int l = mesh.lodCount() - 1; l >= 0; l--) {
    MeshLod& lod = mesh.lod(l);
    for (Int i = lod.parts.count - 1; i >= 0; i--) {
      MeshPart& p = lod.parts[i];
      // A part without vertices or without a first material is emptied, swapped step by step to
      // the end and cut off there. With four parts and i = 1 it swaps with 2, then 3, and the
      // count becomes 3. Because i runs downwards, the parts that shift have already been checked.
      if (!p.render.vtxs() || !p.materials[0]) {
        p.del();
        for (Int k = i; k + 1 < lod.parts.count; k++) Swap(&lod.parts[k], &lod.parts[k + 1], Int(sizeof(MeshPart)));
        lod.setParts(lod.parts.count - 1);
        continue;
      }
      p.base.create(p.render);
    }
  }
  mesh.transform(WorldEdit.areaMatrix(area.xy()));
  mesh.simplify(0, 0, 0.05f);
  mesh.orderByMaterials();
  mesh.setBox();
  // Has to follow simplify, which can change the triangle counts that are compared here.
  CleanLods(mesh);
  WriteHeightmapChunk(w, h);
  // An area whose mesh came out empty is a success, with the heightmap chunk alone.
  if (!mesh.parts.count) return true;

  MeshBase phys;
  phys.createPhys(mesh);
  phys.trisToQuads(0.999f);
  phys.simplifyEdges(0.999f, -1.0f, false);
  phys.simplify(0, 0, 0.05f, nullptr);
  PhysPart part;
  // The physical part is made before the mesh chunk is begun, so a failure leaves neither of the
  // two chunks. BuildTerrainArea then skips the objects and reports the area's file.
  if (!part.createMeshSource(phys)) return false;
  part.createPhys(WorldEdit.physOptions[0], WorldEdit.physOptions[1], WorldEdit.physOptions[2]);

  // The render data is made from the base, so this must come before delBase.
  mesh.setRender();
  mesh.delBase();
  mesh.save(*w.beginChunk(u"Mesh", 0), nullptr);
  part.save(*w.beginChunk(u"Phys", 0));
  return true;
}

// Identifies a grass group by pointer: objects sharing the same mesh, material and body become
// instances of one record.
struct GrassKey {
  const Mesh* mesh;
  const Material* material;
  const PhysBody* phys;
};

// The object's own material decides alone when it has one. Otherwise a single non-grass material
// in the mesh is enough; null materials are passed over, and an object with neither mesh nor
// material gives false.
Bool NonGrass(const WorldObject& o) {
  if (o.material) return !o.material->isGrass();
  if (!o.mesh) return false;
  for (Int i = 0; i < o.mesh->parts.count; i++)
    for (const MaterialPtr& m : o.mesh->parts[i].materials)
      if (m && !m->isGrass()) return true;
  return false;
}

// Stable order of pointers into a list: by a key of 0 or 1, zeros first.
template <typename T, typename K>
void StableByKey(_Memc<T*>& list, K key) {
  // Keys 1, 0, 1, 0 for a, b, c, d give b, d, a, c. A key other than 0 or 1 matches neither pass,
  // and its entry would drop out of the list.
  _Memc<T*> out;
  for (Int pass = 0; pass < 2; pass++)
    for (Int i = 0; i < list.count; i++)
      if (key(*list[i]) == pass) out.add(list[i]);
  list = out;
}

// What one area collects before anything is written. The pointers refer to the area's own objects,
// grassKeys[k] describes grass[k], and each box has a meaning only once its flag is set.
struct AreaLists {
  _Memc<const WorldObject*> objects, consts, decals;
  Memb<Game::AreaObj> embedded{32};
  Memb<Game::AreaEmbed> grass{32};
  _Memc<GrassKey> grassKeys;
  Bool embedBoxed = false, grassBoxed = false;
  Box embedBox{Vec(0, 0, 0), Vec(0, 0, 0)}, grassBox{Vec(0, 0, 0), Vec(0, 0, 0)};
};

void AddGrass(AreaLists& l, const WorldObject& o, const Matrix& m) {
  Int k = 0;
  for (; k < l.grassKeys.count; k++)
    if (l.grassKeys[k].mesh == o.mesh.mesh && l.grassKeys[k].material == o.material.material &&
        l.grassKeys[k].phys == o.physBody.body)
      break;
  // The search ran to the end without a match. Key and record are added together, which keeps k
  // valid for both lists.
  if (k == l.grassKeys.count) {
    l.grassKeys.add(GrassKey{o.mesh.mesh, o.material.material, o.physBody.body});
    Game::AreaEmbed& e = *l.grass.addNew();
    e.flag = NonGrass(o) ? 1 : 0;
    e.mesh = o.mesh;
    e.material = o.material;
    e.phys = o.physBody;
  }
  Game::AreaEmbed& e = l.grass[k];
  e.instances.addNew()->matrix = m;
  if (e.mesh && e.mesh->parts.count) IncludeBox(l.grassBoxed, l.grassBox, e.mesh->box * m);
}

void WriteObjects(ChunkWriter& w, AreaLists& l) {
  auto writeList = [&](const Char* name, _Memc<const WorldObject*>& list) {
    if (!list.count) return;
    File& f = *w.beginChunk(name, 0);
    for (Int i = 0; i < list.count; i++) {
      // Sorting the parameters changes the object, and the list holds const pointers, so a copy is
      // sorted and saved.
      Object copy(*list[i]);
      copy.sortParams().save(f, nullptr);
    }
  };
  writeList(u"Object", l.objects);
  // Two stable passes, the minor key first. The result is: neither mesh nor material, material
  // only, mesh only, then both.
  StableByKey(l.consts, [](const WorldObject& o) { return o.material ? 1 : 0; });
  StableByKey(l.consts, [](const WorldObject& o) { return o.mesh ? 1 : 0; });
  writeList(u"Const Object", l.consts);
  if (l.embedded.count) {
    // Records without a mesh first, otherwise in the order collected.
    Memb<Game::AreaObj> sorted(32);
    for (Int pass = 0; pass < 2; pass++)
      for (Int i = 0; i < l.embedded.count; i++)
        if ((l.embedded[i].mesh ? 1 : 0) == pass) {
          Game::AreaObj& r = *sorted.addNew();
          r.matrix = l.embedded[i].matrix;
          r.material = l.embedded[i].material;
          r.mesh = l.embedded[i].mesh;
          r.phys = l.embedded[i].phys;
        }
    File& f = *w.beginChunk(u"Embed Object", 0);
    BuildSaveEmbedObjects(f, sorted);
    PutBox(f, l.embedBoxed, l.embedBox);
  }
  if (l.grass.count) {
    // Shuffles the instances inside each group; the groups themselves stay in the order in which
    // they were first met.
    for (Int i = 0; i < l.grass.count; i++) {
      _Memc<Game::AreaEmbedInstance>& in = l.grass[i].instances;
      RandomizeOrder(in.data, in.count, Int(sizeof(Game::AreaEmbedInstance)));
    }
    File& f = *w.beginChunk(u"Grass Object", 0);
    BuildSaveGrass(f, l.grass);
    PutBox(f, l.grassBoxed, l.grassBox);
  }
  if (l.decals.count) {
    StableByKey(l.decals, [](const WorldObject& o) { return o.material ? 1 : 0; });
    File& f = *w.beginChunk(u"Decal", 0);
    const UInt count = UInt(l.decals.count);
    f.put(&count, 4);
    for (Int i = 0; i < l.decals.count; i++) {
      Game::AreaDecal d;
      l.decals[i]->finalMatrix(d.matrix);
      d.material = l.decals[i]->material;
      d.save(f);
    }
  }
}

}  // namespace

// Tells whether an object leaves its area by more than half an area's side. With a side of 64 and
// area.x = 2 the square spans 128 to 192, and the box may span 96 to 224. Height is not tested,
// and a matrix without uniform scale counts as reaching beyond whatever its box.
Bool BuildReachesBeyond(const WorldObject& o, const Area& area, const Box& box) {
  Matrix m;
  o.finalMatrix(m);
  if (!HasUniformScale(m)) return true;
  const Box b = box * m;
  const float s = WorldEdit.settings.areaSize, x = float(area.x) * s, z = float(area.y) * s;
  return b.min.x < x - s / 2 || b.max.x > x + 1.5f * s || b.min.z < z - s / 2 || b.max.z > z + 1.5f * s;
}

void BuildTerrainArea(Area& area, Int, void* scratch, void*) {
  if (!area.listed || BuildStopped()) return;
  // Collected without locking and handed over in one go at the end, so other workers are not held
  // up for each object.
  Memb<BuildEmbed> local(32);
  // True means the area must not embed the object itself: it was either put in the local list or
  // dropped because ObjectBox gave no box. For a terrain object that is no decal, false means it
  // fits and belongs in the area's own file.
  auto collectReaching = [&](const WorldObject& o) {
    Box box;
    if (o.access != OBJ_ACCESS_TERRAIN || (o.instance && dynamic_cast<ObjDecal*>(o.instance))) return false;
    if (!ObjectBox(o.mesh, o.physBody, box)) return true;
    if (!BuildReachesBeyond(o, area, box)) return false;
    local.addNew()->set(o);
    return true;
  };
  if (Inside(area.xy(), BuildLimit)) {
    File file;
    if (!BuildOpenArea(area.xy(), file)) return;
    ChunkWriter w;
    w.append(file);
    Bool ok = true;
    if (area.heightmap) ok = WriteTerrain(w, area, scratch);
    AreaLists l;
    for (Int i = area.objects.count - 1; i >= 0 && ok; i--) {
      const WorldObject* o = area.objects[i];
      if (!o) continue;
      if (o->instance && dynamic_cast<ObjDecal*>(o->instance)) {
        if (Equal(o->type.data, u"OBJ_MESH_OVERLAY", true)) {
          // The overlay list is shared by the workers, so adding to it needs the lock; other
          // decals stay in this area's own list.
          SectionHold hold(BuildLock);
          BuildOverlays.addNew()->set(*o);
        } else {
          l.decals.add(o);
        }
        continue;
      }
      Matrix m;
      switch (o->access) {
        case OBJ_ACCESS_DEFAULT: l.objects.add(o); break;
        case OBJ_ACCESS_CONST: l.consts.add(o); break;
        case OBJ_ACCESS_TERRAIN:
          if (!collectReaching(*o)) {
            Game::AreaObj& r = *l.embedded.addNew();
            r.create(*o);
            if (o->mesh) IncludeBox(l.embedBoxed, l.embedBox, o->mesh->box * r.matrix);
          }
          break;
        case OBJ_ACCESS_GRASS: AddGrass(l, *o, o->finalMatrix(m)); break;
        default: break;
      }
    }
    // After a failed terrain step no further chunks are added.
    if (ok) {
      WriteObjects(w, l);
      if (area.data && area.data->areaPath) area.data->areaPath->save(*w.beginChunk(u"AreaPath", 0));
      if (area.data) area.data->buildChunks(w);
    }
    w.endChunk();
    // The writer outlives the close below, so it must not keep pointing at the file.
    w.file = nullptr;
    // close stands first in the condition so that the file is closed even when an earlier step
    // failed. The return also keeps the local list of a failed area out of BuildEmbeds.
    if (!file.close() || !ok) {
      BuildFail(BuildAreaFile(area.xy()));
      return;
    }
  } else {
    // An area outside the build limit gets no file, but its objects may reach into areas that do,
    // so those are still collected.
    for (Int i = area.objects.count - 1; i >= 0; i--)
      if (const WorldObject* o = area.objects[i]) collectReaching(*o);
  }
  // The lock covers both the shared list and the progress counter.
  SectionHold hold(BuildLock);
  for (Int i = 0; i < local.count; i++) *BuildEmbeds.addNew() = local[i];
  WorldEdit.progress(Int(++BuildDone), Int(BuildTotal));
}

}  // namespace Edit
}  // namespace OE
