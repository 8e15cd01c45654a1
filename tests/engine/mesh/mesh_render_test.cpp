// Render data of mesh parts: the vertex layout and its packed bytes, index widths and quads,
// bone splitting with its read-back, vertex-cache optimisation, older stored data, failed
// buffer locks and the edits made directly on the buffers.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/mesh/mesh_render.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

class MeshRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AttachBareDevice()); }
};

// A base of n vertices on a line with the given components; triangles (i, i+1, i+2).
void Strip(MeshBase& b, Int n, UInt flag) {
  b.create(n, 0, n - 2, 0, flag);
  for (Int i = 0; i < n; i++) {
    b.vtxPos[i] = Vec(float(i), float(i % 2), 0);
    if (b.vtxNrm) b.vtxNrm[i] = Vec(0, 0, 1);
    if (b.vtxTan) b.vtxTan[i] = Vec(1, 0, 0);
    if (b.vtxBin) b.vtxBin[i] = Vec(0, 1, 0);
    if (b.vtxTex0) b.vtxTex0[i] = Vec2(float(i), 0.5f);
  }
  for (Int i = 0; i + 2 < n; i++) b.triInd[i] = VecI(i, i + 1, i + 2);
}

std::vector<Byte> VertexBytes(MeshRender& r) {
  const Byte* v = r.vb.lock(BUF_LOCK_READ);
  std::vector<Byte> out(v, v + size_t(r.vb.vtxSize) * r.vb.vtxCount);
  r.vb.unlock();
  return out;
}

std::vector<UInt> Indexes(MeshRender& r) {
  std::vector<UInt> out(size_t(r.ib.indCount));
  const void* p = r.ib.lock(BUF_LOCK_READ);
  for (Int i = 0; i < r.ib.indCount; i++)
    out[size_t(i)] = r.ib.bit16 ? static_cast<const UShort*>(p)[i] : static_cast<const UInt*>(p)[i];
  r.ib.unlock();
  return out;
}

}  // namespace

// Offsets follow from flags and storage alone, so no device or buffer is needed.
TEST(MeshRenderLayout, StridesAndOffsets) {
  struct Case {
    UInt flags;
    Bool packed;
    Int stride;
    UInt component;
    Int offset;
  };
  const UInt pnu = MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_VTX_UV0;
  const UInt frame = MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_VTX_TANGENT | MESH_VTX_BINORMAL;
  // Position takes 12 bytes, UV0 8, and a normal 12 or, packed, 4: the first two rows give 12 + 12
  // + 8 = 32 and 12 + 4 + 8 = 24. Packing puts tangent and binormal in one 4-byte element, so a
  // full frame is 12 + 4 + 4 = 20 bytes and both report offset 16.
  const Case cases[] = {
      {pnu, false, 32, MESH_VTX_UV0, 24},
      {pnu, true, 24, MESH_VTX_UV0, 16},
      {frame, false, 48, MESH_VTX_BINORMAL, 36},
      {frame, true, 20, MESH_VTX_BINORMAL, 16},  // inside the tangent element
      {frame, true, 20, MESH_VTX_TANGENT, 16},
      {MESH_VTX_POSITION | MESH_VTX_BINORMAL, true, 16, MESH_VTX_BINORMAL, 12},
      {MESH_VTX_ALL, false, 104, MESH_VTX_FIRST_DUP, -1},
      {MESH_VTX_ALL, false, 104, MESH_VTX_FLAGS, -1},
      {MESH_RENDER_COMPONENTS, false, 104, MESH_VTX_COLOR, 100},
      {MESH_RENDER_COMPONENTS, true, 76, MESH_VTX_MAT_WEIGHTS, 68},
      {MESH_RENDER_COMPONENTS, true, 76, MESH_VTX_ALT_POSITION, 20},
      {pnu, false, 32, MESH_VTX_UV1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " packed " << c.packed << " component " << c.component);
    MeshRender r;
    // Components that a vertex buffer does not hold, such as first duplicates and flags, are
    // masked out here, which is why those rows expect -1.
    r.flags = c.flags & MESH_RENDER_COMPONENTS;
    r.storage = c.packed ? UInt(RENDER_PACKED) : 0u;
    EXPECT_EQ(VtxSize(r.flags, c.packed), c.stride);
    EXPECT_EQ(r.vtxOfs(c.component), c.offset);
  }
}

