// The two caches of static area geometry: batched "SFBD" resources and "CLMS" mesh pieces.

#include "engine/mesh/area_res.h"

#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/lock.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/mesh/physics.h"
#include "engine/mesh/record_io.h"
#include "engine/mesh/skeleton.h"

namespace OE {

namespace {

constexpr UInt SFBD_TAG = 0x44424653;  // "SFBD"
constexpr UInt CLMS_TAG = 0x534D4C43;  // "CLMS"
constexpr ULong SFBD_MIN_GROUP = 9;    // version, value and part count
constexpr ULong SFBD_MIN_PART = 13;    // version, value, record count and an empty name
constexpr Byte TESS_ALLOWED = 1;

// Runtime shapes made from a resource: released through the runtime when it exists.
void ReleaseShapes(_Memc<PhysSdkMesh>& shapes) {
  // A resource without shapes returns before taking the lock, so emptying it never waits for
  // physics work.
  if (!shapes.count) return;
  SectionHold hold(Physics.lock);
  // Without a runtime there is nothing to release; the entries only go.
  shapes.clear();
}

// An empty stored name is valid and clears the material; false means the name itself could not be
// read.
Bool RequireMaterial(File& f, MaterialPtr& material, const Char* folder) {
  Str name;
  if (!ReadStr(f, name)) return false;
  if (name.length) {
    material.require(name, folder);
  } else {
    material.clear();
  }
  return true;
}

Bool LoadSfbd(void* r, Str name) { return static_cast<SfbdRes*>(r)->load(name); }
Bool LoadClms(void* r, Str name) { return static_cast<AreaMeshRes*>(r)->load(name); }

}  // namespace

OE_REGISTRY(5) Cache<SfbdRes> SfbdResCache(16, LoadSfbd);
OE_REGISTRY(5) Cache<AreaMeshRes> AreaMeshResCache(16, LoadClms);

// ---- batched resources

void SfbdPart::setShader(Int lod) {
  // The techniques are looked up from the material as it is now, so this must run again after the
  // material changes.
  for (Int m = 0; m < AREA_RENDER_MODES; m++)
    tech[m] = GetShaderTechMain(m, material, AREA_RES_FLAGS, lod, TESS_ALLOWED);
  forward = GetForwardSet(static_cast<const Material*>(material), AREA_RES_FLAGS, lod, TESS_ALLOWED);
}

// Counts go to zero along with the pointers, so a second call finds nothing to free. load relies
// on this: it starts with del and calls it again on failure.
SfbdRes& SfbdRes::del() {
  ReleaseShapes(sdkShapes);
  groups.del();
  Free(positions);
  Free(faces);
  positions = nullptr;
  faces = nullptr;
  vtxCount = faceCount = 0;
  return *this;
}

void SfbdRes::setShader() {
  // The group index serves as the level of detail: parts of group 0 get techniques for lod 0,
  // those of group 2 for lod 2.
  for (Int g = 0; g < groups.count; g++)
    for (Int p = 0; p < groups[g].parts.count; p++) groups[g].parts[p].setShader(g);
}

// Reads the tag, the shared positions and faces, then the groups with their parts. The file, each
// group and each part carry their own version, which must be 0. A failed read empties the
// resource, so no half-loaded state is left.
Bool SfbdRes::load(File& f, const Char* folder) {
  del();
  UInt tag = 0, version = 0, groupCount = 0;
  auto fail = [this] {
    del();
    return false;
  };
  if (!f.get(&tag, 4) || tag != SFBD_TAG || !ReadVar(f, version) || version != 0) return fail();
  // The counts are checked against the bytes left before allocating: 100 vertices and 50 faces
  // need 100 * 12 + 50 * 16 = 2000 bytes. Widening to ULong first keeps the products from
  // wrapping.
  if (!f.get(&vtxCount, 4) || !f.get(&faceCount, 4) ||
      ULong(vtxCount) * 12 + ULong(faceCount) * 16 > f.left())
    return fail();
  if (vtxCount) {
    positions = static_cast<Vec*>(Alloc(Int(vtxCount * 12)));
    if (!f.get(positions, Int(vtxCount * 12))) return fail();
  }
  if (faceCount) {
    faces = static_cast<UInt(*)[4]>(Alloc(Int(faceCount * 16)));
    if (!f.get(faces, Int(faceCount * 16))) return fail();
  }
  if (!ReadCount(f, groupCount, SFBD_MIN_GROUP)) return fail();
  groups.setCount(Int(groupCount));
  for (Int g = 0; g < groups.count; g++) {
    SfbdGroup& group = groups[g];
    UInt partCount = 0;
    if (!ReadVar(f, version) || version != 0 || !f.get(&group.value, 4) ||
        !ReadCount(f, partCount, SFBD_MIN_PART))
      return fail();
    group.parts.setCount(Int(partCount));
    for (Int p = 0; p < group.parts.count; p++) {
      SfbdPart& part = group.parts[p];
      UInt records = 0;
      if (!ReadVar(f, version) || version != 0 || !f.get(&part.value, 4) ||
          !ReadCount(f, records, SFBD_RECORD_SIZE))
        return fail();
      // Records stay raw bytes, so the array length is in bytes: 3 records give 3 * 36 = 108.
      part.records.setCount(Int(ULong(records) * SFBD_RECORD_SIZE));
      if (!f.get(part.records.data, part.records.count) || !part.vb.load(f) || !part.ib.load(f) ||
          !RequireMaterial(f, part.material, folder))
        return fail();
      part.setShader(0);
    }
  }
  setShader();
  return true;
}

Bool SfbdRes::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    del();
    return false;
  }
  Char folder[260];
  GetPath(name.data, folder);
  return load(f, folder);
}

