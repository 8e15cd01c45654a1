/*
 * Builds vertex and index buffers from mesh geometry, reorders them for the vertex cache, draws
 * them, edits them in place and turns them back into geometry. Vertex bytes are reached through
 * offsets looked up in the vertex declaration, so the component flags and the packed bit decide
 * where each value sits. Skinned meshes with bone indexes of 60 or more are cut into parts that
 * follow one another in both buffers, each with a table from local to global bones. Optimizing,
 * drawing and reading back rely on that consecutive order and on correct part counts.
 */
#include "engine/mesh/mesh_render.h"

#include <vector>

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/graphics/shader_tech.h"
#include "engine/render/object_matrices.h"
#include "platform/d3dx/d3dx9.h"

namespace OE {

namespace {

// The declaration element a component is stored in: usage and usage index.
bool ElementOf(UInt component, Bool packed, BYTE& usage, BYTE& index) {
  index = 0;
  switch (component) {
    case MESH_VTX_POSITION: usage = D3DDECLUSAGE_POSITION; return true;
    case MESH_VTX_NORMAL: usage = D3DDECLUSAGE_NORMAL; return true;
    case MESH_VTX_TANGENT: usage = D3DDECLUSAGE_TANGENT; return true;
    // Packed vertices keep tangent and binormal together in one four-byte element, so a packed
    // binormal resolves to the tangent element.
    case MESH_VTX_BINORMAL: usage = packed ? D3DDECLUSAGE_TANGENT : D3DDECLUSAGE_BINORMAL; return true;
    case MESH_VTX_ALT_POSITION: usage = D3DDECLUSAGE_POSITION, index = 1; return true;
    case MESH_VTX_UV0: usage = D3DDECLUSAGE_TEXCOORD; return true;
    case MESH_VTX_UV1: usage = D3DDECLUSAGE_TEXCOORD, index = 1; return true;
    case MESH_VTX_UV2: usage = D3DDECLUSAGE_TEXCOORD, index = 2; return true;
    case MESH_VTX_BONE_INDEXES: usage = D3DDECLUSAGE_BLENDINDICES; return true;
    case MESH_VTX_BONE_WEIGHT: usage = D3DDECLUSAGE_BLENDWEIGHT; return true;
    case MESH_VTX_POINT_SIZE: usage = D3DDECLUSAGE_PSIZE; return true;
    case MESH_VTX_MAT_WEIGHTS: usage = D3DDECLUSAGE_COLOR; return true;
    case MESH_VTX_COLOR: usage = D3DDECLUSAGE_COLOR, index = 1; return true;
  }
  return false;
}

// The byte offsets of every vertex component of a layout (-1 when absent).
struct Layout {
  Int pos, nrm, tan, bin, pos2, tex0, tex1, tex2, bone, blend, size, material, color;

