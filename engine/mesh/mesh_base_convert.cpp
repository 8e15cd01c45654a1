// Mesh bases built from other mesh objects.

#include "engine/app/gpu_buffer.h"
#include "engine/core/memory.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_base.h"
#include "platform/d3dx/d3dx9.h"

namespace OE {

namespace {

// Sizes the declaration array and bounds the loop that reads it; one slot more is allocated, so an
// end marker remains after this many elements.
constexpr Int MAX_DECL_ELEMENTS = 65;
// Physics bases keep positions and face indexes only, so normals, UVs and ids are dropped before
// the weld.
constexpr UInt PHYS_COMPONENTS = MESH_VTX_POSITION | MESH_TRI_INDEXES | MESH_QUAD_INDEXES;
constexpr float PHYS_WELD = 3.5e-5f;
constexpr Int MAX_ATTRIBUTE_RANGES = 256;

// Byte size of a declaration type, used to check that an element fits in the vertex. The default
// covers the 4-byte types, such as D3DCOLOR, UBYTE4N and SHORT2.
Int DeclTypeSize(Byte type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 4;
  }
}

// Copies one element of every vertex into a base array of size bytes per vertex.
void CopyElement(void* dest, Int size, const Byte* vertices, Int stride, Int offset, Int n) {
  Byte* d = static_cast<Byte*>(dest);
  for (Int i = 0; i < n; i++) CopyMem(d + i * size, vertices + i * stride + offset, size);
}

// Unpacks 4-byte normals or tangents. Rounding to 8 bits leaves lengths slightly off 1, hence the
// normalize. The fourth byte has no place in a Vec; createFromD3DX reads it separately as the
// binormal's sign.
void UnpackElement(Vec* dest, const Byte* vertices, Int stride, Int offset, Int n) {
  for (Int i = 0; i < n; i++) {
    dest[i] = UByte4ToNrm(vertices + i * stride + offset);
    dest[i].normalize();
  }
}

}  // namespace