// The packed bytes as they sit in a built vertex buffer, and their unpacking on read-back.
TEST_F(MeshRenderTest, PackedNormalsAndTangentFrames) {
  MeshBase b;
  Strip(b, 3, MESH_VTX_NORMAL | MESH_VTX_TANGENT | MESH_VTX_BINORMAL);
  b.vtxBin[1] = Vec(0, -1, 0);  // a mirrored frame
  MeshRender r;
  ASSERT_TRUE(r.createDirect(b, MESH_ALL, false, true));
  EXPECT_EQ(r.storage, UInt(RENDER_PACKED | RENDER_LOCAL_BONES));
  ASSERT_EQ(r.stride(), 20);
  std::vector<Byte> v = VertexBytes(r);
  // A component of 0 is stored as 127 and 1 as 255, which is (c + 1) * 127.5 with the fraction
  // cut. The tangent's fourth byte is the handedness: for binormal (0, 1, 0) and normal (0, 0, 1)
  // the cross product is (1, 0, 0), along the tangent, so 255; binormal (0, -1, 0) reverses it and
  // gives 0.
  const Byte normal[4] = {127, 127, 255, 128}, right[4] = {255, 127, 127, 255}, left[4] = {255, 127, 127, 0};
  EXPECT_EQ(std::memcmp(&v[12], normal, 4), 0);
  EXPECT_EQ(std::memcmp(&v[16], right, 4), 0) << "dot(cross(binormal, normal), tangent) > 0";
  EXPECT_EQ(std::memcmp(&v[20 + 16], left, 4), 0) << "a mirrored frame stores the sign 0";

  // Without a tangent the element holds cross(binormal, normal); without any frame, 128s.
  MeshBase nb;
  Strip(nb, 3, MESH_VTX_NORMAL | MESH_VTX_BINORMAL);
  ASSERT_TRUE(r.createDirect(nb, MESH_ALL, false, true));
  v = VertexBytes(r);
  EXPECT_EQ(std::memcmp(&v[16], right, 4), 0);
  // Leaving out the normal makes the cross product impossible, so the element gets a neutral
  // filler even though a binormal exists.
  ASSERT_TRUE(r.createDirect(nb, MESH_VTX_POSITION | MESH_VTX_BINORMAL, false, true));
  v = VertexBytes(r);
  const Byte none[4] = {128, 128, 128, 128};
  EXPECT_EQ(std::memcmp(&v[12], none, 4), 0);

  // Read back: normalised (127 * 2/255 - 1, same, 1); the binormal from the sign.
  ASSERT_TRUE(r.createDirect(b, MESH_ALL, false, true));
  MeshBase back;
  back.create(r);
  ASSERT_EQ(back.vtxs, 3);
  ASSERT_TRUE(back.vtxNrm && back.vtxTan && back.vtxBin);
  // Zero does not survive packing exactly: 127 reads back as about -0.0039, so the expected normal
  // is built from the unpacked bytes and then normalised.
  Vec n(127 * 2 / 255.0f - 1, 127 * 2 / 255.0f - 1, 1);
  n.normalize();
  EXPECT_NEAR(back.vtxNrm[0].x, n.x, 1e-6);
  EXPECT_NEAR(back.vtxNrm[0].z, n.z, 1e-6);
  EXPECT_GT(back.vtxBin[0].y, 0.99f);
  EXPECT_LT(back.vtxBin[1].y, -0.99f);
  EXPECT_EQ(back.vtxPos[2].x, 2.0f);
  // The signed form of older data reads the same directions.
  r.storage |= RENDER_SIGNED;
  // Bytes 12 to 19 of each 20-byte vertex are the packed normal and tangent. Subtracting 128 wraps
  // within the byte: 255 becomes 127, 127 becomes -1 and the sign byte 0 becomes -128.
  Byte* w = r.vb.lock(BUF_LOCK_READ | BUF_LOCK_WRITE);
  for (Int i = 0; i < 3; i++)
    for (Int c = 0; c < 8; c++) w[i * 20 + 12 + c] = Byte(w[i * 20 + 12 + c] - 128);
  r.vb.unlock();
  MeshBase signedBack;
  signedBack.create(r);
  EXPECT_NEAR(signedBack.vtxNrm[0].z, n.z, 1e-6);
  EXPECT_LT(signedBack.vtxBin[1].y, -0.99f);
  // Converting the old storage gives the unsigned bytes again.
  r.convertOldStorage();
  EXPECT_EQ(r.storage & RENDER_SIGNED, 0u);
  v = VertexBytes(r);
  EXPECT_EQ(std::memcmp(&v[12], normal, 4), 0);
  EXPECT_EQ(std::memcmp(&v[20 + 16], left, 4), 0);
}