  Layout(const MeshRender& r) {
    pos = r.vtxOfs(MESH_VTX_POSITION), nrm = r.vtxOfs(MESH_VTX_NORMAL), tan = r.vtxOfs(MESH_VTX_TANGENT);
    bin = r.vtxOfs(MESH_VTX_BINORMAL), pos2 = r.vtxOfs(MESH_VTX_ALT_POSITION), tex0 = r.vtxOfs(MESH_VTX_UV0);
    tex1 = r.vtxOfs(MESH_VTX_UV1), tex2 = r.vtxOfs(MESH_VTX_UV2), bone = r.vtxOfs(MESH_VTX_BONE_INDEXES);
    blend = r.vtxOfs(MESH_VTX_BONE_WEIGHT), size = r.vtxOfs(MESH_VTX_POINT_SIZE);
    material = r.vtxOfs(MESH_VTX_MAT_WEIGHTS), color = r.vtxOfs(MESH_VTX_COLOR);
  }
};

template <typename T>
void Put(Byte* v, Int ofs, const T* src, Int i) {
  // An absent component (offset -1) or a null source is skipped, so callers can list every
  // component without testing. T must be as large as the stored element.
  if (ofs >= 0 && src) CopyMem(v + ofs, &src[i], Int(sizeof(T)));
}

template <typename T>
void Get(const Byte* v, Int ofs, T* dest, Int i) {
  if (ofs >= 0 && dest) CopyMem(&dest[i], v + ofs, Int(sizeof(T)));
}

}  // namespace

// ---- split parts

SplitPart::SplitPart() : taken(0), tempCount(0), temp{} { ZeroMem(takenFlag, Int(sizeof(takenFlag))); }

// Builds the list afresh without changing taken or takenFlag, so a part that refuses a face stays
// as it was. With 58 bones taken, a face bringing 3 new ones gives 61 and is refused, while 2 new
// ones give 60 and fit.
Bool SplitPart::addTemp(const ByteVec4* bones, Int n) {
  tempCount = 0;
  for (Int i = n - 1; i >= 0; i--)
    for (Byte b : {bones[i].x, bones[i].y}) {
      if (takenFlag[b]) continue;
      Bool listed = false;
      for (Int t = 0; t < tempCount; t++) listed |= temp[t] == b;
      if (listed) continue;
      // A triangle brings at most 6 bones and a quad at most 8, so such faces stay within the 16
      // entries.
      if (tempCount >= Int(sizeof(temp))) Exit(u"SplitPart::addTemp");
      temp[tempCount++] = b;
    }
  return taken + tempCount <= MESH_BONE_MATRICES;
}

// Counts a bone only the first time, so taken equals the number of set flags. No limit is checked
// here; addTemp has to be asked before.
Bool SplitPart::add(const ByteVec4* bones, Int n) {
  for (Int i = 0; i < n; i++)
    for (Byte b : {bones[i].x, bones[i].y})
      if (!takenFlag[b]) {
        takenFlag[b] = 1;
        taken++;
      }
  return true;
}

// ---- creation

void MeshRender::del() {
  vb.del();
  ib.del();
  Free(split);
  storage = 0;
  tris = 0;
  splits = 0;
  flags = 0;
  decl = nullptr;
}

// Earlier content is gone even when the call fails, and a failure leaves the object empty. The
// component flags are set last; until then vtxOfs gives -1.
Bool MeshRender::create(Int vtxCount, Int triCount, UInt components, Bool pack) {
  del();
  // The upper limit keeps triCount * 3 from overflowing Int.
  if (vtxCount < 0 || triCount < 0 || triCount > INT_MAX / 3) return false;
  decl = GetVtxDecl(components, pack);
  // 65536 vertices still fit 16-bit indexes, as the highest index is then 65535.
  if (!decl || !vb.create(vtxCount, components, pack, false) || !ib.create(triCount * 3, vtxCount <= 0x10000, false)) {
    del();
    return false;
  }
  // New data is marked as having local bone indexes even without split parts, so convertOldStorage
  // leaves its bones alone.
  storage = RENDER_LOCAL_BONES | (pack ? UInt(RENDER_PACKED) : 0u);
  tris = triCount;
  flags = components;
  return true;
}

// Turns the component into a usage and usage index, then searches the declaration's elements for
// that pair. The flags are tested first because a packed binormal and tangent share one element:
// with only tangents stored, asking for the binormal must still give -1.
Int MeshRender::vtxOfs(UInt component) const {
  BYTE usage = 0, index = 0;
  if (!(flags & component) || !ElementOf(component, packed(), usage, index)) return -1;
  D3DVERTEXELEMENT9 e[16];
  const Int n = VtxDeclElements(flags, packed(), e);
  for (Int i = 0; i < n; i++)
    if (e[i].Usage == usage && e[i].UsageIndex == index) return e[i].Offset;
  return -1;
}

Bool MeshRender::createDirect(const MeshBase& base, UInt flag, Bool optimizeIt, Bool pack) {
  const UInt components = base.flag() & flag & MESH_RENDER_COMPONENTS;
  // Each quad becomes two triangles, so this keeps tris + 2 * quads within Int.
  if (base.tris < 0 || base.quads < 0 || base.quads > (INT_MAX - base.tris) / 2) return false;
  if (!create(base.vtxs, base.tris + 2 * base.quads, components, pack)) return false;

  // Vertices in layout order; packed normals and tangent frames in four bytes.
  Byte* v = vb.lock(BUF_LOCK_WRITE);
  // A null pointer is a failure only when there are vertices to write; a mesh without vertices
  // passes.
  if (base.vtxs && !v) {
    del();
    return false;
  }
  const Layout l(*this);
  const Int stride = vb.vtxSize;
  for (Int i = 0; i < base.vtxs; i++, v += stride) {
    Put(v, l.pos, base.vtxPos, i);
    Put(v, l.pos2, base.vtxPos2, i);
    Put(v, l.tex0, base.vtxTex0, i);
    Put(v, l.tex1, base.vtxTex1, i);
    Put(v, l.tex2, base.vtxTex2, i);
    Put(v, l.bone, base.vtxBone, i);
    Put(v, l.blend, base.vtxBlend, i);
    Put(v, l.size, base.vtxSize, i);
    Put(v, l.material, base.vtxMaterial, i);
    Put(v, l.color, base.vtxColor, i);
    if (pack) {
      const Vec* n = (flags & MESH_VTX_NORMAL) ? &base.vtxNrm[i] : nullptr;
      if (l.nrm >= 0) {
        ByteVec4 p = NrmToUByte4(*n);
        CopyMem(v + l.nrm, &p, 4);
      }
      // One four-byte value carries the whole frame, so it is written once, at whichever of the
      // two offsets exists.
      const Int frame = l.tan >= 0 ? l.tan : l.bin;
      if (frame >= 0) {
        ByteVec4 p = TanToUByte4((flags & MESH_VTX_TANGENT) ? &base.vtxTan[i] : nullptr,
                                 (flags & MESH_VTX_BINORMAL) ? &base.vtxBin[i] : nullptr, n);
        CopyMem(v + frame, &p, 4);
      }
    } else {
      Put(v, l.nrm, base.vtxNrm, i);
      Put(v, l.tan, base.vtxTan, i);
      Put(v, l.bin, base.vtxBin, i);
    }
  }
  vb.unlock();

  // Triangles, then each quad (a, b, c, d) as (a, b, d) and (d, b, c).
  void* ind = ib.lock(BUF_LOCK_WRITE);
  if (ib.indCount && !ind) {
    del();
    return false;
  }
  const Bool bit16 = ib.bit16;
  Int at = 0;
  auto put = [&](Int index) {
    if (bit16) static_cast<UShort*>(ind)[at++] = UShort(index);
    else static_cast<UInt*>(ind)[at++] = UInt(index);
  };
  for (Int i = 0; i < base.tris; i++) {
    const VecI& t = base.triInd[i];
    put(t.x), put(t.y), put(t.z);
  }
  for (Int i = 0; i < base.quads; i++) {
    const VecI4& q = base.quadInd[i];
    put(q.x), put(q.y), put(q.w);
    put(q.w), put(q.y), put(q.z);
  }
  ib.unlock();

  if (optimizeIt) optimize();
  return true;
}

// Groups faces into parts by first fit, builds a small mesh for each part, joins them and hands
// the result to createDirect. A vertex used by faces of two parts is stored in both, because its
// bone bytes can differ between the parts' tables.
Bool MeshRender::create(const MeshBase& base, UInt flag, Bool optimizeIt, Bool pack) {
  // Splitting is needed only when some vertex's first or second bone reaches the array's end.
  Bool split_ = false;
  if ((flag & MESH_VTX_BONE_INDEXES) && base.vtxBone)
    for (Int i = 0; i < base.vtxs && !split_; i++)
      split_ = base.vtxBone[i].x >= MESH_BONE_MATRICES || base.vtxBone[i].y >= MESH_BONE_MATRICES;
  if (!split_) return createDirect(base, flag, optimizeIt, pack);

  // Faces in order go to the first part that can take their bones.
  std::vector<SplitPart> parts;
  std::vector<Int> triPart(static_cast<size_t>(base.tris)), quadPart(static_cast<size_t>(base.quads));
  // Tries the parts in order and opens a new one when all refuse, so a later face can still fill a
  // gap in an early part.
  auto choose = [&](const ByteVec4* words, Int n) {
    size_t j = 0;
    while (j < parts.size() && !parts[j].addTemp(words, n)) j++;
    if (j == parts.size()) parts.emplace_back();
    parts[j].add(words, n);
    return Int(j);
  };
  for (Int i = 0; i < base.tris; i++) {
    const VecI& t = base.triInd[i];
    const ByteVec4 w[3] = {base.vtxBone[t.x], base.vtxBone[t.y], base.vtxBone[t.z]};
    triPart[size_t(i)] = choose(w, 3);
  }
  for (Int i = 0; i < base.quads; i++) {
    const VecI4& q = base.quadInd[i];
    const ByteVec4 w[4] = {base.vtxBone[q.x], base.vtxBone[q.y], base.vtxBone[q.z], base.vtxBone[q.w]};
    quadPart[size_t(i)] = choose(w, 4);
  }

  // Each part's faces with their vertices, as triangles, bones renumbered to the part's table.
  const Int count = Int(parts.size());
  RenderSplit* table = nullptr;
  Alloc(table, UInt(sizeof(RenderSplit)) * UInt(count));
  std::vector<MeshBase> temps(static_cast<size_t>(count));
  std::vector<Byte> triSel(static_cast<size_t>(base.tris)), quadSel(static_cast<size_t>(base.quads));
  for (Int k = 0; k < count; k++) {
    for (size_t i = 0; i < triSel.size(); i++) triSel[i] = triPart[i] == k;
    for (size_t i = 0; i < quadSel.size(); i++) quadSel[i] = quadPart[i] == k;
    MeshBase& t = temps[size_t(k)];
    base.copySelected(t, nullptr, triSel.data(), quadSel.data(), flag);
    // Quads are cut now, so that s.tris counts what the index buffer will hold; draw steps through
    // the indexes by these counts.
    t.quadsToTris(2);
    RenderSplit& s = table[k];
    ZeroMem(s.bones, Int(sizeof(s.bones)));
    s.vtxs = t.vtxs;
    s.tris = t.tris;
    s.boneCount = 0;
    Byte local[256] = {};
    // Walking the flags upwards gives local numbers in ascending global order. A part with bones
    // 5, 61 and 70 gets the table {5, 61, 70}, and a vertex byte of 61 becomes 1.
    for (Int b = 0; b < 256; b++)
      if (parts[size_t(k)].takenFlag[b]) {
        local[b] = Byte(s.boneCount);
        s.bones[s.boneCount++] = Byte(b);
      }
    for (Int i = 0; i < t.vtxs; i++) {
      ByteVec4& w = t.vtxBone[i];
      w.x = local[w.x], w.y = local[w.y];
    }
  }
  MeshBase joined;
  joined.create(temps.data(), count, flag);
  // Optimizing is held back here: the split table is not attached yet, and reordering without it
  // could mix faces of different parts. The table is attached only afterwards because createDirect
  // starts by clearing the object.
  if (!createDirect(joined, flag, false, pack)) {
    Free(table);
    return false;
  }
  split = table;
  splits = count;
  if (optimizeIt) optimize();
  return true;
}

Bool MeshRender::create(const MeshRender& src) {
  // Copying onto itself must stop here, because del would destroy the source.
  if (&src == this) return true;
  del();
  if (!vb.create(src.vb, false) || !ib.create(src.ib, false)) {
    del();
    return false;
  }
  if (src.splits > 0 && src.split) {
    allocSplitParts(src.splits);
    CopyMem(split, src.split, Int(sizeof(RenderSplit)) * src.splits);
  }
  storage = src.storage;
  tris = src.tris;
  flags = src.flags;
  decl = src.decl;
  return true;
}

// A count of zero or less leaves splits at 0 and allocates nothing. The caller has to fill the new
// entries.
void MeshRender::allocSplitParts(Int count) {
  Free(split);
  splits = count > 0 ? count : 0;
  if (splits) Alloc(split, UInt(sizeof(RenderSplit)) * UInt(splits));
}

// ---- vertex-cache optimisation

ID3DXMesh* MeshRender::toD3DXMesh() {
  // Copies the buffers into a system-memory mesh, widening 16-bit indexes. The caller owns the
  // returned mesh and must release it. Without a device or without components there is nothing to
  // build.
  DisplayLocker locker;
  if (!D.created() || !flags) return nullptr;
  const Byte* v = vb.lock(BUF_LOCK_READ);
  const void* ind = ib.lock(BUF_LOCK_READ);
  ID3DXMesh* mesh = nullptr;
  D3DVERTEXELEMENT9 e[16];
  VtxDeclElements(flags, packed(), e);
  Bool ok = v && ind && SUCCEEDED(D3DXCreateMesh(DWORD(tris), DWORD(vb.vtxCount), D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM,
                                                 e, D3DDevice, &mesh));
  void* to = nullptr;
  if (ok && (ok = SUCCEEDED(mesh->LockVertexBuffer(0, &to)))) {
    CopyMem(to, v, vb.vtxSize * vb.vtxCount);
    mesh->UnlockVertexBuffer();
  }
  if (ok && (ok = SUCCEEDED(mesh->LockIndexBuffer(0, &to)))) {
    if (ib.bit16) Copy16To32(to, ind, tris * 3);
    else CopyMem(to, ind, tris * 3 * 4);
    mesh->UnlockIndexBuffer();
  }
  DWORD* attr = nullptr;
  if (ok && splits > 0 && (ok = SUCCEEDED(mesh->LockAttributeBuffer(0, &attr)))) {
    Int face = 0;
    // Parts follow one another, so with parts of 100 and 50 triangles, faces 0 to 99 get attribute
    // 0 and faces 100 to 149 get 1.
    for (Int i = 0; i < splits; i++)
      for (Int t = 0; t < split[i].tris && face < tris; t++) attr[face++] = DWORD(i);
    mesh->UnlockAttributeBuffer();
  }
  vb.unlock();
  ib.unlock();
  if (!ok && mesh) {
    mesh->Release();
    mesh = nullptr;
  }
  return mesh;
}

// Runs the data through a D3DX mesh and copies the result back, remaking a buffer only when its
// count changed. A mismatch in stride or part count ends the program.
Bool MeshRender::optimize() {
  ID3DXMesh* mesh = toD3DXMesh();
  if (!mesh) return false;
  DisplayLocker locker;
  Bool ok = true;
  {
    std::vector<DWORD> adjacency(size_t(mesh->GetNumFaces()) * 3);
    DWORD options = D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_DEVICEINDEPENDENT;
    // Sorting by attribute keeps the faces of each part in one run, which draw needs. The other
    // option stops the sort from duplicating vertices shared between attributes.
    if (splits) options |= D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_DONOTSPLIT;
    ok = SUCCEEDED(mesh->GenerateAdjacency(3.5e-5f, adjacency.data())) &&
         SUCCEEDED(mesh->OptimizeInplace(options, adjacency.data(), nullptr, nullptr, nullptr));
  }
  if (ok && Int(mesh->GetNumBytesPerVertex()) != vb.vtxSize) {
    mesh->Release();
    Exit(u"MeshRender::optimize");
  }
  const Int vtxCount = Int(mesh->GetNumVertices()), faces = Int(mesh->GetNumFaces());
  if (ok && vtxCount != vb.vtxCount) ok = vb.create(vtxCount, flags, packed(), false);
  if (ok && faces != tris) {
    ok = ib.create(faces * 3, vtxCount <= 0x10000, false);
    if (ok) tris = faces;
  }
  if (ok && splits) {
    D3DXATTRIBUTERANGE ranges[256];
    DWORD count = 256;
    if (SUCCEEDED(mesh->GetAttributeTable(ranges, &count))) {
      if (Int(count) != splits) {
        mesh->Release();
        Exit(u"MeshRender::optimize");
      }
      // The table is sorted by attribute, so range i belongs to part i; its counts replace those
      // from before the optimizing.
      for (Int i = 0; i < splits; i++) {
        split[i].vtxs = Int(ranges[i].VertexCount);
        split[i].tris = Int(ranges[i].FaceCount);
      }
    }
  }
  void* from = nullptr;
  if (ok) {
    Byte* to = vb.lock(BUF_LOCK_WRITE);
    ok = (to || !vtxCount) && SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &from));
    if (ok) {
      CopyMem(to, from, vb.vtxSize * vtxCount);
      mesh->UnlockVertexBuffer();
    }
    vb.unlock();
  }
  if (ok) {
    void* to = ib.lock(BUF_LOCK_WRITE);
    ok = (to || !faces) && SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &from));
    if (ok) {
      if (ib.bit16) Copy32To16(to, from, faces * 3);
      else CopyMem(to, from, faces * 3 * 4);
      mesh->UnlockIndexBuffer();
    }
    ib.unlock();
  }
  mesh->Release();
  return ok;
}