// Maps declaration elements to component bits, creates the arrays for those bits, then copies
// vertices, indexes and part ids. A null mesh gives an empty base and true; every failure returns
// false with the base left empty.
Bool MeshBase::createFromD3DX(ID3DXMesh* mesh, Bool makeBinormals) {
  del();
  if (!mesh) return true;
  D3DVERTEXELEMENT9 decl[MAX_DECL_ELEMENTS + 1];
  // Every slot starts as an end marker, so the loop below stops even if GetDeclaration fills only
  // a few.
  for (D3DVERTEXELEMENT9& e : decl) e = D3DVERTEXELEMENT9 D3DDECL_END();
  if (FAILED(mesh->GetDeclaration(decl))) return false;
  Int n = Int(mesh->GetNumVertices());
  Int stride = Int(mesh->GetNumBytesPerVertex());
  if (n < 0 || stride < 0) return false;

  // Which element fills which component.
  const D3DVERTEXELEMENT9* source[32] = {};
  const D3DVERTEXELEMENT9* packedTangent = nullptr;
  Bool binormalPresent = false;
  for (Int i = 0; i < MAX_DECL_ELEMENTS && decl[i].Stream != 0xFF; i++) {
    const D3DVERTEXELEMENT9& e = decl[i];
    // An element reaching past the vertex cannot be read.
    if (e.Offset + DeclTypeSize(e.Type) > stride) return false;
    // The bit number is the component's position in the MESH_ flags; -1 leaves the element out.
    Int bit = -1;
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION: bit = e.UsageIndex == 0 ? 0 : e.UsageIndex == 1 ? 28 : -1; break;
      case D3DDECLUSAGE_BLENDWEIGHT: bit = 7; break;
      case D3DDECLUSAGE_BLENDINDICES: bit = 6; break;
      case D3DDECLUSAGE_NORMAL:
        // Other normal types are skipped, as the copy below handles just these two.
        if (e.Type == D3DDECLTYPE_FLOAT3 || e.Type == D3DDECLTYPE_UBYTE4N) bit = 1;
        break;
      case D3DDECLUSAGE_PSIZE: bit = 8; break;
      case D3DDECLUSAGE_TEXCOORD: bit = e.UsageIndex == 0 ? 4 : e.UsageIndex == 1 ? 5 : e.UsageIndex == 2 ? 31 : -1; break;
      case D3DDECLUSAGE_TANGENT:
        if (e.Type == D3DDECLTYPE_FLOAT3) bit = 2;
        if (e.Type == D3DDECLTYPE_UBYTE4N) {
          bit = 2;
          packedTangent = &e;
        }
        break;
      case D3DDECLUSAGE_BINORMAL:
        // Set for any type, so a binormal that can't be copied still prevents one from being
        // computed.
        binormalPresent = true;
        if (e.Type == D3DDECLTYPE_FLOAT3) bit = 3;
        break;
      case D3DDECLUSAGE_COLOR: bit = e.UsageIndex == 0 ? 27 : e.UsageIndex == 1 ? 29 : -1; break;
    }
    // When two elements map to the same bit, the later one wins.
    if (bit >= 0) source[bit] = &e;
  }
  // A later FLOAT3 tangent may have replaced the packed one, whose sign byte then no longer
  // belongs to the tangent in use.
  if (source[2] != packedTangent && packedTangent) packedTangent = nullptr;
  Bool addBinormals = packedTangent && !binormalPresent && source[1] && makeBinormals;
  UInt flags = 0;
  for (Int bit = 0; bit < 32; bit++)
    if (source[bit]) flags |= 1u << bit;
  if (addBinormals) flags |= MESH_VTX_BINORMAL;
  // Bone indexes without weights need a weight array too; it is filled with 1 after the copy.
  if (source[6] && !source[7]) flags |= MESH_VTX_BONE_WEIGHT;

  // The flags must be complete here, since the copy loop writes straight into the arrays this
  // creates.
  create(n, 0, 0, 0, flags);
  if (n > 0) {
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)) || !data) {
      del();
      return false;
    }
    const Byte* v = static_cast<const Byte*>(data);
    for (Int bit = 0; bit < 32; bit++) {
      const D3DVERTEXELEMENT9* e = source[bit];
      if (!e) continue;
      void* dest = MeshComponents::Array(*this, bit);
      if ((bit == 1 || bit == 2) && e->Type == D3DDECLTYPE_UBYTE4N)
        UnpackElement(static_cast<Vec*>(dest), v, stride, e->Offset, n);
      else
        CopyElement(dest, MeshComponents::ElementSize(bit), v, stride, e->Offset, n);
    }
    // Runs after the copy loop because it needs the unpacked normals and tangents, and before the
    // unlock because it still reads the sign byte.
    if (addBinormals)
      for (Int i = 0; i < n; i++) {
        // The fourth tangent byte holds the handedness: 0 to 127 gives -1, 128 to 255 gives +1.
        float sign = v[i * stride + packedTangent->Offset + 3] < 128 ? -1.0f : 1.0f;
        vtxBin[i] = Cross(vtxNrm[i], vtxTan[i]) * sign;
      }
    mesh->UnlockVertexBuffer();
    if (source[6] && !source[7])
      for (Int i = 0; i < n; i++) vtxBlend[i] = 1;
  }

  // Triangles, widened from 16-bit indexes.
  exclude(MESH_EDGE_ALL | MESH_TRI_ALL | MESH_QUAD_ALL);
  Int faces = Int(mesh->GetNumFaces());
  if (faces > 0) {
    // The count is set before include, which allocates the index array for it.
    tris = faces;
    include(MESH_TRI_INDEXES);
    void* data = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)) || !data) {
      del();
      return false;
    }
    // Two faces give 6 indexes: 24 bytes copied from a 32-bit buffer, or 6 values widened one by
    // one from a 16-bit one.
    Int count = faces * 3;
    UInt* dest = reinterpret_cast<UInt*>(triInd);
    if (mesh->GetOptions() & D3DXMESH_32BIT)
      CopyMem(dest, data, count * 4);
    else
      for (Int i = 0; i < count; i++) dest[i] = static_cast<const UShort*>(data)[i];
    mesh->UnlockIndexBuffer();
    // Indexes must name vertices of the mesh.
    for (Int i = 0; i < count; i++)
      if (dest[i] >= UInt(n)) {
        del();
        return false;
      }
  }

  // Attribute ranges become triangle part ids.
  DWORD ranges = 0;
  if (tris > 0 && SUCCEEDED(mesh->GetAttributeTable(nullptr, &ranges)) && ranges) {
    if (ranges > DWORD(MAX_ATTRIBUTE_RANGES)) ranges = MAX_ATTRIBUTE_RANGES;
    D3DXATTRIBUTERANGE table[MAX_ATTRIBUTE_RANGES];
    DWORD got = ranges;
    if (SUCCEEDED(mesh->GetAttributeTable(table, &got))) {
      if (got < ranges) ranges = got;
      // A single range with id 0 says nothing that needs storing, so no id array is made.
      if (ranges > 1 || table[0].AttribId != 0) {
        include(MESH_TRI_IDS);
        // Triangles outside every range keep id 0.
        ZeroMem(triId, tris * Int(sizeof(VecI2)));
        for (DWORD r = 0; r < ranges; r++) {
          Int id = Int(table[r].AttribId);
          // The second test stops a range that runs past the last triangle from writing beyond
          // triId.
          for (DWORD t = table[r].FaceStart; t < table[r].FaceStart + table[r].FaceCount && t < DWORD(tris); t++)
            triId[t] = VecI2(id, id);
        }
      }
    }
  }
  return true;
}

