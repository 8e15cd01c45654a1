/*
 * Checks the global draw batcher against a real device: which buffers and vertex layouts it makes,
 * which states each vertex kind sets, and when pending vertices become a draw call. A batch is
 * opened by begin, ensure or a primitive call, filled through reserved space in fixed-size
 * buffers, and sent by end, by a reservation that does not fit, or by certain setting changes.
 * Results are read from the batcher's own fields, from the device's draw counters, or from back
 * buffer pixels. The batcher and the counters outlive a single batch, so within a test the
 * expected draw counts are running totals unless the counters are reset.
 */
#include <cstring>

#include "tests/engine/app/draw_fixture.h"

using namespace OE;

using DrawBatchTest = DrawTest;

TEST_F(DrawBatchTest, CreatesItsBuffersAndDeclarations) {
  DrawBatch& b = TheDrawBatch;
  EXPECT_EQ(b.vtxBytes, 4096);
  D3DVERTEXBUFFER_DESC vd{};
  ASSERT_EQ(b.vb.buffer->GetDesc(&vd), D3D_OK);
  EXPECT_EQ(vd.Size, 4096u);
  EXPECT_EQ(vd.Pool, D3DPOOL_SYSTEMMEM);
  D3DINDEXBUFFER_DESC id{};
  ASSERT_EQ(b.ib.buffer->GetDesc(&id), D3D_OK);
  EXPECT_EQ(id.Size, 4096u);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  // Each 16-bit index takes two bytes, so 4096 bytes hold 2048 of them.
  EXPECT_EQ(b.ib.indCount, 2048);
  for (Int i = 0; i < 16; i++) EXPECT_EQ(b.decl[i] == nullptr, i == 14) << "slot " << i;
  // Slot 15: twelve elements, the last a PSIZE at 92.
  D3DVERTEXELEMENT9 e[MAXD3DDECLLENGTH + 1];
  ASSERT_TRUE(GetVtxDeclElements(b.decl[15], e));
  EXPECT_EQ(e[11].Offset, 92);
  EXPECT_EQ(e[11].Usage, D3DDECLUSAGE_PSIZE);
  // Stream 0xFF is Direct3D's end marker, so this proves the declaration stops after twelve
  // elements; the array has one entry more than the maximum to hold it.
  EXPECT_EQ(e[12].Stream, 0xFF);
  // Slot 13 reads positions and normals from stream 1.
  ASSERT_TRUE(GetVtxDeclElements(b.decl[13], e));
  EXPECT_EQ(e[0].Stream, 1);
  EXPECT_EQ(e[2].Stream, 0);
  // Both lookups must succeed without anything being drawn first, so these declarations are
  // already in the cache once the batcher is set up.
  VtxDeclKey k;
  k.flags = 0x3;
  EXPECT_NE(VtxDeclCache.find(k), nullptr);
  k.flags = 0xC3;
  EXPECT_NE(VtxDeclCache.find(k), nullptr);
}