// ---- drawing

void MeshRender::set() {
  if (!D3DDevice) return;
  D3DDevice->SetStreamSource(0, vb.buffer, 0, UInt(vb.vtxSize));
  D3DDevice->SetIndices(ib.buffer);
  D.vtxDecl(decl);
}

// Unsplit data goes out in one call, split data in one call per part. The start of a part is the
// sum of the counts before it: after a first part of 100 triangles the second begins at index 300.
// The indexes count from the start of the whole buffer, so the base vertex stays 0 and firstVtx
// only states the range in use.
void MeshRender::draw() {
  if (!D3DDevice || !tris) return;
  if (!splits) {
    D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UInt(vb.vtxCount), 0, UInt(tris));
    return;
  }
  // Each split part with the bone matrices its table picks; the whole array again after.
  Int firstVtx = 0, firstInd = 0;
  for (Int i = 0; i < splits; i++) {
    // The part's bones have to be uploaded and committed before its draw call, or it would use
    // those of the part before.
    UploadBoneMatrices(split[i].bones, split[i].boneCount);
    if (CurrentShaderTech) CurrentShaderTech->commit();
    D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UInt(firstVtx), UInt(split[i].vtxs), UInt(firstInd),
                                    UInt(split[i].tris));
    firstVtx += split[i].vtxs;
    firstInd += 3 * split[i].tris;
  }
  UploadBoneMatrices();
  if (CurrentShaderTech) CurrentShaderTech->commit();
}