TEST_F(MeshRenderTest, IndexWidthAndQuads) {
  for (Int n : {65536, 65537}) {
    MeshBase b;
    b.create(n, 0, 1, 0, 0);
    std::memset(b.vtxPos, 0, sizeof(Vec) * size_t(n));
    // The largest index is n - 1: 65535 still fits 16 bits, 65536 needs 32.
    b.triInd[0] = VecI(0, 1, n - 1);
    MeshRender r;
    ASSERT_TRUE(r.createDirect(b, MESH_ALL, false, false));
    EXPECT_EQ(r.ib.bit16, n == 65536) << n;
    EXPECT_EQ(Indexes(r), (std::vector<UInt>{0, 1, UInt(n - 1)}));
  }
  MeshBase q;
  q.create(5, 0, 1, 1, 0);
  std::memset(q.vtxPos, 0, sizeof(Vec) * 5);
  q.triInd[0] = VecI(4, 3, 2);
  q.quadInd[0] = VecI4(0, 1, 2, 3);
  MeshRender r;
  ASSERT_TRUE(r.createDirect(q, MESH_ALL, false, false));
  EXPECT_EQ(r.tris, 3);
  // The triangle comes first, then quad (0, 1, 2, 3) cut along the 1-3 diagonal into (0, 1, 3) and
  // (3, 1, 2), which makes 3 triangles.
  EXPECT_EQ(Indexes(r), (std::vector<UInt>{4, 3, 2, 0, 1, 3, 3, 1, 2}));
  MeshBase back;
  back.create(r);
  EXPECT_EQ(back.tris, 3);
  EXPECT_EQ(back.quads, 0) << "quads are not restored";
}

// Building reports failed buffer locks (it reported success without indexes, and skipped the
// vertices silently).
TEST_F(MeshRenderTest, FailedLocksFailTheBuild) {
  MeshBase b;
  Strip(b, 4, MESH_VTX_NORMAL);
  for (Int which = 0; which < 2; which++) {
    SCOPED_TRACE(which ? "index buffer" : "vertex buffer");
    // The wrapper goes in front of the real device through the global pointer, which must be put
    // back before the wrapper is deleted, or later tests would use freed memory.
    WatchDevice* dev = new WatchDevice(D3DDevice);
    (which ? dev->refuseIndexLocks : dev->refuseVertexLocks) = true;
    D3DDevice = dev;
    MeshRender r;
    EXPECT_FALSE(r.createDirect(b, MESH_ALL, false, true));
    EXPECT_FALSE(r.create(b, MESH_ALL, true, true));
    D3DDevice = dev->real;
    delete dev;
  }
}

namespace {

// A skinned base: quads in a row, each using the bones of its vertices, bone i for
// vertices 2i and 2i+1.
void BoneStrip(MeshBase& b, Int bones, Int firstBone = 0) {
  const Int n = bones * 2;
  b.create(n, 0, 0, bones - 1, MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT | MESH_VTX_NORMAL);
  for (Int i = 0; i < n; i++) {
    b.vtxPos[i] = Vec(float(i / 2), float(i % 2), 0);
    b.vtxNrm[i] = Vec(0, 0, 1);
    Byte bone = Byte(firstBone + i / 2);
    // The second bone is the next one, the last wrapping to the first, so quad 0 with vertices 0,
    // 2, 3 and 1 needs bones 0, 1 and 2.
    b.vtxBone[i] = ByteVec4(bone, Byte(firstBone + (i / 2 + 1) % bones), 0, 0);
    b.vtxBlend[i] = 0.75f;
  }
  for (Int q = 0; q + 1 < bones; q++) b.quadInd[q] = VecI4(2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1);
}

}  // namespace