// Opening each kind: stride, room, depth test, culling and the default technique.
TEST_F(DrawBatchTest, KindsSetTheirStates) {
  struct Case {
    Byte kind;
    Int stride, room;
    Bool depth, cull;
    ShaderTech* tech;
  };
  // Room is the 4096-byte buffer divided by the stride and rounded down: 4096 / 44 gives 93
  // vertices, with 4 bytes unused. A null technique means the kind has no default and the caller
  // must choose one.
  const Case cases[] = {
      {1, 8, 512, false, false, MainShader.Draw2DFlat}, {2, 12, 341, false, false, MainShader.Draw2DCol},
      {3, 16, 256, false, false, MainShader.DrawTex},   {4, 16, 256, false, false, MainShader.DrawTexC},
      {5, 24, 170, false, false, MainShader.DrawMask},  {6, 20, 204, false, false, MainShader.FontH},
      {7, 12, 341, true, false, MainShader.Draw3DFlat}, {8, 16, 256, true, false, MainShader.Draw3DCol},
      {9, 44, 93, true, false, MainShader.Bilb},        {10, 48, 85, true, false, nullptr},
      {11, 24, 170, true, true, nullptr},               {12, 36, 113, true, false, MainShader.Simple},
      {13, 60, 68, true, false, MainShader.Simple},     {14, 96, 42, true, true, nullptr},
  };
  DrawBatch& b = TheDrawBatch;
  for (const Case& c : cases) {
    b.begin(c.kind, PRIM_TRIANGLES);
    EXPECT_EQ(b.vb.vtxSize, c.stride) << int(c.kind);
    EXPECT_EQ(b.vb.vtxCount, c.room) << int(c.kind);
    EXPECT_EQ(D.depthOn != 0, c.depth) << int(c.kind);
    EXPECT_EQ(D.cullOn != 0, c.cull) << int(c.kind);
    EXPECT_EQ(b.tech, c.tech) << int(c.kind);
    // The constant is 1 only while the batch is open; end puts back 2 and -1, which map 0..1 to
    // -1..1, for whatever is drawn outside the batcher.
    EXPECT_EQ(ShaderValue("VtxNrmMulAdd", 0), 1.0f);
    b.end();
    EXPECT_EQ(ShaderValue("VtxNrmMulAdd", 0), 2.0f);
    EXPECT_EQ(ShaderValue("VtxNrmMulAdd", 1), -1.0f);
  }
  // Kinds 7 and 8 take the batch's culling; set before begin, a technique replaces the default.
  b.cull(true);
  b.shader(MainShader.Simple);
  b.begin(7, PRIM_LINES);
  EXPECT_EQ(D.cullOn, 1);
  EXPECT_EQ(b.tech, MainShader.Simple);
  b.end();
  // The technique and culling choices last for one batch: end clears both, so the next begin
  // starts from the defaults again.
  EXPECT_EQ(b.kind, 0);
  EXPECT_EQ(b.tech, nullptr);
  EXPECT_EQ(b.cullOn, 0);
}

// Draws and primitives that the pending vertices make.
TEST_F(DrawBatchTest, PrimitiveCounts) {
  struct Case {
    Byte prim;
    Int vertices;
    uint64_t prims;
  };
  // Lists round down and drop the leftover vertices: 7 / 3 gives 2 triangles, 5 / 2 gives 2 lines.
  // Strips lose their lead-in: 5 - 2 gives 3 triangles, 4 - 1 gives 3 lines. With no complete
  // primitive there must be no draw call at all.
  const Case cases[] = {
      {PRIM_TRIANGLES, 7, 2}, {PRIM_LINES, 5, 2}, {PRIM_TRIANGLE_STRIP, 2, 0},
      {PRIM_TRIANGLE_STRIP, 5, 3}, {PRIM_LINE_STRIP, 1, 0}, {PRIM_LINE_STRIP, 4, 3},
  };
  DrawBatch& b = TheDrawBatch;
  for (const Case& c : cases) {
    D3D9GlResetStats(watch->real);
    b.begin(VTX2D_FLAT, c.prim);
    ASSERT_NE(b.addVtx(c.vertices), nullptr);
    b.end();
    EXPECT_EQ(stats().draws, c.prims ? 1u : 0u) << int(c.prim) << " " << c.vertices;
    EXPECT_EQ(stats().primitives, c.prims) << int(c.prim) << " " << c.vertices;
  }
}