// ---- older data, edits

void MeshRender::convertOldStorage() {
  // Two older forms are brought up to date in place: signed directions become unsigned, and global
  // bone indexes of split parts become local. The storage flags change at the end, so a second
  // call finds nothing to do; shifting twice would undo the first.
  const Int nrm = vtxOfs(MESH_VTX_NORMAL), tan = vtxOfs(MESH_VTX_TANGENT) >= 0 ? vtxOfs(MESH_VTX_TANGENT)
                                                                                : vtxOfs(MESH_VTX_BINORMAL);
  const Int bone = vtxOfs(MESH_VTX_BONE_INDEXES);
  const Bool normals = (storage & RENDER_PACKED) && (storage & RENDER_SIGNED) && (nrm >= 0 || tan >= 0);
  const Bool bones = splits > 0 && split && !(storage & RENDER_LOCAL_BONES) && bone >= 0;
  if (!normals && !bones) return;
  Byte* v = vb.lock(BUF_LOCK_READ | BUF_LOCK_WRITE);
  if (v) {
    const Int stride = vb.vtxSize, count = vb.vtxCount;
    // Adding 128 modulo 256 moves the signed range onto the unsigned one: -128 becomes 0, 0
    // becomes 128 and 127 becomes 255.
    if (normals)
      for (Int i = 0; i < count; i++)
        for (Int ofs : {nrm, tan})
          if (ofs >= 0)
            for (Int c = 0; c < 4; c++) v[i * stride + ofs + c] = Byte(v[i * stride + ofs + c] + 128);
    if (bones) {
      Int at = 0;
      for (Int s = 0; s < splits; s++) {
        const RenderSplit& part = split[s];
        for (Int i = 0; i < part.vtxs && at < count; i++, at++) {
          Byte* w = v + at * stride + bone;
          for (Int c = 0; c < 2; c++) {
            // A bone that is missing from the part's table falls back to local bone 0. Only the
            // first boneCount entries are searched, since later ones stand for no bone.
            Int local = 0;
            for (Int b = part.boneCount - 1; b >= 0; b--)
              if (part.bones[b] == w[c]) {
                local = b;
                break;
              }
            w[c] = Byte(local);
          }
        }
      }
    }
    vb.unlock();
  }
  storage = (storage & ~RENDER_SIGNED) | RENDER_LOCAL_BONES;
}

