/*
 * Cuts the part of a mesh's surface that lies inside a box volume into render geometry of its own,
 * and writes and reads the result. create clips the accepted parts of each LOD into polygons,
 * triangulates them and makes one render part per LOD that yields geometry. setParts controls the
 * lifetime of those parts. setTechnique has to run after parts and material are set, since it
 * depends on both. save and load share one field order, and a load that fails midway ends in del.
 */
#include "engine/mesh/mesh_overlay.h"

#include <new>

#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/overlay_clip.h"

namespace OE {

namespace {

constexpr UInt OVERLAY_VERSION = 0;
// The smallest stored part: its distance, then a render record of empty buffers (version,
// vertex buffer version, size and count, index buffer version, width flag and count).
constexpr ULong MIN_PART_BYTES = 4 + 1 + 9 + 6;

// Decides whether a part is clipped from its base or read back from its render buffers; vertices
// alone already select the base.
Bool HasGeometry(const MeshBase& b) { return b.vtxs > 0 || b.edges > 0 || b.tris > 0 || b.quads > 0; }

// Blended, alpha-tested and fur materials take no overlay.
Bool TakesOverlay(const MeshPart& part) {
  // Looks at slot 0 only, and a part without a material there takes the overlay. The refused
  // techniques form one inclusive range, so the test depends on the order of the MTECH_ values.
  const Material* m = part.materials[0];
  return !m || m->technique < MTECH_ALPHA_TEST || m->technique > MTECH_TEST_BLEND_LIGHT_LEAF;
}

// The triangles of render data, clipped as read back from its buffers; nothing when it has no
// positions or a buffer cannot be locked.
void ClipRender(const OverlayVolume& volume, const MeshRender& constRender, const Matrix* matrix, Memb<Poly>& pieces) {
  MeshRender& render = const_cast<MeshRender&>(constRender);  // locking changes no content
  const Int pos = render.vtxOfs(MESH_VTX_POSITION);
  const Int vtxs = render.vb.vtxCount, tris = render.ib.indCount / 3;
  if (pos < 0 || vtxs <= 0 || tris <= 0) return;
  Mems<Vec> positions;
  Mems<UInt> indexes;
  const Byte* v = render.vb.lock(BUF_LOCK_READ);
  if (!v) return;
  positions.setCount(vtxs);
  // Vertices are interleaved, so position i starts at i * vtxSize + pos: with a vertex size of 32
  // and an offset of 0, vertex 2 is read from byte 64.
  for (Int i = 0; i < vtxs; i++) CopyMem(&positions[i], v + i * render.vb.vtxSize + pos, Int(sizeof(Vec)));
  render.vb.unlock();
  const void* ind = render.ib.lock(BUF_LOCK_READ);
  if (!ind) return;
  indexes.setCount(tris * 3);
  if (render.ib.bit16) Copy16To32(indexes.data, ind, tris * 3);
  else CopyMem(indexes.data, ind, tris * 3 * 4);
  render.ib.unlock();
  volume.clip(positions.data, vtxs, indexes.data, tris, matrix, pieces);
}

// The string form written through a checked put.
Bool PutString(File& f, const Char* text) {
  // The text goes to memory first, so that its byte count is known and copyTo can report a failed
  // write to f.
  File staged;
  if (!staged.openGrowingMemory(256)) return false;
  staged.putString(text);
  const Long bytes = Long(staged.pos);
  return staged.seek(0) && staged.copyTo(f, 0, nullptr, bytes);
}

// A string whose stored length the stream holds.
Bool GetString(File& f, Str& s) {
  UInt stored = 0;
  if (!f.get(&stored, 4)) return false;
  // The low 31 bits count characters and the top bit marks two-byte ones: 0x80000003 needs 6
  // bytes, 0x00000003 needs 3.
  const ULong bytes = ULong(stored & 0x7FFFFFFFu) * (stored & 0x80000000u ? 2 : 1);
  if (bytes > f.left() || !f.seek(Long(f.pos) - 4)) return false;
  f.getString(s);
  return true;
}

Bool PutMatrix(File& f, const Matrix& m) {
  return f.put(&m.x, 12) && f.put(&m.y, 12) && f.put(&m.z, 12) && f.put(&m.pos, 12);
}

Bool GetMatrix(File& f, Matrix& m) {
  return f.get(&m.x, 12) && f.get(&m.y, 12) && f.get(&m.z, 12) && f.get(&m.pos, 12);
}

}  // namespace

MeshOverlay::MeshOverlay() { matrix.identity(); }

void MeshOverlay::del() {
  setParts(0);
  parts.del();
  material.clear();
  technique = nullptr;
  center = Vec(0, 0, 0);
  box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  matrix.identity();
}

void MeshOverlay::setParts(Int n) {
  if (n < 0) n = 0;
  for (Int i = parts.count - 1; i >= n; i--) parts[i].~MeshOverlayPart();
  // Taken before setCount changes parts.count; elements from this index on are constructed, while
  // the earlier ones are still live.
  const Int kept = parts.count < n ? parts.count : n;
  parts.setCount(n);
  for (Int i = kept; i < n; i++) new (&parts[i]) MeshOverlayPart;
}

Bool MeshOverlay::create(const Mesh& mesh, const MaterialPtr& newMaterial, const Matrix& volumeMatrix,
                         const Matrix* meshMatrix) {
  del();
  if (mesh.parts.count <= 0) return false;
  matrix = volumeMatrix;
  const OverlayVolume volume(matrix);
  if (!volume.mayTouch(mesh.box, meshMatrix)) return false;

  // LOD distances are multiplied by the square of the largest scale: a scale of 2 turns a distance
  // of 100 into 400.
  float scale = meshMatrix ? meshMatrix->maxScale() : 1.0f;
  scale *= scale;
  Memb<MeshBase> lods(4);
  Memb<float> dists(4);
  for (Int l = 0; l < mesh.lodCount(); l++) {
    const MeshLod& lod = mesh.lod(l);
    Memb<Poly> pieces(64);
    for (Int p = lod.parts.count - 1; p >= 0; p--) {
      const MeshPart& part = lod.parts[p];
      if (!TakesOverlay(part)) continue;
      if (HasGeometry(part.base)) volume.clip(part.base, meshMatrix, pieces);
      else ClipRender(volume, part.render, meshMatrix, pieces);
    }
    MeshBase out;
    TriangulateOverlay(pieces, out);
    // An LOD with no surface in the volume gets no part, so part indexes can differ from the
    // mesh's LOD indexes.
    if (out.tris > 0 || out.quads > 0) {
      lods.addNew()->swap(out);
      *dists.addNew() = lod.dist * scale;
    }
  }
  if (!lods.count) return false;

  if (!lods[0].getBox(box)) box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  center = (box.min + box.max) * 0.5f;
  setParts(lods.count);
  for (Int i = 0; i < lods.count; i++) {
    parts[i].dist = dists[i];
    // Geometry that cannot become render data is no overlay.
    if (!parts[i].render.create(lods[i], MESH_ALL, true, true)) {
      del();
      return false;
    }
  }
  material = newMaterial;
  setTechnique();
  return true;
}

void MeshOverlay::setTechnique() {
  technique = nullptr;
  if (!parts.count || !material || !material->base0) return;
  Shader* shader = ShaderCache.require(Str(u"Overlay"));
  technique = shader->getTech(ShaderTechName("T", {0, material->base1 ? 1 : 0}).data);
}

Bool MeshOverlay::save(File& f) const {
  // The version 0 as a var-uint is one zero byte.
  const Byte version = Byte(OVERLAY_VERSION);
  const Int count = parts.count;
  Bool ok = f.put(&version, 1) && f.put(&count, 4);
  // An empty overlay is just the version byte and the count, 5 bytes, and load accepts that as
  // success.
  if (!ok || !count) return ok;
  const Char* name = material ? MaterialCache.name(material) : nullptr;
  ok = f.put(&center, 12) && f.put(&box.min, 12) && f.put(&box.max, 12) && PutMatrix(f, matrix) &&
       PutString(f, name ? name : u"");
  for (Int i = 0; ok && i < count; i++)
    ok = f.put(&parts[i].dist, 4) && const_cast<MeshRender&>(parts[i].render).saveData(f);
  return ok;
}

Bool MeshOverlay::load(File& f) {
  del();
  if (f.atEnd()) return false;
  // Starts at a value other than the supported version, so a read that leaves it unset fails the
  // check below.
  UInt version = ~0u;
  f.getVarUInt(version);
  Int count = -1;
  if (version != OVERLAY_VERSION || !f.get(&count, 4) || count < 0) return false;
  if (!count) return true;
  // Every part needs its bytes in the stream.
  if (ULong(count) > f.left() / MIN_PART_BYTES) return false;
  Str name;
  Bool ok = f.get(&center, 12) && f.get(&box.min, 12) && f.get(&box.max, 12) && GetMatrix(f, matrix) &&
            GetString(f, name);
  if (ok) {
    setParts(count);
    for (Int i = 0; ok && i < count; i++) ok = f.get(&parts[i].dist, 4) && parts[i].render.load(f);
  }
  if (!ok) {
    del();
    return false;
  }
  // The material comes first because setTechnique reads its base textures.
  if (name.length) material.require(name);
  setTechnique();
  return true;
}

}  // namespace OE