// ---- mesh pieces

AreaMeshRes& AreaMeshRes::del() {
  ReleaseShapes(sdkShapes);
  base.del();
  render.del();
  material.clear();
  skeleton = nullptr;
  bones.del();
  names.del();
  for (Int m = 0; m < AREA_RENDER_MODES; m++) tech[m] = tech19[m] = nullptr;
  forward = forward19 = nullptr;
  return *this;
}

// Keeps one set for the flags of the render mesh and one for the fixed AREA_RES_FLAGS. It must run
// again whenever render.flags changes.
void AreaMeshRes::setShader() {
  const Material* m = material;
  for (Int mode = 0; mode < AREA_RENDER_MODES; mode++) {
    tech[mode] = GetShaderTechMain(mode, m, render.flags, 0, TESS_ALLOWED);
    tech19[mode] = GetShaderTechMain(mode, m, AREA_RES_FLAGS, 0, TESS_ALLOWED);
  }
  forward = GetForwardSet(m, render.flags, 0, TESS_ALLOWED);
  forward19 = GetForwardSet(m, AREA_RES_FLAGS, 0, TESS_ALLOWED);
}

// An offset outside the names block gives an empty string. The pointer leads into names, so it
// does not outlive a rebinding in setSkeleton or a del.
const Char8* AreaMeshRes::boneName(Int i) const {
  UInt o = bones[i].nameOffset;
  return o < UInt(names.count) ? names.data + o : "";
}

// When bone count and names match in order, just the pointer is stored; otherwise the mesh is
// renumbered to the skeleton's bones. Null leaves an earlier binding in place.
void AreaMeshRes::setSkeleton(Skeleton* s) {
  if (!s) return;
  Bool same = s->bones.count == bones.count;
  for (Int i = 0; i < bones.count && same; i++) same = Compare(boneName(i), s->bones[i].name, true) == 0;
  if (!same) {
    _Memc<Byte> remap;
    remap.setCount(bones.count);
    for (Int i = 0; i < bones.count; i++) {
      Int j = s->findBoneI(boneName(i));
      Byte parent = bones[i].parent;
      // A bone the skeleton lacks takes its parent's target, known already if the parent has a
      // lower index. With Hip (0) and Leg (1, parent 0), and a skeleton that has Hip at 3 but no
      // Leg, remap becomes 3, 3.
      remap[i] = j >= 0 ? Byte(j) : parent < i ? remap[parent] : BONE_NONE;
    }
    base.boneRemap(remap);
    // The remap was applied to base, so the render mesh is built again from it, keeping its packed
    // setting.
    render.create(base, base.flag(), false, render.packed());
    // The bone table becomes the skeleton's.
    Int bytes = 0;
    for (Int i = 0; i < s->bones.count; i++) bytes += Length(s->bones[i].name) + 1;
    // The old table is overwritten from here on, so the remap had to be finished first. Names keep
    // their zeros: Hip and Leg take 8 bytes, at offsets 0 and 4.
    bones.setCount(s->bones.count);
    names.setCount(bytes);
    Int at = 0;
    for (Int i = 0; i < bones.count; i++) {
      Int n = Length(s->bones[i].name) + 1;
      std::memcpy(names.data + at, s->bones[i].name, size_t(n));
      bones[i] = {s->bones[i].parent, UInt(at)};
      at += n;
    }
  }
  skeleton = s;
}

Bool AreaMeshRes::load(File& f, const Char* folder) {
  del();
  UInt version = 0;
  auto fail = [this] {
    del();
    return false;
  };
  if (!ReadVar(f, version) || version > 1 || !RequireMaterial(f, material, folder) ||
      !base.load(f) || !render.load(f))
    return fail();
  if (version == 1) {
    UInt count = 0, size = 0;
    if (!f.get(&count, 4)) return fail();
    if (count) {
      // A bone takes 5 bytes in the stream, so 10 bones with 60 bytes of names need 110 bytes
      // left. An empty names block is refused because its last byte is written below.
      if (!f.get(&size, 4) || ULong(count) * 5 + size > f.left() || !size) return fail();
      bones.setCount(Int(count));
      for (Int i = 0; i < bones.count; i++)
        if (!f.get(&bones[i].parent, 1) || !f.get(&bones[i].nameOffset, 4)) return fail();
      names.setCount(Int(size));
      if (!f.get(names.data, Int(size))) return fail();
      // The forced final zero means that an offset accepted by boneName leads to a terminated
      // string.
      names[names.count - 1] = 0;
    }
    Str skel;
    if (!ReadStr(f, skel)) return fail();
    if (skel.length) setSkeleton(SkeletonCache.require(skel, folder));
  }
  // This comes last because setSkeleton may have rebuilt render, whose flags select the
  // techniques.
  setShader();
  return true;
}

Bool AreaMeshRes::load(Str name) {
  File f;
  UInt tag = 0;
  // The tag is consumed here, while SfbdRes checks its tag in the stream overload.
  if (!f.openRead(name) || !f.get(&tag, 4) || tag != CLMS_TAG) {
    del();
    return false;
  }
  Char folder[260];
  GetPath(name.data, folder);
  return load(f, folder);
}

}  // namespace OE
