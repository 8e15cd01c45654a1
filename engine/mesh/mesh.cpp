/*
 * Builds, copies, reshapes and frees drawable models made of groups, meshes, levels of detail and
 * parts. A call on a group runs over its meshes, a call on a mesh over its levels of detail, and a
 * level hands the work to its parts, so the real geometry work lies in the part and its base.
 * Arrays are resized and records exchanged as raw bytes, so each resource keeps one owner and
 * references into an array last only until its next resize. Level choice relies on distances that
 * increase with the level, and skeleton linking relies on the bone map still naming the bones that
 * the vertex indexes mean.
 */
#include "engine/mesh/mesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/chars.h"
#include "engine/core/memory.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/object_matrices.h"

namespace OE {

namespace {

// Resizes a plain array of records that own resources: removed ones destroyed, kept ones
// moved as raw bytes, new ones constructed.
template <typename T>
void ResizeRecords(Mems<T>& a, Int n) {
  // A negative count is treated as zero; setLods and removeLod rely on this when no further LOD
  // remains.
  if (n < 0) n = 0;
  // Destructors run while the removed slots still exist, since setCount may give up their storage.
  for (Int i = a.count - 1; i >= n; i--) a[i].~T();
  Int old = a.count < n ? a.count : n;
  a.setCount(n);
  for (Int i = old; i < n; i++) new (&a[i]) T;
}

// Exchanges two records through an aligned stack buffer. No constructor, destructor or assignment
// runs, so owned pointers change places without being copied or freed.
template <typename T>
void SwapRaw(T& a, T& b) {
  alignas(T) Byte temp[sizeof(T)];
  std::memcpy(temp, static_cast<void*>(&a), sizeof(T));
  std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(T));
  std::memcpy(static_cast<void*>(&b), temp, sizeof(T));
}

// Exchanges only pointer and count. The elements stay where they are in memory, so a reference to
// one stays good but now belongs to the other array.
template <typename T>
void SwapMems(Mems<T>& a, Mems<T>& b) {
  T* d = a.data;
  Int c = a.count;
  a.data = b.data, a.count = b.count;
  b.data = d, b.count = c;
}

// Looks at the base alone: a part that has only render data counts as having no geometry and is
// left out of grouped joins.
Bool HasGeometry(const MeshBase& b) { return b.vtxs > 0 || b.edges > 0 || b.tris > 0 || b.quads > 0; }

// Compares slot by slot, so the same two materials in swapped slots do not match.
Bool SameMaterials(const MeshPart& a, const MeshPart& b) {
  for (Int i = 0; i < 4; i++)
    if (a.materials[i].material != b.materials[i].material) return false;
  return true;
}

// File name of a material for ordering ("" without one).
const Char* MaterialName(const Material* m) {
  const Char* n = m ? MaterialCache.name(m) : nullptr;
  return n ? n : u"";
}

// Largest absolute component: (-3, 2, 1) gives 3.
float MaxAbs(const Vec& v) {
  float m = std::fabs(v.x);
  if (std::fabs(v.y) > m) m = std::fabs(v.y);
  if (std::fabs(v.z) > m) m = std::fabs(v.z);
  return m;
}

}  // namespace

// ---- MeshLod

MeshLod& MeshLod::del() {
  // The part destructors must run before the array's storage is released.
  ResizeRecords(parts, 0);
  parts.del();
  dist = 0;
  return *this;
}

MeshLod& MeshLod::create(Int n) {
  del();
  setParts(n);
  return *this;
}

void MeshLod::setParts(Int n) { ResizeRecords(parts, n); }

// The returned reference holds until the parts are resized again, as the next addPart may move the
// array.
MeshPart& MeshLod::addPart() {
  setParts(parts.count + 1);
  return parts[parts.count - 1];
}

void MeshLod::swap(MeshLod& other) {
  float d = dist;
  dist = other.dist;
  other.dist = d;
  SwapMems(parts, other.parts);
}

Int MeshLod::vtxs() const {
  Int n = 0;
  for (Int i = 0; i < parts.count; i++) n += parts[i].base.vtxs;
  return n;
}

Int MeshLod::tris() const {
  Int n = 0;
  for (Int i = 0; i < parts.count; i++) n += parts[i].base.tris;
  return n;
}