// ---- levels of detail

MeshBase& MeshBase::create(const MeshLod& lod, UInt flag, Bool setIds) {
  Mems<const MeshBase*> bases;
  bases.setCount(lod.parts.count);
  for (Int i = 0; i < bases.count; i++) bases[i] = &lod.parts[i].base;
  // This base may be one of the parts: join into a temporary.
  MeshBase joined;
  joined.create(bases.data, bases.count, flag, setIds);
  return swap(joined);
}

// Joins the parts not flagged MESH_PART_NO_PHYS, then welds the result. With no part excluded the
// LOD is joined directly; otherwise the remaining parts are first reduced to physics components in
// a temporary list.
MeshBase& MeshBase::createPhys(const MeshLod& lod) {
  Bool excluded = false;
  for (Int i = lod.parts.count - 1; i >= 0 && !excluded; i--) excluded = lod.parts[i].flags & MESH_PART_NO_PHYS;
  if (!excluded) {
    create(lod, PHYS_COMPONENTS, false);
  } else {
    Memb<MeshBase> list(8);
    for (Int i = lod.parts.count - 1; i >= 0; i--)
      if (!(lod.parts[i].flags & MESH_PART_NO_PHYS)) list.addNew()->create(lod.parts[i].base, PHYS_COMPONENTS);
    Mems<const MeshBase*> bases;
    bases.setCount(list.count);
    for (Int i = 0; i < list.count; i++) bases[i] = &list[i];
    MeshBase joined;
    // MESH_ALL adds nothing here, as the listed bases were already cut down to PHYS_COMPONENTS.
    joined.create(bases.data, bases.count, MESH_ALL, false);
    swap(joined);
  }
  return weldVtx(0, PHYS_WELD, true);
}

MeshBase& MeshBase::splitToLod(MeshLod& lod, UInt flag) {
  // This base may be one of the LOD's parts, which the LOD is about to replace.
  for (Int i = 0; i < lod.parts.count; i++)
    if (&lod.parts[i].base == this) {
      // The copy is a local and not a part of the LOD, so the nested call passes this check and
      // does the split.
      MeshBase copy(*this);
      copy.splitToLod(lod, flag);
      return *this;
    }
  // Part i receives the elements with id i, so a highest id of 3 makes 4 parts, including any for
  // ids not in use.
  const Int n = maxId() + 1;
  // Saved because create resets the LOD, and restored right after it.
  const float dist = lod.dist;
  lod.create(n);
  lod.dist = dist;
  Mems<Byte> edgeSelect, triSelect, quadSelect;
  edgeSelect.setCount(edges);
  triSelect.setCount(tris);
  quadSelect.setCount(quads);
  for (Int i = n - 1; i >= 0; i--)
    extractPartIdTo(edgeSelect.data, triSelect.data, quadSelect.data, i, lod.parts[i].base, flag);
  return *this;
}

MeshBase& MeshBase::copyToMesh(Mesh& mesh, UInt flag) {
  for (Int l = 0; l < mesh.lodCount(); l++)
    for (Int i = 0; i < mesh.lod(l).parts.count; i++)
      if (&mesh.lod(l).parts[i].base == this) {
        // Copied before mesh.del(), which would otherwise destroy the source geometry.
        MeshBase copy(*this);
        copy.copyToMesh(mesh, flag);
        return *this;
      }
  mesh.del();
  splitToLod(mesh, flag);
  // The box depends on the parts, so it is set after the split has filled them.
  mesh.setBox();
  return *this;
}

}  // namespace OE
