// GPU vertex and index buffers: layouts of the component mask, declarations, packed unit
// vectors, the stored form in mesh files and damaged stored forms.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/app/gpu_buffer.h"
#include "engine/core/file.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/support/wait_for.h"

using namespace OE;

namespace {

// Checks vertex and index buffers from the layout of a component mask, through packing of unit
// vectors, to saving, loading, copying and caching on a device. The first two tests are plain
// arithmetic and need no display; the others use this fixture, whose watching device can be told
// to refuse buffer locks. Stored forms pass through a growing memory file, which must be rewound
// between writing and reading. The last test deletes the display itself, after putting the real
// device back.
class GpuBuffers : public DisplayTest {};

// The bytes written to a growing memory stream.
std::vector<Byte> Bytes(File& f) {
  // The size is taken from what has been written, and the rewind is needed because writing leaves
  // the position at the end.
  std::vector<Byte> out(size_t(f.size));
  f.seek(0);
  f.get(out.data(), Int(out.size()));
  // Rewound again so the caller can hand the same file straight to a load.
  f.seek(0);
  return out;
}

// Replaces the file's content with the given bytes and rewinds, so a load starts at the first
// byte; an empty list gives an empty file.
void Reopen(File& f, const std::vector<Byte>& bytes) {
  f.openGrowingMemory(256);
  f.put(bytes.data(), Int(bytes.size()));
  f.seek(0);
}

}  // namespace