Int MeshLod::quads() const {
  Int n = 0;
  for (Int i = 0; i < parts.count; i++) n += parts[i].base.quads;
  return n;
}

// The loop ends with the return, so the macro has to be the last statement of a method; work on
// the level itself, such as changing dist, comes before it.
#define OE_PARTS_BACKWARDS(body)                         \
  for (Int i = parts.count - 1; i >= 0; i--) {           \
    MeshPart& p = parts[i];                              \
    body;                                                \
  }                                                      \
  return *this

MeshLod& MeshLod::delBase() { OE_PARTS_BACKWARDS(p.base.del()); }
MeshLod& MeshLod::exclude(UInt flag) { OE_PARTS_BACKWARDS(p.exclude(flag)); }
MeshLod& MeshLod::retainOnly(UInt flag) { OE_PARTS_BACKWARDS(p.retainOnly(flag)); }
MeshLod& MeshLod::setNormals() { OE_PARTS_BACKWARDS(p.base.setNormals()); }
MeshLod& MeshLod::setAutoTanBin() { OE_PARTS_BACKWARDS(p.setAutoTanBin()); }
MeshLod& MeshLod::setRender(Bool optimize) { OE_PARTS_BACKWARDS(p.setRender(optimize)); }
MeshLod& MeshLod::setShader(Int lod) { OE_PARTS_BACKWARDS(p.setShader(lod)); }
MeshLod& MeshLod::setMaterial(const MaterialPtr& material, Int lod) { OE_PARTS_BACKWARDS(p.setMaterial(material, lod)); }
MeshLod& MeshLod::texScale(const Vec2& s, Byte uv) { OE_PARTS_BACKWARDS(p.texScale(s, uv)); }
MeshLod& MeshLod::mirrorX() { OE_PARTS_BACKWARDS(p.base.mirrorX()); }
MeshLod& MeshLod::zUpToYUp() { OE_PARTS_BACKWARDS(p.base.changeAxes()); }
MeshLod& MeshLod::boneRemap(const _Memc<>& remap) { OE_PARTS_BACKWARDS(p.boneRemap(remap)); }
MeshLod& MeshLod::afterLoad() { OE_PARTS_BACKWARDS(p.afterLoad()); }

MeshLod& MeshLod::scale(const Vec& s) {
  // dist is a squared distance, so it grows with the square of the largest factor: scaling by (1,
  // -2, 1) turns a dist of 100 into 400.
  const float m = MaxAbs(s);
  dist *= m * m;
  OE_PARTS_BACKWARDS(p.scale(s));
}

MeshLod& MeshLod::transform(const Matrix& matrix) {
  // As in scale, the squared distance takes the squared factor; each part's draw parameter is
  // divided by the plain factor.
  const float s = matrix.maxScale();
  dist *= s * s;
  OE_PARTS_BACKWARDS(p.base.transform(matrix); p.divideDrawParameter(s));
}

#undef OE_PARTS_BACKWARDS

MeshLod& MeshLod::simplify(float normalCos, float posDistance, float normalDistance, MeshLod* dest) {
  MeshLod temp;
  // Without a separate destination the result is built in a temporary, because every source base
  // must stay intact while it is being read.
  MeshLod& out = dest && dest != this ? *dest : temp;
  // A destination that already has the right number of parts keeps them; their render data,
  // parameters and bases are replaced in the loop.
  if (out.parts.count != parts.count) out.create(parts.count);
  out.dist = dist;
  for (Int i = 0; i < parts.count; i++) {
    MeshPart& s = parts[i];
    MeshPart& d = out.parts[i];
    d.render.del();
    s.copyParams(d);
    s.base.simplify(normalCos, posDistance, normalDistance, &d.base);
  }
  if (&out == &temp) swap(temp);  // the old parts go with the temporary
  return *this;
}