Bool MeshRender::getBox(Box& box) {
  const Int pos = vtxOfs(MESH_VTX_POSITION);
  if (pos < 0 || vb.vtxCount <= 0) return false;
  const Byte* v = vb.lock(BUF_LOCK_READ);
  if (!v) return false;
  // The first vertex starts the box afresh, so earlier content of box never counts.
  for (Int i = 0; i < vb.vtxCount; i++) {
    Vec p;
    CopyMem(&p, v + i * vb.vtxSize + pos, 12);
    if (!i) box = Box(p, p);
    else box.include(p);
  }
  vb.unlock();
  return true;
}

void MeshRender::texScale(const Vec2& scale, Byte uv) {
  const UInt component = uv == 0 ? UInt(MESH_VTX_UV0) : uv == 1 ? UInt(MESH_VTX_UV1) : uv == 2 ? UInt(MESH_VTX_UV2) : 0u;
  const Int ofs = component ? vtxOfs(component) : -1;
  if (ofs < 0) return;
  Byte* v = vb.lock(BUF_LOCK_READ | BUF_LOCK_WRITE);
  if (!v) return;
  for (Int i = 0; i < vb.vtxCount; i++) {
    Vec2 t;
    CopyMem(&t, v + i * vb.vtxSize + ofs, 8);
    t.x *= scale.x, t.y *= scale.y;
    CopyMem(v + i * vb.vtxSize + ofs, &t, 8);
  }
  vb.unlock();
}