TEST(VertexLayout, SizesAndElementsOfTheMask) {
  struct Element {
    Int offset;
    Byte type, usage, index;
  };
  struct Case {
    UInt flags;
    Bool compressed;
    Int size;
    std::vector<Element> elements;
  };
  // Expected sizes are the sums of the element sizes. Mask 0x0F compressed is 12 for the position
  // plus 4 each for normal and tangent, 20 in all; uncompressed it is four vectors of 12, 48.
  // Compressed, the binormal has no element of its own: it lives in the tangent's fourth byte, so
  // asking for the binormal alone still yields a tangent element.
  const Case cases[] = {
      {0x0000000F, true, 20,
       {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
        {12, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_NORMAL, 0},
        {16, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_TANGENT, 0}}},
      {0x0000000F, false, 48,
       {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
        {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {24, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
        {36, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0}}},
      {VTX_BINORMAL, true, 4, {{0, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_TANGENT, 0}}},
      {0x30000000, false, 16,
       {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 1}, {12, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_COLOR, 1}}},
      // Table order, not bit order; bits outside the table add nothing.
      {VTX_COLOR0 | VTX_TEXCOORD2 | VTX_BONE_INDEX | VTX_SIZE | VTX_BONE_WEIGHT | VTX_TEXCOORD0 | 0x200, false, 32,
       {{0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
        {8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 2},
        {16, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0},
        {20, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {24, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0},
        {28, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_COLOR, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(VtxSize(c.flags, c.compressed), c.size);
    D3DVERTEXELEMENT9 e[16];
    ASSERT_EQ(VtxDeclElements(c.flags, c.compressed, e), Int(c.elements.size()));
    for (size_t i = 0; i < c.elements.size(); i++) {
      EXPECT_EQ(e[i].Stream, 0);
      EXPECT_EQ(e[i].Offset, c.elements[i].offset);
      EXPECT_EQ(e[i].Type, c.elements[i].type);
      EXPECT_EQ(e[i].Usage, c.elements[i].usage);
      EXPECT_EQ(e[i].UsageIndex, c.elements[i].index);
    }
    // The returned count leaves out the end marker, which the function writes after the last
    // element; the array needs room for one more entry than the count.
    EXPECT_EQ(e[c.elements.size()].Stream, 0xFF) << "ended";
  }
}

TEST(PackedVectors, NormalsAndTangents) {
  auto u = [](const ByteVec4& b) { return std::vector<int>{b.x, b.y, b.z, b.w}; };
  auto s = [](const SByteVec4& b) { return std::vector<int>{b.x, b.y, b.z, b.w}; };
  // The range -1 to 1 maps onto 0 to 255 and the fraction is dropped: 0 lands on 127.5 and is
  // stored as 127. The unused fourth byte is 128.
  EXPECT_EQ(u(NrmToUByte4(Vec(0, 0, 1))), (std::vector<int>{127, 127, 255, 128}));
  EXPECT_EQ(u(NrmToUByte4(Vec(1, 0, -1))), (std::vector<int>{255, 127, 0, 128}));
  // The signed form is the unsigned one minus 128: 255, 127, 0, 128 become 127, -1, -128, 0.
  EXPECT_EQ(s(NrmToSByte4(Vec(1, 0, -1))), (std::vector<int>{127, -1, -128, 0}));

  // Unpacking gives back the unit vector within the packing's step.
  const Vec n = Vec(0.48f, -0.6f, 0.64f);
  ByteVec4 p = NrmToUByte4(n);
  Vec back = UByte4ToNrm(&p.x);
  // Rounding to bytes changes the length slightly, so a length this close to 1 shows that
  // unpacking normalizes.
  EXPECT_NEAR(back.length(), 1, 1e-6);
  // One byte step is 2/255, about 0.008, which the tolerance of 0.01 just covers.
  EXPECT_TRUE(Equal(back, n, 0.01f));
  SByteVec4 q = NrmToSByte4(n);
  EXPECT_TRUE(Equal(SByte4ToNrm(reinterpret_cast<const Byte*>(&q.x)), back, 1e-6f));

  // Handedness of the frame in the fourth byte.
  const Vec t(1, 0, 0), nrm(0, 0, 1);
  // The cross product of z and x is y, so the right-handed binormal is (0, 1, 0) and the
  // left-handed one points the other way.
  const Vec right = Cross(nrm, t), left = -right;  // binormals
  EXPECT_EQ(TanToUByte4(&t, &right, &nrm).w, 255);
  EXPECT_EQ(TanToUByte4(&t, &left, &nrm).w, 0);
  EXPECT_EQ(TanToSByte4(&t, &left, &nrm).w, -128);
  EXPECT_EQ(TanToSByte4(&t, &right, &nrm).w, 127);
  EXPECT_EQ(TanToUByte4(&t, nullptr, &nrm).w, 255) << "no frame to judge: right-handed";
  // With too little to work out a tangent the result is a fixed filler. It differs from a packed
  // zero vector, whose components would be 127.
  EXPECT_EQ(u(TanToUByte4(nullptr, &left, nullptr)), (std::vector<int>{128, 128, 128, 128}));
  EXPECT_EQ(s(TanToSByte4(nullptr, nullptr, &nrm)), (std::vector<int>{0, 0, 0, 0}));
  // A missing tangent is the binormal crossed with the normal.
  const ByteVec4 computed = TanToUByte4(nullptr, &left, &nrm), direct = NrmToUByte4(Cross(left, nrm));
  // The left binormal (0, -1, 0) crossed with z gives the tangent (-1, 0, 0). Normal, that tangent
  // and that binormal form a right-handed frame, hence 255 although the binormal was the left one
  // above.
  EXPECT_EQ(u(computed), (std::vector<int>{direct.x, direct.y, direct.z, 255}));

  // Unpacking a left-handed frame negates Cross(normal, t); without a normal, a perpendicular.
  ByteVec4 packed = TanToUByte4(&t, &left, &nrm);
  Vec tan, bin;
  UByte4ToTan(&packed.x, &tan, &bin, &nrm);
  EXPECT_TRUE(Equal(tan, t, 0.01f));
  // Compared with the unpacked tangent, not the original, because the binormal is rebuilt from the
  // rounded one and the tolerance here is the default.
  EXPECT_TRUE(Equal(bin, -Cross(nrm, tan)));
  SByteVec4 sp = TanToSByte4(&t, &left, &nrm);
  SByte4ToTan(reinterpret_cast<const Byte*>(&sp.x), &tan, &bin, &nrm);
  EXPECT_TRUE(Equal(bin, -Cross(nrm, tan)));
  packed = TanToUByte4(&t, &right, &nrm);
  UByte4ToTan(&packed.x, &tan, &bin, nullptr);
  // Without a normal the binormal's direction around the tangent is undetermined, so only its
  // angle and length can be checked.
  EXPECT_NEAR(Dot(bin, tan), 0, 1e-6);
  EXPECT_NEAR(bin.length(), 1, 1e-6);
}

TEST_F(GpuBuffers, StoredFormsRoundTrip) {
  struct Vertex {
    float x, y, z;
    Byte nrm[4];
  };
  const Vertex verts[3] = {{1, 2, 3, {1, 2, 3, 4}}, {4, 5, 6, {5, 6, 7, 8}}, {7, 8, 9, {9, 10, 11, 12}}};
  VtxBuf vb;
  ASSERT_TRUE(vb.create(3, VTX_POSITION | VTX_NORMAL, true, false));
  EXPECT_EQ(vb.vtxSize, 16);
  std::memcpy(vb.lock(BUF_LOCK_WRITE), verts, sizeof verts);
  EXPECT_EQ(vb.lockMode, BUF_LOCK_WRITE);
  vb.unlock();

  File f;
  f.openGrowingMemory(256);
  ASSERT_TRUE(vb.save(f));
  std::vector<Byte> stored = Bytes(f);
  // One version byte, four for the vertex size and four for the count make a 9-byte header; three
  // vertices of 16 bytes bring it to 57.
  ASSERT_EQ(stored.size(), 1u + 4 + 4 + sizeof verts);
  EXPECT_EQ(stored[0], 0) << "version";
  // The lowest byte of the size, which is stored little-endian; the count's lowest byte follows
  // four further on.
  EXPECT_EQ(stored[1], 16);
  EXPECT_EQ(stored[5], 3);
  VtxBuf loaded;
  ASSERT_TRUE(loaded.load(f));
  EXPECT_EQ(loaded.vtxSize, 16);
  EXPECT_EQ(loaded.vtxCount, 3);
  EXPECT_EQ(loaded.software, 0);
  ASSERT_NE(loaded.lock(BUF_LOCK_READ), nullptr);
  EXPECT_EQ(std::memcmp(loaded.locked, verts, sizeof verts), 0);
  loaded.unlock();

  // A copy, and a copy of itself.
  VtxBuf copy;
  ASSERT_TRUE(copy.create(loaded, true));
  EXPECT_EQ(copy.software, 1);
  EXPECT_EQ(std::memcmp(copy.lock(BUF_LOCK_READ), verts, sizeof verts), 0);
  copy.unlock();
  IDirect3DVertexBuffer9* same = copy.buffer;
  // Copying a buffer onto itself must succeed and keep the device buffer: releasing the old one
  // first would destroy the source.
  EXPECT_TRUE(copy.create(copy, false));
  EXPECT_EQ(copy.buffer, same);

  for (Bool bit16 : {true, false}) {
    SCOPED_TRACE(bit16);
    IndBuf ib;
    ASSERT_TRUE(ib.create(5, bit16, false));
    Byte* p = static_cast<Byte*>(ib.lock(BUF_LOCK_WRITE));
    // The pattern is written as bytes to cover both widths: 10 bytes for 16-bit indices, 20 for
    // 32-bit. The largest value, 19 * 7 = 133, still fits a byte.
    for (Int i = 0; i < 5 * (bit16 ? 2 : 4); i++) p[i] = Byte(i * 7);
    ib.unlock();
    f.openGrowingMemory(256);
    ASSERT_TRUE(ib.save(f));
    stored = Bytes(f);
    ASSERT_EQ(stored.size(), 1u + 1 + 4 + 5 * (bit16 ? 2 : 4));
    EXPECT_EQ(stored[1], bit16 ? 1 : 0);
    IndBuf back;
    ASSERT_TRUE(back.load(f));
    EXPECT_EQ(back.bit16, bit16);
    EXPECT_EQ(back.indCount, 5);
    const Byte* q = static_cast<const Byte*>(back.lock(BUF_LOCK_READ));
    for (Int i = 0; i < 5 * (bit16 ? 2 : 4); i++) ASSERT_EQ(q[i], Byte(i * 7));
    back.unlock();
    IndBuf copied;
    ASSERT_TRUE(copied.create(back, false));
    EXPECT_EQ(std::memcmp(copied.lock(BUF_LOCK_READ), q, 5 * (bit16 ? 2 : 4)), 0);
  }

  // An empty buffer stores its header only and loads without a device buffer.
  VtxBuf empty;
  ASSERT_TRUE(empty.create(0, false));
  EXPECT_EQ(empty.buffer, nullptr);
  EXPECT_EQ(empty.lock(BUF_LOCK_READ), nullptr);
  f.openGrowingMemory(256);
  ASSERT_TRUE(empty.save(f));
  EXPECT_EQ(f.size, 9u);
  f.seek(0);
  // This object still held three vertices, so loading an empty form must also drop the old buffer.
  EXPECT_TRUE(loaded.load(f));
  EXPECT_EQ(loaded.buffer, nullptr);
}

TEST_F(GpuBuffers, DamagedStoredFormsFailCleanly) {
  struct Case {
    const char* what;
    Bool index;
    std::vector<Byte> bytes;
  };
  // The headers promise more than follows. "Data cut" claims 3 vertices of 4 bytes, 12 in all, and
  // has 8. In the case past 32 bits size and count are both 0x01000000: the product is 2 to the
  // 48th, whose low 32 bits are zero, so a 32-bit check would accept it. The index count
  // 0x7FFFFFFF times 2 would turn negative in a signed 32-bit number.
  const Case cases[] = {
      {"version 1", false, {1, 4, 0, 0, 0, 1, 0, 0, 0, 9, 9, 9, 9}},
      {"nothing", false, {}},
      {"header cut", false, {0, 4, 0, 0}},
      {"data cut", false, {0, 4, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"huge count", false, {0, 16, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
      {"size times count past 32 bits", false, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 2}},
      {"index version 2", true, {2, 1, 1, 0, 0, 0, 5, 0}},
      {"index width flag 7", true, {0, 7, 1, 0, 0, 0, 5, 0}},
      {"index data cut", true, {0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2, 0}},
      {"index huge count", true, {0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File f;
    Reopen(f, c.bytes);
    if (c.index) {
      IndBuf ib;
      // The buffer is filled with a valid one first, so the checks after the load show that a
      // failure also clears what was there.
      ASSERT_TRUE(ib.create(3, true, false));
      EXPECT_FALSE(ib.load(f));
      EXPECT_EQ(ib.buffer, nullptr);
      EXPECT_EQ(ib.indCount, 0);
    } else {
      VtxBuf vb;
      ASSERT_TRUE(vb.create(4, 3, false));
      EXPECT_FALSE(vb.load(f));
      EXPECT_EQ(vb.buffer, nullptr);
      EXPECT_EQ(vb.vtxCount, 0);
      EXPECT_EQ(vb.vtxSize, 0);
    }
  }
}

// A lock that fails is a failure everywhere: no data pointer, no copy, nothing stored.
// A declaration being made takes the display lock before the cache's: a thread that holds the
// display lock (the display's creation does) can still ask the cache meanwhile.
TEST_F(GpuBuffers, DeclarationTakesTheDisplayLockFirst) {
  VtxDeclKey key;
  key.flags = VTX_POSITION;
  std::atomic<bool> cacheFree{false};
  std::thread maker, reader;
  {
    DisplayLocker hold;
    // Making a declaration needs the display lock, which this thread holds, so the maker has to
    // wait.
    maker = std::thread([] { GetVtxDecl(0x1F7, true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the maker is waiting now
    // The lookup runs on its own thread so that a blocked cache shows up as a failed wait instead
    // of hanging the test.
    reader = std::thread([&] {
      VtxDeclCache.find(key);
      cacheFree = true;
    });
    EXPECT_TRUE(TestSupport::WaitFor([&] { return cacheFree.load(); })) << "the waiting maker holds the cache";
  }
  // Joined only after the block has released the display lock; joining inside it would wait for a
  // maker that can't go on.
  maker.join();
  reader.join();
  EXPECT_NE(GetVtxDecl(0x1F7, true), nullptr);
}

TEST_F(GpuBuffers, FailedLocksAreReported) {
  // Refusal is fixed when a buffer is made: one created while the flag is set keeps refusing its
  // locks after the flag is cleared, so creation succeeds and the later lock fails.
  watch->refuseBufferLocks = true;
  IndBuf ib;
  ASSERT_TRUE(ib.create(6, true, false));
  watch->refuseBufferLocks = false;
  EXPECT_EQ(ib.lock(BUF_LOCK_WRITE), nullptr);
  EXPECT_EQ(ib.lockMode, BUF_UNLOCKED);
  IndBuf copy;
  EXPECT_FALSE(copy.create(ib, false));
  EXPECT_EQ(copy.buffer, nullptr);
  File f;
  f.openGrowingMemory(64);
  EXPECT_FALSE(ib.save(f));
  // Still empty, so the lock is tried before the header is written and a failed save leaves no
  // partial form.
  EXPECT_EQ(f.size, 0u);

  watch->refuseBufferLocks = true;
  VtxBuf vb;
  ASSERT_TRUE(vb.create(12, 2, false));
  watch->refuseBufferLocks = false;
  EXPECT_EQ(vb.lock(BUF_LOCK_READ), nullptr);
  VtxBuf vcopy;
  EXPECT_FALSE(vcopy.create(vb, false));
  EXPECT_FALSE(vb.save(f));

  // A load whose buffer refuses to be written fails and keeps nothing.
  f.openGrowingMemory(64);
  VtxBuf good;
  ASSERT_TRUE(good.create(4, 1, false));
  ASSERT_TRUE(good.save(f));
  f.seek(0);
  // Set around the load because the load makes its own buffer, which is the one that must refuse.
  watch->refuseBufferLocks = true;
  EXPECT_FALSE(vb.load(f));
  watch->refuseBufferLocks = false;
  EXPECT_EQ(vb.buffer, nullptr);
}

TEST_F(GpuBuffers, DeclarationCache) {
  const Int before = VtxDeclCache.count;  // the batcher's two
  IDirect3DVertexDeclaration9* a = GetVtxDecl(0x0F, true);
  IDirect3DVertexDeclaration9* b = GetVtxDecl(0x0F, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(GetVtxDecl(0x0F, true), a) << "made once";
  D3DVERTEXELEMENT9 got[MAXD3DDECLLENGTH + 1], want[16];
  ASSERT_TRUE(GetVtxDeclElements(a, got));
  Int n = VtxDeclElements(0x0F, true, want);
  // The count is raised by one so the end marker is compared too.
  EXPECT_EQ(std::memcmp(got, want, sizeof(D3DVERTEXELEMENT9) * (n + 1)), 0);
  EXPECT_FALSE(GetVtxDeclElements(nullptr, got));
  // Three lookups above added two entries, one for each compression setting of the same mask.
  EXPECT_EQ(VtxDeclCache.count, before + 2);

  // Keys order by the mask as an unsigned number, then by compression.
  VtxDeclKey k1, k2;
  // As a signed number this mask would be negative and sort before 1, so the result of 1 proves
  // the unsigned comparison.
  k1.flags = 0x80000000;
  k2.flags = 1;
  EXPECT_EQ(VtxDeclKey::compare(&k1, &k2), 1);
  k2.flags = 0x80000000;
  k2.compressed = 1;
  EXPECT_EQ(VtxDeclKey::compare(&k1, &k2), -1);

  // Re-creating a slot releases what it held; the display's delete empties the cache.
  IDirect3DVertexDeclaration9* slot = nullptr;
  ASSERT_TRUE(CreateVtxDecl(slot, VTX_POSITION, false));
  ASSERT_TRUE(CreateVtxDecl(slot, VTX_POSITION | VTX_COLOR0, false));
  ASSERT_TRUE(GetVtxDeclElements(slot, got));
  EXPECT_EQ(got[1].Usage, D3DDECLUSAGE_COLOR);
  // This declaration was made outside the cache, so the test owns it and releases it while the
  // device still exists.
  slot->Release();
  // The global goes back to the real device first, so the delete works on that one and not through
  // the watching wrapper.
  D3DDevice = watch->real;
  D.del();
  EXPECT_EQ(VtxDeclCache.count, 0);
  // Without a device nothing is made.
  VtxBuf vb;
  EXPECT_FALSE(vb.create(4, 4, false));
  // An empty buffer needs no device buffer, so it succeeds even now.
  EXPECT_TRUE(vb.create(0, 0, false));
  EXPECT_EQ(GetVtxDecl(VTX_POSITION, false), nullptr);
}