// Moves the bases out of the old parts, builds joined parts in a separate level and then takes
// over only its part array, so this level's dist stays as it was. With fewer than two parts
// nothing changes, and existing render data stays.
MeshLod& MeshLod::joinParts(Bool byMaterial, Bool byName) {
  if (parts.count < 2) return *this;
  MeshLod result;
  if (!byMaterial && !byName) {
    MeshPart& p = result.addPart();
    // When everything is joined, the first part supplies the parameters, whatever the others hold.
    parts[0].copyParams(p);
    Mems<MeshBase> bases;
    bases.setCount(parts.count);
    for (Int i = 0; i < parts.count; i++) {
      new (&bases[i]) MeshBase;
      bases[i].swap(parts[i].base);
    }
    p.base.create(bases.data, bases.count, MESH_ALL, false);
    for (Int i = 0; i < bases.count; i++) bases[i].~MeshBase();
  } else {
    Mems<MeshBase> bases;
    // Each part not yet taken, from the last down, gathers its earlier matches. Swapping a base
    // out leaves its old part empty, so HasGeometry skips that part later and nothing is joined
    // twice. With materials X, Y, X, part 2 takes part 0, then part 1 stands alone, then part 0 is
    // skipped: two parts result, the X one first.
    for (Int i = parts.count - 1; i >= 0; i--) {
      MeshPart& v = parts[i];
      if (!HasGeometry(v.base)) continue;
      Int n = 0;
      // The last round's bases are destroyed first, so the swaps below put fresh empty bases into
      // the old parts.
      ResizeRecords(bases, 0);
      for (Int j = i - 1; j >= 0; j--) {
        MeshPart& o = parts[j];
        if (!HasGeometry(o.base)) continue;
        if (byMaterial && !SameMaterials(o, v)) continue;
        if (byName && Compare(o.name, v.name) != 0) continue;
        ResizeRecords(bases, n + 1);
        bases[n++].swap(o.base);
      }
      ResizeRecords(bases, n + 1);
      bases[n++].swap(v.base);
      MeshPart& p = result.addPart();
      // The group's parameters come from its last part, the one that started the search.
      v.copyParams(p);
      p.base.create(bases.data, n, MESH_ALL, false);
    }
    ResizeRecords(bases, 0);
  }
  SwapMems(parts, result.parts);  // the old parts go with the result
  return *this;
}

MeshLod& MeshLod::orderByMaterials() {
  for (Int i = 0; i < parts.count; i++) {
    MeshPart& p = parts[i];
    // A part with nothing beyond slot 0 has no order to settle.
    if (!p.materials[1] && !p.materials[2] && !p.materials[3]) continue;
    Byte order[4] = {0, 1, 2, 3};
    // Insertion sort by file name, largest first.
    for (Int a = 1; a < 4; a++)
      for (Int b = a; b > 0; b--) {
        // Stopping on equality keeps equal names in their slot order. The array holds old slot
        // numbers by rank: names a, c, b, d end as 3, 1, 2, 0.
        if (ComparePath(MaterialName(p.materials[order[b - 1]]), MaterialName(p.materials[order[b]])) >= 0) break;
        Byte t = order[b];
        order[b] = order[b - 1];
        order[b - 1] = t;
      }
    p.reorderMaterials(order);
  }
  // Greedy chain: the later part sharing the most materials with part i is swapped into place i +
  // 1, and the search goes on from there. This does not look for the best order overall.
  for (Int i = 0; i + 1 < parts.count; i++) {
    const MeshPart& p = parts[i];
    Int best = -1, bestShared = 0;
    for (Int j = i + 1; j < parts.count; j++) {
      Int shared = 0;
      for (Int a = 0; a < 4; a++) {
        if (!p.materials[a]) continue;
        for (Int b = 0; b < 4; b++)
          if (parts[j].materials[b].material == p.materials[a].material) {
            shared++;
            break;
          }
      }
      // The strict comparison keeps the nearest part on a tie, and with nothing shared best stays
      // -1, so no part moves.
      if (shared > bestShared) best = j, bestShared = shared;
    }
    if (best > i + 1) SwapRaw(parts[best], parts[i + 1]);
  }
  return *this;
}

// ---- Mesh

Mesh& Mesh::del() {
  // The further LODs are destroyed by hand before their array goes, then MeshLod::del clears LOD
  // 0. The destructor of the base part calls MeshLod::del once more, which then meets an empty
  // level.
  for (Int i = lods.count - 1; i >= 0; i--) lods[i].~MeshLod();
  lods.del();
  MeshLod::del();
  Free(boneMap);
  boneMapCount = 0;
  box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  center = Vec(0, 0, 0);
  // Only the link is dropped; the skeleton belongs to its cache.
  skeleton = nullptr;
  return *this;
}

