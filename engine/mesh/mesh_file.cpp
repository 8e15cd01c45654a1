// Mesh files: the mesh, LOD, part, render-data and group records, the single-record files,
// and the mesh cache.

#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"

namespace OE {

namespace {

// Tags are written as raw four-byte values, so on a little-endian machine the low byte 0x4D goes
// first and the file begins with the letters M, E, S, H.
constexpr UInt MESH_TAG = 0x4853454D;  // "MESH"
constexpr UInt MSHB_TAG = 0x4248534D;  // "MSHB"
constexpr UInt MSHR_TAG = 0x5248534D;  // "MSHR"
constexpr UInt MSHG_TAG = 0x4748534D;  // "MSHG"
constexpr UInt MSHL_TAG = 0x4C48534D;  // "MSHL"
constexpr UInt MESH_VERSION = 4;
constexpr UInt LOD_VERSION = 0;
constexpr UInt PART_VERSION = 3;
constexpr UShort GROUP_VERSION = 0;
// Fewest bytes any stored part, LOD or mesh record can take: counts read from a file must be
// backed by at least this much per element before anything is allocated.
constexpr ULong MIN_PART_BYTES = 32;
constexpr ULong MIN_MESH_BYTES = 32;
// These types go to and from the stream as raw memory, so a change in their size would change the
// file layout; the build stops instead.
static_assert(sizeof(Box) == 24 && sizeof(Vec) == 12 && sizeof(RenderSplit) == 268);

// Writes that remember the first failure.
struct Writer {
  File& f;
  // Once false it stays false and put writes nothing more, so a run of writes can be tested once
  // at its end.
  Bool ok = true;

