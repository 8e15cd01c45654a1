#pragma once

// GPU vertex and index buffers with their stored form in mesh files, the vertex-component
// mask, vertex declarations with their cache, and packed unit normals and tangents.

#include "engine/core/map.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

struct File;

// Components of a mesh vertex. They follow each other in the order of this list (not in bit
// order), all in stream 0.
enum : UInt {
  VTX_POSITION = 0x00000001,
  VTX_NORMAL = 0x00000002,
  VTX_TANGENT = 0x00000004,
  VTX_BINORMAL = 0x00000008,
  VTX_POSITION2 = 0x10000000,
  VTX_TEXCOORD0 = 0x00000010,
  VTX_TEXCOORD1 = 0x00000020,
  VTX_TEXCOORD2 = 0x80000000,
  VTX_BONE_INDEX = 0x00000040,
  VTX_BONE_WEIGHT = 0x00000080,
  VTX_SIZE = 0x00000100,
  VTX_COLOR0 = 0x08000000,
  VTX_COLOR1 = 0x20000000,
};

// Lock modes of the buffers.
enum : Byte {
  BUF_UNLOCKED = 0,
  BUF_LOCK_READ = 1,
  BUF_LOCK_WRITE = 2,
};

// Bytes of one vertex of the component mask; compressed vertices keep the normal and the
// tangent frame in four bytes each.
Int VtxSize(UInt flags, Bool compressed);

// A vertex buffer in the managed pool or in system memory. A new or deleted buffer is all
// zero. Creation, unlocking and release are skipped while there is no device.
struct VtxBuf {
  Byte software = 0;
  Byte lockMode = BUF_UNLOCKED;
  Int vtxSize = 0;
  Int vtxCount = 0;
  Byte* locked = nullptr;  // the data while locked
  IDirect3DVertexBuffer9* buffer = nullptr;  // owned; null for an empty buffer

  VtxBuf() = default;
  ~VtxBuf() { del(); }
  VtxBuf(const VtxBuf&) = delete;
  VtxBuf& operator=(const VtxBuf&) = delete;

  void del();
  // With 0 bytes: true, and the buffer stays empty.
  Bool create(Int bytes, Bool software);
  Bool create(Int vtxSize, Int vtxCount, Bool software);
  Bool create(Int vtxCount, UInt flags, Bool compressed, Bool software);
  // A copy of src (true at once when src is this buffer); false when the copy cannot be
  // made, the new buffer then stays empty.
  Bool create(const VtxBuf& src, Bool software);
  // BUF_LOCK_READ or BUF_LOCK_WRITE; the data, null without a buffer or when the lock failed.
  Byte* lock(Int mode);
  void unlock();
  // False when the buffer's data cannot be read (nothing is written then) or the write fails.
  Bool save(File& f);
  Bool load(File& f);
};

// An index buffer of 16-bit or 32-bit indexes.
struct IndBuf {
  Byte software = 0;
  Byte bit16 = 0;
  Byte lockMode = BUF_UNLOCKED;
  Int indCount = 0;
  void* locked = nullptr;
  IDirect3DIndexBuffer9* buffer = nullptr;

  IndBuf() = default;
  ~IndBuf() { del(); }
  IndBuf(const IndBuf&) = delete;
  IndBuf& operator=(const IndBuf&) = delete;

  void del();
  Bool create(Int count, Bool bit16, Bool software);
  Bool create(const IndBuf& src, Bool software);
  void* lock(Int mode);
  void unlock();
  Bool save(File& f);
  Bool load(File& f);
};

// Four signed bytes of a packed unit vector.
struct SByteVec4 {
  signed char x, y, z, w;
};

// Unit vectors in four bytes: each component as round((v + 1) * 127.49999); the signed form
// is that minus 128. The fourth byte of a normal is 128 (0 signed); of a tangent, the
// handedness of the frame: 0 (-128 signed) for a left-handed one, else 255 (127 signed).
ByteVec4 NrmToUByte4(const Vec& n);
SByteVec4 NrmToSByte4(const Vec& n);
Vec UByte4ToNrm(const Byte packed[4]);
Vec SByte4ToNrm(const Byte packed[4]);
ByteVec4 TanToUByte4(const Vec* tangent, const Vec* binormal, const Vec* normal);
SByteVec4 TanToSByte4(const Vec* tangent, const Vec* binormal, const Vec* normal);
void UByte4ToTan(const Byte packed[4], Vec* tangent, Vec* binormal, const Vec* normal);
void SByte4ToTan(const Byte packed[4], Vec* tangent, Vec* binormal, const Vec* normal);

// Vertex declarations. The slot's old declaration is released first.
Bool CreateVtxDecl(IDirect3DVertexDeclaration9*& slot, const D3DVERTEXELEMENT9* elements);
Bool CreateVtxDecl(IDirect3DVertexDeclaration9*& slot, UInt flags, Bool compressed);
// The element list of a component mask, ended by D3DDECL_END; returns the element count
// without the end (at most 13).
Int VtxDeclElements(UInt flags, Bool compressed, D3DVERTEXELEMENT9 (&elements)[16]);
// The declaration's elements with the end marker; elements holds MAXD3DDECLLENGTH + 1.
Bool GetVtxDeclElements(IDirect3DVertexDeclaration9* decl, D3DVERTEXELEMENT9* elements);

// Key of the declaration cache: ordered by flags (unsigned), then by compressed.
struct VtxDeclKey {
  Byte compressed = 0;
  UInt flags = 0;

  static Int compare(const void* a, const void* b);
  static void copy(void* dest, const void* src);
};

// A cached declaration; released (under the display lock, while the device exists) when the
// element is destroyed.
struct VtxDeclSlot {
  IDirect3DVertexDeclaration9* decl = nullptr;

  VtxDeclSlot() = default;
  ~VtxDeclSlot();
  VtxDeclSlot(const VtxDeclSlot&) = delete;
  VtxDeclSlot& operator=(const VtxDeclSlot&) = delete;
};

// Declarations by component mask; emptied when the display is deleted.
extern Map<VtxDeclKey, VtxDeclSlot> VtxDeclCache;
// The cached declaration of a mask (made on first use); null when it cannot be made.
IDirect3DVertexDeclaration9* GetVtxDecl(UInt flags, Bool compressed);

}  // namespace OE