Mesh& Mesh::create(Int n) {
  del();
  setParts(n);
  return *this;
}

void Mesh::swap(Mesh& other) {
  MeshLod::swap(other);
  SwapRaw(box, other.box);
  SwapRaw(center, other.center);
  SwapRaw(skeleton, other.skeleton);
  SwapMems(lods, other.lods);
  SwapRaw(boneMap, other.boneMap);
  SwapRaw(boneMapCount, other.boneMapCount);
}

// n counts LOD 0, which lives in the mesh itself, so n = 3 keeps two records in lods, and n = 1 or
// less keeps none.
Mesh& Mesh::setLods(Int n) {
  ResizeRecords(lods, n - 1);
  return *this;
}

MeshLod& Mesh::addLod() {
  // The new level starts at the last level's distance, which keeps the distances from decreasing
  // until the caller sets a larger one. It is read before the resize, which may move the records.
  const float d = lod(lodCount() - 1).dist;
  ResizeRecords(lods, lods.count + 1);
  MeshLod& l = lods[lods.count - 1];
  l.dist = d;
  return l;
}

Mesh& Mesh::removeLod(Int i) {
  if (i < 0 || i >= lodCount()) return *this;
  // The level is emptied and then swapped step by step to the end, where its record is dropped.
  // Removing LOD 0 of three moves LOD 1 into the mesh itself; removing the sole level leaves an
  // empty LOD 0. Box, skeleton and bone map are not touched.
  lod(i).del();
  for (Int j = i; j + 1 < lodCount(); j++) lod(j).swap(lod(j + 1));
  ResizeRecords(lods, lods.count - 1);
  return *this;
}

MeshLod& Mesh::getLod(const Matrix& matrix) {
  if (!lods.count) return *this;
  const float f = GetLodFactor(center, matrix);
  // Searching from the farthest level, the first whose distance is reached wins, which needs
  // increasing distances. With LOD 1 at 100 and LOD 2 at 400, a factor of 250 picks LOD 1. Below
  // all of them LOD 0 is used, whatever its own dist.
  for (Int i = lods.count - 1; i >= 0; i--)
    if (lods[i].dist <= f) return lods[i];
  return *this;
}

float Mesh::lodRatio(Int a, Int b) const {
  if (a < 0 || b < 0 || a >= lodCount() || b >= lodCount()) return 0;
  const MeshLod &la = lod(a), &lb = lod(b);
  // A zero divisor counts as ratio 1. For 100 of 400 vertices and 50 of 100 triangles the result
  // is (0.25 + 0.5) / 2 = 0.375.
  auto ratio = [](Int x, Int y) { return y ? float(x) / float(y) : 1.0f; };
  return (ratio(la.vtxs(), lb.vtxs()) + ratio(la.trisTotal(), lb.trisTotal())) * 0.5f;
}

Bool Mesh::setBox() {
  Bool found = false;
  for (Int i = parts.count - 1; i >= 0; i--) {
    Box b;
    if (!parts[i].getBox(b)) continue;
    if (found) {
      box.include(b);
    } else {
      box = b;
      found = true;
    }
  }
  if (!found) box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  center = found ? box.center() : Vec(0, 0, 0);
  return found;
}

void Mesh::copyParams(Mesh& dest) const {
  if (&dest == this) return;
  dest.box = box;
  dest.center = center;
  dest.skeleton = skeleton;
  Free(dest.boneMap);
  dest.boneMapCount = 0;
  if (boneMap && boneMapCount > 0) {
    // The block ends with the last name's terminator.
    const Char8* last = boneName(boneMapCount - 1);
    // The block's size is not stored, so it is found from the last name, which setBoneMap places
    // at the end. Bones "a" and "bc" need 16 bytes of entries plus 2 and 3 for the names, 21 in
    // all.
    Int bytes = Int(last + std::strlen(last) + 1 - reinterpret_cast<const Char8*>(boneMap));
    dest.boneMap = static_cast<Byte*>(Alloc(bytes));
    std::memcpy(dest.boneMap, boneMap, size_t(bytes));
    dest.boneMapCount = boneMapCount;
  }
}