  void put(const void* data, Int size) { ok = ok && f.put(data, size); }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 is stored as 0xAC
  // 0x02. Stopping the loop at four bytes leaves the last 4 bits of a 32-bit value for the fifth,
  // so b cannot overflow.
  void var(UInt v) {
    Byte b[5];
    Int n = 0;
    while (v >= 0x80 && n < 4) b[n++] = Byte(v | 0x80), v >>= 7;
    b[n++] = Byte(v);
    put(b, n);
  }
  // The string form: u32 length (bit 31 for 16-bit characters), then the characters.
  void string(const Char* t) {
    // A null string is stored like an empty one, as a length of 0 with no characters.
    Int n = t ? Length(t) : 0;
    Bool wide = false;
    // One character above 127 makes the whole string wide: "abc" is stored as 3 and 3 bytes, a
    // wide string of the same length as 0x80000003 and 6 bytes.
    for (Int i = 0; i < n && !wide; i++) wide = t[i] > 127;
    UInt head = UInt(n) | (wide ? 0x80000000u : 0u);
    put(&head, 4);
    if (wide) {
      put(t, n * 2);
      return;
    }
    // Narrowing goes through a fixed buffer, so no allocation is needed: 600 characters go out as
    // 256, 256 and 88.
    Byte piece[256];
    for (Int i = 0; i < n;) {
      Int c = n - i < 256 ? n - i : 256;
      for (Int k = 0; k < c; k++) piece[k] = Byte(t[i + k]);
      put(piece, c);
      i += c;
    }
  }
};

Bool GetVar(File& f, UInt& v) {
  // An exhausted stream is refused before the read, and v keeps the caller's value.
  if (f.atEnd()) return false;
  f.getVarUInt(v);
  return true;
}

// The string form, failing when the stream holds fewer characters than stored.
Bool GetString(File& f, Str& s) {
  // The length is peeked at and checked against what is left, then the position goes back four
  // bytes because getString reads the length itself.
  UInt stored = 0;
  if (!f.get(&stored, 4)) return false;
  ULong bytes = ULong(stored & 0x7FFFFFFFu) * (stored & 0x80000000u ? 2 : 1);
  if (bytes > f.left() || !f.seek(Long(f.pos) - 4)) return false;
  f.getString(s);
  return true;
}

// The old form: u32 length L, then L 8-bit characters and a terminator.
Bool GetStringOld(File& f, Str& s) {
  UInt stored = 0;
  // The extra 1 is the terminator, added after widening so that a stored 0xFFFFFFFF does not wrap
  // to 0.
  if (!f.get(&stored, 4) || ULong(stored) + 1 > f.left() || !f.seek(Long(f.pos) - 4)) return false;
  s = Str(f.getStringOldNarrow());
  return true;
}

// A 16-byte name of older parts: up to its first 0, at most 16 characters.
Bool GetName16(File& f, char (&name)[32]) {
  // 32 bytes are cleared but 16 read, so a name that fills all 16 is still terminated.
  std::memset(name, 0, sizeof(name));
  return f.get(name, 16);
}

void RequireMaterial(MaterialPtr& slot, const Str& name, const Char* path) {
  // An empty name leaves the slot as it is and asks nothing of the cache.
  if (name.length) slot.require(name, path);
}

// Every index of the buffer below the vertex count.
Bool IndexesInside(IndBuf& ib, Int vtxs) {
  if (!ib.indCount) return true;
  const void* p = ib.lock(BUF_LOCK_READ);
  if (!p) return false;
  Bool ok = true;
  if (ib.bit16) {
    const UShort* v = static_cast<const UShort*>(p);
    for (Int i = 0; i < ib.indCount && ok; i++) ok = v[i] < vtxs;
  } else {
    // 32-bit indexes are compared as unsigned; read as signed, 0xFFFFFFFF would be -1 and pass the
    // test.
    const UInt* v = static_cast<const UInt*>(p);
    for (Int i = 0; i < ib.indCount && ok; i++) ok = v[i] < UInt(vtxs);
  }
  ib.unlock();
  return ok;
}

// Split parts cover the buffers exactly, each with at most 256 bones.
Bool SplitsValid(const MeshRender& r) {
  // The sums are kept in Long, so that large counts in several parts do not overflow an Int.
  Long vtxs = 0, tris = 0;
  for (Int i = 0; i < r.splits; i++) {
    const RenderSplit& s = r.split[i];
    if (s.vtxs < 0 || s.tris < 0 || s.boneCount < 0 || s.boneCount > 256) return false;
    vtxs += s.vtxs;
    tris += s.tris;
  }
  // A record without split parts is valid. Otherwise the totals must match: parts of 100 and 50
  // vertices need a buffer of exactly 150.
  return !r.splits || (vtxs == r.vb.vtxCount && tris == r.tris);
}

// Bytes 0 and 2 of every vertex colour exchanged (older records stored them the other way).
void ExchangeColors(MeshRender& r) {
  const Int ofs = r.vtxOfs(MESH_VTX_COLOR);
  // A negative offset means the layout has no colour, so there is nothing to exchange.
  if (ofs < 0 || !r.vb.vtxCount) return;
  Byte* v = r.vb.lock(BUF_LOCK_READ | BUF_LOCK_WRITE);
  if (!v) return;
  for (Int i = 0; i < r.vb.vtxCount; i++) {
    // Colour bytes 11 22 33 44 become 33 22 11 44.
    Byte* c = v + Long(i) * r.vb.vtxSize + ofs;
    Byte t = c[0];
    c[0] = c[2];
    c[2] = t;
  }
  r.vb.unlock();
}

Bool ReadSplits(File& f, MeshRender& r, UInt count) {
  // The size is checked before the allocation, so a false count cannot ask for memory the stream
  // does not back: 10 parts need 2680 bytes.
  if (ULong(count) * sizeof(RenderSplit) > f.left()) return false;
  r.allocSplitParts(Int(count));
  return !count || f.get(r.split, Int(count * sizeof(RenderSplit)));
}

}  // namespace

// ---- render records

Bool MeshRender::save(File& f) {
  // The tag marks a stand-alone record; MeshPart::saveData calls the render record's saveData
  // directly, so no tag precedes it there.
  UInt tag = MSHR_TAG;
  return f.put(&tag, 4) && saveData(f);
}

Bool MeshRender::load(File& f) {
  // Reading starts at the version; when a tag precedes the record, the caller has consumed it.
  // Clearing first means that a refused version leaves an empty object.
  del();
  UInt version = 0;
  if (!GetVar(f, version) || version > MESH_RENDER_VERSION) return false;
  Bool ok = true;
  if (version >= 2) {
    if (!vb.load(f) || !ib.load(f)) {
      del();
      return false;
    }
    // With both buffers empty the record ends here: no flags, storage or split count follow.
    if (!vb.vtxCount && !ib.indCount) return true;
    Byte a = 0, b = 0;
    UInt count = 0;
    ok = f.get(&a, 1) && (version != 3 || f.get(&b, 1)) && f.get(&flags, 4) && f.get(&count, 4);
    // Version 4 stores the storage bits as they are. Version 3 has one byte for packed and one
    // that picks signed or local bones; version 2 has the packed byte alone and implies local
    // bones. So version 3 with a = 1 and b = 0 gives RENDER_LOCAL_BONES | RENDER_PACKED.
    storage = version == 4 ? a : version == 3 ? (b ? RENDER_SIGNED : RENDER_LOCAL_BONES) | (a ? RENDER_PACKED : 0u)
                                              : RENDER_LOCAL_BONES | (a ? RENDER_PACKED : 0u);
    ok = ok && ReadSplits(f, *this, count);
    // The triangle count is derived from the index count, and must be set before SplitsValid
    // compares against it.
    tris = ib.indCount / 3;
    // Vertices are addressed by the layout in flags, so a different stored stride would put the
    // offsets in the wrong places.
    ok = ok && vb.vtxSize == VtxSize(flags, packed()) && SplitsValid(*this) && IndexesInside(ib, vb.vtxCount);
    if (ok) {
      convertOldStorage();
      decl = GetVtxDecl(flags, packed());
      ok = decl != nullptr;
    }
    if (ok && version < 4) ExchangeColors(*this);
  } else {
    UInt counts[2] = {};
    // Version 0 has one more byte ahead of the vertex and triangle counts.
    ok = (version != 0 || f.skip(1)) && f.get(counts, 8);
    // A zero count ends the record: the load succeeds with an empty object, while a failed read
    // reports failure.
    if (!ok || !counts[0] || !counts[1]) {
      if (!ok) del();
      return ok;
    }
    Byte c = 0;
    Int vtxSize = 0, triBytes = 0, count = 0;
    UInt layout = 0;
    // Only version 1 stores a split count here; for version 0 it stays 0. A nonzero c means 32-bit
    // indexes, so a triangle takes 12 bytes instead of 6.
    ok = f.get(&c, 1) && f.get(&vtxSize, 4) && f.get(&triBytes, 4) && (version != 1 || f.get(&count, 4)) &&
         f.get(&layout, 4);
    // The stored sizes must match the layout and the index width, and the stream must hold
    // the split parts and both buffers.
    ok = ok && count >= 0 && vtxSize == VtxSize(layout, false) && triBytes == (c ? 12 : 6) &&
         ULong(count) * sizeof(RenderSplit) + ULong(counts[0]) * ULong(vtxSize) + ULong(counts[1]) * ULong(triBytes) <=
             f.left() &&
         ULong(counts[0]) * ULong(vtxSize) <= 0x7FFFFFFFu && ULong(counts[1]) * ULong(triBytes) <= 0x7FFFFFFFu;
    if (ok) {
      decl = GetVtxDecl(layout, false);
      // Six or more bytes per triangle were held to 0x7FFFFFFF above, so three indexes per
      // triangle still fit in an Int.
      ok = decl && vb.create(vtxSize, Int(counts[0]), false) && ib.create(Int(counts[1] * 3), c == 0, false);
    }
    if (ok) {
      storage = version == 1 ? UInt(RENDER_LOCAL_BONES) : 0u;
      tris = Int(counts[1]);
      flags = layout;
      // The split parts lie before the vertex and index data in the stream, so they must be read
      // first.
      ok = version != 1 || ReadSplits(f, *this, UInt(count));
    }
    if (ok) {
      // Each buffer that was locked is unlocked even if its read failed, and the index buffer is
      // not locked after a failed vertex read.
      Byte* v = vb.lock(BUF_LOCK_WRITE);
      ok = v && f.get(v, vtxSize * Int(counts[0]));
      if (v) vb.unlock();
      void* ind = ok ? ib.lock(BUF_LOCK_WRITE) : nullptr;
      ok = ok && ind && f.get(ind, triBytes * Int(counts[1]));
      if (ind) ib.unlock();
    }
    ok = ok && SplitsValid(*this) && IndexesInside(ib, vb.vtxCount);
    if (ok) {
      ExchangeColors(*this);
      // Old layouts end in the current one.
      MeshBase temp;
      temp.create(*this);
      ok = create(temp, MESH_ALL, false, true);
    }
  }
  if (!ok) del();
  return ok;
}

// ---- part records

namespace {
// Geometry and render records after the part's head; then the multi-material entry and the
// techniques for LOD 0.
Bool LoadBody(MeshPart& p, File& f) {
  // The order matches MeshPart::saveData: geometry first, then render data.
  if (!p.base.load(f) || !p.render.load(f)) return false;
  p.setMultiMaterial();
  p.setShader(0);
  return true;
}
}  // namespace

Bool MeshPart::saveData(File& f, const Char* path) const {
  Writer w{f};
  w.var(PART_VERSION);
  w.put(name, 32);
  // The first byte is a filler that loadData skips; the second is the part's flags.
  const Byte head[2] = {0, flags};
  w.put(head, 2);
  w.put(&drawParam, 4);
  // An empty slot is stored as an empty string, which RequireMaterial later leaves unset, so slots
  // keep their positions.
  for (const MaterialPtr& m : materials) w.string(m ? MaterialCache.name(m, path) : nullptr);
  return w.ok && base.saveData(f) && const_cast<MeshRender&>(render).saveData(f);
}

Bool MeshPart::loadData(File& f, const Char* path) {
  del();
  UInt version = 0;
  if (!GetVar(f, version) || version > PART_VERSION) return false;
  Bool ok;
  // Between flags and materials, version 3 has drawParam; version 2 has a skipped byte, drawParam
  // and 20 skipped bytes; versions 1 and 0 have just the 20. Version 0 also has 16-byte part names
  // and the old string form.
  if (version == 0) {
    ok = GetName16(f, name) && f.skip(1) && f.get(&flags, 1) && f.skip(20);
  } else {
    ok = f.get(name, 32) && f.skip(1) && f.get(&flags, 1);
    name[31] = 0;  // the field is copied whole: keep it terminated
    if (version == 3) ok = ok && f.get(&drawParam, 4);
    if (version == 2) ok = ok && f.skip(1) && f.get(&drawParam, 4) && f.skip(20);
    if (version == 1) ok = ok && f.skip(20);
  }
  for (Int i = 0; i < 4 && ok; i++) {
    Str n;
    ok = version == 0 ? GetStringOld(f, n) : GetString(f, n);
    if (ok) RequireMaterial(materials[i], n, path);
  }
  // A failed part is not cleared here; the LOD or mesh that is loading it clears all its parts.
  return ok && LoadBody(*this, f);
}

Bool MeshPart::loadOld(File& f, const Char* path) {
  del();
  // This form has no version number. It is laid out like version 0 without the 20 skipped bytes.
  Bool ok = GetName16(f, name) && f.skip(1) && f.get(&flags, 1);
  for (Int i = 0; i < 4 && ok; i++) {
    Str n;
    ok = GetStringOld(f, n);
    if (ok) RequireMaterial(materials[i], n, path);
  }
  return ok && LoadBody(*this, f);
}

Bool MeshPart::loadOldest(File& f) {
  del();
  // 80 bytes are read into 81 cleared ones, so the name is terminated even when it fills the
  // field.
  char material[81] = {};
  Bool ok = GetName16(f, name) && f.skip(1) && f.get(&flags, 1) && f.get(material, 80);
  // This form names one material, which goes into the first slot and is required without a path.
  if (ok) RequireMaterial(materials[0], Str(material), nullptr);
  return ok && LoadBody(*this, f);
}

// ---- LOD records

Bool MeshLod::saveData(File& f, const Char* path) const {
  Writer w{f};
  w.var(LOD_VERSION);
  UInt count = UInt(parts.count);
  w.put(&count, 4);
  w.put(&dist, 4);
  for (Int i = 0; i < parts.count && w.ok; i++) w.ok = parts[i].saveData(f, path);
  return w.ok;
}

Bool MeshLod::loadData(File& f, const Char* path) {
  UInt version = 0, count = 0;
  // A million parts would need 32,000,000 bytes left in the stream; a smaller stream is refused
  // before create allocates.
  Bool ok = GetVar(f, version) && version == LOD_VERSION && f.get(&count, 4) &&
            ULong(count) * MIN_PART_BYTES <= f.left();
  if (ok) {
    create(Int(count));
    ok = f.get(&dist, 4);
  }
  for (Int i = 0; i < parts.count && ok; i++) ok = parts[i].loadData(f, path);
  if (!ok) del();
  return ok;
}

Bool MeshLod::loadOld(File& f, const Char* path) {
  // The old form has neither a version nor a distance, just the count and parts in the loadOld
  // form.
  UInt count = 0;
  Bool ok = f.get(&count, 4) && ULong(count) * MIN_PART_BYTES <= f.left();
  if (ok) create(Int(count));
  for (Int i = 0; i < parts.count && ok; i++) ok = parts[i].loadOld(f, path);
  if (!ok) del();
  return ok;
}

// ---- mesh records

Bool Mesh::saveData(File& f, const Char* path) const {
  if (lods.count > 255) return false;  // the count is stored in one byte
  Writer w{f};
  w.var(MESH_VERSION);
  w.put(&box, 24);
  w.put(&center, 12);
  // The byte counts the LODs beyond the first: a mesh with three stores 2, and loadData passes 2 +
  // 1 to setLods.
  const Byte further = Byte(lods.count);
  w.put(&further, 1);
  for (Int l = 0; l < lodCount() && w.ok; l++) w.ok = lod(l).saveData(f, path);
  const UInt count = boneMap ? UInt(boneMapCount) : 0;
  w.put(&count, 4);
  if (count) {
    const MeshBoneEntry* e = reinterpret_cast<const MeshBoneEntry*>(boneMap);
    const Char8* last = boneName(boneMapCount - 1);
    // The size of the name block comes from its last name, so names must lie in entry order. For
    // "hip" and "knee" at offsets 0 and 4 it is 4 + 4 + 1 = 9.
    const UInt namesSize = e[boneMapCount - 1].nameOffset + UInt(std::strlen(last)) + 1;
    w.put(&namesSize, 4);
    // Entries are written field by field, 5 bytes each, whatever the size of MeshBoneEntry in
    // memory; loadData counts on those 5 bytes.
    for (Int i = 0; i < boneMapCount; i++) {
      w.put(&e[i].parent, 1);
      w.put(&e[i].nameOffset, 4);
    }
    // The names follow the entry array inside the same block.
    w.put(boneMap + boneMapCount * Int(sizeof(MeshBoneEntry)), Int(namesSize));
  }
  w.string(skeleton ? SkeletonCache.name(skeleton, path) : nullptr);
  return w.ok;
}

Bool Mesh::save(File& f, const Char* path) const {
  UInt tag = MESH_TAG;
  return f.put(&tag, 4) && saveData(f, path);
}

Bool Mesh::save(Str name) const {
  // Tested before the file is opened, so a mesh that cannot be stored does not start a
  // replacement.
  if (lods.count > 255) return false;
  Char path[260];
  GetPath(name.data, path);
  FileReplace out;
  if (!out.open(name)) return false;
  // commit is called after a failed save too, with that result as its argument.
  return out.commit(save(out.file, path));
}

Bool Mesh::loadData(File& f, const Char* path) {
  del();
  UInt version = 0;
  if (!GetVar(f, version) || version > MESH_VERSION) return false;
  Byte further = 0;
  UInt oldestParts = 0;
  // Versions 0 to 2 have one byte between the version and the rest; version 0 then stores its part
  // count ahead of the box.
  Bool ok = version >= 3 || f.skip(1);
  if (version == 0) ok = ok && f.get(&oldestParts, 4);
  ok = ok && f.get(&box, 24);
  if (version >= 3) ok = ok && f.get(&center, 12);
  if (version >= 1) ok = ok && f.get(&further, 1);
  // Older records have no centre, so it is taken from the box just read.
  if (version <= 2) center = box.center();
  // In version 0 further is still 0, which gives a single LOD.
  if (ok) setLods(further + 1);
  if (version == 0) {
    ok = ok && ULong(oldestParts) * MIN_PART_BYTES <= f.left();
    if (ok) setParts(Int(oldestParts));
    for (Int i = 0; i < parts.count && ok; i++) ok = parts[i].loadOldest(f);
  } else {
    for (Int l = 0; l < lodCount() && ok; l++) ok = version == 1 ? lod(l).loadOld(f, path) : lod(l).loadData(f, path);
  }
  // Bone map and skeleton name exist from version 4 on; older records end with their LODs.
  if (ok && version == 4) {
    UInt count = 0, namesSize = 0;
    ok = f.get(&count, 4);
    if (ok && count) {
      // A stored entry is 5 bytes, one for the parent and four for the offset. The name block must
      // not be empty because its last byte is tested below.
      ok = f.get(&namesSize, 4) && ULong(count) * 5 + namesSize <= f.left() && namesSize > 0;
      if (ok) {
        const Int entries = Int(count) * Int(sizeof(MeshBoneEntry));
        // One block holds the entries and then the names, the layout that saveData writes from.
        boneMap = static_cast<Byte*>(Alloc(entries + Int(namesSize)));
        MeshBoneEntry* e = reinterpret_cast<MeshBoneEntry*>(boneMap);
        boneMapCount = Int(count);
        for (Int i = 0; i < boneMapCount && ok; i++) {
          // Two fields come from the file; the others need their defaults because the block is raw
          // memory.
          e[i] = MeshBoneEntry{};
          ok = f.get(&e[i].parent, 1) && f.get(&e[i].nameOffset, 4) && e[i].nameOffset < namesSize;
        }
        // Every name ends inside the block: the block ends with a terminator.
        ok = ok && f.get(boneMap + entries, Int(namesSize)) && boneMap[entries + Int(namesSize) - 1] == 0;
      }
    }
    Str skel;
    ok = ok && GetString(f, skel);
    if (ok && skel.length) setSkeleton(SkeletonCache.require(skel, path, false));
  }
  if (!ok) {
    del();
    return false;
  }
  // LoadBody chose techniques for LOD 0 in each part, so a mesh with more LODs has to choose them
  // again.
  if (lodCount() > 1) setShader();
  return true;
}

Bool Mesh::load(File& f, const Char* path) {
  UInt tag = 0;
  Bool ok = f.get(&tag, 4);
  if (ok) switch (tag) {
      case MESH_TAG: ok = loadData(f, path); break;
      case MSHB_TAG:
        // A lone geometry or render record becomes a mesh with one part that holds it.
        create(1);
        ok = parts[0].base.load(f);
        break;
      case MSHR_TAG:
        create(1);
        ok = parts[0].render.load(f);
        break;
      case MSHL_TAG:
        del();
        // The qualified call reads the record into the mesh's own first LOD; a plain loadData
        // would expect a mesh record.
        ok = MeshLod::loadData(f, path);
        break;
      case MSHG_TAG: {
        MeshGroup group;
        ok = group.loadData(f, path);
        // The group is temporary: its meshes are combined into this one.
        if (ok) create(group, MESH_ALL);
        break;
      }
      default: ok = false;
    }
  if (!ok) {
    del();
    return false;
  }
  // These three records carry no box, unlike a mesh record, so it is computed from what was
  // loaded.
  if (tag == MSHB_TAG || tag == MSHR_TAG || tag == MSHL_TAG) setBox();
  return true;
}

Bool Mesh::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    // A file that cannot be opened also empties the mesh, as a failed read does.
    del();
    return false;
  }
  Char path[260];
  GetPath(name.data, path);
  return load(f, path);
}

