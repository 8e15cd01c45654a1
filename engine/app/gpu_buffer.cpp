/*
 * Wraps Direct3D 9 vertex and index buffers, packs unit vectors into bytes, and builds and caches
 * vertex declarations. One component table, filtered by a flag mask, yields both the vertex size
 * and the declaration elements, so strides and offsets agree. A buffer is created, locked whole,
 * filled and unlocked; a load or copy that fails leaves the destination without a buffer.
 * Creating, locking and releasing happen under the display lock after checking that the device
 * exists, and once it is gone pointers are dropped without a release.
 */
#include "engine/app/gpu_buffer.h"

#include <climits>
#include <cstring>

#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/image.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// One component of the mask: its bit, sizes, types and usage.
struct Component {
  UInt bit;
  Byte size, type;                  // uncompressed
  // The binormal's size of 0 and unused type are placeholders: Present rejects it in compressed
  // vertices before either is read.
  Byte sizeCompressed, typeCompressed;
  Byte usage, usageIndex;
};

// In vertex order. The binormal has no element of its own in compressed vertices: the tangent
// element holds the frame when either bit is set.
const Component Components[] = {
    {VTX_POSITION, 12, D3DDECLTYPE_FLOAT3, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
    {VTX_NORMAL, 12, D3DDECLTYPE_FLOAT3, 4, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_NORMAL, 0},
    {VTX_TANGENT, 12, D3DDECLTYPE_FLOAT3, 4, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_TANGENT, 0},
    {VTX_BINORMAL, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLTYPE_UNUSED, D3DDECLUSAGE_BINORMAL, 0},
    {VTX_POSITION2, 12, D3DDECLTYPE_FLOAT3, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 1},
    {VTX_TEXCOORD0, 8, D3DDECLTYPE_FLOAT2, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
    {VTX_TEXCOORD1, 8, D3DDECLTYPE_FLOAT2, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
    {VTX_TEXCOORD2, 8, D3DDECLTYPE_FLOAT2, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 2},
    {VTX_BONE_INDEX, 4, D3DDECLTYPE_UBYTE4, 4, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0},
    {VTX_BONE_WEIGHT, 4, D3DDECLTYPE_FLOAT1, 4, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {VTX_SIZE, 4, D3DDECLTYPE_FLOAT1, 4, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0},
    {VTX_COLOR0, 4, D3DDECLTYPE_UBYTE4N, 4, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_COLOR, 0},
    {VTX_COLOR1, 4, D3DDECLTYPE_UBYTE4N, 4, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_COLOR, 1},
};

// Whether the component takes room in the vertex.
Bool Present(const Component& c, UInt flags, Bool compressed) {
  if (compressed && c.bit == VTX_TANGENT) return (flags & (VTX_TANGENT | VTX_BINORMAL)) != 0;
  if (compressed && c.bit == VTX_BINORMAL) return false;
  return (flags & c.bit) != 0;
}

// The stored form's byte count of count elements of size bytes, when it fits an Int and the
// bytes the stream still holds; -1 when it does not.
Long StoredBytes(UInt size, UInt count, const File& f) {
  // Widened before multiplying, so the product can be compared with the limits. A damaged header
  // is refused here, before a buffer is allocated for it, and the INT_MAX bound keeps the callers'
  // casts to Int exact. A count of 0 gives 0, which is valid.
  const ULong bytes = ULong(size) * ULong(count);
  if (size > UInt(INT_MAX) || count > UInt(INT_MAX) || bytes > ULong(INT_MAX) || bytes > f.left()) return -1;
  return Long(bytes);
}

Byte PackComponent(float v) {
  Int b = Round((v + 1) * 127.49999f);
  return Byte(b < 0 ? 0 : b > 255 ? 255 : b);
}

// Shifts each byte by 128, so 0, 128 and 255 become -128, 0 and 127. SByte4ToNrm undoes it by
// flipping the top bit.
SByteVec4 ToSigned(const ByteVec4& u) {
  return SByteVec4{static_cast<signed char>(u.x - 128), static_cast<signed char>(u.y - 128),
                   static_cast<signed char>(u.z - 128), static_cast<signed char>(u.w - 128)};
}

// Unlocks a locked buffer (while the device exists).
template <typename Buffer, typename Data>
void UnlockWhole(Buffer* buffer, Byte& lockMode, Data*& locked) {
  // Does nothing on a buffer that is not locked, so del and the error paths can unlock without
  // asking first.
  if (!buffer || !lockMode) return;
  {
    DisplayLocker locker;
    if (D.created()) buffer->Unlock();
  }
  locked = nullptr;
  lockMode = BUF_UNLOCKED;
}

// Locks a whole buffer under the display lock (read-only for BUF_LOCK_READ); a lock that fails
// gives null and leaves the buffer unlocked.
template <typename Buffer, typename Data>
Data* LockWhole(Buffer* buffer, Int mode, Byte& lockMode, Data*& locked) {
  if (!buffer) return locked;
  // A second lock replaces the first: pointers from the earlier one are no longer valid, even when
  // the new lock fails.
  if (lockMode) UnlockWhole(buffer, lockMode, locked);
  DisplayLocker locker;
  void* data = nullptr;
  // Offset 0 and size 0 ask Direct3D for the whole buffer. The mode is recorded only after
  // success, so a later unlock never calls Unlock for a lock that failed.
  if (FAILED(buffer->Lock(0, 0, &data, mode == BUF_LOCK_READ ? D3DLOCK_READONLY : 0)) || !data) return nullptr;
  lockMode = Byte(mode);
  locked = static_cast<Data*>(data);
  return locked;
}

// Copies size bytes of a source buffer into a destination of the same size; false (and the
// destination deleted) when either cannot be locked.
template <typename Buf>
Bool CopyContents(Buf& dest, Buf& src, Int bytes) {
  // An empty source has no buffer to lock; without this test its null pointers would count as a
  // failure.
  if (!bytes) return true;
  void* to = dest.lock(BUF_LOCK_WRITE);
  const void* from = src.lock(BUF_LOCK_READ);
  if (from && to) std::memcpy(to, from, size_t(bytes));
  src.unlock();
  dest.unlock();
  if (from && to) return true;
  dest.del();
  return false;
}

}  // namespace

// Position, normal, tangent, binormal and one texture pair take 12 + 12 + 12 + 12 + 8 = 56 bytes,
// or 12 + 4 + 4 + 8 = 28 compressed, where the binormal adds nothing.
Int VtxSize(UInt flags, Bool compressed) {
  Int size = 0;
  for (const Component& c : Components)
    if (Present(c, flags, compressed)) size += compressed ? c.sizeCompressed : c.size;
  return size;
}

// ---------------------------------------------------------------- vertex buffers

void VtxBuf::del() {
  // Unlock comes first because it needs the buffer pointer that is released next.
  unlock();
  if (buffer) {
    DisplayLocker locker;
    if (D.created()) SafeRelease(buffer);
  }
  software = 0;
  lockMode = BUF_UNLOCKED;
  vtxSize = vtxCount = 0;
  locked = nullptr;
  buffer = nullptr;
}

// Makes raw storage only: vtxSize and vtxCount stay 0 until the caller sets them. Zero bytes
// succeed without a buffer, so a null buffer is not by itself an error.
Bool VtxBuf::create(Int bytes, Bool soft) {
  del();
  if (bytes == 0) return true;
  if (bytes < 0) return false;
  // Taken before the device check and held through the creation, so the device cannot go away
  // between the two under this lock.
  DisplayLocker locker;
  if (!D.created()) return false;
  software = soft;
  if (FAILED(D3DDevice->CreateVertexBuffer(UInt(bytes), 0, 0, soft ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED, &buffer,
                                           nullptr))) {
    buffer = nullptr;
    software = 0;
    return false;
  }
  return true;
}

Bool VtxBuf::create(Int size, Int count, Bool soft) {
  // Dividing avoids the overflow it tests for: with count 200000000 the quotient is 10, so a size
  // of 12 is refused. The old contents are deleted here too, as on the other failures.
  if (size < 0 || count < 0 || (count && size > INT_MAX / count)) {
    del();
    return false;
  }
  if (!create(size * count, soft)) return false;
  vtxSize = size;
  vtxCount = count;
  return true;
}

Bool VtxBuf::create(Int count, UInt flags, Bool compressed, Bool soft) {
  return create(VtxSize(flags, compressed), count, soft);
}

Bool VtxBuf::create(const VtxBuf& src, Bool soft) {
  // Copying onto itself must stop here, since create would delete the source before it is read.
  if (&src == this) return true;
  // Locking changes the source's lock fields, hence the cast. A lock the caller holds on a
  // non-empty source is gone after the copy.
  VtxBuf& source = const_cast<VtxBuf&>(src);
  if (!create(source.vtxSize, source.vtxCount, soft)) return false;
  return CopyContents(*this, source, vtxSize * vtxCount);
}

Byte* VtxBuf::lock(Int mode) {
  return LockWhole(buffer, mode, lockMode, locked);
}

void VtxBuf::unlock() {
  UnlockWhole(buffer, lockMode, locked);
}

Bool VtxBuf::save(File& f) {
  const Int bytes = vtxSize * vtxCount;
  // Locked before anything is written, so a failed lock leaves the stream untouched. The format is
  // a version of 0, the size, the count, then the raw vertices; an empty buffer writes the header
  // alone.
  const Byte* data = bytes ? lock(BUF_LOCK_READ) : nullptr;
  if (bytes && !data) return false;
  f.putVarUInt(0);
  Bool ok = f.putInt(vtxSize) && f.putInt(vtxCount) && (!bytes || f.put(data, bytes));
  unlock();
  return ok;
}

Bool VtxBuf::load(File& f) {
  del();
  UInt version = 0, size = 0, count = 0;
  if (f.atEnd()) return false;
  f.getVarUInt(version);
  if (version != 0) return false;
  if (!f.get(&size, 4) || !f.get(&count, 4)) return false;
  const Long bytes = StoredBytes(size, count, f);
  if (bytes < 0) return false;
  // The size and count are set after this call because create resets them. They are kept even when
  // there are no vertices to read.
  if (!create(Int(bytes), false)) return false;
  vtxSize = Int(size);
  vtxCount = Int(count);
  if (!bytes) return true;
  Byte* data = lock(BUF_LOCK_WRITE);
  if (!data) {
    del();
    return false;
  }
  const Bool read = f.get(data, Int(bytes));
  unlock();
  if (!read) del();
  return read;
}

// ---------------------------------------------------------------- index buffers

void IndBuf::del() {
  unlock();
  if (buffer) {
    DisplayLocker locker;
    if (D.created()) SafeRelease(buffer);
  }
  software = bit16 = 0;
  lockMode = BUF_UNLOCKED;
  indCount = 0;
  locked = nullptr;
  buffer = nullptr;
}

// The count is in indexes, not bytes; dividing INT_MAX by the index width keeps the byte size
// within an Int. A count of 0 succeeds with bit16 left at 0, whichever width was asked for.
Bool IndBuf::create(Int count, Bool b16, Bool soft) {
  del();
  if (count == 0) return true;
  if (count < 0 || count > INT_MAX / (b16 ? 2 : 4)) return false;
  DisplayLocker locker;
  if (!D.created()) return false;
  software = soft;
  if (FAILED(D3DDevice->CreateIndexBuffer(UInt(count) * (b16 ? 2 : 4), 0, b16 ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                          soft ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED, &buffer, nullptr))) {
    buffer = nullptr;
    software = 0;
    return false;
  }
  bit16 = b16;
  indCount = count;
  return true;
}

Bool IndBuf::create(const IndBuf& src, Bool soft) {
  if (&src == this) return true;
  IndBuf& source = const_cast<IndBuf&>(src);
  if (!create(source.indCount, source.bit16, soft)) return false;
  return CopyContents(*this, source, indCount * (bit16 ? 2 : 4));
}

void* IndBuf::lock(Int mode) {
  return LockWhole(buffer, mode, lockMode, locked);
}

void IndBuf::unlock() {
  UnlockWhole(buffer, lockMode, locked);
}

Bool IndBuf::save(File& f) {
  const Int bytes = indCount * (bit16 ? 2 : 4);
  const void* data = bytes ? lock(BUF_LOCK_READ) : nullptr;
  if (bytes && !data) return false;
  f.putVarUInt(0);
  Bool ok = f.put(&bit16, 1) && f.putInt(indCount) && (!bytes || f.put(data, bytes));
  unlock();
  return ok;
}

Bool IndBuf::load(File& f) {
  del();
  UInt version = 0, count = 0;
  Byte b16 = 0;
  if (f.atEnd()) return false;
  f.getVarUInt(version);
  if (version != 0) return false;
  // The width byte must be 0 or 1, as it decides between 4 and 2 bytes per index in the size check
  // that follows.
  if (!f.get(&b16, 1) || !f.get(&count, 4) || b16 > 1) return false;
  const Long bytes = StoredBytes(b16 ? 2 : 4, count, f);
  if (bytes < 0) return false;
  if (!create(Int(count), b16 != 0, false)) return false;
  if (!bytes) return true;
  void* data = lock(BUF_LOCK_WRITE);
  if (!data) {
    del();
    return false;
  }
  const Bool read = f.get(data, Int(bytes));
  unlock();
  if (!read) del();
  return read;
}

// ---------------------------------------------------------------- packed unit vectors

ByteVec4 NrmToUByte4(const Vec& n) { return ByteVec4(PackComponent(n.x), PackComponent(n.y), PackComponent(n.z), 128); }

SByteVec4 NrmToSByte4(const Vec& n) { return ToSigned(NrmToUByte4(n)); }

// Maps 0 to -1 and 255 to 1. Normalizing removes the length error of rounding: (0, 0, 1) is packed
// as 127, 127, 255 and unpacks to about (-0.004, -0.004, 1).
Vec UByte4ToNrm(const Byte p[4]) {
  const float k = 0.007843138f;  // 2 / 255
  Vec v(p[0] * k - 1, p[1] * k - 1, p[2] * k - 1);
  v.normalize();
  return v;
}

Vec SByte4ToNrm(const Byte p[4]) {
  const Byte u[4] = {Byte(p[0] ^ 0x80), Byte(p[1] ^ 0x80), Byte(p[2] ^ 0x80), Byte(p[3] ^ 0x80)};
  return UByte4ToNrm(u);
}

// The fourth byte keeps the handedness so that the binormal can be rebuilt. Tangent (1, 0, 0),
// binormal (0, 1, 0) and normal (0, 0, 1) give 255; turning the binormal to (0, -1, 0) gives 0. A
// tangent derived from the other two is right-handed by construction.
ByteVec4 TanToUByte4(const Vec* tangent, const Vec* binormal, const Vec* normal) {
  Vec t;
  if (tangent) {
    t = *tangent;
  } else if (binormal && normal) {
    t = Cross(*binormal, *normal);
  } else {
    return ByteVec4(128, 128, 128, 128);
  }
  const Bool leftHanded = binormal && normal && Dot(Cross(*binormal, *normal), t) < 0;
  return ByteVec4(PackComponent(t.x), PackComponent(t.y), PackComponent(t.z), leftHanded ? 0 : 255);
}

SByteVec4 TanToSByte4(const Vec* tangent, const Vec* binormal, const Vec* normal) {
  return ToSigned(TanToUByte4(tangent, binormal, normal));
}

namespace {

void UnpackTan(const Vec& t, Bool negative, Vec* tangent, Vec* binormal, const Vec* normal) {
  if (tangent) *tangent = t;
  // Reverses the packing: normal cross tangent, negated for a left-handed frame. Without a normal
  // the sign is ignored and the binormal comes from the tangent alone.
  if (binormal) *binormal = normal ? Cross(*normal, t) * (negative ? -1.0f : 1.0f) : PerpN(t);
}

}  // namespace

void UByte4ToTan(const Byte p[4], Vec* tangent, Vec* binormal, const Vec* normal) {
  UnpackTan(UByte4ToNrm(p), p[3] < 128, tangent, binormal, normal);
}

void SByte4ToTan(const Byte p[4], Vec* tangent, Vec* binormal, const Vec* normal) {
  // The signed form of the test against 128 above: stored 0 has become -128 and 255 has become
  // 127.
  UnpackTan(SByte4ToNrm(p), static_cast<signed char>(p[3]) < 0, tangent, binormal, normal);
}

// ---------------------------------------------------------------- declarations

Int VtxDeclElements(UInt flags, Bool compressed, D3DVERTEXELEMENT9 (&e)[16]) {
  // Offsets are running sums in table order, all in stream 0: compressed position, normal and
  // first texture pair start at 0, 12 and 16. The 13 components and the end marker fit the 16
  // entries; the returned count leaves the marker out.
  Int n = 0, offset = 0;
  for (const Component& c : Components) {
    if (!Present(c, flags, compressed)) continue;
    e[n++] = D3DVERTEXELEMENT9{0, WORD(offset), compressed ? c.typeCompressed : c.type, D3DDECLMETHOD_DEFAULT,
                               c.usage, c.usageIndex};
    offset += compressed ? c.sizeCompressed : c.size;
  }
  e[n] = D3DDECL_END();
  return n;
}

Bool CreateVtxDecl(IDirect3DVertexDeclaration9*& slot, const D3DVERTEXELEMENT9* elements) {
  DisplayLocker locker;
  // The slot owns its declaration, so the old one is released first; on failure the slot is null
  // and never keeps the old pointer.
  if (slot) {
    if (D.created()) slot->Release();
    slot = nullptr;
  }
  if (!D.created()) return false;
  if (FAILED(D3DDevice->CreateVertexDeclaration(elements, &slot))) {
    slot = nullptr;
    return false;
  }
  return true;
}

Bool CreateVtxDecl(IDirect3DVertexDeclaration9*& slot, UInt flags, Bool compressed) {
  D3DVERTEXELEMENT9 elements[16];
  VtxDeclElements(flags, compressed, elements);
  return CreateVtxDecl(slot, elements);
}

Bool GetVtxDeclElements(IDirect3DVertexDeclaration9* decl, D3DVERTEXELEMENT9* elements) {
  if (!decl || !elements) return false;
  UINT count = 0;
  // The first call only asks for the count. The array's size is not passed in, so the caller must
  // provide room for MAXD3DDECLLENGTH + 1 elements.
  if (FAILED(decl->GetDeclaration(nullptr, &count)) || count > MAXD3DDECLLENGTH + 1) return false;
  return SUCCEEDED(decl->GetDeclaration(elements, &count));
}

Int VtxDeclKey::compare(const void* a, const void* b) {
  const VtxDeclKey& x = *static_cast<const VtxDeclKey*>(a);
  const VtxDeclKey& y = *static_cast<const VtxDeclKey*>(b);
  // Compared rather than subtracted, because the difference of two unsigned masks can have the
  // wrong sign as an Int.
  if (x.flags != y.flags) return x.flags < y.flags ? -1 : 1;
  if (x.compressed != y.compressed) return x.compressed < y.compressed ? -1 : 1;
  return 0;
}

void VtxDeclKey::copy(void* dest, const void* src) {
  VtxDeclKey& d = *static_cast<VtxDeclKey*>(dest);
  const VtxDeclKey& s = *static_cast<const VtxDeclKey*>(src);
  d.compressed = s.compressed;
  d.flags = s.flags;
}

VtxDeclSlot::~VtxDeclSlot() {
  if (!decl) return;
  DisplayLocker locker;
  if (D.created()) decl->Release();
  decl = nullptr;
}

namespace {

// Fills a cache slot from its key alone; false reports that the declaration could not be made.
Bool LoadVtxDecl(void* value, const void* key, void*) {
  const VtxDeclKey& k = *static_cast<const VtxDeclKey*>(key);
  return CreateVtxDecl(static_cast<VtxDeclSlot*>(value)->decl, k.flags, k.compressed != 0);
}

}  // namespace

OE_REGISTRY(1) Map<VtxDeclKey, VtxDeclSlot> VtxDeclCache(64, LoadVtxDecl, VtxDeclKey::compare);

namespace {

// Empties the cache at exit under the display lock, before the cache's own destructor would
// under the cache's lock alone (made after the cache, so destroyed before it): releasing a
// declaration takes the display lock, which is always taken before the cache's.
struct VtxDeclCacheEmptier {
  VtxDeclCacheEmptier() = default;
  VtxDeclCacheEmptier(const VtxDeclCacheEmptier&) = delete;
  VtxDeclCacheEmptier& operator=(const VtxDeclCacheEmptier&) = delete;
  ~VtxDeclCacheEmptier() {
    DisplayLocker locker;
    VtxDeclCache.del();
  }
};
OE_REGISTRY(1) VtxDeclCacheEmptier EmptyVtxDeclCacheAtExit;

}  // namespace

IDirect3DVertexDeclaration9* GetVtxDecl(UInt flags, Bool compressed) {
  // The display lock before the cache's: making a declaration takes the display lock, and the
  // display's own creation asks for declarations while it holds it.
  DisplayLocker locker;
  VtxDeclKey key;
  key.flags = flags;
  key.compressed = compressed;
  VtxDeclSlot* slot = VtxDeclCache.get(key);
  // The slot keeps ownership and no reference is added, so callers must not release the result.
  // Null when the declaration is unavailable.
  return slot ? slot->decl : nullptr;
}

}  // namespace OE