Mesh& Mesh::create(const Mesh& src, UInt flag) {
  // Copying onto itself would destroy the source in d.create, so only the component filter is
  // applied.
  if (&src == this) return retainOnly(flag);
  setLods(src.lodCount());
  for (Int l = 0; l < src.lodCount(); l++) {
    const MeshLod& s = src.lod(l);
    MeshLod& d = lod(l);
    d.create(s.parts.count);
    d.dist = s.dist;
    for (Int i = 0; i < s.parts.count; i++) d.parts[i].create(s.parts[i], flag);
  }
  src.copyParams(*this);
  return *this;
}

Mesh& Mesh::create(const Mesh* meshes, Int n, UInt flag) {
  if (!meshes || n < 1) return del();
  // Building in a temporary lets this mesh be one of the sources; its old content, further LODs
  // included, goes with the temporary after the swap.
  Mesh temp;
  Int total = 0;
  for (Int m = 0; m < n; m++) total += meshes[m].parts.count;
  temp.setParts(total);
  meshes[0].copyParams(temp);
  Int k = 0;
  for (Int m = 0; m < n; m++) {
    temp.box.include(meshes[m].box);
    for (Int i = 0; i < meshes[m].parts.count; i++) temp.parts[k++].create(meshes[m].parts[i], flag);
  }
  // The box has grown over all the meshes, so the first one's centre no longer fits; a single mesh
  // keeps the centre it had.
  if (n > 1) temp.center = temp.box.center();
  swap(temp);
  return *this;
}

Mesh& Mesh::create(const MeshGroup& group, UInt flag) { return create(group.meshes.data, group.meshes.count, flag); }

// Returns a pointer into the bone map block, good only until that block is replaced or freed. An
// index out of range gives an empty name.
const Char8* Mesh::boneName(Int i) const {
  if (!boneMap || i < 0 || i >= boneMapCount) return "";
  const MeshBoneEntry* e = reinterpret_cast<const MeshBoneEntry*>(boneMap);
  return reinterpret_cast<const Char8*>(boneMap) + boneMapCount * Int(sizeof(MeshBoneEntry)) + e[i].nameOffset;
}

// The old block is freed before the names are read, so they must not point into it; renameBone
// detaches the block first for this reason. Names "hip" and "leg" get offsets 0 and 4, in a block
// of 16 + 8 = 24 bytes.
void Mesh::setBoneMap(const Char8* const* names, const Byte* parents, Int count) {
  Free(boneMap);
  boneMapCount = 0;
  if (count <= 0) return;
  Int namesSize = 0;
  for (Int i = 0; i < count; i++) namesSize += Int(std::strlen(names[i])) + 1;
  boneMap = static_cast<Byte*>(Alloc(count * Int(sizeof(MeshBoneEntry)) + namesSize));
  MeshBoneEntry* e = reinterpret_cast<MeshBoneEntry*>(boneMap);
  Char8* text = reinterpret_cast<Char8*>(boneMap + count * Int(sizeof(MeshBoneEntry)));
  UInt ofs = 0;
  for (Int i = 0; i < count; i++) {
    e[i].parent = parents[i];
    e[i].nameOffset = ofs;
    const size_t len = std::strlen(names[i]) + 1;
    std::memcpy(text + ofs, names[i], len);
    ofs += UInt(len);
  }
  boneMapCount = count;
}