void MeshRender::scaleMove(const Vec& scale, const Vec& move) {
  const Int ofs[2] = {vtxOfs(MESH_VTX_POSITION), vtxOfs(MESH_VTX_ALT_POSITION)};
  if (ofs[0] < 0 && ofs[1] < 0) return;
  Byte* v = vb.lock(BUF_LOCK_READ | BUF_LOCK_WRITE);
  if (!v) return;
  for (Int i = 0; i < vb.vtxCount; i++)
    for (Int o : ofs)
      if (o >= 0) {
        Vec p;
        CopyMem(&p, v + i * vb.vtxSize + o, 12);
        p = Vec(p.x * scale.x + move.x, p.y * scale.y + move.y, p.z * scale.z + move.z);
        CopyMem(v + i * vb.vtxSize + o, &p, 12);
      }
  vb.unlock();
}

// Writes the version, both buffers and, unless both are empty, the storage byte, component flags,
// part count and part table. A reader has to follow this order.
Bool MeshRender::saveData(File& f) {
  f.putVarUInt(MESH_RENDER_VERSION);
  if (!vb.save(f) || !ib.save(f)) return false;
  if (vb.vtxCount > 0 || ib.indCount > 0) {
    const Byte s = Byte(storage);
    const UInt count = UInt(splits);
    if (!f.put(&s, 1) || !f.put(&flags, 4) || !f.put(&count, 4)) return false;
    if (splits && !f.put(split, Int(sizeof(RenderSplit)) * splits)) return false;
  }
  return true;
}