TEST_F(MeshRenderTest, BoneSplitting) {
  // Bones below 60 never split, however many.
  MeshBase low;
  BoneStrip(low, 60);
  MeshRender r;
  ASSERT_TRUE(r.create(low, MESH_ALL, false, true));
  EXPECT_EQ(r.splits, 0);
  // One vertex at bone 60 splits.
  MeshBase one;
  BoneStrip(one, 3);
  // The highest bone number decides, not how many are used: bones 0, 1, 2 and 60 are just four,
  // yet they have to be renumbered in a part.
  one.vtxBone[5].y = 60;
  ASSERT_TRUE(r.create(one, MESH_ALL, false, true));
  EXPECT_EQ(r.splits, 1);
  EXPECT_EQ(r.split[0].boneCount, 4);
  EXPECT_EQ(r.split[0].bones[3], 60);

  // 100 bones: parts of at most 60 bones, local indexes below 60, read back to global ones.
  MeshBase big;
  BoneStrip(big, 100);
  for (Bool optimize : {false, true}) {
    SCOPED_TRACE(optimize ? "optimised" : "as built");
    ASSERT_TRUE(r.create(big, MESH_ALL, optimize, true));
    ASSERT_GE(r.splits, 2);
    Int vtxs = 0, tris = 0;
    for (Int s = 0; s < r.splits; s++) {
      EXPECT_LE(r.split[s].boneCount, 60);
      for (Int i = 1; i < r.split[s].boneCount; i++) EXPECT_LT(r.split[s].bones[i - 1], r.split[s].bones[i]);
      vtxs += r.split[s].vtxs;
      tris += r.split[s].tris;
    }
    EXPECT_EQ(vtxs, r.vtxs());
    EXPECT_EQ(tris, r.tris);
    // 99 quads of two triangles each; splitting may repeat vertices but must not repeat or lose a
    // triangle.
    EXPECT_EQ(tris, 2 * 99);
    std::vector<Byte> v = VertexBytes(r);
    const Int ofs = r.vtxOfs(MESH_VTX_BONE_INDEXES), stride = r.stride();
    for (Int i = 0; i < r.vtxs(); i++) {
      EXPECT_LT(v[size_t(i * stride + ofs)], 60);
      EXPECT_LT(v[size_t(i * stride + ofs + 1)], 60);
    }
    // Every triangle of split part k uses only vertices of range k.
    std::vector<UInt> ind = Indexes(r);
    // Parts lie one after another in both buffers, so running sums of their counts give where each
    // begins.
    Int firstVtx = 0, firstTri = 0;
    for (Int s = 0; s < r.splits; s++) {
      for (Int t = firstTri; t < firstTri + r.split[s].tris; t++)
        for (Int c = 0; c < 3; c++) {
          EXPECT_GE(Int(ind[size_t(t * 3 + c)]), firstVtx);
          EXPECT_LT(Int(ind[size_t(t * 3 + c)]), firstVtx + r.split[s].vtxs);
        }
      firstVtx += r.split[s].vtxs;
      firstTri += r.split[s].tris;
    }
    // Read back: every vertex has its global bones again.
    MeshBase back;
    back.create(r);
    // x * 2 + y recovers the vertex number, for example (3, 1) gives 7. Sets are compared because
    // a vertex used by two parts is stored in each, which would make the counts differ.
    std::multiset<std::pair<float, Int>> want, got;
    for (Int i = 0; i < big.vtxs; i++) want.insert({big.vtxPos[i].x * 2 + big.vtxPos[i].y, big.vtxBone[i].x});
    for (Int i = 0; i < back.vtxs; i++) got.insert({back.vtxPos[i].x * 2 + back.vtxPos[i].y, back.vtxBone[i].x});
    std::set<std::pair<float, Int>> wantSet(want.begin(), want.end()), gotSet(got.begin(), got.end());
    EXPECT_EQ(gotSet, wantSet);
  }

  // Older data stored global bones in split parts: converting maps them to local indexes.
  ASSERT_TRUE(r.create(big, MESH_ALL, false, true));
  // The read-back maps local bones to global ones while the flag is still set, and has to happen
  // before the bytes are overwritten.
  MeshBase global;
  global.create(r);
  Byte* w = r.vb.lock(BUF_LOCK_READ | BUF_LOCK_WRITE);
  const Int ofs = r.vtxOfs(MESH_VTX_BONE_INDEXES);
  std::vector<Byte> local(size_t(r.vtxs()));
  for (Int i = 0; i < r.vtxs(); i++) {
    local[size_t(i)] = w[i * r.stride() + ofs];
    w[i * r.stride() + ofs] = global.vtxBone[i].x;
    w[i * r.stride() + ofs + 1] = global.vtxBone[i].y;
  }
  r.vb.unlock();
  // With the bit cleared the data claims global bones, which is what makes the conversion run; it
  // must arrive at the same local indexes as the builder.
  r.storage &= ~RENDER_LOCAL_BONES;
  r.convertOldStorage();
  EXPECT_NE(r.storage & RENDER_LOCAL_BONES, 0u);
  std::vector<Byte> v = VertexBytes(r);
  for (Int i = 0; i < r.vtxs(); i++) EXPECT_EQ(v[size_t(i * r.stride() + ofs)], local[size_t(i)]) << i;
}