Mesh& Mesh::setSkeleton(Skeleton* skel) {
  skeleton = skel;
  // Without a skeleton, or with an empty one, only the link changes; the bone map and vertex
  // indexes stay for a later call.
  if (!skel || (!skel->bones.count && !skel->slots.count)) return *this;
  const Int bones = skel->bones.count;
  // The same names in the same order mean the vertex indexes already fit, so the geometry is left
  // alone.
  if (boneMapCount == bones) {
    Bool same = true;
    for (Int i = 0; i < bones && same; i++) same = Compare(boneName(i), skel->bones[i].name) == 0;
    if (same) return *this;
  }
  if (boneMapCount > 0) {
    _Memc<Byte> remap;
    remap.setCount(boneMapCount);
    const MeshBoneEntry* e = reinterpret_cast<const MeshBoneEntry*>(boneMap);
    for (Int i = 0; i < boneMapCount; i++) {
      Int to = skel->findBoneI(boneName(i));
      // A bone the skeleton lacks falls back to where its parent went, which is known only if the
      // parent comes earlier in the map. With old bones hip, leg, toe in a chain and new bones
      // root, hip, leg, the remap is 1, 2, 2: toe's vertices follow leg.
      if (to < 0) to = e[i].parent < i ? remap[e[i].parent] : BONE_NONE;
      remap[i] = Byte(to);
    }
    // The vertices of all LODs must be remapped before setBoneMap replaces the names that the old
    // indexes refer to.
    boneRemap(remap);
  }
  Mems<const Char8*> names;
  Mems<Byte> parents;
  names.setCount(bones);
  parents.setCount(bones);
  for (Int i = 0; i < bones; i++) names[i] = skel->bones[i].name, parents[i] = skel->bones[i].parent;
  setBoneMap(names.data, parents.data, bones);
  return *this;
}

// Rebuilds the block, since a name of another length shifts the offsets after it. Only the last
// bone of that name is renamed; indexes, vertices and the linked skeleton stay unchanged.
Bool Mesh::renameBone(const Char8* from, const Char8* to) {
  for (Int i = boneMapCount - 1; i >= 0; i--) {
    if (Compare(boneName(i), from) != 0) continue;
    Mems<const Char8*> names;
    Mems<Byte> parents;
    names.setCount(boneMapCount);
    parents.setCount(boneMapCount);
    const MeshBoneEntry* e = reinterpret_cast<const MeshBoneEntry*>(boneMap);
    for (Int j = 0; j < boneMapCount; j++) names[j] = j == i ? to : boneName(j), parents[j] = e[j].parent;
    Byte* old = boneMap;
    boneMap = nullptr;  // the names still point into the old block
    Int count = boneMapCount;
    setBoneMap(names.data, parents.data, count);
    // Freed only after setBoneMap has copied the names, so the new name may itself come from
    // boneName.
    Free(old);
    return true;
  }
  return false;
}

// lod returns a MeshLod reference, so each call reaches the MeshLod method and not the Mesh one of
// the same name. The loop variable l is visible to the argument: setShader and setMaterial pass it
// as the LOD number.
#define OE_LODS_BACKWARDS(call)                                    \
  for (Int l = lodCount() - 1; l >= 0; l--) lod(l).call;           \
  return *this

Mesh& Mesh::delBase() { OE_LODS_BACKWARDS(delBase()); }
Mesh& Mesh::exclude(UInt flag) { OE_LODS_BACKWARDS(exclude(flag)); }
Mesh& Mesh::retainOnly(UInt flag) { OE_LODS_BACKWARDS(retainOnly(flag)); }
Mesh& Mesh::setNormals() { OE_LODS_BACKWARDS(setNormals()); }
Mesh& Mesh::setAutoTanBin() { OE_LODS_BACKWARDS(setAutoTanBin()); }
Mesh& Mesh::setRender(Bool optimize) { OE_LODS_BACKWARDS(setRender(optimize)); }
Mesh& Mesh::setShader() { OE_LODS_BACKWARDS(setShader(l)); }
Mesh& Mesh::setMaterial(const MaterialPtr& material) { OE_LODS_BACKWARDS(setMaterial(material, l)); }
Mesh& Mesh::texScale(const Vec2& s, Byte uv) { OE_LODS_BACKWARDS(texScale(s, uv)); }
Mesh& Mesh::boneRemap(const _Memc<>& remap) { OE_LODS_BACKWARDS(boneRemap(remap)); }
Mesh& Mesh::afterLoad() { OE_LODS_BACKWARDS(afterLoad()); }
Mesh& Mesh::simplify(float normalCos, float posDistance, float normalDistance) {
  OE_LODS_BACKWARDS(simplify(normalCos, posDistance, normalDistance));
}
Mesh& Mesh::joinParts(Bool byMaterial, Bool byName) { OE_LODS_BACKWARDS(joinParts(byMaterial, byName)); }
Mesh& Mesh::orderByMaterials() { OE_LODS_BACKWARDS(orderByMaterials()); }