TEST_F(DrawBatchTest, AFullBufferDrawsWhatIsPendingFirst) {
  DrawBatch& b = TheDrawBatch;
  b.begin(VTX2D_FLAT, PRIM_TRIANGLES);
  // The buffer has room for 512 of these 8-byte vertices. 510 are 170 whole triangles, and 3 more
  // would make 513, so the next reservation forces a draw.
  Byte* first = b.addVtx(510);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0, 510 * 8);
  EXPECT_EQ(stats().draws, 0u);
  Byte* next = b.addVtx(3);
  EXPECT_EQ(next, b.vtxData) << "the start of the buffer again";
  EXPECT_EQ(stats().draws, 1u);
  EXPECT_EQ(stats().primitives, 170u);
  EXPECT_EQ(b.vtxNum, 3);

  // More than ever fits: what is pending is drawn, nothing is reserved.
  EXPECT_EQ(b.addVtx(600), nullptr);
  EXPECT_EQ(b.vtxNum, 0);
  EXPECT_EQ(stats().draws, 2u);

  // Indexes that do not fit are refused without a draw.
  b.end();
  b.begin(VTX2D_TEX_COL, PRIM_TRIANGLES);
  ASSERT_NE(b.addVtx(4), nullptr);
  // 2046 of 2048 indexes are taken, so 3 more would exceed the buffer by one. The refusal must
  // leave the count as it was, unlike addVtx, which draws and starts over.
  ASSERT_NE(b.addInd(2046), nullptr);
  EXPECT_EQ(b.addInd(3), nullptr);
  EXPECT_EQ(b.indNum, 2046);
  EXPECT_EQ(stats().draws, 2u);
  Byte* v;
  UShort* ind;
  EXPECT_EQ(b.addVtxInd(300, v, 6, ind), -1) << "more vertices than fit";
  EXPECT_EQ(stats().draws, 3u) << "the pending indexed triangles were drawn first";
  // The result is the number of the first reserved vertex, 0 here because the draw just before
  // emptied the buffer; -1 is the failure value.
  EXPECT_EQ(b.addVtxInd(4, v, 6, ind), 0);
  b.clear();
  EXPECT_EQ(stats().draws, 3u) << "clear draws nothing";
}

// Which settings draw what is pending, and which leave it.
TEST_F(DrawBatchTest, FlushRules) {
  DrawBatch& b = TheDrawBatch;
  Image one, two;
  MakeImage(one, 4, 4, [](int, int) { return Color(255, 0, 0, 255); });
  MakeImage(two, 4, 4, [](int, int) { return Color(0, 255, 0, 255); });
  // A failed ASSERT inside the lambda returns only from the lambda, so the test itself goes on.
  auto pending = [&](Byte kind) {
    b.ensure(kind, PRIM_TRIANGLES);
    ASSERT_NE(b.addVtx(3), nullptr);
  };
  b.image(&one);
  pending(VTX2D_TEX);
  b.image(&one);
  EXPECT_EQ(stats().draws, 0u) << "the same image again";
  // The draw has to come before the switch, or the three waiting vertices would be drawn with the
  // new image.
  b.image(&two);
  EXPECT_EQ(stats().draws, 1u) << "another image";
  EXPECT_EQ(MainShader.Col->image, &two);
  EXPECT_EQ(MainShader.ColMS->image, &two);
  pending(VTX2D_TEX);
  b.colorAdd(Color(1, 2, 3, 4));
  b.shader(MainShader.DrawTexC);
  EXPECT_EQ(stats().draws, 1u) << "the added colour and the technique keep what is pending";
  b.color(Color(255, 255, 255, 255));
  EXPECT_EQ(stats().draws, 2u) << "the multiplying colour";
  b.end();

  // A kind without a default technique discards its primitives.
  b.begin(VTX3D_PARTICLE, PRIM_TRIANGLES);
  ASSERT_NE(b.addVtx(3), nullptr);
  b.end();
  EXPECT_EQ(stats().draws, 2u);

  // Primitives do not check the kind of an open batch: a triangle joins the open lines.
  b.line(Vec2(0, 0), Vec2(1, 1));
  b.tri(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1));
  EXPECT_EQ(b.kind, VTX2D_FLAT);
  EXPECT_EQ(b.vtxNum, 5);
  EXPECT_EQ(b.primType, UInt(D3DPT_LINELIST));
  b.end();
  // One triangle for each of the two images, then the five vertices read as a line list: 5 / 2
  // gives 2 lines, and the last vertex is dropped.
  EXPECT_EQ(stats().primitives, 1u + 1u + 2u);
  EXPECT_EQ(MainShader.Col->sampler, nullptr);
}

