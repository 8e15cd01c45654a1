// The geometry record of mesh files ("MSHB" files hold one).

#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/mesh/index_pack.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

constexpr UInt MSHB_TAG = 0x4248534D;  // "MSHB"
constexpr UInt GEOMETRY_VERSION = 1;
constexpr Int MAX_ARRAY_BYTES = 0x7FFFFFFF;

// Component bits of the raw blocks in stored order, then the packed vertex-index arrays
// (width by the vertex count), then the face and edge references (always 32 bits).
const Byte RAW_ORDER[] = {0, 1, 2, 3, 28, 4, 5, 31, 6, 7, 8, 27, 29, 30, 12, 18, 24, 13, 19, 25, 14, 20, 26};
const Byte INDEX_ORDER[] = {10, 15, 21};
const Byte REFERENCE_ORDER[] = {11, 16, 22, 17, 23};

Int Count(const MeshBase& m, Int group) {
  switch (group) {
    case 0: return m.vtxs;
    case 1: return m.edges;
    case 2: return m.tris;
    default: return m.quads;
  }
}

// Values of one index array: its elements times the indexes per element.
Int Values(const MeshBase& m, Int bit) {
  return Count(m, MeshComponents::Group(bit)) * (MeshComponents::ElementSize(bit) / 4);
}

Bool Stored(UInt mask, Int bit) { return (mask & (1u << bit)) != 0; }

// Vertex indexes below the vertex count.
Bool IndexesValid(const UInt* v, Int n, Int vtxs) {
  for (Int i = 0; i < n; i++)
    if (v[i] >= UInt(vtxs)) return false;
  return true;
}

// Face references: -1, a triangle index, or a quad index with the quad bit.
Bool FacesValid(const UInt* v, Int n, Int tris, Int quads) {
  for (Int i = 0; i < n; i++) {
    UInt r = v[i];
    if (r == 0xFFFFFFFFu) continue;
    if (r & MESH_QUAD_BIT ? (r & ~MESH_QUAD_BIT) >= UInt(quads) : r >= UInt(tris)) return false;
  }
  return true;
}

Bool EdgesValid(const UInt* v, Int n, Int edges) {
  for (Int i = 0; i < n; i++)
    if (v[i] != 0xFFFFFFFFu && v[i] >= UInt(edges)) return false;
  return true;
}

// The counts must be backed by the stream: every group with elements stores at least one
// array of them, every array fits an allocation, and the stored blocks (packed indexes at
// their narrowest) fit in what the stream still holds.
Bool CountsFit(UInt mask, const UInt counts[4], ULong left) {
  ULong need = 0;
  Bool covered[4] = {counts[0] == 0, counts[1] == 0, counts[2] == 0, counts[3] == 0};
  for (Int bit = 0; bit < 32; bit++) {
    Int g = MeshComponents::Group(bit);
    ULong bytes = ULong(counts[g]) * ULong(MeshComponents::ElementSize(bit));
    Bool basic = (MESH_BASIC & (1u << bit)) != 0;
    if ((Stored(mask, bit) || basic) && bytes > ULong(MAX_ARRAY_BYTES)) return false;
    if (!Stored(mask, bit) || bit == 9) continue;
    covered[g] = covered[g] || counts[g] > 0;
    Bool packed = bit == 10 || bit == 11 || bit == 15 || bit == 16 || bit == 17 || (bit >= 21 && bit <= 23);
    need += packed ? 1 + bytes / 4 : bytes;
  }
  return covered[0] && covered[1] && covered[2] && covered[3] && need <= left;
}

}  // namespace