#undef OE_LODS_BACKWARDS

Mesh& Mesh::scale(const Vec& s) {
  for (Int l = lodCount() - 1; l >= 0; l--) lod(l).scale(s);
  Vec a = box.min * s, b = box.max * s;
  // A negative factor would turn the box inside out: keep minimum below maximum.
  box = Box(Vec(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)),
            Vec(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)));
  center *= s;
  return *this;
}

Mesh& Mesh::transform(const Matrix& matrix) {
  for (Int l = lodCount() - 1; l >= 0; l--) lod(l).transform(matrix);
  box *= matrix;
  center *= matrix;
  return *this;
}

Mesh& Mesh::mirrorX() {
  for (Int l = lodCount() - 1; l >= 0; l--) lod(l).mirrorX();
  // Negation makes the old maximum the new minimum: x from -1 to 3 becomes -3 to 1. The old
  // minimum is saved because the next line overwrites it.
  const float minX = box.min.x;
  box.min.x = -box.max.x;
  box.max.x = -minX;
  center.x = -center.x;
  return *this;
}

Mesh& Mesh::zUpToYUp() {
  for (Int l = lodCount() - 1; l >= 0; l--) lod(l).zUpToYUp();
  auto axes = [](const Vec& v) { return Vec(-v.x, v.z, -v.y); };
  center = axes(center);
  Vec a = axes(box.min), b = axes(box.max);
  // x and z are negated by the mapping, so their minimum and maximum trade places while y keeps
  // its order. A box from (0, 0, 0) to (1, 2, 3) becomes (-1, 0, -2) to (0, 3, 0).
  box = Box(Vec(b.x, a.y, b.z), Vec(a.x, b.y, a.z));
  return *this;
}

// ---- MeshGroup

MeshGroup& MeshGroup::del() {
  ResizeRecords(meshes, 0);
  meshes.del();
  box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  return *this;
}

void MeshGroup::setMeshes(Int n) { ResizeRecords(meshes, n); }

// The reference holds until the next change in the number of meshes, which may move the array.
Mesh& MeshGroup::addMesh() {
  setMeshes(meshes.count + 1);
  return meshes[meshes.count - 1];
}

void MeshGroup::swap(MeshGroup& other) {
  SwapRaw(box, other.box);
  SwapMems(meshes, other.meshes);
}

#define OE_MESHES_BACKWARDS(call)                                      \
  for (Int i = meshes.count - 1; i >= 0; i--) meshes[i].call;          \
  return *this

MeshGroup& MeshGroup::delBase() { OE_MESHES_BACKWARDS(delBase()); }
MeshGroup& MeshGroup::joinParts(Bool byMaterial, Bool byName) { OE_MESHES_BACKWARDS(joinParts(byMaterial, byName)); }
MeshGroup& MeshGroup::setRender() { OE_MESHES_BACKWARDS(setRender(true)); }
MeshGroup& MeshGroup::setShader() { OE_MESHES_BACKWARDS(setShader()); }
MeshGroup& MeshGroup::orderByMaterials() { OE_MESHES_BACKWARDS(orderByMaterials()); }

#undef OE_MESHES_BACKWARDS

// Joins the boxes stored in the meshes. Without setMeshBoxes these are taken as they are, so they
// must already match the geometry.
Bool MeshGroup::setBox(Bool setMeshBoxes) {
  if (setMeshBoxes)
    for (Int i = meshes.count - 1; i >= 0; i--) meshes[i].setBox();
  Bool found = false;
  for (Int i = meshes.count - 1; i >= 0; i--) {
    const Mesh& m = meshes[i];
    Bool geometry = false;
    for (Int p = 0; p < m.parts.count && !geometry; p++) geometry = m.parts[p].base.vtxs > 0 || m.parts[p].render.vtxs() > 0;
    // A mesh without vertices in LOD 0 has no meaningful box; including a zero box would stretch
    // the union to the origin.
    if (!geometry) continue;
    if (found) {
      box.include(m.box);
    } else {
      box = m.box;
      found = true;
    }
  }
  if (!found) box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  return found;
}

}  // namespace OE