// ---- group records

Bool MeshGroup::saveData(File& f, const Char* path) const {
  Writer w{f};
  // The group version is a fixed two-byte value, unlike the variable-length versions of the other
  // records.
  const UShort version = GROUP_VERSION;
  const UInt count = UInt(meshes.count);
  w.put(&version, 2);
  w.put(&count, 4);
  w.put(&box, 24);
  for (Int i = 0; i < meshes.count && w.ok; i++) w.ok = meshes[i].saveData(f, path);
  return w.ok;
}

Bool MeshGroup::save(File& f, const Char* path) const {
  UInt tag = MSHG_TAG;
  return f.put(&tag, 4) && saveData(f, path);
}

Bool MeshGroup::loadData(File& f, const Char* path) {
  del();
  UShort version = 0;
  UInt count = 0;
  Bool ok = f.get(&version, 2) && version == GROUP_VERSION && f.get(&count, 4) &&
            ULong(count) * MIN_MESH_BYTES <= f.left();
  if (ok) {
    setMeshes(Int(count));
    ok = f.get(&box, 24);
  }
  for (Int i = 0; i < meshes.count && ok; i++) ok = meshes[i].loadData(f, path);
  if (!ok) del();
  return ok;
}

Bool MeshGroup::load(File& f, const Char* path) {
  UInt tag = 0;
  Bool ok = f.get(&tag, 4);
  if (ok && tag == MSHG_TAG) return loadData(f, path);
  del();
  if (!ok || tag != MESH_TAG) return false;
  // A file with a single mesh is accepted as a group of one, which takes over that mesh's box.
  Mesh& m = addMesh();
  ok = m.loadData(f, path);
  if (!ok) {
    del();
    return false;
  }
  box = m.box;
  return true;
}