// ---- reading back

MeshBase& MeshBase::create(const MeshRender& srcConst) {
  MeshRender& src = const_cast<MeshRender&>(srcConst);  // locking changes no content
  // The result has triangles only, since quads were cut when the render data was made. A failed
  // lock returns an emptied mesh.
  const Int count = src.vb.vtxCount, triCount = src.ib.indCount / 3;
  create(count, 0, triCount, 0, src.flags & MESH_RENDER_COMPONENTS);
  // Nothing below fills positions that the render data lacks, so they are cleared here.
  if (!(src.flags & MESH_VTX_POSITION) && vtxPos) ZeroMem(vtxPos, count * Int(sizeof(Vec)));
  const Byte* v = count ? src.vb.lock(BUF_LOCK_READ) : nullptr;
  if (count && !v) return del();
  const Layout l(src);
  const Bool packed = src.packed(), sign = src.storage & RENDER_SIGNED;
  const Int stride = src.vb.vtxSize;
  for (Int i = 0; i < count; i++, v += stride) {
    Get(v, l.pos, vtxPos, i);
    Get(v, l.pos2, vtxPos2, i);
    Get(v, l.tex0, vtxTex0, i);
    Get(v, l.tex1, vtxTex1, i);
    Get(v, l.tex2, vtxTex2, i);
    Get(v, l.bone, vtxBone, i);
    Get(v, l.blend, vtxBlend, i);
    Get(v, l.size, vtxSize, i);
    Get(v, l.material, vtxMaterial, i);
    Get(v, l.color, vtxColor, i);
    if (packed) {
      // The normal is unpacked before the frame because the tangent unpacking takes it as an
      // input.
      if (l.nrm >= 0) vtxNrm[i] = sign ? SByte4ToNrm(v + l.nrm) : UByte4ToNrm(v + l.nrm);
      const Int frame = l.tan >= 0 ? l.tan : l.bin;
      if (frame >= 0) {
        Vec* t = vtxTan ? &vtxTan[i] : nullptr;
        Vec* b = vtxBin ? &vtxBin[i] : nullptr;
        const Vec* n = vtxNrm ? &vtxNrm[i] : nullptr;
        if (sign) SByte4ToTan(v + frame, t, b, n);
        else UByte4ToTan(v + frame, t, b, n);
      }
    } else {
      Get(v, l.nrm, vtxNrm, i);
      Get(v, l.tan, vtxTan, i);
      Get(v, l.bin, vtxBin, i);
    }
  }
  src.vb.unlock();

  // Bones of split parts back to the global bone-matrix indexes.
  if ((src.storage & RENDER_LOCAL_BONES) && vtxBone && src.splits > 0 && src.split) {
    // The reverse of the renumbering in create: with the table {5, 61, 70}, local 1 becomes 61.
    // Data without the local flag already holds global indexes and must not be mapped again.
    Int at = 0;
    for (Int s = 0; s < src.splits; s++)
      for (Int i = 0; i < src.split[s].vtxs && at < count; i++, at++) {
        vtxBone[at].x = src.split[s].bones[vtxBone[at].x];
        vtxBone[at].y = src.split[s].bones[vtxBone[at].y];
      }
  }

  const void* ind = triCount ? src.ib.lock(BUF_LOCK_READ) : nullptr;
  if (triCount && !ind) return del();
  if (src.ib.bit16) Copy16To32(triInd, ind, triCount * 3);
  else CopyMem(triInd, ind, triCount * 3 * 4);
  src.ib.unlock();
  return *this;
}

}  // namespace OE