TEST_F(DrawBatchTest, GlyphsAreIndexedQuads) {
  DrawBatch& b = TheDrawBatch;
  Image img;
  MakeImage(img, 100, 50, [](int, int) { return Color(255, 255, 255, 255); });
  D.texPow2 = true;  // a card that pads textures: the glyph coordinates are scaled
  b.image(&img);
  b.glyph(1, 2, 3, 4, 0, 0, 1, 1);
  b.glyph(1, 2, 3, 4, 0, 0, 1, 1);
  ASSERT_EQ(b.vtxNum, 8);
  ASSERT_EQ(b.indNum, 12);
  const float* v = reinterpret_cast<const float*>(b.vtxData);
  // Each vertex is x, y, u, v. The given y is the top edge and the height goes down, from 2 to -2.
  // The 100 x 50 image would be padded to 128 x 64, and 100 / 128 and 50 / 64 are both 0.78125.
  const float want[16] = {1, 2, 0, 0, 4, 2, 0.78125f, 0, 4, -2, 0.78125f, 0.78125f, 1, -2, 0, 0.78125f};
  for (Int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(v[i], want[i]) << i;
  // Two triangles per quad share the edge between corners 1 and 3; the second glyph's indexes are
  // the same pattern plus 4, so both glyphs fit in one draw.
  const UShort wantInd[12] = {0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6};
  for (Int i = 0; i < 12; i++) EXPECT_EQ(b.indData[i], wantInd[i]) << i;
  b.end();
  EXPECT_EQ(stats().draws, 1u);
  EXPECT_EQ(stats().primitives, 4u);

  D.texPow2 = false;
  b.image(&img);
  b.glyphShaded(0, 0, 1, 1, 0, 0, 1, 1);
  ASSERT_EQ(b.kind, VTX2D_FONT);
  const float* s = reinterpret_cast<const float*>(b.vtxData);
  // These vertices are five floats long, so this is the u of the second corner; the fifth float,
  // checked below, is the shade, higher on the top two corners than on the bottom two.
  EXPECT_FLOAT_EQ(s[2 + 5], 1.0f) << "no scaling without padding";
  const float shade[4] = {1.2f, 1.2f, -0.8f, -0.8f};
  for (Int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(s[i * 5 + 4], shade[i]);
  b.end();
}

// The added colour set while vertices are pending reaches them; vertex colours are drawn as
// they are, whatever multiplying and added colours are set.
TEST_F(DrawBatchTest, ColoursReachThePendingPixels) {
  DrawBatch& b = TheDrawBatch;
  b.color(Color(255, 0, 0, 255));
  b.colorAdd(Color(0, 0, 0, 0));
  b.quad(Vec2(sx(10), sy(10)), Vec2(sx(30), sy(10)), Vec2(sx(30), sy(30)), Vec2(sx(10), sy(30)));
  // Set after the quad is queued but before end, so the red quad must come out magenta, 0xFF00FF.
  // A draw at this point would leave it plain red.
  b.colorAdd(Color(0, 0, 255, 0));
  b.end();
  // Per-vertex colours, with a tint and the added blue still set.
  b.color(Color(255, 0, 0, 128));
  b.tri(Color(0, 255, 0, 255), Color(0, 255, 0, 255), Color(0, 255, 0, 255), Vec2(sx(100), sy(100)),
        Vec2(sx(140), sy(100)), Vec2(sx(100), sy(140)));
  b.end();
  read();
  EXPECT_EQ(rgb(20, 20), 0xFF00FFu);
  EXPECT_EQ(rgb(5, 5), 0x000000u);
  // The red tint would have turned the green black, and the added blue would have made it cyan.
  EXPECT_EQ(rgb(105, 105), 0x00FF00u) << "the vertex colour alone";
}

namespace {

// A device that cannot make vertex buffers.
struct NoVertexBuffers : ForwardingDevice {
  using ForwardingDevice::ForwardingDevice;
  // Only vertex buffer creation is replaced; other calls still reach the real device.
  HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9** b, HANDLE*) override {
    *b = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
};

}  // namespace

TEST_F(DrawBatchTest, BuffersThatCannotBeMadeEndTheProgram) {
  // The threadsafe style runs the test again in a new process, so the swapped device and deleted
  // buffers never touch this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static NoVertexBuffers refusing(D3DDevice);
        D3DDevice = &refusing;
        TheDrawBatch.del();
        TheDrawBatch.create();
      },
      testing::ExitedWithCode(255), "Can't create Vertex/Index Buffer");
}