TEST(SplitPartDeathTest, MoreThanSixteenNewBonesEndTheProgram) {
  SplitPart p;
  ByteVec4 words[9];
  for (Int i = 0; i < 9; i++) words[i] = ByteVec4(Byte(2 * i), Byte(2 * i + 1), 0, 0);
  // Eight words of two new bones each fill the 16 places exactly; a ninth makes 18 and passes the
  // limit.
  EXPECT_TRUE(p.addTemp(words, 8));
  EXPECT_EQ(p.tempCount, 16);
  EXPECT_EQ(p.temp[0], 14) << "words from the last, byte 0 before byte 1";
  EXPECT_EQ(p.temp[1], 15);
  // The call runs in a child process, so its abort does not end the test run.
  EXPECT_DEATH(p.addTemp(words, 9), "SplitPart::addTemp");
}

TEST_F(MeshRenderTest, CopyEditsBoxAndSavedRecord) {
  MeshBase b;
  Strip(b, 5, MESH_VTX_NORMAL | MESH_VTX_UV0);
  MeshRender r, copy;
  ASSERT_TRUE(r.create(b, MESH_ALL, true, true));
  ASSERT_TRUE(copy.create(r));
  // Copying onto itself must succeed and keep the buffers, which the comparisons after it confirm.
  EXPECT_TRUE(copy.create(copy));
  EXPECT_EQ(VertexBytes(copy), VertexBytes(r));
  EXPECT_EQ(Indexes(copy), Indexes(r));
  EXPECT_EQ(copy.decl, r.decl);
  Box box;
  ASSERT_TRUE(r.getBox(box));
  EXPECT_EQ(box.max.x, 4.0f);
  // Scaling comes before moving: x from 0 to 4 becomes 0 * 2 + 1 = 1 to 4 * 2 + 1 = 9.
  r.scaleMove(Vec(2, 1, 1), Vec(1, 0, 0));
  r.texScale(Vec2(3, 2), 0);
  r.texScale(Vec2(9, 9), 3);  // no such set: nothing
  MeshBase back;
  back.create(r);
  ASSERT_TRUE(r.getBox(box));
  EXPECT_EQ(box.min.x, 1.0f);
  EXPECT_EQ(box.max.x, 9.0f);
  for (Int i = 0; i < back.vtxs; i++) EXPECT_EQ(back.vtxTex0[i].y, 1.0f);

  File f;
  f.openGrowingMemory(256);
  ASSERT_TRUE(r.saveData(f));
  // The middle groups are the vertex and index buffers, each a header and its bytes, and the last
  // 9 bytes are what empty data leaves out. Here a vertex takes 24 bytes and 9 indexes take 2
  // each: 1 + 129 + 24 + 9 = 163.
  const Int expect = 1 + (1 + 4 + 4 + r.stride() * r.vtxs()) + (1 + 1 + 4 + 2 * r.ib.indCount) + 1 + 4 + 4;
  EXPECT_EQ(Int(f.size), expect);
  MeshRender empty;
  File g;
  g.openGrowingMemory(64);
  ASSERT_TRUE(empty.saveData(g));
  EXPECT_EQ(Int(g.size), 1 + 9 + 6) << "no storage record without vertices and indexes";
}