Bool MeshGroup::loadAdd(File& f, const Char* path) {
  if (!meshes.count) return load(f, path);
  MeshGroup add;
  // Loading into a separate group leaves this one unchanged if the file fails.
  if (!add.load(f, path)) return false;
  box.include(add.box);
  // The added meshes move over as raw bytes.
  const Int old = meshes.count;
  meshes.setCount(old + add.meshes.count);
  std::memcpy(static_cast<void*>(meshes.data + old), add.meshes.data, sizeof(Mesh) * size_t(add.meshes.count));
  // After the copy both arrays hold the same pointers, so this must give up the array without
  // destroying its meshes, which now belong to this group.
  add.meshes.del();
  return true;
}

// ---- the mesh cache

namespace {
Bool LoadMesh(void* resource, Str name) { return static_cast<Mesh*>(resource)->load(name); }
}  // namespace

OE_REGISTRY(4) Cache<Mesh> MeshCache(64, LoadMesh);

void ClearMeshCache() { MeshCache.del(); }

MeshPtr::MeshPtr(Mesh* m) : mesh(m) {
  if (mesh) MeshCache.incRef(mesh);
}

MeshPtr& MeshPtr::operator=(Mesh* m) {
  // Without this test, assigning the same mesh would release its reference before taking it again.
  if (m == mesh) return *this;
  clear();
  mesh = m;
  if (mesh) MeshCache.incRef(mesh);
  return *this;
}

MeshPtr& MeshPtr::require(Str name, const Char* path) {
  clear();
  // No incRef follows although clear will call decRef, so the count relies on the reference that
  // require takes.
  mesh = MeshCache.require(name, path, true);
  return *this;
}

MeshPtr& MeshPtr::clear() {
  if (mesh) MeshCache.decRef(mesh);
  // Resetting the pointer makes a second clear harmless to the count.
  mesh = nullptr;
  return *this;
}

}  // namespace OE