Bool MeshBase::saveData(File& f) const {
  UInt mask = flag() & ~MESH_VTX_FIRST_DUP;
  f.putVarUInt(GEOMETRY_VERSION);
  UInt head[5] = {mask, UInt(vtxs), UInt(edges), UInt(tris), UInt(quads)};
  Bool ok = f.put(head, 20);
  for (Byte bit : RAW_ORDER)
    if (ok && Stored(mask, bit)) {
      Int g = MeshComponents::Group(bit);
      ok = f.put(MeshComponents::Array(*this, bit), ArrayBytes(Count(*this, g), MeshComponents::ElementSize(bit)));
    }
  for (Byte bit : INDEX_ORDER)
    if (ok && Stored(mask, bit))
      ok = SaveIndexes(f, static_cast<const UInt*>(MeshComponents::Array(*this, bit)), Values(*this, bit), vtxs);
  for (Byte bit : REFERENCE_ORDER)
    if (ok && Stored(mask, bit))
      ok = SaveIndexes(f, static_cast<const UInt*>(MeshComponents::Array(*this, bit)), Values(*this, bit), 0);
  return ok;
}

Bool MeshBase::save(File& f) const {
  UInt tag = MSHB_TAG;
  return f.put(&tag, 4) && saveData(f);
}

Bool MeshBase::load(File& f) {
  del();
  UInt version = ~0u;
  if (f.atEnd()) return false;
  f.getVarUInt(version);
  if (version > 1) return false;
  if (version == 0 && !f.skip(1)) return false;
  UInt mask = 0, counts[4] = {};
  if (!f.get(&mask, 4) || !f.get(counts, 16)) return false;
  mask &= ~MESH_VTX_FIRST_DUP;
  if (!CountsFit(mask, counts, f.left())) return false;
  create(Int(counts[0]), Int(counts[1]), Int(counts[2]), Int(counts[3]), mask);
  // Arrays of the basic components that the record lacks hold zeros.
  for (Int bit = 0; bit < 32; bit++)
    if ((MESH_BASIC & ~mask) & (1u << bit))
      if (void* a = MeshComponents::Array(*this, bit))
        ZeroMem(a, ArrayBytes(Count(*this, MeshComponents::Group(bit)), MeshComponents::ElementSize(bit)));

  Bool ok = true;
  for (Byte bit : RAW_ORDER)
    if (ok && Stored(mask, bit)) {
      Int g = MeshComponents::Group(bit);
      ok = f.get(MeshComponents::Array(*this, bit), ArrayBytes(Count(*this, g), MeshComponents::ElementSize(bit)));
    }
  for (Byte bit : INDEX_ORDER)
    if (ok && Stored(mask, bit)) ok = LoadIndexes(f, static_cast<UInt*>(MeshComponents::Array(*this, bit)), Values(*this, bit));
  for (Byte bit : REFERENCE_ORDER)
    if (ok && Stored(mask, bit)) ok = LoadIndexes(f, static_cast<UInt*>(MeshComponents::Array(*this, bit)), Values(*this, bit));

  // Values that index other data must stay inside it.
  for (Byte bit : INDEX_ORDER)
    if (ok)
      if (const void* a = MeshComponents::Array(*this, bit)) ok = IndexesValid(static_cast<const UInt*>(a), Values(*this, bit), vtxs);
  if (ok && edgeAdjFace) ok = FacesValid(reinterpret_cast<const UInt*>(edgeAdjFace), edges * 2, tris, quads);
  if (ok && triAdjFace) ok = FacesValid(reinterpret_cast<const UInt*>(triAdjFace), tris * 3, tris, quads);
  if (ok && quadAdjFace) ok = FacesValid(reinterpret_cast<const UInt*>(quadAdjFace), quads * 4, tris, quads);
  if (ok && triAdjEdge) ok = EdgesValid(reinterpret_cast<const UInt*>(triAdjEdge), tris * 3, edges);
  if (ok && quadAdjEdge) ok = EdgesValid(reinterpret_cast<const UInt*>(quadAdjEdge), quads * 4, edges);
  if (!ok) {
    del();
    return false;
  }
  // Version 0 stored colours as blue, green, red, alpha.
  if (version == 0 && vtxColor)
    for (Int i = 0; i < vtxs; i++) {
      Byte r = vtxColor[i].r;
      vtxColor[i].r = vtxColor[i].b;
      vtxColor[i].b = r;
    }
  return true;
}

}  // namespace OE
